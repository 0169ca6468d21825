#include "quorlTestSupport.h"

#include "quorlInternal.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace quorl_test {

namespace {

std::string describe(const Quorl_Node *n) {
  std::ostringstream s;
  s << "node " << static_cast<const void *>(n) << " (v " << n->v << ", count "
    << n->count << ")";
  return s.str();
}

Quorl_Node *bucketNode(int32_t h) {
  char *slot = reinterpret_cast<char *>(&quorlNodeTable.table[h]);
  return reinterpret_cast<Quorl_Node *>(slot - offsetof(Quorl_Node, next));
}

uint32_t low32(const Quorl_Node *p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

bool ok(const Quorl_Node *n) {
  return n->count == 0 || n->count == quorlCount;
}

} // namespace

std::string invariantViolation() {
  const Quorl_NodeTable &nt = quorlNodeTable;
  const Quorl_Node *one = quorl_termTrue.p;
  std::ostringstream why;
  if (nt.size < 2) return "size below 2";
  if (nt.table[nt.size] != one) return "slot size does not hold the constant";
  if (nt.table[0] != nullptr) return "slot 0 holds a chain";

  // The variables' orders are the levels 0 .. n - 1, each once, and the
  // constant's entry holds n, below every level.
  const int32_t nvars = quorlVariableTable.size - 1;
  if (quorlVariableTable.table[0].order != nvars)
    return "the constant's order is not the number of variables";
  std::vector<bool> levelTaken(static_cast<size_t>(nvars), false);
  for (int32_t v = 1; v <= nvars; ++v) {
    int32_t level = quorlVariableTable.table[v].order;
    if (level < 0 || level >= nvars || levelTaken[static_cast<size_t>(level)]) {
      why << "variable " << v << " has order " << level
          << ", not a level of its own";
      return why.str();
    }
    levelTaken[static_cast<size_t>(level)] = true;
  }

  using Key = std::tuple<int32_t, const void *, int, const void *, int>;
  std::set<Key> keys;
  std::set<const Quorl_Node *> inUse;
  for (int32_t h = 1; h < nt.size; ++h) {
    const Quorl_Node *prev = bucketNode(h);
    for (const Quorl_Node *n = nt.table[h]; n; prev = n, n = n->next) {
      if (inUse.size() > static_cast<size_t>(nt.generated))
        return "the chains hold more nodes than the blocks";
      if (n->prev != prev) return describe(n) + ": prev link broken";
      if (n->next && n->next->v > n->v)
        return describe(n) + ": chain not ordered by variable, largest first";
      if (n->next && n->next->v == n->v &&
          quorl_detail::creationNumber(n->next) < quorl_detail::creationNumber(n))
        return describe(n) + ": nodes of one variable not in creation order";
      uint32_t slot = (low32(n->elseEdge.p) + static_cast<uint32_t>(n->v) +
                       low32(n->thenEdge.p)) %
                      static_cast<uint32_t>(nt.size);
      if (slot == 0) slot = 1;
      if (slot != static_cast<uint32_t>(h))
        return describe(n) + ": stands in the wrong slot";
      if (n->elseEdge.p == nullptr || n->thenEdge.p == nullptr)
        return describe(n) + ": null successor";
      if (n->elseEdge.mark > 1 || n->thenEdge.mark > 1)
        return describe(n) + ": mark other than 0 or 1";
      if (n->thenEdge.mark != 0) return describe(n) + ": marked then edge";
      if (n->elseEdge.p == n->thenEdge.p && n->elseEdge.mark == n->thenEdge.mark)
        return describe(n) + ": equal successors";
      if (!keys.insert(Key(n->v, n->elseEdge.p, n->elseEdge.mark,
                           n->thenEdge.p, n->thenEdge.mark))
               .second)
        return describe(n) + ": duplicate node";
      int32_t stamp = n->count < 0 ? ~n->count : n->count;
      if (stamp > quorlCount) return describe(n) + ": stamp above quorlCount";
      inUse.insert(n);
    }
  }
  if (static_cast<int64_t>(inUse.size()) + 1 != nt.num) {
    why << "num is " << nt.num << " but the chains hold " << inUse.size()
        << " nodes besides the constant";
    return why.str();
  }
  if (nt.max < nt.num) return "max below num";

  int64_t freeCount = 0;
  for (const Quorl_Node *n = quorlFreeNodes; n; n = n->list) {
    if (++freeCount > nt.generated) return "free list longer than the blocks";
    if (inUse.count(n)) return describe(n) + ": on the free list and in use";
  }
  if (freeCount != static_cast<int64_t>(nt.generated) + 1 - nt.num) {
    why << "free list holds " << freeCount << ", expected "
        << (static_cast<int64_t>(nt.generated) + 1 - nt.num);
    return why.str();
  }

  // The new-node list, from its head to its tail.
  std::set<const Quorl_Node *> listed;
  bool boundarySeen = false;
  for (const Quorl_Node *n = quorlFirstNewNode;; n = n->list) {
    if (n != one && !inUse.count(n))
      return describe(n) + ": on the new-node list but not in use";
    if (!listed.insert(n).second) return describe(n) + ": new-node list loops";
    if (n == quorlFreshNodes) boundarySeen = true;
    if (n == quorlNewNodes) break;
    if (listed.size() > inUse.size() + 1) return "new-node list too long";
  }
  if (!boundarySeen) return "boundary not on the new-node list";
  for (const Quorl_Node *n : inUse) {
    int32_t stamp = n->count < 0 ? ~n->count : n->count;
    if (stamp != 0 && !listed.count(n))
      return describe(n) + ": not permanent and not on the new-node list";
  }

  // Liveness and order below nodes that are OK.
  for (const Quorl_Node *n : inUse) {
    if (!ok(n)) continue;
    int32_t order = quorlVariableTable.table[n->v].order;
    for (const Quorl_Edge &e : {n->elseEdge, n->thenEdge}) {
      if (!ok(e.p)) return describe(n) + ": OK node with a successor not OK";
      if (n->count == 0 && e.p->count != 0)
        return describe(n) + ": permanent node with a successor not permanent";
      if (quorlVariableTable.table[e.p->v].order <= order)
        return describe(n) + ": successor not below in the variable order";
    }
  }
  return "";
}

namespace {

struct Running {
  pid_t pid;
  int outFd, errFd;
  std::chrono::steady_clock::time_point start;
};

Running start(const std::function<void()> &body,
              unsigned long long addressSpaceLimit) {
  fflush(stdout);
  fflush(stderr);
  char outName[] = "/tmp/quorl-test-out-XXXXXX";
  char errName[] = "/tmp/quorl-test-err-XXXXXX";
  int outFd = mkstemp(outName);
  int errFd = mkstemp(errName);
  unlink(outName);
  unlink(errName);
  auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (addressSpaceLimit) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = addressSpaceLimit;
      setrlimit(RLIMIT_AS, &limit);
    }
    body();
    fflush(stdout);
    fflush(stderr);
    _exit(0);
  }
  return Running{pid, outFd, errFd, started};
}

ChildResult finish(const Running &child) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  ChildResult r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                            child.start)
                  .count();
  r.exited = WIFEXITED(status);
  if (r.exited) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  auto slurp = [](int fd) {
    std::string s;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t k;
    while ((k = read(fd, buf, sizeof buf)) > 0) s.append(buf, k);
    close(fd);
    return s;
  };
  r.out = slurp(child.outFd);
  r.err = slurp(child.errFd);
  return r;
}

} // namespace

ChildResult runInChild(const std::function<void()> &body,
                       unsigned long long addressSpaceLimit) {
  return finish(start(body, addressSpaceLimit));
}

std::vector<ChildResult>
runInChildren(const std::vector<std::function<void()>> &bodies,
              unsigned long long addressSpaceLimit) {
  std::vector<Running> children;
  for (const auto &body : bodies) children.push_back(start(body, addressSpaceLimit));
  std::vector<ChildResult> results;
  for (const Running &child : children) results.push_back(finish(child));
  return results;
}

bool forbidRaisingTheStackLimit(unsigned long long hardBytes) {
  struct rlimit old, lower;
  if (getrlimit(RLIMIT_STACK, &old) != 0) return false;
  lower.rlim_max = old.rlim_max < hardBytes ? old.rlim_max : hardBytes;
  lower.rlim_cur = old.rlim_cur < lower.rlim_max ? old.rlim_cur : lower.rlim_max;
  if (setrlimit(RLIMIT_STACK, &lower) != 0) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) == 0) {
    const unsigned bit = 1u << (CAP_SYS_RESOURCE % 32);
    data[CAP_SYS_RESOURCE / 32].effective &= ~bit;
    data[CAP_SYS_RESOURCE / 32].permitted &= ~bit;
    data[CAP_SYS_RESOURCE / 32].inheritable &= ~bit;
    syscall(SYS_capset, &header, data);
  }
  struct rlimit up;
  up.rlim_cur = up.rlim_max = RLIM_INFINITY;
  return setrlimit(RLIMIT_STACK, &up) != 0 && errno == EPERM;
}

} // namespace quorl_test
