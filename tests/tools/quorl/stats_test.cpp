// quorl stats, run as a child process: model counts against exhaustive
// simulation on the fixtures and the public circuits, CNF verdicts and
// counts, the figures of AIGER files, exact counts in JSON and of wide
// gates, and the report of an interrupted run.
#include "cliTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <signal.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace cli_test;
using StatsCommand = CliTest;

TEST_F(StatsCommand, FixturesCountModelsAsExhaustiveSimulationDoes) {
  for (const char *name : {"gates.bench", "covers.blif", "small.aag", "small.aig"}) {
    ChildResult r = run({"stats", data(name), "--check", "100"});
    ASSERT_EQ(r.exitCode, 0) << name << r.err;
    EXPECT_EQ(reportedModels(r.out), simulatedModels(loadNetlist(data(name)))) << name;
    EXPECT_NE(r.out.find("check: 100 random vectors agree with simulation\n"), std::string::npos);
  }
}

TEST_F(StatsCommand, PublicCircuitsBuildAndAgreeWithSimulation) {
  if (!haveCircuits())
    GTEST_SKIP() << QUORL_CIRCUITS << " is not there";
  // Every BENCH circuit and every BLIF one but the BLIF copies of the ISCAS
  // circuits (the equivalence tests read some of those).
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(circuit("bench")))
    files.push_back(e.path().string());
  for (const auto &e : fs::directory_iterator(circuit("blif"))) {
    std::string stem = e.path().stem().string();
    for (char &c : stem)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!fs::exists(circuit("bench/" + stem + ".bench")))
      files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 6u);
  std::vector<NamedRun> runs;
  for (const std::string &f : files)
    runs.push_back({f, {"stats", "--check", "512", f}});
  for (const auto &[file, r] : runAll(runs)) {
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    EXPECT_EQ(r.err, "") << file;
    EXPECT_NE(r.out.find("check: 512 random vectors agree with simulation\n"), std::string::npos)
        << file;
    quorl_netlist::Netlist net = loadNetlist(file);
    std::map<std::string, std::string> models = reportedModels(r.out);
    EXPECT_EQ(models.size(), net.outputs.size()) << file;
    if (net.inputs.size() <= 16) {
      EXPECT_EQ(models, simulatedModels(net)) << file;
    }
  }
}

TEST_F(StatsCommand, CnfFormulasAreSatOrUnsatAsNamedWithExactCounts) {
  if (!haveCircuits())
    GTEST_SKIP() << QUORL_CIRCUITS << " is not there";
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(circuit("cnf")))
    files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 3u);
  std::vector<NamedRun> runs;
  for (const std::string &f : files)
    runs.push_back({f, {"stats", "--check", "256", f}});
  for (const auto &[file, r] : runAll(runs)) {
    const std::string base = fs::path(file).filename().string();
    const bool sat = base.rfind("uf", 0) == 0;
    ASSERT_EQ(r.exitCode, 0) << base << ": " << r.err;
    EXPECT_NE(r.out.find(sat ? "\nSAT\n" : "\nUNSAT\n"), std::string::npos) << base;
    quorl_netlist::Cnf cnf =
        quorl_netlist::parseDimacs(quorl_netlist::readFile(file), file);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("models: ([0-9]+)\n"))) << base;
    const std::string models = m[1];
    if (!sat) {
      EXPECT_EQ(models, "0") << base;
      EXPECT_EQ(r.out.find("assignment:"), std::string::npos) << base;
      continue;
    }
    // The assignment printed satisfies every clause.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("assignment:([-0-9 ]+) 0\n"))) << base;
    std::vector<uint64_t> words(static_cast<size_t>(cnf.numVars), 0);
    std::istringstream lits(m[1].str());
    int lit, seen = 0;
    while (lits >> lit) {
      ++seen;
      if (lit > 0)
        words[static_cast<size_t>(lit) - 1] = 1;
    }
    EXPECT_EQ(seen, cnf.numVars) << base;
    EXPECT_EQ(quorl_netlist::evaluateCnf(cnf, words) & 1, 1u) << base;
    // Small formulas: the count against every assignment.
    if (cnf.numVars <= 20) {
      unsigned long long count = 0;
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

TEST_F(StatsCommand, AigerStatsCountsAndGatesAndInvertersApart) {
  ChildResult text = run({"stats", data("small.aag")});
  ASSERT_EQ(text.exitCode, 0) << text.err;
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

TEST_F(StatsCommand, JsonCountsAreAlsoExactDecimalStrings) {
  // 60 inputs, one OR of all: 2^60 - 1 models, beyond a double's 2^53.
  std::string text;
  std::string ins;
  for (int k = 0; k < 60; ++k) {
    text += "INPUT(x" + std::to_string(k) + ")\n";
    ins += (k ? ", x" : "x") + std::to_string(k);
  }
  text += "OUTPUT(z)\nz = OR(" + ins + ")\n";
  const std::string f = write("wide.bench", text);
  const std::string c = write("free.cnf", "p cnf 64 0\n");
  Results r = runAll({{"wide OR", {"stats", "--json", f}}, {"free CNF", {"stats", "--json", c}}});
  const ChildResult &wide = r.at("wide OR"), &free = r.at("free CNF");
  ASSERT_EQ(wide.exitCode, 0) << wide.err;
  EXPECT_TRUE(validJson(wide.out));
  EXPECT_NE(wide.out.find("\"models\": 1152921504606846975,\n      \"models_str\": "
                          "\"1152921504606846975\"\n"),
            std::string::npos)
      << wide.out;
  ASSERT_EQ(free.exitCode, 0) << free.err;
  EXPECT_NE(free.out.find("\"models\": 18446744073709551616,\n  \"models_str\": "
                          "\"18446744073709551616\",\n"),
            std::string::npos)
      << free.out;
}

TEST_F(StatsCommand, WideGatesGiveExactCounts) {
  // Not a timing test (the figures are in the README): the wide gates are
  // built bottom-up, and their results are right.
  const int n = 3000;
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
  const std::string a = write("and.bench", inputs + "OUTPUT(z)\nz = AND(" + names + ")\n");
  const std::string x = write("xor.bench", inputs + "OUTPUT(z)\nz = XNOR(" + names + ")\n");
  const std::string c = write("cover.blif", ".model w\n.inputs" + blifNames + "\n.outputs z\n.names" +
                                                blifNames + " z\n" + ones + " 1\n" + zeros +
                                                " 1\n.end\n");
  const std::string f =
      write("clauses.cnf", "p cnf " + std::to_string(n) + " 2\n" + clause + "0\n" + negated + "0\n");
  // 2^2999 and 2^3000 - 2 in decimal, by doubling.
  std::string half = "1", all = "1";
  auto twice = [](std::string d) {
    int carry = 0;
    for (auto it = d.rbegin(); it != d.rend(); ++it) {
      int v = (*it - '0') * 2 + carry;
      *it = static_cast<char>('0' + v % 10);
      carry = v / 10;
    }
    return carry ? "1" + d : d;
  };
  for (int k = 0; k < n - 1; ++k)
    half = twice(half);
  all = twice(half);
  std::string allButTwo = all;
  allButTwo.back() = static_cast<char>(allButTwo.back() - 2); // 2^3000 ends in 6
  const struct {
    const char *name;
    std::string file, models;
  } cases[] = {
      {"AND", a, "1"},
      {"XNOR", x, half},
      {"cover of two cubes", c, "2"},
      {"two clauses", f, allButTwo},
  };
  std::vector<NamedRun> runs;
  for (const auto &c : cases) runs.push_back({c.name, {"stats", "--json", c.file}});
  const Results r = runAll(runs);
  for (const auto &c : cases) {
    const ChildResult &got = r.at(c.name);
    ASSERT_EQ(got.exitCode, 0) << c.name << got.err;
    EXPECT_NE(got.out.find("\"models_str\": \"" + c.models + "\""), std::string::npos)
        << c.name << got.out.substr(0, 400);
  }
}

TEST_F(StatsCommand, AnInterruptedStatsReportsTheOutputsItFinished) {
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

// Two inner products, x.y and z.w, each a few thousand nodes with every x
// above every y; with the order x, z, y, w their conjunction needs about
// 4^k nodes, all of them made by the one AND gate of `both`.
std::string oneLongGate(int k) {
  std::string text;
  for (const char *v : {"x", "z", "y", "w"})
    for (int i = 0; i < k; ++i)
      text += "INPUT(" + std::string(v) + std::to_string(i) + ")\n";
  text += "OUTPUT(small)\nOUTPUT(both)\nsmall = AND(x0, y0)\n";
  for (const auto &[a, b] : {std::pair{"x", "y"}, std::pair{"z", "w"}}) {
    const std::string p = std::string(a) + "p", s = std::string(a) + "s";
    for (int i = 0; i < k; ++i)
      text += p + std::to_string(i) + " = AND(" + a + std::to_string(i) + ", " + b +
              std::to_string(i) + ")\n";
    text += s + "0 = BUFF(" + p + "0)\n";
    for (int i = 1; i < k; ++i)
      text += s + std::to_string(i) + " = XOR(" + s + std::to_string(i - 1) + ", " + p +
              std::to_string(i) + ")\n";
  }
  return text + "both = AND(xs" + std::to_string(k - 1) + ", zs" + std::to_string(k - 1) + ")\n";
}

TEST_F(StatsCommand, AnInterruptInsideOneLongGateReportsTheOutputsFinished) {
  // The signal comes while the single AND of `both` runs; should it not
  // stop there, the node budget ends the run with status 3 instead.
  const std::string circuit = write("gate.bench", oneLongGate(13));
  const std::string copy = write("copy.bench", oneLongGate(13));
  const std::string rows = "  output  nodes  models\n"
                           "  small       3  1125899906842624\n"
                           "shared nodes: 3\n";
  const std::string head = circuit + ": bench, 52 inputs, 2 outputs, 54 gates; order file\n";
  struct Case {
    std::vector<std::string> args;
    bool twice;
    std::string report;
  };
  const std::vector<Case> cases = {
      {{"stats", circuit}, false, head + rows + "interrupted: 1 of 2 outputs finished\n"},
      // One signal sent twice at once is one request.
      {{"stats", circuit}, true, head + rows + "interrupted: 1 of 2 outputs finished\n"},
      {{"equiv", circuit, copy}, true,
       "interrupted: " + circuit + ": 1 of 2 outputs finished, " + copy + ": 0 of 2\n"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    for (const char *a : {"--reorder", "none", "--max-nodes", "6000000"})
      args.push_back(a);
    Interrupted r = interruptedOnATerminal(args, SIGINT, " nodes in use, ", 0, c.twice);
    EXPECT_EQ(r.status, 130) << c.args[0] << c.twice << r.screen << r.out;
    EXPECT_EQ(r.out.rfind(c.report + "time: ", 0), 0u) << c.args[0] << c.twice << r.out;
  }
}

} // namespace
