// Saving and loading diagrams in the "quorl-bdd 1" text format (described in
// quorl.hpp).
#include "session.hpp"
#include "stack.hpp"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <unordered_map>

namespace quorl {

using namespace detail;

namespace {

const char *const kHeader = "quorl-bdd 1";

// Numbers every node reachable from the roots bottom-up (else side first),
// the constant node as 0.
struct Numbering {
  std::unordered_map<const Quorl_Node *, std::size_t> id;
  std::vector<const Quorl_Node *> nodes; // nodes[i - 1] has id i

  std::size_t visit(const Quorl_Node *p) {
    if (stackLow()) return onFreshStack([&, p] { return visit(p); });
    if (p == quorl_termTrue.p) return 0;
    auto it = id.find(p);
    if (it != id.end()) return it->second;
    visit(p->elseEdge.p);
    visit(p->thenEdge.p);
    nodes.push_back(p);
    return id[p] = nodes.size();
  }
};

// Names end a line in the format, so one with a line break would split the line and shift
// everything after it.
bool writable(const std::string &name) {
  return name.find('\n') == std::string::npos && name.find('\r') == std::string::npos;
}

} // namespace

void save(std::ostream &os, const std::vector<NamedBdd> &roots) {
  std::vector<Bdd> fs;
  for (const auto &[name, f] : roots) {
    requireNode(f, "save", "root");
    if (!writable(name))
      throw std::invalid_argument("quorl::save: a root name cannot contain a line break");
    fs.push_back(f);
  }
  // The list must run down the variable order, because readNode accepts a child only at a larger
  // position than its parent's.
  std::vector<int> vars = support(fs);
  // Indexed by the manager's variable index and giving the place in the file's list. Entries
  // outside the support keep 0 but are not read, since the variable of every saved node is in the
  // support.
  std::vector<std::size_t> position(static_cast<std::size_t>(quorlVariableTable.size), 0);
  for (std::size_t i = 0; i < vars.size(); ++i) {
    std::string name = quorlVariableTable.table[vars[i]].name;
    if (!writable(name))
      throw Error("quorl::save: the variable name \"" + name + "\" contains a line break");
    position[static_cast<std::size_t>(vars[i])] = i;
  }
  Numbering num;
  num.id.reserve(node_count(fs));
  for (const Bdd &f : fs) num.visit(f.edge().p);

  os << kHeader << '\n' << "variables " << vars.size() << '\n';
  for (int v : vars) os << quorlVariableTable.table[v].name << '\n';
  os << "nodes " << num.nodes.size() << '\n';
  for (std::size_t i = 0; i < num.nodes.size(); ++i) {
    const Quorl_Node *p = num.nodes[i];
    os << i + 1 << ' ' << position[static_cast<std::size_t>(p->v)] << ' ' << num.id[p->elseEdge.p]
       << ' ' << int(p->elseEdge.mark) << ' ' << num.id[p->thenEdge.p] << ' '
       << int(p->thenEdge.mark) << '\n';
  }
  os << "roots " << roots.size() << '\n';
  for (const auto &[name, f] : roots) {
    // Every root was numbered above, so visit only looks the number up here and adds no node after
    // the count was written.
    os << num.visit(f.edge().p) << ' ' << int(f.edge().mark);
    if (!name.empty()) os << ' ' << name;
    os << '\n';
  }
  os << "end\n";
  // Flushing first makes errors of buffered output show in the stream state before it is tested.
  os.flush();
  if (!os) throw Error("quorl::save: writing failed");
}

namespace {

// Reads the file line by line and turns every fault into a LoadError that
// names the line.
class Reader {
public:
  explicit Reader(std::istream &is) : is_(is) {}

  long line() const { return line_; }

  [[noreturn]] void fail(const std::string &fault) const { throw LoadError(line_, fault); }

  // The next line; fails at the end of the input with "expected <what>".
  const std::string &next(const std::string &what) {
    // The returned reference is to text_, which the next read overwrites, so callers copy what
    // they keep. line_ is raised on failure too, so the fault names the line that should have
    // followed.
    if (!std::getline(is_, text_)) {
      ++line_;
      if (is_.bad()) fail("read error");
      fail("unexpected end of file, expected " + what);
    }
    ++line_;
    if (!text_.empty() && text_.back() == '\r')
      fail("carriage return at the end of the line (DOS line ends are not accepted)");
    return text_;
  }

  // True when nothing but the end of the input follows.
  bool atEnd() {
    // Even an empty line counts as more input here; only the line break that ends the last line
    // may follow it.
    if (!std::getline(is_, text_)) {
      if (is_.bad()) {
        ++line_;
        fail("read error");
      }
      return true;
    }
    ++line_;
    return false;
  }

  // A number token: an unsigned decimal without sign or leading zeros, at
  // most max.
  uint64_t number(const std::string &tok, const char *what, uint64_t max) const {
    bool digits = !tok.empty() && std::all_of(tok.begin(), tok.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || (tok.size() > 1 && tok[0] == '0'))
      fail(std::string("bad ") + what + " \"" + tok + "\"");
    // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so stoull cannot
    // overflow below.
    if (tok.size() > 19) fail(std::string(what) + " " + tok + " is too large");
    uint64_t v = std::stoull(tok);
    if (v > max) fail(std::string(what) + " " + tok + " is too large");
    return v;
  }

  // A line "<keyword> <count>".
  uint64_t countLine(const std::string &keyword) {
    // The limit of 2147483647 keeps each count, and so every node number checked against it,
    // within the uint32_t fields of FileNode and FileRoot. l refers to the reader's buffer and is
    // used up before another line is read.
    const std::string &l = next("\"" + keyword + " <count>\"");
    std::string prefix = keyword + " ";
    if (l.compare(0, prefix.size(), prefix) != 0)
      fail("expected \"" + keyword + " <count>\"");
    return number(l.substr(prefix.size()), "count", std::numeric_limits<int32_t>::max());
  }

private:
  std::istream &is_;
  std::string text_;
  long line_ = 0;
};

// The line split at single spaces; empty tokens are kept (and rejected by
// the number parser), so doubled or trailing spaces are faults.
std::vector<std::string> split(const std::string &l, std::size_t maxTokens) {
  std::vector<std::string> toks;
  std::size_t start = 0;
  while (toks.size() + 1 < maxTokens) {
    std::size_t sp = l.find(' ', start);
    if (sp == std::string::npos) break;
    toks.push_back(l.substr(start, sp - start));
    start = sp + 1;
  }
  toks.push_back(l.substr(start));
  return toks;
}

// Child 0 is the constant and child k is nodes[k - 1] of SavedFile; var is a position in its
// names, not an index in the manager.
struct FileNode {
  uint32_t var;
  uint32_t child[2]; // else, then
  unsigned char mark[2];
};

struct FileRoot {
  uint32_t node;
  unsigned char mark;
  std::string name;
};

} // namespace

namespace {

// A saved file, read and checked.
struct SavedFile {
  std::vector<std::string> names; // the variables, top first
  std::vector<FileNode> nodes;    // nodes 1..N
  std::vector<FileRoot> roots;
};

void readHeader(Reader &r) {
  const std::string &l = r.next("the header \"quorl-bdd 1\"");
  if (l.compare(0, 10, "quorl-bdd ") != 0) r.fail("not a quorl-bdd file (expected \"quorl-bdd 1\")");
  if (l != kHeader) r.fail("unsupported version \"" + l.substr(10) + "\" (expected 1)");
}

std::vector<std::string> readVariables(Reader &r) {
  uint64_t nv = r.countLine("variables");
  std::vector<std::string> names;
  // The count is not yet backed by lines, so the reservation is capped at 65536; a longer list
  // grows as its names are read.
  names.reserve(static_cast<std::size_t>(std::min<uint64_t>(nv, 1u << 16)));
  std::unordered_map<std::string, long> seenAt;
  for (uint64_t i = 0; i < nv; ++i) {
    const std::string &name = r.next("a variable name");
    if (name == "1") r.fail("variable name \"1\" is reserved for the constant");
    // build hands the name over as a C string, which would end at the NUL and could match a
    // different variable.
    if (name.find('\0') != std::string::npos) r.fail("variable name contains a NUL byte");
    if (name.find('\r') != std::string::npos) r.fail("variable name contains a carriage return");
    auto [it, fresh] = seenAt.emplace(name, r.line());
    if (!fresh)
      r.fail("duplicate variable name \"" + name + "\" (first on line " +
             std::to_string(it->second) + ")");
    names.push_back(name);
  }
  return names;
}

// Node k: "<id> <var> <else> <emark> <then> <tmark>", its children earlier
// nodes below its variable.
FileNode readNode(Reader &r, uint64_t k, uint64_t nv, const std::vector<FileNode> &nodes) {
  static const char *const side[2] = {"else", "then"};
  const std::string &l = r.next("node " + std::to_string(k));
  std::vector<std::string> t = split(l, 7);
  if (t.size() != 6) r.fail("expected \"<id> <var> <else> <else-mark> <then> <then-mark>\"");
  uint64_t id = r.number(t[0], "node id", std::numeric_limits<uint64_t>::max() / 2);
  if (id != k) r.fail("node id " + t[0] + " out of sequence (expected " + std::to_string(k) + ")");
  FileNode n{};
  uint64_t var = r.number(t[1], "variable position", std::numeric_limits<uint32_t>::max());
  if (var >= nv)
    r.fail("variable position " + t[1] + " out of range (the file has " + std::to_string(nv) +
           " variables)");
  n.var = static_cast<uint32_t>(var);
  for (int s = 0; s < 2; ++s) {
    const std::string &ct = t[static_cast<std::size_t>(2 + 2 * s)];
    const std::string &mt = t[static_cast<std::size_t>(3 + 2 * s)];
    uint64_t c = r.number(ct, (std::string(side[s]) + " child").c_str(),
                          std::numeric_limits<uint64_t>::max() / 2);
    if (c >= k) r.fail(std::string(side[s]) + " child " + ct + " is not an earlier node");
    if (mt != "0" && mt != "1") r.fail(std::string(side[s]) + " mark \"" + mt + "\" is not 0 or 1");
    // c < k was checked above and nodes holds k - 1 entries, so the index is valid. The test is
    // strict: a child on the same variable is refused as well. The constant has no variable and
    // may follow any node.
    if (c != 0 && nodes[c - 1].var <= n.var)
      r.fail(std::string(side[s]) + " child " + ct + " is not below the node's variable");
    n.child[s] = static_cast<uint32_t>(c);
    n.mark[s] = mt == "1";
  }
  return n;
}

std::vector<FileRoot> readRoots(Reader &r, uint64_t nn) {
  uint64_t nr = r.countLine("roots");
  std::vector<FileRoot> roots;
  roots.reserve(static_cast<std::size_t>(std::min<uint64_t>(nr, 1u << 16)));
  for (uint64_t i = 0; i < nr; ++i) {
    const std::string &l = r.next("a root");
    std::vector<std::string> t = split(l, 3);
    if (t.size() < 2) r.fail("expected \"<node> <mark> <name>\"");
    uint64_t node = r.number(t[0], "root node", std::numeric_limits<uint64_t>::max() / 2);
    if (node > nn) r.fail("root node " + t[0] + " does not exist");
    if (t[1] != "0" && t[1] != "1") r.fail("root mark \"" + t[1] + "\" is not 0 or 1");
    if (t.size() > 2 && t[2].find('\r') != std::string::npos)
      r.fail("root name contains a carriage return");
    roots.push_back(FileRoot{static_cast<uint32_t>(node), static_cast<unsigned char>(t[1] == "1"),
                             t.size() > 2 ? t[2] : std::string()});
  }
  return roots;
}

SavedFile readFile(std::istream &is) {
  Reader r(is);
  SavedFile file;
  readHeader(r);
  file.names = readVariables(r);
  uint64_t nn = r.countLine("nodes");
  file.nodes.reserve(static_cast<std::size_t>(std::min<uint64_t>(nn, 1u << 20)));
  for (uint64_t k = 1; k <= nn; ++k) file.nodes.push_back(readNode(r, k, file.names.size(), file.nodes));
  file.roots = readRoots(r, nn);
  if (r.next("\"end\"") != "end") r.fail("expected \"end\"");
  if (!r.atEnd()) r.fail("trailing data after \"end\"");
  return file;
}

// Maps the file's variables onto the manager (creating the missing ones)
// and builds its nodes bottom-up.
std::vector<NamedBdd> build(const SavedFile &file) {
  std::vector<int32_t> index(file.names.size());
  for (std::size_t i = 0; i < file.names.size(); ++i)
    index[i] = Quorl_FoaTerminal(file.names[i].c_str()).p->v;
  // The file's order holds if its variables stand at strictly rising places in the manager: 0, 2,
  // 5 keeps it, 2, 0, 5 does not.
  bool sameOrder = true;
  for (std::size_t i = 1; i < index.size(); ++i)
    if (orderOf(index[i - 1]) >= orderOf(index[i])) sameOrder = false;

  std::vector<Quorl_Edge> built;
  built.reserve(file.nodes.size() + 1);
  // Putting the constant at index 0 makes built[id] right for each file number without an offset.
  built.push_back(quorl_termTrue);
  for (const FileNode &n : file.nodes) {
    innerPoint();
    Quorl_Edge lo = Quorl_TransferMark(built[n.child[0]], n.mark[0]);
    Quorl_Edge hi = Quorl_TransferMark(built[n.child[1]], n.mark[1]);
    int32_t v = index[n.var];
    // With the order kept, the children already lie below v and the node is made directly.
    // Otherwise a child may hold a variable above v, so ITE rebuilds the function in the manager's
    // order; note that it takes hi before lo.
    built.push_back(sameOrder ? Quorl_FoaNode(v, lo, hi)
                              : Quorl_ITE(quorlVariableTable.table[v].variable, hi, lo));
  }
  std::vector<NamedBdd> out;
  out.reserve(file.roots.size());
  for (const FileRoot &fr : file.roots)
    out.emplace_back(fr.name, Roots::adopt(Quorl_TransferMark(built[fr.node], fr.mark)));
  return out;
}

} // namespace

// The whole file is read and checked before anything is made.
std::vector<NamedBdd> load(std::istream &is) {
  const SavedFile file = readFile(is);
  safePoint();
  return budgeted([&] { return build(file); });
}

} // namespace quorl
