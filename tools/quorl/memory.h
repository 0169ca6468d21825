// memory.h - the memory the program may use, and what it reports when the
// memory runs out.
//
// Memory that runs out inside an operation of the C++ layer throws
// std::bad_alloc, which the commands catch. Where the library still ends
// the process itself (status 1, a behaviour its C clients rely on, and
// equiv's "not equivalent"), the program guards every exit that it did not
// ask for: it reports that the memory ran out, with how much was in use,
// and ends with status 2.
#ifndef QUORL_TOOLS_QUORL_MEMORY_H
#define QUORL_TOOLS_QUORL_MEMORY_H

#include <quorl.hpp>

#include <string>

namespace quorl_cli {

// Installs the guard (atexit): an exit that main did not make ends the
// process with status 2 after "quorl: out of memory: ..." (or, for an exit
// of the library that is not about memory, "quorl: the library ended the
// run").
void installExitGuard();

// main calls this just before it returns: the exit is the program's own.
void exitingNormally();

// The bytes the program may still ask for: the smallest of the machine's
// physical memory and what `ulimit -v` (RLIMIT_AS) and `ulimit -d`
// (RLIMIT_DATA) leave; -1 when it cannot tell.
long long availableBytes();

// ---------------------------------------------------------------------------
// Budgets, and the memory that is still there
//
// Without --max-nodes the program still never grows until the kernel ends
// it: the memory it can still get (what physical memory has available,
// which shrinks as other processes take it, and what ulimit -v and -d and a
// memory cgroup leave) is read again at the safe points of the commands (at
// most every few milliseconds), and the manager gets a node budget that
// the nodes this memory holds cannot pass. A spent node budget that this
// set is "memory running low: ..." (memoryReason), and the command gives up
// as for any budget.
//
// Every budget of the running manager is set through setBudgets, so that
// the memory's budget and the command line's stay together.

// Starts watching for a manager made with options m (managerOptions set
// them): the command line's node budget (0: none) and time budget, and the
// bytes that the work after the build takes for each node in use (the
// exact counts of stats: their numbering grows by doubling); userSeconds is
// the time budget as the command line gave it, from the program's start
// (m's is what is left of it). Returns the node budget to make the manager
// with.
long long startBudgets(const quorl::ManagerOptions &m, long long countBytes,
                       double userSeconds);
// The manager is there: budgets may be set (Progress calls these).
void budgetsActive(bool on);

// Sets the manager's budgets: at most maxNodes (0: only the memory's
// budget) and seconds from now (0: none).
void setBudgets(long long maxNodes, double seconds);

// Installs the manager's poll (quorl::set_poll) that reads the memory again
// inside long operations too (at most every few milliseconds) and abandons
// the operation, as the memory's node budget would, when it runs low.
void installMemoryPoll();

// A safe point: reads the memory again when it is due and, when the
// memory's budget moved, gives it to the manager.
void watchMemory();

// The build is over: the memory kept for the counts is theirs, and the
// memory's node budget is lifted (the counts make no nodes; memory that
// runs out in them throws std::bad_alloc); they get what is left of the
// time budget, at least a second, to report what the build finished.
void memoryForCounts();

// Whether a spent node budget was the memory's; then memoryReason tells it:
// "memory running low: N nodes in use, X MiB resident, Y MiB left (ulimit
// -v)".
bool isMemoryStop(const quorl::ResourceExhausted &e);
std::string memoryReason(const quorl::ResourceExhausted &e);

// Throws quorl::ResourceExhausted (a time budget) when the command line's
// time budget is spent: for work outside the manager's operations.
void checkTimeBudget();

// A spent time budget as the command line gave it: "time budget exhausted:
// U s used, budget L s", U the whole time since the program's start (the
// manager's own figures count from the last setBudgets).
std::string timeReason(const quorl::ResourceExhausted &e);

// The bytes the process can still get now (see above), -1 when it cannot
// tell; limitedBy, when given, names the tightest limit ("physical
// memory", "ulimit -v", "ulimit -d", "the memory cgroup").
long long headroomBytes(const char **limitedBy = nullptr);

// "N nodes in use, X MiB of address space, Y MiB resident (ulimit -v Z)"
// for the messages. Safe to call when memory is exhausted (no allocation).
std::string memoryInUse();

// "1.5 GiB", "12.0 MiB", "512 bytes".
std::string bytesText(long long bytes);

} // namespace quorl_cli

#endif
