#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>

#include "common/file_identity.hpp"

namespace morvastel::platform {

// Which file a status query describes: its device and inode.
inline common::file_identity identity_from(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

#ifdef STATX_INO
// The same of a statx answer, with its device in the number that stat gives it.
inline common::file_identity identity_from(const struct statx& sx) {
  return {static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)),
          static_cast<std::uint64_t>(sx.stx_ino)};
}
#endif

}  // namespace morvastel::platform
