// quorl equiv, run as a child process: equivalent copies, changed ones
// with a counterexample confirmed here by simulation, and the public
// circuits matched by position.
#include "cliTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace cli_test;
using EquivCommand = CliTest;

// Checks a "not equivalent" report against simulation of both netlists.
void expectConfirmedCounterexample(const ChildResult &r, const std::string &fileA,
                                   const std::string &fileB, bool byPosition) {
  ASSERT_EQ(r.exitCode, 1) << r.err;
  ASSERT_EQ(r.out.rfind("not equivalent\n", 0), 0u) << r.out;
  quorl_netlist::Netlist a = loadNetlist(fileA), b = loadNetlist(fileB);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\ninputs:(.*)\n")));
  std::map<std::string, uint64_t> value;
  std::istringstream in(m[1].str());
  std::string pair;
  while (in >> pair) {
    size_t eq = pair.rfind('=');
    value[pair.substr(0, eq)] = pair.substr(eq + 1) == "1" ? 1 : 0;
  }
  ASSERT_EQ(value.size(), a.inputs.size());
  std::vector<uint64_t> wa, wb(b.inputs.size());
  for (size_t k = 0; k < a.inputs.size(); ++k)
    wa.push_back(value.at(a.nodes[a.inputs[k]].name));
  for (size_t k = 0; k < b.inputs.size(); ++k)
    wb[k] = byPosition ? wa[k] : value.at(b.nodes[b.inputs[k]].name);
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\\n  .*: (\\S+) = ([01])\\n  .*: (\\S+) = ([01])\\n")));
  const std::string outA = m[1], outB = m[3];
  std::vector<uint64_t> sa = quorl_netlist::simulateOutputs(a, wa);
  std::vector<uint64_t> sb = quorl_netlist::simulateOutputs(b, wb);
  size_t ka = 0, kb = 0;
  while (ka < a.outputs.size() && a.outputs[ka].name != outA)
    ++ka;
  while (kb < b.outputs.size() && b.outputs[kb].name != outB)
    ++kb;
  ASSERT_LT(ka, a.outputs.size());
  ASSERT_LT(kb, b.outputs.size());
  EXPECT_EQ(std::to_string(sa[ka] & 1), m[2].str());
  EXPECT_EQ(std::to_string(sb[kb] & 1), m[4].str());
  EXPECT_NE(sa[ka] & 1, sb[kb] & 1);
}


TEST_F(EquivCommand, EquivTellsRewrittenCopiesFromChangedOnes) {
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
  gates.replace(gates.find("nor2 = NOR(a, b)"), 16, "nor2 = XOR(a, b)");
  const std::string changed = write("changed.bench", gates);

  Results r = runAll({
      {"two formats", {"equiv", data("small.aag"), data("small.aig")}},
      {"rewritten", {"equiv", data("gates.bench"), dir_ + "/rewritten.bench"}},
      {"changed", {"equiv", data("gates.bench"), changed}},
      {"changed, quiet", {"equiv", "-q", data("gates.bench"), changed}},
  });
  for (const char *same : {"two formats", "rewritten"}) {
    EXPECT_EQ(r.at(same).exitCode, 0) << same << r.at(same).err;
    EXPECT_EQ(r.at(same).out.rfind("equivalent\n", 0), 0u) << same;
  }
  const ChildResult &changedRun = r.at("changed"), &quiet = r.at("changed, quiet");
  expectConfirmedCounterexample(changedRun, data("gates.bench"), changed, false);
  EXPECT_NE(changedRun.out.find("output nor2 of " + data("gates.bench") + " and output nor2 of " +
                          changed + " differ (confirmed by simulation):\n"),
            std::string::npos)
      << changedRun.out;
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

TEST_F(EquivCommand, EquivOnPublicCircuitsMatchesByPosition) {
  if (!haveCircuits())
    GTEST_SKIP() << QUORL_CIRCUITS << " is not there";
  // c499 with one XOR turned into an XNOR.
  std::string c499 = readText(circuit("bench/c499.bench"));
  const std::regex firstXor("\n([^\n=]+) = XOR\\(");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(c499, m, firstXor));
  c499.replace(static_cast<size_t>(m.position(0)), static_cast<size_t>(m.length(0)),
               "\n" + m[1].str() + " = XNOR(");
  const std::string changed = write("c499-changed.bench", c499);

  Results r = runAll({
      {"c17", {"equiv", "--by-position", circuit("bench/c17.bench"), circuit("blif/C17.blif")}},
      {"c499 and c1355",
       {"equiv", "--by-position", circuit("bench/c499.bench"), circuit("bench/c1355.bench")}},
      {"c432, checked",
       {"equiv", "--by-position", circuit("blif/C432.blif"), circuit("bench/c432.bench"),
        "--check", "64"}},
      {"c499 changed", {"equiv", circuit("bench/c499.bench"), changed}},
  });
  for (const char *same : {"c17", "c499 and c1355", "c432, checked"}) {
    const ChildResult &c = r.at(same);
    EXPECT_EQ(c.exitCode, 0) << same << c.err;
    EXPECT_EQ(c.out.rfind("equivalent\n", 0), 0u) << c.out;
    EXPECT_NE(c.out.find("matched by position\n"), std::string::npos);
  }
  expectConfirmedCounterexample(r.at("c499 changed"), circuit("bench/c499.bench"), changed, false);
}

} // namespace
