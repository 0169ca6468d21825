// blif.cpp - the reader of flat, combinational BLIF: .model, .inputs,
// .outputs, .names blocks with their cover rows, .end; '#' comments and '\'
// continuation lines. Timing annotations are skipped; latches, subcircuits
// and the other sequential or hierarchical constructs are refused.
#include "reader.h"

namespace quorl_netlist {

namespace {

class BlifReader {
public:
  BlifReader(const std::string &text, const std::string &file)
      : b_(file, "blif"), raw_(textLines(text, file)), file_(file) {}

  Netlist read() {
    std::string line;
    while (nextLogicalLine(line)) {
      readingTick();
      std::vector<std::string> w = splitWords(line);
      if (w.empty())
        continue;
      if (sawEnd_)
        fail("text after .end (only one model is read)");
      if (w[0][0] != '.') {
        coverRow(line, w);
        continue;
      }
      closeCover();
      directive(w);
    }
    closeCover();
    Netlist net = b_.finish();
    net.model = model_;
    return net;
  }

private:
  [[noreturn]] void fail(const std::string &what) { throw ParseError(file_, ln_, what); }

  // One logical line: comments cut, '\' at the end joins the next line.
  // ln_ becomes the number of its first physical line.
  bool nextLogicalLine(std::string &line) {
    if (i_ >= raw_.size())
      return false;
    ln_ = static_cast<int>(i_ + 1);
    line.clear();
    for (;;) {
      std::string part = raw_[i_++];
      size_t hash = part.find('#');
      if (hash != std::string::npos)
        part.resize(hash);
      while (!part.empty() && isSpace(part.back()))
        part.pop_back();
      if (!part.empty() && part.back() == '\\') {
        part.pop_back();
        line += part + " ";
        if (i_ < raw_.size())
          continue;
      } else {
        line += part;
      }
      return true;
    }
  }

  void closeCover() {
    if (cover_ >= 0)
      b_.node(cover_).onSet = !sawOffSet_;
    cover_ = -1;
    sawOnSet_ = sawOffSet_ = false;
  }

  // A row of the open .names block: an input cube and an output value.
  void coverRow(const std::string &line, const std::vector<std::string> &w) {
    if (cover_ < 0)
      fail("cover row outside a .names block: " + quote(line));
    Node &node = b_.node(cover_);
    const size_t k = node.fanins.size();
    std::string cube, value;
    if (k == 0) {
      if (w.size() != 1)
        fail("a .names block without inputs takes the row 1 or 0, not " + quote(trim(line)));
      value = w[0];
    } else {
      if (w.size() != 2)
        fail("a cover row is an input cube and an output value, not " + quote(trim(line)));
      cube = w[0];
      value = w[1];
      checkCube(cube, k);
    }
    if (value != "0" && value != "1")
      fail("cover row output must be 0 or 1, not " + quote(value));
    (value == "1" ? sawOnSet_ : sawOffSet_) = true;
    if (sawOnSet_ && sawOffSet_)
      fail("the cover of " + quote(node.name) +
           " mixes on-set rows (output 1) and off-set rows (output 0)");
    node.cubes.push_back(cube);
  }

  void checkCube(const std::string &cube, size_t k) {
    if (cube.size() != k)
      fail("cube " + quote(cube) + " has " + std::to_string(cube.size()) +
           (cube.size() == 1 ? " column" : " columns") + ", but the .names at line " +
           std::to_string(coverLine_) + " has " + std::to_string(k) +
           (k == 1 ? " input" : " inputs"));
    for (char c : cube)
      if (c != '0' && c != '1' && c != '-')
        fail("bad character " + quote(std::string(1, c)) + " in cube " + quote(cube) +
             " (use 0, 1 or -)");
  }

  void directive(const std::vector<std::string> &w) {
    const std::string &d = w[0];
    if (d == ".model") {
      if (sawModel_)
        fail("unsupported construct: a second .model (hierarchical BLIF)");
      sawModel_ = true;
      if (w.size() > 1)
        model_ = w[1];
    } else if (d == ".inputs") {
      for (size_t k = 1; k < w.size(); ++k)
        b_.define(w[k], ln_, Op::Input);
    } else if (d == ".outputs") {
      for (size_t k = 1; k < w.size(); ++k)
        b_.output(w[k], ln_);
    } else if (d == ".names") {
      names(w);
    } else if (d == ".end") {
      sawEnd_ = true;
    } else if (unsupported(d)) {
      fail("unsupported construct " + quote(d) + " (only combinational .names logic is read)");
    } else if (!timing(d)) {
      fail("unknown construct " + quote(d));
    }
  }

  // .names IN... OUT opens the cover of OUT.
  void names(const std::vector<std::string> &w) {
    if (w.size() < 2)
      fail(".names needs at least an output signal");
    int id = b_.define(w.back(), ln_, Op::Cover);
    std::vector<int> fanins;
    for (size_t k = 1; k + 1 < w.size(); ++k)
      fanins.push_back(b_.use(w[k], ln_));
    b_.node(id).fanins = std::move(fanins);
    cover_ = id;
    coverLine_ = ln_;
  }

  static bool unsupported(const std::string &d) {
    return d == ".latch" || d == ".mlatch" || d == ".subckt" || d == ".gate" ||
           d == ".exdc" || d == ".clock" || d == ".search" || d == ".start_kiss" ||
           d == ".cycle" || d == ".clock_event";
  }

  // Timing annotations: they do not change the logic.
  static bool timing(const std::string &d) {
    return d == ".default_input_arrival" || d == ".default_output_required" ||
           d == ".default_input_drive" || d == ".default_output_load" ||
           d == ".default_max_input_load" || d == ".input_arrival" ||
           d == ".output_required" || d == ".input_drive" || d == ".output_load" ||
           d == ".max_input_load" || d == ".wire_load_slope" || d == ".wire";
  }

  NamedBuilder b_;
  const std::vector<std::string> raw_;
  const std::string &file_;
  size_t i_ = 0; // the next physical line
  int ln_ = 0;   // the line being read
  int cover_ = -1;    // the node of the .names block being read
  int coverLine_ = 0; // its .names line
  bool sawModel_ = false, sawEnd_ = false;
  bool sawOnSet_ = false, sawOffSet_ = false;
  std::string model_;
};

} // namespace

Netlist parseBlif(const std::string &text, const std::string &file) {
  return BlifReader(text, file).read();
}

} // namespace quorl_netlist
