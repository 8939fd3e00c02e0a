#include "platform/posix/dir_identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {
namespace {

#ifdef STATX_BTIME
std::optional<common::dir_identity> identity_by_statx(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &sx) != 0 ||
      (sx.stx_mask & STATX_INO) == 0) {
    return std::nullopt;
  }
  common::dir_identity found;
  found.id = identity_from(sx);
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    found.birth =
        static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000U + sx.stx_btime.tv_nsec;
  }
  return found;
}
#else
std::optional<common::dir_identity> identity_by_statx(int /*fd*/) {
  return std::nullopt;
}
#endif

std::optional<common::dir_identity> identity_by_stat(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return std::nullopt;
  }
  return common::dir_identity{identity_from(st)};
}

}  // namespace

std::optional<common::dir_identity> identity_of_directory(int fd) {
  if (fd < 0) {
    return std::nullopt;
  }
  // Kernels before 4.11 have no statx, and a sandbox's filter may refuse it with any error
  // (EPERM, EACCES, EINVAL, ENOSYS): the device and inode alone, whatever the reason. A
  // directory left without an identity is never entered by the deletion.
  if (std::optional<common::dir_identity> found = identity_by_statx(fd)) {
    return found;
  }
  return identity_by_stat(fd);
}

}  // namespace morvastel::platform
