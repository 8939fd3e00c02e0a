#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/file_identity.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// A handle that closes itself.
class owned_handle {
 public:
  owned_handle() = default;
  explicit owned_handle(HANDLE h) : handle_(h) {}
  owned_handle(owned_handle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  owned_handle& operator=(owned_handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  owned_handle(const owned_handle&) = delete;
  owned_handle& operator=(const owned_handle&) = delete;
  ~owned_handle() {
    if (valid()) {
      ::CloseHandle(handle_);
    }
  }

  HANDLE get() const {
    return handle_;
  }
  bool valid() const {
    return handle_ != INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_{INVALID_HANDLE_VALUE};
};

// Which file an open handle's information describes: its volume's serial number and its file
// index.
common::file_identity identity_from(const BY_HANDLE_FILE_INFORMATION& info);

// Which directory an open handle's information describes: its identity and when it was made.
// A directory removed and made again may get the same file index (wine hands on the host's
// inode number, which ext4 reuses); the time it was made tells the two apart.
common::dir_identity dir_identity_from(const BY_HANDLE_FILE_INFORMATION& info);

// Which file `path` names, by its volume's serial number and its file index; `follow_links`
// false opens a link itself. Where the file is known to lie on the volume `volume` (below the
// walk's start, where no reparse point is crossed), only its index is asked, which is cheap.
std::optional<common::file_identity> identity_of_path(
    const std::wstring& path, bool follow_links,
    std::optional<std::uint32_t> volume = std::nullopt);

// Which file `path` itself names (a link is not followed), and whether it is a reparse point.
struct entry_facts {
  common::file_identity id;
  bool is_reparse_point;
};
std::optional<entry_facts> entry_facts_of_path(const std::wstring& path);

// A directory held open, and which directory it is.
struct held_dir {
  owned_handle handle;
  common::dir_identity id{};
};

// The walk's start, or a level of the deletion's chain, opened and held: a directory held so
// can be neither renamed nor removed nor replaced while the handle is open, so that every
// path through it goes on through that same directory.
//
// `is_start`: `path` is the directory argument, followed through links (the user's choice)
// and only checked to be a directory. Otherwise `path` is a directory below it, opened as
// itself and checked to be a directory and no reparse point, asked of the handle and of the
// path: wine follows a link that the open was told not to follow, so only the path shows it.
// Where `expected` is given, the directory must also be that one. An invalid handle where
// any of it fails. Below the start the directory lies on the start's volume (`expected`'s, or
// `volume`), and only the cheap questions are asked of it.
held_dir open_held_dir(const std::wstring& path, bool is_start,
                       const std::optional<common::dir_identity>& expected,
                       std::optional<std::uint32_t> volume = std::nullopt);

}  // namespace morvastel::platform::win32
