// ordering.cpp - order files, the manager's reordering, its report lines,
// and the final order written out.
#include "ordering.h"

#include "report.h"
#include "status.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <unordered_map>

namespace quorl_cli {

namespace {

using quorl_netlist::ParseError;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The words of a line, up to a '#'.
std::vector<std::string> wordsOf(const std::string &line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == '#') break;
    if (isBlank(c)) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A name between quotes for a message: at most 60 bytes of it, control
// bytes (NUL too) as \xNN, so that nothing reaches the terminal raw.
std::string quoted(const std::string &name) {
  const std::string cut = name.size() > 60 ? name.substr(0, 57) : name;
  std::string shown;
  for (unsigned char c : cut) {
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return "'" + shown + (cut.size() < name.size() ? "..." : "") + "'";
}

// "input" for "inputs", "input or latch" for "inputs and latches".
std::string singularOf(const std::string &what) {
  if (what == "inputs and latches")
    return "input or latch";
  return !what.empty() && what.back() == 's' ? what.substr(0, what.size() - 1) : what;
}

} // namespace

std::vector<int> orderOfFile(const Options &o, const std::vector<std::string> &names,
                             const char *what) {
  std::vector<std::string> omitted;
  std::vector<int> order = orderFromFile(o.orderFile, names, omitted, singularOf(what));
  if (!omitted.empty() && !o.quiet)
    std::cerr << "quorl: warning: " << o.orderFile << " lists " << names.size() - omitted.size()
              << " of the " << names.size() << " " << what << "; the others go below them in "
              << "declared order: " << nameList(omitted) << "\n";
  return order;
}

std::vector<std::string> namesOfInputs(const quorl_netlist::Netlist &net) {
  std::vector<std::string> names;
  for (int id : net.inputs) names.push_back(net.nodes[static_cast<size_t>(id)].name);
  return names;
}

std::vector<std::string> namesOfVariables(const quorl_netlist::Cnf &cnf) {
  std::vector<std::string> names;
  for (int v = 1; v <= cnf.numVars; ++v) names.push_back(std::to_string(v));
  return names;
}

std::vector<int> inputOrder(const quorl_netlist::Netlist &net, Order order) {
  if (order == Order::DepthFirst) {
    std::vector<int> roots;
    for (const quorl_netlist::Output &o : net.outputs) roots.push_back(o.node);
    return quorl_netlist::depthFirstOrder(net, roots, false);
  }
  std::vector<int> declared(net.inputs.size());
  for (size_t k = 0; k < declared.size(); ++k) declared[k] = static_cast<int>(k);
  return declared;
}

std::vector<int> cnfOrder(const quorl_netlist::Cnf &cnf, Order order) {
  std::vector<int> vars;
  std::vector<char> seen(static_cast<size_t>(cnf.numVars) + 1, 0);
  if (order == Order::DepthFirst)
    for (const std::vector<int> &clause : cnf.clauses)
      for (int lit : clause) {
        int v = lit > 0 ? lit : -lit;
        if (!seen[v]) {
          seen[v] = 1;
          vars.push_back(v);
        }
      }
  for (int v = 1; v <= cnf.numVars; ++v)
    if (!seen[v])
      vars.push_back(v);
  return vars;
}


std::vector<int> orderFromFile(const std::string &path, const std::vector<std::string> &names,
                               std::vector<std::string> &omitted, const std::string &singular) {
  std::string text = quorl_netlist::readFile(path);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // Every entry of a name, in order, and how many of them are placed.
  std::unordered_map<std::string, std::vector<int>> entries;
  for (size_t k = 0; k < names.size(); ++k) entries[names[k]].push_back(static_cast<int>(k));
  std::unordered_map<std::string, size_t> placed;
  std::vector<int> listedAt(names.size(), 0); // the line that lists each, 0: none
  std::vector<int> order;
  int line = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    ++line;
    const std::vector<std::string> words = wordsOf(text.substr(at, end - at));
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (words.empty()) continue;
    if (words.size() > 1)
      throw ParseError(path, line, "one name a line, not " + std::to_string(words.size()) +
                                       " (" + quoted(words[0]) + ", " + quoted(words[1]) +
                                       (words.size() > 2 ? ", ..." : "") + ")");
    auto it = entries.find(words[0]);
    if (it == entries.end()) {
      std::string hint;
      if (singular == "variable")
        hint = names.empty() ? " (the formula has no variables)"
                             : " (the variables are 1 to " + std::to_string(names.size()) + ")";
      throw ParseError(path, line, "no " + singular + " named " + quoted(words[0]) + hint);
    }
    size_t &next = placed[words[0]];
    if (next == it->second.size()) {
      const size_t first = static_cast<size_t>(it->second[0]);
      throw ParseError(path, line, quoted(words[0]) + " is listed twice (first on line " +
                                       std::to_string(listedAt[first]) + ")");
    }
    const size_t k = static_cast<size_t>(it->second[next++]);
    listedAt[k] = line;
    order.push_back(static_cast<int>(k));
  }
  for (size_t k = 0; k < names.size(); ++k)
    if (!listedAt[k]) {
      omitted.push_back(names[k]);
      order.push_back(static_cast<int>(k));
    }
  return order;
}

std::vector<int> inputOrder(const quorl_netlist::Netlist &net, const Options &o) {
  if (o.order == Order::FromFile) return orderOfFile(o, namesOfInputs(net), "inputs");
  return inputOrder(net, o.order);
}

std::vector<int> cnfOrder(const quorl_netlist::Cnf &cnf, const Options &o) {
  if (o.order != Order::FromFile) return cnfOrder(cnf, o.order);
  std::vector<int> order;
  for (int k : orderOfFile(o, namesOfVariables(cnf), "variables")) order.push_back(k + 1);
  return order;
}

void finishReordering(const Options &o, const std::vector<quorl::Bdd> &diagrams) {
  if (o.reorder == Reorder::None) return;
  const quorl::ReorderStats s = quorl::reorder_stats();
  if (s.reorderings == 0 && o.reorder == Reorder::Default) return;
  if (s.reorderings > 0 && s.sizeAfter == static_cast<int64_t>(quorl::node_count(diagrams)))
    return; // the latest reordering had these diagrams alone, as they are
  quorl::reorder(quorl::ReorderMethod::Converge);
}

namespace {

// Whether the report tells of reordering: when it was asked for, or on by
// default and some happened.
bool reported(const Options &o) {
  if (o.reorder == Reorder::None) return false;
  return o.reorder != Reorder::Default || quorl::reorder_stats().reorderings > 0;
}

const char *methodName(const Options &o) {
  switch (o.reorder) {
  case Reorder::None: return "none";
  case Reorder::Converge: return "converge";
  case Reorder::Default:
  case Reorder::Sift: break;
  }
  return "sift";
}

} // namespace

std::string reorderText(const Options &o, std::size_t nodes) {
  if (!reported(o)) return "";
  const quorl::ReorderStats s = quorl::reorder_stats();
  return fmt("reordering: %s, %s in %.3f s (%s); %s in the final order\n", methodName(o),
             plural(s.reorderings, "reordering", "reorderings").c_str(), s.seconds,
             plural(static_cast<long long>(s.swaps), "swap", "swaps").c_str(),
             plural(static_cast<long long>(nodes), "node", "nodes").c_str());
}

void addReorderJson(const Options &o, std::size_t nodes, Json &j) {
  if (!reported(o)) return;
  const quorl::ReorderStats s = quorl::reorder_stats();
  Json r = Json::object();
  r.set("method", Json::string(methodName(o)));
  r.set("reorderings", Json::number(static_cast<long long>(s.reorderings)));
  r.set("seconds", Json::digits(fmt("%.6f", s.seconds)));
  r.set("swaps", Json::number(static_cast<long long>(s.swaps)));
  r.set("final_nodes", Json::number(static_cast<long long>(nodes)));
  j.set("reordering", r);
}

std::vector<int> positionsInOrder(const std::vector<quorl::Bdd> &vars) {
  std::vector<int> positions;
  for (size_t k = 0; k < vars.size(); ++k) positions.push_back(static_cast<int>(k));
  std::sort(positions.begin(), positions.end(), [&vars](int a, int b) {
    return vars[static_cast<size_t>(a)].top_order() < vars[static_cast<size_t>(b)].top_order();
  });
  return positions;
}

void writeOrder(const std::string &path, const std::string &of, const std::vector<int> &positions,
                const std::vector<std::string> &names) {
  std::string text = "# variable order of " + of + ", top first\n";
  for (int k : positions) text += names[static_cast<size_t>(k)] + "\n";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << text;
  out.close();
  if (!out) throw ToolError("--write-order: cannot write " + path + ": " + std::strerror(errno));
}

} // namespace quorl_cli
