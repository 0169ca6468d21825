// The quorl program's variable orders, run as a child process: every public
// circuit and formula counts the same models with and without sifting;
// order files and their errors; the final order written and read back gives
// the same diagrams; the reports of reordering; and the options that do not
// apply.
#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#if !defined(QUORL_TOOL) || !defined(QUORL_CIRCUITS)
#error "QUORL_TOOL and QUORL_CIRCUITS must be defined"
#endif

namespace {

namespace fs = std::filesystem;
using quorl_test::ChildResult;

// Runs the built program in child processes and judges it by exit code, standard output and
// standard error alone. Each test turns its command lines into closures, hands them as one batch
// to runInChildren, and reads the results by the position of the closure in that batch. Small
// regex helpers then pull counts, node numbers and orders out of the text or JSON reports, so the
// checks depend on the exact wording and layout of those reports. Circuits and order files written
// by a test live in a temporary directory of its own, while tests on the public circuits skip
// themselves when those are absent.
std::function<void()> tool(const std::vector<std::string> &args) {
  // The arguments are captured by value because the closure runs later, when the caller's braced
  // list is already gone.
  return [args]() {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>("quorl"));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(QUORL_TOOL, argv.data());
    // Reached only when execv fails. _exit ends the child at once, without running the exit
    // handlers inherited from the test process, and 127 is neither of the codes the tests expect
    // (0 and 2).
    _exit(127);
  };
}

// Every match of the regex's first group in text.
std::vector<std::string> all(const std::string &text, const std::string &pattern) {
  std::vector<std::string> found;
  // The regex needs a name of its own: the iterators refer to it for as long as the loop runs.
  std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

std::string one(const std::string &text, const std::string &pattern) {
  std::vector<std::string> found = all(text, pattern);
  // Any number of matches but one gives a text such as "<0 matches>", which no digit or bracket
  // pattern used here can capture, so a failed comparison shows what went wrong.
  return found.size() == 1 ? found[0] : "<" + std::to_string(found.size()) + " matches>";
}

// A report without its time, which differs from run to run.
std::string withoutTime(const std::string &report) {
  return std::regex_replace(report, std::regex("time: [0-9.]+ s\n"), "");
}

// A report without what differs between two processes that do the same
// work: the time, and the figures of the hash chains, which follow where
// the nodes happen to lie in memory (text and JSON).
std::string sameWorkPart(const std::string &report) {
  std::string r = withoutTime(report);
  r = std::regex_replace(r, std::regex("\"seconds\": [0-9.]+"), "");
  r = std::regex_replace(r, std::regex(", [0-9]+ chain steps?"), "");
  r = std::regex_replace(r, std::regex("  hash chains: [^\n]*\n"), "");
  return std::regex_replace(
      r, std::regex("\"(chain_steps|chains_used|longest_chain|average_chain)\": [0-9.]+,?\n *"), "");
}

class CliReorder : public ::testing::Test {
protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, since mkdtemp replaces the X's in place.
    char name[] = "/tmp/quorl-reorder-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    // Set only once the directory exists, so TearDown never removes a path that mkdtemp did not
    // make.
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string &name, const std::string &text) {
    std::string path = dir_ + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a child can open it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

// The models of every output (of the formula, for CNF), by name, from a
// JSON report.
std::vector<std::string> modelCounts(const std::string &json) {
  // The counts stay decimal strings, so they compare exactly however large they are. Their order
  // in the report counts too, as the callers compare whole vectors.
  return all(json, "\"models_str\": \"([0-9]+)\"");
}

TEST_F(CliReorder, EveryPublicCircuitCountsTheSameModelsWithAndWithoutSifting) {
  if (!fs::is_directory(QUORL_CIRCUITS)) GTEST_SKIP() << "no " << QUORL_CIRCUITS;
  std::vector<std::string> files;
  for (const char *folder : {"bench", "blif", "cnf", "large"})
    for (const auto &entry : fs::directory_iterator(std::string(QUORL_CIRCUITS) + "/" + folder))
      files.push_back(entry.path().string());
  // Directory iteration has no specified order; sorting makes the runs and their failures come in
  // the same order each time.
  std::sort(files.begin(), files.end());
  // Without this an empty set of folders would pass with nothing checked.
  ASSERT_FALSE(files.empty());
  // Without sifting the large circuits take minutes in declared order and
  // tens of seconds depth-first from the outputs: their reference is
  // sifting from the depth-first order, another path to other orders (the
  // counts do not depend on the order).
  std::vector<std::function<void()>> bodies;
  // Two bodies are pushed for each file, the reference first, so file k has its results at 2k and
  // 2k + 1: file 3 is read from r[6] and r[7]. The loop over the results relies on this.
  for (const std::string &f : files) {
    const bool large = f.find("/large/") != std::string::npos;
    bodies.push_back(large ? tool({"stats", "--json", "--reorder", "sift", "--order", "dfs", f})
                           : tool({"stats", "--json", "--reorder", "none", f}));
    bodies.push_back(tool({"stats", "--json", "--reorder", "sift", f}));
  }
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (size_t k = 0; k < files.size(); ++k) {
    // For the large circuits "none" is the reference sifted from the depth-first order, not a run
    // without reordering.
    const ChildResult &none = r[2 * k], &sift = r[2 * k + 1];
    ASSERT_EQ(none.exitCode, 0) << files[k] << ": " << none.err;
    ASSERT_EQ(sift.exitCode, 0) << files[k] << ": " << sift.err;
    std::vector<std::string> counts = modelCounts(none.out);
    // Two empty lists would compare equal, so a report in which the pattern finds nothing has to
    // fail here.
    EXPECT_FALSE(counts.empty()) << files[k];
    EXPECT_EQ(modelCounts(sift.out), counts) << files[k];
    EXPECT_NE(sift.out.find("\"reordering\": {"), std::string::npos) << files[k];
    // Large files are left out because their reference run sifts as well.
    if (files[k].find("/large/") == std::string::npos) {
      EXPECT_EQ(none.out.find("\"reordering\""), std::string::npos) << files[k];
    }
  }
}

// A small circuit never reaches the default threshold: the report is the
// one without reordering, byte for byte but the time.
TEST_F(CliReorder, BelowTheThresholdTheDefaultIsNoReordering) {
  const std::string f = write("small.bench",
                              "INPUT(a)\nINPUT(b)\nINPUT(c)\nOUTPUT(z)\nOUTPUT(y)\n"
                              "z = AND(a, b)\ny = XOR(z, c)\n");
  std::vector<ChildResult> r = quorl_test::runInChildren(
      {tool({"stats", f}), tool({"stats", "--reorder", "none", f}), tool({"stats", "--json", f}),
       tool({"stats", "--json", "--reorder", "none", f})});
  for (const ChildResult &c : r) ASSERT_EQ(c.exitCode, 0) << c.err;
  EXPECT_EQ(sameWorkPart(r[0].out), sameWorkPart(r[1].out));
  EXPECT_EQ(sameWorkPart(r[2].out), sameWorkPart(r[3].out));
  EXPECT_EQ(r[0].out.find("reordering"), std::string::npos);
}

// OR of (x_i AND y_i) with every x above every y: 2^(n+1) - 1 nodes in this
// order, 2n + 1 (the constant included) when each x_i sits beside its y_i.
// Too small to reach the build's threshold, it is sifted once at the end
// when sifting is asked for, and not by default.
TEST_F(CliReorder, AskedForSiftingTheFinishedDiagramsAreSiftedOnceMore) {
  const int n = 10;
  std::string text;
  for (int i = 0; i < n; ++i) text += "INPUT(x" + std::to_string(i) + ")\n";
  for (int i = 0; i < n; ++i) text += "INPUT(y" + std::to_string(i) + ")\n";
  text += "OUTPUT(z)\n";
  for (int i = 0; i < n; ++i)
    text += "p" + std::to_string(i) + " = AND(x" + std::to_string(i) + ", y" + std::to_string(i) + ")\n";
  text += "z = OR(p0";
  for (int i = 1; i < n; ++i) text += ", p" + std::to_string(i);
  text += ")\n";
  const std::string f = write("pairs.bench", text);
  std::vector<ChildResult> r = quorl_test::runInChildren(
      {tool({"stats", "--reorder", "sift", f}), tool({"stats", "--reorder", "converge", f}), tool({"stats", f})});
  for (const ChildResult &c : r) ASSERT_EQ(c.exitCode, 0) << c.err;
  EXPECT_EQ(one(r[0].out, "shared nodes: ([0-9]+)\n"), std::to_string(2 * n + 1)) << r[0].out;
  EXPECT_NE(r[0].out.find("\nreordering: sift, 1 reordering in "), std::string::npos) << r[0].out;
  EXPECT_EQ(one(r[1].out, "shared nodes: ([0-9]+)\n"), std::to_string(2 * n + 1)) << r[1].out;
  EXPECT_EQ(one(r[2].out, "shared nodes: ([0-9]+)\n"), std::to_string((2 << n) - 1)) << r[2].out;
  EXPECT_EQ(r[2].out.find("reordering"), std::string::npos) << r[2].out;
}

// Ripple-carry adders (exclusive ors of four NANDs, as in c499), the
// operands declared one after the other. The finished diagrams of the
// 64-bit one are nearly settled for plain sifting, whose pass saves 1 % of
// the nodes at a cost of many nodes made; the grouped pass after it moves
// the symmetric bits of each position together and saves most of the rest:
// sifting to convergence must not stop after the plain pass. The 24-bit
// one's first grouped pass needs the growth that later passes do without
// (742 nodes with half of it).
TEST_F(CliReorder, SiftingAddersGoesOnWhileGroupedPassesCanSave) {
  const struct {
    int bits, most;
  } cases[] = {{24, 200}, {64, 400}};
  for (const auto &c : cases) {
    std::string text, gates;
    for (const char *operand : {"a", "b"})
      for (int i = 0; i < c.bits; ++i) text += "INPUT(" + std::string(operand) + std::to_string(i) + ")\n";
    text += "INPUT(cin)\n";
    int made = 0;
    auto gate = [&](const std::string &op, const std::string &x, const std::string &y) {
      const std::string name = "g" + std::to_string(++made);
      gates += name + " = " + op + "(" + x + ", " + y + ")\n";
      return name;
    };
    auto exclusiveOr = [&](const std::string &x, const std::string &y) {
      const std::string m = gate("NAND", x, y);
      return gate("NAND", gate("NAND", x, m), gate("NAND", y, m));
    };
    std::string carry = "cin";
    for (int i = 0; i < c.bits; ++i) {
      const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
      const std::string half = exclusiveOr(a, b);
      text += "OUTPUT(" + exclusiveOr(half, carry) + ")\n";
      carry = gate("OR", gate("AND", a, b), gate("AND", half, carry));
    }
    text += "OUTPUT(" + carry + ")\n" + gates;
    const std::string f = write("adder" + std::to_string(c.bits) + ".bench", text);
    std::vector<ChildResult> r = quorl_test::runInChildren({tool({"stats", "--reorder", "sift", f})});
    ASSERT_EQ(r[0].exitCode, 0) << r[0].err;
    EXPECT_LE(std::stoi(one(r[0].out, "shared nodes: ([0-9]+)\n")), c.most) << c.bits << " bits\n" << r[0].out;
  }
}

TEST_F(CliReorder, ReportsTellOfTheReordering) {
  const std::string f = std::string(QUORL_CIRCUITS) + "/bench/c432.bench";
  if (!fs::exists(f)) GTEST_SKIP() << "no " << f;
  std::vector<ChildResult> r = quorl_test::runInChildren(
      {tool({"stats", "--reorder", "sift", f}), tool({"stats", "--json", "--reorder", "converge", f}),
       tool({"equiv", "--reorder", "sift", f, f}),
       tool({"dot", "--reorder", "sift", "-o", dir_ + "/c432.dot", f})});
  for (const ChildResult &c : r) ASSERT_EQ(c.exitCode, 0) << c.err;
  // The node count is spliced into the next pattern, which ties the two lines of the report
  // together: the size stated for the final order must be the number of shared nodes given in the
  // same report.
  const std::string shared = one(r[0].out, "shared nodes: ([0-9]+)\n");
  EXPECT_TRUE(std::regex_search(r[0].out, std::regex("\nreordering: sift, [0-9]+ reorderings? in "
                                                     "[0-9.]+ s \\([0-9]+ swaps\\); " +
                                                     shared + " nodes in the final order\n")))
      << r[0].out;
  // The pattern fixes the order of the keys, the line breaks and the indentation, so a change in
  // the layout of the JSON fails here even if the values are right.
  EXPECT_TRUE(std::regex_search(r[1].out, std::regex("\"reordering\": \\{\n    \"method\": \"converge\",\n"
                                                     "    \"reorderings\": [0-9]+,\n    \"seconds\": [0-9.]+,\n"
                                                     "    \"swaps\": [0-9]+,\n    \"final_nodes\": [0-9]+\n  \\}")))
      << r[1].out;
  EXPECT_NE(r[2].out.find("\nreordering: sift, "), std::string::npos) << r[2].out;
  EXPECT_TRUE(std::regex_search(r[3].out, std::regex("^wrote .*c432.dot \\([0-9]+ nodes\\)\nreordering: sift, ")))
      << r[3].out;
}

// The final order written, then given as the starting order without
// reordering, builds the same diagrams.
TEST_F(CliReorder, AWrittenOrderReadBackGivesTheSameDiagrams) {
  const std::string c880 = std::string(QUORL_CIRCUITS) + "/bench/c880.bench";
  const std::string cnf = std::string(QUORL_CIRCUITS) + "/cnf/uf20-01.cnf";
  if (!fs::exists(c880) || !fs::exists(cnf)) GTEST_SKIP() << "no public circuits";
  const std::string o1 = dir_ + "/c880.order", o2 = dir_ + "/uf20.order", o3 = dir_ + "/equiv.order";
  std::vector<ChildResult> first = quorl_test::runInChildren(
      {tool({"stats", "--json", "--reorder", "sift", "--write-order", o1, c880}),
       tool({"stats", "--json", "--reorder", "sift", "--write-order", o2, cnf}),
       tool({"equiv", "--reorder", "sift", "--write-order", o3, c880, c880})});
  for (const ChildResult &c : first) ASSERT_EQ(c.exitCode, 0) << c.err;
  // A second batch, because these runs read the order files that the first one writes; the exit
  // codes above are checked before the files are used.
  std::vector<ChildResult> again = quorl_test::runInChildren(
      {tool({"stats", "--json", "--reorder", "none", "--order", o1, c880}),
       tool({"stats", "--json", "--reorder", "none", "--order", o2, cnf}),
       tool({"stats", "--json", "--reorder", "none", "--order", o3, c880})});
  for (const ChildResult &c : again) {
    ASSERT_EQ(c.exitCode, 0) << c.err;
    // An order file that leaves inputs out draws a warning, so silence here also shows that the
    // written file names every input.
    EXPECT_EQ(c.err, "");
  }
  EXPECT_EQ(one(again[0].out, "\"shared_nodes\": ([0-9]+)"), one(first[0].out, "\"shared_nodes\": ([0-9]+)"));
  EXPECT_EQ(one(again[0].out, "\"variable_order\": (\\[[^]]*\\])"),
            one(first[0].out, "\"variable_order\": (\\[[^]]*\\])"));
  // The opening quote in the pattern matters: it keeps "final_nodes" in the reordering part of the
  // sifted report from being a second match, which would make one() return no number.
  EXPECT_EQ(one(again[1].out, "\"nodes\": ([0-9]+)"), one(first[1].out, "\"nodes\": ([0-9]+)"));
  EXPECT_EQ(one(again[1].out, "\"variable_order\": (\\[[^]]*\\])"),
            one(first[1].out, "\"variable_order\": (\\[[^]]*\\])"));
  EXPECT_EQ(modelCounts(again[0].out), modelCounts(first[0].out));
  // The order from equiv was found while building two copies of the circuit and may differ from
  // the one stats found, so only the model counts are compared, not the nodes or the order.
  EXPECT_EQ(modelCounts(again[2].out), modelCounts(first[0].out));
  std::ifstream written(o1);
  std::string header;
  std::getline(written, header);
  EXPECT_EQ(header, "# variable order of " + c880 + ", top first");
}

TEST_F(CliReorder, AnOrderFileListsInputsOnTopAndTheRestBelow) {
  const std::string f = write("abc.bench", "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nOUTPUT(z)\n"
                                           "z = AND(a, b, c, d)\n");
  // Covers what the reader must skip: a comment line, a blank line, spaces and tabs around a name,
  // and a comment after one. What remains is c, a; the unlisted b and d follow in declared order,
  // giving c, a, b, d.
  const std::string order = write("partial.order", "# the inputs first\n  c  \n\n\ta # then a\n");
  const std::string cnf = write("f.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
  // A CNF variable is listed by its number. All three are named, so no warning is expected.
  const std::string cnfOrder = write("cnf.order", "3\n1\n2\n");
  std::vector<ChildResult> r = quorl_test::runInChildren(
      {tool({"stats", "--json", "--order", order, f}),
       tool({"stats", "-q", "--order", order, f}),
       tool({"stats", "--json", "--order", cnfOrder, cnf}),
       tool({"stats", "--json", "--order", "declared", f})});
  ASSERT_EQ(r[0].exitCode, 0) << r[0].err;
  EXPECT_NE(r[0].out.find("\"order\": \"" + order + "\""), std::string::npos) << r[0].out;
  EXPECT_NE(r[0].out.find("\"variable_order\": [\"c\", \"a\", \"b\", \"d\"]"), std::string::npos) << r[0].out;
  EXPECT_EQ(r[0].err, "quorl: warning: " + order +
                          " lists 2 of the 4 inputs; the others go below them in declared order: b, d\n");
  // With -q the warning is dropped, but the partial order is still accepted.
  EXPECT_EQ(r[1].exitCode, 0);
  EXPECT_EQ(r[1].err, "");
  ASSERT_EQ(r[2].exitCode, 0) << r[2].err;
  EXPECT_NE(r[2].out.find("\"variable_order\": [3, 1, 2]"), std::string::npos) << r[2].out;
  EXPECT_EQ(r[2].err, "");
  EXPECT_NE(r[3].out.find("\"order\": \"declared\""), std::string::npos) << r[3].out;
}

TEST_F(CliReorder, BadOrderFilesAndMisplacedOptionsAreErrors) {
  const std::string f = write("abc.bench", "INPUT(a)\nINPUT(b)\nINPUT(c)\nOUTPUT(z)\nz = AND(a, b, c)\n");
  const std::string unknown = write("unknown.order", "a\n# b\nz\n");
  const std::string twice = write("twice.order", "a\nb\n\na\n");
  const std::string words = write("words.order", "a b c\n");
  const std::string missing = dir_ + "/missing.order";
  // One failing command line and the exact text expected on standard error. Each needs at least
  // two arguments, since the failure message below prints args[1].
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Errors about an order file start with its path, and with the line where there is one; errors
  // about the options start with the program's name.
  const std::vector<Case> cases = {
      {{"stats", "--order", unknown, f}, unknown + ":3: no input named 'z'\n"},
      {{"equiv", "--order", twice, f, f}, twice + ":4: 'a' is listed twice (first on line 1)\n"},
      {{"dot", "--order", words, f}, words + ":1: one name a line, not 3 ('a', 'b', ...)\n"},
      {{"stats", "--order", missing, f}, missing + ": cannot open: No such file or directory\n"},
      {{"stats", "--order", "", f}, "quorl: --order needs declared, dfs or the name of an order file\n"},
      {{"stats", "--write-order", "", f}, "quorl: option --write-order needs a file name\n"},
      {{"stats", "--write-order", dir_ + "/no/such/dir/o", f},
       "quorl: --write-order: cannot write " + dir_ + "/no/such/dir/o: No such file or directory\n"},
      {{"queens", "--reorder", "sift"},
       "quorl: option --reorder applies to stats, equiv, dot and check, not to queens\n"},
      {{"queens", "--write-order", "x"},
       "quorl: option --write-order applies to stats, equiv, dot and check, not to queens\n"},
  };
  std::vector<std::function<void()>> bodies;
  for (const Case &c : cases) bodies.push_back(tool(c.args));
  std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (size_t k = 0; k < cases.size(); ++k) {
    // Exit code 2 marks an error the program reported itself, as against the 127 of a program that
    // could not be started.
    EXPECT_EQ(r[k].exitCode, 2) << cases[k].args[0] << " " << cases[k].args[1];
    EXPECT_EQ(r[k].err, cases[k].err);
    // Nothing may reach standard output on failure, not even a report when only the writing of the
    // order fails.
    EXPECT_EQ(r[k].out, "");
  }
}

} // namespace
