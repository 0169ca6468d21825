// reader.h - what the readers of netlist.h share beyond text.h: finishing a
// netlist (topological order, cycles) and building one from named
// statements. Internal to the readers.
#ifndef QUORL_TOOLS_NETLIST_READER_H
#define QUORL_TOOLS_NETLIST_READER_H

#include "netlist.h"
#include "text.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace quorl_netlist {

// Orders the nodes so that each follows its fan-ins (net.topological), and
// throws ParseError naming the first combinational cycle found. Iterative,
// so deep netlists cannot exhaust the stack.
void finishNetlist(Netlist &net);

// Builds a netlist from named statements (BENCH and BLIF): signals are made
// on first mention, defined once, and checked at the end.
class NamedBuilder {
public:
  NamedBuilder(const std::string &file, const char *format);

  // The node of a signal, made (undefined) on its first mention.
  int use(const std::string &name, int line);
  // Defines a signal; a second definition is an error.
  int define(const std::string &name, int line, Op op);
  Node &node(int id) { return net_.nodes[id]; }
  // Declares an output; the same output twice is an error.
  void output(const std::string &name, int line);
  // Checks that every signal is defined and finishes the netlist.
  Netlist finish();

private:
  Netlist net_;
  std::unordered_map<std::string, int> index_;
  std::vector<char> defined_;
  std::vector<int> firstUse_;
};

} // namespace quorl_netlist

#endif
