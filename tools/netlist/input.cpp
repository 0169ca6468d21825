// input.cpp - the format of a file, reading files and streams, and the
// choice of reader.
#include "reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

namespace quorl_netlist {

namespace {

// The format named by a file's extension, Unknown for any other.
Format formatFromExtension(const std::string &fileName) {
  std::string base = fileName;
  size_t slash = base.find_last_of('/');
  if (slash != std::string::npos)
    base = base.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot == std::string::npos || dot == 0)
    return Format::Unknown;
  std::string ext = base.substr(dot + 1);
  for (char &c : ext)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  if (ext == "bench")
    return Format::Bench;
  if (ext == "blif")
    return Format::Blif;
  if (ext == "aag")
    return Format::Aag;
  if (ext == "aig")
    return Format::Aig;
  if (ext == "cnf" || ext == "dimacs")
    return Format::Dimacs;
  return Format::Unknown;
}

// The format that a first line that is not blank or a comment suggests.
Format formatFromLine(const std::string &line) {
  if (line.rfind("aag ", 0) == 0)
    return Format::Aag;
  if (line.rfind("aig ", 0) == 0)
    return Format::Aig;
  if (line.rfind("p cnf", 0) == 0 || line == "c" || line.rfind("c ", 0) == 0 ||
      line.rfind("c\t", 0) == 0)
    return Format::Dimacs;
  if (line[0] == '.')
    return Format::Blif;
  std::string u = upper(line);
  if (u.rfind("INPUT", 0) == 0 || u.rfind("OUTPUT", 0) == 0 ||
      line.find('=') != std::string::npos)
    return Format::Bench;
  return Format::Unknown;
}

} // namespace

Format detectFormat(const std::string &fileName, const std::string &text) {
  const Format byName = formatFromExtension(fileName);
  if (byName != Format::Unknown)
    return byName;
  // The first line that is not blank and not a '#' comment.
  size_t b = bomLength(text);
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos)
      e = text.size();
    std::string line = trim(text.substr(b, std::min<size_t>(e - b, 256)));
    b = e + 1;
    if (!line.empty() && line[0] != '#')
      return formatFromLine(line);
  }
  return Format::Unknown;
}

Netlist parseBench(std::istream &in, const std::string &file) {
  return parseBench(slurp(in), file);
}
Netlist parseBlif(std::istream &in, const std::string &file) {
  return parseBlif(slurp(in), file);
}
Netlist parseAiger(std::istream &in, const std::string &file) {
  return parseAiger(slurp(in), file);
}
Cnf parseDimacs(std::istream &in, const std::string &file) {
  return parseDimacs(slurp(in), file);
}

Netlist parseCircuit(const std::string &text, const std::string &file, Format format) {
  switch (format) {
  case Format::Bench: return parseBench(text, file);
  case Format::Blif: return parseBlif(text, file);
  case Format::Aag:
  case Format::Aig: return parseAiger(text, file);
  case Format::Dimacs:
    throw ParseError(file, 0, "a CNF formula, not a circuit");
  case Format::Unknown: break;
  }
  throw ParseError(file, 0, "unknown format");
}

namespace {

std::string mebibytes(long long bytes) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return buf;
}

std::string tooLarge(const std::string &size) {
  return size + ", more than the " + std::to_string(kMaxInputBytes >> 20) +
         " MiB an input may have";
}

// A binary AIGER file may hold any bytes after its header; text stops at
// the first NUL byte.
bool mayHoldNul(const std::string &text) {
  return text.compare(bomLength(text), 4, "aig ") == 0;
}

} // namespace

std::string readFile(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    throw ParseError(path, 0, std::string("cannot open: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode))
    throw ParseError(path, 0, "cannot read: it is a directory");
  if (S_ISREG(st.st_mode) && st.st_size > kMaxInputBytes)
    throw ParseError(path, 0, tooLarge(mebibytes(st.st_size) + " (" +
                                       std::to_string(st.st_size) + " bytes)"));
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw ParseError(path, 0, std::string("cannot open: ") + std::strerror(errno));
  noteFileRead(path);
  // In pieces, so that a device or a pipe without end (/dev/zero) stops at
  // the limit, or at its first NUL byte.
  std::string text;
  std::vector<char> piece(1 << 16);
  while (in) {
    readingTick();
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    const size_t before = text.size();
    text.append(piece.data(), got);
    if (static_cast<long long>(text.size()) > kMaxInputBytes)
      throw ParseError(path, 0, tooLarge("more than " + mebibytes(kMaxInputBytes)));
    const size_t nul = text.find('\0', before);
    if (nul != std::string::npos && !mayHoldNul(text)) {
      text.resize(nul + 1);
      break;
    }
  }
  if (in.bad())
    throw ParseError(path, 0, std::string("cannot read: ") + std::strerror(errno));
  return text;
}

} // namespace quorl_netlist
