#pragma once

#include <cstdint>
#include <optional>

#include "common/file_identity.hpp"

namespace morvastel::platform {

// Which directory `fd` is, with the time it was made where the file system keeps one: ext4
// hands a removed directory's inode number to the next one made, so the number alone does not
// tell a directory made again from the one listed. One status call, the one the walk makes
// for each directory anyway. nullopt where `fd` is no descriptor or cannot be asked about.
std::optional<common::dir_identity> identity_of_directory(int fd);

// What one status query tells of a directory: which one it is, and the mount it was reached
// on where the kernel says (from 5.8 on).
struct dir_status {
  common::dir_identity identity;
  std::optional<std::uint64_t> mount;
  bool directory{};
};

// The same question of an open directory, with the mount it lies on.
std::optional<dir_status> status_of_directory(int fd);
// The same of entry `name` of open directory `dir`, reached as an open of it by name would
// reach it (a link is not followed, a mount on it is); nullopt where it cannot be asked.
std::optional<dir_status> status_of_entry(int dir, const char* name);

}  // namespace morvastel::platform
