// The members that a run rebuilds from their delta files: every "*" line of codlings.ndx but the
// one for codlings.ndx itself, which is read from the update package and never rebuilt.
#pragma once

#include "platform/bounded_text.h"

// The member name of the line, cut into out, when the line names a member rebuilt from its delta;
// null for every other line.
const char* rebuilt_member(TextBuffer& out, const char* line);
