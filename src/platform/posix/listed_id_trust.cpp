#include "platform/posix/listed_id_trust.hpp"

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <iterator>

namespace morvastel::platform {
namespace {

#ifdef __linux__
bool lists_reliable_ids(int dir) {
  struct statfs fs {};
  if (::fstatfs(dir, &fs) != 0) {
    return false;
  }
  constexpr unsigned long trusted[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0xF2F52010,  // f2fs
      0x2FC12FC1,  // zfs
      0xCA451A4E,  // bcachefs
      0x3153464A,  // jfs
      0x52654973,  // reiserfs
      0x6969,      // nfs
  };
  const auto type = static_cast<unsigned long>(fs.f_type);
  return std::find(std::begin(trusted), std::end(trusted), type) != std::end(trusted);
}
#else
// Nothing here tells the file system apart: check every entry the guard could care about.
bool lists_reliable_ids(int /*dir*/) {
  return false;
}
#endif

}  // namespace

common::listed_ids listed_id_trust::of(int dir, std::uint64_t device) {
  if (!known_ || device != device_) {
    reliable_ = lists_reliable_ids(dir);
    device_ = device;
    known_ = true;
  }
  return reliable_ ? common::listed_ids::reliable : common::listed_ids::unreliable;
}

}  // namespace morvastel::platform
