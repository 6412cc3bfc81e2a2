// The reasons for refusing to make a package, gathered so that one run reports them all.
#pragma once

#include <string>
#include <vector>

namespace codldiff {

class Refusals {
 public:
  void add(std::string reason) { reasons_.push_back(std::move(reason)); }
  bool any() const { return !reasons_.empty(); }
  const std::vector<std::string>& reasons() const { return reasons_; }

 private:
  std::vector<std::string> reasons_;
};

}  // namespace codldiff
