// pick_iter: the satisfying assignments of a function, one dict at a time.
//
// The assignments range over the function's support and the care variables.
// They come from the satisfying cubes of the diagram (disjoint paths to
// true, produced one at a time by quorl::CubeIterator); each cube stands for
// every way of setting the variables it leaves free, counted off by an
// odometer. So every satisfying assignment appears exactly once, and memory
// stays proportional to the number of variables.
#include "pyquorl.hpp"

#include <algorithm>

namespace pyquorl {

PickIterator::PickIterator(py::object owner, Space *space, const quorl::Bdd &f,
                           const py::object &careVars)
    : owner_(std::move(owner)), space_(space), cube_(f), stamp_(orderStamp()) {
  std::vector<int> vars = quorl::support(f);
  if (!careVars.is_none())
    for (int v : indicesOf(*space_, careVars)) vars.push_back(v);
  std::sort(vars.begin(), vars.end(), [this](int a, int b) {
    return space_->levelOfIndex(a) < space_->levelOfIndex(b);
  });
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  vars_.assign(vars.begin(), vars.end());
  for (std::size_t i = 0; i < vars_.size(); ++i) {
    names_.push_back(py::str(space_->nameOf(vars_[i])));
    if (slot_.size() <= static_cast<std::size_t>(vars_[i]))
      slot_.resize(static_cast<std::size_t>(vars_[i]) + 1, -1);
    slot_[static_cast<std::size_t>(vars_[i])] = static_cast<int32_t>(i);
  }
}

// Takes the next cube of the diagram: its values and its free positions.
bool PickIterator::loadCube() {
  if (cube_ == end_) return false;
  values_.assign(vars_.size(), -1);
  for (const quorl::Literal &l : *cube_)
    values_[static_cast<std::size_t>(slot_[static_cast<std::size_t>(l.first)])] = l.second ? 1 : 0;
  free_.clear();
  for (std::size_t i = 0; i < values_.size(); ++i)
    if (values_[i] < 0) free_.push_back(i);
  odometer_.assign(free_.size(), false);
  haveCube_ = true;
  return true;
}

py::object PickIterator::next() {
  // The cubes are paths in the diagram, which a reordering rebuilds.
  if (stamp_ != orderStamp())
    throw std::runtime_error("pick_iter: the variable order changed during the iteration");
  if (!haveCube_ && !loadCube()) throw py::stop_iteration();
  for (std::size_t k = 0; k < free_.size(); ++k) values_[free_[k]] = odometer_[k] ? 1 : 0;
  py::dict d;
  for (std::size_t i = 0; i < vars_.size(); ++i) d[names_[i]] = py::bool_(values_[i] == 1);
  // The next completion of this cube, or the next cube.
  std::size_t k = 0;
  while (k < odometer_.size() && odometer_[k]) odometer_[k++] = false;
  if (k < odometer_.size()) {
    odometer_[k] = true;
  } else {
    ++cube_;
    haveCube_ = false;
  }
  return d;
}

} // namespace pyquorl
