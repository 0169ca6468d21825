// conjunction.h - the diagram of a property of an and-inverter graph, built
// in one of two ways that can each be stopped by a budget and resumed where
// they stopped:
//
//   * plainly, gate by gate in the order of the circuit;
//   * as a conjunction under a care set: the conjuncts of the property's AND
//     tree one at a time, the smallest cone first, every AND gate of the
//     later ones restricted to the states and inputs where the earlier ones
//     hold. A comparison of an arithmetic result with a constant (a product
//     equal to a prime, say) builds well so: its low bits, cheap, leave few
//     candidates, and the diagrams of the high bits restricted to those
//     stay small, where built plainly they would not fit in any memory. A
//     conjunction of comparisons of two computed values builds far worse.
//
// Neither way can tell in advance which is the better one, so the check
// gives them turns.
#ifndef QUORL_TOOLS_QUORL_CONJUNCTION_H
#define QUORL_TOOLS_QUORL_CONJUNCTION_H

#include "netlist.h"

#include <quorl.hpp>

#include <cstddef>
#include <functional>
#include <vector>

namespace quorl_cli {

// The cones of the nodes of a netlist, and its and-inverter gates.
class Cones {
public:
  explicit Cones(const quorl_netlist::Netlist &net);

  // The leaves of the AND tree below top: every AND node reached through AND
  // nodes alone belongs to the tree, the other nodes are its leaves.
  std::vector<int> conjuncts(int top);
  // The nodes of the cone of v, each after its fan-ins; false when a gate of
  // the cone is no AND, NOT or buffer.
  bool cone(int v, std::vector<int> &nodes);

private:
  template <typename Enter>
  void walk(int v, Enter enter);

  const quorl_netlist::Netlist &net_;
  std::vector<int> place_;
  std::vector<char> seen_;
};

// A build that a spent budget stops (quorl::ResourceExhausted leaves run) and
// that a later run resumes.
class ResumableBuild {
public:
  virtual ~ResumableBuild() = default;
  // Builds on to the end.
  virtual void run() = 0;
  // The property's diagram conjoined with the care set, once run ended.
  virtual quorl::Bdd result() const = 0;
  // Called before each gate with the gates built so far and the gates of
  // the whole build (for a progress line); empty: none.
  std::function<void(std::size_t, std::size_t)> onGate;
};

// The cone of node root, gate by gate; bound[v] is the diagram of every
// input node v. usable() is false when the cone has gates other than AND,
// NOT and buffers.
class PlainBuild : public ResumableBuild {
public:
  PlainBuild(const quorl_netlist::Netlist &net, int root, const std::vector<quorl::Bdd> &bound,
             const quorl::Bdd &care);
  bool usable() const { return usable_; }
  void run() override;
  quorl::Bdd result() const override { return value_[static_cast<std::size_t>(root_)] & care_; }

private:
  const quorl_netlist::Netlist &net_;
  int root_;
  const std::vector<quorl::Bdd> &bound_;
  quorl::Bdd care_;
  bool usable_;
  std::vector<int> nodes_;   // the cone, each after its fan-ins
  std::vector<int> uses_;    // per node: the fan-outs in the cone still to build
  std::size_t next_ = 0;     // into nodes_
  std::vector<quorl::Bdd> value_;
};

// The conjuncts of node root (a literal: NOT nodes above an AND tree) under
// care. usable() is false when the node is no conjunction of at least two
// conjuncts or its cone has gates other than AND, NOT and buffers.
class CareBuild : public ResumableBuild {
public:
  CareBuild(const quorl_netlist::Netlist &net, int root, const std::vector<quorl::Bdd> &bound,
            const quorl::Bdd &care);
  bool usable() const { return usable_; }
  void run() override;
  quorl::Bdd result() const override;

private:
  const quorl_netlist::Netlist &net_;
  const std::vector<quorl::Bdd> &bound_;
  quorl::Bdd care_;
  bool usable_ = false;
  bool negated_ = false;
  std::vector<int> leaves_;              // in the order they are built
  std::vector<std::vector<int>> cones_;  // per leaf
  std::vector<std::size_t> lastUse_;     // per node: the last leaf whose cone has it
  std::size_t leaf_ = 0, next_ = 0;      // where the build stands
  std::vector<quorl::Bdd> value_;
  quorl::Bdd all_;                       // care and the conjuncts built
};

} // namespace quorl_cli

#endif
