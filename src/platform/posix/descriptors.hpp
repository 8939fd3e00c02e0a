#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace morvastel::platform {

// How the walk opens a directory it lists.
constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The deletion only works relative to its directories and never reads them: where the
// system has it, a path-only descriptor is enough and cheaper to open. With O_DIRECTORY a
// link still fails to open, even with O_NOFOLLOW.
#ifdef O_PATH
constexpr int chain_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int chain_flags = dir_flags;
#endif

// Whether a call failed only because the process holds as many open files as it may.
inline bool out_of_descriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

// The descriptor that `open_call` gives, asked again where a signal interrupted it.
int retry_open(auto&& open_call) {
  int fd;
  do {
    fd = open_call();
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A descriptor that closes itself.
class owned_fd {
 public:
  owned_fd() = default;
  explicit owned_fd(int fd) : fd_(fd) {}
  owned_fd(owned_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  owned_fd& operator=(owned_fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  owned_fd(const owned_fd&) = delete;
  owned_fd& operator=(const owned_fd&) = delete;
  ~owned_fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const {
    return fd_;
  }

 private:
  int fd_{-1};
};

}  // namespace morvastel::platform
