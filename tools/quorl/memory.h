// memory.h - the memory the program may use, and what it reports when the
// memory runs out.
//
// The library ends the process with status 1 when an allocation fails (a
// behaviour its C clients rely on), and status 1 is equiv's "not
// equivalent". So the
// program guards every exit that it did not ask for: it reports that the
// memory ran out, with how much was in use, and ends with status 2.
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

// "N nodes in use, X MiB of address space, Y MiB resident (ulimit -v Z)"
// for the messages. Safe to call when memory is exhausted (no allocation).
std::string memoryInUse();

// "1.5 GiB", "12.0 MiB", "512 bytes".
std::string bytesText(long long bytes);

} // namespace quorl_cli

#endif
