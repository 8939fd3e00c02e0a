#pragma once

#include <cstdint>

namespace morvastel::common {

// Which file a name leads to, independent of the name: device and inode on POSIX.
struct file_identity {
  std::uint64_t device{};
  std::uint64_t inode{};

  friend bool operator==(const file_identity&, const file_identity&) = default;
};

}  // namespace morvastel::common
