// How a DOS-style path names an entry on a host whose file names are case sensitive. A drive
// prefix names nothing there. A component names the entry of its directory spelled exactly as
// it is when there is one, otherwise the first in byte order of the entries equal to it once ASCII
// case is ignored, otherwise nothing (a component to be created is then taken as spelled). The
// platform's path resolution and the stand-ins' listings of a directory both look names up so.
#pragma once

namespace platform {

// A drive prefix: an ASCII letter and a colon ("C:"). DOS drives are letters, so a colon after
// anything else is no drive.
bool has_drive_prefix(const char* dos_path);

// Whether entry, a name of the directory, is what component names rather than chosen, the entry
// chosen so far (null before the first). Offering every entry of a directory in turn, and keeping
// each one that this accepts, leaves the entry that component names.
bool better_entry_for(const char* component, const char* entry, const char* chosen);

}  // namespace platform
