// dimacs.cpp - the reader of DIMACS CNF: 'c' comments, the header
// 'p cnf VARIABLES CLAUSES', clauses ended by 0, an optional '%' end line.
#include "reader.h"

namespace quorl_netlist {

namespace {

// Variables the reader accepts: each becomes a variable of the manager.
constexpr long long kMaxVars = 1 << 20;

class DimacsReader {
public:
  DimacsReader(const std::string &text, const std::string &file) : text_(text), file_(file) {
    cnf_.file = file;
  }

  Cnf read() {
    std::vector<std::string> lines = textLines(text_, file_);
    for (size_t i = 0; i < lines.size(); ++i) {
      readingTick();
      ln_ = static_cast<int>(i + 1);
      std::string line = trim(lines[i]);
      if (line.empty() || line[0] == 'c')
        continue;
      if (line[0] == '%')
        break;
      std::vector<std::string> w = splitWords(line);
      if (w[0] == "p")
        header(line, w);
      else
        clauseLine(line, w);
    }
    if (declared_ < 0)
      throw ParseError(file_, 0, "no 'p cnf VARIABLES CLAUSES' header");
    if (!clause_.empty())
      throw ParseError(file_, clauseLine_, "the last clause is not ended by 0");
    if (static_cast<long long>(cnf_.clauses.size()) != declared_)
      throw ParseError(file_, headerLine_,
                       "the header declares " + std::to_string(declared_) +
                           " clauses, the file has " + std::to_string(cnf_.clauses.size()));
    return std::move(cnf_);
  }

private:
  [[noreturn]] void fail(const std::string &what) { throw ParseError(file_, ln_, what); }

  void header(const std::string &line, const std::vector<std::string> &w) {
    if (declared_ >= 0)
      fail("a second 'p' header (the first is at line " + std::to_string(headerLine_) + ")");
    long long v = 0, c = 0;
    // The size test comes first because the others index w. The limit on variables also makes the
    // later cast of v to int lossless.
    if (w.size() != 4 || w[1] != "cnf" || !parseUnsigned(w[2], kMaxVars, v) ||
        !parseUnsigned(w[3], 1LL << 40, c))
      fail("bad header " + quote(line) + " (expected 'p cnf VARIABLES CLAUSES', at most " +
           std::to_string(kMaxVars) + " variables)");
    cnf_.numVars = static_cast<int>(v);
    declared_ = c;
    headerLine_ = ln_;
  }

  // Literals; a 0 ends the clause. A clause may span lines.
  void clauseLine(const std::string &line, const std::vector<std::string> &w) {
    if (declared_ < 0)
      fail("expected the header 'p cnf VARIABLES CLAUSES' before the clauses, found " +
           quote(line));
    for (const std::string &word : w) {
      bool negative = word[0] == '-';
      long long k;
      // The limit is far above any valid variable, so a literal such as 5000000 gets the clearer
      // out-of-range message below. That range check must stay ahead of the casts to int.
      if (!parseUnsigned(negative ? word.substr(1) : word, 1LL << 40, k))
        fail("bad literal " + quote(word) + " (expected a whole number)");
      if (negative && k == 0)
        fail("bad literal " + quote(word) + " (a clause ends with 0, not -0)");
      // A 0 with no literals before it stores an empty clause, which no assignment satisfies. "1
      // -2 0 3 0" yields two clauses from one line.
      if (k == 0) {
        if (static_cast<long long>(cnf_.clauses.size()) >= declared_)
          fail("more clauses than the " + std::to_string(declared_) +
               " the header declares");
        cnf_.clauses.push_back(std::move(clause_));
        // A moved-from vector has unspecified contents, so it is cleared before the next clause
        // starts.
        clause_.clear();
        continue;
      }
      if (k > cnf_.numVars)
        fail("literal " + word + " is out of range (the header declares " +
             std::to_string(cnf_.numVars) + " variables)");
      // Remembers the line of the first literal, so an unfinished clause that spans lines is
      // reported where it begins.
      if (clause_.empty())
        clauseLine_ = ln_;
      clause_.push_back(negative ? -static_cast<int>(k) : static_cast<int>(k));
    }
  }

  const std::string &text_;
  const std::string &file_;
  Cnf cnf_;
  long long declared_ = -1; // clauses declared by the header, -1 before it
  int headerLine_ = 0;
  std::vector<int> clause_; // the clause being read
  int clauseLine_ = 0;      // where it starts
  int ln_ = 0;
};

} // namespace

Cnf parseDimacs(const std::string &text, const std::string &file) {
  return DimacsReader(text, file).read();
}

} // namespace quorl_netlist
