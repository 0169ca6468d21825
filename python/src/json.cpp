// The JSON format of the dd package, both ways.
//
// One JSON object: "level_of_var" maps each variable name to its level (0 to
// V - 1, each once), "roots" holds the roots (a list, or an object of names
// to roots), and every other key is a node id (a positive integer, as a
// string) with the value [level, low, high]. A reference is k (node k), -k
// (its complement), or the strings "T" and "F" for the constants. Nodes come
// after the nodes they refer to, and each is in its regular form: its high
// edge is not complemented (the form of this library's nodes, whose then
// edge never carries a mark).
//
// The reader is a small parser of exactly that shape (no recursion, so no
// nesting can exhaust the stack); every fault is reported with its line.
#include "pyquorl.hpp"

#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace pyquorl {

namespace {

// --- Writing -------------------------------------------------------------------------

void putString(std::string &out, const std::string &s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Numbers the regular nodes below the roots children first (else side
// first), with an explicit stack.
class Numbering {
public:
  const std::vector<const Quorl_Node *> &nodes() const { return nodes_; }

  void visit(const Quorl_Node *root) {
    if (seen(root)) return;
    stack_.push_back({root, false});
    while (!stack_.empty()) {
      auto [p, expanded] = stack_.back();
      if (expanded) {
        stack_.pop_back();
        if (!id_.count(p)) {
          nodes_.push_back(p);
          id_[p] = static_cast<int64_t>(nodes_.size());
        }
        continue;
      }
      stack_.back().second = true;
      for (const Quorl_Node *c : {p->thenEdge.p, p->elseEdge.p})
        if (!seen(c)) stack_.push_back({c, false});
    }
  }

  // A reference to an edge: "T", "F", k or -k.
  void put(std::string &out, Quorl_Edge e) const {
    if (e.p == quorl_termTrue.p) {
      out += e.mark ? "\"F\"" : "\"T\"";
      return;
    }
    if (e.mark) out += '-';
    out += std::to_string(id_.at(e.p));
  }

private:
  bool seen(const Quorl_Node *p) const { return p == quorl_termTrue.p || id_.count(p); }

  std::unordered_map<const Quorl_Node *, int64_t> id_;
  std::vector<const Quorl_Node *> nodes_;
  std::vector<std::pair<const Quorl_Node *, bool>> stack_;
};

} // namespace

std::string jsonText(Space &space, const std::vector<quorl::NamedBdd> &roots, bool named) {
  Numbering num;
  for (const auto &r : roots) num.visit(r.second.edge().p);
  std::string out = "{\n\"level_of_var\": {";
  const std::vector<int32_t> byLevel = space.indicesByLevel();
  for (std::size_t l = 0; l < byLevel.size(); ++l) {
    if (l) out += ", ";
    putString(out, space.nameOf(byLevel[l]));
    out += ": " + std::to_string(l);
  }
  out += named ? "},\n\"roots\": {" : "},\n\"roots\": [";
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (i) out += ", ";
    if (named) {
      putString(out, roots[i].first);
      out += ": ";
    }
    num.put(out, roots[i].second.edge());
  }
  out += named ? "}" : "]";
  int64_t k = 0;
  for (const Quorl_Node *p : num.nodes()) {
    out += ",\n\"" + std::to_string(++k) + "\": [" + std::to_string(space.levelOfIndex(p->v)) + ", ";
    num.put(out, p->elseEdge);
    out += ", ";
    num.put(out, p->thenEdge);
    out += "]";
  }
  out += "\n}\n";
  return out;
}

namespace {

// --- Reading -------------------------------------------------------------------------

struct Fault {
  long line;
  std::string what;
};

// A reference of the file: a node id (negative: its complement), or a
// constant.
struct Ref {
  enum Kind { Node, True, False } kind = Node;
  int64_t id = 0;
  long line = 0;
};

struct FileNode {
  int64_t id;
  int64_t level;
  Ref low, high;
  long line;
};

struct Parsed {
  struct Level {
    std::string name;
    int64_t level;
    long line;
  };
  std::vector<Level> levels;
  bool haveLevels = false, haveRoots = false, namedRoots = false;
  std::vector<std::pair<std::string, Ref>> roots;
  std::vector<FileNode> nodes;
};

class Reader {
public:
  explicit Reader(const std::string &text) : s_(text) {}

  Parsed parse() {
    Parsed out;
    expect('{', "a JSON object");
    std::unordered_set<std::string> keys;
    if (!take('}')) {
      do {
        const long line = (skipSpace(), line_);
        std::string key = string("a key in quotes");
        if (!keys.insert(key).second) fail(line, "the key \"" + key + "\" appears twice");
        expect(':', "\":\"");
        member(out, key, line);
      } while (take(','));
      expect('}', "\",\" or \"}\"");
    }
    skipSpace();
    if (i_ != s_.size()) fail(line_, "text after the JSON object");
    if (!out.haveLevels) fail(line_, "no \"level_of_var\"");
    if (!out.haveRoots) fail(line_, "no \"roots\"");
    return out;
  }

  [[noreturn]] static void fail(long line, const std::string &what) { throw Fault{line, what}; }

private:
  void member(Parsed &out, const std::string &key, long line) {
    if (key == "level_of_var") {
      out.haveLevels = true;
      expect('{', "an object of variable names to levels");
      if (take('}')) return;
      do {
        const long at = (skipSpace(), line_);
        std::string name = string("a variable name in quotes");
        expect(':', "\":\"");
        out.levels.push_back({std::move(name), integer("a level"), at});
      } while (take(','));
      expect('}', "\",\" or \"}\"");
    } else if (key == "roots") {
      out.haveRoots = true;
      out.namedRoots = peek() == '{';
      if (!take(out.namedRoots ? '{' : '[')) fail(line_, "expected a list or an object of roots");
      const char close = out.namedRoots ? '}' : ']';
      if (take(close)) return;
      std::unordered_set<std::string> names;
      do {
        std::string name;
        if (out.namedRoots) {
          const long at = (skipSpace(), line_);
          name = string("a root name in quotes");
          if (!names.insert(name).second) fail(at, "the root \"" + name + "\" appears twice");
          expect(':', "\":\"");
        }
        out.roots.emplace_back(std::move(name), ref());
      } while (take(','));
      expect(close, out.namedRoots ? "\",\" or \"}\"" : "\",\" or \"]\"");
    } else {
      FileNode n{nodeId(key, line), 0, {}, {}, line};
      expect('[', "a node [level, low, high]");
      n.level = integer("a level");
      expect(',', "\",\"");
      n.low = ref();
      expect(',', "\",\"");
      n.high = ref();
      expect(']', "\"]\" after [level, low, high]");
      out.nodes.push_back(n);
    }
  }

  static int64_t nodeId(const std::string &key, long line) {
    bool digits = !key.empty() && key[0] != '0' && key.size() <= 19;
    for (char c : key) digits = digits && c >= '0' && c <= '9';
    if (!digits || (key.size() == 19 && key > "9223372036854775807"))
      fail(line, "the key \"" + key + "\" is not a node id (a positive integer below 2^63) "
                 "nor \"level_of_var\" or \"roots\"");
    return std::stoll(key);
  }

  // --- Tokens ---
  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) {
      if (s_[i_] == '\n') ++line_;
      ++i_;
    }
  }
  char peek() {
    skipSpace();
    return i_ < s_.size() ? s_[i_] : '\0';
  }
  bool take(char c) {
    if (peek() != c || i_ >= s_.size()) return false;
    ++i_;
    return true;
  }
  void expect(char c, const char *what) {
    if (!take(c)) fail(line_, std::string("expected ") + what + ", found " + found());
  }
  std::string found() {
    skipSpace();
    if (i_ >= s_.size()) return "the end of the file";
    const unsigned char c = static_cast<unsigned char>(s_[i_]);
    if (c < 0x20 || c >= 0x7f) return "a byte " + std::to_string(c);
    return "\"" + std::string(1, s_[i_]) + "\"";
  }

  int64_t integer(const char *what) {
    skipSpace();
    const long line = line_;
    std::size_t start = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    std::size_t digits = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    const std::size_t n = i_ - digits;
    if (n == 0) {
      i_ = start;
      fail(line, std::string("expected ") + what + " (an integer), found " + found());
    }
    if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
      fail(line, std::string("expected ") + what + " (an integer), found a number with a fraction or exponent");
    if (n > 1 && s_[digits] == '0') fail(line, "a number with a leading zero");
    const std::string text = s_.substr(digits, n);
    if (n > 19 || (n == 19 && text > "9223372036854775807"))
      fail(line, std::string(what) + " " + (start == digits ? "" : "-") +
                     (n > 30 ? text.substr(0, 30) + "..." : text) + " is out of range");
    int64_t v = std::stoll(text);
    return start == digits ? v : -v;
  }

  Ref ref() {
    Ref r;
    r.line = (skipSpace(), line_);
    if (peek() == '"') {
      std::string s = string("a reference");
      if (s == "T") r.kind = Ref::True;
      else if (s == "F") r.kind = Ref::False;
      else fail(r.line, "the reference \"" + s + "\" is neither a node id nor \"T\" or \"F\"");
      return r;
    }
    r.id = integer("a reference");
    if (r.id == 0) fail(r.line, "0 is not a reference (node ids are positive; \"T\" and \"F\" are the constants)");
    return r;
  }

  std::string string(const char *what) {
    if (peek() != '"') fail(line_, std::string("expected ") + what + ", found " + found());
    const long line = line_;
    ++i_;
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) fail(line, "a string that does not end");
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') break;
      if (c < 0x20) fail(line_, "a control character in a string");
      if (c == '\\') {
        escape(out);
        continue;
      }
      const std::size_t n = utf8Length(s_, i_);
      if (n == 0) fail(line_, "a string that is not UTF-8 text");
      out.append(s_, i_, n);
      i_ += n;
    }
    ++i_;
    return out;
  }

  void escape(std::string &out) {
    if (++i_ >= s_.size()) fail(line_, "a string that does not end");
    const char c = s_[i_++];
    switch (c) {
    case '"': out += '"'; return;
    case '\\': out += '\\'; return;
    case '/': out += '/'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'n': out += '\n'; return;
    case 'r': out += '\r'; return;
    case 't': out += '\t'; return;
    case 'u': break;
    default: fail(line_, std::string("an unknown escape \\") + c + " in a string");
    }
    uint32_t cp = hex4();
    if (cp >= 0xD800 && cp < 0xDC00) {
      if (s_.compare(i_, 2, "\\u") != 0) fail(line_, "a lone surrogate \\u escape in a string");
      i_ += 2;
      const uint32_t lo = hex4();
      if (lo < 0xDC00 || lo >= 0xE000) fail(line_, "a lone surrogate \\u escape in a string");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
    } else if (cp >= 0xDC00 && cp < 0xE000) {
      fail(line_, "a lone surrogate \\u escape in a string");
    }
    putUtf8(out, cp);
  }

  uint32_t hex4() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k, ++i_) {
      const char c = i_ < s_.size() ? s_[i_] : '\0';
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) fail(line_, "a \\u escape without four hexadecimal digits");
      v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
  }

  static void putUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  const std::string &s_;
  std::size_t i_ = 0;
  long line_ = 1;
};

// The file's variables, level 0 first, checked.
std::vector<std::string> fileOrder(const Parsed &p) {
  const std::size_t v = p.levels.size();
  std::vector<std::string> byLevel(v);
  std::vector<bool> taken(v, false);
  std::unordered_set<std::string> names;
  for (const auto &[name, level, line] : p.levels) {
    if (!names.insert(name).second)
      Reader::fail(line, "the variable \"" + name + "\" appears twice in \"level_of_var\"");
    if (level < 0 || static_cast<std::size_t>(level) >= v || taken[static_cast<std::size_t>(level)])
      Reader::fail(line, "\"level_of_var\" must give its " + std::to_string(v) +
                             " variables the levels 0 to " + std::to_string(static_cast<long long>(v) - 1) +
                             ", each once (\"" + name + "\": " + std::to_string(level) + ")");
    if (name.find('\0') != std::string::npos) Reader::fail(line, "a variable name with a NUL character");
    taken[static_cast<std::size_t>(level)] = true;
    byLevel[static_cast<std::size_t>(level)] = name;
  }
  return byLevel;
}

// Checks every node against the levels and the nodes before it; the index
// of each node id in p.nodes.
std::unordered_map<int64_t, std::size_t> checkNodes(const Parsed &p, std::size_t nvars) {
  std::unordered_map<int64_t, std::size_t> at;
  auto levelOf = [&](const Ref &r, const std::string &who) -> int64_t {
    if (r.kind != Ref::Node) return static_cast<int64_t>(nvars);
    auto it = at.find(r.id < 0 ? -r.id : r.id);
    if (it == at.end())
      Reader::fail(r.line, who + " refers to node " + std::to_string(r.id < 0 ? -r.id : r.id) +
                               ", which is not defined before it");
    return p.nodes[it->second].level;
  };
  for (std::size_t i = 0; i < p.nodes.size(); ++i) {
    const FileNode &n = p.nodes[i];
    const std::string name = "node " + std::to_string(n.id);
    if (n.level < 0 || static_cast<std::size_t>(n.level) >= nvars)
      Reader::fail(n.line, name + " has the level " + std::to_string(n.level) + ", outside 0 to " +
                               std::to_string(static_cast<long long>(nvars) - 1));
    if (levelOf(n.low, name) <= n.level || levelOf(n.high, name) <= n.level)
      Reader::fail(n.line, name + " has a successor that is not below its level");
    if (n.high.kind == Ref::False || (n.high.kind == Ref::Node && n.high.id < 0))
      Reader::fail(n.line, name + " has a complemented high edge (a node must be in its regular form)");
    if (n.low.kind == n.high.kind && n.low.id == n.high.id)
      Reader::fail(n.line, name + " has equal low and high edges");
    at[n.id] = i;
  }
  for (const auto &[name, r] : p.roots)
    if (r.kind == Ref::Node && !at.count(r.id < 0 ? -r.id : r.id))
      Reader::fail(r.line, "a root refers to node " + std::to_string(r.id < 0 ? -r.id : r.id) +
                               ", which the file does not define");
  return at;
}

} // namespace

py::object loadJson(const py::object &self, Space &space, const std::string &filename,
                    const std::string &text) {
  Parsed p;
  std::vector<std::string> order;
  std::unordered_map<int64_t, std::size_t> at;
  try {
    p = Reader(text).parse();
    order = fileOrder(p);
    at = checkNodes(p, order.size());
  } catch (const Fault &f) {
    throw std::invalid_argument(filename + ": line " + std::to_string(f.line) + ": " + f.what);
  }
  // The file's variables that are new are declared below the others, in
  // the file's order; each node is ite(variable, high, low), which is the
  // same node when the orders agree and the same function when they do not.
  for (const std::string &v : order) space.declare(v);
  std::vector<quorl::Bdd> vars;
  for (const std::string &v : order) vars.push_back(space.var(v));
  std::vector<quorl::Bdd> built;
  built.reserve(p.nodes.size());
  auto edge = [&](const Ref &r) {
    if (r.kind != Ref::Node) return quorl::constant(r.kind == Ref::True);
    const quorl::Bdd &f = built[at.at(r.id < 0 ? -r.id : r.id)];
    return r.id < 0 ? ~f : f;
  };
  for (const FileNode &n : p.nodes)
    built.push_back(quorl::ite(vars[static_cast<std::size_t>(n.level)], edge(n.high), edge(n.low)));
  if (p.namedRoots) {
    py::dict out;
    for (const auto &[name, r] : p.roots) out[py::str(name)] = wrap(self, &space, edge(r));
    return out;
  }
  py::list out;
  for (const auto &r : p.roots) out.append(wrap(self, &space, edge(r.second)));
  return out;
}

} // namespace pyquorl
