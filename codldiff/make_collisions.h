// Names that would collide with the files codlgen itself uses while it rebuilds: the programs it
// looks for in the starting directory first, the delta applier's output file, the new archive,
// and the old archive's name.
#pragma once

#include <string>

#include "make_plan.h"
#include "make_refusals.h"

namespace codldiff {

// Refuses, naming the member and why:
//  - a changed or added member named like a program of the archiver table (as .COM too) or
//    MENDO.EXE, which codlgen would run from the starting directory instead of the real program;
//  - a member of either edition named "$$$.$$$", the file the delta applier writes beside the
//    old members;
//  - a changed or added member named like the new archive of any type of the archiver table
//    (CODL<new tag>.LZH, say), which codlgen would then refuse to write;
//  - an old tag that equals the new one, which gives both archives one name.
// Every comparison ignores case, as DOS names do.
void refuse_rebuild_collisions(const Plan& plan, const std::string& old_tag,
                               const std::string& new_tag, Refusals& refusals);

}  // namespace codldiff
