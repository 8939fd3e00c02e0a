#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "common/file_identity.hpp"

namespace morvastel::platform {

// Which file a status query describes: its device and inode.
inline common::file_identity identity_from(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace morvastel::platform
