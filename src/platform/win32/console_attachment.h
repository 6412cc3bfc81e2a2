// Whether the process has a console of its own: where it has none, its children get none either.
#pragma once

namespace platform {

bool has_console();

}  // namespace platform
