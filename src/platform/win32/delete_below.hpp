#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// Removes the file or link `name` (a name some path reaches: exact_path.hpp) of the directory
// held open as `dir`, itself, by opening it relative to that handle: no path is parsed again,
// at any depth. Only where the file that the name opened is the one the listing found: the
// file `listed_id` where the listing gave an id to trust, otherwise (0) the one that the
// directory lists under `name` exactly. A name that is gone may open another file (one that
// differs from it in case, or whose short name it is): that file stays. Fails, silently, on a
// directory (a link to one included), a read-only file and a file held open without delete
// sharing.
void delete_below(HANDLE dir, std::wstring_view name, std::uint64_t listed_id);

// The same for a name that can open no other file than its own (name_twins.hpp): opened for
// deletion on close, with no question asked.
void delete_below_unchecked(HANDLE dir, std::wstring_view name);

}  // namespace morvastel::platform::win32
