// dump and load: pictures through Graphviz, the library's own text format
// ("quorl-bdd 1", described in quorl.hpp) and dd's JSON format (json.cpp).
//
// The library stores a BDD object's variables under the object's prefix; the
// files hold the user's names. So dump takes the prefix off the variable
// lines of the saved text and off the node labels of the DOT text, and load
// puts the loading object's prefix on the variable lines before the C++
// layer reads them. Both edits keep every line where it was, so the loader's
// "line L" messages still point into the file.
#include "pyquorl.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <unordered_set>

namespace pyquorl {

namespace {

const char *const kFormats[] = {"dot", "svg", "png", "pdf", "quorl", "json"};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The file type: the one given, or the file name's extension.
std::string fileType(const std::string &filename, const py::object &filetype) {
  std::string type;
  if (!filetype.is_none()) {
    type = lower(filetype.cast<std::string>());
  } else {
    std::size_t dot = filename.rfind('.');
    std::size_t slash = filename.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      type = lower(filename.substr(dot + 1));
  }
  for (const char *f : kFormats)
    if (type == f) return type;
  throw std::invalid_argument("dump: unknown file type \"" + type + "\" of \"" + filename +
                              "\" (known: dot, svg, png, pdf, quorl, json)");
}

// Every live function of the space, each distinct one once, oldest first.
std::vector<quorl::NamedBdd> liveFunctions(Space &space, bool picture) {
  std::vector<quorl::NamedBdd> out;
  std::unordered_set<std::uintptr_t> seen; // node address | mark
  for (Space::Link *l = space.functions.prev; l != &space.functions; l = l->prev) {
    const quorl::Bdd &f = static_cast<Function *>(l)->live();
    if (!seen.insert(reinterpret_cast<std::uintptr_t>(f.edge().p) | f.edge().mark).second) continue;
    out.emplace_back(picture ? std::to_string(out.size()) : std::string(), f);
  }
  return out;
}

// The roots: a dict of names to functions, or a sequence of functions
// (named by their positions in pictures, unnamed in saved files); None
// for every live function.
std::vector<quorl::NamedBdd> rootsOf(Space &space, const py::object &roots, bool picture) {
  if (roots.is_none()) return liveFunctions(space, picture);
  std::vector<quorl::NamedBdd> out;
  auto add = [&](std::string name, const py::handle &u) {
    const Function &fn = functionArg(u, "dump", "a root");
    ofSpace(space, fn, "dump");
    if (name.find('\n') != std::string::npos || name.find('\r') != std::string::npos)
      throw std::invalid_argument("dump: a root name cannot contain a line break");
    out.emplace_back(std::move(name), fn.live());
  };
  if (py::isinstance<py::dict>(roots)) {
    for (auto [k, u] : roots.cast<py::dict>()) {
      if (!py::isinstance<py::str>(k)) throw py::type_error("dump: root names must be str");
      add(k.cast<std::string>(), u);
    }
  } else {
    std::size_t i = 0;
    for (py::handle u : py::iter(roots)) add(picture ? std::to_string(i++) : std::string(), u);
  }
  return out;
}

std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// The line "variables V" of a saved file: V, or -1 when the line is not one.
long variableCount(const std::string &line) {
  const std::string key = "variables ";
  if (line.compare(0, key.size(), key) != 0 || line.size() == key.size() || line.size() > key.size() + 9)
    return -1;
  for (std::size_t i = key.size(); i < line.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return -1;
  return std::stol(line.substr(key.size()));
}

// Applies edit to the variable lines of a saved text (lines 3 .. 2 + V).
template <class Edit> std::string editVariableLines(const std::string &text, Edit edit) {
  std::vector<std::string> lines = splitLines(text);
  long v = lines.size() >= 2 ? variableCount(lines[1]) : -1;
  for (long i = 0; i < v && static_cast<std::size_t>(i) + 2 < lines.size(); ++i)
    edit(lines[static_cast<std::size_t>(i) + 2]);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size() || (!text.empty() && text.back() == '\n')) out += '\n';
  }
  return out;
}

std::string savedText(Space &space, const std::vector<quorl::NamedBdd> &roots) {
  std::vector<quorl::Bdd> fs;
  for (const auto &r : roots) fs.push_back(r.second);
  for (int v : quorl::support(fs)) {
    const std::string &name = space.nameOf(v);
    if (name.find('\n') != std::string::npos || name.find('\r') != std::string::npos)
      throw std::invalid_argument("dump: the variable name \"" + name +
                                  "\" contains a line break, which the file format cannot hold");
  }
  std::ostringstream os;
  quorl::save(os, roots);
  const std::size_t cut = space.prefix.size();
  return editVariableLines(os.str(), [cut](std::string &line) { line.erase(0, cut); });
}

std::string dotText(Space &space, const std::vector<quorl::NamedBdd> &roots) {
  // The nodes are labelled with the names the space gave, without the
  // library's prefix.
  std::vector<quorl::Bdd> fs;
  for (const auto &r : roots) fs.push_back(r.second);
  quorl::DotOptions options;
  for (int v : quorl::support(fs)) {
    if (options.labels.size() <= static_cast<std::size_t>(v)) options.labels.resize(static_cast<std::size_t>(v) + 1);
    options.labels[static_cast<std::size_t>(v)] = space.nameOf(v);
  }
  std::ostringstream os;
  quorl::write_dot(os, roots, options);
  return os.str();
}

void writeFile(const std::string &filename, const std::string &text) {
  py::object f = py::module_::import("builtins").attr("open")(filename, "wb");
  py::object close = f.attr("close");
  try {
    f.attr("write")(py::bytes(text));
  } catch (...) {
    close();
    throw;
  }
  close();
}

void runDot(const std::string &type, const std::string &filename, const std::string &text) {
  py::object dot = py::module_::import("shutil").attr("which")("dot");
  if (dot.is_none()) {
    std::string why = "dump: writing a ." + type +
                      " file needs Graphviz's dot program, which is not on PATH "
                      "(install Graphviz, or dump to a .dot file)";
    PyErr_SetString(PyExc_FileNotFoundError, why.c_str());
    throw py::error_already_set();
  }
  py::object run = py::module_::import("subprocess").attr("run");
  py::list args;
  args.append(dot);
  args.append("-T" + type);
  args.append("-o");
  args.append(filename);
  py::object r = run(args, py::arg("input") = py::bytes(text), py::arg("capture_output") = true);
  if (r.attr("returncode").cast<int>() != 0)
    throw std::runtime_error("dump: dot failed: " +
                             r.attr("stderr").attr("decode")("utf-8", "replace").cast<std::string>());
}

// A file in dd's JSON format: the extension .json, or text that starts
// with "{" (a saved file starts with "quorl-bdd").
bool isJson(const std::string &filename, const std::string &text) {
  std::size_t dot = filename.rfind('.');
  if (dot != std::string::npos && filename.find('/', dot) == std::string::npos &&
      lower(filename.substr(dot + 1)) == "json")
    return true;
  std::size_t i = text.find_first_not_of(" \t\r\n");
  return i != std::string::npos && text[i] == '{';
}

// The names a saved file brings become Python strings: refuse a file whose
// text is not UTF-8, naming the first line that is not.
void requireUtf8(const std::string &filename, const std::string &text) {
  long line = 1;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\n') ++line;
    std::size_t n = utf8Length(text, i);
    if (n == 0)
      throw std::invalid_argument(filename + ": line " + std::to_string(line) +
                                  ": not UTF-8 text (names must be UTF-8)");
    i += n;
  }
}

} // namespace

std::size_t utf8Length(const std::string &s, std::size_t i) {
  auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  auto cont = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  const unsigned c = byte(i);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned d = byte(i + 1);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return 0; // overlong, surrogate
    return cont(i + 1) && cont(i + 2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned d = byte(i + 1);
    if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90)) return 0; // overlong, beyond U+10FFFF
    return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

void dump(Space &space, const py::object &filename, const py::object &roots,
          const py::object &filetype) {
  std::string name = py::module_::import("os").attr("fspath")(filename).cast<std::string>();
  std::string type = fileType(name, filetype);
  std::vector<quorl::NamedBdd> rs = rootsOf(space, roots, type != "quorl" && type != "json");
  if (type == "quorl") {
    writeFile(name, savedText(space, rs));
  } else if (type == "json") {
    writeFile(name, jsonText(space, rs, py::isinstance<py::dict>(roots)));
  } else if (type == "dot") {
    writeFile(name, dotText(space, rs));
  } else {
    runDot(type, name, dotText(space, rs));
  }
}

py::object load(const py::object &self, Space &space, const py::object &filename) {
  std::string name = py::module_::import("os").attr("fspath")(filename).cast<std::string>();
  py::object f = py::module_::import("builtins").attr("open")(name, "rb");
  std::string text = f.attr("read")().cast<std::string>();
  f.attr("close")();
  if (isJson(name, text)) return loadJson(self, space, name, text);
  requireUtf8(name, text);

  std::vector<std::string> fileVars;
  text = editVariableLines(text, [&](std::string &line) {
    fileVars.push_back(line);
    line.insert(0, space.prefix);
  });
  std::istringstream is(text);
  std::vector<quorl::NamedBdd> roots;
  try {
    roots = quorl::load(is);
  } catch (const quorl::LoadError &e) {
    // A fault that quotes a variable name quotes it with the prefix.
    std::string fault = e.fault();
    const std::string quoted = "\"" + space.prefix;
    for (std::size_t at = fault.find(quoted); at != std::string::npos; at = fault.find(quoted, at + 1))
      fault.erase(at + 1, space.prefix.size());
    throw std::invalid_argument(name + ": line " + std::to_string(e.line()) + ": " + fault);
  }
  // The variables the file brought are the library's now: declare them, in
  // the file's order, which is the order load made them in.
  for (const std::string &v : fileVars) space.declare(v);

  std::unordered_set<std::string> names;
  bool named = true;
  for (const auto &r : roots) named = named && !r.first.empty() && names.insert(r.first).second;
  if (named) {
    py::dict byName;
    for (const auto &[rootName, f0] : roots) byName[py::str(rootName)] = wrap(self, &space, f0);
    return byName;
  }
  py::list list;
  for (const auto &r : roots) list.append(wrap(self, &space, r.second));
  return list;
}

} // namespace pyquorl
