#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/file_identity.hpp"
#include "platform/win32/host_traits.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// Which file an open handle's information describes: its volume's serial number and its file
// index.
common::file_identity identity_from(const BY_HANDLE_FILE_INFORMATION& info);

// When a directory was made, from its creation time `created`, as far as the host keeps it: 0
// where the creation time is no birth (host_traits.hpp).
constexpr std::uint64_t birth_of(std::uint64_t created, const host_traits& host) {
  return host.creation_time_is_birth ? created : 0;
}

// Which directory an open handle's information describes: its identity and when it was made.
// A directory removed and made again may get the same file index (wine hands on the host's
// inode number, which ext4 reuses); the time it was made tells the two apart where the host
// keeps it.
common::dir_identity dir_identity_from(const BY_HANDLE_FILE_INFORMATION& info,
                                       const host_traits& host);

// Which file `path` names, by its volume's serial number and its file index; `follow_links`
// false opens a link itself. Where the file is known to lie on the volume `volume` (below the
// walk's start, where no reparse point is crossed), only its index is asked, which is cheap.
std::optional<common::file_identity> identity_of_path(
    const std::wstring& path, bool follow_links,
    std::optional<std::uint32_t> volume = std::nullopt);

}  // namespace morvastel::platform::win32
