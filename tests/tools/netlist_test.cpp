// The readers and the simulator of the quorl program's netlist library, on
// small fixtures whose functions are known.
#include "netlist.h"

#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#ifndef QUORL_TOOLS_DATA
#error "QUORL_TOOLS_DATA must name the folder of the fixtures"
#endif

namespace {

using namespace quorl_netlist;

// Opens and closes the library around each test, even those that only parse text, so library state
// is not carried into the next one.
class NetlistTest : public ::testing::Test {
protected:
  void SetUp() override { Quorl_Init(); }
  void TearDown() override { Quorl_Exit(); }

  static std::string data(const std::string &name) {
    return std::string(QUORL_TOOLS_DATA) + "/" + name;
  }
  // The path is used three times: to read the text, as the name in front of error messages, and
  // for its extension, which detectFormat tries before the text. A ParseError is not caught here,
  // so a broken fixture fails the test.
  static Netlist load(const std::string &name) {
    std::string path = data(name);
    std::string text = readFile(path);
    return parseCircuit(text, path, detectFormat(path, text));
  }
};

// Every output's value for every input vector, as output name -> truth table
// (bit v is the value for the vector whose bit k is input k).
std::map<std::string, uint64_t> truthTables(const Netlist &net) {
  const size_t n = net.inputs.size();
  // One 64-bit word holds one bit per vector, so six inputs with 2^6 = 64 vectors are the most
  // that fit. gtest's ASSERT macros cannot be used in a function that returns a value, hence
  // EXPECT.
  EXPECT_LE(n, 6u);
  std::vector<uint64_t> words(n, 0);
  // Builds the input patterns so that a single simulation covers the whole table. With three
  // inputs the words become 0xAA, 0xCC and 0xF0: bit 5 is set in the first and third, since vector
  // 5 has inputs 0 and 2 at 1.
  for (size_t k = 0; k < n; ++k)
    for (unsigned v = 0; v < (1u << n); ++v)
      if ((v >> k) & 1)
        words[k] |= 1ULL << v;
  std::vector<uint64_t> out = simulateOutputs(net, words);
  std::map<std::string, uint64_t> tables;
  // Bits at and above 2^n belong to no vector and are cut off, or they could make equal functions
  // compare unequal. Three inputs give (1 << 8) - 1 = 0xFF; six need the separate case because
  // shifting a 64-bit value by 64 is undefined.
  const uint64_t mask = n == 6 ? ~0ULL : (1ULL << (1u << n)) - 1;
  // The map sorts by name and so loses the order of the outputs; a test that cares about
  // declaration order has to look at net.outputs itself.
  for (size_t k = 0; k < net.outputs.size(); ++k)
    tables[net.outputs[k].name] = out[k] & mask;
  return tables;
}

// The truth table of a function of inputs given by their values.
uint64_t table(size_t inputs, const std::function<bool(const std::vector<bool> &)> &f) {
  // Numbers the vectors as truthTables does, bit k of v being input k, so both results can be
  // compared directly. For x[0] && x[1] over three inputs, vectors 3 and 7 hold and the result is
  // 0x88.
  uint64_t t = 0;
  for (unsigned v = 0; v < (1u << inputs); ++v) {
    std::vector<bool> x(inputs);
    for (size_t k = 0; k < inputs; ++k)
      x[k] = (v >> k) & 1;
    if (f(x))
      t |= 1ULL << v;
  }
  return t;
}

// Follows net.inputs, the order that also decides which bit of a vector drives which input. Tests
// compare it first because a truth table means something only for a known input order.
std::vector<std::string> inputNames(const Netlist &net) {
  std::vector<std::string> names;
  for (int id : net.inputs)
    names.push_back(net.nodes[id].name);
  return names;
}

TEST_F(NetlistTest, BenchReadsEveryGateType) {
  Netlist net = load("gates.bench");
  EXPECT_EQ(net.format, "bench");
  ASSERT_EQ(inputNames(net), (std::vector<std::string>{"a", "b", "c"}));
  using V = const std::vector<bool> &;
  // The expected tables are computed from C++ expressions; xor3, for example, holds for vectors 1,
  // 2, 4 and 7 and gives 0x96. buf1 is expected to be the NAND of a and b, and c is an input and
  // an output under one name.
  std::map<std::string, uint64_t> expected = {
      {"and3", table(3, [](V x) { return x[0] && x[1] && x[2]; })},
      {"nand2", table(3, [](V x) { return !(x[0] && x[1]); })},
      {"or3", table(3, [](V x) { return x[0] || x[1] || x[2]; })},
      {"nor2", table(3, [](V x) { return !(x[0] || x[1]); })},
      {"xor3", table(3, [](V x) { return x[0] ^ x[1] ^ x[2]; })},
      {"xnor2", table(3, [](V x) { return !(x[0] ^ x[1]); })},
      {"not1", table(3, [](V x) { return !x[0]; })},
      {"buff1", table(3, [](V x) { return x[1]; })},
      {"buf1", table(3, [](V x) { return !(x[0] && x[1]); })},
      {"c", table(3, [](V x) { return x[2]; })},
  };
  // Comparing whole maps also catches an output that is missing or one too many.
  EXPECT_EQ(truthTables(net), expected);
  // Declaration order is kept, and each node follows its fan-ins.
  ASSERT_EQ(net.outputs.size(), 10u);
  EXPECT_EQ(net.outputs[0].name, "and3");
  EXPECT_EQ(net.outputs[9].name, "c");
  // Turns the order list around, from node id to place in the order. A node missing from
  // topological keeps -1, and if it has fan-ins the comparison below fails for it, since no place
  // is less than -1.
  std::vector<int> position(net.nodes.size(), -1);
  for (size_t k = 0; k < net.topological.size(); ++k)
    position[net.topological[k]] = static_cast<int>(k);
  for (size_t id = 0; id < net.nodes.size(); ++id)
    for (int f : net.nodes[id].fanins)
      EXPECT_LT(position[f], position[id]) << net.nodes[id].name;
}

TEST_F(NetlistTest, BlifReadsOnSetOffSetConstantAndContinuedCovers) {
  Netlist net = load("covers.blif");
  EXPECT_EQ(net.model, "covers");
  ASSERT_EQ(inputNames(net), (std::vector<std::string>{"a", "b", "c"}));
  using V = const std::vector<bool> &;
  // Worked out, maj is 0xE8, offset 0xDD and mux 0xCA. The constant one goes through table to
  // become 0xFF, cut to eight vectors, because truthTables masks its results the same way.
  std::map<std::string, uint64_t> expected = {
      {"maj", table(3, [](V x) { return x[0] + x[1] + x[2] >= 2; })},
      {"offset", table(3, [](V x) { return !(x[0] && !x[1]); })},
      {"zero", 0},
      {"one", table(3, [](V) { return true; })},
      {"mux", table(3, [](V x) { return x[2] ? x[1] : x[0]; })},
  };
  EXPECT_EQ(truthTables(net), expected);
}

TEST_F(NetlistTest, AigerAsciiAndBinaryReadTheSameCircuit) {
  Netlist ascii = load("small.aag");
  Netlist binary = load("small.aig");
  EXPECT_EQ(ascii.format, "aag");
  EXPECT_EQ(binary.format, "aig");
  EXPECT_EQ(inputNames(ascii), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(inputNames(binary), inputNames(ascii));
  using V = const std::vector<bool> &;
  // Both readers are held against this one map and not only against each other, so a mistake they
  // share would still show. The output or is z OR (x AND y), which holds for vectors 3 to 7 and
  // gives 0xF8.
  std::map<std::string, uint64_t> expected = {
      {"and", table(3, [](V x) { return x[0] && x[1]; })},
      {"or", table(3, [](V x) { return x[2] || (x[0] && x[1]); })},
      {"one", table(3, [](V) { return true; })},
  };
  EXPECT_EQ(truthTables(ascii), expected);
  EXPECT_EQ(truthTables(binary), expected);
}

TEST_F(NetlistTest, AigerBinaryDecodesMultiByteDifferences) {
  // 70 inputs; one AND of input 0 with itself, literal 142 = 2 * 71: its
  // first difference is 140, two bytes (0x8c 0x01), the second is 0.
  std::string aig = "aig 71 70 0 1 1\n142\n";
  // The length is passed because the last byte is NUL, and a string built from the bare literal
  // would stop before it. In 0x8c the top bit says that more follows: 12 from the low seven bits
  // plus 1 * 128 from the next byte make 140.
  aig += std::string("\x8c\x01\x00", 3);
  Netlist net = parseAiger(aig, "wide.aig");
  ASSERT_EQ(net.inputs.size(), 70u);
  // The text has no symbol table, so names are made from the kind and the position counted from 0.
  EXPECT_EQ(net.nodes[net.inputs[69]].name, "i69");
  EXPECT_EQ(net.outputs[0].name, "o0");
  // truthTables stops at six inputs, so the words are set by hand. Inputs 0 and 1 differ and the
  // others are 0: a gate reading one of the others would give 0, and one reading input 1 twice
  // 0xFFFF.
  std::vector<uint64_t> words(70, 0);
  words[0] = 0xF0F0;
  words[1] = 0xFFFF;
  EXPECT_EQ(simulateOutputs(net, words)[0], 0xF0F0u);
}

TEST_F(NetlistTest, DimacsReadsCommentsSpacesSplitClausesAndStopsAtPercent) {
  Cnf cnf = parseDimacs("c a comment\n"
                        "p cnf 3  2 \n"
                        " 1 -2\n"
                        "   3 0\n"
                        "-1 0\n"
                        "%\n"
                        "0\n",
                        "f.cnf");
  EXPECT_EQ(cnf.numVars, 3);
  // The first clause runs over two lines and ends only at its 0. The lone 0 after the percent sign
  // would otherwise count as a third, empty clause.
  EXPECT_EQ(cnf.clauses, (std::vector<std::vector<int>>{{1, -2, 3}, {-1}}));
  // (x1 | !x2 | x3) & !x1 over the eight assignments.
  std::vector<uint64_t> words = {0xAA, 0xCC, 0xF0};
  // By words, 0xAA | 0x33 | 0xF0 = 0xFB for the first clause and 0x55 for the second, which
  // together leave 0x51. The mask drops the bits above the eight assignments.
  EXPECT_EQ(evaluateCnf(cnf, words) & 0xFF, 0x51u);
}

TEST_F(NetlistTest, FormatComesFromTheExtensionElseTheFirstLine) {
  // Rows with a known extension have no text, so the name must decide; rows named x have no
  // extension, so the text must. They also pin that case is ignored, that a dot in a folder name
  // is no extension, and that comments and blank lines are passed over.
  struct Case {
    const char *name, *text;
    Format format;
  } cases[] = {
      {"x.bench", "", Format::Bench},        {"x.BLIF", "", Format::Blif},
      {"dir.v/x.aag", "", Format::Aag},      {"x.aig", "", Format::Aig},
      {"x.cnf", "", Format::Dimacs},         {"x.dimacs", "", Format::Dimacs},
      {"x", "# c\n\nINPUT(a)\n", Format::Bench},
      {"x", "z = AND(a, b)\n", Format::Bench},
      {"x", "# c\n.model m\n", Format::Blif},
      {"x", "aag 0 0 0 0 0\n", Format::Aag},
      {"x", "aig 0 0 0 0 0\n", Format::Aig},
      {"x", "c comment\np cnf 1 1\n", Format::Dimacs},
      {"x", "p cnf 1 1\n", Format::Dimacs},
      {"x.txt", "hello\n", Format::Unknown},
      {"x", "", Format::Unknown},
  };
  for (const Case &c : cases)
    EXPECT_EQ(detectFormat(c.name, c.text), c.format) << c.name << " " << c.text;
}

TEST_F(NetlistTest, MalformedInputIsReportedWithFileLineAndReason) {
  // The readers get the name t, so a message starts with t, mostly followed by the line number. A
  // binary row worked out: after the header aig 2 1 0 0 1 the gate's own literal is 4, and a first
  // difference of 5 would lead below 0, hence out of range.
  struct Case {
    Format format;
    // A C string, so the text ends at its first NUL byte; inputs that contain one are tested
    // separately with std::string.
    const char *text;
    const char *message;
  } cases[] = {
      // BENCH
      {Format::Bench, "INPUT(a)\nOUTPUT(z)\nz = AND(a, b)\n", "t:3: undefined signal 'b'"},
      {Format::Bench, "INPUT(a)\nINPUT(a)\n", "t:2: signal 'a' is defined twice (first at line 1)"},
      {Format::Bench, "INPUT(a)\nOUTPUT(z)\nz = AND(a, y)\ny = OR(z, a)\n",
       "t:3: combinational cycle: z -> y -> z"},
      {Format::Bench, "z = DFF(a)\n",
       "t:1: unsupported gate 'DFF' (known: AND, NAND, OR, NOR, XOR, XNOR, NOT, BUFF, BUF)"},
      {Format::Bench, "INPUT(a\n", "t:1: missing ')' after INPUT(a"},
      {Format::Bench, "INPUT(a)\nz = NOT(a, a)\n", "t:2: NOT takes one input, not 2"},
      {Format::Bench, "z = AND()\n", "t:1: AND has no inputs"},
      {Format::Bench, "z = AND(a b)\n", "t:1: expected ',' or ')', found 'b'"},
      {Format::Bench, "z AND(a)\n",
       "t:1: expected INPUT(name), OUTPUT(name) or name = GATE(inputs)"},
      {Format::Bench, "WIRE(a)\n",
       "t:1: unknown declaration 'WIRE' (expected INPUT(name), OUTPUT(name) or name = "
       "GATE(inputs))"},
      {Format::Bench, "INPUT(a)\nOUTPUT(a)\nOUTPUT(a)\n",
       "t:3: output 'a' is declared twice (first at line 2)"},
      // BLIF
      {Format::Blif, ".names a y\n11 1\n",
       "t:2: cube '11' has 2 columns, but the .names at line 1 has 1 input"},
      {Format::Blif, ".names a y\n1 1\n0 0\n",
       "t:3: the cover of 'y' mixes on-set rows (output 1) and off-set rows (output 0)"},
      {Format::Blif, ".names a y\n2 1\n", "t:2: bad character '2' in cube '2' (use 0, 1 or -)"},
      {Format::Blif, ".names a y\n1 x\n", "t:2: cover row output must be 0 or 1, not 'x'"},
      {Format::Blif, ".names a y\n1\n",
       "t:2: a cover row is an input cube and an output value, not '1'"},
      {Format::Blif, "11 1\n", "t:1: cover row outside a .names block: '11 1'"},
      {Format::Blif, ".latch a b\n",
       "t:1: unsupported construct '.latch' (only combinational .names logic is read)"},
      {Format::Blif, ".subckt m a=b\n",
       "t:1: unsupported construct '.subckt' (only combinational .names logic is read)"},
      {Format::Blif, ".frob\n", "t:1: unknown construct '.frob'"},
      {Format::Blif, ".model a\n.end\n.model b\n", "t:3: text after .end (only one model is read)"},
      {Format::Blif, ".inputs a\n.names a\n", "t:2: signal 'a' is defined twice (first at line 1)"},
      {Format::Blif, ".inputs a \\\n  b\n.outputs y\n.names a c y\n1- 1\n",
       "t:4: undefined signal 'c'"},
      // AIGER
      {Format::Aag, "aag x\n", "t:1: the header needs the five numbers M I L O A, not 'aag x'"},
      {Format::Aag, "aag 1 2 0 0 0\n", "t:1: M must be at least I + L + A"},
      {Format::Aag, "aag 1 1 0 0 0\n3\n", "t:2: input literal 3 must be even and at least 2"},
      {Format::Aag, "aag 1 1 0 0 0\n4\n",
       "t:2: bad input line '4': '4' is not a literal from 0 to 3"},
      {Format::Aag, "aag 1 0 0 1 0\n2\n", "t:2: literal 2 uses variable 1, which is not defined"},
      {Format::Aag, "aag 3 1 0 1 2\n2\n4\n4 6 2\n6 4 2\n",
       "t:4: combinational cycle: 4 -> 6 -> 4"},
      {Format::Aag, "aag 1 1 0 0 0\n2\nx7 name\n",
       "t:3: bad symbol table line 'x7 name' (expected i, l, o, b or c, a position, a space "
       "and a name)"},
      {Format::Aag, "aag 1 1 0 0 0\n2\ni1 name\n", "t:3: symbol 'i1' names no input"},
      // AIGER, sequential
      {Format::Aag, "aag 1 0 1 0 0 0 0 1\n",
       "t:1: justice and fairness properties are not supported (J = 1, F = 0): only safety "
       "properties, bad states and invariant constraints, are read"},
      {Format::Aig, "aig 1 0 1 0 0 0 0 0 2\n",
       "t:1: justice and fairness properties are not supported (J = 0, F = 2): only safety "
       "properties, bad states and invariant constraints, are read"},
      {Format::Aag, "aag 2 0 2 0 0\n2 4 3\n4 2\n",
       "t:2: latch reset 3 must be 0, 1 or the latch's own literal 2"},
      {Format::Aag, "aag 1 0 1 0 0\n2\n", "t:2: bad latch line '2'"},
      {Format::Aig, "aig 1 0 1 0 0\n2 3 1\n", "t:2: bad latch line '2 3 1'"},
      {Format::Aag, "aag 2 0 1 0 0\n2 4\n", "t:2: literal 4 uses variable 2, which is not defined"},
      {Format::Aag, "aag 1 0 1 0 0 1\n2 3\n",
       "t:2: the file ends before bad-state literal 0"},
      {Format::Aig, "aig 1 1 0 0 0 1\n", "t:1: the file ends before bad-state literal 0"},
      {Format::Aag, "aag 1 0 1 0 0 1\n2 3\n4\n",
       "t:3: bad bad-state line '4': '4' is not a literal from 0 to 3"},
      {Format::Aag, "aag 2 0 1 0 0 0 1\n2 3\n4\n",
       "t:3: literal 4 uses variable 2, which is not defined"},
      {Format::Aag, "aag 1 0 1 0 0 1\n2 3\n2\nb1 x\n", "t:4: symbol 'b1' names no bad-state literal"},
      {Format::Aag, "aag 1 0 1 0 0 0 1\n2 3\n2\nc0 x\nc1 y\n",
       "t:5: symbol 'c1' names no constraint"},
      {Format::Aag, "aag 1 0 1 0 0 1 0 0 0 0\n",
       "t:1: the header needs the five numbers M I L O A, not 'aag 1 0 1 0 0 1 0 0 0 0'"},
      {Format::Aig, "aig 2 1 0 1 1\n4\n", "t:3: the file is too short for its 1 binary AND gates"},
      {Format::Aig, "aig 2 1 0 0 1\n\x05\x01", "t:2: binary AND gate 0 has differences out of range"},
      {Format::Aig, "aig 2 1 0 1 0\n2\n", "t:1: M must equal I + L + A in a binary file"},
      // DIMACS
      {Format::Dimacs, "1 2 0\n",
       "t:1: expected the header 'p cnf VARIABLES CLAUSES' before the clauses, found '1 2 0'"},
      {Format::Dimacs, "p cnf 2 1\n1 3 0\n",
       "t:2: literal 3 is out of range (the header declares 2 variables)"},
      {Format::Dimacs, "p cnf 2 2\n1 2 0\n", "t:1: the header declares 2 clauses, the file has 1"},
      {Format::Dimacs, "p cnf 2 1\n1 2 0\n2 0\n", "t:3: more clauses than the 1 the header declares"},
      {Format::Dimacs, "p cnf 2 1\n1 2\n", "t:2: the last clause is not ended by 0"},
      {Format::Dimacs, "p cnf 2 1\n1 x 0\n", "t:2: bad literal 'x' (expected a whole number)"},
      {Format::Dimacs, "p dnf 2 1\n",
       "t:1: bad header 'p dnf 2 1' (expected 'p cnf VARIABLES CLAUSES', at most 1048576 "
       "variables)"},
      {Format::Dimacs, "c only a comment\n", "t: no 'p cnf VARIABLES CLAUSES' header"},
      {Format::Dimacs, "p cnf 2 1\n1 -0 2 0\n",
       "t:2: bad literal '-0' (a clause ends with 0, not -0)"},
      // Duplicate AIGER symbols
      {Format::Aag, "aag 2 2 0 1 0\n2\n4\n2\ni0 a\ni1 b\ni0 c\n",
       "t:7: symbol 'i0' is given twice (first at line 5)"},
      {Format::Aig, "aig 1 1 0 1 0\n2\no0 z\no0 y\n",
       "t:4: symbol 'o0' is given twice (first at line 3)"},
      // Binary data in the text formats, and in the text parts of aig
      {Format::Bench, "INPUT(a)\nOUTPUT(z)\nz = NOT(a\x02)\n", "t:3: binary data in a text file"},
      {Format::Blif, ".model m\n\x01\n", "t:2: binary data in a text file"},
      {Format::Aag, "aag 1 1 0 1 0\n2\n2\ni0 \x1b\n", "t:4: binary data in a text file"},
      {Format::Aig, "aig 1 1 0 1 0\n2\x7f\n", "t:2: binary data in a text file"},
      {Format::Dimacs, "p cnf 1 1\n\x04 1 0\n", "t:2: binary data in a text file"},
  };
  for (const Case &c : cases) {
    try {
      if (c.format == Format::Dimacs)
        parseDimacs(c.text, "t");
      else
        parseCircuit(c.text, "t", c.format);
      // Reached only if the reader accepted the text; without it such a row would pass unnoticed.
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const ParseError &e) {
      // The full text is compared, wording and line number included, so changing a message in a
      // reader means changing its row here. The std::string makes this a comparison of characters,
      // not of pointers.
      EXPECT_EQ(std::string(e.what()), c.message) << "for: " << c.text;
    }
  }
}

TEST_F(NetlistTest, ANulByteInATextFormatIsBinaryData) {
  // Built from a count and a character, because a literal "\0" converted to std::string ends
  // before its first character.
  const std::string nul(1, '\0');
  const struct {
    Format format;
    std::string text, message;
  } cases[] = {
      {Format::Bench, "INPUT(a)\nOUTPUT(z)\nz = NOT(a" + nul + ")\n", "t:3: binary data in a text file"},
      {Format::Blif, nul + nul + nul, "t:1: binary data in a text file"},
      {Format::Aag, "aag 1 1 0 1 0\n2\n2\ni0 " + nul + "\n", "t:4: binary data in a text file"},
      {Format::Dimacs, "c\np cnf 1 1\n" + nul, "t:3: binary data in a text file"},
  };
  for (const auto &c : cases) {
    try {
      if (c.format == Format::Dimacs)
        parseDimacs(c.text, "t");
      else
        parseCircuit(c.text, "t", c.format);
      ADD_FAILURE() << "no error for format " << formatName(c.format);
    } catch (const ParseError &e) {
      EXPECT_EQ(std::string(e.what()), c.message) << formatName(c.format);
    }
  }
  // A binary AIGER file holds NUL bytes in its AND gates: a difference of 0.
  Netlist aig = parseAiger(std::string("aig 2 1 0 1 1\n4\n\x02") + nul, "t");
  // The two gate bytes 2 and 0 give the operands 4 - 2 = 2 and 2 - 0 = 2, the input ANDed with
  // itself, so the NUL is data here and must not be refused.
  EXPECT_EQ(aig.outputs.size(), 1u);
}

TEST_F(NetlistTest, AByteOrderMarkAtTheStartIsSkipped) {
  // The mark in UTF-8. Left in place, the three bytes would become part of the first word of the
  // file, and INPUT, .model, aag or p would not be recognised.
  const std::string bom = "\xef\xbb\xbf";
  Netlist bench = parseBench(bom + "INPUT(a)\nOUTPUT(z)\nz = NOT(a)\n", "t.bench");
  EXPECT_EQ(bench.nodes[bench.inputs[0]].name, "a");
  Netlist blif = parseBlif(bom + ".model m\n.inputs a\n.outputs z\n.names a z\n0 1\n", "t");
  EXPECT_EQ(blif.model, "m");
  Netlist aag = parseAiger(bom + "aag 1 1 0 1 0\n2\n3\n", "t");
  EXPECT_EQ(aag.outputs.size(), 1u);
  Cnf cnf = parseDimacs(bom + "p cnf 1 1\n1 0\n", "t");
  EXPECT_EQ(cnf.clauses.size(), 1u);
  // detectFormat gets the raw text and no extension to go by, so it has to skip the mark on its
  // own.
  EXPECT_EQ(detectFormat("noext", bom + "INPUT(a)\n"), Format::Bench);
  EXPECT_EQ(detectFormat("noext", bom + "p cnf 1 1\n"), Format::Dimacs);
  // Line numbers are not shifted by the mark.
  try {
    parseBench(bom + "INPUT(a)\nz = FOO(a)\n", "t");
    ADD_FAILURE() << "no error";
  } catch (const ParseError &e) {
    EXPECT_EQ(e.line(), 2);
  }
}

TEST_F(NetlistTest, DevicesStopAtTheirFirstNulByteAndLargeFilesAreRefusedWithTheirSize) {
  // /dev/zero has no end: reading stops at its first NUL byte.
  EXPECT_EQ(readFile("/dev/zero"), std::string(1, '\0'));
  // A writable array, since mkstemp puts the real name in place of the X characters.
  char name[] = "/tmp/quorl-netlist-test-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // One byte over the limit, the smallest size that has to be refused: 512 * 2^20 + 1 = 536870913.
  // In MiB it still rounds to 512.0, and the byte count in the message shows the excess.
  ASSERT_EQ(ftruncate(fd, kMaxInputBytes + 1), 0); // sparse: nothing is written
  close(fd);
  try {
    readFile(name);
    ADD_FAILURE() << "no error";
  } catch (const ParseError &e) {
    EXPECT_EQ(std::string(e.what()), std::string(name) +
                                         ": 512.0 MiB (536870913 bytes), more than the 512 "
                                         "MiB an input may have");
  }
  unlink(name);
}

TEST_F(NetlistTest, UnreadableFilesAreReportedWithTheSystemsReason) {
  const struct {
    std::string path, message;
  } cases[] = {
      {data("no-such-file.bench"), data("no-such-file.bench") +
                                       ": cannot open: No such file or directory"},
      {std::string(QUORL_TOOLS_DATA), std::string(QUORL_TOOLS_DATA) +
                                          ": cannot read: it is a directory"},
  };
  for (const auto &c : cases) {
    try {
      readFile(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ParseError &e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      // 0 stands for no line: the failure concerns the whole file, and the message has no number
      // between name and reason.
      EXPECT_EQ(e.line(), 0);
    }
  }
}

} // namespace
