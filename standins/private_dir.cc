#include "private_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string>

#include "failure.h"
#include "interrupt_handling.h"
#include "shared/fixed_names.h"
#include "tree_removal.h"

namespace standins {

PrivateDir::PrivateDir(const std::filesystem::path& parent) {
  // The name begins with a point, so a listing of the user's directory does not show it.
  // The prefix is codlgen's too: a run that finds such a directory left by a killed run removes it.
  std::string name = std::string(STANDIN_DIR_PREFIX) + "XXXXXX";
  std::string pattern = (std::filesystem::absolute(parent) / name).string();
  // Made and registered for removal at an interrupt in one step, as far as interrupts can see.
  InterruptsHeld held;
  if (mkdtemp(pattern.data()) == nullptr)
    fail("cannot make a temporary directory in " + parent.string() + ": " + std::strerror(errno));
  if (!remove_at_interrupt(pattern.c_str())) {
    rmdir(pattern.c_str());
    fail("cannot make a temporary directory in " + parent.string());
  }
  path_ = pattern;
}

PrivateDir::~PrivateDir() {
  InterruptsHeld held;
  remove_tree(path_.c_str());
  forget_at_interrupt(path_.c_str());
}

}  // namespace standins
