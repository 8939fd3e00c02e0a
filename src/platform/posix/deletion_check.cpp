#include "platform/posix/deletion_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {
namespace {

// What one status query of an entry tells.
struct entry_facts {
  common::file_identity id;
  std::uint32_t uid{};
  std::uint64_t bytes{};
  bool mount_root{};   // the kernel says it is a mount's root
  bool mount_known{};  // the kernel can say so
  bool immutable{};    // immutable or append-only
};

bool query_entry(int dir, const char* name, entry_facts& out) {
#ifdef STATX_TYPE
  struct statx sx {};
  if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_UID | STATX_INO | STATX_SIZE, &sx) == 0) {
    out.id = {static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)),
              static_cast<std::uint64_t>(sx.stx_ino)};
    out.uid = sx.stx_uid;
    out.bytes = sx.stx_size;
    const auto attribute = [&](std::uint64_t bit) {
      return (sx.stx_attributes_mask & bit) != 0 && (sx.stx_attributes & bit) != 0;
    };
    out.immutable = attribute(STATX_ATTR_IMMUTABLE) || attribute(STATX_ATTR_APPEND);
#ifdef STATX_ATTR_MOUNT_ROOT
    // A bind mount from the same file system keeps the device and the inode: only the
    // kernel's word tells it.
    out.mount_known = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    out.mount_root = attribute(STATX_ATTR_MOUNT_ROOT);
#endif
    return true;
  }
  if (errno != ENOSYS && errno != EPERM) {
    return false;
  }
#endif
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  out.id = identity_from(st);
  out.uid = st.st_uid;
  out.bytes = static_cast<std::uint64_t>(st.st_size);
  return true;
}

}  // namespace

bool deletion_check::read_only_device(int dir, std::uint64_t device) {
  if (!have_device_ || device != device_) {
    struct statvfs vfs {};
    device_read_only_ = ::fstatvfs(dir, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
    device_ = device;
    have_device_ = true;
  }
  return device_read_only_;
}

const deletion_check::dir_facts& deletion_check::facts_of(int dir, std::uint64_t serial,
                                                          std::uint32_t dir_index) {
  if (have_dir_ && serial == serial_ && dir_index == dir_index_) {
    return dir_;
  }
  have_dir_ = true;
  serial_ = serial;
  dir_index_ = dir_index;
  dir_ = dir_facts{};
  struct stat st {};
  if (::fstat(dir, &st) != 0) {
    dir_.why = obstacle::gone;
    return dir_;
  }
  dir_.device = static_cast<std::uint64_t>(st.st_dev);
  dir_.uid = st.st_uid;
  dir_.sticky = (st.st_mode & S_ISVTX) != 0;
  if (read_only_device(dir, dir_.device)) {
    dir_.why = obstacle::read_only;
  } else if (::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    dir_.why = errno == EROFS ? obstacle::read_only : obstacle::not_permitted;
  }
  return dir_;
}

deletion_status deletion_check::check(int dir, std::uint64_t serial, std::uint32_t dir_index,
                                      const char* name) {
  deletion_status status;
  entry_facts entry;
  if (dir < 0 || !query_entry(dir, name, entry)) {
    status.why = obstacle::gone;
    return status;
  }
  status.identity = entry.id;
  status.bytes = entry.bytes;
  const dir_facts& d = facts_of(dir, serial, dir_index);
  const uid_t user = ::geteuid();
  if (d.why != obstacle::none) {
    status.why = d.why;
  } else if (entry.mount_known ? entry.mount_root : entry.id.device != d.device) {
    status.why = obstacle::in_use;
  } else if (entry.immutable) {
    status.why = obstacle::read_only;
  } else if (d.sticky && user != 0 && user != d.uid && user != entry.uid) {
    status.why = obstacle::not_permitted;
  }
  return status;
}

}  // namespace morvastel::platform
