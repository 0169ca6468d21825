// add_expr and to_expr: Boolean expressions in the syntax that Python's BDD
// users write.
//
//   expr    := \E names : expr | \A names : expr | binary
//   binary  := operands joined by, from the loosest to the tightest binding:
//              <-> <=>   equivalence
//              -> =>     implication
//              -         difference (a /\ ~b)
//              ^ #       exclusive or
//              \/ | ||   disjunction
//              /\ & &&   conjunction
//              all of them left-associative (a -> b -> c is (a -> b) -> c)
//   unary   := ~ unary | ! unary | primary
//   primary := TRUE | FALSE | True | False | name | ( expr )
//            | ite ( expr , expr , expr ) | \E ... | \A ...
//   names   := name { , name }
//   name    := [A-Za-z_][A-Za-z0-9_'.]*   (not a keyword)
//
// A quantifier's body extends as far to the right as possible. The parser
// builds the diagram as it reads; a fault throws ParseFault with the offset
// of the token where it was found.
#include "pyquorl.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <unordered_map>

namespace pyquorl {

namespace {

enum class Tok {
  End, Name, True, False, Ite, Exists, Forall, LParen, RParen, Comma, Colon,
  Not, And, Or, Xor, Diff, Implies, Equiv,
};

struct Token {
  Tok kind;
  std::size_t pos, len;
};

bool nameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool nameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '\'' || c == '.';
}

// Deeper nesting than this is refused rather than risking the C++ stack.
constexpr int kMaxDepth = 2000;

class Parser {
public:
  Parser(Space &space, const std::string &text) : space_(space), text_(text) { advance(); }

  quorl::Bdd parse() {
    quorl::Bdd f = expr();
    if (tok_.kind != Tok::End) fail("expected an operator or the end of the expression");
    return f;
  }

private:
  // A fault at the current token.
  [[noreturn]] void fail(const std::string &what) const {
    std::string found = tok_.kind == Tok::End ? "the end" : "\"" + text() + "\"";
    failAt(what + ", found " + found, tok_.pos);
  }
  [[noreturn]] void failAt(const std::string &what, std::size_t pos) const {
    throw ParseFault("syntax error at position " + std::to_string(pos) + ": " + what + "\n  " +
                         text_ + "\n  " + std::string(pos, ' ') + "^",
                     pos);
  }

  // --- Lexer ---
  void advance() {
    std::size_t i = tok_.pos + tok_.len;
    while (i < text_.size() && std::isspace(static_cast<unsigned char>(text_[i]))) ++i;
    tok_ = Token{Tok::End, i, 0};
    if (i >= text_.size()) return;
    auto is = [&](const char *s) { return text_.compare(i, std::char_traits<char>::length(s), s) == 0; };
    auto set = [&](Tok k, std::size_t len) { tok_ = Token{k, i, len}; };
    if (nameStart(text_[i])) {
      std::size_t j = i;
      while (j < text_.size() && nameChar(text_[j])) ++j;
      set(keyword(text_.substr(i, j - i)), j - i);
    } else if (is("<->") || is("<=>")) set(Tok::Equiv, 3);
    else if (is("->") || is("=>")) set(Tok::Implies, 2);
    else if (is("/\\") || is("&&")) set(Tok::And, 2);
    else if (is("\\/") || is("||")) set(Tok::Or, 2);
    else if (is("\\E")) set(Tok::Exists, 2);
    else if (is("\\A")) set(Tok::Forall, 2);
    else {
      static const std::unordered_map<char, Tok> single = {
          {'&', Tok::And}, {'|', Tok::Or},     {'~', Tok::Not},    {'!', Tok::Not},
          {'^', Tok::Xor}, {'#', Tok::Xor},    {'-', Tok::Diff},   {'(', Tok::LParen},
          {')', Tok::RParen}, {',', Tok::Comma}, {':', Tok::Colon}};
      auto it = single.find(text_[i]);
      if (it == single.end()) failAt("unexpected character \"" + text_.substr(i, charLength(i)) + "\"", i);
      set(it->second, 1);
    }
  }

  // The bytes of the UTF-8 character at i (the text comes from a Python
  // str; every byte before the first one that is not ASCII is a character).
  std::size_t charLength(std::size_t i) const {
    const unsigned char c = static_cast<unsigned char>(text_[i]);
    std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return std::min(n, text_.size() - i);
  }

  static Tok keyword(const std::string &w) {
    if (w == "TRUE" || w == "True") return Tok::True;
    if (w == "FALSE" || w == "False") return Tok::False;
    if (w == "ite") return Tok::Ite;
    return Tok::Name;
  }

  std::string text() const { return text_.substr(tok_.pos, tok_.len); }

  void expect(Tok k, const char *what) {
    if (tok_.kind != k) fail(std::string("expected ") + what);
    advance();
  }

  // --- Grammar ---
  struct Depth {
    Parser &parser;
    explicit Depth(Parser &p) : parser(p) {
      if (++parser.depth_ > kMaxDepth) parser.fail("expression nested too deeply");
    }
    ~Depth() { --parser.depth_; }
  };

  quorl::Bdd expr() { return binary(0); }

  // The binary operators, loosest first; level 6 is a unary expression.
  static int levelOf(Tok k) {
    switch (k) {
    case Tok::Equiv: return 0;
    case Tok::Implies: return 1;
    case Tok::Diff: return 2;
    case Tok::Xor: return 3;
    case Tok::Or: return 4;
    case Tok::And: return 5;
    default: return -1;
    }
  }

  static quorl::Bdd combine(Tok op, const quorl::Bdd &a, const quorl::Bdd &b) {
    switch (op) {
    case Tok::Equiv: return a.iff(b);
    case Tok::Implies: return a.implies(b);
    case Tok::Diff: return a - b;
    case Tok::Xor: return a ^ b;
    case Tok::Or: return a | b;
    default: return a & b;
    }
  }

  quorl::Bdd binary(int level) {
    if (level == 6) return unary();
    quorl::Bdd lhs = binary(level + 1);
    while (levelOf(tok_.kind) == level) {
      Tok op = tok_.kind;
      advance();
      lhs = combine(op, lhs, binary(level + 1));
    }
    return lhs;
  }

  quorl::Bdd unary() {
    bool negate = false;
    while (tok_.kind == Tok::Not) {
      negate = !negate;
      advance();
    }
    quorl::Bdd f = primary();
    return negate ? ~f : f;
  }

  quorl::Bdd primary() {
    Depth guard(*this);
    switch (tok_.kind) {
    case Tok::True: advance(); return quorl::bdd_true();
    case Tok::False: advance(); return quorl::bdd_false();
    case Tok::Name: {
      auto it = space_.byName.find(text());
      if (it == space_.byName.end())
        throw UnknownVariable("undeclared variable \"" + text() + "\" at position " +
                              std::to_string(tok_.pos));
      advance();
      return quorl::var(space_.vars[it->second].index);
    }
    case Tok::LParen: {
      advance();
      quorl::Bdd f = expr();
      expect(Tok::RParen, "\")\"");
      return f;
    }
    case Tok::Ite: {
      advance();
      expect(Tok::LParen, "\"(\" after ite");
      quorl::Bdd c = expr();
      expect(Tok::Comma, "\",\"");
      quorl::Bdd t = expr();
      expect(Tok::Comma, "\",\"");
      quorl::Bdd e = expr();
      expect(Tok::RParen, "\")\"");
      return quorl::ite(c, t, e);
    }
    case Tok::Exists:
    case Tok::Forall: return quantifier();
    default: fail("expected an operand");
    }
  }

  quorl::Bdd quantifier() {
    bool exists = tok_.kind == Tok::Exists;
    advance();
    std::vector<int> vars;
    for (;;) {
      if (tok_.kind != Tok::Name) fail("expected a variable name");
      auto it = space_.byName.find(text());
      if (it == space_.byName.end())
        throw UnknownVariable("undeclared variable \"" + text() + "\" at position " +
                              std::to_string(tok_.pos));
      vars.push_back(space_.vars[it->second].index);
      advance();
      if (tok_.kind != Tok::Comma) break;
      advance();
    }
    expect(Tok::Colon, "\":\" after the quantified variables");
    quorl::Bdd body = expr();
    return exists ? quorl::exists(body, vars) : quorl::forall(body, vars);
  }

  Space &space_;
  const std::string &text_;
  Token tok_{Tok::End, 0, 0};
  int depth_ = 0;
};

// The printers write into one string from an explicit stack of pieces (a
// text, or an edge still to be written), so that their cost is linear in
// the text they write and no C++ recursion follows the depth of the diagram.
// Shared nodes are written again wherever they recur.
class Printer {
public:
  Printer(Space &space, bool infix) : space_(space), infix_(infix) {}

  std::string print(Quorl_Edge root) {
    std::string out;
    todo_.push_back(Piece{nullptr, root});
    while (!todo_.empty()) {
      Piece p = todo_.back();
      todo_.pop_back();
      if (p.text) out += p.text;
      else if (p.edge.p == quorl_termTrue.p) out += p.edge.mark ? "FALSE" : "TRUE";
      else if (p.edge.mark) later({text("(~ "), node(p.edge.p), text(")")});
      else expand(out, p.edge.p);
    }
    return out;
  }

private:
  struct Piece {
    const char *text; // when not null, this text; else the edge
    Quorl_Edge edge;
  };
  static Piece text(const char *s) { return Piece{s, quorl_termNull}; }
  static Piece node(Quorl_Node *p) { return Piece{nullptr, Quorl_Edge{p, 0}}; }
  static Piece edge(Quorl_Edge e) { return Piece{nullptr, e}; }
  // The pieces, to be written in the order given.
  void later(std::initializer_list<Piece> pieces) {
    for (auto it = pieces.end(); it != pieces.begin();) todo_.push_back(*--it);
  }
  static bool isTrue(Quorl_Edge e) { return e.p == quorl_termTrue.p && !e.mark; }
  static bool isFalse(Quorl_Edge e) { return e.p == quorl_termTrue.p && e.mark; }

  // A node whose then edge carries no mark: its variable's name, then the
  // pieces of its form.
  void expand(std::string &out, const Quorl_Node *p) {
    const std::string &x = space_.nameOf(p->v);
    const Quorl_Edge lo = p->elseEdge, hi = p->thenEdge;
    if (isTrue(hi) && isFalse(lo)) {
      out += x;
    } else if (infix_ && isFalse(lo)) {
      open(out, "(", x);
      later({text(" /\\ "), edge(hi), text(")")});
    } else if (infix_ && isTrue(hi)) {
      open(out, "(", x);
      later({text(" \\/ "), edge(lo), text(")")});
    } else if (infix_ && isTrue(lo)) {
      open(out, "(", x);
      later({text(" -> "), edge(hi), text(")")});
    } else {
      open(out, "ite(", x);
      later({text(", "), edge(hi), text(", "), edge(lo), text(")")});
    }
  }
  static void open(std::string &out, const char *head, const std::string &x) {
    out += head;
    out += x;
  }

  Space &space_;
  bool infix_;
  std::vector<Piece> todo_;
};

} // namespace

quorl::Bdd parseExpr(Space &space, const std::string &text) { return Parser(space, text).parse(); }

std::string toExpr(Space &space, const quorl::Bdd &f, bool infix) {
  return Printer(space, infix).print(f.edge());
}

} // namespace pyquorl
