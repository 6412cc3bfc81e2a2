// The prebuilt codlgen that "codldiff codlgen" copies: installed with codldiff, at a place fixed
// relative to codldiff's own directory, so that it is found wherever the installed tree lies (an
// unpacked package as well).
#pragma once

#include <filesystem>
#include <string>

namespace codldiff {

// Where it lies, seen from the running codldiff; empty, and why, when codldiff cannot tell where
// its own program file is.
std::filesystem::path installed_codlgen(std::string& problem);

}  // namespace codldiff
