// Saving and loading diagrams, and DOT pictures.
#include "cxxTestSupport.h"

#include <functional>
#include <set>
#include <sstream>

namespace {

using cxx_test::bitOf;
using cxx_test::kRows;
using cxx_test::kVars;
using cxx_test::Table;
using quorl::Bdd;
using quorl::NamedBdd;

// These tests start and end managers themselves (each one Quorl_Init and
// Quorl_Exit through quorl::Manager); the fixture only makes sure no manager
// outlives a test.
class CxxIo : public ::testing::Test {
protected:
  // A test has to call stop() before a second start(), because the assignment would build the new
  // manager while the old one is still held.
  void start() { manager_ = std::make_unique<quorl::Manager>(); }
  void stop() { manager_.reset(); }
  void TearDown() override { stop(); }

  // Functions over the variables named x1..x12, whatever their indices.
  static Bdd fromTable(const Table &t, int v = 1, unsigned base = 0) {
    // Once all variables are fixed, base is the row number: bit v - 1 holds the value of xv, so
    // base 5 stands for x1 and x3 true and the rest false.
    if (v > kVars) return quorl::constant(t[base]);
    Bdd lo = fromTable(t, v + 1, base), hi = fromTable(t, v + 1, base | (1u << (v - 1)));
    // Going through the name lets the same table be built in a manager that has other variables or
    // another order, and a variable still missing is created here. ite puts the result into the
    // manager's own order, whatever order the recursion takes.
    return quorl::ite(quorl::var("x" + std::to_string(v)), hi, lo);
  }
  static Table tableOf(const Bdd &f) {
    Table t;
    for (unsigned a = 0; a < kRows; ++a) {
      // Follows one path per row down to a constant. The number after the "x" picks the bit, so
      // this works only for diagrams whose variables are named x1, x2 and so on. high() and low()
      // carry the mark along, so the constant reached is already the function's value.
      Bdd e = f;
      while (!e.is_const()) e = bitOf(a, std::stoi(e.top_var_name().substr(1))) ? e.high() : e.low();
      t[a] = e.is_true();
    }
    return t;
  }
  static void createVars(bool reversed) {
    // Reversed, i = 1 creates x12 and i = 12 creates x1.
    for (int i = 1; i <= kVars; ++i) quorl::var("x" + std::to_string(reversed ? kVars + 1 - i : i));
  }

  std::unique_ptr<quorl::Manager> manager_;
};

std::string saved(const std::vector<NamedBdd> &roots) {
  std::ostringstream os;
  quorl::save(os, roots);
  return os.str();
}

std::vector<NamedBdd> loaded(const std::string &text) {
  std::istringstream is(text);
  return quorl::load(is);
}

TEST_F(CxxIo, RoundTripsGiveTheSameFunctionsInAnyManager) {
  std::mt19937 rng(12);
  std::vector<Table> tables;
  std::bernoulli_distribution bit(0.5);
  for (int i = 0; i < 5; ++i) {
    Table t;
    // Rows 3, 10, 17 and so on are true in each table. The others are random, but only where x5 or
    // x6 is true (bits 0x30); with both false they stay false.
    for (unsigned a = 0; a < kRows; ++a) t[a] = (a % 7 == 3) || (bit(rng) && (a & 0x30));
    tables.push_back(t);
  }
  tables.push_back(Table().set());
  tables.push_back(Table());
  // One name for each table, by position. Root names may hold spaces, be empty or occur twice
  // ("f"), so the loader must keep the roots as a sequence and not look them up by name.
  const std::vector<std::string> names = {"f", "g with spaces", "", "~", "f", "one", "zero"};
  // Builds the expected roots anew in whichever manager is running, since edges can only be
  // compared within one manager.
  auto rootsOf = [&] {
    std::vector<NamedBdd> roots;
    for (std::size_t i = 0; i < tables.size(); ++i) roots.emplace_back(names[i], fromTable(tables[i]));
    roots[1].second = ~roots[1].second; // a complemented root
    return roots;
  };
  start();
  createVars(false);
  std::vector<NamedBdd> original = rootsOf();
  std::string text = saved(original);
  EXPECT_EQ(text.rfind("quorl-bdd 1\nvariables ", 0), 0u);
  // Only the text crosses to the next manager. The handles in original belong to the ended one and
  // are not read again.
  stop();

  // A fresh manager with the variables created in the same order: the same
  // edges, and the same text once more.
  start();
  createVars(false);
  std::vector<NamedBdd> back = loaded(text);
  EXPECT_EQ(back, rootsOf());
  EXPECT_EQ(saved(back), text);
  EXPECT_QUORL_INVARIANTS();
  stop();

  // Variables created in the opposite order: mapped by name, so the same
  // functions (built again under that order).
  start();
  createVars(true);
  back = loaded(text);
  EXPECT_EQ(back, rootsOf());
  // Root 1 was complemented before saving, so its table is the complement of tables[1]. Reading
  // the tables checks the functions without relying on the edges compared above.
  for (std::size_t i = 0; i < tables.size(); ++i)
    EXPECT_EQ(tableOf(back[i].second), i == 1 ? ~tables[i] : tables[i]);
  // The names in the file matched the variables already there, so loading added none.
  EXPECT_EQ(quorl::num_vars(), kVars);
  EXPECT_QUORL_INVARIANTS();
  stop();

  // An empty manager gets the file's variables; one with a few of them,
  // out of place, gets the others below.
  for (const char *first : {"", "x9", "unrelated"}) {
    start();
    // The variable made first takes the top place in the order, so with "x9" the file's order
    // cannot simply be taken over.
    if (*first) quorl::var(first);
    back = loaded(text);
    EXPECT_EQ(back, rootsOf()) << first;
    EXPECT_QUORL_INVARIANTS();
    stop();
  }
}

TEST_F(CxxIo, SaveRefusesNamesItCannotWrite) {
  start();
  // var() accepts a line break in a name; only saving refuses it, because the format puts each
  // name on a line of its own.
  Bdd a = quorl::var("a"), b = quorl::var("bad\nname");
  std::ostringstream os;
  try {
    // The faulty root comes second, so a writer that checked roots one at a time would already
    // have put something out for "ok".
    quorl::save(os, {{"ok", a}, {"two\nlines", a}});
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "quorl::save: a root name cannot contain a line break");
  }
  try {
    quorl::save(os, {{"ok", a & b}});
    ADD_FAILURE();
  } catch (const quorl::Error &e) {
    EXPECT_STREQ(e.what(), "quorl::save: the variable name \"bad\nname\" contains a line break");
  }
  // Both refusals left the stream untouched, so the names are checked before the first byte is
  // written.
  EXPECT_EQ(os.str(), "");
  // The manager holds two variables, yet with no roots to save none is listed.
  EXPECT_EQ(saved({}), "quorl-bdd 1\nvariables 0\nnodes 0\nroots 0\nend\n");
}

// A valid file: f = a ? NOT(b OR c) : c (node 3's then edge carries a mark,
// which the loader accepts), and NOT(b OR c) as an unnamed root.
const std::string kValid =
    "quorl-bdd 1\n"   // 1
    "variables 3\n"   // 2
    "a\n"             // 3
    "b\n"             // 4
    "c\n"             // 5
    "nodes 3\n"       // 6
    "1 2 0 1 0 0\n"   // 7
    "2 1 1 0 0 0\n"   // 8
    "3 0 1 0 2 1\n"   // 9
    "roots 2\n"       // 10
    "3 0 f\n"         // 11
    "2 1\n"           // 12
    "end\n";          // 13

std::string replaced(const std::string &from, const std::string &to) {
  std::string s = kValid;
  std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return s.replace(at, from.size(), to);
}

TEST_F(CxxIo, TheValidFileLoads) {
  start();
  // Positions count from 0 (a, b, c) and child 0 is the constant true. Node 1 is c ? true : NOT
  // true, that is c; node 2 is b ? true : node 1, that is b OR c; node 3 is a ? NOT node 2 : node
  // 1.
  std::vector<NamedBdd> r = loaded(kValid);
  Bdd a = quorl::var("a"), b = quorl::var("b"), c = quorl::var("c");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], NamedBdd("f", quorl::ite(a, ~(b | c), c)));
  EXPECT_EQ(r[1], NamedBdd("", ~(b | c)));
  // Without its final line break too.
  EXPECT_EQ(loaded(kValid.substr(0, kValid.size() - 1)), r);
}

TEST_F(CxxIo, MalformedFilesAreRefusedWithLineAndFault) {
  struct Case {
    std::string text;
    const char *message;
  };
  const Case cases[] = {
      {"", "line 1: unexpected end of file, expected the header \"quorl-bdd 1\""},
      {"hello\n", "line 1: not a quorl-bdd file (expected \"quorl-bdd 1\")"},
      {replaced("quorl-bdd 1", "quorl-bdd 2"), "line 1: unsupported version \"2\" (expected 1)"},
      {replaced("quorl-bdd 1\n", "quorl-bdd 1\r\n"),
       "line 1: carriage return at the end of the line (DOS line ends are not accepted)"},
      {replaced("variables 3", "vars 3"), "line 2: expected \"variables <count>\""},
      {replaced("variables 3", "variables x"), "line 2: bad count \"x\""},
      {replaced("variables 3", "variables 03"), "line 2: bad count \"03\""},
      {replaced("variables 3", "variables -1"), "line 2: bad count \"-1\""},
      {replaced("variables 3", "variables 3 "), "line 2: bad count \"3 \""},
      {replaced("variables 3", "variables 99999999999"), "line 2: count 99999999999 is too large"},
      {replaced("variables 3", "variables 4"), "line 7: expected \"nodes <count>\""},
      {replaced("b\n", "a\n"), "line 4: duplicate variable name \"a\" (first on line 3)"},
      {replaced("b\n", "1\n"), "line 4: variable name \"1\" is reserved for the constant"},
      {replaced("b\n", std::string("b\0c\n", 4)), "line 4: variable name contains a NUL byte"},
      {replaced("3 0 f\n", "3 0 f\rg\n"), "line 11: root name contains a carriage return"},
      {replaced("1 2 0 1 0 0", "2 2 0 1 0 0"), "line 7: node id 2 out of sequence (expected 1)"},
      {replaced("1 2 0 1 0 0", "1 3 0 1 0 0"),
       "line 7: variable position 3 out of range (the file has 3 variables)"},
      {replaced("1 2 0 1 0 0", "1 2 0 1 0"),
       "line 7: expected \"<id> <var> <else> <else-mark> <then> <then-mark>\""},
      {replaced("1 2 0 1 0 0", "1 2  0 1 0 0"),
       "line 7: expected \"<id> <var> <else> <else-mark> <then> <then-mark>\""},
      {replaced("1 2 0 1 0 0", "1 2 0 2 0 0"), "line 7: else mark \"2\" is not 0 or 1"},
      {replaced("1 2 0 1 0 0", "1 2 0 1 0 x"), "line 7: then mark \"x\" is not 0 or 1"},
      {replaced("1 2 0 1 0 0", "1 2 0 1 1 0"), "line 7: then child 1 is not an earlier node"},
      {replaced("2 1 1 0 0 0", "2 1 2 0 0 0"), "line 8: else child 2 is not an earlier node"},
      {replaced("2 1 1 0 0 0", "2 1 +1 0 0 0"), "line 8: bad else child \"+1\""},
      {replaced("2 1 1 0 0 0", "2 2 1 0 0 0"), "line 8: else child 1 is not below the node's variable"},
      {replaced("3 0 1 0 2 1", "3 1 1 0 2 1"), "line 9: then child 2 is not below the node's variable"},
      {replaced("nodes 3", "nodes 4"), "line 10: expected \"<id> <var> <else> <else-mark> <then> <then-mark>\""},
      {replaced("nodes 3", "nodes 2"), "line 9: expected \"roots <count>\""},
      {kValid.substr(0, kValid.find("3 0 1")), "line 9: unexpected end of file, expected node 3"},
      {replaced("3 0 f", "4 0 f"), "line 11: root node 4 does not exist"},
      {replaced("3 0 f", "3 7 f"), "line 11: root mark \"7\" is not 0 or 1"},
      {replaced("3 0 f", "3"), "line 11: expected \"<node> <mark> <name>\""},
      {replaced("roots 2", "roots 3"), "line 13: expected \"<node> <mark> <name>\""},
      {replaced("end\n", ""), "line 13: unexpected end of file, expected \"end\""},
      {replaced("end\n", "ends\n"), "line 13: expected \"end\""},
      {kValid + "extra\n", "line 14: trailing data after \"end\""},
      {kValid + "\n", "line 14: trailing data after \"end\""},
  };
  start();
  quorl::var("a"); // present before: must stay the only variable
  // Taken after var("a"), so that the node of a is part of the baseline.
  int32_t nodes = Quorl_NodeTableNum();
  for (const Case &c : cases) {
    try {
      (void)loaded(c.text);
      ADD_FAILURE() << "loaded, expected: " << c.message;
    } catch (const quorl::LoadError &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Nothing was built or created on the way.
  EXPECT_EQ(quorl::num_vars(), 1);
  EXPECT_EQ(Quorl_NodeTableNum(), nodes);
  try {
    (void)loaded(replaced("3 0 f", "9 0 f"));
  } catch (const quorl::LoadError &e) {
    EXPECT_EQ(e.line(), 11);
    EXPECT_EQ(e.fault(), "root node 9 does not exist");
  }
}

// The DOT text of two roots that share a node, checked line by line.
TEST_F(CxxIo, DotDrawsSharedNodesOnceWithMarksAndDashedElseEdges) {
  start();
  Bdd a = quorl::var("a"), b = quorl::var("b \"quoted\"");
  std::ostringstream os;
  // Both roots reach the node of b, which must be drawn once, as n1. Both root arrows carry a
  // mark, since g is NOT b and f is stored complemented.
  quorl::write_dot(os, {{"f", a & ~b}, {"g", ~b}});
  // Nodes: 0 the constant, 1 b, 2 a (else side first, bottom-up). Then
  // edges carry no mark, so a AND NOT b is stored as NOT(a ? b : true).
  EXPECT_EQ(os.str(),
            "digraph quorl {\n"
            "  r0 [shape=plaintext,label=\"f\"];\n"
            "  r1 [shape=plaintext,label=\"g\"];\n"
            "  n0 [shape=box,label=\"1\"];\n"
            "  n1 [shape=circle,label=\"b \\\"quoted\\\"\"];\n"
            "  n2 [shape=circle,label=\"a\"];\n"
            "  { rank=same; n2; }\n"
            "  { rank=same; n1; }\n"
            "  r0 -> n2 [arrowhead=odot];\n"
            "  r1 -> n1 [arrowhead=odot];\n"
            "  n1 -> n0;\n"
            "  n1 -> n0 [style=dashed,arrowhead=odot];\n"
            "  n2 -> n1;\n"
            "  n2 -> n0 [style=dashed];\n"
            "}\n");
}

// Labels in place of the variables' names (an empty or missing entry keeps
// the name), the node-count line, and a carriage return escaped.
TEST_F(CxxIo, DotOptionsLabelTheNodesAndCountThem) {
  start();
  Bdd a = quorl::var("a"), b = quorl::var("b"), c = quorl::var("c\rd");
  quorl::DotOptions options;
  options.labels.resize(static_cast<std::size_t>(a.top_var()) + 1);
  options.labels[static_cast<std::size_t>(a.top_var())] = "input a";
  options.countLine = true;
  std::ostringstream os;
  quorl::write_dot(os, {{"f", a & (b | c)}}, options);
  const std::string text = os.str();
  EXPECT_EQ(text.rfind("digraph quorl {\n  // 4 nodes\n  r0 [shape=plaintext,label=\"f\"];\n", 0),
            0u)
      << text;
  for (const char *node : {"[shape=circle,label=\"input a\"]", "[shape=circle,label=\"b\"]",
                           "[shape=circle,label=\"c\\rd\"]"})
    EXPECT_NE(text.find(node), std::string::npos) << node << text;
  // Without options the text is that of write_dot(os, roots).
  std::ostringstream plain, defaults;
  quorl::write_dot(plain, {{"f", a & (b | c)}});
  quorl::write_dot(defaults, {{"f", a & (b | c)}}, quorl::DotOptions{});
  EXPECT_EQ(plain.str(), defaults.str());
  EXPECT_EQ(plain.str().find("nodes"), std::string::npos);
  // One node: the constant's box alone.
  std::ostringstream one;
  quorl::write_dot(one, {{"t", quorl::bdd_true()}}, options);
  EXPECT_EQ(one.str().rfind("digraph quorl {\n  // 1 node\n", 0), 0u) << one.str();
}

TEST_F(CxxIo, DotOfRandomDiagramsHasOneLinePerNodeAndEdge) {
  start();
  std::mt19937 rng(13);
  std::bernoulli_distribution bit(0.5);
  std::vector<NamedBdd> roots;
  std::vector<Bdd> fs;
  for (int i = 0; i < 3; ++i) {
    Table t;
    for (unsigned a = 0; a < kRows; ++a) t[a] = bit(rng);
    roots.emplace_back("r" + std::to_string(i), fromTable(t));
    fs.push_back(roots.back().second);
  }
  std::ostringstream os;
  quorl::write_dot(os, roots);
  std::istringstream lines(os.str());
  std::size_t circles = 0, boxes = 0, texts = 0, dashed = 0, solid = 0, odots = 0;
  std::string l;
  while (std::getline(lines, l)) {
    circles += l.find("shape=circle") != std::string::npos;
    boxes += l.find("shape=box") != std::string::npos;
    texts += l.find("shape=plaintext") != std::string::npos;
    if (l.find(" -> ") != std::string::npos) {
      (l.find("style=dashed") != std::string::npos ? dashed : solid) += 1;
      odots += l.find("arrowhead=odot") != std::string::npos;
    }
  }
  // node_count over the whole list counts shared nodes once and includes the constant, which is
  // drawn as the box.
  std::size_t inner = quorl::node_count(fs) - 1;
  EXPECT_EQ(circles, inner);
  EXPECT_EQ(boxes, 1u);
  EXPECT_EQ(texts, roots.size());
  EXPECT_EQ(dashed, inner);
  // Each inner node has one solid then edge and one dashed else edge, and each root adds a solid
  // arrow. In the picture of the test above, two inner nodes and two roots give four solid and two
  // dashed edges.
  EXPECT_EQ(solid, inner + roots.size());
  // Marks appear only on else edges and roots.
  std::size_t marks = 0;
  std::set<const Quorl_Node *> seen;
  std::function<void(Quorl_Edge)> walk = [&](Quorl_Edge e) {
    // Nodes are told apart by address without the mark, and seen is shared by all roots, so a
    // shared node adds its else mark once, just as it is drawn once.
    if (e.p == quorl_termTrue.p || !seen.insert(e.p).second) return;
    marks += Quorl_GetElse(e).mark;
    walk(Quorl_GetElse(e));
    walk(Quorl_GetThen(e));
  };
  for (const Bdd &f : fs) {
    // The root's own mark is added outside walk, which returns early for a node already seen; each
    // root has its own arrow even if it shares its node.
    marks += f.edge().mark;
    walk(f.edge());
  }
  EXPECT_EQ(odots, marks);
}

} // namespace
