// image.cpp - the transition relation of a sequential circuit in clusters,
// with a schedule of early quantification, for images and pre-images.
#include "reach.h"

#include <algorithm>

namespace quorl_cli {

using quorl::Bdd;

namespace {

constexpr std::size_t kMaxOrdered = 2000;

} // namespace

RelationImage::RelationImage(const TransitionSystem &ts, Direction direction,
                             std::size_t clusterLimit)
    : ts_(ts), direction_(direction) {
  quantified_.assign(static_cast<size_t>(quorl::num_vars()) + 1, 0);
  for (int v : ts.inputVars())
    quantified_[static_cast<size_t>(v)] = 1;
  for (int v : direction == Direction::Forward ? ts.presentVars() : ts.nextVars())
    quantified_[static_cast<size_t>(v)] = 1;
  makeClusters(orderConjuncts(conjuncts(ts)), clusterLimit);
  makeSchedule();
}

// x_i' <-> f_i for every latch, and the constraints.
std::vector<RelationImage::Conjunct> RelationImage::conjuncts(const TransitionSystem &ts) const {
  std::vector<Conjunct> parts;
  for (size_t k = 0; k < ts.numLatches(); ++k) {
    Bdd t = quorl::var(ts.nextVars()[k]).iff(ts.nextFunctions()[k]);
    parts.push_back({t, quorl::support(t)});
  }
  if (!ts.constraint().is_true())
    parts.push_back({ts.constraint(), quorl::support(ts.constraint())});
  return parts;
}

// A greedy order for early quantification: next, the conjunct after which
// the most variables can be quantified (those it is the last to mention),
// less the variables it brings into the product; ties go to the smaller
// support, then to the earlier conjunct.
std::vector<RelationImage::Conjunct>
RelationImage::orderConjuncts(std::vector<Conjunct> parts) const {
  // Each choice looks at every conjunct left; beyond a few thousand of them
  // they keep the order of the latches.
  if (parts.size() > kMaxOrdered)
    return parts;
  const size_t numVars = quantified_.size();
  std::vector<int> uses(numVars, 0);
  for (const Conjunct &c : parts)
    for (int v : c.support)
      ++uses[static_cast<size_t>(v)];
  // The states fed to the product mention the variables of one side.
  std::vector<char> inProduct(numVars, 0);
  const std::vector<int> &stateSide =
      direction_ == Direction::Forward ? ts_.presentVars() : ts_.nextVars();
  for (int v : stateSide)
    inProduct[static_cast<size_t>(v)] = 1;
  std::vector<Conjunct> ordered;
  while (!parts.empty()) {
    size_t best = 0;
    long bestScore = 0;
    for (size_t j = 0; j < parts.size(); ++j) {
      long score = 0;
      for (int v : parts[j].support) {
        const size_t u = static_cast<size_t>(v);
        if (quantified_[u] && uses[u] == 1)
          ++score;
        if (!inProduct[u])
          --score;
      }
      if (j == 0 || score > bestScore ||
          (score == bestScore && parts[j].support.size() < parts[best].support.size())) {
        best = j;
        bestScore = score;
      }
    }
    for (int v : parts[best].support) {
      --uses[static_cast<size_t>(v)];
      inProduct[static_cast<size_t>(v)] = 1;
    }
    ordered.push_back(std::move(parts[best]));
    parts.erase(parts.begin() + static_cast<long>(best));
  }
  return ordered;
}

// Conjoins neighbours of the order while the product stays within the
// limit.
void RelationImage::makeClusters(const std::vector<Conjunct> &parts, std::size_t limit) {
  Bdd current;
  for (const Conjunct &c : parts) {
    if (current.is_null()) {
      current = c.f;
      continue;
    }
    Bdd joined = current & c.f;
    if (joined.node_count() <= limit) {
      current = joined;
    } else {
      cluster_.push_back(current);
      current = c.f;
    }
  }
  if (!current.is_null())
    cluster_.push_back(current);
}

// Each quantified variable goes with the last cluster that mentions it; an
// input that only one cluster mentions is quantified inside that cluster
// once and for all (the states never mention inputs).
void RelationImage::makeSchedule() {
  const size_t numVars = quantified_.size();
  std::vector<int> last(numVars, -1), uses(numVars, 0);
  std::vector<std::vector<int>> supports;
  for (size_t j = 0; j < cluster_.size(); ++j) {
    supports.push_back(quorl::support(cluster_[j]));
    for (int v : supports.back()) {
      last[static_cast<size_t>(v)] = static_cast<int>(j);
      ++uses[static_cast<size_t>(v)];
    }
  }
  std::vector<char> isInput(numVars, 0);
  for (int v : ts_.inputVars())
    isInput[static_cast<size_t>(v)] = 1;
  std::vector<int> first;
  std::vector<std::vector<int>> after(cluster_.size());
  for (size_t v = 1; v < numVars; ++v) {
    if (!quantified_[v])
      continue;
    if (last[v] < 0)
      first.push_back(static_cast<int>(v));
    else if (!(isInput[v] && uses[v] == 1))
      after[static_cast<size_t>(last[v])].push_back(static_cast<int>(v));
  }
  for (size_t j = 0; j < cluster_.size(); ++j) {
    std::vector<int> local;
    for (int v : supports[j])
      if (isInput[static_cast<size_t>(v)] && uses[static_cast<size_t>(v)] == 1)
        local.push_back(v);
    if (!local.empty())
      cluster_[j] = quorl::exists(cluster_[j], local);
    quantifyAfter_.push_back(quorl::cube(after[j]));
  }
  quantifyFirst_ = quorl::cube(first);
}

// Forward, the last product renames the next-state variables to the
// present-state ones in the same pass.
Bdd RelationImage::step(const Bdd &s) const {
  const bool forward = direction_ == Direction::Forward;
  Bdd p = forward ? s : quorl::substitute(s, ts_.toNext());
  if (!quantifyFirst_.is_true())
    p = quorl::exists(p, quantifyFirst_);
  const size_t n = cluster_.size();
  for (size_t j = 0; j < n && !p.is_false(); ++j) {
    if (forward && j + 1 == n)
      return quorl::and_exists_substitute(p, cluster_[j], quantifyAfter_[j], ts_.toPresent());
    p = quorl::and_exists(p, cluster_[j], quantifyAfter_[j]);
  }
  return forward ? quorl::substitute(p, ts_.toPresent()) : p;
}

} // namespace quorl_cli
