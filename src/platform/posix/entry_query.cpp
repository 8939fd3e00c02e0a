#include "platform/posix/entry_query.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>

#include "platform/posix/descriptors.hpp"
#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {
namespace {

#ifdef STATX_TYPE
bool has_attribute(const struct statx& sx, std::uint64_t bit) {
  return (sx.stx_attributes_mask & bit) != 0 && (sx.stx_attributes & bit) != 0;
}

#ifdef STATX_ATTR_MOUNT_ROOT
// A bind mount from the same file system keeps the device and the inode: only the kernel's
// word tells it, from 5.8 on. Whether it says, and what.
bool says_mount_root(const struct statx& sx, bool& root) {
  root = has_attribute(sx, STATX_ATTR_MOUNT_ROOT);
  return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
}
#else
bool says_mount_root(const struct statx& /*sx*/, bool& root) {
  root = false;
  return false;
}
#endif

// The entry's facts from statx, where it answers them all.
bool query_by_statx(int dir, const char* name, entry_facts& out) {
  struct statx sx {};
  constexpr unsigned int wanted = STATX_TYPE | STATX_UID | STATX_INO | STATX_SIZE;
  if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &sx) != 0 ||
      (sx.stx_mask & wanted) != wanted) {
    return false;
  }
  out.id = identity_from(sx);
  out.uid = sx.stx_uid;
  out.bytes = sx.stx_size;
  out.regular = S_ISREG(sx.stx_mode);
  out.immutable = has_attribute(sx, STATX_ATTR_IMMUTABLE) || has_attribute(sx, STATX_ATTR_APPEND);
  out.mount_known = says_mount_root(sx, out.mount_root);
  return true;
}

// Whether statx says the directory is immutable or append-only; nullopt where it does not.
std::optional<bool> kept_by_statx(int dir, bool& mount_known) {
  struct statx sx {};
  constexpr std::uint64_t kept = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if (::statx(dir, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0) {
    return std::nullopt;
  }
  bool root = false;
  mount_known = says_mount_root(sx, root);
  if ((sx.stx_attributes_mask & kept) != kept) {
    return std::nullopt;
  }
  return (sx.stx_attributes & kept) != 0;
}
#else
bool query_by_statx(int /*dir*/, const char* /*name*/, entry_facts& /*out*/) {
  return false;
}
std::optional<bool> kept_by_statx(int /*dir*/, bool& /*mount_known*/) {
  return std::nullopt;
}
#endif

// Refused by the kernel or by a sandbox's filter, with whatever error: the plain status
// query, which answers for an entry that is really gone.
bool query_by_stat(int dir, const char* name, entry_facts& out) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    out.error = errno;
    return false;
  }
  out.id = identity_from(st);
  out.uid = st.st_uid;
  out.bytes = static_cast<std::uint64_t>(st.st_size);
  out.regular = S_ISREG(st.st_mode);
  return true;
}

#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
// Before 4.11, or statx refused: the flags by the file system's own request, which wants a
// descriptor that can read (the chain's may only name the directory). A file system without
// the request has no such flags.
std::optional<bool> kept_by_flags(int dir) {
  const int readable = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) {
    return out_of_descriptors(errno) ? std::nullopt : std::optional<bool>(false);
  }
  int flags = 0;
  const bool asked = ::ioctl(readable, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(readable);
  return asked && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}
#else
std::optional<bool> kept_by_flags(int /*dir*/) {
  return false;
}
#endif

}  // namespace

#ifdef __linux__
// A handle of no bytes is enough: the kernel says it wants more, and gives the mount id all
// the same.
int mount_id_of(int dir, const char* name) {
  alignas(file_handle) unsigned char storage[sizeof(file_handle)] = {};
  auto* handle = reinterpret_cast<file_handle*>(storage);
  handle->handle_bytes = 0;
  int mount_id = -1;
  const int flags = *name == '\0' ? AT_EMPTY_PATH : 0;
  if (::name_to_handle_at(dir, name, handle, &mount_id, flags) == 0 || errno == EOVERFLOW) {
    return mount_id;
  }
  return -1;
}
#else
int mount_id_of(int /*dir*/, const char* /*name*/) {
  return -1;
}
#endif

bool query_entry(int dir, const char* name, bool mount_ids, entry_facts& out) {
  if (!query_by_statx(dir, name, out) && !query_by_stat(dir, name, out)) {
    return false;
  }
  if (!out.mount_known && mount_ids) {
    out.mount_id = mount_id_of(dir, name);
  }
  return true;
}

std::optional<bool> keeps_its_entries(int dir, bool& mount_known) {
  mount_known = false;
  if (const std::optional<bool> kept = kept_by_statx(dir, mount_known)) {
    return kept;
  }
  return kept_by_flags(dir);
}

obstacle obstacle_of_error(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return obstacle::gone;
    case EACCES:
    case EPERM:
      return obstacle::not_permitted;
    default:
      return obstacle::unchecked;
  }
}

}  // namespace morvastel::platform
