// bench.cpp - the reader of the ISCAS BENCH format: INPUT(name),
// OUTPUT(name) and name = GATE(inputs) lines, '#' comments.
#include "reader.h"

namespace quorl_netlist {

namespace {

// Delimiters carry their spelling in text as well, because the error messages quote whichever
// token they stop at.
struct BenchToken {
  enum Kind { Name, LParen, RParen, Comma, Equals } kind;
  std::string text;
};

// Refuses nothing: whatever is neither white space nor one of the four delimiters becomes part of
// a name, and the grammar is left to BenchLine. "G10 = NAND(a,b)" gives eight tokens, and a blank
// line gives none.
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
      // The character at b has already failed the tests above, so this loop advances at least
      // once. Names are therefore never empty and the outer loop always makes progress.
      size_t b = i;
      while (i < line.size() && !isSpace(line[i]) && line[i] != '(' &&
             line[i] != ')' && line[i] != ',' && line[i] != '=')
        ++i;
      tokens.push_back({BenchToken::Name, line.substr(b, i - b)});
    }
  }
  return tokens;
}

// Leaves op untouched when the word is no known gate, so the caller must test the result before
// using it.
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

const char kExpected[] = "expected INPUT(name), OUTPUT(name) or name = GATE(inputs)";

// One line of the file, already cut into tokens.
class BenchLine {
public:
  BenchLine(NamedBuilder &b, const std::vector<BenchToken> &t, const std::string &file,
            int line)
      : b_(b), t_(t), file_(file), line_(line) {}

  // Needs at least one token, which parseBench ensures by skipping empty lines. The second token
  // alone picks the form, so "AND(a)" is reported as an unknown declaration rather than as a gate
  // without a name.
  void read() {
    if (t_[0].kind != BenchToken::Name)
      fail(std::string(kExpected) + ", found " + quote(t_[0].text));
    if (t_.size() > 1 && t_[1].kind == BenchToken::LParen)
      declaration();
    else
      gate();
  }

private:
  [[noreturn]] void fail(const std::string &what) { throw ParseError(file_, line_, what); }

  // INPUT(name) or OUTPUT(name).
  void declaration() {
    std::string keyword = upper(t_[0].text);
    if (keyword != "INPUT" && keyword != "OUTPUT")
      fail("unknown declaration " + quote(t_[0].text) + " (" + kExpected + ")");
    // The caller has already seen the '(' at index 1. Each check tests the size before it indexes,
    // and together they admit exactly four tokens: keyword, '(', name, ')'.
    if (t_.size() < 3 || t_[2].kind != BenchToken::Name)
      fail(keyword + "( must be followed by a signal name");
    if (t_.size() < 4 || t_[3].kind != BenchToken::RParen)
      fail("missing ')' after " + keyword + "(" + t_[2].text);
    if (t_.size() > 4)
      fail("unexpected " + quote(t_[4].text) + " after " + keyword + "(" + t_[2].text + ")");
    if (keyword == "INPUT")
      b_.define(t_[2].text, line_, Op::Input);
    else
      b_.output(t_[2].text, line_);
  }

  // name = GATE(input, ...).
  void gate() {
    if (t_.size() < 2 || t_[1].kind != BenchToken::Equals)
      fail(kExpected);
    if (t_.size() < 3 || t_[2].kind != BenchToken::Name)
      fail("missing gate type after '='");
    // The initial value is never used: benchGate either overwrites it or returns false, and then
    // fail throws.
    Op op = Op::Buf;
    if (!benchGate(t_[2].text, op))
      fail("unsupported gate " + quote(t_[2].text) +
           " (known: AND, NAND, OR, NOR, XOR, XNOR, NOT, BUFF, BUF)");
    if (t_.size() < 4 || t_[3].kind != BenchToken::LParen)
      fail("missing '(' after " + t_[2].text);
    // The whole input list is parsed and counted before the builder is touched, so a syntax error
    // on this line is reported ahead of any complaint about its names.
    std::vector<std::string> ins = fanins();
    // Only NOT and the buffers have a fixed input count. The other gates take one or more, so
    // "AND(a)" passes.
    if ((op == Op::Not || op == Op::Buf) && ins.size() != 1)
      fail(upper(t_[2].text) + " takes one input, not " + std::to_string(ins.size()));
    int id = b_.define(t_[0].text, line_, op);
    std::vector<int> ids;
    for (const std::string &in : ins)
      ids.push_back(b_.use(in, line_));
    // The node is looked up after the last use call, so no reference into the builder is held
    // while names are resolved. A repeated input stays repeated: XOR(a, a) has two fan-ins.
    b_.node(id).fanins = std::move(ids);
  }

  // The names between the gate's parentheses, and nothing after them.
  std::vector<std::string> fanins() {
    std::vector<std::string> ins;
    // Indices 0 to 3 hold the name, '=', the gate and '('. At the top of each round k stands where
    // a name must be, so "AND(a,)" fails at the ')' instead of ignoring the trailing comma.
    size_t k = 4;
    for (;;) {
      if (k >= t_.size())
        fail("missing ')' at the end of the gate");
      if (t_[k].kind == BenchToken::RParen && ins.empty())
        fail(t_[2].text + " has no inputs");
      if (t_[k].kind != BenchToken::Name)
        fail("expected a signal name, found " + quote(t_[k].text));
      ins.push_back(t_[k].text);
      ++k;
      if (k >= t_.size())
        fail("missing ')' at the end of the gate");
      if (t_[k].kind == BenchToken::RParen)
        break;
      if (t_[k].kind != BenchToken::Comma)
        fail("expected ',' or ')', found " + quote(t_[k].text));
      ++k;
    }
    // Here k still points at the closing ')', so any token beyond it is surplus.
    if (k + 1 < t_.size())
      fail("unexpected " + quote(t_[k + 1].text) + " after the gate");
    return ins;
  }

  // The tokens and the file name are borrowed, so both must outlive this object. parseBench uses
  // it as a temporary within one statement.
  NamedBuilder &b_;
  const std::vector<BenchToken> &t_;
  const std::string &file_;
  const int line_;
};

} // namespace

Netlist parseBench(const std::string &text, const std::string &file) {
  NamedBuilder b(file, "bench");
  std::vector<std::string> lines = textLines(text, file);
  for (size_t i = 0; i < lines.size(); ++i) {
    readingTick();
    std::string line = lines[i];
    size_t hash = line.find('#');
    if (hash != std::string::npos)
      line.resize(hash);
    std::vector<BenchToken> t = benchTokens(line);
    if (!t.empty())
      BenchLine(b, t, file, static_cast<int>(i + 1)).read();
  }
  return b.finish();
}

} // namespace quorl_netlist
