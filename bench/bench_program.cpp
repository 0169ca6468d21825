// The quorl program timed on a circuit, for comparison with a plain client
// of the library (bench_quorl circuit) with the same order and table sizes.
//
//   bench_program circuit --file F --name CASE [--order file|dfs]
//                 [--node-mb N] [--cache-mb C] [--repeat R]
//
// Runs "quorl stats --json --reorder none" with --nodes and --cache set to
// the record counts that bench_quorl buys with the same budgets, R times,
// and prints one result line: the program's own time (the "seconds" of its
// report: from its manager's start to the end of its counts), summed over
// the runs, its peak memory, its shared node count (with complement edges,
// the constant included) and the sum of its outputs' model counts modulo
// 2^128.
#include "adapters/quorl_common.h"

#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace bench;

namespace {

struct ProgramRun {
  std::string out;
  long rssKb;
};

// Runs the program with argv, its standard output read into a string.
ProgramRun runProgram(const std::vector<std::string> &args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) fail("pipe failed");
  pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  ProgramRun run{"", 0};
  char buffer[65536];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) fail("wait4 failed");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(args[0] + " failed on " + args.back());
  run.rssKb = usage.ru_maxrss;
  return run;
}

// The text after "key": in the program's JSON, up to the next , } or ].
std::vector<std::string> jsonValues(const std::string &json, const std::string &key) {
  std::vector<std::string> values;
  const std::string quoted = "\"" + key + "\":";
  for (size_t at = json.find(quoted); at != std::string::npos; at = json.find(quoted, at + 1)) {
    size_t start = at + quoted.size();
    while (start < json.size() && (json[start] == ' ' || json[start] == '"')) ++start;
    size_t end = json.find_first_of(",}]\"", start);
    values.push_back(json.substr(start, end - start));
  }
  return values;
}

Count decimalCount(const std::string &digits) {
  Count c = 0;
  for (size_t k = 0; k < digits.size() && digits[k] >= '0' && digits[k] <= '9'; ++k)
    c = c * 10 + static_cast<unsigned>(digits[k] - '0');
  return c;
}

} // namespace

int main(int argc, char **argv) {
  Options o{argc, argv};
  if (argc < 2 || std::string(argv[1]) != "circuit") fail("usage: bench_program circuit --file F [options]");
  const char *file = o.str("--file", nullptr);
  if (!file) fail("circuit needs --file");
  const Budget budget = Budget::from(o);
  const QuorlSizes sizes(budget);
  const long repeat = std::max(1L, o.get("--repeat", 1));
  // The plain client keeps its order, so the program does not reorder.
  const std::vector<std::string> args = {QUORL_PROGRAM, "stats", "--json", "--order", o.str("--order", "file"),
                                         "--reorder", "none", "--nodes", std::to_string(sizes.blockSize), "--cache",
                                         std::to_string(sizes.iteCacheSize), file};
  double ms = 0;
  long rssKb = 0;
  std::string shared;
  Count models = 0;
  for (long r = 0; r < repeat; ++r) {
    ProgramRun run = runProgram(args);
    std::vector<std::string> seconds = jsonValues(run.out, "seconds"), nodes = jsonValues(run.out, "shared_nodes");
    if (seconds.empty() || nodes.empty()) fail("no seconds or shared_nodes in the report on " + std::string(file));
    ms += 1000 * strtod(seconds[0].c_str(), nullptr);
    rssKb = std::max(rssKb, run.rssKb);
    shared = nodes[0];
    models = 0;
    for (const std::string &m : jsonValues(run.out, "models")) models += decimalCount(m);
  }
  printf("RESULT%s%s%s%s%s%s%s%s%s%s\n", field("case", o.str("--name", "unnamed")).c_str(),
         field("package", "program").c_str(), fieldMs("ms", ms).c_str(), field("rss_kb", rssKb).c_str(),
         field("nodes", "-").c_str(), field("own_nodes", shared).c_str(),
         field("models", countText(models)).c_str(), field("check", "none").c_str(),
         field("repeat", repeat).c_str(), sizes.text().c_str());
  return 0;
}
