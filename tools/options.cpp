// options.cpp - parsing the command line of the quorl program.
#include "options.h"

#include <climits>

namespace quorl_cli {

namespace {

// The option names and the commands they belong to are repeated in parseOptions, so a change to
// either place needs the same change in the other.
const char kUsage[] =
    "Usage: quorl [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "Builds binary decision diagrams of puzzles, circuits and CNF formulas\n"
    "with libquorl and reports on them.\n"
    "\n"
    "Commands:\n"
    "  queens [N]        the N-queens problem on an N x N board (N = 8 when\n"
    "                    omitted): number of solutions, diagram size, time\n"
    "  stats FILE        builds the diagram of every output of a circuit, or of\n"
    "                    a CNF formula; prints node counts, exact model counts\n"
    "                    and, for CNF, SAT or UNSAT with a satisfying assignment\n"
    "  equiv A B         combinational equivalence of two circuits; prints\n"
    "                    \"equivalent\" or a counterexample\n"
    "  dot FILE          writes the diagrams as Graphviz DOT\n"
    "\n"
    "Formats, from the file's extension or else its first line: ISCAS BENCH\n"
    "(.bench), BLIF (.blif), AIGER (.aag, .aig; combinational) and DIMACS CNF\n"
    "(.cnf).\n"
    "\n"
    "Options:\n"
    "  --order file|dfs  variable order: inputs in file order (the default) or\n"
    "                    depth-first from the outputs\n"
    "  --check K         simulate K random input vectors against the diagrams and\n"
    "                    stop with an error on any mismatch\n"
    "  --nodes N         nodes per block and hash buckets (quorlBlockSize);\n"
    "                    default derived from the input's size\n"
    "  --cache N         entries of the if-then-else cache (quorlIteCacheSize)\n"
    "  --by-position     equiv: match inputs and outputs by position, not name\n"
    "  -o OUT            dot: write to OUT instead of standard output; OUT.svg\n"
    "                    or OUT.png is drawn by Graphviz's dot program\n"
    "  --output NAME     dot: only the diagram of output NAME\n"
    "  --json            print the report as JSON\n"
    "  -q, --quiet       print no report; the exit status tells the result\n"
    "  -h, --help        print this help\n"
    "  --version         print the versions of quorl and libquorl\n"
    "\n"
    "Exit status: 0 success (equiv: equivalent), 1 not equivalent, 2 error.\n";

long long number(const std::string &option, const std::string &text, long long min,
                 long long max, const char *what) {
  // Only the digits 0 to 9 pass, so a sign, a blank or a suffix as in "8k" is refused, and so is
  // an empty text. The message repeats the text as it was given.
  bool ok = !text.empty() && text.size() <= 18;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      ok = false;
      break;
    }
    v = v * 10 + (c - '0');
  }
  if (!ok || v < min || v > max)
    throw UsageError(option + ": " + what + " must be a whole number from " +
                     std::to_string(min) + " to " + std::to_string(max) +
                     ", not '" + text + "'");
  return v;
}

const char *commandName(Command c) {
  switch (c) {
  case Command::Queens: return "queens";
  case Command::Stats: return "stats";
  case Command::Equiv: return "equiv";
  case Command::Dot: return "dot";
  default: return "";
  }
}

} // namespace

const char *usageText() { return kUsage; }

// The loop reads options and gathers all other words; then help and version leave early, the first
// word selects the command, and the options and remaining words are checked against it. Options
// may stand before or after the command, so "--json stats f" and "stats f --json" mean the same.
// When an option is repeated, the last value counts.
Options parseOptions(const std::vector<std::string> &argv) {
  Options o;
  bool help = false, version = false, endOfOptions = false;
  std::vector<std::string> words;
  // Which options were given, to reject those the command does not take.
  bool seenOrder = false, seenBy = false, seenOut = false, seenOutput = false;
  bool seenJson = false;

  for (size_t i = 0; i < argv.size(); ++i) {
    std::string arg = argv[i];
    // A lone "-" is an ordinary word, and after "--" everything is, which allows file names that
    // begin with a dash.
    if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      endOfOptions = true;
      continue;
    }
    std::string name = arg, value;
    bool hasValue = false;
    size_t eq = arg.find('=');
    // Only long options can carry a value after '='. "--check=5" splits into "--check" and "5",
    // while "-o=x" stays whole and ends as an unknown option.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    // Takes the value after '=' if there is one, even an empty one, and otherwise the next
    // argument. That argument is consumed by advancing i, whatever it looks like, so "-o --json"
    // names a file "--json".
    auto takeValue = [&]() {
      if (hasValue)
        return value;
      if (i + 1 >= argv.size())
        throw UsageError("option " + name + " needs a value");
      return argv[++i];
    };
    // Flags call this so that "--json=no" is an error instead of switching JSON on.
    auto noValue = [&]() {
      if (hasValue)
        throw UsageError("option " + name + " takes no value");
    };
    if (name == "-h" || name == "--help") {
      noValue();
      help = true;
    } else if (name == "--version") {
      noValue();
      version = true;
    } else if (name == "-q" || name == "--quiet") {
      noValue();
      o.quiet = true;
    } else if (name == "--json") {
      noValue();
      o.json = seenJson = true;
    } else if (name == "--by-position") {
      noValue();
      o.byPosition = seenBy = true;
    } else if (name == "--order") {
      std::string v = takeValue();
      if (v == "file")
        o.order = Order::File;
      else if (v == "dfs")
        o.order = Order::Dfs;
      else
        throw UsageError("--order: the order must be 'file' or 'dfs', not '" + v + "'");
      seenOrder = true;
    } else if (name == "--check") {
      // The lower limit of 1 keeps 0 free to mean that no check was asked for.
      o.check = number(name, takeValue(), 1, 1000000000, "the number of vectors");
    } else if (name == "--nodes") {
      // The upper limit makes the narrowing cast lossless. Zero is out of range here and for
      // --cache, because managerOptions reads it as "not given".
      o.nodes = static_cast<int32_t>(number(name, takeValue(), 2, INT32_MAX, "N"));
    } else if (name == "--cache") {
      o.cache = static_cast<int32_t>(number(name, takeValue(), 1, INT32_MAX, "N"));
    } else if (name == "-o") {
      o.outFile = takeValue();
      if (o.outFile.empty())
        throw UsageError("option -o needs a file name");
      seenOut = true;
    } else if (name == "--output") {
      o.outputName = takeValue();
      seenOutput = true;
    } else {
      throw UsageError("unknown option '" + arg + "' (see quorl --help)");
    }
  }

  // Help wins over version, and both work without a command. Since the loop has finished by now,
  // an unknown option is still reported even beside --help.
  if (help) {
    o.command = Command::Help;
    return o;
  }
  if (version) {
    o.command = Command::Version;
    return o;
  }
  if (words.empty())
    throw UsageError("no command given (see quorl --help)");
  const std::string cmd = words[0];
  // With the command removed, words holds only its own arguments, which is what the counts below
  // and o.args rely on.
  words.erase(words.begin());
  if (cmd == "queens")
    o.command = Command::Queens;
  else if (cmd == "stats")
    o.command = Command::Stats;
  else if (cmd == "equiv")
    o.command = Command::Equiv;
  else if (cmd == "dot")
    o.command = Command::Dot;
  else if (cmd == "help") {
    // The word "help" returns before the checks that follow, so options given beside it are not
    // held against it.
    o.command = Command::Help;
    return o;
  } else
    throw UsageError("unknown command '" + cmd +
                     "' (commands: queens, stats, equiv, dot; see quorl --help)");

  const std::string c = commandName(o.command);
  // This covers options that belong to exactly one command. Those that two or more commands accept
  // are tested one by one after it.
  auto onlyFor = [&](bool seen, const char *option, Command target) {
    if (seen && o.command != target)
      throw UsageError(std::string("option ") + option + " applies only to " +
                       commandName(target) + ", not to " + c);
  };
  onlyFor(seenBy, "--by-position", Command::Equiv);
  onlyFor(seenOut, "-o", Command::Dot);
  onlyFor(seenOutput, "--output", Command::Dot);
  if (seenOrder && o.command == Command::Queens)
    throw UsageError("option --order does not apply to queens (its order is the "
                     "board's, row by row)");
  if (seenJson && o.command == Command::Dot)
    throw UsageError("option --json does not apply to dot");
  // One asks for a report and the other for none, so neither could be obeyed in full.
  if (o.json && o.quiet)
    throw UsageError("options --json and -q exclude each other");

  switch (o.command) {
  case Command::Queens:
    // The first surplus word is quoted, so words[1] is read only when it exists.
    if (words.size() > 1)
      throw UsageError("queens takes at most one number N, not '" + words[1] + "'");
    // Without a word, o.queens keeps the default it has in Options. The limit of 32 means a board
    // has at most 1024 variables.
    if (!words.empty())
      o.queens = static_cast<int>(number("queens", words[0], 1, 32, "N"));
    break;
  case Command::Stats:
  case Command::Dot:
    // A size other than 1 that is not 0 is at least 2, so words[1] exists in the second message.
    if (words.size() != 1)
      throw UsageError(c + (words.empty() ? " needs a FILE"
                                          : " takes one FILE, not also '" + words[1] + "'"));
    break;
  case Command::Equiv:
    // The order of the two files is kept in o.args: the first is A and the second is B throughout
    // the report.
    if (words.size() != 2)
      throw UsageError(words.size() < 2 ? "equiv needs two files, A and B"
                                        : "equiv takes two files, not also '" +
                                              words[2] + "'");
    break;
  default:
    break;
  }
  o.args = words;
  return o;
}

} // namespace quorl_cli
