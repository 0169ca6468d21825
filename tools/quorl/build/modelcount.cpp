// modelcount.cpp - counting models by path weights.
//
// A node's weight, for each parity of the complement marks on the way, is
// the number of assignments to the variables above it that lead there.
// The root's is 2^(its level); a node gives its weights to each child,
// times 2 for every level skipped between them; the weights that reach the
// constant with even parity, times 2 for every level below the parent, are
// the models. Along a clause the weights stay 1 and the models are a sum
// of distinct powers of two, added into one wide accumulator: each step
// costs a word or two, not the width of the count.
#include "modelcount.h"

#include <quorl.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quorl_cli {

namespace {

// A number as 64-bit words from word `offset` up: sum of words[i] *
// 2^(64 * (offset + i)). Low zero words are not stored, so that a power of
// two far up costs one word.
struct Wide {
  long long offset = 0;
  std::vector<uint64_t> words;
  bool zero() const { return words.empty(); }
};

// words of w shifted up by bits (0 .. 63) within their span, one more word
// at the top.
std::vector<uint64_t> shiftedWords(const Wide &w, unsigned bits) {
  std::vector<uint64_t> out(w.words.size() + 1, 0);
  for (size_t i = 0; i < w.words.size(); ++i) {
    out[i] |= w.words[i] << bits;
    if (bits)
      out[i + 1] |= w.words[i] >> (64 - bits);
  }
  while (!out.empty() && out.back() == 0)
    out.pop_back();
  return out;
}

void trim(Wide &w) {
  while (!w.words.empty() && w.words.back() == 0)
    w.words.pop_back();
  size_t low = 0;
  while (low < w.words.size() && w.words[low] == 0)
    ++low;
  if (low) {
    w.words.erase(w.words.begin(), w.words.begin() + static_cast<long>(low));
    w.offset += static_cast<long long>(low);
  }
}

// Adds words, from word position at, into dense (which is wide enough),
// with the carry.
void addAt(std::vector<uint64_t> &dense, size_t at, const std::vector<uint64_t> &words) {
  uint64_t carry = 0;
  size_t i = 0;
  for (; i < words.size() || carry; ++i) {
    if (at + i >= dense.size())
      dense.resize(at + i + 1, 0);
    const uint64_t add = i < words.size() ? words[i] : 0;
    const uint64_t before = dense[at + i];
    const uint64_t sum = before + add;
    const uint64_t total = sum + carry;
    carry = (sum < before) || (total < sum) ? 1 : 0;
    dense[at + i] = total;
  }
}

// to += from * 2^bits.
void addShifted(Wide &to, const Wide &from, long long bits) {
  if (from.zero())
    return;
  Wide s;
  s.offset = from.offset + bits / 64;
  s.words = shiftedWords(from, static_cast<unsigned>(bits % 64));
  if (to.zero()) {
    to = std::move(s);
    trim(to);
    return;
  }
  if (s.offset < to.offset) {
    to.words.insert(to.words.begin(), static_cast<size_t>(to.offset - s.offset), 0);
    to.offset = s.offset;
  }
  addAt(to.words, static_cast<size_t>(s.offset - to.offset), s.words);
  trim(to);
}

// The BigUint of words[from, to), by halves: linear-logarithmic, where a
// word at a time would be quadratic.
quorl::BigUint toBig(const std::vector<uint64_t> &words, size_t from, size_t to) {
  if (to - from == 1)
    return quorl::BigUint(words[from]);
  if (to <= from)
    return quorl::BigUint();
  const size_t mid = from + (to - from) / 2;
  quorl::BigUint high = toBig(words, mid, to);
  high <<= static_cast<unsigned>(64 * (mid - from));
  return high += toBig(words, from, mid);
}

} // namespace

ModelCount countModels(const quorl::Bdd &f, const std::function<void()> &poll) {
  const Quorl_Edge root = f.edge();
  const Quorl_Node *constant = quorl_termTrue.p;
  const long long levels = Quorl_GetVariableOrder(quorl_termTrue);
  ModelCount r;

  // The nodes below the root, by level.
  std::unordered_map<const Quorl_Node *, size_t> index;
  std::vector<const Quorl_Node *> nodes;
  std::vector<const Quorl_Node *> stack{root.p};
  index.emplace(root.p, 0);
  nodes.push_back(root.p);
  while (!stack.empty()) {
    const Quorl_Node *n = stack.back();
    stack.pop_back();
    if (n == constant)
      continue;
    for (const Quorl_Node *c : {n->elseEdge.p, n->thenEdge.p})
      if (index.emplace(c, nodes.size()).second) {
        nodes.push_back(c);
        stack.push_back(c);
      }
    if (poll && (nodes.size() & 4095) == 0)
      poll();
  }
  r.nodes = nodes.size();
  auto levelOf = [](const Quorl_Node *n) {
    return static_cast<long long>(Quorl_GetVariableOrder(Quorl_Edge{const_cast<Quorl_Node *>(n), 0}));
  };
  std::vector<long long> level(nodes.size());
  std::vector<size_t> byLevel(nodes.size());
  for (size_t k = 0; k < nodes.size(); ++k) {
    level[k] = levelOf(nodes[k]);
    byLevel[k] = k;
  }
  std::sort(byLevel.begin(), byLevel.end(),
            [&level](size_t a, size_t b) { return level[a] < level[b]; });

  // Weights per node and parity; the models, dense.
  std::vector<Wide> weight(2 * nodes.size());
  std::vector<uint64_t> models(static_cast<size_t>(levels / 64 + 2), 0);
  Wide one;
  one.words = {1};
  if (root.p == constant) {
    if (root.mark == 0)
      addAt(models, static_cast<size_t>(levels / 64),
            {uint64_t{1} << (levels % 64)});
  } else {
    addShifted(weight[2 * 0 + root.mark], one, level[0]);
  }
  size_t done = 0;
  for (size_t k : byLevel) {
    const Quorl_Node *n = nodes[k];
    if (n == constant)
      continue;
    for (const Quorl_Edge &e : {n->elseEdge, n->thenEdge}) {
      for (int parity = 0; parity < 2; ++parity) {
        const Wide &w = weight[2 * k + static_cast<size_t>(parity)];
        if (w.zero())
          continue;
        const int reached = parity ^ e.mark;
        if (e.p == constant) {
          if (reached != 0)
            continue;
          const long long bits = levels - level[k] - 1;
          const long long start = w.offset + bits / 64;
          addAt(models, static_cast<size_t>(start),
                shiftedWords(w, static_cast<unsigned>(bits % 64)));
        } else {
          const size_t c = index.at(e.p);
          addShifted(weight[2 * c + static_cast<size_t>(reached)], w, level[c] - level[k] - 1);
        }
      }
    }
    weight[2 * k] = Wide();
    weight[2 * k + 1] = Wide();
    if (poll && (++done & 4095) == 0)
      poll();
  }
  while (!models.empty() && models.back() == 0)
    models.pop_back();
  r.models = toBig(models, 0, models.size());
  return r;
}

} // namespace quorl_cli
