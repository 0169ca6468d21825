// builder.h - the diagram builder of the quorl program: the variables of
// an input, and the diagrams of netlists and CNF formulas, built with
// collections between gates.
#ifndef QUORL_TOOLS_QUORL_BUILDER_H
#define QUORL_TOOLS_QUORL_BUILDER_H

#include "netlist.h"
#include "progress.h"
#include "signals.h"
#include "status.h"

#include <quorl.hpp>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace quorl_cli {

// The name of the manager's variable for an input signal. The library keeps
// the name "1" for the constant, so "1", "1'", "1''", ... get one more "'".
std::string variableName(const std::string &signal);

// The manager's variables of a netlist's inputs, created in the given order
// (positions into net.inputs); entry k is input k's.
std::vector<quorl::Bdd> makeInputVars(const quorl_netlist::Netlist &net,
                                      const std::vector<int> &order);

// The variables x1 .. xV of a formula, created in the given order (as
// cnfOrder gives it); entry k - 1 is variable k's.
std::vector<quorl::Bdd> makeCnfVars(const quorl_netlist::Cnf &cnf,
                                    const std::vector<int> &order);

// The variable index of each variable.
std::vector<int> indicesOf(const std::vector<quorl::Bdd> &vars);

// "node budget exhausted: U nodes in use, budget L": the exception's text
// without its "quorl: ".
std::string budgetReason(const quorl::ResourceExhausted &e);

// Why a build stopped before its end, and how far it came.
enum class Stop { None, Interrupted, Budget, OutOfMemory };
struct Stopped {
  Stop why = Stop::None;
  std::string reason;            // a budget's, budgetReason
  long long done = 0, total = 0; // outputs or clauses
  std::string stage;             // where it stopped after the build, if it did

  // "interrupted: 3 of 26 outputs finished\n", or "gave up: REASON; 3 of
  // 26 outputs finished\n" (what: "outputs", "clauses"), and ", STAGE"
  // before the end of the line when stage is set.
  std::string text(const char *what) const;
  // "out of memory: 3 of 26 outputs finished\n" for OutOfMemory.
  // Success, Interrupted, GaveUp, or Error for OutOfMemory.
  ExitStatus status() const;
};

// Runs work and tells what ended it early: Stop::Budget for a spent budget
// of the manager (its budgetReason in reason), Stop::Interrupted for a stop
// that signals.h requested (which stopRequested honours), Stop::OutOfMemory
// for memory that ran out, and Stop::None when it ran to its end.
template <class Work> Stop stopIn(Work &&work, std::string &reason) {
  try {
    work();
  } catch (const quorl::ResourceExhausted &e) {
    reason = budgetReason(e);
    return Stop::Budget;
  } catch (const quorl::Interrupted &) {
    stopRequested();
    return Stop::Interrupted;
  } catch (const std::bad_alloc &) {
    return Stop::OutOfMemory;
  }
  return Stop::None;
}

// Builds the diagram of every output of net whose entry in wanted is true
// (all when wanted is empty); input k of net is the variable inputVars[k].
// Entries of the result for outputs that are not wanted are null. A gate's
// diagram is dropped when its last fan-out is built, and the C++ layer
// collects what no Bdd holds by itself. With stopped given, a stop that
// signals.h requests ends the build between two gates, and a spent budget
// of the manager (quorl::ResourceExhausted) ends it in the gate that spent
// it, as memory that runs out (std::bad_alloc) does: the outputs not
// finished are null then, and stopped says why and how far it came.
// Without stopped, the exception goes to the caller.
std::vector<quorl::Bdd> buildOutputs(const quorl_netlist::Netlist &net,
                                     const std::vector<quorl::Bdd> &inputVars,
                                     const std::vector<bool> &wanted, Progress &progress,
                                     Stopped *stopped = nullptr);

// The conjunction of the clauses; variable k is vars[k - 1]. A stop (with
// stopped given) returns the null diagram.
quorl::Bdd buildCnf(const quorl_netlist::Cnf &cnf, const std::vector<quorl::Bdd> &vars,
                    Progress &progress, Stopped *stopped = nullptr);

} // namespace quorl_cli

#endif
