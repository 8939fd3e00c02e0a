#include "platform/posix/dir_identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {
namespace {

#ifdef STATX_BTIME
#ifdef STATX_MNT_ID
constexpr unsigned int mount_mask = STATX_MNT_ID;
std::optional<std::uint64_t> mount_of(const struct statx& sx) {
  return (sx.stx_mask & STATX_MNT_ID) != 0 ? std::optional<std::uint64_t>(sx.stx_mnt_id)
                                           : std::nullopt;
}
#else
constexpr unsigned int mount_mask = 0;
std::optional<std::uint64_t> mount_of(const struct statx& /*sx*/) {
  return std::nullopt;
}
#endif

std::optional<dir_status> status_by_statx(int dir, const char* name, int flags) {
  struct statx sx {};
  constexpr unsigned int wanted = STATX_TYPE | STATX_INO | STATX_BTIME | mount_mask;
  if (::statx(dir, name, flags | AT_SYMLINK_NOFOLLOW, wanted, &sx) != 0 ||
      (sx.stx_mask & STATX_INO) == 0) {
    return std::nullopt;
  }
  dir_status found;
  found.identity.id = identity_from(sx);
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    found.identity.birth =
        static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000U + sx.stx_btime.tv_nsec;
  }
  found.mount = mount_of(sx);
  found.directory = (sx.stx_mask & STATX_TYPE) != 0 && S_ISDIR(sx.stx_mode);
  return found;
}
#else
std::optional<dir_status> status_by_statx(int /*dir*/, const char* /*name*/, int /*flags*/) {
  return std::nullopt;
}
#endif

std::optional<dir_status> status_from(int result, const struct stat& st) {
  if (result != 0) {
    return std::nullopt;
  }
  return dir_status{common::dir_identity{identity_from(st)}, std::nullopt, S_ISDIR(st.st_mode)};
}

}  // namespace

// Kernels before 4.11 have no statx, and a sandbox's filter may refuse it with any error
// (EPERM, EACCES, EINVAL, ENOSYS): the device and inode alone, whatever the reason. A
// directory left without an identity is never entered by the deletion.
std::optional<dir_status> status_of_directory(int fd) {
  if (fd < 0) {
    return std::nullopt;
  }
  if (std::optional<dir_status> found = status_by_statx(fd, "", AT_EMPTY_PATH)) {
    return found;
  }
  struct stat st {};
  return status_from(::fstat(fd, &st), st);
}

std::optional<dir_status> status_of_entry(int dir, const char* name) {
  if (std::optional<dir_status> found = status_by_statx(dir, name, 0)) {
    return found;
  }
  struct stat st {};
  return status_from(::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW), st);
}

std::optional<common::dir_identity> identity_of_directory(int fd) {
  const std::optional<dir_status> found = status_of_directory(fd);
  return found ? std::optional<common::dir_identity>(found->identity) : std::nullopt;
}

}  // namespace morvastel::platform
