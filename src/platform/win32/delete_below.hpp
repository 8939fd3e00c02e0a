#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// Opens the file or link `name` of the directory held open as `dir` as the deletion does:
// relative to that handle, the link itself and never a directory, every sharing offered, with
// `access` and the further open `options`; the name as the walk listed it, its case counting
// where the system lets it. The open's status, `file` set where it is not negative; nullopt
// where the system lacks the relative open or the name cannot be given to it.
std::optional<LONG> open_for_deletion_below(HANDLE dir, std::wstring_view name, ACCESS_MASK access,
                                            ULONG options, HANDLE& file);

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
