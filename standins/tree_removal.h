// Removing a directory and everything beneath it with system calls alone, so that the same code
// serves a stand-in's clean-up when it is done and its clean-up from the interrupt handler.
#pragma once

namespace standins {

// Removes the directory at path with all it holds. A link is removed, never followed; a
// directory that a host tool left without permissions is opened up first. Needs no memory
// beyond a fixed buffer and one descriptor at a time, whatever the depth of the tree. True when
// nothing is left (or there was nothing); false when an entry could not be removed.
bool remove_tree(const char* path) noexcept;

}  // namespace standins
