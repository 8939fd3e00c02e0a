#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/file_identity.hpp"
#include "platform/win32/host_traits.hpp"
#include "platform/win32/owned_handle.hpp"

namespace morvastel::platform::win32 {

// A directory held open, and which directory it is. Held so, with listing access and without
// delete sharing, it can be neither renamed nor removed nor replaced while the handle is open,
// so that every path through it goes on through that same directory. An invalid handle where
// it could not be opened or failed its check.
struct held_dir {
  owned_handle handle;
  common::dir_identity id{};
};

// The walk's start: `path`, the directory argument, followed through links (the user's
// choice) and only checked to be a directory; where `expected` is given, that directory. Its
// volume is asked.
held_dir open_start_dir(const std::wstring& path,
                        const std::optional<common::dir_identity>& expected,
                        const host_traits& host);

// A directory below the start, on the start's volume `volume` (no reparse point is crossed
// below it), so only the cheap questions are asked: `path` opened as itself and checked to be
// a directory and no reparse point; where `expected` is given, that directory. Where the host
// may follow a reparse point that the open was told not to follow, the path is asked as well,
// once the directory is held (about 8 us a directory under wine 8 on ext4).
held_dir open_dir_below(const std::wstring& path, std::uint32_t volume,
                        const std::optional<common::dir_identity>& expected,
                        const host_traits& host);

}  // namespace morvastel::platform::win32
