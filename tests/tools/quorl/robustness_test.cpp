// The quorl program where its surroundings fail or interfere: standard
// output that cannot be written, output options that name an input, output
// files that are not regular files, signals while a child draws, budgets,
// memory and interrupts. Each run is a child process.
#include "cliTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef QUORL_FAILING_MALLOC
#error "QUORL_FAILING_MALLOC must be defined"
#endif

namespace {

using cli_test::ChildResult;
using cli_test::data;
using cli_test::Interrupted;
using cli_test::orChain;
using cli_test::readText;
namespace fs = std::filesystem;
using RobustnessTest = cli_test::CliTest;

// Replaces the child by the program run with args; before that, with
// stdoutFile not empty, standard output goes to that file ("-" closes it),
// and with pathEnv not empty, PATH is replaced by it.
std::function<void()> tool(const std::vector<std::string> &args,
                           const std::string &stdoutFile = "",
                           const std::string &pathEnv = "") {
  return [args, stdoutFile, pathEnv]() {
    if (stdoutFile == "-") {
      close(STDOUT_FILENO);
    } else if (!stdoutFile.empty()) {
      const int fd = open(stdoutFile.c_str(), O_WRONLY);
      if (fd < 0)
        _exit(126);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    if (!pathEnv.empty())
      setenv("PATH", pathEnv.c_str(), 1);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>("quorl"));
    for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(QUORL_TOOL, argv.data());
    _exit(127);
  };
}

// ---------------------------------------------------------------------------
// Standard output

TEST_F(RobustnessTest, AReportThatCannotBeWrittenEndsWithStatusTwo) {
  const std::string gates = data("gates.bench");
  const std::vector<std::vector<std::string>> runs = {
      {"stats", gates},
      {"stats", "--json", gates},
      {"dot", gates},
      {"queens", "6"},
      {"equiv", gates, gates},
      {"--help"},
      {"check", data("counter.aag")}, // unsafe: its witness is lost too
  };
  std::vector<std::function<void()>> bodies;
  for (const auto &args : runs) {
    bodies.push_back(tool(args, "/dev/full"));
    bodies.push_back(tool(args, "-"));
  }
  const std::vector<ChildResult> r = quorl_test::runInChildren(bodies);
  for (size_t k = 0; k < r.size(); ++k) {
    const std::string reason = k % 2 == 0 ? "No space left on device" : "Bad file descriptor";
    EXPECT_EQ(r[k].exitCode, 2) << runs[k / 2][0] << " " << k;
    EXPECT_EQ(r[k].err, "quorl: cannot write standard output: " + reason + "\n") << k;
  }
}

// ---------------------------------------------------------------------------
// Output files

TEST_F(RobustnessTest, OutputOptionsNeverOverwriteAnInput) {
  const std::string circuit = write("x.bench", readText(data("gates.bench")));
  const std::string model = write("c.aag", readText(data("counter.aag")));
  const std::string link = dir_ + "/link.aag";
  fs::create_symlink(model, link);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"stats", circuit, "--write-order", circuit},
       "quorl: --write-order " + circuit + " would overwrite the input " + circuit + "\n"},
      {{"equiv", circuit, data("gates.bench"), "--write-order", circuit},
       "quorl: --write-order " + circuit + " would overwrite the input " + circuit + "\n"},
      {{"check", model, "--witness", model},
       "quorl: --witness " + model + " would overwrite the input " + model + "\n"},
      {{"check", model, "--write-order", link},
       "quorl: --write-order " + link + " would overwrite the input " + model + "\n"},
  };
  for (const Case &c : cases) {
    const ChildResult r = quorl_test::runInChild(tool(c.args));
    EXPECT_EQ(r.exitCode, 2) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(readText(circuit), readText(data("gates.bench")));
  EXPECT_EQ(readText(model), readText(data("counter.aag")));

  // A witness file that cannot be written names the option.
  const ChildResult full = quorl_test::runInChild(tool({"check", model, "--witness", "/dev/full"}));
  EXPECT_EQ(full.exitCode, 2);
  EXPECT_EQ(full.err, "quorl: --witness: cannot write /dev/full: No space left on device\n");
}

TEST_F(RobustnessTest, DotWritesInPlaceToWhatIsNotARegularFile) {
  const std::string gates = data("gates.bench");
  const ChildResult toFile = quorl_test::runInChild(tool({"dot", gates}));
  ASSERT_EQ(toFile.exitCode, 0);
  const std::string picture = toFile.out;

  // A pipe's reader gets the picture, and the pipe stays a pipe. The
  // picture is small enough for the pipe's buffer; a writer of the test's
  // own keeps the pipe open until the program is done.
  const std::string fifo = dir_ + "/pipe.dot";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int keepOpen = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(readEnd, 0);
  ASSERT_GE(keepOpen, 0);
  const ChildResult r = quorl_test::runInChild(tool({"-q", "dot", gates, "-o", fifo}));
  close(keepOpen);
  std::string piped;
  char buf[4096];
  ssize_t n;
  while ((n = read(readEnd, buf, sizeof buf)) > 0)
    piped.append(buf, static_cast<size_t>(n));
  close(readEnd);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(piped, picture);
  struct stat st;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // /dev/stdout is a link to /proc/self/fd/1: the picture goes there.
  const std::string out = dir_ + "/stdout.dot";
  fs::create_symlink("/proc/self/fd/1", out);
  const ChildResult s = quorl_test::runInChild(tool({"-q", "dot", gates, "-o", out}));
  EXPECT_EQ(s.exitCode, 0) << s.err;
  EXPECT_EQ(s.out, picture);
  EXPECT_TRUE(fs::is_symlink(out));

  // A device node (the null device, where it may be made) stays one.
  const std::string device = dir_ + "/null";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    const ChildResult d = quorl_test::runInChild(tool({"dot", gates, "-o", device}));
    EXPECT_EQ(d.exitCode, 0) << d.err;
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }

  // A folder is refused by name.
  for (const std::string &folder : {dir_, dir_ + "/"}) {
    const ChildResult f = quorl_test::runInChild(tool({"dot", gates, "-o", folder}));
    EXPECT_EQ(f.exitCode, 2);
    EXPECT_EQ(f.err, "quorl: dot: -o " + folder +
                         (folder.back() == '/' ? " names a folder, not a file\n"
                                               : " is a folder, not a file\n"));
  }
}

// ---------------------------------------------------------------------------
// Order files and small messages

TEST_F(RobustnessTest, OrderFilesTakeWhatEditorsWriteAndMessagesShowNoRawBytes) {
  const std::string circuit = write("ab.bench", "INPUT(a)\nINPUT(b)\nOUTPUT(z)\nz = AND(a, b)\n");
  const std::string cnf = write("f.cnf", "p cnf 3 1\n1 -2 3 0\n");
  // An input and a latch of the same name: the second listing places the
  // latch.
  const std::string same = write("same.aag", "aag 3 1 1 1 1\n2\n4 7\n6\n6 2 4\ni0 s\nl0 s\no0 "
                                             "p\n");
  struct Case {
    std::vector<std::string> args;
    std::string order; // the order file's text
    int status;
    std::string err;
    std::string written; // the order written back, when status is 0 or 1
  };
  const std::string file = dir_ + "/x.order", out = dir_ + "/out.order";
  const std::string head = "# variable order of " + circuit + ", top first\n";
  const std::vector<Case> cases = {
      {{"stats", circuit}, "\xEF\xBB\xBF" "b\na\n", 0, "", head + "b\na\n"},
      {{"stats", circuit}, "b\ra\r", 0, "", head + "b\na\n"},
      {{"stats", circuit}, "b\r\n\r\na\r\n", 0, "", head + "b\na\n"},
      {{"stats", circuit}, "a\x1b[31m\n", 2, file + ":1: no input named 'a\\x1b[31m'\n", ""},
      // Text ends at a NUL byte; the message still shows it.
      {{"stats", circuit}, std::string("b\na\0z\n", 6), 2, file + ":2: no input named 'a\\x00'\n",
       ""},
      {{"stats", cnf}, "2\n0\n", 2, file + ":2: no variable named '0' (the variables are 1 to 3)\n",
       ""},
      {{"check", same}, "s\ns\n", 1, "", "# variable order of " + same + ", top first\ns\ns\n"},
      {{"check", same}, "s\ns\ns\n", 2, file + ":3: 's' is listed twice (first on line 1)\n", ""},
  };
  for (const Case &c : cases) {
    write("x.order", c.order);
    fs::remove(out);
    std::vector<std::string> args = c.args;
    for (const char *a : {"--reorder", "none", "--order"})
      args.push_back(a);
    args.push_back(file);
    args.push_back("--write-order");
    args.push_back(out);
    const ChildResult r = quorl_test::runInChild(tool(args));
    EXPECT_EQ(r.exitCode, c.status) << c.order << r.err;
    EXPECT_EQ(r.err, c.err);
    if (!c.written.empty()) {
      EXPECT_EQ(readText(out), c.written) << c.order;
    }
  }

  const ChildResult huge = quorl_test::runInChild(tool({"queens", "--timeout", "1e308"}));
  EXPECT_EQ(huge.exitCode, 2);
  EXPECT_EQ(huge.err, "quorl: --timeout: SECONDS must be a number above 0 and at most "
                      "1000000000, in digits with at most one point (such as 30 or 2.5), not "
                      "'1e308'\n");
}

// ---------------------------------------------------------------------------
// Signals

// Starts the program with standard output and standard error in files of
// dir; returns its process id.
pid_t start(const std::vector<std::string> &args, const std::string &dir,
            const std::string &pathEnv = "") {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    tool(args, "", pathEnv)();
  }
  return pid;
}

// The exit status, or minus the signal that ended it.
int waitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool waitForFile(const std::string &path, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!fs::exists(path) || fs::file_size(path) == 0) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST_F(RobustnessTest, ATerminatedDrawingEndsGraphvizAndLeavesNoTemporaryFile) {
  // A dot that notes its process id and then draws for a long time.
  fs::create_directory(dir_ + "/bin");
  const std::string pidFile = dir_ + "/dot.pid";
  const std::string dot = write("bin/dot", "#!/bin/sh\necho $$ > " + pidFile + "\nexec sleep 30\n");
  fs::permissions(dot, fs::perms::owner_all);
  fs::create_directory(dir_ + "/pictures");
  const pid_t pid = start({"dot", data("gates.bench"), "-o", dir_ + "/pictures/x.svg"}, dir_,
                          dir_ + "/bin:/usr/bin:/bin");
  ASSERT_TRUE(waitForFile(pidFile, 20));
  const pid_t drawer = std::stoi(readText(pidFile));
  kill(pid, SIGTERM);
  EXPECT_EQ(waitFor(pid), 130);
  // Killed and reaped by the program before it ended.
  const bool gone = kill(drawer, 0) != 0 && errno == ESRCH;
  EXPECT_TRUE(gone);
  if (!gone)
    kill(drawer, SIGKILL);
  EXPECT_TRUE(fs::is_empty(dir_ + "/pictures"));
}

// ---------------------------------------------------------------------------
// Budgets and memory

// A circuit of 2n inputs and m outputs, o_j the OR of x_i & y_(i+j mod n):
// with the inputs in declared order every output has 2^(n+1) - 1 nodes,
// no two alike, so the outputs take memory one after the other.
std::string manyOutputs(int n, int m) {
  std::string t;
  for (int i = 0; i < n; ++i)
    t += "INPUT(x" + std::to_string(i) + ")\n";
  for (int i = 0; i < n; ++i)
    t += "INPUT(y" + std::to_string(i) + ")\n";
  for (int j = 0; j < m; ++j) {
    const std::string o = "o" + std::to_string(j), s = "s" + std::to_string(j) + "_";
    t += "OUTPUT(" + o + ")\n";
    for (int i = 0; i < n; ++i)
      t += "p" + std::to_string(j) + "_" + std::to_string(i) + " = AND(x" + std::to_string(i) +
           ", y" + std::to_string((i + j) % n) + ")\n";
    t += s + "0 = BUFF(p" + std::to_string(j) + "_0)\n";
    for (int i = 1; i < n; ++i)
      t += s + std::to_string(i) + " = OR(" + s + std::to_string(i - 1) + ", p" +
           std::to_string(j) + "_" + std::to_string(i) + ")\n";
    t += o + " = BUFF(" + s + std::to_string(n - 1) + ")\n";
  }
  return t;
}

// The rows of a stats report ("  NAME  NODES  MODELS").
int rowsOf(const std::string &report, const std::string &nodes) {
  int rows = 0;
  const std::regex row("\n  o[0-9]+ +" + nodes + "  [0-9]+(?=\n)");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), row);
       it != std::sregex_iterator(); ++it)
    ++rows;
  return rows;
}

TEST_F(RobustnessTest, LowMemoryGivesUpAsABudgetWithTheOutputsFinished) {
#ifdef QUORL_TEST_ASAN
  GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
#endif
  const std::string circuit = write("many.bench", manyOutputs(16, 24));
  const ChildResult r = quorl_test::runInChild(
      tool({"stats", "--reorder", "none", circuit}), 300ULL << 20);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(r.err, "");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\ngave up: memory running low: [0-9]+ "
                                                     "nodes in use, [0-9.]+ MiB resident, "
                                                     "[0-9.]+ MiB left \\([a-z -]+\\); "
                                                     "([0-9]+) of 24 outputs finished\n")))
      << r.out;
  const int finished = std::stoi(m[1]);
  EXPECT_GE(finished, 1);
  EXPECT_LT(finished, 24);
  EXPECT_EQ(rowsOf(r.out, std::to_string((2 << 16) - 1)), finished) << r.out;
}

// An AIGER counter of n latches whose property, all latches 1, fails after
// 2^n - 1 steps: a search that runs until its budget ends it.
std::string counter(int n) {
  std::vector<std::string> ands;
  int next = n + 1;
  auto gate = [&](int a, int b) {
    const int lit = 2 * next++;
    ands.push_back(std::to_string(lit) + " " + std::to_string(a) + " " + std::to_string(b));
    return lit;
  };
  std::vector<int> nexts = {3}; // latch 0 toggles
  int carry = 2;
  for (int i = 1; i < n; ++i) {
    const int l = 2 * (i + 1);
    const int a = gate(l, carry ^ 1), b = gate(l ^ 1, carry);
    nexts.push_back(gate(a ^ 1, b ^ 1) ^ 1);
    carry = gate(l, carry);
  }
  std::string t = "aag " + std::to_string(next - 1) + " 0 " + std::to_string(n) + " 0 " +
                  std::to_string(ands.size()) + " 1\n";
  for (int i = 0; i < n; ++i)
    t += std::to_string(2 * (i + 1)) + " " + std::to_string(nexts[static_cast<size_t>(i)]) + "\n";
  t += std::to_string(carry) + "\n";
  for (const std::string &a : ands)
    t += a + "\n";
  return t;
}

// The program with an allocator that fails once, when the large
// allocations pass `bytes` in all.
std::function<void()> failingAfter(const std::vector<std::string> &args, long long bytes) {
  return [args, bytes]() {
    setenv("LD_PRELOAD", QUORL_FAILING_MALLOC, 1);
    setenv("QUORL_TEST_FAIL_AFTER_BYTES", std::to_string(bytes).c_str(), 1);
    tool(args)();
  };
}

TEST_F(RobustnessTest, MemoryThatRunsOutAllTheSameReportsWhatWasFinished) {
#ifdef QUORL_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer's runtime must come before a preloaded allocator";
#endif
  const std::string chain = write("chain.bench", orChain(20));
  const std::string model = write("counter.aag", counter(40));
  const std::vector<ChildResult> r = quorl_test::runInChildren(
      {failingAfter({"stats", "--reorder", "none", chain}, 150LL << 20),
       failingAfter({"check", model}, 150LL << 20),
       failingAfter({"equiv", "--reorder", "none", chain, chain}, 150LL << 20)});
  const std::regex message("quorl: out of memory: [0-9]+ nodes in use, [0-9.]+ MiB of address "
                           "space, [0-9.]+ MiB resident\n");
  // stats: the rows of the outputs finished, then the error.
  EXPECT_EQ(r[0].exitCode, 2) << r[0].err;
  EXPECT_TRUE(std::regex_match(r[0].err, message)) << r[0].err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r[0].out, m, std::regex("\nout of memory: ([0-9]+) of 20 "
                                                        "outputs finished\n")))
      << r[0].out;
  const int finished = std::stoi(m[1]);
  EXPECT_GE(finished, 1);
  EXPECT_LT(finished, 20);
  for (int k = 1; k <= finished; ++k)
    EXPECT_TRUE(std::regex_search(r[0].out, std::regex("\n  s" + std::to_string(k) + " +" +
                                                       std::to_string((2 << k) - 1) + "  [0-9]+\n")))
        << k << r[0].out;
  // check: its header and how far the search came.
  EXPECT_EQ(r[1].exitCode, 2) << r[1].err;
  EXPECT_TRUE(std::regex_match(r[1].err, message)) << r[1].err;
  EXPECT_TRUE(std::regex_search(r[1].out, std::regex("^" + model + ": aag, 0 inputs, 40 latches, "
                                                     ".*\nout of memory: after [0-9]+ steps, b0 "
                                                     "is undecided; ")))
      << r[1].out;
  // equiv: how far each circuit came.
  EXPECT_EQ(r[2].exitCode, 2) << r[2].err;
  EXPECT_TRUE(std::regex_match(r[2].err, message)) << r[2].err;
  EXPECT_TRUE(std::regex_search(r[2].out, std::regex("^out of memory: " + chain + ": [0-9]+ of 20 "
                                                     "outputs finished, " + chain + ": 0 of 20\n")))
      << r[2].out;
}

TEST_F(RobustnessTest, ATimeBudgetIsReportedAsGivenWithTheWholeTime) {
  const std::string model = write("counter.aag", counter(40));
  const std::vector<ChildResult> r = quorl_test::runInChildren(
      {tool({"check", "--timeout", "0.5", model}),
       tool({"check", "--backward", "--timeout", "0.5", model})});
  for (const ChildResult &c : r) {
    EXPECT_EQ(c.exitCode, 3) << c.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(c.out, m, std::regex("\ngave up: time budget exhausted: "
                                                       "([0-9.]+) s used, budget 0.5 s; after "
                                                       "[0-9]+ steps, b0 is undecided")))
        << c.out;
    const double used = std::stod(m[1]);
    ASSERT_TRUE(std::regex_search(c.out, m, std::regex("\ntime: ([0-9.]+) s\n"))) << c.out;
    EXPECT_GE(used, 0.5);
    EXPECT_LE(used, std::stod(m[1]) + 0.01);
  }
}

TEST_F(RobustnessTest, ATimeBudgetHoldsWhileTheInputsAreRead) {
  std::string chain = "INPUT(a)\nOUTPUT(g300000)\ng1 = NOT(a)\n";
  for (int k = 2; k <= 300000; ++k)
    chain += "g" + std::to_string(k) + " = NOT(g" + std::to_string(k - 1) + ")\n";
  const std::string a = write("a.bench", chain), b = write("b.bench", chain);
  const ChildResult r = quorl_test::runInChild(tool({"equiv", "--timeout", "0.05", a, b}));
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("gave up: time budget exhausted: [0-9.]+ s used, "
                                                 "budget 0.05 s; while reading (" +
                                                 a + "|" + b + ")\n")))
      << r.out;
}

// ---------------------------------------------------------------------------
// Interrupts

// A combinational property whose diagram takes seconds to build: the OR of
// x_i & y_i over n pairs, with every x above every y.
std::string slowProperty(int n) {
  std::vector<std::string> ands;
  int next = 2 * n + 1;
  auto gate = [&](int a, int b) {
    const int lit = 2 * next++;
    ands.push_back(std::to_string(lit) + " " + std::to_string(a) + " " + std::to_string(b));
    return lit;
  };
  int any = -1;
  for (int i = 1; i <= n; ++i) {
    const int p = gate(2 * i, 2 * (n + i));
    any = any < 0 ? p : gate(any ^ 1, p ^ 1) ^ 1;
  }
  std::string t = "aag " + std::to_string(next - 1) + " " + std::to_string(2 * n) + " 0 0 " +
                  std::to_string(ands.size()) + " 1\n";
  for (int i = 1; i <= 2 * n; ++i)
    t += std::to_string(2 * i) + "\n";
  t += std::to_string(any) + "\n";
  for (const std::string &a : ands)
    t += a + "\n";
  return t;
}

TEST_F(RobustnessTest, AnInterruptedCheckReportsWhatItDecidedAndShowsProgressWhileBuilding) {
  const std::string slow = write("slow.aag", slowProperty(22));
  const std::string head = slow + ": aag, 44 inputs, 0 latches, 43 AND gates, 1 property, 0 "
                                  "constraints; order declared\n";
  // The build of the property shows its progress line, and Ctrl-C in it
  // reports the header and the undecided property.
  const Interrupted building =
      cli_test::interruptedOnATerminal({"check", "--order", "declared", slow}, SIGINT,
                                       "property, ");
  EXPECT_EQ(building.status, 130) << building.screen;
  EXPECT_NE(building.screen.find(" nodes in use, "), std::string::npos) << building.screen;
  EXPECT_EQ(building.out.rfind(head + "interrupted: while building the diagrams of the circuit, "
                                      "b0 is undecided; at most ",
                               0),
            0u)
      << building.out;

  // In the search: how far it came.
  const std::string model = write("counter.aag", counter(40));
  const Interrupted searching =
      cli_test::interruptedOnATerminal({"check", model}, SIGTERM, "", 0.3);
  EXPECT_EQ(searching.status, 130);
  EXPECT_TRUE(std::regex_search(searching.out,
                                std::regex("\ninterrupted: after [0-9]+ steps, b0 is undecided; "
                                           "[0-9]+ states reached \\([0-9]+ nodes\\); at most "
                                           "[0-9]+ nodes in use\n")))
      << searching.out;
}

} // namespace
