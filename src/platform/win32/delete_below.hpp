#pragma once

#include <string_view>

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// Removes the file or link `name` (a name some path reaches: exact_path.hpp) of the directory
// held open as `dir`, itself, by opening it relative to that handle for deletion: no path is
// parsed again, at any depth. Fails, silently, on a directory (a link to one included), a
// read-only file and a file held open without delete sharing. False only where the system
// lacks the call (then nothing was tried), true where it took it, whatever became of the file.
bool delete_below(HANDLE dir, std::wstring_view name);

}  // namespace morvastel::platform::win32
