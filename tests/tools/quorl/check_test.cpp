// quorl check, run as a separate process: verdicts, reports, witnesses and
// errors on hand-made circuits, and the verdict of every public safety
// property. Every witness is replayed by a small AIGER simulator of this
// file, written apart from the program's own.
#include "cliTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace cli_test;

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    v.push_back(line);
  return v;
}

// The lines of a report that begin with a verdict.
std::vector<std::string> verdictLines(const std::string &report) {
  std::vector<std::string> v;
  for (const std::string &line : lines(report))
    for (const char *word : {"safe: ", "unsafe: ", "gave up: "})
      if (line.rfind(word, 0) == 0)
        v.push_back(line);
  return v;
}

// A run that gave up (status 3) with a single verdict line matching pattern.
void expectGaveUp(const ChildResult &r, const std::string &pattern) {
  EXPECT_EQ(r.exitCode, 3) << r.out;
  const std::vector<std::string> v = verdictLines(r.out);
  ASSERT_EQ(v.size(), 1u) << r.out;
  EXPECT_TRUE(std::regex_match(v[0], std::regex(pattern))) << v[0];
}

// The witnesses at the end of a report: from each line "1" to its ".".
std::string witnessesOf(const std::string &report) {
  std::string w;
  bool in = false;
  for (const std::string &line : lines(report)) {
    in = in || line == "1";
    if (in)
      w += line + "\n";
    in = in && line != ".";
  }
  return w;
}

// ---------------------------------------------------------------------------
// An ASCII AIGER circuit and its simulation, for the replay of witnesses

struct Aiger {
  unsigned maxVar = 0;
  std::vector<unsigned> inputs;                  // literals
  std::vector<std::array<unsigned, 3>> latches;  // current, next, reset
  std::vector<unsigned> outputs, bad, constraints;
  std::map<unsigned, std::pair<unsigned, unsigned>> ands; // variable -> fan-ins

  // The bad-state literals, or the outputs when there are none.
  const std::vector<unsigned> &properties() const { return bad.empty() ? outputs : bad; }
};

Aiger readAag(const std::string &path) {
  std::istringstream in(readText(path));
  std::string tag;
  std::vector<unsigned> h(9, 0);
  std::string header;
  std::getline(in, header);
  std::istringstream hs(header);
  hs >> tag;
  for (unsigned &x : h)
    hs >> x;
  Aiger a;
  a.maxVar = h[0];
  auto literal = [&in]() {
    std::string line;
    std::getline(in, line);
    return static_cast<unsigned>(std::stoul(line));
  };
  for (unsigned k = 0; k < h[1]; ++k)
    a.inputs.push_back(literal());
  for (unsigned k = 0; k < h[2]; ++k) {
    std::string line;
    std::getline(in, line);
    std::istringstream ls(line);
    std::array<unsigned, 3> l{0, 0, 0};
    ls >> l[0] >> l[1];
    if (!(ls >> l[2]))
      l[2] = 0;
    a.latches.push_back(l);
  }
  for (unsigned k = 0; k < h[3]; ++k)
    a.outputs.push_back(literal());
  for (unsigned k = 0; k < h[5]; ++k)
    a.bad.push_back(literal());
  for (unsigned k = 0; k < h[6]; ++k)
    a.constraints.push_back(literal());
  for (unsigned k = 0; k < h[4]; ++k) {
    unsigned lhs, r0, r1;
    in >> lhs >> r0 >> r1;
    a.ands[lhs / 2] = {r0, r1};
  }
  return a;
}

// The value of every variable in one step.
class Step {
public:
  Step(const Aiger &a, const std::map<unsigned, bool> &given) : a_(a), value_(given) {}

  bool operator()(unsigned lit) { return var(lit / 2) != static_cast<bool>(lit & 1); }

private:
  bool var(unsigned v) {
    if (v == 0)
      return false;
    auto it = value_.find(v);
    if (it != value_.end())
      return it->second;
    const auto &[r0, r1] = a_.ands.at(v);
    const bool x = (*this)(r0) && (*this)(r1);
    value_[v] = x;
    return x;
  }
  const Aiger &a_;
  std::map<unsigned, bool> value_;
};

// Replays a witness ("1", "bK", initial values, inputs per step, "."):
// returns "" when the initial values respect the resets, the constraints
// hold in every step, and property K is false before the last step and true
// in it.
std::string replay(const Aiger &a, const std::string &witness) {
  const std::vector<std::string> w = lines(witness);
  if (w.size() < 4 || w[0] != "1" || w[1][0] != 'b' || w.back() != ".")
    return "not a witness: " + witness;
  const unsigned property = a.properties().at(std::stoul(w[1].substr(1)));
  const std::string &init = w[2];
  if (init.size() != a.latches.size())
    return "initial values of the wrong width";
  std::vector<bool> state;
  for (size_t k = 0; k < a.latches.size(); ++k) {
    const bool v = init[k] == '1';
    const unsigned reset = a.latches[k][2];
    if (reset != a.latches[k][0] && v != (reset == 1))
      return "latch " + std::to_string(k) + " does not start at its reset";
    state.push_back(v);
  }
  const size_t last = w.size() - 5; // the step in which the property fails
  for (size_t t = 0; t <= last; ++t) {
    const std::string &in = w[3 + t];
    if (in.size() != a.inputs.size())
      return "inputs of the wrong width in step " + std::to_string(t);
    std::map<unsigned, bool> given;
    for (size_t k = 0; k < a.inputs.size(); ++k)
      given[a.inputs[k] / 2] = in[k] == '1';
    for (size_t k = 0; k < a.latches.size(); ++k)
      given[a.latches[k][0] / 2] = state[k];
    Step step(a, given);
    for (unsigned c : a.constraints)
      if (!step(c))
        return "a constraint is false in step " + std::to_string(t);
    if (step(property) != (t == last))
      return "the property is " + std::string(t == last ? "false" : "true") + " in step " +
             std::to_string(t);
    for (size_t k = 0; k < a.latches.size(); ++k)
      state[k] = step(a.latches[k][1]);
  }
  return "";
}

// ---------------------------------------------------------------------------
// Hand-made circuits

using CheckTest = CliTest;

// The counter counts up while enable is 1; its three bits are all 1 after
// seven steps at the earliest.
const char kCounterWitness[] = "1\nb0\n000\n1\n1\n1\n1\n1\n1\n1\n0\n.\n";

TEST_F(CheckTest, EachRuleGivesItsVerdictStepsStatesAndWitness) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> verdicts;
    std::string witnesses;
  } cases[] = {
      {{data("counter.aag")},
       1,
       {"unsafe: b0 'all_ones' fails after 7 steps (its counterexample replays on the "
        "simulator)"},
       kCounterWitness},
      {{data("counter.aig")},
       1,
       {"unsafe: b0 'all_ones' fails after 7 steps (its counterexample replays on the "
        "simulator)"},
       kCounterWitness},
      {{"--backward", data("counter.aag")},
       1,
       {"unsafe: b0 'all_ones' fails after 7 steps (its counterexample replays on the "
        "simulator)"},
       kCounterWitness},
      {{data("toggle.aag")},
       0,
       {"safe: b0 'both' holds; fixpoint after 3 steps, 3 reachable states"},
       ""},
      {{data("bad-beside-outputs.aag")},
       0,
       {"safe: b0 'both' holds; fixpoint after 3 steps, 3 reachable states"},
       ""},
      {{"--backward", data("toggle.aag")},
       0,
       {"safe: b0 'both' holds; backward fixpoint after 1 step, no initial state reaches a "
        "bad state"},
       ""},
      {{data("uninit.aag")},
       1,
       {"unsafe: b0 'a_not_b' fails after 0 steps (its counterexample replays on the "
        "simulator)",
        "unsafe: b1 'c_not_b' fails after 1 step (its counterexample replays on the "
        "simulator)"},
       "1\nb0\n100\n\n.\n1\nb1\n100\n\n\n.\n"},
      {{data("constraint.aag")},
       0,
       {"safe: b0 'all_ones' holds; fixpoint after 1 step, 1 reachable state",
        "safe: b1 'enabled' holds; no state makes it true (where the constraints hold), so "
        "no image step is needed"},
       ""},
      {{data("constraint.aig")},
       0,
       {"safe: b0 'all_ones' holds; fixpoint after 1 step, 1 reachable state",
        "safe: b1 'enabled' holds; no state makes it true (where the constraints hold), so "
        "no image step is needed"},
       ""},
      {{data("multi.aag")},
       1,
       {"unsafe: b0 'all_ones' fails after 7 steps (its counterexample replays on the "
        "simulator)",
        "unsafe: b1 'q1' fails after 2 steps (its counterexample replays on the simulator)",
        "safe: b2 'never' holds; no state makes it true (where the constraints hold), so no "
        "image step is needed"},
       std::string(kCounterWitness) + "1\nb1\n000\n1\n1\n0\n.\n"},
      {{"--property", "1", data("multi.aag")},
       1,
       {"unsafe: b1 'q1' fails after 2 steps (its counterexample replays on the simulator)"},
       "1\nb1\n000\n1\n1\n0\n.\n"},
      {{"--property", "2", data("multi.aag")},
       0,
       {"safe: b2 'never' holds; no state makes it true (where the constraints hold), so no "
        "image step is needed"},
       ""},
      {{"--max-steps", "3", data("counter.aag")},
       3,
       {"gave up: --max-steps 3 reached; after 3 steps, b0 'all_ones' is undecided; 4 states "
        "reached (2 nodes); at most"},
       ""},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args{"check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult r = run(args);
    const std::string what = "quorl check " + c.args.back();
    EXPECT_TRUE(r.exited) << what;
    EXPECT_EQ(r.exitCode, c.status) << what << "\n" << r.err;
    EXPECT_EQ(r.err, "") << what;
    std::vector<std::string> got = verdictLines(r.out);
    // The nodes in use at the end of a gave-up line depend on the library.
    for (std::string &line : got)
      if (line.rfind("gave up: ", 0) == 0)
        line = line.substr(0, line.find(" at most") + 8);
    EXPECT_EQ(got, c.verdicts) << what << "\n" << r.out;
    EXPECT_EQ(witnessesOf(r.out), c.witnesses) << what;
    // The binary files have ASCII twins for the replay.
    std::string ascii = c.args.back();
    if (ascii.size() > 4 && ascii.compare(ascii.size() - 4, 4, ".aig") == 0)
      ascii.replace(ascii.size() - 4, 4, ".aag");
    const Aiger a = readAag(ascii);
    std::istringstream all(c.witnesses);
    std::string block, line;
    while (std::getline(all, line)) {
      block += line + "\n";
      if (line == ".") {
        EXPECT_EQ(replay(a, block), "") << what << "\n" << block;
        block.clear();
      }
    }
  }
}

TEST_F(CheckTest, WitnessFileHoldsEveryPropertysResult) {
  const std::string file = dir_ + "/w.txt";
  const ChildResult r = run({"check", "-q", "--witness", file, data("multi.aag")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(readText(file),
            std::string(kCounterWitness) + "1\nb1\n000\n1\n1\n0\n.\n0\nb2\n.\n");

  // Without -q, the report on standard output leaves the witnesses out.
  const ChildResult text = run({"check", "--witness", file, data("counter.aag")});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(witnessesOf(text.out), "");
  EXPECT_EQ(readText(file), kCounterWitness);

  const ChildResult gaveUp =
      run({"check", "--max-steps", "2", "--witness", file, data("counter.aag")});
  EXPECT_EQ(gaveUp.exitCode, 3);
  EXPECT_EQ(readText(file), "2\nb0\n.\n");
}

TEST_F(CheckTest, JsonReportsVerdictsStepsStatesAndWitnesses) {
  const ChildResult r = run({"check", "--json", data("multi.aag")});
  EXPECT_EQ(r.exitCode, 1);
  for (const char *field :
       {"\"command\": \"check\"", "\"verdict\": \"unsafe\"", "\"direction\": \"forward\"",
        "\"property\": \"b0\"", "\"name\": \"all_ones\"", "\"steps\": 7",
        "\"witness\": \"1\\nb0\\n000\\n1\\n1\\n1\\n1\\n1\\n1\\n1\\n0\\n.\\n\"",
        "\"property\": \"b2\"", "\"verdict\": \"safe\"", "\"no_bad_state\": true",
        "\"fixpoint\": false",
        "\"gave_up\": null", "\"peak_nodes\": ", "\"reorderings\": "})
    EXPECT_NE(r.out.find(field), std::string::npos) << field << "\n" << r.out;

  const ChildResult safe = run({"check", "--json", data("toggle.aag")});
  EXPECT_EQ(safe.exitCode, 0);
  for (const char *field : {"\"verdict\": \"safe\"", "\"steps\": 3", "\"fixpoint\": true",
                            "\"states\": 3", "\"states_str\": \"3\"", "\"witness\": null"})
    EXPECT_NE(safe.out.find(field), std::string::npos) << field << "\n" << safe.out;

  // An undecided property has the name the text report gives it.
  const ChildResult open = run({"check", "--json", "--max-steps", "3", data("counter.aag")});
  EXPECT_EQ(open.exitCode, 3);
  for (const char *field : {"\"verdict\": \"gave up\"", "\"verdict\": \"undecided\"",
                            "\"steps\": null", "\"gave_up\": \"--max-steps 3 reached\""})
    EXPECT_NE(open.out.find(field), std::string::npos) << field << "\n" << open.out;
}

TEST_F(CheckTest, AnOrderFileListsInputsAndLatchesAndTheFinalOrderIsWritten) {
  // Latches first, in reverse; the input is left out (a warning) and goes
  // below them.
  const std::string order = write("counter.order", "# counter\nq2\nq1\nq0\n");
  const std::string written = dir_ + "/written.order";
  const ChildResult r = run({"check", "--order", order, "--write-order", written,
                               "--reorder", "none", "--json", data("counter.aag")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "quorl: warning: " + order +
                       " lists 3 of the 4 inputs and latches; the others go below them in "
                       "declared order: enable\n");
  for (const char *field : {"\"verdict\": \"unsafe\"", "\"steps\": 7", "\"reorderings\": 0"})
    EXPECT_NE(r.out.find(field), std::string::npos) << field << "\n" << r.out;
  EXPECT_NE(r.out.find("\"order\": \"" + order + "\""), std::string::npos) << r.out;
  EXPECT_EQ(readText(written),
            "# variable order of " + data("counter.aag") + ", top first\nq2\nq1\nq0\nenable\n");

  // The written order read back gives the same order and result.
  const ChildResult again = run({"check", "--order", written, "--write-order", written,
                                   "--reorder", "none", data("counter.aag")});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(witnessesOf(again.out), kCounterWitness);
  EXPECT_EQ(readText(written),
            "# variable order of " + data("counter.aag") + ", top first\nq2\nq1\nq0\nenable\n");
}

TEST_F(CheckTest, ErrorsPrintOneMessageAndExitWithTwo) {
  const std::string d = dir_ + "/";
  write("f.cnf", "p cnf 1 1\n1 0\n");
  write("none.aag", "aag 1 0 1 0 0\n2 3\n");
  write("bad-reset.aag", "aag 1 0 1 1 0\n2 3 3\n2\n");
  write("justice.aag", "aag 1 0 1 0 0 0 0 1 0\n2 3\n2\n2\n");
  write("typo.order", "q0\nq9\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"check", d + "f.cnf"}, "quorl: check: " + d + "f.cnf is a CNF formula, not a circuit\n"},
      {{"check", d + "none.aag"},
       "quorl: check: " + d +
           "none.aag has no property to check (no bad-state literals and no outputs)\n"},
      {{"check", "--property", "3", data("multi.aag")},
       "quorl: check: --property 3: " + data("multi.aag") + " has 3 properties, b0 to b2\n"},
      {{"check", "--property", "1", data("counter.aag")},
       "quorl: check: --property 1: " + data("counter.aag") + " has 1 property, b0\n"},
      {{"check", d + "bad-reset.aag"},
       d + "bad-reset.aag:2: latch reset 3 must be 0, 1 or the latch's own literal 2\n"},
      {{"check", d + "justice.aag"},
       d + "justice.aag:1: justice and fairness properties are not supported (J = 1, F = 0): "
           "only safety properties, bad states and invariant constraints, are read\n"},
      {{"check", "--order", d + "typo.order", data("counter.aag")},
       d + "typo.order:2: no input or latch named 'q9'\n"},
      {{"check", data("counter.aag"), data("toggle.aag")},
       "quorl: check takes one FILE, not also '" + data("toggle.aag") + "'\n"},
      {{"check", "--max-steps", "0", data("counter.aag")},
       "quorl: --max-steps: N must be a whole number from 1 to 1000000000000, not '0'\n"},
      {{"check", "--check", "5", data("counter.aag")},
       "quorl: option --check does not apply to check (the counterexamples are always "
       "replayed on the simulator)\n"},
      {{"stats", "--backward", data("small.aag")},
       "quorl: option --backward applies only to check, not to stats\n"},
      {{"check", "--witness", d + "no/such/dir/w", data("counter.aag")},
       "quorl: --witness: cannot write " + d + "no/such/dir/w: No such file or directory\n"},
  };
  for (const Case &c : cases) {
    const ChildResult r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.back();
    EXPECT_EQ(r.out, "") << c.args.back();
    EXPECT_EQ(r.err, c.err) << c.args.back();
  }
}

TEST_F(CheckTest, NextStateFunctionsBeyondTheNodeBudgetGiveUpWhenThePreImagesDoNotDecide) {
  const ChildResult r = run({"check", "--max-nodes", "4000", data("accumulator.aag")});
  expectGaveUp(r, "gave up: node budget exhausted: [0-9]+ nodes in use, budget 4000; while "
                  "building the next-state functions, b0 'accumulator_is_263', b1 "
                  "'accumulator_is_259' are undecided; at most [0-9]+ nodes in use");
}

TEST_F(CheckTest, ABudgetSpentInTheSearchGivesUpWithTheStepsDone) {
  const std::string ttt =
      std::string(QUORL_CIRCUITS) + "/aiger-safety/tic-tac-toe-3x3-at-most-one-winner.aag";
  if (!fs::exists(ttt))
    GTEST_SKIP() << ttt << " is not there";
  // In declared order the reachable states of the game pass 20,000 nodes in
  // use before the fixpoint.
  const ChildResult r = run({"check", "--order", "declared", "--max-nodes", "20000", ttt});
  expectGaveUp(r, "gave up: node budget exhausted: [0-9]+ nodes in use, budget 20000; after "
                  "[1-9][0-9]* steps?, b0 'both_have_won' is undecided; [0-9]+ states reached "
                  "\\([0-9]+ nodes\\); at most [0-9]+ nodes in use");
  const ChildResult json =
      run({"check", "--json", "--order", "declared", "--max-nodes", "20000", ttt});
  EXPECT_EQ(json.exitCode, 3);
  for (const char *field : {"\"verdict\": \"gave up\"", "\"gave_up\": \"node budget exhausted: ",
                            "\"fixpoint\": false", "\"steps\": null"})
    EXPECT_NE(json.out.find(field), std::string::npos) << field << "\n" << json.out;
}

// ---------------------------------------------------------------------------
// The public safety properties: the last comment line of each file gives the
// answer.

std::vector<std::string> safetyFiles() {
  std::vector<std::string> names;
  const fs::path dir = fs::path(QUORL_CIRCUITS) / "aiger-safety";
  if (fs::is_directory(dir))
    for (const fs::directory_entry &e : fs::directory_iterator(dir))
      if (e.path().extension() == ".aag")
        names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The two files on products of 16-bit numbers take seconds and millions of
// nodes (bench/mc_vs_abc), too slow for a test under the sanitizers: the
// accumulator's next-state functions hold the middle bits of the product,
// too large for any memory, and the check goes back from the bad states by
// pre-images built from the circuit instead; the stateless one builds its
// property under a care set. They run under a node budget, where the check
// may give up (status 3), but never give a wrong verdict.
bool underBudget(const std::string &file) { return file.rfind("prime-65537-", 0) == 0; }

struct SafetyCase {
  std::string file;
  bool backward;
};

// GoogleTest would otherwise print the case's bytes, padding included.
void PrintTo(const SafetyCase &c, std::ostream *os) {
  *os << c.file << (c.backward ? " backward" : " forward");
}

class SafetySet : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(SafetySet, VerdictIsRightAndEveryWitnessReplays) {
  const SafetyCase &c = GetParam();
  const std::string path = std::string(QUORL_CIRCUITS) + "/aiger-safety/" + c.file;
  const std::vector<std::string> text = lines(readText(path));
  ASSERT_FALSE(text.empty());
  const std::string answer = text.back();
  ASSERT_TRUE(answer == "The output variable is SATISFIABLE." ||
              answer == "The output variable is UNSATISFIABLE.")
      << answer;
  const bool unsafe = answer == "The output variable is SATISFIABLE.";
  std::vector<std::string> args{"check", path};
  if (c.backward)
    args.insert(args.begin() + 1, "--backward");
  if (underBudget(c.file))
    args.insert(args.begin() + 1, {"--max-nodes", "100000"});
  const ChildResult r = run(args);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> verdicts = verdictLines(r.out);
  if (underBudget(c.file) && r.exitCode == 3) {
    ASSERT_EQ(verdicts.size(), 1u) << r.out;
    EXPECT_EQ(verdicts[0].rfind("gave up: node budget exhausted: ", 0), 0u) << verdicts[0];
    return;
  }
  EXPECT_EQ(r.exitCode, unsafe ? 1 : 0) << r.out;
  ASSERT_EQ(verdicts.size(), 1u) << r.out;
  EXPECT_EQ(verdicts[0].rfind(unsafe ? "unsafe: b0" : "safe: b0", 0), 0u) << verdicts[0];
  if (unsafe) {
    EXPECT_EQ(replay(readAag(path), witnessesOf(r.out)), "") << witnessesOf(r.out);
  }
}

std::vector<SafetyCase> safetyCases() {
  std::vector<SafetyCase> cases;
  for (const std::string &f : safetyFiles())
    for (bool backward : {false, true})
      cases.push_back({f, backward});
  return cases;
}

std::string caseName(const ::testing::TestParamInfo<SafetyCase> &info) {
  std::string name = info.param.file.substr(0, info.param.file.size() - 4);
  for (char &ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  return name + (info.param.backward ? "_backward" : "_forward");
}

INSTANTIATE_TEST_SUITE_P(AigerSafety, SafetySet, ::testing::ValuesIn(safetyCases()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SafetySet);

} // namespace
