// What the tests of the quorl program share (cliTestSupport.h).
#include "cliTestSupport.h"

#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cli_test {

std::function<void()> tool(const std::vector<std::string> &args, const std::string &pathEnv) {
  return [args, pathEnv]() {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>("quorl"));
    for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    if (!pathEnv.empty())
      setenv("PATH", pathEnv.c_str(), 1);
    execv(QUORL_TOOL, argv.data());
    _exit(127);
  };
}

ChildResult run(const std::vector<std::string> &args, const std::string &pathEnv) {
  return quorl_test::runInChild(tool(args, pathEnv));
}

Results runAll(const std::vector<NamedRun> &runs) {
  std::vector<std::function<void()>> bodies;
  for (const NamedRun &r : runs)
    bodies.push_back(tool(r.args, r.pathEnv));
  std::vector<ChildResult> done = quorl_test::runInChildren(bodies);
  Results results;
  for (size_t k = 0; k < runs.size(); ++k)
    results.emplace(runs[k].name, done[k]);
  return results;
}

std::string data(const std::string &name) { return std::string(QUORL_TOOLS_DATA) + "/" + name; }

std::string circuit(const std::string &name) { return std::string(QUORL_CIRCUITS) + "/" + name; }

bool haveCircuits() { return fs::is_directory(QUORL_CIRCUITS); }

std::string readText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

quorl_netlist::Netlist loadNetlist(const std::string &path) {
  std::string text = quorl_netlist::readFile(path);
  return quorl_netlist::parseCircuit(text, path, quorl_netlist::detectFormat(path, text));
}

void CliTest::SetUp() {
  Quorl_Init();
  char name[] = "/tmp/quorl-cli-test-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  dir_ = name;
}

void CliTest::TearDown() {
  fs::remove_all(dir_);
  Quorl_Exit();
}

std::string CliTest::write(const std::string &name, const std::string &text) {
  std::string path = dir_ + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

namespace {

class JsonChecker {
public:
  static bool valid(const std::string &s) {
    JsonChecker c(s);
    c.space();
    if (!c.value())
      return false;
    c.space();
    return c.i_ == s.size();
  }

private:
  explicit JsonChecker(const std::string &s) : s_(s) {}
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
      ++i_;
  }
  bool lit(const char *w) {
    size_t n = std::strlen(w);
    if (s_.compare(i_, n, w) != 0)
      return false;
    i_ += n;
    return true;
  }
  bool digits() {
    size_t b = i_;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
      ++i_;
    return i_ > b;
  }
  bool number() {
    if (s_[i_] == '-')
      ++i_;
    if (i_ < s_.size() && s_[i_] == '0')
      ++i_;
    else if (!digits())
      return false;
    if (i_ < s_.size() && s_[i_] == '.' && (++i_, !digits()))
      return false;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
        ++i_;
      if (!digits())
        return false;
    }
    return true;
  }
  bool string() {
    if (s_[i_++] != '"')
      return false;
    while (i_ < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"')
        return true;
      if (c < 0x20)
        return false;
      if (c == '\\') {
        if (i_ >= s_.size())
          return false;
        char e = s_[i_++];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k)
            if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_++])))
              return false;
        } else if (!std::strchr("\"\\/bfnrt", e)) {
          return false;
        }
      }
    }
    return false;
  }
  bool value() {
    if (i_ >= s_.size())
      return false;
    char c = s_[i_];
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      space();
      if (i_ < s_.size() && s_[i_] == close)
        return ++i_, true;
      for (;;) {
        space();
        if (c == '{') {
          if (i_ >= s_.size() || s_[i_] != '"' || !string())
            return false;
          space();
          if (i_ >= s_.size() || s_[i_++] != ':')
            return false;
          space();
        }
        if (!value())
          return false;
        space();
        if (i_ >= s_.size())
          return false;
        if (s_[i_] == ',') {
          ++i_;
          continue;
        }
        return s_[i_++] == close;
      }
    }
    if (c == '"')
      return string();
    if (c == 't')
      return lit("true");
    if (c == 'f')
      return lit("false");
    if (c == 'n')
      return lit("null");
    return number();
  }
  const std::string &s_;
  size_t i_ = 0;
};

} // namespace

bool validJson(const std::string &s) { return JsonChecker::valid(s); }

std::map<std::string, std::string> reportedModels(const std::string &report) {
  std::map<std::string, std::string> models;
  std::istringstream in(report);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    if (line.rfind("  output ", 0) == 0) {
      table = true;
      continue;
    }
    if (table && line.rfind("  ", 0) != 0)
      break;
    if (table) {
      std::istringstream row(line);
      std::string name, nodes, count;
      row >> name >> nodes >> count;
      models[name] = count;
    }
  }
  return models;
}

std::map<std::string, std::string> simulatedModels(const quorl_netlist::Netlist &net) {
  const size_t n = net.inputs.size();
  std::vector<unsigned long long> count(net.outputs.size(), 0);
  std::vector<uint64_t> words(n);
  const unsigned long long vectors = 1ULL << n;
  for (unsigned long long base = 0; base < vectors; base += 64) {
    for (size_t k = 0; k < n; ++k) {
      words[k] = 0;
      for (unsigned b = 0; b < 64; ++b)
        if (((base + b) >> k) & 1)
          words[k] |= 1ULL << b;
    }
    std::vector<uint64_t> out = quorl_netlist::simulateOutputs(net, words);
    const uint64_t valid = vectors - base >= 64 ? ~0ULL : (1ULL << (vectors - base)) - 1;
    for (size_t o = 0; o < out.size(); ++o)
      count[o] += static_cast<unsigned long long>(__builtin_popcountll(out[o] & valid));
  }
  std::map<std::string, std::string> models;
  for (size_t o = 0; o < net.outputs.size(); ++o)
    models[net.outputs[o].name] = std::to_string(count[o]);
  return models;
}

std::string pairsCircuit(int n) {
  std::string text, terms;
  for (int k = 1; k <= n; ++k)
    text += "INPUT(x" + std::to_string(k) + ")\n";
  for (int k = 1; k <= n; ++k)
    text += "INPUT(y" + std::to_string(k) + ")\n";
  text += "OUTPUT(z)\n";
  for (int k = 1; k <= n; ++k) {
    text += "p" + std::to_string(k) + " = AND(x" + std::to_string(k) + ", y" +
            std::to_string(k) + ")\n";
    terms += (k > 1 ? ", p" : "p") + std::to_string(k);
  }
  return text + "z = OR(" + terms + ")\n";
}

std::string orChain(int n) {
  std::string text;
  for (int k = 1; k <= n; ++k)
    text += "INPUT(x" + std::to_string(k) + ")\n";
  for (int k = 1; k <= n; ++k)
    text += "INPUT(y" + std::to_string(k) + ")\nOUTPUT(s" + std::to_string(k) + ")\n";
  for (int k = 1; k <= n; ++k)
    text += "p" + std::to_string(k) + " = AND(x" + std::to_string(k) + ", y" +
            std::to_string(k) + ")\n";
  text += "s1 = BUFF(p1)\n";
  for (int k = 2; k <= n; ++k)
    text += "s" + std::to_string(k) + " = OR(s" + std::to_string(k - 1) + ", p" +
            std::to_string(k) + ")\n";
  return text;
}

Interrupted interruptedOnATerminal(const std::vector<std::string> &args, int sig,
                                   const std::string &cue, double after, bool twice) {
  int outPipe[2];
  Interrupted r;
  if (pipe(outPipe) != 0)
    return r;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    dup2(outPipe[1], STDOUT_FILENO);
    close(outPipe[0]);
    close(outPipe[1]);
    tool(args)();
  }
  close(outPipe[1]);
  bool sent = false, screenOpen = true, outOpen = true;
  const auto start = std::chrono::steady_clock::now();
  while (screenOpen || outOpen) {
    pollfd p[2] = {{screenOpen ? master : -1, POLLIN, 0}, {outOpen ? outPipe[0] : -1, POLLIN, 0}};
    if (poll(p, 2, 20) > 0) {
      char buf[4096];
      if (p[0].revents) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
          screenOpen = false;
        else
          r.screen.append(buf, static_cast<size_t>(n));
      }
      if (p[1].revents) {
        const ssize_t n = read(outPipe[0], buf, sizeof buf);
        if (n <= 0)
          outOpen = false;
        else
          r.out.append(buf, static_cast<size_t>(n));
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!sent && (cue.empty() ? seconds >= after : r.screen.find(cue) != std::string::npos)) {
      kill(pid, sig);
      if (twice)
        kill(pid, sig);
      sent = true;
    }
    if (seconds > 60) {
      kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  close(outPipe[0]);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return r;
}

} // namespace cli_test
