// witness.cpp - writing and replaying counterexamples.
#include "witness.h"

namespace quorl_cli {

using quorl_netlist::Netlist;

namespace {

std::string bits(const std::vector<char> &v) {
  std::string s;
  for (char b : v)
    s += b ? '1' : '0';
  return s + "\n";
}

} // namespace

std::string witnessText(const Trace &trace, std::size_t index) {
  std::string t = "1\nb" + std::to_string(index) + "\n" + bits(trace.initial);
  for (const std::vector<char> &in : trace.inputs)
    t += bits(in);
  return t + ".\n";
}

std::string verdictText(bool holds, std::size_t index) {
  return std::string(holds ? "0" : "2") + "\nb" + std::to_string(index) + "\n.\n";
}

std::string replayTrace(const Netlist &net, int property, const Trace &trace) {
  if (trace.initial.size() != net.latches.size() || trace.inputs.empty())
    return "the witness has the wrong shape";
  std::vector<uint64_t> state(net.latches.size());
  for (size_t k = 0; k < net.latches.size(); ++k) {
    const int reset = net.latches[k].reset;
    if (reset >= 0 && trace.initial[k] != reset)
      return "latch " + net.latches[k].name + " does not start at its reset value";
    state[k] = trace.initial[k] ? 1 : 0;
  }
  const size_t last = trace.inputs.size() - 1;
  for (size_t t = 0; t <= last; ++t) {
    const std::vector<char> &in = trace.inputs[t];
    if (in.size() != net.inputs.size())
      return "step " + std::to_string(t) + " has the wrong number of inputs";
    std::vector<uint64_t> words;
    for (char b : in)
      words.push_back(b ? 1 : 0);
    const std::vector<uint64_t> value = quorl_netlist::simulateState(net, words, state);
    for (const quorl_netlist::Output &c : net.constraints)
      if (!(value[static_cast<size_t>(c.node)] & 1))
        return "constraint " + c.name + " is false in step " + std::to_string(t);
    const bool bad = value[static_cast<size_t>(property)] & 1;
    if (bad != (t == last))
      return bad ? "the property fails already in step " + std::to_string(t)
                 : "the property does not fail in the last step, " + std::to_string(t);
    for (size_t k = 0; k < net.latches.size(); ++k)
      state[k] = value[static_cast<size_t>(net.latches[k].next)] & 1;
  }
  return "";
}

} // namespace quorl_cli
