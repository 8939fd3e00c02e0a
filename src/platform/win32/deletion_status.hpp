#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk_interface.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// Whether the deletion would remove what `path` (a listed entry, reached as it was listed)
// names, from its attributes, a link not followed: not a read-only file, nor a link to a
// directory; with its size.
deletion_status deletion_status_of(const std::wstring& path);

// The same from what a listing gave of the entry: its attributes and size.
deletion_status deletion_status_from(std::uint32_t attributes, std::uint64_t bytes);

// Whether the file or link `name` of the directory held open as `dir` opens for deletion now,
// as the deletion opens it: the link itself, no directory, every sharing offered. A handle of
// another process that does not share deletion (a debugger's ".pdb", an IDE's ".ncb") makes
// the open fail, and the deletion with it, where the attributes tell nothing. The file is
// closed at once, untouched. `none` where it opens; where the system lacks the relative open,
// which the deletion needs too, `unreachable`.
obstacle deletion_open_below(HANDLE dir, std::wstring_view name);

}  // namespace morvastel::platform::win32
