#pragma once

#include <cstdint>

#include "platform/disk_interface.hpp"

namespace morvastel::platform {

// What keeps the running user from removing an entry of a directory, asked of the directory
// once and of each entry with one status query (statx where the kernel has it): a mount on
// the entry, a read-only file system (asked once per device), a directory the user may not
// write to, a sticky directory of another owner, an immutable or append-only file.
class deletion_check {
 public:
  // `dir` is the descriptor of the entry's directory; `serial` and `dir_index` name it in its
  // list, so that what was learnt of it serves every entry in it.
  deletion_status check(int dir, std::uint64_t serial, std::uint32_t dir_index, const char* name);

 private:
  struct dir_facts {
    std::uint64_t device{};
    std::uint32_t uid{};
    bool sticky{};
    obstacle why{obstacle::none};  // what keeps every entry of it
  };

  const dir_facts& facts_of(int dir, std::uint64_t serial, std::uint32_t dir_index);
  bool read_only_device(int dir, std::uint64_t device);

  bool have_dir_{};
  std::uint64_t serial_{};
  std::uint32_t dir_index_{};
  dir_facts dir_;
  bool have_device_{};
  std::uint64_t device_{};
  bool device_read_only_{};
};

}  // namespace morvastel::platform
