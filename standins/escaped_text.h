// Text from outside the stand-in (a name stored in an archive, what a host tool printed) made safe
// to show on a terminal: no byte of it can end a line, move the cursor or start a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace standins {

// The bytes with every control byte written as an escape: a line feed, a carriage return and a tab
// as "\n", "\r" and "\t", any other byte below 0x20 and 0x7F as "\xHH". A byte of 0x80 or above
// stays only as part of a well-formed UTF-8 character that is not itself a control character
// (U+0080 to U+009F); any other such byte is written as "\xHH" too. A backslash stays as it is: it
// separates the components of a DOS path.
std::string escaped(std::string_view bytes);

}  // namespace standins
