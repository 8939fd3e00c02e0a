#pragma once

#include <cstdint>
#include <string>

#include "platform/disk_interface.hpp"

namespace morvastel::platform::win32 {

// Whether the deletion would remove what `path` (a listed entry, reached as it was listed)
// names, from its attributes, a link not followed: not a read-only file, nor a link to a
// directory; with its size.
deletion_status deletion_status_of(const std::wstring& path);

// The same from what a listing gave of the entry: its attributes and size.
deletion_status deletion_status_from(std::uint32_t attributes, std::uint64_t bytes);

}  // namespace morvastel::platform::win32
