// The quorl program, run as a separate process: its reports, exit statuses
// and error messages, on fixtures and on the public benchmark circuits.
#include "netlist.h"

#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#if !defined(QUORL_TOOL) || !defined(QUORL_TOOLS_DATA) || !defined(QUORL_CIRCUITS) || \
    !defined(QUORL_VERSION)
#error "QUORL_TOOL, QUORL_TOOLS_DATA, QUORL_CIRCUITS and QUORL_VERSION must be defined"
#endif

namespace {

namespace fs = std::filesystem;
using quorl_test::ChildResult;

// Runs the program with args; with pathEnv set, PATH is replaced by it.
std::function<void()> tool(const std::vector<std::string> &args,
                           const std::string &pathEnv = "") {
  // Captures copies, because the closure runs later, in the child process, when the caller's
  // argument lists may be gone; the tests fill whole vectors of these before any of them runs.
  return [args, pathEnv]() {
    std::vector<char *> argv;
    // The casts are needed since execv takes char *const[]; it does not write to the strings. The
    // pointers lead into the captured args, which live until the process image is replaced.
    argv.push_back(const_cast<char *>("quorl"));
    for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Changes the environment of the child alone. execv does not search PATH, so the new value
    // affects just the programs that quorl itself looks up, such as dot.
    if (!pathEnv.empty())
      setenv("PATH", pathEnv.c_str(), 1);
    execv(QUORL_TOOL, argv.data());
    // Reached when execv fails; 127 is the status a shell gives for a command it cannot find.
    // _exit leaves out the exit handlers and stream buffers that the child inherited from the test
    // process.
    _exit(127);
  };
}

// Starts one child and waits for its result; tests with several runs hand their closures to
// runInChildren instead.
ChildResult run(const std::vector<std::string> &args, const std::string &pathEnv = "") {
  return quorl_test::runInChild(tool(args, pathEnv));
}

std::string data(const std::string &name) { return std::string(QUORL_TOOLS_DATA) + "/" + name; }

std::string circuit(const std::string &name) { return std::string(QUORL_CIRCUITS) + "/" + name; }

// The benchmark circuits are optional: tests that need them skip themselves when the folder is
// absent.
bool haveCircuits() { return fs::is_directory(QUORL_CIRCUITS); }

// A file that cannot be opened gives an empty string and no error, so a comparison with expected
// text fails at the caller.
std::string readText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parses the file in the test process, so that expected values can be simulated without relying on
// the output of the program under test.
quorl_netlist::Netlist loadNetlist(const std::string &path) {
  std::string text = quorl_netlist::readFile(path);
  return quorl_netlist::parseCircuit(text, path, quorl_netlist::detectFormat(path, text));
}

// A fixture with a fresh manager per test (the library state is global) and
// a scratch folder for files the tests write.
class QuorlCliTest : public ::testing::Test {
protected:
  void SetUp() override {
    Quorl_Init();
    // mkdtemp fills in the X characters in place, so the array must be writable. Each test gets a
    // folder of its own, which tests running side by side do not share.
    char name[] = "/tmp/quorl-cli-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    Quorl_Exit();
  }
  // The stream is a temporary and closes at the end of its statement, so the file is complete
  // before a child reads it. name may lead into a subfolder, which must exist already; an existing
  // file is replaced but keeps its permissions.
  std::string write(const std::string &name, const std::string &text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

// A strict JSON syntax check (RFC 8259), enough to tell a valid document.
class JsonChecker {
public:
  // One value with white space around it must use up the whole text; the size check turns down
  // anything that follows, such as a second document.
  static bool valid(const std::string &s) {
    JsonChecker c(s);
    c.space();
    if (!c.value())
      return false;
    c.space();
    return c.i_ == s.size();
  }

private:
  // Keeps a reference to the text and no copy, so it is private and used only inside valid, where
  // the text outlives the checker.
  explicit JsonChecker(const std::string &s) : s_(s) {}
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
      ++i_;
  }
  // Moves on only after a full match. For text cut short, such as "tru", compare sees fewer
  // characters than the word has and reports a difference, so no length check is needed.
  bool lit(const char *w) {
    size_t n = std::strlen(w);
    if (s_.compare(i_, n, w) != 0)
      return false;
    i_ += n;
    return true;
  }
  // Fails when there is not a single digit, which is how "1.", "1e" and a lone "-" are turned down
  // in number.
  bool digits() {
    size_t b = i_;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
      ++i_;
    return i_ > b;
  }
  // value calls this with i_ inside the text, so the first character can be read without a check.
  bool number() {
    if (s_[i_] == '-')
      ++i_;
    // A leading 0 stands alone. For "01" the 0 is taken as the number and the 1 is left over,
    // which the caller then rejects because it is neither a comma, a closing bracket nor the end.
    if (i_ < s_.size() && s_[i_] == '0')
      ++i_;
    else if (!digits())
      return false;
    // The comma operator steps over the point first, so that digits starts behind it; this part is
    // evaluated only when a point is there.
    if (i_ < s_.size() && s_[i_] == '.' && (++i_, !digits()))
      return false;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
        ++i_;
      if (!digits())
        return false;
    }
    return true;
  }
  bool string() {
    if (s_[i_++] != '"')
      return false;
    while (i_ < s_.size()) {
      // Unsigned, or bytes of UTF-8 characters from 0x80 up could turn negative and fail the
      // control character test below. The bytes are not checked to form valid UTF-8.
      unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"')
        return true;
      // JSON wants control characters escaped, so a raw newline inside a name makes the report
      // invalid.
      if (c < 0x20)
        return false;
      if (c == '\\') {
        if (i_ >= s_.size())
          return false;
        char e = s_[i_++];
        // The u escape takes exactly four hex digits; another escape must be one of the eight
        // single characters listed below.
        if (e == 'u') {
          for (int k = 0; k < 4; ++k)
            if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_++])))
              return false;
        } else if (!std::strchr("\"\\/bfnrt", e)) {
          return false;
        }
      }
    }
    return false;
  }
  // A recursive descent over the grammar, called with white space already skipped. On success i_
  // is just behind the value; after a failure its place means nothing, since valid gives up at
  // once.
  bool value() {
    if (i_ >= s_.size())
      return false;
    char c = s_[i_];
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      space();
      // Empty containers return here, because the loop below demands a member first.
      if (i_ < s_.size() && s_[i_] == close)
        return ++i_, true;
      for (;;) {
        space();
        // Objects differ from arrays only by the quoted key and the colon in front of each value,
        // so both share the loop.
        if (c == '{') {
          if (i_ >= s_.size() || s_[i_] != '"' || !string())
            return false;
          space();
          if (i_ >= s_.size() || s_[i_++] != ':')
            return false;
          space();
        }
        if (!value())
          return false;
        space();
        if (i_ >= s_.size())
          return false;
        // Going round again makes a member compulsory after a comma: in "[1,]" value meets the
        // closing bracket, tries it as a number and fails.
        if (s_[i_] == ',') {
          ++i_;
          continue;
        }
        // The bracket must match the opening one, so "[1}" is invalid.
        return s_[i_++] == close;
      }
    }
    if (c == '"')
      return string();
    if (c == 't')
      return lit("true");
    if (c == 'f')
      return lit("false");
    if (c == 'n')
      return lit("null");
    return number();
  }
  const std::string &s_;
  size_t i_ = 0;
};

// The rows "  NAME  NODES  MODELS" of a stats report: name -> models.
std::map<std::string, std::string> reportedModels(const std::string &report) {
  // The counts stay text because they can be far beyond 64 bits. A report without a table gives an
  // empty map.
  std::map<std::string, std::string> models;
  std::istringstream in(report);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    // rfind with position 0 tests for a prefix. The heading switches collection on, and the first
    // line that is not indented by two spaces ends the table, so figures printed later are not
    // taken for outputs.
    if (line.rfind("  output ", 0) == 0) {
      table = true;
      continue;
    }
    if (table && line.rfind("  ", 0) != 0)
      break;
    if (table) {
      std::istringstream row(line);
      std::string name, nodes, count;
      row >> name >> nodes >> count;
      models[name] = count;
    }
  }
  return models;
}

// The model count of every output by simulating all input vectors.
std::map<std::string, std::string> simulatedModels(const quorl_netlist::Netlist &net) {
  const size_t n = net.inputs.size();
  std::vector<unsigned long long> count(net.outputs.size(), 0);
  std::vector<uint64_t> words(n);
  // Needs fewer than 64 inputs for the shift, and far fewer to end in reasonable time, as the work
  // doubles with each input. Callers use it on small fixtures and on circuits of at most 16
  // inputs.
  const unsigned long long vectors = 1ULL << n;
  for (unsigned long long base = 0; base < vectors; base += 64) {
    // Bit b of a word belongs to vector base + b. For k of 6 and more the word is all 0 or all 1,
    // as the 64 vectors of a block differ only in their low six bits.
    for (size_t k = 0; k < n; ++k) {
      words[k] = 0;
      for (unsigned b = 0; b < 64; ++b)
        if (((base + b) >> k) & 1)
          words[k] |= 1ULL << b;
    }
    std::vector<uint64_t> out = quorl_netlist::simulateOutputs(net, words);
    // With fewer than six inputs the block is larger than the set of vectors: three inputs keep
    // only (1 << 8) - 1 = 0xFF. The test for 64 avoids a shift by the full word width.
    const uint64_t valid = vectors - base >= 64 ? ~0ULL : (1ULL << (vectors - base)) - 1;
    for (size_t o = 0; o < out.size(); ++o)
      count[o] += static_cast<unsigned long long>(__builtin_popcountll(out[o] & valid));
  }
  // Strings again, so that the map compares directly with what reportedModels reads.
  std::map<std::string, std::string> models;
  for (size_t o = 0; o < net.outputs.size(); ++o)
    models[net.outputs[o].name] = std::to_string(count[o]);
  return models;
}

// ---------------------------------------------------------------------------

TEST_F(QuorlCliTest, ErrorsPrintOneMessageOnStandardErrorAndExitWithTwo) {
  const std::string d = dir_ + "/";
  write("undefined.bench", "INPUT(a)\nOUTPUT(z)\nz = AND(a, b)\n");
  write("twice.bench", "INPUT(a)\nOUTPUT(z)\nz = AND(a, a)\nz = OR(a, a)\n");
  write("cycle.bench", "INPUT(a)\nOUTPUT(z)\nz = AND(a, y)\ny = OR(z, a)\n");
  write("dff.bench", "INPUT(a)\nOUTPUT(z)\nz = DFF(a)\n");
  write("syntax.blif", ".model m\n.inputs a\n.outputs z\n.names a z\n1 1 1\n");
  write("latch.blif", ".model m\n.inputs a\n.outputs z\n.latch a z\n.end\n");
  write("latch.aag", "aag 3 1 1 1 1\n2\n4 6\n6\n6 2 4\nl0 q\n");
  write("notes.txt", "hello\n");
  write("f.cnf", "p cnf 1 1\n1 0\n");
  const std::string notInstalled = "quorl: cannot draw " + d +
                                   "x.svg: Graphviz's 'dot' program is not installed (install "
                                   "Graphviz, or write DOT text with -o FILE.dot)\n";
  struct Case {
    Case(std::vector<std::string> a, std::string e, std::string p = "")
        : args(std::move(a)), err(std::move(e)), path(std::move(p)) {}
    std::vector<std::string> args;
    std::string err;
    std::string path; // PATH for the run, if not empty
  };
  const std::vector<Case> cases = {
      {{"stats", d + "missing.bench"}, d + "missing.bench: cannot open: No such file or directory\n"},
      {{"stats", dir_}, dir_ + ": cannot read: it is a directory\n"},
      {{"stats", d + "notes.txt"},
       d + "notes.txt: unknown format (expected ISCAS BENCH .bench, BLIF .blif, AIGER .aag or "
           ".aig, or DIMACS CNF .cnf)\n"},
      {{"stats", d + "undefined.bench"}, d + "undefined.bench:3: undefined signal 'b'\n"},
      {{"stats", d + "twice.bench"},
       d + "twice.bench:4: signal 'z' is defined twice (first at line 3)\n"},
      {{"equiv", d + "cycle.bench", d + "twice.bench"},
       d + "cycle.bench:3: combinational cycle: z -> y -> z\n"},
      {{"dot", d + "dff.bench"},
       d + "dff.bench:3: unsupported gate 'DFF' (known: AND, NAND, OR, NOR, XOR, XNOR, NOT, "
           "BUFF, BUF)\n"},
      {{"stats", d + "syntax.blif"},
       d + "syntax.blif:5: a cover row is an input cube and an output value, not '1 1 1'\n"},
      {{"stats", d + "latch.blif"},
       d + "latch.blif:4: unsupported construct '.latch' (only combinational .names logic is "
           "read)\n"},
      {{"stats", d + "latch.aag"},
       "quorl: stats: " + d + "latch.aag is a sequential circuit (1 latch); stats reads "
           "combinational circuits: 'quorl check " + d + "latch.aag' checks its safety "
           "properties\n"},
      {{"equiv", data("small.aag"), data("counter.aig")},
       "quorl: equiv: " + data("counter.aig") + " is a sequential circuit (3 latches); equiv "
           "reads combinational circuits: 'quorl check " + data("counter.aig") +
           "' checks its safety properties\n"},
      {{"dot", data("constraint.aag")},
       "quorl: dot: " + data("constraint.aag") + " is a sequential circuit (3 latches, 2 "
           "bad-state literals, 1 constraint); dot reads combinational circuits: 'quorl check " +
           data("constraint.aag") + "' checks its safety properties\n"},
      {{"equiv", data("gates.bench"), data("covers.blif")},
       "quorl: equiv: the outputs do not match by name; only in " + data("gates.bench") +
           ": and3, nand2, or3, nor2, xor3, xnor2, not1, buff1, buf1, c; only in " +
           data("covers.blif") +
           ": maj, offset, zero, one, mux (use --by-position to match them by position)\n"},
      {{"equiv", "--by-position", data("gates.bench"), data("small.aag")},
       "quorl: equiv: " + data("gates.bench") + " has 10 outputs and " + data("small.aag") +
           " has 3, so they cannot be matched by position\n"},
      {{"equiv", d + "f.cnf", data("small.aag")},
       "quorl: equiv: " + d + "f.cnf is a CNF formula, not a circuit\n"},
      {{"dot", data("small.aag"), "--output", "nope"},
       "quorl: dot: " + data("small.aag") +
           " has no output named nope (outputs: and, or, one)\n"},
      {{"dot", data("small.aag"), "-o", d + "x.svg"}, notInstalled, d + "empty-bin"},
      {{}, "quorl: no command given (see quorl --help)\n"},
      {{"frob"}, "quorl: unknown command 'frob' (commands: queens, stats, equiv, dot, check; see "
                 "quorl --help)\n"},
      {{"queens", "--frob"}, "quorl: unknown option '--frob' (see quorl --help)\n"},
      {{"queens", "0"}, "quorl: queens: N must be a whole number from 1 to 32, not '0'\n"},
      {{"queens", "8", "9"}, "quorl: queens takes at most one number N, not '9'\n"},
      {{"stats"}, "quorl: stats needs a FILE\n"},
      {{"equiv", "a"}, "quorl: equiv needs two files, A and B\n"},
      {{"queens", "--nodes", "1"},
       "quorl: --nodes: N must be a whole number from 2 to 2147483647, not '1'\n"},
      {{"queens", "--cache=big"},
       "quorl: --cache: N must be a whole number from 1 to 2147483647, not 'big'\n"},
      {{"queens", "--check"}, "quorl: option --check needs a value\n"},
      {{"stats", "x", "--reorder", "fast"},
       "quorl: --reorder: the method must be 'none', 'sift' or 'converge', not 'fast'\n"},
      {{"queens", "--order", "dfs"},
       "quorl: option --order does not apply to queens (its order is the board's, row by "
       "row)\n"},
      {{"stats", "x", "--by-position"},
       "quorl: option --by-position applies only to equiv, not to stats\n"},
      {{"stats", "x", "-o", "y.svg"}, "quorl: option -o applies only to dot, not to stats\n"},
      {{"dot", "x", "--json"}, "quorl: option --json does not apply to dot\n"},
      {{"queens", "--json", "-q"}, "quorl: options --json and -q exclude each other\n"},
      {{"queens", "--json=yes"}, "quorl: option --json takes no value\n"},
      {{"stats", "x", "--force"}, "quorl: option --force applies only to dot, not to stats\n"},
      {{"queens", "--max-nodes", "0"},
       "quorl: --max-nodes: N must be a whole number from 1 to 1000000000000, not '0'\n"},
      {{"queens", "--timeout", "-1"},
       "quorl: --timeout: SECONDS must be a number above 0 and at most 1000000000, in digits "
       "with at most one point (such as 30 or 2.5), not '-1'\n"},
      {{"queens", "--timeout=soon"},
       "quorl: --timeout: SECONDS must be a number above 0 and at most 1000000000, in digits "
       "with at most one point (such as 30 or 2.5), not 'soon'\n"},
  };
  std::vector<std::function<void()>> bodies;
  for (const Case &c : cases)
    bodies.push_back(tool(c.args, c.path));
  std::vector<ChildResult> results = quorl_test::runInChildren(bodies);
  for (size_t k = 0; k < cases.size(); ++k) {
    std::string shown;
    for (const std::string &a : cases[k].args)
      shown += " " + a;
    EXPECT_TRUE(results[k].exited) << shown;
    EXPECT_EQ(results[k].exitCode, 2) << shown;
    EXPECT_EQ(results[k].err, cases[k].err) << shown;
    EXPECT_EQ(results[k].out, "") << shown;
  }
}

TEST_F(QuorlCliTest, QueensCountsTheSolutionsExactly) {
  const char *known[] = {"1", "0", "0", "2", "10", "4", "40", "92", "352", "724"};
  std::vector<std::function<void()>> bodies;
  for (int n = 1; n <= 10; ++n)
    bodies.push_back(tool({"queens", std::to_string(n)}));
  bodies.push_back(tool({"queens"}));                     // N = 8
  bodies.push_back(tool({"queens", "6", "--check", "300"}));
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (int n = 1; n <= 10; ++n) {
    const ChildResult &c = r[static_cast<size_t>(n - 1)];
    EXPECT_EQ(c.exitCode, 0) << n << c.err;
    EXPECT_EQ(c.err, "");
    const std::string word = std::string(known[n - 1]) == "1" ? " solution\n" : " solutions\n";
    EXPECT_EQ(c.out.rfind(std::to_string(n) + "-queens: " + known[n - 1] + word, 0), 0u)
        << c.out;
    EXPECT_NE(c.out.find("over " + std::to_string(n * n) +
                         (n == 1 ? " variable" : " variables")),
              std::string::npos)
        << c.out;
  }
  EXPECT_EQ(r[10].out.rfind("8-queens: 92 solutions\ndiagram: 2451 nodes over 64 variables", 0),
            0u)
      << r[10].out;
  for (const char *part : {"time: ", "library:\n", "unique table: ", "computed table: "})
    EXPECT_NE(r[10].out.find(part), std::string::npos) << part;
  EXPECT_EQ(r[11].exitCode, 0) << r[11].err;
  EXPECT_NE(r[11].out.find("check: 300 random boards agree with the rules\n"), std::string::npos);
}

TEST_F(QuorlCliTest, FixturesCountModelsAsExhaustiveSimulationDoes) {
  for (const char *name : {"gates.bench", "covers.blif", "small.aag", "small.aig"}) {
    // Two checks in one run: the program compares itself with simulation on 100 random vectors,
    // and the test counts the models over the full set of vectors.
    ChildResult r = run({"stats", data(name), "--check", "100"});
    ASSERT_EQ(r.exitCode, 0) << name << r.err;
    EXPECT_EQ(reportedModels(r.out), simulatedModels(loadNetlist(data(name)))) << name;
    EXPECT_NE(r.out.find("check: 100 random vectors agree with simulation\n"), std::string::npos);
  }
}

TEST_F(QuorlCliTest, PublicCircuitsBuildAndAgreeWithSimulation) {
  if (!haveCircuits())
    GTEST_SKIP() << QUORL_CIRCUITS << " is not there";
  // Every BENCH circuit and every BLIF one but the BLIF copies of the ISCAS
  // circuits (the equivalence tests read some of those).
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(circuit("bench")))
    files.push_back(e.path().string());
  for (const auto &e : fs::directory_iterator(circuit("blif"))) {
    // The copies differ in case, as C17.blif and c17.bench do, so the stem is lowered before the
    // lookup.
    std::string stem = e.path().stem().string();
    for (char &c : stem)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!fs::exists(circuit("bench/" + stem + ".bench")))
      files.push_back(e.path().string());
  }
  // Directory order is unspecified; sorting gives the runs a fixed order.
  std::sort(files.begin(), files.end());
  // Without a minimum, an empty folder would let the test pass after checking nothing.
  ASSERT_GE(files.size(), 6u);
  std::vector<std::function<void()>> bodies;
  for (const std::string &f : files)
    bodies.push_back(tool({"stats", "--check", "512", f}));
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (size_t k = 0; k < files.size(); ++k) {
    EXPECT_EQ(r[k].exitCode, 0) << files[k] << ": " << r[k].err;
    EXPECT_EQ(r[k].err, "") << files[k];
    EXPECT_NE(r[k].out.find("check: 512 random vectors agree with simulation\n"),
              std::string::npos)
        << files[k];
    quorl_netlist::Netlist net = loadNetlist(files[k]);
    std::map<std::string, std::string> models = reportedModels(r[k].out);
    EXPECT_EQ(models.size(), net.outputs.size()) << files[k];
    // 2^16 vectors take 1024 rounds of 64. Beyond 16 inputs the program's own random check and the
    // number of outputs have to do.
    if (net.inputs.size() <= 16) {
      EXPECT_EQ(models, simulatedModels(net)) << files[k];
    }
  }
}

TEST_F(QuorlCliTest, CnfFormulasAreSatOrUnsatAsNamedWithExactCounts) {
  if (!haveCircuits())
    GTEST_SKIP() << QUORL_CIRCUITS << " is not there";
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(circuit("cnf")))
    files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 3u);
  std::vector<std::function<void()>> bodies;
  for (const std::string &f : files)
    bodies.push_back(tool({"stats", "--check", "256", f}));
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string base = fs::path(files[k]).filename().string();
    // The expected verdict comes from the file name: uf at the start means satisfiable, and a name
    // such as uuf, which has uf later on, does not match.
    const bool sat = base.rfind("uf", 0) == 0;
    ASSERT_EQ(r[k].exitCode, 0) << base << ": " << r[k].err;
    EXPECT_NE(r[k].out.find(sat ? "\nSAT\n" : "\nUNSAT\n"), std::string::npos) << base;
    quorl_netlist::Cnf cnf =
        quorl_netlist::parseDimacs(quorl_netlist::readFile(files[k]), files[k]);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r[k].out, m, std::regex("models: ([0-9]+)\n"))) << base;
    const std::string models = m[1];
    // An unsatisfiable formula has no model, so there must be no assignment line, and the checks
    // of it are skipped.
    if (!sat) {
      EXPECT_EQ(models, "0") << base;
      EXPECT_EQ(r[k].out.find("assignment:"), std::string::npos) << base;
      continue;
    }
    // The assignment printed satisfies every clause.
    ASSERT_TRUE(std::regex_search(r[k].out, m, std::regex("assignment:([-0-9 ]+) 0\n"))) << base;
    // One word per variable, with just bit 0 in use until the full count further down.
    std::vector<uint64_t> words(static_cast<size_t>(cnf.numVars), 0);
    std::istringstream lits(m[1].str());
    int lit, seen = 0;
    // Variables start at 1 and words at 0. A literal 3 sets words[2]; -3 leaves it at 0, which is
    // its value already.
    while (lits >> lit) {
      ++seen;
      if (lit > 0)
        words[static_cast<size_t>(lit) - 1] = 1;
    }
    // The number of literals must equal the number of variables, so a variable that does not
    // matter still needs a value.
    EXPECT_EQ(seen, cnf.numVars) << base;
    EXPECT_EQ(quorl_netlist::evaluateCnf(cnf, words) & 1, 1u) << base;
    // Small formulas: the count against every assignment.
    if (cnf.numVars <= 20) {
      unsigned long long count = 0;
      // At most 2^20 assignments, or 16384 blocks of 64, in the bit layout simulatedModels uses.
      // words is used again, as the printed assignment has been checked by now.
      const unsigned long long all = 1ULL << cnf.numVars;
      for (unsigned long long base64 = 0; base64 < all; base64 += 64) {
        for (int v = 0; v < cnf.numVars; ++v) {
          words[static_cast<size_t>(v)] = 0;
          for (unsigned b = 0; b < 64; ++b)
            if (((base64 + b) >> v) & 1)
              words[static_cast<size_t>(v)] |= 1ULL << b;
        }
        count += static_cast<unsigned long long>(
            __builtin_popcountll(quorl_netlist::evaluateCnf(cnf, words)));
      }
      EXPECT_EQ(models, std::to_string(count)) << base;
    }
  }
}

// Checks a "not equivalent" report against simulation of both netlists.
void expectConfirmedCounterexample(const ChildResult &r, const std::string &fileA,
                                   const std::string &fileB, bool byPosition) {
  // A failed ASSERT leaves just this function; the calling test goes on with its next line.
  ASSERT_EQ(r.exitCode, 1) << r.err;
  ASSERT_EQ(r.out.rfind("not equivalent\n", 0), 0u) << r.out;
  quorl_netlist::Netlist a = loadNetlist(fileA), b = loadNetlist(fileB);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\ninputs:(.*)\n")));
  std::map<std::string, uint64_t> value;
  std::istringstream in(m[1].str());
  std::string pair;
  // Splits at the last equals sign, so that one inside a name would not cut the name short.
  while (in >> pair) {
    size_t eq = pair.rfind('=');
    value[pair.substr(0, eq)] = pair.substr(eq + 1) == "1" ? 1 : 0;
  }
  // The inputs are listed under A's names; a missing name or one given twice would make the map
  // smaller than the input list.
  ASSERT_EQ(value.size(), a.inputs.size());
  std::vector<uint64_t> wa, wb(b.inputs.size());
  for (size_t k = 0; k < a.inputs.size(); ++k)
    wa.push_back(value.at(a.nodes[a.inputs[k]].name));
  // By position, input k of B takes the value of A's input k; by name it is looked up, and at
  // throws when B has an input the report lacks.
  for (size_t k = 0; k < b.inputs.size(); ++k)
    wb[k] = byPosition ? wa[k] : value.at(b.nodes[b.inputs[k]].name);
  // Two adjacent lines are expected, one per file: groups 1 and 2 are output and value in A, 3 and
  // 4 those in B.
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\\n  .*: (\\S+) = ([01])\\n  .*: (\\S+) = ([01])\\n")));
  const std::string outA = m[1], outB = m[3];
  std::vector<uint64_t> sa = quorl_netlist::simulateOutputs(a, wa);
  std::vector<uint64_t> sb = quorl_netlist::simulateOutputs(b, wb);
  // An output name that is not in the netlist runs the index to the end, where the ASSERT_LT below
  // stops the check before sa or sb is read out of range.
  size_t ka = 0, kb = 0;
  while (ka < a.outputs.size() && a.outputs[ka].name != outA)
    ++ka;
  while (kb < b.outputs.size() && b.outputs[kb].name != outB)
    ++kb;
  ASSERT_LT(ka, a.outputs.size());
  ASSERT_LT(kb, b.outputs.size());
  // The one vector sits in bit 0. The printed values must be the simulated ones and must also
  // differ, or the report would be no counterexample.
  EXPECT_EQ(std::to_string(sa[ka] & 1), m[2].str());
  EXPECT_EQ(std::to_string(sb[kb] & 1), m[4].str());
  EXPECT_NE(sa[ka] & 1, sb[kb] & 1);
}

TEST_F(QuorlCliTest, EquivTellsRewrittenCopiesFromChangedOnes) {
  // Equivalent: the same circuit in two formats, by name; and a rewritten
  // one, an output of each gate type recast in NAND/NOR form.
  write("rewritten.bench",
        "INPUT(a)\nINPUT(b)\nINPUT(c)\n"
        "OUTPUT(and3)\nOUTPUT(nand2)\nOUTPUT(or3)\nOUTPUT(nor2)\nOUTPUT(xor3)\nOUTPUT(xnor2)\n"
        "OUTPUT(not1)\nOUTPUT(buff1)\nOUTPUT(buf1)\nOUTPUT(c)\n"
        "ab = NAND(a, b)\nand3 = NOR(ab, nc)\nnc = NOT(c)\nnand2 = BUF(ab)\n"
        "or3 = NAND(na, nb, nc)\nna = NAND(a, a)\nnb = NOR(b, b)\nnor2 = AND(na, nb)\n"
        "t = NAND(a, b)\nu = NAND(a, t)\nv = NAND(b, t)\naxb = NAND(u, v)\n"
        "xor3 = XNOR(axb, nc)\nxnor2 = NOT(axb)\nnot1 = NOR(a, a)\nbuff1 = AND(b, b)\n"
        "buf1 = OR(na, nb)\n");
  // Not equivalent: one gate changed.
  std::string gates = readText(data("gates.bench"));
  // 16 is the length of the text replaced. If the fixture did not have this gate, find would give
  // npos and replace would throw. The two gates differ unless both inputs are 1.
  gates.replace(gates.find("nor2 = NOR(a, b)"), 16, "nor2 = XOR(a, b)");
  const std::string changed = write("changed.bench", gates);

  std::vector<std::function<void()>> bodies = {
      tool({"equiv", data("small.aag"), data("small.aig")}),
      tool({"equiv", data("gates.bench"), dir_ + "/rewritten.bench"}),
      tool({"equiv", data("gates.bench"), changed}),
      tool({"equiv", "-q", data("gates.bench"), changed}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  // The prefix test has to be anchored at 0, since "not equivalent" contains the same word.
  for (int k : {0, 1}) {
    EXPECT_EQ(r[static_cast<size_t>(k)].exitCode, 0) << r[static_cast<size_t>(k)].err;
    EXPECT_EQ(r[static_cast<size_t>(k)].out.rfind("equivalent\n", 0), 0u);
  }
  expectConfirmedCounterexample(r[2], data("gates.bench"), changed, false);
  EXPECT_NE(r[2].out.find("output nor2 of " + data("gates.bench") + " and output nor2 of " +
                          changed + " differ (confirmed by simulation):\n"),
            std::string::npos)
      << r[2].out;
  // With -q the exit status is the only answer: 1 for a difference, and not a word on either
  // stream.
  EXPECT_EQ(r[3].exitCode, 1);
  EXPECT_EQ(r[3].out, "");
  EXPECT_EQ(r[3].err, "");
}

TEST_F(QuorlCliTest, EquivOnPublicCircuitsMatchesByPosition) {
  if (!haveCircuits())
    GTEST_SKIP() << QUORL_CIRCUITS << " is not there";
  // c499 with one XOR turned into an XNOR.
  std::string c499 = readText(circuit("bench/c499.bench"));
  // Captures the name of the first XOR gate; excluding newline and equals sign keeps the match on
  // one line.
  const std::regex firstXor("\n([^\n=]+) = XOR\\(");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(c499, m, firstXor));
  // The match includes the newline before the name, so the new text has to put it back.
  c499.replace(static_cast<size_t>(m.position(0)), static_cast<size_t>(m.length(0)),
               "\n" + m[1].str() + " = XNOR(");
  const std::string changed = write("c499-changed.bench", c499);

  // The first three pairs are matched by position. The last does without that option, since the
  // changed copy keeps its names.
  std::vector<std::function<void()>> bodies = {
      tool({"equiv", "--by-position", circuit("bench/c17.bench"), circuit("blif/C17.blif")}),
      tool({"equiv", "--by-position", circuit("bench/c499.bench"), circuit("bench/c1355.bench")}),
      tool({"equiv", "--by-position", circuit("blif/C432.blif"), circuit("bench/c432.bench"),
            "--check", "64"}),
      tool({"equiv", circuit("bench/c499.bench"), changed}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (int k : {0, 1, 2}) {
    const ChildResult &c = r[static_cast<size_t>(k)];
    EXPECT_EQ(c.exitCode, 0) << k << c.err;
    EXPECT_EQ(c.out.rfind("equivalent\n", 0), 0u) << c.out;
    EXPECT_NE(c.out.find("matched by position\n"), std::string::npos);
  }
  expectConfirmedCounterexample(r[3], circuit("bench/c499.bench"), changed, false);
}

TEST_F(QuorlCliTest, DotWritesTextOrRunsGraphvizWithTheSameText) {
  // The text written without options is the reference that the file, the input of Graphviz and the
  // output of -o - are compared with below.
  ChildResult all = run({"dot", data("small.aag")});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.out.rfind("digraph", 0), 0u);
  for (const char *root : {"label=\"and\"", "label=\"or\"", "label=\"one\""})
    EXPECT_NE(all.out.find(root), std::string::npos) << root;

  ChildResult one = run({"dot", data("small.aag"), "--output", "or"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find("label=\"or\""), std::string::npos);
  EXPECT_EQ(one.out.find("label=\"and\""), std::string::npos);

  ChildResult file = run({"dot", data("small.aag"), "-o", dir_ + "/out.dot"});
  ASSERT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(file.out, "wrote " + dir_ + "/out.dot (6 nodes)\n");
  EXPECT_EQ(readText(dir_ + "/out.dot"), all.out);

  // A stand-in for Graphviz on PATH records its arguments and its input,
  // and writes the picture where -o says.
  fs::create_directory(dir_ + "/bin");
  // The program calls dot as -Tpng -o FILE, so $3 is the file to write.
  const std::string fake = write("bin/dot", "#!/bin/sh\necho \"$@\" > \"" + dir_ +
                                                "/args\"\ncat > \"" + dir_ +
                                                "/stdin\"\necho picture > \"$3\"\n");
  fs::permissions(fake, fs::perms::owner_all);
  const std::string path = dir_ + "/bin:/usr/bin:/bin";
  ChildResult drawn = run({"dot", data("small.aag"), "-o", dir_ + "/pic.png"}, path);
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  EXPECT_EQ(drawn.out, "wrote " + dir_ + "/pic.png (6 nodes)\n");
  // Graphviz writes a temporary file beside the target, renamed at the end.
  EXPECT_TRUE(std::regex_match(readText(dir_ + "/args"),
                               std::regex("-Tpng -o " + dir_ + "/\\.pic\\.png\\.quorl-\\w{6}\n")))
      << readText(dir_ + "/args");
  EXPECT_EQ(readText(dir_ + "/stdin"), all.out);
  EXPECT_EQ(readText(dir_ + "/pic.png"), "picture\n");

  // A failing Graphviz leaves the old file as it was, and no temporary file.
  write("pic.svg", "old picture\n");
  // Writes half a picture and then fails. Rewriting the file keeps the execute permission set
  // above, so no second call of permissions is needed.
  write("bin/dot", "#!/bin/sh\ncat > /dev/null\necho half > \"$3\"\necho 'bad input' >&2\nexit 3\n");
  ChildResult failed = run({"dot", data("small.aag"), "-o", dir_ + "/pic.svg"}, path);
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(failed.out, "");
  // What Graphviz says on standard error comes through first, then the program's own line with the
  // exit status.
  EXPECT_EQ(failed.err,
            "bad input\nquorl: Graphviz's dot failed to write " + dir_ + "/pic.svg (exit status 3)\n");
  EXPECT_EQ(readText(dir_ + "/pic.svg"), "old picture\n");
  for (const auto &e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".quorl-"), std::string::npos) << e.path();

  // -o - is standard output.
  ChildResult dash = run({"dot", data("small.aag"), "-o", "-"});
  EXPECT_EQ(dash.exitCode, 0) << dash.err;
  EXPECT_EQ(dash.out, all.out);
  // Looks in the working directory, where a dash taken as a file name would have ended up.
  EXPECT_FALSE(fs::exists("-"));
}

TEST_F(QuorlCliTest, JsonReportsAreValidAndEscapeNames) {
  // Names with a quote and a backslash, which JSON must escape; written raw they would end the
  // string early or form a false escape.
  write("names.bench", "INPUT(q\"uote)\nINPUT(back\\slash)\nOUTPUT(z)\nz = AND(q\"uote, back\\slash)\n");
  write("order.bench", "INPUT(a)\nINPUT(b)\nINPUT(c)\nOUTPUT(z)\nz = AND(c, b)\n");
  write("f.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
  std::vector<std::function<void()>> bodies = {
      tool({"queens", "5", "--json"}),
      tool({"stats", "--json", dir_ + "/names.bench"}),
      tool({"stats", "--json", "--order", "dfs", dir_ + "/order.bench"}),
      tool({"stats", "--json", dir_ + "/f.cnf"}),
      tool({"equiv", "--json", data("gates.bench"), data("gates.bench")}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (size_t k = 0; k < r.size(); ++k) {
    EXPECT_EQ(r[k].exitCode, 0) << k << r[k].err;
    EXPECT_TRUE(JsonChecker::valid(r[k].out)) << r[k].out;
  }
  EXPECT_NE(r[0].out.find("\"solutions\": 10,\n  \"solutions_str\": \"10\","), std::string::npos)
      << r[0].out;
  EXPECT_NE(r[1].out.find("\"variable_order\": [\"q\\\"uote\", \"back\\\\slash\"]"),
            std::string::npos)
      << r[1].out;
  // z = AND(c, b) is walked from the output, so c and b come first, and a, which no gate uses,
  // last.
  EXPECT_NE(r[2].out.find("\"variable_order\": [\"c\", \"b\", \"a\"]"), std::string::npos)
      << r[2].out;
  // z needs b and c at 1 while a is free, which gives 2 models over three inputs.
  EXPECT_NE(r[2].out.find("\"models\": 2,\n      \"models_str\": \"2\"\n"), std::string::npos)
      << r[2].out;
  EXPECT_NE(r[3].out.find("\"satisfiable\": true"), std::string::npos) << r[3].out;
  // With x2 = 1 the first clause forces x1, with x2 = 0 the second forces x3; one variable stays
  // free in both cases, so 2 + 2 = 4.
  EXPECT_NE(r[3].out.find("\"models\": 4,"), std::string::npos) << r[3].out;
  EXPECT_NE(r[4].out.find("\"equivalent\": true"), std::string::npos) << r[4].out;
}

TEST_F(QuorlCliTest, VersionHelpAndQuietRuns) {
  ChildResult version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("quorl ") + QUORL_VERSION + " (libquorl 1.0)\n");
  ChildResult help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: quorl [OPTIONS] COMMAND [ARGUMENTS]\n", 0), 0u);
  for (const char *word : {"queens [N]", "stats FILE", "equiv A B", "dot FILE", "--order",
                           "--check K", "--nodes N", "--cache N", "--json", "--by-position"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  ChildResult quiet = run({"-q", "queens", "4", "--nodes", "101", "--cache", "7"});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  // 4-queens stays below one node a bucket, so the table keeps its start size.
  ChildResult sized = run({"queens", "4", "--nodes=421", "--cache=7"});
  EXPECT_NE(sized.out.find("unique table: 421 buckets"), std::string::npos) << sized.out;
  // --cache sizes the if-then-else table, which only the JSON report shows
  // when ite and compose did not run.
  EXPECT_EQ(sized.out.find("if-then-else table"), std::string::npos) << sized.out;
  ChildResult json = run({"queens", "4", "--cache=7", "--json"});
  EXPECT_NE(json.out.find("\"ite_cache_entries\": 7,"), std::string::npos) << json.out;
  EXPECT_NE(sized.out.find("4-queens: 2 solutions"), std::string::npos) << sized.out;
}

// The library's part of every report shows the C++ layer's computed table,
// which does the work (Quorl_ITE's own table only when ite or compose ran),
// in text and JSON; and a count of one takes the singular, in every line.
TEST_F(QuorlCliTest, ReportsShowTheComputedTableThatDidTheWorkInTheRightNumber) {
  std::vector<std::function<void()>> bodies = {
      tool({"queens", "6"}),
      tool({"queens", "6", "--json"}),
      tool({"queens", "1"}),
      tool({"stats", data("covers.blif"), "--reorder", "sift"}),
      tool({"check", data("toggle.aag")}),
      tool({"check", "--max-steps", "1", data("counter.aag")}),
      tool({"equiv", data("gates.bench"), data("gates.bench")}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  EXPECT_TRUE(std::regex_search(r[0].out, std::regex("\n  computed table: [0-9]+ entries, "
                                                     "[1-9][0-9]* look-ups, [1-9][0-9]* hits\n")))
      << r[0].out;
  EXPECT_EQ(r[0].out.find("if-then-else table"), std::string::npos) << r[0].out;
  EXPECT_EQ(r[0].out.find("ITE"), std::string::npos) << r[0].out;
  EXPECT_TRUE(std::regex_search(r[1].out, std::regex("\"computed_table_entries\": [0-9]+,\n *"
                                                     "\"computed_table_bytes\": [0-9]+,\n *"
                                                     "\"computed_table_lookups\": [1-9][0-9]*,\n *"
                                                     "\"computed_table_hits\": [1-9][0-9]*,")))
      << r[1].out;
  for (const char *line : {"1-queens: 1 solution\n", "diagram: 2 nodes over 1 variable",
                           "find-or-add: 1 call, 0 chain steps, 1 node added\n",
                           "node memory: 1 block, "})
    EXPECT_NE(r[2].out.find(line), std::string::npos) << line << "\n" << r[2].out;
  const std::regex pluralOfOne("(^|[^0-9.])1 (nodes|calls|blocks|buckets|entries|look-ups|hits|"
                               "overwrites|collections|chain steps|node places|steps|states|"
                               "swaps|reorderings|variables|solutions|outputs|inputs)\\b");
  for (std::size_t k = 0; k < r.size(); ++k) {
    EXPECT_TRUE(r[k].exited) << k;
    EXPECT_FALSE(std::regex_search(r[k].out, pluralOfOne)) << k << "\n" << r[k].out;
  }
}

TEST_F(QuorlCliTest, AnInputNamedOneKeepsItsNameInReportsAndPictures) {
  // The library keeps the name "1" for the constant and renames such an
  // input inside; the user sees the input's own name everywhere.
  const std::string f = write("one.bench", "INPUT(1)\nINPUT(1')\nOUTPUT(z)\nz = AND(1, 1')\n");
  // AND and OR over the same two inputs differ when just one of them is 1, so equiv has to print
  // an assignment that shows both names.
  const std::string g = write("other.bench", "INPUT(1)\nINPUT(1')\nOUTPUT(z)\nz = OR(1, 1')\n");
  std::vector<std::function<void()>> bodies = {
      tool({"dot", f}),
      tool({"stats", "--json", f}),
      tool({"equiv", f, g}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  ASSERT_EQ(r[0].exitCode, 0) << r[0].err;
  EXPECT_NE(r[0].out.find("[shape=circle,label=\"1\"]"), std::string::npos) << r[0].out;
  EXPECT_NE(r[0].out.find("[shape=circle,label=\"1'\"]"), std::string::npos) << r[0].out;
  // Neither input is called 1'', so finding it would mean that a name used inside had reached the
  // picture.
  EXPECT_EQ(r[0].out.find("1''"), std::string::npos) << r[0].out;
  ASSERT_EQ(r[1].exitCode, 0) << r[1].err;
  EXPECT_NE(r[1].out.find("\"variable_order\": [\"1\", \"1'\"]"), std::string::npos) << r[1].out;
  EXPECT_EQ(r[2].exitCode, 1) << r[2].err;
  EXPECT_TRUE(std::regex_search(r[2].out, std::regex("\ninputs: 1=[01] 1'=[01]\n"))) << r[2].out;
}

TEST_F(QuorlCliTest, AigerStatsCountsAndGatesAndInvertersApart) {
  ChildResult text = run({"stats", data("small.aag")});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // In AIGER an inversion is the low bit of a literal and not a gate, which is why inverters have
  // a count of their own.
  EXPECT_EQ(text.out.rfind(data("small.aag") + ": aag, 3 inputs, 3 outputs, 2 AND gates, "
                                               "3 inverters; order file\n", 0),
            0u)
      << text.out;
  ChildResult json = run({"stats", "--json", data("small.aig")});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_NE(json.out.find("\"gates\": 2,\n  \"inverters\": 3,"), std::string::npos) << json.out;
  // Other formats count every gate as before.
  ChildResult bench = run({"stats", data("gates.bench")});
  EXPECT_NE(bench.out.find(", 10 outputs, 10 gates; order file\n"), std::string::npos)
      << bench.out;
}

TEST_F(QuorlCliTest, JsonCountsAreAlsoExactDecimalStrings) {
  // 60 inputs, one OR of all: 2^60 - 1 models, beyond a double's 2^53.
  std::string text;
  std::string ins;
  for (int k = 0; k < 60; ++k) {
    text += "INPUT(x" + std::to_string(k) + ")\n";
    ins += (k ? ", x" : "x") + std::to_string(k);
  }
  text += "OUTPUT(z)\nz = OR(" + ins + ")\n";
  const std::string f = write("wide.bench", text);
  // With no clauses each of the 2^64 assignments is a model, one more than an unsigned 64-bit
  // count can hold.
  const std::string c = write("free.cnf", "p cnf 64 0\n");
  std::vector<std::function<void()>> bodies = {tool({"stats", "--json", f}),
                                               tool({"stats", "--json", c})};
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  ASSERT_EQ(r[0].exitCode, 0) << r[0].err;
  EXPECT_TRUE(JsonChecker::valid(r[0].out));
  // Expected both as a number and as a string: a JSON reader that uses doubles would round the
  // number, while the string keeps its digits.
  EXPECT_NE(r[0].out.find("\"models\": 1152921504606846975,\n      \"models_str\": "
                          "\"1152921504606846975\"\n"),
            std::string::npos)
      << r[0].out;
  ASSERT_EQ(r[1].exitCode, 0) << r[1].err;
  EXPECT_NE(r[1].out.find("\"models\": 18446744073709551616,\n  \"models_str\": "
                          "\"18446744073709551616\",\n"),
            std::string::npos)
      << r[1].out;
}

// x1 y1 + ... + xn yn with every x above every y: 2^(n+1) - 1 nodes.
std::string pairsCircuit(int n) {
  // The x are declared before the y, and the file order makes that the variable order. On reaching
  // the first y the diagram must still tell the values of the x apart, hence the doubling with
  // each pair; n = 1 gives 3 nodes.
  std::string text, terms;
  for (int k = 1; k <= n; ++k)
    text += "INPUT(x" + std::to_string(k) + ")\n";
  for (int k = 1; k <= n; ++k)
    text += "INPUT(y" + std::to_string(k) + ")\n";
  text += "OUTPUT(z)\n";
  for (int k = 1; k <= n; ++k) {
    text += "p" + std::to_string(k) + " = AND(x" + std::to_string(k) + ", y" +
            std::to_string(k) + ")\n";
    terms += (k > 1 ? ", p" : "p") + std::to_string(k);
  }
  return text + "z = OR(" + terms + ")\n";
}

// Pictures through Graphviz (SVG, PNG, PDF) above 10,000 nodes are refused
// without --force; DOT text of any size is written, to standard output or a
// file, which is fast.
TEST_F(QuorlCliTest, DotSaysHowManyNodesAndRefusesLargePicturesWithoutForce) {
  // x1 y1 + ... + x14 y14 with every x above every y: 2^15 - 1 nodes.
  const std::string big = write("big.bench", pairsCircuit(14));
  // A stand-in for Graphviz that must not be started.
  fs::create_directory(dir_ + "/bin");
  fs::permissions(write("bin/dot", "#!/bin/sh\ntouch \"" + dir_ + "/started\"\n"),
                  fs::perms::owner_all);
  const std::string path = dir_ + "/bin:/usr/bin:/bin";
  std::vector<std::function<void()>> bodies = {
      tool({"dot", big, "-o", dir_ + "/big.svg"}, path),
      tool({"dot", big, "-o", dir_ + "/big.pdf"}, path),
      tool({"dot", big, "-o", dir_ + "/big.dot"}),
      tool({"dot", big}),
      tool({"dot", data("small.aag")}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (int k : {0, 1}) {
    EXPECT_EQ(r[static_cast<size_t>(k)].exitCode, 2);
    EXPECT_EQ(r[static_cast<size_t>(k)].out, "");
    EXPECT_EQ(r[static_cast<size_t>(k)].err,
              "quorl: dot: the picture would have 32767 nodes, more than 10000 for Graphviz to "
              "draw (use --force to draw it anyway, or write DOT text with -o FILE.dot)\n");
  }
  EXPECT_FALSE(fs::exists(dir_ + "/started"));
  EXPECT_FALSE(fs::exists(dir_ + "/big.svg"));
  EXPECT_EQ(r[2].exitCode, 0) << r[2].err;
  EXPECT_EQ(r[2].out, "wrote " + dir_ + "/big.dot (32767 nodes)\n");
  const std::string drawn = readText(dir_ + "/big.dot");
  EXPECT_EQ(drawn.rfind("digraph quorl {\n  // 32767 nodes\n", 0), 0u);
  EXPECT_EQ(r[3].exitCode, 0) << r[3].err;
  EXPECT_EQ(r[3].out, drawn);
  EXPECT_EQ(r[4].out.rfind("digraph quorl {\n  // 6 nodes\n", 0), 0u) << r[4].out;
}

TEST_F(QuorlCliTest, WideGatesGiveExactCounts) {
  // Not a timing test (the figures are in the README): the wide gates are
  // built bottom-up, and their results are right.
  const int n = 3000;
  // ones and zeros become the two cubes of the BLIF cover, clause and negated the literals of the
  // two CNF clauses, over the same 3000 variables as the gates.
  std::string inputs, names, ones, zeros, clause, negated;
  for (int k = 0; k < n; ++k) {
    inputs += "INPUT(x" + std::to_string(k) + ")\n";
    names += (k ? ", x" : "x") + std::to_string(k);
    ones += '1';
    zeros += '0';
    clause += std::to_string(k + 1) + " ";
    negated += "-" + std::to_string(k + 1) + " ";
  }
  std::string blifNames;
  for (int k = 0; k < n; ++k)
    blifNames += " x" + std::to_string(k);
  // The expected counts follow from the shapes: AND has one model, XNOR half of the vectors, the
  // cover its two cubes of all 1 and all 0, and the two clauses exclude just those two
  // assignments.
  const std::string a = write("and.bench", inputs + "OUTPUT(z)\nz = AND(" + names + ")\n");
  const std::string x = write("xor.bench", inputs + "OUTPUT(z)\nz = XNOR(" + names + ")\n");
  const std::string c = write("cover.blif", ".model w\n.inputs" + blifNames + "\n.outputs z\n.names" +
                                                blifNames + " z\n" + ones + " 1\n" + zeros +
                                                " 1\n.end\n");
  const std::string f =
      write("clauses.cnf", "p cnf " + std::to_string(n) + " 2\n" + clause + "0\n" + negated + "0\n");
  std::vector<std::function<void()>> bodies = {tool({"stats", "--json", a}),
                                               tool({"stats", "--json", x}),
                                               tool({"stats", "--json", c}),
                                               tool({"stats", "--json", f})};
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  // 2^2999 and 2^3000 - 2 in decimal, by doubling.
  std::string half = "1", all = "1";
  // Doubles a decimal number digit by digit from the right. For "64", 4 gives 8 and 6 gives 12, so
  // 2 is kept and the carry of 1 is put in front: "128". The carry is at most 1, as 9 * 2 + 1 =
  // 19.
  auto twice = [](std::string d) {
    int carry = 0;
    for (auto it = d.rbegin(); it != d.rend(); ++it) {
      int v = (*it - '0') * 2 + carry;
      *it = static_cast<char>('0' + v % 10);
      carry = v / 10;
    }
    return carry ? "1" + d : d;
  };
  // n - 1 = 2999 doublings of 1 make 2^2999, and one more makes 2^3000.
  for (int k = 0; k < n - 1; ++k)
    half = twice(half);
  all = twice(half);
  std::string allButTwo = all;
  allButTwo.back() = static_cast<char>(allButTwo.back() - 2); // 2^3000 ends in 6
  const std::string expected[] = {"1", half, "2", allButTwo};
  for (size_t k = 0; k < r.size(); ++k) {
    ASSERT_EQ(r[k].exitCode, 0) << k << r[k].err;
    EXPECT_NE(r[k].out.find("\"models_str\": \"" + expected[k] + "\""), std::string::npos)
        << k << r[k].out.substr(0, 400);
  }
}

TEST_F(QuorlCliTest, RunningOutOfMemoryIsAnErrorNeverAVerdict) {
  // Sizes beyond the machine's memory are refused before they are asked for.
  const std::string c17 = write("c17.bench", readText(data("gates.bench")));
  ChildResult huge = run({"--nodes", "2147483647", "queens", "4"});
  EXPECT_EQ(huge.exitCode, 2);
  EXPECT_TRUE(std::regex_match(huge.err,
                               std::regex("quorl: --nodes 2147483647 needs [0-9.]+ GiB at the "
                                          "start \\(.*\\), more than the [0-9.]+ [GM]iB that "
                                          "physical memory and ulimit leave; give smaller "
                                          "sizes\n")))
      << huge.err;
#ifndef QUORL_TEST_ASAN // AddressSanitizer's shadow memory needs an unlimited address space
  // The same under ulimit -v, for equiv: status 2, not 1.
  auto limited = [&](const std::vector<std::string> &args, unsigned long long bytes) {
    return quorl_test::runInChild(tool(args), bytes);
  };
  ChildResult refused = limited({"--nodes", "100000000", "equiv", c17, c17}, 400ULL << 20);
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_NE(refused.err.find("quorl: --nodes 100000000 needs "), std::string::npos) << refused.err;
  // Memory that runs low while the diagrams grow: the run gives up as for
  // a budget, status 3 (equiv of a circuit with itself would be 0), never
  // ends in the kernel's or the allocator's hands.
  const std::string big = write("big.bench", pairsCircuit(22));
  ChildResult ran =
      limited({"--nodes", "500009", "--reorder", "none", "equiv", big, big}, 300ULL << 20);
  EXPECT_EQ(ran.exitCode, 3) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_TRUE(std::regex_search(ran.out, std::regex("^gave up: memory running low: [0-9]+ nodes "
                                                    "in use, [0-9.]+ MiB resident, [0-9.]+ MiB "
                                                    "left \\(ulimit -v\\); ")))
      << ran.out;
#endif
}

TEST_F(QuorlCliTest, AnOutputIsNeverAnInput) {
  const std::string in = write("x.bench", readText(data("gates.bench")));
  fs::create_symlink(in, dir_ + "/link.bench");
  // Three ways to name one file: the input's own path, a link to it as output, and a link as input
  // with a differently spelled path as output. Comparing path strings would miss the last two.
  std::vector<std::function<void()>> bodies = {
      tool({"dot", in, "-o", in}),
      tool({"dot", in, "-o", dir_ + "/link.bench"}),
      tool({"dot", dir_ + "/link.bench", "-o", dir_ + "/./x.bench"}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  // The message shows both paths as they were given, not resolved.
  const std::string outs[] = {in, dir_ + "/link.bench", dir_ + "/./x.bench"};
  const std::string ins[] = {in, in, dir_ + "/link.bench"};
  for (size_t k = 0; k < r.size(); ++k) {
    EXPECT_EQ(r[k].exitCode, 2) << k;
    EXPECT_EQ(r[k].out, "");
    EXPECT_EQ(r[k].err, "quorl: dot: -o " + outs[k] + " would overwrite the input " + ins[k] + "\n");
  }
  // The refusal must come before the file is opened for writing, or its contents would be gone.
  EXPECT_EQ(readText(in), readText(data("gates.bench")));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link.bench"));
}

TEST_F(QuorlCliTest, EmptyCircuitsBinaryDataAndHugeFilesAreRefused) {
  const std::string empty = write("empty.bench", "");
  const std::string comments = write("comments.bench", "# nothing here\n\n");
  const std::string noOutputs = write("inputs.blif", ".model m\n.inputs a b\n.end\n");
  const std::string noClauses = write("true.cnf", "p cnf 3 0\n");
  const std::string nul = write("nul.bench", "INPUT(a)\nOUTPUT(z)\nz = NOT(a" + std::string(1, '\0') + ")\n");
  const std::string big = dir_ + "/big.bench";
  { std::ofstream(big, std::ios::binary) << ""; }
  fs::resize_file(big, 600ULL << 20); // sparse: nothing is written
  std::vector<std::function<void()>> bodies = {
      tool({"equiv", empty, comments}),
      tool({"stats", noOutputs}),
      tool({"stats", noClauses}),
      tool({"stats", "/dev/zero"}),
      tool({"stats", nul}),
      tool({"stats", big}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  EXPECT_EQ(r[0].exitCode, 2);
  // Neither file has an output; the first one given is the one reported.
  EXPECT_EQ(r[0].err, empty + ": no outputs (a circuit needs at least one)\n");
  EXPECT_EQ(r[1].exitCode, 2);
  EXPECT_EQ(r[1].err, noOutputs + ": no outputs (a circuit needs at least one)\n");
  // A formula without clauses is true.
  EXPECT_EQ(r[2].exitCode, 0) << r[2].err;
  // Three variables without a constraint give 2^3 = 8 models.
  EXPECT_NE(r[2].out.find("\nSAT\nmodels: 8\n"), std::string::npos) << r[2].out;
  EXPECT_EQ(r[3].exitCode, 2);
  EXPECT_EQ(r[3].err, "/dev/zero:1: binary data in a text file\n");
  EXPECT_EQ(r[4].exitCode, 2);
  EXPECT_EQ(r[4].err, nul + ":3: binary data in a text file\n");
  EXPECT_EQ(r[5].exitCode, 2);
  EXPECT_EQ(r[5].err, big + ": 600.0 MiB (629145600 bytes), more than the 512 MiB an input may "
                            "have\n");
  for (const ChildResult &c : r) {
    // r[2], the formula without clauses, is the one run that succeeds and prints a report.
    if (c.exitCode == 2) {
      EXPECT_EQ(c.out, "");
    }
  }
}

TEST_F(QuorlCliTest, SmallThingsUsersMet) {
  const std::string bom = write("bom.bench", "\xef\xbb\xbfINPUT(a)\nOUTPUT(z)\nz = NOT(a)\n");
  const std::string dup = write("dup.aag", "aag 2 2 0 1 0\n2\n4\n2\ni0 a\ni1 b\ni0 c\n");
  const std::string minusZero = write("m0.cnf", "p cnf 2 1\n1 -0 2 0\n");
  std::vector<std::function<void()>> bodies = {
      tool({"queens", "-1"}),
      tool({"stats", bom}),
      tool({"stats", dup}),
      tool({"stats", minusZero}),
      tool({"--help"}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  EXPECT_EQ(r[0].exitCode, 2);
  // -1 is taken as the number N, not as an unknown option.
  EXPECT_EQ(r[0].err, "quorl: queens: N must be a whole number from 1 to 32, not '-1'\n");
  EXPECT_EQ(r[1].exitCode, 0) << r[1].err;
  EXPECT_EQ(r[1].out.rfind(bom + ": bench, 1 input, 1 output, 1 gate;", 0), 0u) << r[1].out;
  EXPECT_EQ(r[2].exitCode, 2);
  EXPECT_EQ(r[2].err, dup + ":7: symbol 'i0' is given twice (first at line 5)\n");
  EXPECT_EQ(r[3].exitCode, 2);
  EXPECT_EQ(r[3].err, minusZero + ":2: bad literal '-0' (a clause ends with 0, not -0)\n");
  EXPECT_NE(r[4].out.find("130 interrupted (SIGINT, SIGTERM;"), std::string::npos) << r[4].out;
}

// s1 .. sn, each the OR of the one before and one more pair x_k y_k, every
// x above every y: s_k has 2^(k+1) - 1 nodes.
std::string orChain(int n) {
  // Uses the input order of pairsCircuit, with one output for each pair. The sizes roughly double,
  // s1 with 3 nodes and s10 with 2047, so a run that is stopped has finished early outputs and not
  // the late ones.
  std::string text;
  for (int k = 1; k <= n; ++k)
    text += "INPUT(x" + std::to_string(k) + ")\n";
  for (int k = 1; k <= n; ++k)
    text += "INPUT(y" + std::to_string(k) + ")\nOUTPUT(s" + std::to_string(k) + ")\n";
  for (int k = 1; k <= n; ++k)
    text += "p" + std::to_string(k) + " = AND(x" + std::to_string(k) + ", y" +
            std::to_string(k) + ")\n";
  // s1 has no predecessor to be ORed with, so it copies p1.
  text += "s1 = BUFF(p1)\n";
  for (int k = 2; k <= n; ++k)
    text += "s" + std::to_string(k) + " = OR(s" + std::to_string(k - 1) + ", p" +
            std::to_string(k) + ")\n";
  return text;
}

// Runs the program with standard error on a terminal (a pseudo-terminal),
// sends it a signal once its progress line is shown, and returns its exit
// status, everything it wrote on the terminal, and its standard output.
struct Interrupted {
  // The exit status, or the negative signal number if a signal ended the program; -1 also stands
  // for a failed pipe.
  int status;
  std::string screen, out;
};

Interrupted interruptedOnATerminal(const std::vector<std::string> &args, int sig) {
  int outPipe[2];
  if (pipe(outPipe) != 0)
    return {-1, "pipe failed", ""};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // forkpty puts all three standard streams on the terminal; standard output is moved to the
    // pipe so that the report and the progress line can be told apart.
    dup2(outPipe[1], STDOUT_FILENO);
    close(outPipe[0]);
    close(outPipe[1]);
    // Does not return: it ends in execv or _exit, so the child does not go on into the parent's
    // loop below.
    tool(args)();
  }
  // While the parent held this end open, reading the pipe would never report the end of the
  // output.
  close(outPipe[1]);
  Interrupted r{0, "", ""};
  bool sent = false, screenOpen = true, outOpen = true;
  const auto start = std::chrono::steady_clock::now();
  while (screenOpen || outOpen) {
    // poll ignores a negative descriptor, so a stream that has ended drops out while the other is
    // still read.
    pollfd p[2] = {{screenOpen ? master : -1, POLLIN, 0}, {outOpen ? outPipe[0] : -1, POLLIN, 0}};
    // The wait ends after 100 ms even in silence, so the deadline below is checked regularly.
    if (poll(p, 2, 100) > 0) {
      char buf[4096];
      // revents also reports a hangup. Once the child's side of the terminal is closed, read on
      // Linux fails rather than returning 0, so the test for n <= 0 covers both kinds of end.
      if (p[0].revents) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
          screenOpen = false;
        else
          r.screen.append(buf, static_cast<size_t>(n));
      }
      if (p[1].revents) {
        ssize_t n = read(outPipe[0], buf, sizeof buf);
        if (n <= 0)
          outOpen = false;
        else
          r.out.append(buf, static_cast<size_t>(n));
      }
    }
    // Searches the whole text so far, as the phrase may arrive in two pieces, and sends the signal
    // once.
    if (!sent && r.screen.find(" nodes in use, ") != std::string::npos) {
      kill(pid, sig);
      sent = true;
    }
    // A program that has not ended after 60 seconds is killed; the status is then -9 and the test
    // fails instead of hanging.
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
      kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  close(outPipe[0]);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return r;
}

TEST_F(QuorlCliTest, AnInterruptEndsWithStatus130AndClearsTheProgressLine) {
  // 14-queens runs for many seconds; its progress line shows after half of
  // one.
  for (int sig : {SIGINT, SIGTERM}) {
    Interrupted r = interruptedOnATerminal({"queens", "14"}, sig);
    EXPECT_EQ(r.status, 130) << sig << r.screen;
    EXPECT_NE(r.screen.find("rows "), std::string::npos) << r.screen;
    // Fatal, since size() - 4 would wrap around for a shorter text.
    ASSERT_GE(r.screen.size(), 4u);
    // A carriage return and the escape sequence that clears to the end of the line must be the
    // last bytes written, so that whatever is printed next starts on an empty line.
    EXPECT_EQ(r.screen.substr(r.screen.size() - 4), "\r\033[K") << r.screen;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(QuorlCliTest, AnInterruptedStatsReportsTheOutputsItFinished) {
  // s_k has 2^(k+1) - 1 nodes: the first outputs are done at once, the last
  // ones take seconds.
  const std::string chain = write("chain.bench", orChain(21));
  {
    Interrupted r = interruptedOnATerminal({"stats", "--reorder", "none", chain}, SIGTERM);
    EXPECT_EQ(r.status, 130) << r.screen;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\ninterrupted: ([0-9]+) of 21 outputs "
                                                       "finished\n")))
        << r.out;
    const int finished = std::stoi(m[1]);
    EXPECT_GE(finished, 1);
    EXPECT_LT(finished, 21);
    // The rows of the finished outputs, s1 .. s_finished, with their sizes.
    std::map<std::string, std::string> rows = reportedModels(r.out);
    EXPECT_EQ(static_cast<int>(rows.size()), finished) << r.out;
    for (int k = 1; k <= finished; ++k)
      EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  s" + std::to_string(k) + " +" +
                                                      std::to_string((2 << k) - 1) + "  [0-9]+\n")))
          << k << r.out;
    EXPECT_NE(r.out.find("library:\n"), std::string::npos);
  }
}

TEST_F(QuorlCliTest, BudgetsGiveUpWithStatusThreeAndSayHowFarTheyCame) {
  const std::string chain = write("chain.bench", orChain(16));
  const std::string copy = write("copy.bench", orChain(16));
  // (x1 | y1) & ... & (x12 | y12), every x above every y: it doubles with
  // every clause.
  std::string clauses = "p cnf 24 12\n";
  for (int k = 1; k <= 12; ++k)
    clauses += std::to_string(k) + " " + std::to_string(12 + k) + " 0\n";
  const std::string cnfChain = write("chain.cnf", clauses);
  std::vector<std::function<void()>> bodies = {
      tool({"stats", "--max-nodes", "20000", chain}),
      tool({"stats", "--json", "--max-nodes", "20000", chain}),
      tool({"queens", "12", "--max-nodes", "100000"}),
      tool({"equiv", "--max-nodes", "20000", chain, copy}),
      tool({"dot", "--max-nodes", "20000", chain, "-o", dir_ + "/chain.dot"}),
      tool({"-q", "equiv", "--max-nodes", "20000", chain, copy}),
      tool({"stats", "--timeout", "0.2", "--reorder", "none", write("long.bench", orChain(22))}),
      tool({"stats", "--json", "--max-nodes", "200", cnfChain}),
      tool({"stats", "--max-nodes", "200", cnfChain}),
      tool({"stats", "--max-memory", "2", "--reorder", "none", write("wide.bench", orChain(22))}),
      tool({"stats", "--max-nodes", "1000000", chain}),
  };
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (size_t k = 0; k + 1 < r.size(); ++k) {
    EXPECT_EQ(r[k].exitCode, 3) << k << r[k].out << r[k].err;
    EXPECT_EQ(r[k].err, "") << k;
  }
  // stats: the outputs finished, then how far it came.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r[0].out, m,
                                std::regex("\ngave up: node budget exhausted: [0-9]+ nodes in use, "
                                           "budget 20000; ([0-9]+) of 16 outputs finished\n")))
      << r[0].out;
  const int finished = std::stoi(m[1]);
  EXPECT_GE(finished, 10);
  EXPECT_LT(finished, 16);
  EXPECT_EQ(static_cast<int>(reportedModels(r[0].out).size()), finished) << r[0].out;
  for (int k = 1; k <= finished; ++k)
    EXPECT_TRUE(std::regex_search(r[0].out, std::regex("\n  s" + std::to_string(k) + " +" +
                                                       std::to_string((2 << k) - 1) + "  [0-9]+\n")))
        << k << r[0].out;
  EXPECT_TRUE(JsonChecker::valid(r[1].out)) << r[1].out;
  EXPECT_TRUE(std::regex_search(r[1].out, std::regex("\"gave_up\": \"node budget exhausted: [0-9]+ "
                                                     "nodes in use, budget 20000\",\n  "
                                                     "\"finished_outputs\": [0-9]+,\n  "
                                                     "\"wanted_outputs\": 16,")))
      << r[1].out;
  EXPECT_TRUE(std::regex_search(r[2].out, std::regex("^12-queens: gave up: node budget exhausted: "
                                                     "[0-9]+ nodes in use, budget 100000; [0-9]+ "
                                                     "of 12 rows finished\n")))
      << r[2].out;
  // equiv gives no verdict, neither 0 nor 1.
  EXPECT_TRUE(std::regex_search(r[3].out, std::regex("^gave up: node budget exhausted: .*; " +
                                                     chain + ": [0-9]+ of 16 outputs finished, " +
                                                     copy + ": 0 of 16\n")))
      << r[3].out;
  EXPECT_TRUE(std::regex_match(r[4].out, std::regex("gave up: node budget exhausted: .*; [0-9]+ of "
                                                    "16 outputs finished\n")))
      << r[4].out;
  EXPECT_FALSE(fs::exists(dir_ + "/chain.dot"));
  EXPECT_EQ(r[5].out, "");
  EXPECT_TRUE(std::regex_search(r[6].out, std::regex("\ngave up: time budget exhausted: [0-9.]+ s "
                                                     "used, budget 0.2 s; [0-9]+ of 22 outputs "
                                                     "finished\n")))
      << r[6].out;
  // CNF: how many clauses were conjoined.
  EXPECT_TRUE(JsonChecker::valid(r[7].out)) << r[7].out;
  EXPECT_TRUE(std::regex_search(r[7].out, std::regex("\"gave_up\": \"node budget exhausted: [0-9]+ "
                                                     "nodes in use, budget 200\",\n  "
                                                     "\"finished_clauses\": [0-9]+,\n")))
      << r[7].out;
  EXPECT_TRUE(std::regex_search(r[8].out, std::regex("^" + cnfChain + ": CNF, 24 variables, 12 "
                                                     "clauses; order file\ngave up: node budget "
                                                     "exhausted: [0-9]+ nodes in use, budget 200; "
                                                     "[0-9]+ of 12 clauses finished\ntime: ")))
      << r[8].out;
  // The memory budget: 2 MiB of nodes and tables hold the first outputs only.
  EXPECT_TRUE(std::regex_search(r[9].out, std::regex("\ngave up: memory budget exhausted: [0-9]+ bytes "
                                                     "in use, budget 2097152 bytes; [0-9]+ of 22 "
                                                     "outputs finished\n")))
      << r[9].out;
  // A budget that is not spent changes nothing.
  EXPECT_EQ(r[10].exitCode, 0) << r[10].err;
  EXPECT_EQ(reportedModels(r[10].out).size(), 16u);
}

} // namespace
