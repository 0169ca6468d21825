// netlist.cpp - the readers and the simulator of netlist.h.
#include "netlist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

#include <sys/stat.h>

namespace quorl_netlist {

namespace {

std::string where(const std::string &file, int line) {
  return line > 0 ? file + ":" + std::to_string(line) : file;
}

// Quotes a name for a message, cutting very long ones (fuzzed input).
std::string quote(const std::string &name) {
  // The cut comes before the escaping, so the limit counts bytes of the name and not of the
  // message: a 100-byte name keeps its first 57 bytes plus "...", and an unprintable byte among
  // those still grows to four characters.
  std::string shown = name.size() > 60 ? name.substr(0, 57) + "..." : name;
  std::string out = "'";
  // The loop variable has to be unsigned: where char is signed, bytes from 128 up would be
  // negative and hex[c >> 4] would index before the table. Byte 233 (0xe9) comes out as \xe9.
  for (unsigned char c : shown) {
    if (c < 32 || c >= 127) {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "'";
}

// '\r' counts as a space, so lines ending in "\r\n" read like those ending in '\n'. '\n' itself is
// left out because the text is cut into lines before this is asked.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b]))
    ++b;
  while (e > b && isSpace(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

// Runs of spaces are skipped before a word starts, so no word in the result is empty. Callers rely
// on that when they look at w[0][0] or word[0] without a length check. A blank line gives an empty
// vector.
std::vector<std::string> splitWords(const std::string &s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i]))
      ++i;
    size_t b = i;
    while (i < s.size() && !isSpace(s[i]))
      ++i;
    if (i > b)
      words.push_back(s.substr(b, i - b));
  }
  return words;
}

// Splits text into lines (without their '\n'); line i is number i + 1.
std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t b = 0;
  // A final '\n' does not start another line: "a\n" gives one line, "a\n\nb" gives three with an
  // empty one in the middle. Empty lines have to be kept, since line numbers are derived from the
  // index.
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos)
      e = text.size();
    lines.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

// Only ASCII letters change, whatever the locale, so keywords compare the same everywhere and
// other bytes pass through untouched.
std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A decimal number without sign, at most limit. False when s is not one.
bool parseUnsigned(const std::string &s, long long limit, long long &value) {
  // Eighteen digits is the cap because the largest such number, 10^18 - 1, still fits in a long
  // long; the loop below therefore cannot overflow, and the limit can be compared afterwards.
  // Leading zeros count towards the eighteen. On failure value is left as it was.
  if (s.empty() || s.size() > 18)
    return false;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + (c - '0');
  }
  if (v > limit)
    return false;
  value = v;
  return true;
}

// Orders the nodes so that each follows its fan-ins, and finds combinational
// cycles. Iterative, so deep netlists cannot exhaust the stack.
void finishNetlist(Netlist &net) {
  const int n = static_cast<int>(net.nodes.size());
  std::vector<char> state(n, 0); // 0 new, 1 on the path, 2 done
  // Each entry is a node and the position of the next fan-in to look at, which replaces the call
  // frame of a recursive walk. A node joins the order once its fan-ins are used up: with node 0
  // reading 1 and 2, both inputs, the result is 1, 2, 0.
  std::vector<std::pair<int, size_t>> stack;
  net.topological.clear();
  net.topological.reserve(n);
  // Every node serves as a root, not just the outputs, so logic that no output reaches is ordered
  // and checked for cycles as well.
  for (int root = 0; root < n; ++root) {
    if (state[root])
      continue;
    stack.push_back({root, 0});
    state[root] = 1;
    while (!stack.empty()) {
      // Both names refer into the top stack entry, and a push may move the entries elsewhere. That
      // is why next is advanced before the push below, and why neither name is used after it.
      auto &[v, next] = stack.back();
      const Node &node = net.nodes[v];
      if (next < node.fanins.size()) {
        int u = node.fanins[next++];
        if (state[u] == 0) {
          state[u] = 1;
          stack.push_back({u, 0});
        } else if (state[u] == 1) {
          // The path from u to the top of the stack closes the cycle.
          size_t from = 0;
          // State 1 means u is still on the stack, so this search ends without a bounds check.
          while (stack[from].first != u)
            ++from;
          std::string path;
          size_t shown = 0;
          for (size_t k = from; k < stack.size(); ++k, ++shown) {
            // At most twelve names are printed. A cycle a, b, c reads "a -> b -> c -> a"; a longer
            // one shows twelve names, then "...", then the name that closes it.
            if (shown == 12) {
              path += " -> ...";
              break;
            }
            path += (k == from ? "" : " -> ") + net.nodes[stack[k].first].name;
          }
          path += " -> " + net.nodes[u].name;
          throw ParseError(net.file, net.nodes[u].line,
                           "combinational cycle: " + path);
        }
      } else {
        state[v] = 2;
        net.topological.push_back(v);
        stack.pop_back();
      }
    }
  }
}

// Builds a netlist from named statements (BENCH and BLIF): signals are
// made on first mention, defined once, and checked at the end.
class NamedBuilder {
public:
  NamedBuilder(const std::string &file, const char *format) {
    net_.file = file;
    net_.format = format;
  }

  // Returns the index of the signal, making an undefined node on first mention, so a gate may read
  // a signal that is defined further down. The three vectors and the map grow together: index id
  // means the same signal in nodes, defined_ and firstUse_.
  int use(const std::string &name, int line) {
    auto it = index_.find(name);
    if (it != index_.end())
      return it->second;
    int id = static_cast<int>(net_.nodes.size());
    Node node;
    node.name = name;
    net_.nodes.push_back(std::move(node));
    defined_.push_back(0);
    firstUse_.push_back(line);
    index_.emplace(name, id);
    return id;
  }

  // Goes through use(), so a signal that was already read as a fan-in or named as an output keeps
  // its index and only gains its op and line. Inputs are appended here, which puts net.inputs in
  // the order of their declarations.
  int define(const std::string &name, int line, Op op) {
    int id = use(name, line);
    // The check has to come before the node's line is overwritten, because the message quotes the
    // line of the first definition.
    if (defined_[id])
      throw ParseError(net_.file, line,
                       "signal " + quote(name) + " is defined twice (first at line " +
                           std::to_string(net_.nodes[id].line) + ")");
    defined_[id] = 1;
    net_.nodes[id].op = op;
    net_.nodes[id].line = line;
    if (op == Op::Input)
      net_.inputs.push_back(id);
    return id;
  }

  // The reference points into a vector that use() and define() may enlarge. Take it after the last
  // such call, and hold the index rather than the reference across statements.
  Node &node(int id) { return net_.nodes[id]; }

  // An output is a name attached to a node, not a definition: the signal may be defined before or
  // after this line, and finish() reports it if it never is. The same name can be an input too, in
  // which case the output simply refers to the input's node.
  void output(const std::string &name, int line) {
    for (const Output &o : net_.outputs)
      if (o.name == name)
        throw ParseError(net_.file, line,
                         "output " + quote(name) + " is declared twice (first at line " +
                             std::to_string(o.line) + ")");
    Output o;
    o.name = name;
    o.node = use(name, line);
    o.line = line;
    net_.outputs.push_back(o);
  }

  Netlist finish() {
    // Undefined signals can only be found after the whole file is read, since uses may come before
    // definitions. The line reported is that of the first mention, because an undefined node has
    // no defining line of its own.
    for (size_t id = 0; id < net_.nodes.size(); ++id)
      if (!defined_[id])
        throw ParseError(net_.file, firstUse_[id],
                         "undefined signal " + quote(net_.nodes[id].name));
    finishNetlist(net_);
    // The netlist is moved out, so finish() is the last call made on a builder.
    return std::move(net_);
  }

private:
  Netlist net_;
  std::unordered_map<std::string, int> index_;
  std::vector<char> defined_;
  std::vector<int> firstUse_;
};

// ---------------------------------------------------------------------------
// BENCH

struct BenchToken {
  enum Kind { Name, LParen, RParen, Comma, Equals } kind;
  std::string text;
};

// A name is any run of bytes other than spaces and the four punctuation marks, so
// "G1=NAND(a,b[3])" gives G1, =, NAND, (, a, a comma, b[3] and ). No input is rejected here;
// parseBench judges the sequence.
std::vector<BenchToken> benchTokens(const std::string &line) {
  std::vector<BenchToken> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (isSpace(c)) {
      ++i;
    } else if (c == '(' || c == ')' || c == ',' || c == '=') {
      BenchToken t;
      t.kind = c == '(' ? BenchToken::LParen
               : c == ')' ? BenchToken::RParen
               : c == ',' ? BenchToken::Comma
                          : BenchToken::Equals;
      t.text = std::string(1, c);
      tokens.push_back(t);
      ++i;
    } else {
      size_t b = i;
      while (i < line.size() && !isSpace(line[i]) && line[i] != '(' &&
             line[i] != ')' && line[i] != ',' && line[i] != '=')
        ++i;
      tokens.push_back({BenchToken::Name, line.substr(b, i - b)});
    }
  }
  return tokens;
}

// Case does not matter: "nand" and "NAND" both give Op::Nand. When the word is not in the table,
// op keeps its old value and the caller has to look at the result.
bool benchGate(const std::string &word, Op &op) {
  static const struct {
    const char *name;
    Op op;
  } gates[] = {{"AND", Op::And},   {"NAND", Op::Nand}, {"OR", Op::Or},
               {"NOR", Op::Nor},   {"XOR", Op::Xor},   {"XNOR", Op::Xnor},
               {"NOT", Op::Not},   {"BUFF", Op::Buf},  {"BUF", Op::Buf}};
  std::string w = upper(word);
  for (const auto &g : gates)
    if (w == g.name) {
      op = g.op;
      return true;
    }
  return false;
}

} // namespace

// what() carries the position in front of the message, as in "f.bench:3: ...", while file_, line_
// and message_ keep the pieces apart for callers that want to lay them out themselves.
ParseError::ParseError(const std::string &file, int line, const std::string &message)
    : std::runtime_error(where(file, line) + ": " + message), file_(file),
      line_(line), message_(message) {}

// The switch has no default label, so a compiler that warns about unhandled enumerators points
// here when an Op is added. "?" is only reached by a value outside those listed.
const char *opName(Op op) {
  switch (op) {
  case Op::Input: return "INPUT";
  case Op::Const0: return "CONST0";
  case Op::Const1: return "CONST1";
  case Op::Buf: return "BUFF";
  case Op::Not: return "NOT";
  case Op::And: return "AND";
  case Op::Nand: return "NAND";
  case Op::Or: return "OR";
  case Op::Nor: return "NOR";
  case Op::Xor: return "XOR";
  case Op::Xnor: return "XNOR";
  case Op::Cover: return "COVER";
  }
  return "?";
}

// Buffers, inverters and covers count as gates. For AIGER input this includes the inverter nodes
// made for negated literals, so the count can exceed the number of AND gates in the header.
int Netlist::gateCount() const {
  int count = 0;
  for (const Node &n : nodes)
    if (n.op != Op::Input && n.op != Op::Const0 && n.op != Op::Const1)
      ++count;
  return count;
}

// A linear scan returning the first match, or -1. Names need not be unique in an AIGER netlist: an
// input called "6" and the AND gate with literal 6 share a name, and the input is found because
// inputs are added first.
int Netlist::find(const std::string &name) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == name)
      return static_cast<int>(i);
  return -1;
}

const char *formatName(Format format) {
  switch (format) {
  case Format::Bench: return "bench";
  case Format::Blif: return "blif";
  case Format::Aag: return "aag";
  case Format::Aig: return "aig";
  case Format::Dimacs: return "cnf";
  case Format::Unknown: break;
  }
  return "unknown";
}

// A known extension settles the format without a look at the text, so the contents matter only
// when the extension is absent or unfamiliar. "dir/C17.BENCH" is cut to its base name and lowered,
// giving Bench.
Format detectFormat(const std::string &fileName, const std::string &text) {
  std::string base = fileName;
  size_t slash = base.find_last_of('/');
  if (slash != std::string::npos)
    base = base.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  // A dot in first place marks a hidden file rather than an extension, so a file named just
  // ".blif" is judged by its contents.
  if (dot != std::string::npos && dot > 0) {
    std::string ext = base.substr(dot + 1);
    for (char &c : ext)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    if (ext == "bench")
      return Format::Bench;
    if (ext == "blif")
      return Format::Blif;
    if (ext == "aag")
      return Format::Aag;
    if (ext == "aig")
      return Format::Aig;
    if (ext == "cnf" || ext == "dimacs")
      return Format::Dimacs;
  }
  // The first line that is not blank and not a '#' comment.
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos)
      e = text.size();
    // Only the first 256 bytes of a line are examined, which keeps the copy small when the file
    // has enormous lines or is not text at all.
    std::string line = trim(text.substr(b, std::min<size_t>(e - b, 256)));
    b = e + 1;
    if (line.empty() || line[0] == '#')
      continue;
    // The first line that gets this far decides: it either matches one of the tests or the answer
    // is Unknown. The trailing space in "aag " and "aig " keeps a signal whose name merely starts
    // with those letters from passing as an AIGER header.
    if (line.rfind("aag ", 0) == 0)
      return Format::Aag;
    if (line.rfind("aig ", 0) == 0)
      return Format::Aig;
    if (line.rfind("p cnf", 0) == 0 || line == "c" || line.rfind("c ", 0) == 0 ||
        line.rfind("c\t", 0) == 0)
      return Format::Dimacs;
    if (line[0] == '.')
      return Format::Blif;
    std::string u = upper(line);
    if (u.rfind("INPUT", 0) == 0 || u.rfind("OUTPUT", 0) == 0 ||
        line.find('=') != std::string::npos)
      return Format::Bench;
    return Format::Unknown;
  }
  return Format::Unknown;
}

// ---------------------------------------------------------------------------
// BENCH

Netlist parseBench(const std::string &text, const std::string &file) {
  // Each line is a complete statement. The tests on its tokens run from left to right and each
  // failure throws, so an index such as t[3] is used only after the size has been checked. Signals
  // go to the builder, which accepts them in any order.
  NamedBuilder b(file, "bench");
  std::vector<std::string> lines = splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int ln = static_cast<int>(i + 1);
    std::string line = lines[i];
    size_t hash = line.find('#');
    if (hash != std::string::npos)
      line.resize(hash);
    std::vector<BenchToken> t = benchTokens(line);
    if (t.empty())
      continue;
    auto fail = [&](const std::string &what) { throw ParseError(file, ln, what); };
    const std::string expected =
        "expected INPUT(name), OUTPUT(name) or name = GATE(inputs)";
    if (t[0].kind != BenchToken::Name)
      fail(expected + ", found " + quote(t[0].text));
    // A parenthesis right after the first word can only be a declaration, as a gate has '=' there.
    // This also lets signals be named INPUT or OUTPUT on the left of a gate.
    if (t.size() > 1 && t[1].kind == BenchToken::LParen) {
      std::string keyword = upper(t[0].text);
      if (keyword != "INPUT" && keyword != "OUTPUT")
        fail("unknown declaration " + quote(t[0].text) + " (" + expected + ")");
      if (t.size() < 3 || t[2].kind != BenchToken::Name)
        fail(keyword + "( must be followed by a signal name");
      if (t.size() < 4 || t[3].kind != BenchToken::RParen)
        fail("missing ')' after " + keyword + "(" + t[2].text);
      if (t.size() > 4)
        fail("unexpected " + quote(t[4].text) + " after " + keyword + "(" +
             t[2].text + ")");
      if (keyword == "INPUT")
        b.define(t[2].text, ln, Op::Input);
      else
        b.output(t[2].text, ln);
      continue;
    }
    if (t.size() < 2 || t[1].kind != BenchToken::Equals)
      fail(expected);
    if (t.size() < 3 || t[2].kind != BenchToken::Name)
      fail("missing gate type after '='");
    Op op = Op::Buf;
    if (!benchGate(t[2].text, op))
      fail("unsupported gate " + quote(t[2].text) +
           " (known: AND, NAND, OR, NOR, XOR, XNOR, NOT, BUFF, BUF)");
    if (t.size() < 4 || t[3].kind != BenchToken::LParen)
      fail("missing '(' after " + t[2].text);
    std::vector<std::string> ins;
    size_t k = 4;
    // Reads names and commas in turn, with k on a name at the top of the loop and on the closing
    // parenthesis when it ends. "AND()" is reported as having no inputs, whereas "AND(a,)" gets
    // past that test because ins holds a, and fails on the ')' found where a name should be.
    for (;;) {
      if (k >= t.size())
        fail("missing ')' at the end of the gate");
      if (t[k].kind == BenchToken::RParen && ins.empty())
        fail(t[2].text + " has no inputs");
      if (t[k].kind != BenchToken::Name)
        fail("expected a signal name, found " + quote(t[k].text));
      ins.push_back(t[k].text);
      ++k;
      if (k >= t.size())
        fail("missing ')' at the end of the gate");
      if (t[k].kind == BenchToken::RParen)
        break;
      if (t[k].kind != BenchToken::Comma)
        fail("expected ',' or ')', found " + quote(t[k].text));
      ++k;
    }
    if (k + 1 < t.size())
      fail("unexpected " + quote(t[k + 1].text) + " after the gate");
    // The other gates take one or more inputs; simulate() reads only the first fan-in of NOT and
    // BUFF, so a second one would be silently ignored without this test.
    if ((op == Op::Not || op == Op::Buf) && ins.size() != 1)
      fail(upper(t[2].text) + " takes one input, not " + std::to_string(ins.size()));
    int id = b.define(t[0].text, ln, op);
    // The fan-ins are collected in a local vector because use() may add nodes and move the node
    // array; the node is fetched only when no more calls to use() follow.
    std::vector<int> fanins;
    for (const std::string &in : ins)
      fanins.push_back(b.use(in, ln));
    b.node(id).fanins = std::move(fanins);
  }
  return b.finish();
}

// ---------------------------------------------------------------------------
// BLIF

Netlist parseBlif(const std::string &text, const std::string &file) {
  NamedBuilder b(file, "blif");
  std::vector<std::string> raw = splitLines(text);
  int cover = -1;    // the node of the .names block being read
  int coverLine = 0; // its .names line
  bool sawModel = false, sawEnd = false;
  std::string model;
  bool sawOnSet = false, sawOffSet = false;

  // Ends the current .names block, if there is one, and must run before the next directive and at
  // the end of the text. A block without rows gets onSet = true, and with no cube to match that
  // makes the signal constant 0.
  auto closeCover = [&]() {
    if (cover >= 0)
      b.node(cover).onSet = !sawOffSet;
    cover = -1;
    sawOnSet = sawOffSet = false;
  };

  // The inner loop advances i, since one logical line may take several physical ones. ln is taken
  // first, so messages name the line where the statement starts.
  for (size_t i = 0; i < raw.size();) {
    const int ln = static_cast<int>(i + 1);
    // One logical line: comments cut, '\' at the end joins the next line.
    std::string line;
    for (;;) {
      std::string part = raw[i++];
      // The comment goes first, then trailing spaces, and only then is the '\\' looked for. A
      // backslash inside a comment therefore does not join lines, while one followed by spaces or
      // by a comment does.
      size_t hash = part.find('#');
      if (hash != std::string::npos)
        part.resize(hash);
      while (!part.empty() && isSpace(part.back()))
        part.pop_back();
      if (!part.empty() && part.back() == '\\') {
        part.pop_back();
        // The added space keeps the last word of this part separate from the first of the next:
        // "a\" followed by "b" reads as two signals, a and b.
        line += part + " ";
        if (i < raw.size())
          continue;
      } else {
        line += part;
      }
      break;
    }
    std::vector<std::string> w = splitWords(line);
    if (w.empty())
      continue;
    auto fail = [&](const std::string &what) { throw ParseError(file, ln, what); };
    if (sawEnd)
      fail("text after .end (only one model is read)");
    // Directives start with a dot, so any other line has to be a row of the open .names block. The
    // cover is remembered by index, and the reference is taken afresh for each row.
    if (w[0][0] != '.') {
      if (cover < 0)
        fail("cover row outside a .names block: " + quote(line));
      Node &node = b.node(cover);
      const size_t k = node.fanins.size();
      std::string cube, value;
      // With no inputs the row consists of the output value alone and an empty cube is stored. In
      // simulate() an empty cube matches every pattern, so the row 1 gives constant 1 and the row
      // 0, through onSet = false, gives constant 0.
      if (k == 0) {
        if (w.size() != 1)
          fail("a .names block without inputs takes the row 1 or 0, not " +
               quote(trim(line)));
        value = w[0];
      } else {
        if (w.size() != 2)
          fail("a cover row is an input cube and an output value, not " +
               quote(trim(line)));
        cube = w[0];
        value = w[1];
        // One character per fan-in is an invariant simulate() depends on: it uses the column
        // number of a cube to index the fan-ins.
        if (cube.size() != k)
          fail("cube " + quote(cube) + " has " + std::to_string(cube.size()) +
               (cube.size() == 1 ? " column" : " columns") + ", but the .names at line " +
               std::to_string(coverLine) + " has " + std::to_string(k) +
               (k == 1 ? " input" : " inputs"));
        for (char c : cube)
          if (c != '0' && c != '1' && c != '-')
            fail("bad character " + quote(std::string(1, c)) + " in cube " +
                 quote(cube) + " (use 0, 1 or -)");
      }
      if (value != "0" && value != "1")
        fail("cover row output must be 0 or 1, not " + quote(value));
      (value == "1" ? sawOnSet : sawOffSet) = true;
      if (sawOnSet && sawOffSet)
        fail("the cover of " + quote(node.name) +
             " mixes on-set rows (output 1) and off-set rows (output 0)");
      node.cubes.push_back(cube);
      continue;
    }
    closeCover();
    const std::string &d = w[0];
    if (d == ".model") {
      if (sawModel)
        fail("unsupported construct: a second .model (hierarchical BLIF)");
      sawModel = true;
      if (w.size() > 1)
        model = w[1];
    } else if (d == ".inputs") {
      for (size_t k = 1; k < w.size(); ++k)
        b.define(w[k], ln, Op::Input);
    } else if (d == ".outputs") {
      for (size_t k = 1; k < w.size(); ++k)
        b.output(w[k], ln);
    } else if (d == ".names") {
      // The last word is the signal being defined and the words before it are its inputs in column
      // order: ".names a b f" followed by the row "10 1" makes f true when a is 1 and b is 0.
      if (w.size() < 2)
        fail(".names needs at least an output signal");
      int id = b.define(w.back(), ln, Op::Cover);
      std::vector<int> fanins;
      for (size_t k = 1; k + 1 < w.size(); ++k)
        fanins.push_back(b.use(w[k], ln));
      b.node(id).fanins = std::move(fanins);
      cover = id;
      coverLine = ln;
    } else if (d == ".end") {
      sawEnd = true;
    } else if (d == ".latch" || d == ".mlatch" || d == ".subckt" || d == ".gate" ||
               d == ".exdc" || d == ".clock" || d == ".search" ||
               d == ".start_kiss" || d == ".cycle" || d == ".clock_event") {
      fail("unsupported construct " + quote(d) +
           " (only combinational .names logic is read)");
    } else if (d == ".default_input_arrival" || d == ".default_output_required" ||
               d == ".default_input_drive" || d == ".default_output_load" ||
               d == ".default_max_input_load" || d == ".input_arrival" ||
               d == ".output_required" || d == ".input_drive" ||
               d == ".output_load" || d == ".max_input_load" ||
               d == ".wire_load_slope" || d == ".wire") {
      // Timing annotations: they do not change the logic.
    } else {
      fail("unknown construct " + quote(d));
    }
  }
  // A file may end without .end, so the last block is closed here as well. This has to come before
  // finish(), which moves the nodes out of the builder.
  closeCover();
  Netlist net = b.finish();
  net.model = model;
  return net;
}

// ---------------------------------------------------------------------------
// AIGER

namespace {

// The largest variable index the AIGER reader accepts: it keeps a record per
// variable, and no diagram of a larger graph would be built anyway. (The
// same bound as the variables of a DIMACS formula.)
constexpr long long kMaxAigerVar = 1 << 20;

// Reads the ASCII and the binary form with a single cursor, pos_, going forward through the text.
// It refers to the caller's text and file name instead of copying them, so both must outlive the
// reader, and read() can be called once per object.
class AigerReader {
public:
  AigerReader(const std::string &text, const std::string &file)
      : text_(text), file_(file) {}

  Netlist read();

private:
  [[noreturn]] void fail(int line, const std::string &what) {
    throw ParseError(file_, line, what);
  }

  // The next line, without '\n'; false at the end of the text.
  bool nextLine(std::string &line) {
    if (pos_ >= text_.size())
      return false;
    size_t e = text_.find('\n', pos_);
    if (e == std::string::npos)
      e = text_.size();
    line = text_.substr(pos_, e - pos_);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    pos_ = e + 1;
    ++line_;
    return true;
  }

  // Splits a line into between min and max literals, each at most 2 * maxVar_ + 1, so literal / 2
  // is a valid index into the per-variable tables. maxVar_ must already be set from the header;
  // with M = 3 the largest literal is 7.
  std::vector<long long> numbers(const std::string &line, size_t min, size_t max,
                                 const char *what) {
    std::vector<std::string> w = splitWords(line);
    if (w.size() < min || w.size() > max)
      fail(line_, std::string("bad ") + what + " line " + quote(trim(line)));
    std::vector<long long> v;
    for (const std::string &s : w) {
      long long x;
      if (!parseUnsigned(s, 2 * maxVar_ + 1, x))
        fail(line_, std::string("bad ") + what + " line " + quote(trim(line)) +
                        ": " + quote(s) + " is not a literal from 0 to " +
                        std::to_string(2 * maxVar_ + 1));
      v.push_back(x);
    }
    return v;
  }

  // Variable v has literal 2v, and 2v + 1 is its negation, so only even literals can be defined.
  // Literals 0 and 1 are the constants, hence the lower bound of 2.
  void defineVar(long long lit, int line, const char *what) {
    if (lit < 2 || (lit & 1))
      fail(line, std::string(what) + " literal " + std::to_string(lit) +
                     " must be even and at least 2");
    long long var = lit / 2;
    if (defLine_[var])
      fail(line, "variable " + std::to_string(var) + " (literal " +
                     std::to_string(lit) + ") is defined twice (first at line " +
                     std::to_string(defLine_[var]) + ")");
    defLine_[var] = line;
  }

  // Reads a number stored seven bits per byte, lowest bits first, where a set top bit means that
  // more bytes follow. The bytes 0x83 0x02 give 3 + (2 << 7) = 259.
  unsigned readDelta(size_t andIndex) {
    unsigned long long x = 0;
    int shift = 0;
    for (;;) {
      if (pos_ >= text_.size())
        fail(line_, "binary AND gate " + std::to_string(andIndex) +
                        " is cut off by the end of the file");
      unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      // Allows five bytes, at shifts 0, 7, 14, 21 and 28. The sum has at most 35 bits and fits in
      // x; the range test after the loop then makes the cast to unsigned lossless.
      if (shift > 28)
        fail(line_, "binary AND gate " + std::to_string(andIndex) +
                        " has an over-long number");
      x |= static_cast<unsigned long long>(c & 0x7f) << shift;
      if (!(c & 0x80))
        break;
      shift += 7;
    }
    if (x > static_cast<unsigned long long>(2 * maxVar_ + 1))
      fail(line_, "binary AND gate " + std::to_string(andIndex) +
                      " has a difference out of range");
    return static_cast<unsigned>(x);
  }

  const std::string &text_;
  const std::string &file_;
  size_t pos_ = 0;
  int line_ = 0;
  long long maxVar_ = 0;
  std::vector<int> defLine_; // per variable: the line defining it, 0 if none
};

Netlist AigerReader::read() {
  std::string line;
  if (!nextLine(line))
    fail(0, "empty file (expected an 'aag' or 'aig' header)");
  std::vector<std::string> h = splitWords(line);
  if (h.empty() || (h[0] != "aag" && h[0] != "aig"))
    fail(1, "expected the header 'aag M I L O A' or 'aig M I L O A'");
  const bool binary = h[0] == "aig";
  if (h.size() < 6 || h.size() > 10)
    fail(1, "the header needs the five numbers M I L O A, not " + quote(trim(line)));
  // Up to nine fields are accepted after the format word; those the header leaves out stay 0. "aag
  // 3 2 0 1 1" means M = 3, I = 2, L = 0, O = 1 and A = 1.
  long long hv[9] = {0};
  for (size_t k = 1; k < h.size(); ++k)
    if (!parseUnsigned(h[k], kMaxAigerVar, hv[k - 1]))
      fail(1, "header field " + quote(h[k]) + " is not a number from 0 to " +
                  std::to_string(kMaxAigerVar));
  const long long M = hv[0], I = hv[1], L = hv[2], O = hv[3], A = hv[4];
  if (hv[5] || hv[6] || hv[7] || hv[8])
    fail(1, "unsupported construct: bad-state, constraint, justice or fairness "
            "sections (only the combinational part is read)");
  // In the binary form variables are numbered without gaps, inputs first, then latches, then AND
  // gates, so the counts must add up exactly. The ASCII form names its variables itself and may
  // leave some numbers unused.
  if (binary ? M != I + L + A : M < I + L + A)
    fail(1, binary ? "M must equal I + L + A in a binary file"
                   : "M must be at least I + L + A");
  if (O > kMaxAigerVar)
    fail(1, "too many outputs");
  maxVar_ = M;
  defLine_.assign(static_cast<size_t>(M) + 1, 0);

  Netlist net;
  net.file = file_;
  net.format = binary ? "aig" : "aag";

  std::vector<long long> inputVar;
  std::vector<std::pair<long long, int>> latchVar; // variable, line
  std::vector<std::pair<long long, int>> outputLit;
  struct And {
    long long lhs, rhs0, rhs1;
    int line;
  };
  std::vector<And> ands;

  for (long long k = 0; k < I; ++k) {
    // Binary files have no input lines: input k is variable k + 1 by position. Its defining line
    // is recorded as 1, the header, because 0 would mean undefined.
    if (binary) {
      inputVar.push_back(k + 1);
      defLine_[k + 1] = 1;
      continue;
    }
    if (!nextLine(line))
      fail(line_, "the file ends before input " + std::to_string(k));
    long long lit = numbers(line, 1, 1, "input")[0];
    defineVar(lit, line_, "input");
    inputVar.push_back(lit / 2);
  }
  for (long long k = 0; k < L; ++k) {
    if (!nextLine(line))
      fail(line_, "the file ends before latch " + std::to_string(k));
    if (binary) {
      // Called for its checks alone. The next-state literal is not kept, since a circuit with
      // latches is refused further down.
      numbers(line, 1, 2, "latch");
      latchVar.push_back({I + k + 1, line_});
      defLine_[I + k + 1] = line_;
    } else {
      std::vector<long long> v = numbers(line, 2, 3, "latch");
      defineVar(v[0], line_, "latch");
      latchVar.push_back({v[0] / 2, line_});
    }
  }
  for (long long k = 0; k < O; ++k) {
    if (!nextLine(line))
      fail(line_, "the file ends before output " + std::to_string(k));
    outputLit.push_back({numbers(line, 1, 1, "output")[0], line_});
  }
  if (binary) {
    const int binLine = line_ + 1;
    // Each gate holds two numbers of at least one byte each, so fewer than 2 * A remaining bytes
    // cannot be enough. pos_ may be one past the end after an unterminated last line, hence the
    // min before the subtraction.
    if (static_cast<long long>(text_.size() - std::min(pos_, text_.size())) < 2 * A)
      fail(binLine, "the file is too short for its " + std::to_string(A) +
                        " binary AND gates");
    for (long long k = 0; k < A; ++k) {
      // The left side is implied by position and the two operands are stored as differences. With
      // I = 2, L = 0 and k = 0 the left side is 6; differences 2 and 2 give operands 4 and 2, the
      // AND of both inputs.
      long long lhs = 2 * (I + L + k + 1);
      unsigned d0 = readDelta(static_cast<size_t>(k));
      unsigned d1 = readDelta(static_cast<size_t>(k));
      // d0 must be positive, so both operands lie below the left side and a binary graph cannot
      // contain a cycle. Testing d0 > lhs first keeps lhs - d0 from going negative in the last
      // comparison.
      if (d0 == 0 || d0 > lhs || d1 > lhs - d0)
        fail(binLine, "binary AND gate " + std::to_string(k) +
                          " has differences out of range");
      long long rhs0 = lhs - d0, rhs1 = rhs0 - d1;
      defLine_[lhs / 2] = binLine;
      ands.push_back({lhs, rhs0, rhs1, binLine});
    }
    // Line numbers after the binary part count its '\n' bytes too.
    line_ = static_cast<int>(
        std::count(text_.begin(), text_.begin() + static_cast<long>(pos_), '\n'));
  } else {
    for (long long k = 0; k < A; ++k) {
      if (!nextLine(line))
        fail(line_, "the file ends before AND gate " + std::to_string(k));
      std::vector<long long> v = numbers(line, 3, 3, "AND gate");
      defineVar(v[0], line_, "AND gate");
      ands.push_back({v[0], v[1], v[2], line_});
    }
  }

  // Symbol table and comments.
  std::vector<std::string> inputName(static_cast<size_t>(I)),
      latchName(static_cast<size_t>(L)), outputName(static_cast<size_t>(O));
  // Entries are optional and may come in any order, as each one carries its own position: "i0 a"
  // names the first input a. The name is everything after the first space, so it can contain
  // spaces. A line "c" starts the comments and ends the reading.
  while (nextLine(line)) {
    if (line == "c" || line.rfind("c ", 0) == 0)
      break;
    if (trim(line).empty())
      continue;
    char kind = line[0];
    size_t space = line.find(' ');
    long long index = 0;
    std::vector<std::string> *names = kind == 'i'   ? &inputName
                                      : kind == 'l' ? &latchName
                                      : kind == 'o' ? &outputName
                                                    : nullptr;
    if (!names || space == std::string::npos || space + 1 >= line.size() ||
        !parseUnsigned(line.substr(1, space - 1), kMaxAigerVar, index))
      fail(line_, "bad symbol table line " + quote(line) +
                      " (expected i, l or o, a position, a space and a name)");
    if (index >= static_cast<long long>(names->size()))
      fail(line_, "symbol " + quote(line.substr(0, space)) + " names no " +
                      (kind == 'i' ? "input" : kind == 'l' ? "latch" : "output"));
    (*names)[static_cast<size_t>(index)] = line.substr(space + 1);
  }

  // Latches are refused only now, not at the header, so that the message can give the names from
  // the symbol table. It lists the first ten and counts the rest. Past this point L is 0.
  if (!latchVar.empty()) {
    std::string list;
    for (size_t k = 0; k < latchVar.size() && k < 10; ++k) {
      list += (k ? ", l" : "l") + std::to_string(k);
      if (!latchName[k].empty())
        list += " " + quote(latchName[k]);
      list += " (literal " + std::to_string(2 * latchVar[k].first) + ")";
    }
    if (latchVar.size() > 10)
      list += " and " + std::to_string(latchVar.size() - 10) + " more";
    fail(latchVar[0].second,
         std::to_string(latchVar.size()) +
             (latchVar.size() == 1 ? " latch" : " latches") +
             " in a sequential circuit, which is not supported: " + list);
  }

  // Nodes: one per input and AND variable, the constants and the negated
  // literals on demand.
  std::vector<int> varNode(static_cast<size_t>(M) + 1, -1);
  std::vector<int> notNode(static_cast<size_t>(M) + 1, -1);
  int const0 = -1, const1 = -1;
  auto add = [&](Node node) {
    net.nodes.push_back(std::move(node));
    return static_cast<int>(net.nodes.size() - 1);
  };
  for (size_t k = 0; k < inputVar.size(); ++k) {
    Node n;
    n.name = inputName[k].empty() ? "i" + std::to_string(k) : inputName[k];
    n.op = Op::Input;
    n.line = defLine_[inputVar[k]];
    int id = add(std::move(n));
    varNode[inputVar[k]] = id;
    net.inputs.push_back(id);
  }
  // All gates get their nodes before any operand is looked up, because an ASCII file may list a
  // gate ahead of the ones it reads. The fan-ins are filled in by the second loop over ands.
  for (const And &a : ands) {
    Node n;
    n.name = std::to_string(a.lhs);
    n.op = Op::And;
    n.line = a.line;
    varNode[a.lhs / 2] = add(std::move(n));
  }
  // Turns a literal into a node index: 0 and 1 give the constants, an even literal the variable's
  // own node, an odd one its inverter. Literal 7 is the inverter of variable 3, with the name "7"
  // and that variable's node as its single fan-in.
  auto literal = [&](long long lit, int line) -> int {
    long long var = lit / 2;
    if (var == 0) {
      // A reference, so that the new index is stored in const0 or const1 and the next use of the
      // same constant finds it.
      int &c = (lit & 1) ? const1 : const0;
      if (c < 0) {
        Node n;
        n.name = (lit & 1) ? "1" : "0";
        n.op = (lit & 1) ? Op::Const1 : Op::Const0;
        c = add(std::move(n));
      }
      return c;
    }
    if (varNode[var] < 0)
      fail(line, "literal " + std::to_string(lit) + " uses variable " +
                     std::to_string(var) + ", which is not defined");
    if (!(lit & 1))
      return varNode[var];
    if (notNode[var] < 0) {
      Node n;
      n.name = std::to_string(lit);
      n.op = Op::Not;
      n.fanins = {varNode[var]};
      notNode[var] = add(std::move(n));
    }
    return notNode[var];
  };
  for (const And &a : ands) {
    int id = varNode[a.lhs / 2];
    // Both literals are resolved before net.nodes[id] is touched, since literal() may append nodes
    // and move the array.
    int f0 = literal(a.rhs0, a.line);
    int f1 = literal(a.rhs1, a.line);
    net.nodes[id].fanins = {f0, f1};
  }
  std::unordered_map<std::string, size_t> outputSeen;
  for (size_t k = 0; k < outputLit.size(); ++k) {
    Output o;
    o.name = outputName[k].empty() ? "o" + std::to_string(k) : outputName[k];
    o.node = literal(outputLit[k].first, outputLit[k].second);
    o.line = outputLit[k].second;
    // emplace leaves an existing entry alone, so its flag alone tells whether the name is new.
    // Default names take part too: an output named "o1" in the symbol table clashes with an
    // unnamed output 1.
    if (!outputSeen.emplace(o.name, k).second)
      fail(o.line, "output name " + quote(o.name) + " is used twice");
    net.outputs.push_back(o);
  }
  std::unordered_map<std::string, size_t> seen;
  for (size_t k = 0; k < net.inputs.size(); ++k) {
    const Node &n = net.nodes[net.inputs[k]];
    if (!seen.emplace(n.name, k).second)
      fail(0, "input name " + quote(n.name) + " is used twice (inputs " +
                  std::to_string(seen[n.name]) + " and " + std::to_string(k) + ")");
  }
  // Has to come last: resolving the outputs may still add inverters and constants, and those need
  // a place in the topological order too.
  finishNetlist(net);
  return net;
}

} // namespace

// The header word chooses between ASCII and binary, so a file with the wrong one of the two
// extensions is still read correctly.
Netlist parseAiger(const std::string &text, const std::string &file) {
  return AigerReader(text, file).read();
}

// ---------------------------------------------------------------------------
// DIMACS

Cnf parseDimacs(const std::string &text, const std::string &file) {
  // Variables the reader accepts: each becomes a variable of the manager.
  constexpr long long kMaxVars = 1 << 20;
  Cnf cnf;
  cnf.file = file;
  long long declared = -1;
  int headerLine = 0;
  std::vector<int> clause;
  int clauseLine = 0;
  std::vector<std::string> lines = splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int ln = static_cast<int>(i + 1);
    std::string line = trim(lines[i]);
    // Every line starting with 'c' is skipped, wherever it stands.
    if (line.empty() || line[0] == 'c')
      continue;
    // Some benchmark files close with a '%' line and a lone 0. Reading on would take that 0 for an
    // empty clause beyond the declared number.
    if (line[0] == '%')
      break;
    auto fail = [&](const std::string &what) { throw ParseError(file, ln, what); };
    std::vector<std::string> w = splitWords(line);
    if (w[0] == "p") {
      if (declared >= 0)
        fail("a second 'p' header (the first is at line " +
             std::to_string(headerLine) + ")");
      long long v = 0, c = 0;
      if (w.size() != 4 || w[1] != "cnf" || !parseUnsigned(w[2], kMaxVars, v) ||
          !parseUnsigned(w[3], 1LL << 40, c))
        fail("bad header " + quote(line) + " (expected 'p cnf VARIABLES CLAUSES', at most " +
             std::to_string(kMaxVars) + " variables)");
      cnf.numVars = static_cast<int>(v);
      declared = c;
      headerLine = ln;
      continue;
    }
    if (declared < 0)
      fail("expected the header 'p cnf VARIABLES CLAUSES' before the clauses, found " +
           quote(line));
    // Clauses are ended by 0 and not by the line: "1 -2" on one line and "3 0" on the next make
    // the single clause 1 -2 3, while "1 0 2 0" on one line makes two. A 0 with nothing before it
    // is an empty clause, which is kept and can never be satisfied.
    for (const std::string &word : w) {
      bool negative = word[0] == '-';
      long long k;
      if (!parseUnsigned(negative ? word.substr(1) : word, 1LL << 40, k))
        fail("bad literal " + quote(word) + " (expected a whole number)");
      if (k == 0) {
        if (static_cast<long long>(cnf.clauses.size()) >= declared)
          fail("more clauses than the " + std::to_string(declared) +
               " the header declares");
        cnf.clauses.push_back(std::move(clause));
        clause.clear();
        continue;
      }
      // k may be as large as 2^40, so this test must precede the casts to int below. It also
      // guarantees that |literal| - 1 is a valid index for evaluateCnf().
      if (k > cnf.numVars)
        fail("literal " + word + " is out of range (the header declares " +
             std::to_string(cnf.numVars) + " variables)");
      // Remembers where the open clause began, for the message about a missing final 0.
      if (clause.empty())
        clauseLine = ln;
      clause.push_back(negative ? -static_cast<int>(k) : static_cast<int>(k));
    }
  }
  if (declared < 0)
    throw ParseError(file, 0, "no 'p cnf VARIABLES CLAUSES' header");
  if (!clause.empty())
    throw ParseError(file, clauseLine, "the last clause is not ended by 0");
  if (static_cast<long long>(cnf.clauses.size()) != declared)
    throw ParseError(file, headerLine,
                     "the header declares " + std::to_string(declared) +
                         " clauses, the file has " +
                         std::to_string(cnf.clauses.size()));
  return cnf;
}

// ---------------------------------------------------------------------------
// Streams, files, dispatch

namespace {
// The bytes are taken as they are, with no whitespace skipped, which binary AIGER needs because
// its numbers may contain any byte value.
std::string slurp(std::istream &in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

Netlist parseBench(std::istream &in, const std::string &file) {
  return parseBench(slurp(in), file);
}
Netlist parseBlif(std::istream &in, const std::string &file) {
  return parseBlif(slurp(in), file);
}
Netlist parseAiger(std::istream &in, const std::string &file) {
  return parseAiger(slurp(in), file);
}
Cnf parseDimacs(std::istream &in, const std::string &file) {
  return parseDimacs(slurp(in), file);
}

// Aag and Aig share a reader that goes by the header. A formula is a separate type, Cnf, so a
// caller holding a DIMACS file has to use parseDimacs() and gets an error here.
Netlist parseCircuit(const std::string &text, const std::string &file, Format format) {
  switch (format) {
  case Format::Bench: return parseBench(text, file);
  case Format::Blif: return parseBlif(text, file);
  case Format::Aag:
  case Format::Aig: return parseAiger(text, file);
  case Format::Dimacs:
    throw ParseError(file, 0, "a CNF formula, not a circuit");
  case Format::Unknown: break;
  }
  throw ParseError(file, 0, "unknown format");
}

std::string readFile(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    throw ParseError(path, 0, std::string("cannot open: ") + std::strerror(errno));
  // Opening a directory for reading can succeed on Unix systems and fail only at the first read,
  // so it is ruled out beforehand with a clear message.
  if (S_ISDIR(st.st_mode))
    throw ParseError(path, 0, "cannot read: it is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw ParseError(path, 0, std::string("cannot open: ") + std::strerror(errno));
  std::string text = slurp(in);
  if (in.bad())
    throw ParseError(path, 0, std::string("cannot read: ") + std::strerror(errno));
  return text;
}

// ---------------------------------------------------------------------------
// Simulation

std::vector<uint64_t> simulate(const Netlist &net, const std::vector<uint64_t> &inputWords) {
  // Works on 64 patterns at once: bit b of each word belongs to pattern b, and a bitwise operation
  // evaluates a gate for all of them. Inputs without a word in inputWords stay 0.
  std::vector<uint64_t> value(net.nodes.size(), 0);
  for (size_t k = 0; k < net.inputs.size() && k < inputWords.size(); ++k)
    value[net.inputs[k]] = inputWords[k];
  // The order guarantees that value[f] is final for each fan-in f before it is read, so one pass
  // is enough. It requires a netlist that went through finishNetlist().
  for (int id : net.topological) {
    const Node &n = net.nodes[id];
    const std::vector<int> &in = n.fanins;
    uint64_t v = 0;
    switch (n.op) {
    // The words of the inputs were stored before the loop; continue skips the assignment at its
    // end, which would replace them with 0.
    case Op::Input: continue;
    case Op::Const0: v = 0; break;
    case Op::Const1: v = ~0ULL; break;
    case Op::Buf: v = value[in[0]]; break;
    case Op::Not: v = ~value[in[0]]; break;
    case Op::And:
    case Op::Nand:
      v = ~0ULL;
      for (int f : in)
        v &= value[f];
      if (n.op == Op::Nand)
        v = ~v;
      break;
    case Op::Or:
    case Op::Nor:
      for (int f : in)
        v |= value[f];
      if (n.op == Op::Nor)
        v = ~v;
      break;
    // With more than two inputs XOR is the parity, true for an odd number of ones, and XNOR is its
    // complement: inputs 1, 1, 1 give XOR 1 and XNOR 0.
    case Op::Xor:
    case Op::Xnor:
      for (int f : in)
        v ^= value[f];
      if (n.op == Op::Xnor)
        v = ~v;
      break;
    case Op::Cover:
      // A cube is the AND of its columns and the cover is the OR of its cubes. "1-0" yields in[0]
      // & ~in[2], the '-' column adding no condition.
      for (const std::string &cube : n.cubes) {
        uint64_t c = ~0ULL;
        for (size_t k = 0; k < cube.size(); ++k) {
          if (cube[k] == '1')
            c &= value[in[k]];
          else if (cube[k] == '0')
            c &= ~value[in[k]];
        }
        v |= c;
      }
      // Off-set rows list the patterns where the signal is 0, so the union of the cubes is
      // inverted: the single row "11 0" gives a NAND.
      if (!n.onSet)
        v = ~v;
      break;
    }
    value[id] = v;
  }
  return value;
}

// The words come in the order of net.outputs, one per output, even when several outputs share a
// node.
std::vector<uint64_t> simulateOutputs(const Netlist &net,
                                      const std::vector<uint64_t> &inputWords) {
  std::vector<uint64_t> value = simulate(net, inputWords);
  std::vector<uint64_t> out;
  for (const Output &o : net.outputs)
    out.push_back(value[o.node]);
  return out;
}

// Evaluates 64 assignments at once, with variable k in varWords[k - 1], so varWords needs an entry
// for each variable the clauses use. An empty clause leaves c at 0 and makes the result 0; a
// formula without clauses gives all ones.
uint64_t evaluateCnf(const Cnf &cnf, const std::vector<uint64_t> &varWords) {
  uint64_t all = ~0ULL;
  for (const std::vector<int> &clause : cnf.clauses) {
    uint64_t c = 0;
    for (int lit : clause) {
      uint64_t w = varWords[static_cast<size_t>(lit > 0 ? lit : -lit) - 1];
      c |= lit > 0 ? w : ~w;
    }
    all &= c;
  }
  return all;
}

} // namespace quorl_netlist
