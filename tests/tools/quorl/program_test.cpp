// The quorl program as a whole, run as a child process: the errors of the
// command line and of input files, --version, --help and -q, JSON reports,
// the names users give, memory that runs out, interrupts (status 130) and
// budgets (status 3).
#include "cliTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <signal.h>
#include <string>
#include <vector>

namespace {

using namespace cli_test;
using Program = CliTest;

TEST_F(Program, ErrorsPrintOneMessageOnStandardErrorAndExitWithTwo) {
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
       "quorl: --nodes: N must be a whole number from 2 to 1073741824, not '1'\n"},
      {{"queens", "--cache=big"},
       "quorl: --cache: N must be a whole number from 1 to 1073741824, not 'big'\n"},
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
  // Each run is named by its command line.
  auto shown = [](const Case &c) {
    std::string line = "quorl";
    for (const std::string &a : c.args)
      line += " " + a;
    return line;
  };
  std::vector<NamedRun> runs;
  for (const Case &c : cases)
    runs.push_back({shown(c), c.args, c.path});
  const Results results = runAll(runs);
  for (const Case &c : cases) {
    const ChildResult &r = results.at(shown(c));
    EXPECT_TRUE(r.exited) << shown(c);
    EXPECT_EQ(r.exitCode, 2) << shown(c);
    EXPECT_EQ(r.err, c.err) << shown(c);
    EXPECT_EQ(r.out, "") << shown(c);
  }
}

TEST_F(Program, VersionHelpAndQuietRuns) {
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
  EXPECT_NE(sized.out.find("4-queens: 2 solutions"), std::string::npos) << sized.out;
  ChildResult json = run({"queens", "4", "--cache=7", "--json"});
  EXPECT_NE(json.out.find("\"ite_cache_entries\": 7,"), std::string::npos) << json.out;
}

// The library's part of every report shows the C++ layer's computed table,
// which does the work (Quorl_ITE's own table only when ite or compose ran),
// in text and JSON; and a count of one takes the singular, in every line.
TEST_F(Program, ReportsShowTheComputedTableThatDidTheWorkInTheRightNumber) {
  Results r = runAll({
      {"queens", {"queens", "6"}},
      {"queens json", {"queens", "6", "--json"}},
      {"one queen", {"queens", "1"}},
      {"stats", {"stats", data("covers.blif"), "--reorder", "sift"}},
      {"check", {"check", data("toggle.aag")}},
      {"gave up", {"check", "--max-steps", "1", data("counter.aag")}},
      {"equiv", {"equiv", data("gates.bench"), data("gates.bench")}},
  });
  const std::string &queens = r.at("queens").out;
  EXPECT_TRUE(std::regex_search(queens, std::regex("\n  computed table: [0-9]+ entries, "
                                                   "[1-9][0-9]* look-ups, [1-9][0-9]* hits\n")))
      << queens;
  EXPECT_EQ(queens.find("if-then-else table"), std::string::npos) << queens;
  EXPECT_EQ(queens.find("ITE"), std::string::npos) << queens;
  EXPECT_TRUE(std::regex_search(r.at("queens json").out,
                                std::regex("\"computed_table_entries\": [0-9]+,\n *"
                                           "\"computed_table_bytes\": [0-9]+,\n *"
                                           "\"computed_table_lookups\": [1-9][0-9]*,\n *"
                                           "\"computed_table_hits\": [1-9][0-9]*,")))
      << r.at("queens json").out;
  for (const char *line : {"1-queens: 1 solution\n", "diagram: 2 nodes over 1 variable",
                           "find-or-add: 1 call, 0 chain steps, 1 node added\n",
                           "node memory: 1 block, "})
    EXPECT_NE(r.at("one queen").out.find(line), std::string::npos) << line << "\n" << r.at("one queen").out;
  const std::regex pluralOfOne("(^|[^0-9.])1 (nodes|calls|blocks|buckets|entries|look-ups|hits|"
                               "overwrites|collections|chain steps|node places|steps|states|"
                               "swaps|reorderings|variables|solutions|outputs|inputs)\\b");
  for (const auto &[name, run] : r) {
    EXPECT_TRUE(run.exited) << name;
    EXPECT_FALSE(std::regex_search(run.out, pluralOfOne)) << name << "\n" << run.out;
  }
}

TEST_F(Program, JsonReportsAreValidAndEscapeNames) {
  write("names.bench", "INPUT(q\"uote)\nINPUT(back\\slash)\nOUTPUT(z)\nz = AND(q\"uote, back\\slash)\n");
  write("order.bench", "INPUT(a)\nINPUT(b)\nINPUT(c)\nOUTPUT(z)\nz = AND(c, b)\n");
  write("f.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
  Results r = runAll({
      {"queens", {"queens", "5", "--json"}},
      {"names", {"stats", "--json", dir_ + "/names.bench"}},
      {"dfs order", {"stats", "--json", "--order", "dfs", dir_ + "/order.bench"}},
      {"cnf", {"stats", "--json", dir_ + "/f.cnf"}},
      {"equiv", {"equiv", "--json", data("gates.bench"), data("gates.bench")}},
  });
  for (const auto &[name, run] : r) {
    EXPECT_EQ(run.exitCode, 0) << name << run.err;
    EXPECT_TRUE(validJson(run.out)) << name << run.out;
  }
  EXPECT_NE(r.at("queens").out.find("\"solutions\": 10,\n  \"solutions_str\": \"10\","), std::string::npos)
      << r.at("queens").out;
  EXPECT_NE(r.at("names").out.find("\"variable_order\": [\"q\\\"uote\", \"back\\\\slash\"]"),
            std::string::npos)
      << r.at("names").out;
  EXPECT_NE(r.at("dfs order").out.find("\"variable_order\": [\"c\", \"b\", \"a\"]"), std::string::npos)
      << r.at("dfs order").out;
  EXPECT_NE(r.at("dfs order").out.find("\"models\": 2,\n      \"models_str\": \"2\"\n"), std::string::npos)
      << r.at("dfs order").out;
  EXPECT_NE(r.at("cnf").out.find("\"satisfiable\": true"), std::string::npos) << r.at("cnf").out;
  EXPECT_NE(r.at("cnf").out.find("\"models\": 4,"), std::string::npos) << r.at("cnf").out;
  EXPECT_NE(r.at("equiv").out.find("\"equivalent\": true"), std::string::npos) << r.at("equiv").out;
}

TEST_F(Program, AnInputNamedOneKeepsItsNameInReportsAndPictures) {
  // The library keeps the name "1" for the constant and renames such an
  // input inside; the user sees the input's own name everywhere.
  const std::string f = write("one.bench", "INPUT(1)\nINPUT(1')\nOUTPUT(z)\nz = AND(1, 1')\n");
  const std::string g = write("other.bench", "INPUT(1)\nINPUT(1')\nOUTPUT(z)\nz = OR(1, 1')\n");
  Results r = runAll({
      {"dot", {"dot", f}},
      {"stats", {"stats", "--json", f}},
      {"equiv", {"equiv", f, g}},
  });
  ASSERT_EQ(r.at("dot").exitCode, 0) << r.at("dot").err;
  EXPECT_NE(r.at("dot").out.find("[shape=circle,label=\"1\"]"), std::string::npos) << r.at("dot").out;
  EXPECT_NE(r.at("dot").out.find("[shape=circle,label=\"1'\"]"), std::string::npos) << r.at("dot").out;
  EXPECT_EQ(r.at("dot").out.find("1''"), std::string::npos) << r.at("dot").out;
  ASSERT_EQ(r.at("stats").exitCode, 0) << r.at("stats").err;
  EXPECT_NE(r.at("stats").out.find("\"variable_order\": [\"1\", \"1'\"]"), std::string::npos) << r.at("stats").out;
  EXPECT_EQ(r.at("equiv").exitCode, 1) << r.at("equiv").err;
  EXPECT_TRUE(std::regex_search(r.at("equiv").out, std::regex("\ninputs: 1=[01] 1'=[01]\n"))) << r.at("equiv").out;
}

TEST_F(Program, EmptyCircuitsBinaryDataAndHugeFilesAreRefused) {
  const std::string empty = write("empty.bench", "");
  const std::string comments = write("comments.bench", "# nothing here\n\n");
  const std::string noOutputs = write("inputs.blif", ".model m\n.inputs a b\n.end\n");
  const std::string noClauses = write("true.cnf", "p cnf 3 0\n");
  const std::string nul = write("nul.bench", "INPUT(a)\nOUTPUT(z)\nz = NOT(a" + std::string(1, '\0') + ")\n");
  const std::string big = dir_ + "/big.bench";
  { std::ofstream(big, std::ios::binary) << ""; }
  fs::resize_file(big, 600ULL << 20); // sparse: nothing is written
  Results r = runAll({
      {"empty", {"equiv", empty, comments}},
      {"no outputs", {"stats", noOutputs}},
      {"no clauses", {"stats", noClauses}},
      {"/dev/zero", {"stats", "/dev/zero"}},
      {"NUL byte", {"stats", nul}},
      {"huge", {"stats", big}},
  });
  EXPECT_EQ(r.at("empty").exitCode, 2);
  EXPECT_EQ(r.at("empty").err, empty + ": no outputs (a circuit needs at least one)\n");
  EXPECT_EQ(r.at("no outputs").exitCode, 2);
  EXPECT_EQ(r.at("no outputs").err, noOutputs + ": no outputs (a circuit needs at least one)\n");
  // A formula without clauses is true.
  EXPECT_EQ(r.at("no clauses").exitCode, 0) << r.at("no clauses").err;
  EXPECT_NE(r.at("no clauses").out.find("\nSAT\nmodels: 8\n"), std::string::npos) << r.at("no clauses").out;
  EXPECT_EQ(r.at("/dev/zero").exitCode, 2);
  EXPECT_EQ(r.at("/dev/zero").err, "/dev/zero:1: binary data in a text file\n");
  EXPECT_EQ(r.at("NUL byte").exitCode, 2);
  EXPECT_EQ(r.at("NUL byte").err, nul + ":3: binary data in a text file\n");
  EXPECT_EQ(r.at("huge").exitCode, 2);
  EXPECT_EQ(r.at("huge").err, big + ": 600.0 MiB (629145600 bytes), more than the 512 MiB an input may "
                            "have\n");
  for (const auto &[name, run] : r) {
    if (run.exitCode == 2) {
      EXPECT_EQ(run.out, "") << name;
    }
  }
}

TEST_F(Program, SmallThingsUsersMet) {
  const std::string bom = write("bom.bench", "\xef\xbb\xbfINPUT(a)\nOUTPUT(z)\nz = NOT(a)\n");
  const std::string dup = write("dup.aag", "aag 2 2 0 1 0\n2\n4\n2\ni0 a\ni1 b\ni0 c\n");
  const std::string minusZero = write("m0.cnf", "p cnf 2 1\n1 -0 2 0\n");
  Results r = runAll({
      {"negative N", {"queens", "-1"}},
      {"byte-order mark", {"stats", bom}},
      {"symbol twice", {"stats", dup}},
      {"minus zero", {"stats", minusZero}},
      {"help", {"--help"}},
  });
  EXPECT_EQ(r.at("negative N").exitCode, 2);
  EXPECT_EQ(r.at("negative N").err, "quorl: queens: N must be a whole number from 1 to 32, not '-1'\n");
  EXPECT_EQ(r.at("byte-order mark").exitCode, 0) << r.at("byte-order mark").err;
  EXPECT_EQ(r.at("byte-order mark").out.rfind(bom + ": bench, 1 input, 1 output, 1 gate;", 0), 0u) << r.at("byte-order mark").out;
  EXPECT_EQ(r.at("symbol twice").exitCode, 2);
  EXPECT_EQ(r.at("symbol twice").err, dup + ":7: symbol 'i0' is given twice (first at line 5)\n");
  EXPECT_EQ(r.at("minus zero").exitCode, 2);
  EXPECT_EQ(r.at("minus zero").err, minusZero + ":2: bad literal '-0' (a clause ends with 0, not -0)\n");
  EXPECT_NE(r.at("help").out.find("130 interrupted (SIGINT, SIGTERM;"), std::string::npos) << r.at("help").out;
}

TEST_F(Program, RunningOutOfMemoryIsAnErrorNeverAVerdict) {
  // Sizes beyond the library's range, or whose tables cannot fit in the
  // machine's memory, are refused before they are asked for.
  const std::string c17 = write("c17.bench", readText(data("gates.bench")));
  ChildResult huge = run({"--nodes", "2147483647", "queens", "4"});
  EXPECT_EQ(huge.exitCode, 2);
  EXPECT_EQ(huge.err, "quorl: --nodes: N must be a whole number from 2 to 1073741824, not "
                      "'2147483647'\n");
  ChildResult tables = run({"--cache", "1073741824", "queens", "4"});
  EXPECT_EQ(tables.exitCode, 2);
  EXPECT_TRUE(std::regex_match(tables.err,
                               std::regex("quorl: --cache 1073741824 needs [0-9.]+ GiB at the "
                                          "start \\(.*\\), more than the [0-9.]+ [GM]iB that "
                                          "physical memory and ulimit leave; give smaller "
                                          "sizes\n")))
      << tables.err;
#ifndef QUORL_TEST_ASAN // AddressSanitizer's shadow memory needs an unlimited address space
  // The same under ulimit -v, for equiv: status 2, not 1.
  auto limited = [&](const std::vector<std::string> &args, unsigned long long bytes) {
    return quorl_test::runInChild(tool(args), bytes);
  };
  ChildResult refused = limited({"--cache", "100000000", "equiv", c17, c17}, 400ULL << 20);
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_NE(refused.err.find("quorl: --cache 100000000 needs "), std::string::npos) << refused.err;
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

TEST_F(Program, AnInterruptEndsWithStatus130AndClearsTheProgressLine) {
  // 14-queens runs for many seconds; its progress line shows after half of
  // one.
  for (int sig : {SIGINT, SIGTERM}) {
    Interrupted r = interruptedOnATerminal({"queens", "14"}, sig);
    EXPECT_EQ(r.status, 130) << sig << r.screen;
    EXPECT_NE(r.screen.find("rows "), std::string::npos) << r.screen;
    ASSERT_GE(r.screen.size(), 4u);
    EXPECT_EQ(r.screen.substr(r.screen.size() - 4), "\r\033[K") << r.screen;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Program, BudgetsGiveUpWithStatusThreeAndSayHowFarTheyCame) {
  const std::string chain = write("chain.bench", orChain(16));
  const std::string copy = write("copy.bench", orChain(16));
  // (x1 | y1) & ... & (x12 | y12), every x above every y: it doubles with
  // every clause.
  std::string clauses = "p cnf 24 12\n";
  for (int k = 1; k <= 12; ++k)
    clauses += std::to_string(k) + " " + std::to_string(12 + k) + " 0\n";
  const std::string cnfChain = write("chain.cnf", clauses);
  Results r = runAll({
      {"stats", {"stats", "--max-nodes", "20000", chain}},
      {"stats json", {"stats", "--json", "--max-nodes", "20000", chain}},
      {"queens", {"queens", "12", "--max-nodes", "100000"}},
      {"equiv", {"equiv", "--max-nodes", "20000", chain, copy}},
      {"dot", {"dot", "--max-nodes", "20000", chain, "-o", dir_ + "/chain.dot"}},
      {"equiv quiet", {"-q", "equiv", "--max-nodes", "20000", chain, copy}},
      {"stats timeout", {"stats", "--timeout", "0.2", "--reorder", "none", write("long.bench", orChain(22))}},
      {"cnf json", {"stats", "--json", "--max-nodes", "200", cnfChain}},
      {"cnf", {"stats", "--max-nodes", "200", cnfChain}},
      {"memory",
       {"stats", "--max-memory", "2", "--reorder", "none", write("wide.bench", orChain(22))}},
      {"budget not spent", {"stats", "--max-nodes", "1000000", chain}},
  });
  for (const auto &[name, run] : r) {
    if (name == "budget not spent") continue;
    EXPECT_EQ(run.exitCode, 3) << name << run.out << run.err;
    EXPECT_EQ(run.err, "") << name;
  }
  // stats: the outputs finished, then how far it came.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.at("stats").out, m,
                                std::regex("\ngave up: node budget exhausted: [0-9]+ nodes in use, "
                                           "budget 20000; ([0-9]+) of 16 outputs finished\n")))
      << r.at("stats").out;
  const int finished = std::stoi(m[1]);
  EXPECT_GE(finished, 10);
  EXPECT_LT(finished, 16);
  EXPECT_EQ(static_cast<int>(reportedModels(r.at("stats").out).size()), finished) << r.at("stats").out;
  for (int k = 1; k <= finished; ++k)
    EXPECT_TRUE(std::regex_search(r.at("stats").out, std::regex("\n  s" + std::to_string(k) + " +" +
                                                       std::to_string((2 << k) - 1) + "  [0-9]+\n")))
        << k << r.at("stats").out;
  EXPECT_TRUE(validJson(r.at("stats json").out)) << r.at("stats json").out;
  EXPECT_TRUE(std::regex_search(r.at("stats json").out, std::regex("\"gave_up\": \"node budget exhausted: [0-9]+ "
                                                     "nodes in use, budget 20000\",\n  "
                                                     "\"finished_outputs\": [0-9]+,\n  "
                                                     "\"wanted_outputs\": 16,")))
      << r.at("stats json").out;
  EXPECT_TRUE(std::regex_search(r.at("queens").out, std::regex("^12-queens: gave up: node budget exhausted: "
                                                     "[0-9]+ nodes in use, budget 100000; [0-9]+ "
                                                     "of 12 rows finished\n")))
      << r.at("queens").out;
  // equiv gives no verdict, neither 0 nor 1.
  EXPECT_TRUE(std::regex_search(r.at("equiv").out, std::regex("^gave up: node budget exhausted: .*; " +
                                                     chain + ": [0-9]+ of 16 outputs finished, " +
                                                     copy + ": 0 of 16\n")))
      << r.at("equiv").out;
  EXPECT_TRUE(std::regex_match(r.at("dot").out, std::regex("gave up: node budget exhausted: .*; [0-9]+ of "
                                                    "16 outputs finished\n")))
      << r.at("dot").out;
  EXPECT_FALSE(fs::exists(dir_ + "/chain.dot"));
  EXPECT_EQ(r.at("equiv quiet").out, "");
  EXPECT_TRUE(std::regex_search(r.at("stats timeout").out, std::regex("\ngave up: time budget exhausted: [0-9.]+ s "
                                                     "used, budget 0.2 s; [0-9]+ of 22 outputs "
                                                     "finished\n")))
      << r.at("stats timeout").out;
  // CNF: how many clauses were conjoined.
  EXPECT_TRUE(validJson(r.at("cnf json").out)) << r.at("cnf json").out;
  EXPECT_TRUE(std::regex_search(r.at("cnf json").out, std::regex("\"gave_up\": \"node budget exhausted: [0-9]+ "
                                                     "nodes in use, budget 200\",\n  "
                                                     "\"finished_clauses\": [0-9]+,\n")))
      << r.at("cnf json").out;
  EXPECT_TRUE(std::regex_search(r.at("cnf").out, std::regex("^" + cnfChain + ": CNF, 24 variables, 12 "
                                                     "clauses; order file\ngave up: node budget "
                                                     "exhausted: [0-9]+ nodes in use, budget 200; "
                                                     "[0-9]+ of 12 clauses finished\ntime: ")))
      << r.at("cnf").out;
  // The memory budget: 2 MiB of nodes and tables hold the first outputs only.
  EXPECT_TRUE(std::regex_search(r.at("memory").out,
                                std::regex("\ngave up: memory budget exhausted: [0-9]+ bytes "
                                           "in use, budget 2097152 bytes; [0-9]+ of 22 "
                                           "outputs finished\n")))
      << r.at("memory").out;
  // A budget that is not spent changes nothing.
  EXPECT_EQ(r.at("budget not spent").exitCode, 0) << r.at("budget not spent").err;
  EXPECT_EQ(reportedModels(r.at("budget not spent").out).size(), 16u);
}

} // namespace
