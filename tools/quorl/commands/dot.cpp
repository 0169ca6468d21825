// dot.cpp - quorl dot FILE: the diagrams of a circuit's outputs, or of a CNF
// formula, as Graphviz DOT text, on standard output or in a file; .svg, .png
// and .pdf files are drawn by Graphviz's dot program.
#include "build/builder.h"
#include "build/manager.h"
#include "build/ordering.h"
#include "build/simcheck.h"
#include "command.h"
#include "files.h"
#include "graphviz.h"
#include "outputs.h"
#include "report.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorl_cli {

namespace {

using quorl::Bdd;
using quorl_netlist::Netlist;

// Pictures larger than this are refused without --force: Graphviz may take
// many minutes over them.
constexpr std::size_t kMaxDrawnNodes = 10000;

// The extension of a file name, in lower case; empty when it has none.
std::string extensionOf(const std::string &f) {
  std::string ext;
  size_t dot = f.find_last_of('.');
  size_t slash = f.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    ext = f.substr(dot + 1);
  for (char &c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The outputs that --output selects (empty: all of them).
std::vector<bool> selectedOutputs(const Options &o, const Input &in) {
  std::vector<bool> wanted;
  if (o.outputName.empty())
    return wanted;
  if (in.isCnf())
    throw ToolError("dot: --output selects an output of a circuit; " + o.args[0] +
                    " is a CNF formula");
  std::vector<std::string> all;
  for (const quorl_netlist::Output &out : in.net.outputs) {
    wanted.push_back(out.name == o.outputName);
    all.push_back(out.name);
  }
  if (std::find(wanted.begin(), wanted.end(), true) == wanted.end())
    throw ToolError("dot: " + o.args[0] + " has no output named " + o.outputName +
                    " (outputs: " + nameList(all) + ")");
  return wanted;
}

std::string withoutNewline(std::string s) {
  if (!s.empty() && s.back() == '\n')
    s.pop_back();
  return s;
}

// The named diagrams to draw: the formula's, or the wanted outputs'; labels
// gets the input's own name for each input variable.
std::vector<quorl::NamedBdd> buildRoots(const Options &o, const Input &in,
                                        const std::vector<bool> &wanted, Progress &progress,
                                        std::vector<std::string> &labels) {
  std::vector<quorl::NamedBdd> roots;
  if (in.isCnf()) {
    const std::vector<Bdd> vars = makeCnfVars(in.cnf, cnfOrder(in.cnf, o));
    Stopped stopped;
    Bdd f = buildCnf(in.cnf, vars, progress, &stopped);
    if (stopped.why != Stop::None)
      throw GaveUp(withoutNewline(stopped.text("clauses")));
    if (o.check) {
      std::mt19937_64 rng(kCheckSeed);
      checkCnf(in.cnf, indicesOf(vars), f, o.check, rng);
    }
    if (!o.writeOrder.empty())
      writeOrder(o.writeOrder, in.cnf.file, positionsInOrder(vars), namesOfVariables(in.cnf));
    roots.push_back({"cnf", f});
    return roots;
  }
  const Netlist &net = in.net;
  const std::vector<Bdd> inputs = makeInputVars(net, inputOrder(net, o));
  labels.assign(static_cast<size_t>(quorl::num_vars()) + 1, std::string());
  for (size_t k = 0; k < inputs.size(); ++k)
    labels[static_cast<size_t>(inputs[k].top_var())] = net.nodes[net.inputs[k]].name;
  Stopped stopped;
  const std::vector<Bdd> outputs = buildOutputs(net, inputs, wanted, progress, &stopped);
  if (stopped.why != Stop::None)
    throw GaveUp(withoutNewline(stopped.text("outputs")));
  if (o.check) {
    std::mt19937_64 rng(kCheckSeed);
    checkCircuit(net, indicesOf(inputs), outputs, o.check, rng);
  }
  if (!o.writeOrder.empty())
    writeOrder(o.writeOrder, net.file, positionsInOrder(inputs), namesOfInputs(net));
  for (size_t k = 0; k < outputs.size(); ++k)
    if (!outputs[k].is_null())
      roots.push_back({net.outputs[k].name, outputs[k]});
  return roots;
}

// "drawing N nodes with Graphviz's dot ..." on standard error while dot
// runs, when standard error is a terminal and the program is not quiet.
class DrawingNote {
public:
  DrawingNote(bool quiet, std::size_t nodes) : shown_(!quiet && isatty(STDERR_FILENO)) {
    if (shown_) {
      std::fprintf(stderr, "drawing %zu %s with Graphviz's dot ...", nodes,
                   nodes == 1 ? "node" : "nodes");
      std::fflush(stderr);
    }
  }
  ~DrawingNote() {
    if (shown_) {
      std::fprintf(stderr, "\r\033[K");
      std::fflush(stderr);
    }
  }

private:
  bool shown_;
};

void writeFile(const std::string &path, const std::string &shown, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out << text;
  out.close();
  if (!out)
    throw ToolError("cannot write " + shown + ": " + std::strerror(errno));
}

// Where -o leads: a regular file (or none yet) is replaced through a
// temporary file beside it; anything else that exists (a device, a pipe)
// is written in place, as a shell's redirection would, and a name of one of
// the program's open descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N,
// or a link that leads to one) is written through that descriptor.
struct Target {
  enum Kind { Replace, InPlace, Descriptor } kind = Replace;
  int fd = -1; // with Descriptor
};

// The descriptor that a name of /dev/fd or /proc/self/fd stands for, -1
// for another name.
int descriptorNamed(const std::string &path) {
  if (path == "/dev/stdout")
    return STDOUT_FILENO;
  if (path == "/dev/stderr")
    return STDERR_FILENO;
  for (const char *folder : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string f = folder;
    if (path.rfind(f, 0) != 0 || path.size() == f.size() || path.size() > f.size() + 9 ||
        path.find_first_not_of("0123456789", f.size()) != std::string::npos)
      continue;
    return std::stoi(path.substr(f.size()));
  }
  return -1;
}

Target targetOf(const std::string &path) {
  if (!path.empty() && path.back() == '/')
    throw ToolError("dot: -o " + path + " names a folder, not a file");
  // Along the chain of symbolic links.
  std::string name = path;
  for (int links = 0; links < 40; ++links) {
    const int fd = descriptorNamed(name);
    if (fd >= 0)
      return {Target::Descriptor, fd};
    char next[4096];
    const ssize_t n = readlink(name.c_str(), next, sizeof next - 1);
    if (n <= 0)
      break;
    next[n] = '\0';
    const size_t slash = name.find_last_of('/');
    name = next[0] == '/' || slash == std::string::npos ? std::string(next)
                                                        : name.substr(0, slash + 1) + next;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return {};
  if (S_ISDIR(st.st_mode))
    throw ToolError("dot: -o " + path + " is a folder, not a file");
  return {S_ISREG(st.st_mode) ? Target::Replace : Target::InPlace, -1};
}

// Writes all of text into fd; false with errno set when it cannot.
bool writeAll(int fd, const std::string &text) {
  const char *p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      if (n == 0)
        errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Writes text to a target that is not replaced: through its descriptor, or
// into the file opened without creating or truncating it.
void writeInPlace(const Target &target, const std::string &path, const std::string &text) {
  std::cout.flush();
  std::fflush(stdout);
  if (target.kind == Target::Descriptor) {
    if (!writeAll(target.fd, text))
      throw ToolError("cannot write " + path + ": " + std::strerror(errno));
    return;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    throw ToolError("cannot write " + path + ": " + std::strerror(errno));
  if (!writeAll(fd, text)) {
    const int e = errno;
    close(fd);
    throw ToolError("cannot write " + path + ": " + std::strerror(e));
  }
  if (close(fd) != 0 && errno != EINTR)
    throw ToolError("cannot write " + path + ": " + std::strerror(errno));
}

ExitStatus runDotCommand(const Options &o) {
  const bool toStdout = o.outFile.empty() || o.outFile == "-";
  Target target;
  if (!toStdout) {
    refuseOverwritingInput(o.outFile, {o.args[0]}, "dot: -o");
    target = targetOf(o.outFile);
  }
  Input in = readInput(o.args[0], "dot");
  const std::string ext = toStdout ? std::string() : extensionOf(o.outFile);
  const bool draw = ext == "svg" || ext == "png" || ext == "pdf";
  if (draw && findDotProgram().empty())
    throw ToolError("cannot draw " + o.outFile +
                    ": Graphviz's 'dot' program is not installed (install Graphviz, "
                    "or write DOT text with -o FILE.dot)");
  const std::vector<bool> wanted = selectedOutputs(o, in);

  std::ostringstream text;
  std::size_t drawn = 0;
  std::string reordering; // the report's line, read while the manager runs
  const long long work = in.isCnf()
                             ? static_cast<long long>(in.cnf.clauses.size()) + in.cnf.numVars
                             : static_cast<long long>(in.net.nodes.size());
  {
    quorl::ManagerOptions mo = managerOptions(o, work);
    quorl::Manager manager(mo);
    Progress progress(o.quiet);
    quorl::DotOptions dot;
    dot.countLine = true;
    const std::vector<quorl::NamedBdd> roots = buildRoots(o, in, wanted, progress, dot.labels);
    std::vector<Bdd> diagrams;
    for (const quorl::NamedBdd &r : roots)
      diagrams.push_back(r.second);
    drawn = quorl::node_count(diagrams);
    // Graphviz may take many minutes over a large picture; DOT text of any
    // size is written at once.
    if (draw && drawn > kMaxDrawnNodes && !o.force)
      throw ToolError("dot: the picture would have " + std::to_string(drawn) +
                      " nodes, more than " + std::to_string(kMaxDrawnNodes) +
                      " for Graphviz to draw (use --force to draw it anyway, or write DOT "
                      "text with -o FILE.dot)");
    quorl::write_dot(text, roots, dot);
    reordering = reorderText(o, drawn);
  }

  if (toStdout) {
    std::cout << text.str();
    return ExitStatus::Success;
  }
  if (target.kind != Target::Replace) {
    if (draw) {
      DrawingNote note(o.quiet, drawn);
      runDot(text.str(), ext, o.outFile, o.outFile);
    } else {
      writeInPlace(target, o.outFile, text.str());
    }
  } else {
    // Beside the target first: a failure leaves the old file as it was.
    ReplacingFile file(o.outFile);
    if (draw) {
      DrawingNote note(o.quiet, drawn);
      runDot(text.str(), ext, file.path(), o.outFile);
    } else {
      writeFile(file.path(), o.outFile, text.str());
    }
    file.commit();
  }
  if (!o.quiet)
    std::cout << "wrote " << o.outFile << " (" << plural(static_cast<long long>(drawn), "node", "nodes")
              << ")\n"
              << reordering;
  return ExitStatus::Success;
}

} // namespace

extern const CommandEntry dotCommand = {
    "dot",
    "  dot FILE          writes the diagrams as Graphviz DOT\n",
    [](Options &, const std::vector<std::string> &words) { requireOneFile(words, "dot"); },
    runDotCommand,
    {{"--json", ""}},
};

} // namespace quorl_cli
