// options.cpp - parsing the command line of the quorl program: the options
// common to all commands, then the command, whose own file checks its
// operands.
#include "options.h"

#include <climits>
#include <cstdlib>

namespace quorl_cli {

namespace {

// Turns the argument words into an Options value and holds the help text. parseOptions drives it:
// readOptions looks each option up in the kOptions table, whose rows store values into a Parse,
// marks it in seen and hands back the remaining words. The first of those names the command;
// checkApplies and checkReordering then hold seen against that command, and its own operands
// function gets the rest. Options may stand before the command, so they can be judged only once
// all words are read. Bad input found here is thrown as a UsageError.
const char kUsageHead[] =
    "Usage: quorl [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "Builds binary decision diagrams of puzzles, circuits and CNF formulas\n"
    "with libquorl and reports on them.\n"
    "\n"
    "Commands:\n";

// After the commands, before the options.
const char kUsageFormats[] =
    "\n"
    "Formats, from the file's extension or else its first line: ISCAS BENCH\n"
    "(.bench), BLIF (.blif), AIGER (.aag, .aig) and DIMACS CNF (.cnf). AIGER\n"
    "files with latches, bad-state properties or constraints are for check.\n"
    "\n"
    "Options:\n";

// After the options.
const char kUsageTail[] =
    "\n"
    "Exit status: 0 success (equiv: equivalent; check: safe), 1 not equivalent\n"
    "(check: unsafe), 2 error (also a report that cannot be written, and memory\n"
    "that runs out all the same), 3 gave up (--max-nodes, --max-memory or\n"
    "--timeout spent, or memory running low; check: also --max-steps; the\n"
    "report says how far it came), 130 interrupted (SIGINT, SIGTERM; stats and\n"
    "check first report what they finished).\n"
    "\n"
    "Inputs larger than 512 MiB are refused.\n";

// What the options say while the command line is read.
struct Parse {
  Options o;
  // These only pick the action in the end; help wins when both are set.
  bool help = false, version = false;
};

// The options, in the order --help lists them, each with its lines there.
struct OptionEntry {
  const char *name;
  const char *alias;   // a second name, or null
  bool takesValue;
  const char *onlyFor; // the one command it applies to, null: all of them
  const char *help;    // its lines in --help
  void (*apply)(Parse &p, const std::string &value);
};

const OptionEntry kOptions[] = {
    {"--order", nullptr, true, nullptr,
     "  --order ORDER     the variables' starting order: declared (or file; the\n"
     "                    default), inputs as the input file declares them; dfs,\n"
     "                    depth-first from the outputs; or the name of a file\n"
     "                    listing input names (for CNF: variable numbers), one a\n"
     "                    line, '#' starting a comment; inputs it omits go below\n"
     "                    in declared order (check: dfs, from the properties, is\n"
     "                    the default, and a file lists inputs and latches)\n",
     [](Parse &p, const std::string &v) {
       p.o.orderGiven = true;
       if (v.empty())
         throw UsageError("--order needs declared, dfs or the name of an order file");
       p.o.order = v == "declared" || v == "file" ? Order::Declared
                   : v == "dfs"                     ? Order::DepthFirst
                                                    : Order::FromFile;
       p.o.orderLabel = v;
       if (p.o.order == Order::FromFile)
         p.o.orderFile = v;
     }},
    {"--reorder", nullptr, true, nullptr,
     "  --reorder METHOD  stats, equiv, dot, check: none, sift (the default) or\n"
     "                    converge (sifting repeated while it helps), from 50000\n"
     "                    nodes in use on (check: a million); the report tells\n"
     "                    of it when some happened or it was asked for\n",
     [](Parse &p, const std::string &v) {
       if (v == "none")
         p.o.reorder = Reorder::None;
       else if (v == "sift")
         p.o.reorder = Reorder::Sift;
       else if (v == "converge")
         p.o.reorder = Reorder::Converge;
       else
         throw UsageError("--reorder: the method must be 'none', 'sift' or 'converge', not '" +
                          v + "'");
     }},
    {"--write-order", nullptr, true, nullptr,
     "  --write-order F   stats, equiv, dot, check: write the final order to F,\n"
     "                    in the format --order reads\n",
     [](Parse &p, const std::string &v) {
       if (v.empty())
         throw UsageError("option --write-order needs a file name");
       p.o.writeOrder = v;
     }},
    {"--check", nullptr, true, nullptr,
     "  --check K         simulate K random input vectors against the diagrams and\n"
     "                    stop with an error on any mismatch\n",
     [](Parse &p, const std::string &v) {
       p.o.check = parseNumber("--check", v, 1, 1000000000, "the number of vectors");
     }},
    {"--nodes", nullptr, true, nullptr,
     "  --nodes N         the pool of node records that automatic collection\n"
     "                    counts (the tables start small and grow with the\n"
     "                    work); default 131071, at most 1073741824\n",
     [](Parse &p, const std::string &v) {
       p.o.nodes = static_cast<int32_t>(parseNumber("--nodes", v, 2, 1 << 30, "N"));
     }},
    {"--cache", nullptr, true, nullptr,
     "  --cache N         entries of the if-then-else cache (quorlIteCacheSize);\n"
     "                    default derived from the input's size, at most\n"
     "                    1073741824\n",
     [](Parse &p, const std::string &v) {
       p.o.cache = static_cast<int32_t>(parseNumber("--cache", v, 1, 1 << 30, "N"));
     }},
    {"--max-nodes", nullptr, true, nullptr,
     "  --max-nodes N     give up when more than N nodes are in use (after a\n"
     "                    collection)\n",
     [](Parse &p, const std::string &v) {
       p.o.maxNodes = parseNumber("--max-nodes", v, 1, 1000000000000LL, "N");
     }},
    {"--max-memory", nullptr, true, nullptr,
     "  --max-memory MIB  give up when the node pool and the tables would need\n"
     "                    more than MIB mebibytes (they grow up to it)\n",
     [](Parse &p, const std::string &v) {
       p.o.maxBytes = parseNumber("--max-memory", v, 1, 1000000000LL, "MIB") << 20;
     }},
    {"--timeout", nullptr, true, nullptr,
     "  --timeout SECONDS give up SECONDS after the start (checked inside every\n"
     "                    operation, while the inputs are read and the models\n"
     "                    counted too)\n",
     [](Parse &p, const std::string &v) { p.o.timeout = parseSeconds("--timeout", v); }},
    {"--by-position", nullptr, false, "equiv",
     "  --by-position     equiv: match inputs and outputs by position, not name\n",
     [](Parse &p, const std::string &) { p.o.byPosition = true; }},
    {"-o", nullptr, true, "dot",
     "  -o OUT            dot: write to OUT instead of standard output (- is\n"
     "                    standard output); OUT.svg, OUT.png or OUT.pdf is drawn\n"
     "                    by Graphviz's dot program\n",
     [](Parse &p, const std::string &v) {
       if (v.empty())
         throw UsageError("option -o needs a file name");
       p.o.outFile = v;
     }},
    {"--output", nullptr, true, "dot",
     "  --output NAME     dot: only the diagram of output NAME\n",
     [](Parse &p, const std::string &v) { p.o.outputName = v; }},
    {"--force", nullptr, false, "dot",
     "  --force           dot: draw a picture (SVG, PNG, PDF) of more than 10000\n"
     "                    nodes (DOT text has no limit)\n",
     [](Parse &p, const std::string &) { p.o.force = true; }},
    {"--backward", nullptr, false, "check",
     "  --backward        check: search backwards from the bad states\n",
     [](Parse &p, const std::string &) { p.o.backward = true; }},
    {"--max-steps", nullptr, true, "check",
     "  --max-steps N     check: give up after N image steps\n",
     [](Parse &p, const std::string &v) {
       p.o.maxSteps = parseNumber("--max-steps", v, 1, 1000000000000LL, "N");
     }},
    {"--property", nullptr, true, "check",
     "  --property K      check: only the bad-state property bK\n",
     [](Parse &p, const std::string &v) {
       p.o.property = parseNumber("--property", v, 0, 1 << 20, "K");
     }},
    {"--witness", nullptr, true, "check",
     "  --witness FILE    check: write the witnesses (AIGER witness format) to FILE\n",
     [](Parse &p, const std::string &v) {
       if (v.empty())
         throw UsageError("option --witness needs a file name");
       p.o.witnessFile = v;
     }},
    {"--json", nullptr, false, nullptr,
     "  --json            print the report as JSON; exact counts (models,\n"
     "                    solutions) come as numbers and as decimal strings\n"
     "                    (models_str, solutions_str), for readers whose\n"
     "                    numbers are doubles\n",
     [](Parse &p, const std::string &) { p.o.json = true; }},
    {"--quiet", "-q", false, nullptr,
     "  -q, --quiet       print no report; the exit status tells the result\n",
     [](Parse &p, const std::string &) { p.o.quiet = true; }},
    {"--help", "-h", false, nullptr,
     "  -h, --help        print this help\n",
     [](Parse &p, const std::string &) { p.help = true; }},
    {"--version", nullptr, false, nullptr,
     "  --version         print the versions of quorl and libquorl\n",
     [](Parse &p, const std::string &) { p.version = true; }},
};
// Sizes seen and bounds the loop in checkApplies, so both follow the table when it grows.
constexpr size_t kNumOptions = sizeof kOptions / sizeof kOptions[0];

// Compares whole names, so an abbreviation such as --quie is not found. The result points into
// kOptions; callers subtract the table's start from it to get the index into seen.
const OptionEntry *findOption(const std::string &name) {
  for (const OptionEntry &s : kOptions)
    if (name == s.name || (s.alias && name == s.alias))
      return &s;
  return nullptr;
}

// Reads the options out of argv; the other words (the command and its
// operands) are returned in order. seen[k] tells whether kOptions[k] was
// given.
std::vector<std::string> readOptions(const std::vector<std::string> &argv, Parse &p,
                                     std::vector<bool> &seen) {
  std::vector<std::string> words;
  bool endOfOptions = false;
  // The body advances i once more when an option takes the next word as its value.
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string &arg = argv[i];
    // A negative number is an operand (queens -1 is told the range of N).
    const bool negativeNumber =
        arg.size() > 1 && arg[0] == '-' && arg.find_first_not_of("0123456789", 1) == std::string::npos;
    // The test for an empty word comes before arg[0] is read. A lone - stays a word, and so does
    // -1, while -1x goes on as an option and is not found.
    if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-" || negativeNumber) {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      // This -- is dropped, but everything after it is kept as a word, even --json or a second --.
      endOfOptions = true;
      continue;
    }
    std::string name = arg, value;
    bool hasValue = false;
    size_t eq = arg.find('=');
    // Only names with two dashes can carry a value after an equals sign. The cut is at the first
    // one, so --order=a=b gives the value a=b; -o=x stays whole and matches no row.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    const OptionEntry *entry = findOption(name);
    if (!entry)
      throw UsageError("unknown option '" + arg + "' (see quorl --help)");
    // Without an equals sign the next word is the value, whatever it looks like: --order --json
    // reads --json as the order. --order= already has a value, an empty one, and leaves the next
    // word alone.
    if (entry->takesValue && !hasValue) {
      if (i + 1 >= argv.size())
        throw UsageError("option " + name + " needs a value");
      value = argv[++i];
    } else if (!entry->takesValue && hasValue) {
      // Reached by a switch written with an equals sign, even with nothing after it, as in
      // --json=.
      throw UsageError("option " + name + " takes no value");
    }
    entry->apply(p, value);
    // The slot belongs to the row and not to the spelling, so -q and --quiet mark the same one.
    seen[static_cast<size_t>(entry - kOptions)] = true;
  }
  return words;
}

std::string commandList(const CommandTable &commands) {
  std::string list;
  for (const CommandEntry *c : commands)
    list += (list.empty() ? "" : ", ") + std::string(c->name);
  return list;
}

const CommandEntry *findCommand(const CommandTable &commands, const std::string &name) {
  for (const CommandEntry *c : commands)
    if (name == c->name)
      return c;
  return nullptr;
}

// Refuses the options given that do not apply to the command.
void checkApplies(const CommandEntry &command, const std::vector<bool> &seen) {
  // Being a std::string, it makes the comparison with onlyFor one of text and not of pointers.
  const std::string c = command.name;
  for (size_t k = 0; k < kNumOptions; ++k)
    if (seen[k] && kOptions[k].onlyFor && c != kOptions[k].onlyFor)
      throw UsageError(std::string("option ") + kOptions[k].name + " applies only to " +
                       kOptions[k].onlyFor + ", not to " + c);
  // The command's own list is the second source of refusals. A name in it that has no row in
  // kOptions is passed over, and an empty reason leaves out the parentheses.
  for (const auto &[option, reason] : command.refused) {
    const OptionEntry *entry = findOption(option);
    if (entry && seen[static_cast<size_t>(entry - kOptions)])
      throw UsageError("option " + option + " does not apply to " + c +
                       (reason.empty() ? "" : " (" + reason + ")"));
  }
}

// --reorder, --write-order and an order file apply to the commands that
// build circuits and formulas in a manager of their own.
void checkReordering(const Options &o, const std::vector<bool> &seen) {
  if (takesReordering(o)) return;
  const std::string c = o.command->name;
  for (const char *option : {"--reorder", "--write-order"}) {
    const OptionEntry *entry = findOption(option);
    if (seen[static_cast<size_t>(entry - kOptions)])
      throw UsageError(std::string("option ") + option +
                       " applies to stats, equiv, dot and check, not to " + c);
  }
  if (o.order == Order::FromFile)
    throw UsageError("--order: an order file applies to stats, equiv, dot and check, not to " +
                     c + " (it takes declared or dfs)");
}

} // namespace

// A null command, as in a fresh Options, gives false. checkReordering and setReordering both ask
// here, so a command added to the list gets the options and also sifting by default.
bool takesReordering(const Options &o) {
  const std::string c = o.command ? o.command->name : "";
  return c == "stats" || c == "equiv" || c == "dot" || c == "check";
}

std::string usageText(const CommandTable &commands) {
  std::string text = kUsageHead;
  for (const CommandEntry *c : commands)
    text += c->help;
  text += kUsageFormats;
  for (const OptionEntry &option : kOptions)
    text += option.help;
  return text + kUsageTail;
}

double parseSeconds(const std::string &option, const std::string &text) {
  // Digits with at most one point: no sign, exponent, inf or nan.
  bool ok = !text.empty() && text.size() <= 18 && text != ".";
  int points = 0;
  for (char c : text) {
    if (c == '.')
      ++points;
    else if (c < '0' || c > '9')
      ok = false;
  }
  const double v = ok && points <= 1 ? std::strtod(text.c_str(), nullptr) : 0;
  if (!(v > 0) || v > 1e9)
    throw UsageError(option + ": SECONDS must be a number above 0 and at most 1000000000, "
                              "in digits with at most one point (such as 30 or 2.5), not '" +
                     text + "'");
  return v;
}

// One message covers text that is not a number and numbers out of range. For --nodes, whose min is
// 2, both 1 and x end in it. A sign is not a digit, so -5 is refused whatever min is.
long long parseNumber(const std::string &option, const std::string &text, long long min,
                      long long max, const char *what) {
  bool ok = !text.empty() && text.size() <= 18;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      // v keeps the digits read so far, 12 for 12x; ok is what stops that value from being
      // accepted.
      ok = false;
      break;
    }
    v = v * 10 + (c - '0');
  }
  if (!ok || v < min || v > max)
    throw UsageError(option + ": " + what + " must be a whole number from " +
                     std::to_string(min) + " to " + std::to_string(max) + ", not '" + text +
                     "'");
  return v;
}

Options parseOptions(const std::vector<std::string> &argv, const CommandTable &commands) {
  Parse p;
  std::vector<bool> seen(kNumOptions, false);
  std::vector<std::string> words = readOptions(argv, p, seen);
  Options &o = p.o;
  if (p.help || p.version) {
    o.action = p.help ? Action::Help : Action::Version;
    return o;
  }
  if (words.empty())
    throw UsageError("no command given (see quorl --help)");
  const std::string name = words[0];
  words.erase(words.begin());
  if (name == "help") {
    o.action = Action::Help;
    return o;
  }
  o.command = findCommand(commands, name);
  if (!o.command)
    throw UsageError("unknown command '" + name + "' (commands: " + commandList(commands) +
                     "; see quorl --help)");
  checkApplies(*o.command, seen);
  checkReordering(o, seen);
  if (o.json && o.quiet)
    throw UsageError("options --json and -q exclude each other");
  o.command->operands(o, words);
  o.args = words;
  return o;
}

void requireOneFile(const std::vector<std::string> &words, const char *command) {
  if (words.size() != 1)
    throw UsageError(std::string(command) + (words.empty() ? " needs a FILE"
                                                           : " takes one FILE, not also '" +
                                                                 words[1] + "'"));
}

} // namespace quorl_cli
