#pragma once

#include <optional>

#include "common/file_identity.hpp"

namespace morvastel::platform {

// Which directory `fd` is, with the time it was made where the file system keeps one: ext4
// hands a removed directory's inode number to the next one made, so the number alone does not
// tell a directory made again from the one listed. One status call, the one the walk makes
// for each directory anyway. nullopt where `fd` is no descriptor or cannot be asked about.
std::optional<common::dir_identity> identity_of_directory(int fd);

}  // namespace morvastel::platform
