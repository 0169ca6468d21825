// aiger.cpp - the reader of AIGER 1.9, in its ASCII (aag) and binary (aig)
// forms: header, inputs, latches with their resets, outputs, bad-state
// literals, invariant constraints, AND gates, symbol table and comments.
// Justice and fairness properties (liveness) are refused.
#include "reader.h"

#include <algorithm>

namespace quorl_netlist {

namespace {

// The largest variable index the AIGER reader accepts: it keeps a record per
// variable, and no diagram of a larger graph would be built anyway. (The
// same bound as the variables of a DIMACS formula.)
constexpr long long kMaxAigerVar = 1 << 20;

class AigerReader {
public:
  // Both arguments are kept by reference, so they must outlive the reader.
  AigerReader(const std::string &text, const std::string &file)
      : text_(text), file_(file) {}

  // Works once per object: it consumes the text position and moves the netlist out.
  Netlist read();

private:
  // One gate as literals, lhs being the even literal it defines. The operands stay unresolved
  // until makeNodes().
  struct And {
    long long lhs, rhs0, rhs1;
    int line;
  };
  struct LatchLine {
    long long var, next;
    int reset; // 0, 1, or -1 for uninitialised
    int line;
  };

  void readHeader();
  void readInputs();
  void readLatches();
  void readLiterals(long long count, const char *what,
                    std::vector<std::pair<long long, int>> &into);
  void readAsciiAnds();
  void readBinaryAnds();
  void readSymbols();
  std::vector<std::string> *symbolNames(char kind);
  void makeNodes();
  int literal(long long lit, int line);
  void makeOutputs();
  void makeLatches();
  std::vector<Output> makeLiterals(const std::vector<std::pair<long long, int>> &lits,
                                   const std::vector<std::string> &names, const char *prefix);
  void checkInputNames();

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
    readingTick();
    line = text_.substr(pos_, e - pos_);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    pos_ = e + 1;
    ++line_;
    if (findBinary(line) != std::string::npos)
      fail(line_, "binary data in a text file");
    return true;
  }

  // Splits a line into min to max literals. The upper limit 2 * maxVar_ + 1 is what lets later
  // code index the per-variable tables with lit / 2 unchecked: with M = 3, literals 0 to 7 pass
  // and give variables 0 to 3. Needs maxVar_, so the header must have been read.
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

  // Records the line that defines a variable, refusing constants, negated literals and second
  // definitions. The binary readers write defLine_ directly, since there the variables are
  // numbered consecutively and cannot collide.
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

  // Decodes one number stored seven bits a byte, lowest group first, with the top bit set on every
  // byte but the last. Bytes 0x82 0x01 give 2 + (1 << 7) = 130.
  unsigned readDelta(size_t andIndex) {
    unsigned long long x = 0;
    int shift = 0;
    for (;;) {
      if (pos_ >= text_.size())
        fail(line_, "binary AND gate " + std::to_string(andIndex) +
                        " is cut off by the end of the file");
      unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      // At most five bytes are taken, at shifts 0 to 28; a sixth is refused, which keeps the shift
      // well inside 64 bits.
      if (shift > 28)
        fail(line_, "binary AND gate " + std::to_string(andIndex) +
                        " has an over-long number");
      x |= static_cast<unsigned long long>(c & 0x7f) << shift;
      if (!(c & 0x80))
        break;
      shift += 7;
    }
    // Checked while x is still 64 bits wide, since five bytes can carry 35 bits and the cast below
    // would drop the upper ones.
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
  // Zero can mean "none" because lines count from 1.
  std::vector<int> defLine_; // per variable: the line defining it, 0 if none

  // The header.
  bool binary_ = false;
  long long M_ = 0, I_ = 0, L_ = 0, O_ = 0, A_ = 0, B_ = 0, C_ = 0;
  // The sections, as read.
  std::vector<long long> inputVar_;
  std::vector<LatchLine> latch_;
  std::vector<std::pair<long long, int>> outputLit_, badLit_, constraintLit_; // literal, line
  std::vector<And> ands_;
  std::vector<std::string> inputName_, latchName_, outputName_, badName_, constraintName_;
  // The netlist: one node per input and AND variable, the constants and the
  // negated literals on demand.
  Netlist net_;
  // Node index per variable, and of its negation; -1 where no node exists yet.
  std::vector<int> varNode_, notNode_;
  int const0_ = -1, const1_ = -1;
};

// The order matters: the sections are read in file order, readSymbols() sizes the name tables that
// makeNodes() indexes, and every literal() call relies on the variable nodes that makeNodes()
// creates.
Netlist AigerReader::read() {
  readHeader();
  net_.file = file_;
  net_.format = binary_ ? "aig" : "aag";
  readInputs();
  readLatches();
  readLiterals(O_, "output", outputLit_);
  readLiterals(B_, "bad-state", badLit_);
  readLiterals(C_, "constraint", constraintLit_);
  if (binary_)
    readBinaryAnds();
  else
    readAsciiAnds();
  readSymbols();
  makeNodes();
  makeOutputs();
  makeLatches();
  net_.bad = makeLiterals(badLit_, badName_, "b");
  net_.constraints = makeLiterals(constraintLit_, constraintName_, "c");
  checkInputNames();
  finishNetlist(net_);
  // net_ is a member, so without the explicit move the whole netlist would be copied.
  return std::move(net_);
}

void AigerReader::readHeader() {
  // Starts after a byte order mark, if there is one, so that the first word compares equal to the
  // format tag.
  pos_ = bomLength(text_);
  std::string line;
  if (!nextLine(line))
    fail(0, "empty file (expected an 'aag' or 'aig' header)");
  std::vector<std::string> h = splitWords(line);
  if (h.empty() || (h[0] != "aag" && h[0] != "aig"))
    fail(1, "expected the header 'aag M I L O A' or 'aig M I L O A'");
  binary_ = h[0] == "aig";
  if (h.size() < 6 || h.size() > 10)
    fail(1, "the header needs the five numbers M I L O A, not " + quote(trim(line)));
  // Fields left out of the header stay 0, so "aag 3 2 0 1 1" declares no bad-state literals and no
  // constraints.
  long long hv[9] = {0};
  for (size_t k = 1; k < h.size(); ++k)
    if (!parseUnsigned(h[k], kMaxAigerVar, hv[k - 1]))
      fail(1, "header field " + quote(h[k]) + " is not a number from 0 to " +
                  std::to_string(kMaxAigerVar));
  M_ = hv[0], I_ = hv[1], L_ = hv[2], O_ = hv[3], A_ = hv[4], B_ = hv[5], C_ = hv[6];
  // An explicit 0 in these two fields is accepted.
  if (hv[7] || hv[8])
    fail(1, "justice and fairness properties are not supported (J = " +
                std::to_string(hv[7]) + ", F = " + std::to_string(hv[8]) +
                "): only safety properties, bad states and invariant constraints, are read");
  // The binary form numbers inputs, then latches, then gates without gaps, so the sum must match
  // exactly. An ASCII file may skip variables; a skipped one is an error only when some literal
  // uses it.
  if (binary_ ? M_ != I_ + L_ + A_ : M_ < I_ + L_ + A_)
    fail(1, binary_ ? "M must equal I + L + A in a binary file"
                    : "M must be at least I + L + A");
  if (O_ > kMaxAigerVar)
    fail(1, "too many outputs");
  // From here on numbers() and readDelta() have their range limit.
  maxVar_ = M_;
  defLine_.assign(static_cast<size_t>(M_) + 1, 0);
}

void AigerReader::readInputs() {
  std::string line;
  for (long long k = 0; k < I_; ++k) {
    if (binary_) {
      inputVar_.push_back(k + 1);
      // Binary inputs have no lines of their own, so they are attributed to the header line.
      defLine_[k + 1] = 1;
      continue;
    }
    if (!nextLine(line))
      fail(line_, "the file ends before input " + std::to_string(k));
    long long lit = numbers(line, 1, 1, "input")[0];
    defineVar(lit, line_, "input");
    inputVar_.push_back(lit / 2);
  }
}

// Latch lines: "current next [reset]" in aag, "next [reset]" in aig (the
// current literal is implicit there). No reset means 0; the latch's own
// literal means uninitialised.
void AigerReader::readLatches() {
  std::string line;
  for (long long k = 0; k < L_; ++k) {
    if (!nextLine(line))
      fail(line_, "the file ends before latch " + std::to_string(k));
    std::vector<long long> v;
    if (binary_) {
      v = numbers(line, 1, 2, "latch");
      // Puts the implicit own literal in front, so both forms continue as current, next, optional
      // reset. With I = 2, the first binary latch is literal 6, and its line "4 6" becomes 6, 4,
      // 6: next state 4, uninitialised.
      v.insert(v.begin(), 2 * (I_ + k + 1));
      defLine_[I_ + k + 1] = line_;
    } else {
      v = numbers(line, 2, 3, "latch");
      defineVar(v[0], line_, "latch");
    }
    int reset = 0;
    if (v.size() == 3) {
      if (v[2] != 0 && v[2] != 1 && v[2] != v[0])
        fail(line_, "latch reset " + std::to_string(v[2]) +
                        " must be 0, 1 or the latch's own literal " + std::to_string(v[0]));
      // The own literal is at least 2, so it cannot be confused with a reset of 0 or 1.
      reset = v[2] == v[0] ? -1 : static_cast<int>(v[2]);
    }
    latch_.push_back({v[0] / 2, v[1], reset, line_});
  }
}

// One literal a line: the outputs, the bad-state literals, the constraints.
void AigerReader::readLiterals(long long count, const char *what,
                               std::vector<std::pair<long long, int>> &into) {
  std::string line;
  for (long long k = 0; k < count; ++k) {
    if (!nextLine(line))
      fail(line_, std::string("the file ends before ") + what + " literal " + std::to_string(k));
    into.push_back({numbers(line, 1, 1, what)[0], line_});
  }
}

void AigerReader::readBinaryAnds() {
  const int binLine = line_ + 1;
  if (static_cast<long long>(text_.size() - std::min(pos_, text_.size())) < 2 * A_)
    fail(binLine, "the file is too short for its " + std::to_string(A_) +
                      " binary AND gates");
  for (long long k = 0; k < A_; ++k) {
    readingTick();
    long long lhs = 2 * (I_ + L_ + k + 1);
    unsigned d0 = readDelta(static_cast<size_t>(k));
    unsigned d1 = readDelta(static_cast<size_t>(k));
    if (d0 == 0 || d0 > lhs || d1 > lhs - d0)
      fail(binLine, "binary AND gate " + std::to_string(k) + " has differences out of range");
    long long rhs0 = lhs - d0, rhs1 = rhs0 - d1;
    defLine_[lhs / 2] = binLine;
    ands_.push_back({lhs, rhs0, rhs1, binLine});
  }
  // Line numbers after the binary part count its '\n' bytes too.
  line_ = static_cast<int>(
      std::count(text_.begin(), text_.begin() + static_cast<long>(pos_), '\n'));
}

void AigerReader::readAsciiAnds() {
  std::string line;
  for (long long k = 0; k < A_; ++k) {
    if (!nextLine(line))
      fail(line_, "the file ends before AND gate " + std::to_string(k));
    std::vector<long long> v = numbers(line, 3, 3, "AND gate");
    // Only the left side is checked here. The operands may name gates on later lines, so whether
    // they are defined is settled in literal().
    defineVar(v[0], line_, "AND gate");
    ands_.push_back({v[0], v[1], v[2], line_});
  }
}

// The names of one kind of symbol: i, l, o, b or c; null for another letter.
std::vector<std::string> *AigerReader::symbolNames(char kind) {
  switch (kind) {
  case 'i': return &inputName_;
  case 'l': return &latchName_;
  case 'o': return &outputName_;
  case 'b': return &badName_;
  case 'c': return &constraintName_;
  default: return nullptr;
  }
}

// The symbol table, up to the comment section (whose first line is "c"
// alone or "c" and a space; a symbol of a constraint is "c0 name").
void AigerReader::readSymbols() {
  // Sized even when the file has no symbols, because the make functions index these tables by
  // position; an empty string means "use the default name".
  inputName_.resize(static_cast<size_t>(I_));
  latchName_.resize(static_cast<size_t>(L_));
  outputName_.resize(static_cast<size_t>(O_));
  badName_.resize(static_cast<size_t>(B_));
  constraintName_.resize(static_cast<size_t>(C_));
  std::unordered_map<std::string, int> symbolLine; // "i3" -> its line
  std::string line;
  while (nextLine(line)) {
    if (line == "c" || line.rfind("c ", 0) == 0)
      break;
    // Blank lines are tolerated here, unlike in the sections above, where numbers() requires at
    // least one literal.
    if (trim(line).empty())
      continue;
    char kind = line[0];
    size_t space = line.find(' ');
    long long index = 0;
    std::vector<std::string> *names = symbolNames(kind);
    // The order of the tests protects substr(): a line starting with a space has no symbol kind
    // and stops at the first test, before space - 1 could wrap. For "i3 req" the digits are the
    // one character between 'i' and the space.
    if (!names || space == std::string::npos || space + 1 >= line.size() ||
        !parseUnsigned(line.substr(1, space - 1), kMaxAigerVar, index))
      fail(line_, "bad symbol table line " + quote(line) +
                      " (expected i, l, o, b or c, a position, a space and a name)");
    // Positions count from 0, so with two inputs "i2 x" is refused.
    if (index >= static_cast<long long>(names->size()))
      fail(line_, "symbol " + quote(line.substr(0, space)) + " names no " +
                      (kind == 'i'   ? "input"
                       : kind == 'l' ? "latch"
                       : kind == 'o' ? "output"
                       : kind == 'b' ? "bad-state literal"
                                     : "constraint"));
    // A new entry starts at 0, which stands for "not seen".
    int &first = symbolLine[std::string(1, kind) + std::to_string(index)];
    if (first)
      fail(line_, "symbol " + quote(line.substr(0, space)) + " is given twice (first at line " +
                      std::to_string(first) + ")");
    // The name is everything after the first space, so it may itself contain spaces.
    first = line_;
    (*names)[static_cast<size_t>(index)] = line.substr(space + 1);
  }
}

// Creates the input, latch and gate nodes first and connects the gates in a second pass, so that a
// gate can refer to one defined after it.
void AigerReader::makeNodes() {
  varNode_.assign(static_cast<size_t>(M_) + 1, -1);
  notNode_.assign(static_cast<size_t>(M_) + 1, -1);
  for (size_t k = 0; k < inputVar_.size(); ++k) {
    Node n;
    n.name = inputName_[k].empty() ? "i" + std::to_string(k) : inputName_[k];
    n.op = Op::Input;
    n.line = defLine_[inputVar_[k]];
    net_.nodes.push_back(std::move(n));
    const int id = static_cast<int>(net_.nodes.size() - 1);
    varNode_[inputVar_[k]] = id;
    net_.inputs.push_back(id);
  }
  for (size_t k = 0; k < latch_.size(); ++k) {
    Node n;
    n.name = latchName_[k].empty() ? "l" + std::to_string(k) : latchName_[k];
    // A latch's current state is a free value to the logic, hence an Input node, but it is left
    // out of net_.inputs, which lists the primary inputs alone.
    n.op = Op::Input;
    n.line = latch_[k].line;
    net_.nodes.push_back(std::move(n));
    varNode_[latch_[k].var] = static_cast<int>(net_.nodes.size() - 1);
  }
  for (const And &a : ands_) {
    Node n;
    n.name = std::to_string(a.lhs);
    n.op = Op::And;
    n.line = a.line;
    net_.nodes.push_back(std::move(n));
    varNode_[a.lhs / 2] = static_cast<int>(net_.nodes.size() - 1);
  }
  // literal() may append constants and negations and so reallocate net_.nodes. Both fanins are
  // therefore resolved before the node is indexed, and no reference to a node is held across the
  // calls.
  for (const And &a : ands_) {
    int id = varNode_[a.lhs / 2];
    int f0 = literal(a.rhs0, a.line);
    int f1 = literal(a.rhs1, a.line);
    net_.nodes[id].fanins = {f0, f1};
  }
}

// The node of a literal: a constant, a variable's node, or its negation
// (made on first use).
int AigerReader::literal(long long lit, int line) {
  auto add = [&](Node node) {
    net_.nodes.push_back(std::move(node));
    return static_cast<int>(net_.nodes.size() - 1);
  };
  long long var = lit / 2;
  if (var == 0) {
    // Refers to a member rather than into net_.nodes, so it stays valid when add() grows the
    // vector.
    int &c = (lit & 1) ? const1_ : const0_;
    if (c < 0) {
      Node n;
      n.name = (lit & 1) ? "1" : "0";
      n.op = (lit & 1) ? Op::Const1 : Op::Const0;
      c = add(std::move(n));
    }
    return c;
  }
  // Catches literals of variables that an ASCII file skipped.
  if (varNode_[var] < 0)
    fail(line, "literal " + std::to_string(lit) + " uses variable " + std::to_string(var) +
                   ", which is not defined");
  if (!(lit & 1))
    return varNode_[var];
  if (notNode_[var] < 0) {
    Node n;
    // Named by its odd literal: the negation of variable 3 is "7", while a gate defining variable
    // 3 is "6".
    n.name = std::to_string(lit);
    n.op = Op::Not;
    n.fanins = {varNode_[var]};
    notNode_[var] = add(std::move(n));
  }
  return notNode_[var];
}

void AigerReader::makeOutputs() {
  std::unordered_map<std::string, size_t> outputSeen;
  for (size_t k = 0; k < outputLit_.size(); ++k) {
    Output o;
    o.name = outputName_[k].empty() ? "o" + std::to_string(k) : outputName_[k];
    o.node = literal(outputLit_[k].first, outputLit_[k].second);
    o.line = outputLit_[k].second;
    // Default names take part too: if a symbol calls output 0 "o1" and output 1 has no symbol, the
    // two clash.
    if (!outputSeen.emplace(o.name, k).second)
      fail(o.line, "output name " + quote(o.name) + " is used twice");
    net_.outputs.push_back(o);
  }
}

// Runs after makeNodes() because a next-state literal may point at a gate. The latch takes its
// name from its node, so the two agree.
void AigerReader::makeLatches() {
  for (size_t k = 0; k < latch_.size(); ++k) {
    Latch l;
    l.node = varNode_[latch_[k].var];
    l.name = net_.nodes[l.node].name;
    l.next = literal(latch_[k].next, latch_[k].line);
    l.reset = latch_[k].reset;
    l.line = latch_[k].line;
    net_.latches.push_back(l);
  }
}

// The bad-state literals or the constraints, named by their symbols or else
// "b0", "c0", ...
std::vector<Output> AigerReader::makeLiterals(const std::vector<std::pair<long long, int>> &lits,
                                              const std::vector<std::string> &names,
                                              const char *prefix) {
  std::vector<Output> v;
  for (size_t k = 0; k < lits.size(); ++k) {
    Output o;
    o.name = names[k].empty() ? prefix + std::to_string(k) : names[k];
    // Shares nodes with the rest of the netlist: a negation already made for a gate or an output
    // is reused.
    o.node = literal(lits[k].first, lits[k].second);
    o.line = lits[k].second;
    v.push_back(o);
  }
  return v;
}

// Compares primary inputs with each other; latch names are not looked at here.
void AigerReader::checkInputNames() {
  std::unordered_map<std::string, size_t> seen;
  for (size_t k = 0; k < net_.inputs.size(); ++k) {
    const Node &n = net_.nodes[net_.inputs[k]];
    // A failed emplace leaves the earlier entry in place, so the message can still look up the
    // position of the first input with that name.
    if (!seen.emplace(n.name, k).second)
      fail(0, "input name " + quote(n.name) + " is used twice (inputs " +
                  std::to_string(seen[n.name]) + " and " + std::to_string(k) + ")");
  }
}

} // namespace

// The reader is a temporary that lives until read() returns, so its references to the arguments
// stay valid throughout. Malformed input leaves as a ParseError.
Netlist parseAiger(const std::string &text, const std::string &file) {
  return AigerReader(text, file).read();
}

} // namespace quorl_netlist

