// Turns the result lines of a bench/run pass into bench/results/latest.md and
// the data of its plot.
//
//   bench_report --cases CASES --raw RAW --about ABOUT --plot DATA > latest.md
//
// CASES holds the cases that ran, one a line in the format of
// bench/cases/*.cases; RAW the result lines ("RESULT key=value ...", one per
// run of a package); ABOUT the lines that describe the machine and the pass,
// copied to the top. Per case and package the report takes the fastest run,
// and checks that every package and run built the same diagrams: equal node
// counts without complement edges, equal model counts, equal own node counts
// within a family (the libquorl adapters and the quorl program), and every
// known result right. Exits with status 1 when a result is wrong.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(trim(part));
  return parts;
}

// One case: bench/cases/README-style fields.
struct Case {
  std::string name;
  std::vector<std::string> packages; // the tested package first
  std::string reference;
  std::string target; // "-", a ratio bound, or KEY<VALUE
  double nodeMb = 0, cacheMb = 0;
  std::string command;
};

std::vector<Case> readCases(const std::string &path) {
  std::vector<Case> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = split(line, '|');
    if (f.size() != 7) continue;
    Case c;
    c.name = f[0];
    std::istringstream pk(f[1]);
    for (std::string p; pk >> p;) c.packages.push_back(p);
    c.reference = f[2];
    c.target = f[3];
    c.nodeMb = atof(f[4].c_str());
    c.cacheMb = atof(f[5].c_str());
    c.command = f[6];
    cases.push_back(c);
  }
  return cases;
}

using Fields = std::map<std::string, std::string>;

// Every result line, by case and package, in the order of the runs.
std::map<std::string, std::map<std::string, std::vector<Fields>>> readRaw(const std::string &path) {
  std::map<std::string, std::map<std::string, std::vector<Fields>>> raw;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string w;
    if (!(words >> w) || w != "RESULT") continue;
    Fields f;
    while (words >> w) {
      size_t eq = w.find('=');
      if (eq != std::string::npos) f[w.substr(0, eq)] = w.substr(eq + 1);
    }
    raw[f["case"]][f["package"]].push_back(f);
  }
  return raw;
}

double num(const Fields &f, const std::string &key) {
  auto it = f.find(key);
  return it == f.end() || it->second == "-" ? -1 : atof(it->second.c_str());
}

// A package's figures over its runs: the fastest time, the highest peaks.
struct Summary {
  bool present = false;
  double ms = -1, initMs = -1, rssMb = -1, baseMb = 0, peakNodes = -1;
  int runs = 0;
  Fields any;
};

Summary summarise(const std::vector<Fields> &runs, const std::string &timeKey) {
  Summary s;
  for (const Fields &f : runs) {
    double t = num(f, timeKey);
    if (s.ms < 0 || (t >= 0 && t < s.ms)) s.ms = t;
    double init = num(f, "init_ms");
    if (init >= 0 && (s.initMs < 0 || init < s.initMs)) s.initMs = init;
    s.rssMb = std::max(s.rssMb, num(f, "rss_kb") / 1024);
    s.baseMb = std::max(s.baseMb, num(f, "base_kb") / 1024);
    s.peakNodes = std::max(s.peakNodes, num(f, "peak_nodes"));
    s.any = f;
    ++s.runs;
  }
  s.present = !runs.empty();
  return s;
}

std::string family(const std::string &package) {
  return package == "quorl" || package == "quorlc" || package == "program" || package == "quorld" ||
                 package == "quorlm"
             ? "libquorl"
             : package;
}

// Every way in which the runs of a case disagree, or "" when they agree.
std::string disagreements(const std::map<std::string, std::vector<Fields>> &byPackage) {
  std::set<std::string> nodes, models, problems;
  std::map<std::string, std::set<std::string>> own;
  for (const auto &[package, runs] : byPackage)
    for (const Fields &f : runs) {
      auto get = [&](const char *k) { auto it = f.find(k); return it == f.end() ? std::string("-") : it->second; };
      if (get("nodes") != "-") nodes.insert(get("nodes"));
      if (get("models") != "-") models.insert(get("models"));
      if (get("own_nodes") != "-") own[family(package)].insert(get("own_nodes"));
      if (get("check") == "FAILED") problems.insert(package + " got a wrong model count");
    }
  if (nodes.size() > 1) problems.insert("node counts differ");
  if (models.size() > 1) problems.insert("model counts differ");
  for (const auto &[fam, counts] : own)
    if (counts.size() > 1) problems.insert(fam + "'s own node counts differ");
  std::string text;
  for (const std::string &p : problems) text += (text.empty() ? "" : "; ") + p;
  return text;
}

std::string fmt(const char *format, double v) {
  if (v < 0) return "-";
  char text[64];
  snprintf(text, sizeof text, format, v);
  return text;
}

std::string ms(double v) { return fmt(v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v); }

// The target of a case and whether the tested package meets it.
struct Verdict {
  std::string target = "-", met = "-";
  double bound = -1;
};

// A ratio bound applies to the ratio; KEY<VALUE to the tested package's
// fastest KEY (the case's time).
Verdict judge(const Case &c, const Summary &tested, double ratio) {
  Verdict v;
  if (c.target == "-" || c.target.empty()) return v;
  size_t lt = c.target.find('<');
  if (lt == std::string::npos) {
    v.bound = atof(c.target.c_str());
    v.target = fmt("%.2f", v.bound);
    if (ratio >= 0) v.met = ratio <= v.bound ? "yes" : "**no**";
  } else {
    const double limit = atof(c.target.c_str() + lt + 1);
    v.target = c.target.substr(0, lt) + " < " + fmt("%g", limit);
    if (tested.ms >= 0) v.met = tested.ms < limit ? "yes" : "**no**";
  }
  return v;
}

// Memory: at most the reference's peak, and the growth over the process's
// own size at most the budget.
std::string memoryVerdict(const Case &c, const Summary &tested, const Summary &reference) {
  if (tested.rssMb < 0) return "-";
  const double overBudget = tested.rssMb - tested.baseMb - (c.nodeMb + c.cacheMb);
  const bool overPeer = reference.rssMb >= 0 && tested.rssMb > reference.rssMb;
  if (overBudget <= 0 && !overPeer) return "yes";
  std::string why = overPeer ? "above the reference" : "";
  if (overBudget > 0)
    why += std::string(why.empty() ? "" : ", ") + "budget +" + fmt(overBudget < 10 ? "%.1f" : "%.0f", overBudget) + " MiB";
  return "**no** (" + why + ")";
}

// Shown from a thousand nodes on: below that the bare tables dominate.
std::string bytesPerNode(const Summary &s) {
  return s.peakNodes >= 1000 && s.rssMb > 0 ? fmt("%.0f", s.rssMb * 1048576 / s.peakNodes) : "-";
}

bool isPackageCase(const Case &c) {
  for (const std::string &p : c.packages)
    if (p != "quorl" && p != "quorlc" && p != "buddy") return false;
  return c.reference == "buddy" && !c.packages.empty() && c.packages[0] == "quorl";
}

std::string timeKey(const Case &c) {
  size_t lt = c.target.find('<');
  return lt == std::string::npos ? "ms" : c.target.substr(0, lt);
}

// Whole processes (the PROCESS fields of bench_process): the cases that run
// libquorl's C++ layer at its defaults (quorld) beside BuDDy.
bool isUserCase(const Case &c) {
  return !c.packages.empty() && c.packages[0] == "quorld" && c.reference == "buddy";
}

// The run of a package with the least wall time, and the highest peak
// resident memory of its runs.
struct Process {
  bool present = false;
  double wall = -1, user = -1, sys = -1, rssMb = -1, peakNodes = -1;
};

Process fastestProcess(const std::vector<Fields> &runs) {
  Process p;
  for (const Fields &f : runs) {
    const double wall = num(f, "wall_ms");
    if (wall < 0) continue;
    if (!p.present || wall < p.wall) {
      p.wall = wall;
      p.user = num(f, "user_ms");
      p.sys = num(f, "sys_ms");
    }
    p.rssMb = std::max(p.rssMb, num(f, "maxrss_kb") / 1024);
    p.peakNodes = std::max(p.peakNodes, num(f, "peak_nodes"));
    p.present = true;
  }
  return p;
}

std::string processText(const Process &p) {
  if (!p.present) return "-";
  return ms(p.wall) + " (" + ms(p.user) + " + " + ms(p.sys) + ")";
}

// One row: the times, the ratios to BuDDy and the target (the case's
// factor, times 0.8 when BuDDy takes more than a second) for the layer at
// its defaults and capped at BuDDy's budget, the peaks, and the memory
// target of the defaults (at most BuDDy's peak; below 100,000 nodes at most
// 3 times the bare process).
std::string userRow(const Case &c, std::map<std::string, std::vector<Fields>> &byPackage,
                    const std::map<std::string, Process> &bare) {
  const Process d = fastestProcess(byPackage["quorld"]), m = fastestProcess(byPackage["quorlm"]),
                q = fastestProcess(byPackage["quorl"]), b = fastestProcess(byPackage["buddy"]);
  auto ratioOf = [&](const Process &p) { return p.present && b.wall > 0 ? p.wall / b.wall : -1; };
  const double bound =
      c.target == "-" || c.target.empty() || !b.present ? -1 : atof(c.target.c_str()) * (b.wall > 1000 ? 0.8 : 1.0);
  auto metOf = [&](const Process &p) {
    return bound < 0 || ratioOf(p) < 0 ? std::string("-") : ratioOf(p) <= bound ? "yes" : "**no**";
  };
  std::string memory = "-";
  if (d.present && b.present && c.command != "bare") {
    std::string why;
    if (d.rssMb > b.rssMb) why = "above BuDDy";
    auto base = bare.find("quorld");
    if (d.peakNodes >= 0 && d.peakNodes < 100000 && base != bare.end() && d.rssMb > 3 * base->second.rssMb)
      why += std::string(why.empty() ? "" : ", ") + fmt("%.1f", d.rssMb / base->second.rssMb) + " x bare";
    memory = why.empty() ? "yes" : "**no** (" + why + ")";
  }
  return "| " + c.name.substr(c.name.rfind("user-", 0) == 0 ? 5 : 0) + " | " + processText(d) + " | " +
         processText(m) + " | " + processText(q) + " | " + processText(b) + " | " + fmt("%.2f", ratioOf(d)) +
         " / " + fmt("%.2f", ratioOf(m)) + " / " + fmt("%.2f", ratioOf(q)) + " | " + fmt("%.2f", bound) + " | " +
         metOf(d) + " / " + metOf(m) + " | " + fmt("%.0f", d.rssMb) + " / " + fmt("%.0f", m.rssMb) + " / " +
         fmt("%.0f", q.rssMb) + " / " + fmt("%.0f", b.rssMb) + " | " + memory + " | " +
         fmt("%.0f", d.peakNodes) + " |\n";
}

} // namespace

int main(int argc, char **argv) {
  std::map<std::string, std::string> opt;
  for (int i = 1; i + 1 < argc; i += 2) opt[argv[i]] = argv[i + 1];
  if (!opt.count("--cases") || !opt.count("--raw") || !opt.count("--plot")) {
    fprintf(stderr, "usage: bench_report --cases F --raw F --about F --plot F\n");
    return 2;
  }
  const std::vector<Case> cases = readCases(opt["--cases"]);
  auto raw = readRaw(opt["--raw"]);
  std::ofstream plot(opt["--plot"]);

  std::vector<std::string> wrong;
  int runs = 0;
  std::string mainTable, otherTable, userTable;
  // The bare processes first: the base of the memory targets.
  std::map<std::string, Process> bare;
  for (const Case &c : cases)
    if (isUserCase(c) && c.command == "bare")
      for (const std::string &p : c.packages) bare[p] = fastestProcess(raw[c.name][p]);
  for (const Case &c : cases) {
    auto &byPackage = raw[c.name];
    if (byPackage.empty()) continue;
    std::string problem = disagreements(byPackage);
    if (!problem.empty()) wrong.push_back(c.name + ": " + problem);
    if (isUserCase(c)) {
      runs = std::max(runs, static_cast<int>(byPackage["quorld"].size()));
      userTable += userRow(c, byPackage, bare);
      const Process d = fastestProcess(byPackage["quorld"]), b = fastestProcess(byPackage["buddy"]);
      if (d.present && b.wall > 0 && c.command != "bare") {
        const double bound = c.target == "-" ? -1 : atof(c.target.c_str()) * (b.wall > 1000 ? 0.8 : 1.0);
        const double ratio = d.wall / b.wall;
        const char *colour = bound < 0 ? "0x3060a0" : ratio <= bound ? "0x2e7d32" : "0xc62828";
        plot << c.name << ' ' << ratio << ' ' << (bound > 0 ? fmt("%g", bound) : "?") << ' ' << colour << '\n';
      }
      continue;
    }
    const std::string key = timeKey(c);
    std::map<std::string, Summary> s;
    for (const std::string &p : c.packages) s[p] = summarise(byPackage[p], key);
    const Summary &tested = s[c.packages[0]], &reference = s[c.reference];
    runs = std::max(runs, tested.runs);
    const double ratio = tested.ms >= 0 && reference.ms > 0 ? tested.ms / reference.ms : -1;
    const Verdict v = judge(c, tested, ratio);
    const std::string budget = fmt("%g", c.nodeMb) + "+" + fmt("%g", c.cacheMb);
    const std::string models = tested.any.count("models") ? tested.any.at("models") : "-";
    if (isPackageCase(c)) {
      const double cMs = s.count("quorlc") ? s["quorlc"].ms : -1;
      std::string cText = cMs < 0 ? "-" : ms(cMs) + " (" + fmt("%.2f", reference.ms > 0 ? cMs / reference.ms : -1) + ")";
      mainTable += "| " + c.name + " | " + ms(tested.ms) + " | " + cText + " | " + ms(reference.ms) + " | " +
                   fmt("%.2f", ratio) + " | " + v.target + " | " + v.met + " | " + fmt("%.0f", tested.rssMb) +
                   " / " + fmt("%.0f", reference.rssMb) + " (" + budget + ") | " +
                   memoryVerdict(c, tested, reference) + " | " + bytesPerNode(tested) + " / " +
                   bytesPerNode(reference) + " | " + ms(tested.initMs) + " / " + ms(reference.initMs) + " | " +
                   (tested.any.count("nodes") ? tested.any.at("nodes") : "-") + " | " + models + " |\n";
    } else {
      otherTable += "| " + c.name + " | " + c.packages[0] + " | " + ms(tested.ms) + " | " + c.reference + " | " +
                    ms(reference.ms) + " | " + fmt("%.2f", ratio) + " | " + v.target + " | " + v.met + " | " +
                    fmt("%.0f", tested.rssMb) + " / " + fmt("%.0f", reference.rssMb) + " |\n";
    }
    if (key == "ms" && ratio > 0 && c.reference == "buddy") {
      // name, ratio, target ("?" for none), bar colour: met, missed, no target.
      const char *colour = v.bound < 0 ? "0x3060a0" : ratio <= v.bound ? "0x2e7d32" : "0xc62828";
      plot << c.name << ' ' << ratio << ' ' << (v.bound > 0 ? fmt("%g", v.bound) : "?") << ' ' << colour << '\n';
    }
  }

  printf("# libquorl against BuDDy\n\n");
  if (opt.count("--about")) {
    std::ifstream about(opt["--about"]);
    std::string line;
    while (std::getline(about, line)) printf("%s\n", line.c_str());
  }
  printf("Each figure is the fastest of %d runs per package, the packages interleaved\n", runs);
  printf("(A B C, B C A, ...); the fastest run is the least disturbed on a shared machine.\n\n");
  if (wrong.empty()) {
    printf("Results: every package and run built the same diagrams (node counts without\n");
    printf("complement edges, model counts, and libquorl's own node counts agree) and every\n");
    printf("known result (queens solutions, reachable states, Hamiltonian cycles) is right.\n\n");
  } else {
    printf("**Wrong results:**\n\n");
    for (const std::string &w : wrong) printf("- %s\n", w.c_str());
    printf("\n");
  }
  if (!userTable.empty()) {
    printf("## Whole processes, as users run them\n\n");
    printf("Each program's whole process (start-up, work, counts and exit), pinned to one CPU:\n");
    printf("wall ms (user + system ms) of its fastest run, from wait4. defaults: libquorl's\n");
    printf("C++ layer with default ManagerOptions (quorld); capped: the same with BuDDy's\n");
    printf("budget in bytes as ManagerOptions::maxBytes (quorlm); sized: the layer with the\n");
    printf("table sizes BuDDy's budget buys (quorl). ratios: each over BuDDy; target: the\n");
    printf("best peer's factor over BuDDy (times 0.8 where BuDDy takes more than a second),\n");
    printf("met by defaults / capped. Peak MiB: the highest peak resident memory of the\n");
    printf("runs (defaults / capped / sized / BuDDy); met when the defaults stay at most at\n");
    printf("BuDDy's and, below 100,000 nodes, within 3 times the bare process. peak nodes:\n");
    printf("the defaults' most nodes in use.\n\n");
    printf("| case | defaults | capped | sized | BuDDy | ratios | target | met | peak MiB | met | peak nodes |\n");
    printf("|---|---:|---:|---:|---:|---:|---:|---|---:|---|---:|\n");
    printf("%s\n", userTable.c_str());
  }
  if (mainTable.empty() && otherTable.empty()) return wrong.empty() ? 0 : 1;
  printf("## libquorl and BuDDy\n\n");
  printf("Times in ms: the build alone (start-up apart). ratio: libquorl (C++ layer) / BuDDy;\n");
  printf("libquorl C: the C interface alone, with its ratio to BuDDy. target: the highest\n");
  printf("ratio the performance goals allow. Memory: peak resident MiB of libquorl / BuDDy\n");
  printf("(the budget for nodes + computed tables, equal in bytes); met when libquorl stays\n");
  printf("at most at BuDDy's and its growth over the bare process within the budget.\n");
  printf("bytes/node: peak resident bytes per node record in use at the peak. nodes: the\n");
  printf("result's nodes without complement edges (BuDDy's own count), models: its\n");
  printf("satisfying assignments (modulo 2^128; for circuits summed over the outputs).\n");
  printf("libquorl takes its tables from memory that the system zeroes on first touch, so\n");
  printf("its build time includes those page faults where BuDDy, which clears its tables\n");
  printf("at start-up, has them in its start-up time: on the smallest cases (c17, c432,\n");
  printf("mcnc31) read the two columns together.\n\n");
  printf("| case | libquorl | libquorl C | BuDDy | ratio | target | met | memory MiB | met | bytes/node | start-up ms | nodes | models |\n");
  printf("|---|---:|---:|---:|---:|---:|---|---:|---|---:|---:|---:|---:|\n");
  printf("%s\n", mainTable.c_str());
  if (!otherTable.empty()) {
    printf("## Other comparisons\n\n");
    printf("Each case's first package against its reference (program: the quorl program's\n");
    printf("own time for `quorl stats`, against a plain client of the library, quorl, with\n");
    printf("the same order and table sizes).\n\n");
    printf("| case | package | ms | reference | ms | ratio | target | met | peak RSS MiB |\n");
    printf("|---|---|---:|---|---:|---:|---:|---|---:|\n");
    printf("%s\n", otherTable.c_str());
  }
  return wrong.empty() ? 0 : 1;
}
