// Preloaded into a dynamically linked program (LD_PRELOAD), it refuses status queries as a
// sandbox's system call filter does, by what the environment asks for:
// - MORVASTEL_SHIM_STATX_ERRNO=n: every statx fails with errno n;
// - MORVASTEL_SHIM_DIR_FSTAT_ERRNO=n: every fstat of a directory fails with errno n too;
// - MORVASTEL_SHIM_NO_MOUNT_ROOT=1: statx answers as before Linux 5.8, which cannot say
//   whether a file is a mount's root, nor which mount it lies on;
// - MORVASTEL_SHIM_HANDLE_ERRNO=n: name_to_handle_at fails with errno n, as on a file system
//   that names no file by handle;
// - MORVASTEL_SHIM_REFUSED_OPEN=path: opening that path fails with EACCES, as /proc does in
//   a sandbox that hides it;
// - MORVASTEL_SHIM_MARK=path: the first refusal makes that file, so that a test can tell the
//   shim was loaded and asked (a static program never loads it).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int wanted_errno(const char* variable) {
  const char* text = std::getenv(variable);
  return text == nullptr ? 0 : std::atoi(text);
}

std::atomic<bool> marked{false};

int refuse(int error) {
  if (!marked.exchange(true)) {
    if (const char* mark = std::getenv("MORVASTEL_SHIM_MARK")) {
      const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  errno = error;
  return -1;
}

using fstat_call = int (*)(int, struct stat*);

int real_fstat(const char* symbol, int fd, struct stat* st) {
  const auto next = reinterpret_cast<fstat_call>(::dlsym(RTLD_NEXT, symbol));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(fd, st);
}

int filtered_fstat(const char* symbol, int fd, struct stat* st) {
  const int result = real_fstat(symbol, fd, st);
  const int error = wanted_errno("MORVASTEL_SHIM_DIR_FSTAT_ERRNO");
  if (result == 0 && error != 0 && S_ISDIR(st->st_mode)) {
    return refuse(error);
  }
  return result;
}

int filtered_open(const char* symbol, const char* path, int flags, mode_t mode) {
  const char* refused = std::getenv("MORVASTEL_SHIM_REFUSED_OPEN");
  if (refused != nullptr && std::strcmp(path, refused) == 0) {
    return refuse(EACCES);
  }
  using open_call = int (*)(const char*, int, ...);
  const auto next = reinterpret_cast<open_call>(::dlsym(RTLD_NEXT, symbol));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(path, flags, mode);
}

}  // namespace

// The C library declares these with reserved parameter names of its own.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* out) noexcept {
  if (const int error = wanted_errno("MORVASTEL_SHIM_STATX_ERRNO"); error != 0) {
    return refuse(error);
  }
  using statx_call = int (*)(int, const char*, int, unsigned int, struct statx*);
  const auto next = reinterpret_cast<statx_call>(::dlsym(RTLD_NEXT, "statx"));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int result = next(dir, path, flags, mask, out);
#ifdef STATX_ATTR_MOUNT_ROOT
  if (result == 0 && wanted_errno("MORVASTEL_SHIM_NO_MOUNT_ROOT") != 0) {
    (void)refuse(0);
    out->stx_attributes_mask &= ~static_cast<std::uint64_t>(STATX_ATTR_MOUNT_ROOT);
    out->stx_attributes &= ~static_cast<std::uint64_t>(STATX_ATTR_MOUNT_ROOT);
#ifdef STATX_MNT_ID
    out->stx_mask &= ~static_cast<unsigned int>(STATX_MNT_ID);
#endif
  }
#endif
  return result;
}

int name_to_handle_at(int dir, const char* path, struct file_handle* handle, int* mount_id,
                      int flags) noexcept {
  if (const int error = wanted_errno("MORVASTEL_SHIM_HANDLE_ERRNO"); error != 0) {
    return refuse(error);
  }
  using handle_call = int (*)(int, const char*, struct file_handle*, int*, int);
  const auto next = reinterpret_cast<handle_call>(::dlsym(RTLD_NEXT, "name_to_handle_at"));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(dir, path, handle, mount_id, flags);
}

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const auto mode = static_cast<mode_t>(va_arg(rest, unsigned int));
  va_end(rest);
  return filtered_open("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const auto mode = static_cast<mode_t>(va_arg(rest, unsigned int));
  va_end(rest);
  return filtered_open("open64", path, flags, mode);
}

int fstat(int fd, struct stat* st) noexcept {
  return filtered_fstat("fstat", fd, st);
}

int fstat64(int fd, struct stat64* st) noexcept {
  return filtered_fstat("fstat64", fd, reinterpret_cast<struct stat*>(st));
}

}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
