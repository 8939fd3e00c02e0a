/*
 * Makes the special files tests need on POSIX systems: FIFOs and, on Linux, files that resist
 * deletion through the immutable attribute. An undeletable_file remembers whether setting the
 * attribute worked; its destructor clears it only then, and active tells the test whether to count
 * on it. The Windows and wine helpers just report that they are not available here.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "support/special_files.hpp"

#ifdef __linux__
#include <linux/fs.h>
#endif

namespace morvastel::testing {

namespace fs = std::filesystem;

bool running_as_root() {
  return ::geteuid() == 0;
}

bool running_under_wine() {
  return false;
}

bool make_fifo(const fs::path& path) {
  // mkfifo also fails where something already exists at the path, so false can mean that too.
  return ::mkfifo(path.c_str(), 0600) == 0;
}

bool write_to_fifo(const fs::path& path, const std::string& text,
                   std::chrono::milliseconds timeout) {
  // Without a reader a non-blocking open fails at once (ENXIO) instead of waiting for ever.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int fd = -1;
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    // Only a missing reader or an interrupted call is worth another try, every 10 ms until the
    // deadline; a path that does not exist fails at once.
    if ((errno != ENXIO && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Back to blocking mode, so that a text larger than the pipe's buffer waits for the reader
  // instead of failing with EAGAIN. The timeout covers only the opening, not these writes.
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A text written only in part counts as failure; an empty one succeeds once a reader has opened
  // the FIFO.
  return done == text.size();
}

struct undeletable_file::impl {
  fs::path file;
  bool active{};
};

#ifdef __linux__
namespace {

// Sets or clears the immutable attribute; false where the file system or the user cannot.
bool set_immutable(const fs::path& file, bool on) {
  // O_NOFOLLOW refuses a symbolic link, so its target is never flagged by mistake, and O_NONBLOCK
  // keeps the open from hanging on a FIFO.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return false;
  }
  int flags = 0;
  // The current flags are read first and only one bit is changed, since the second ioctl replaces
  // the whole set.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace
#endif

undeletable_file::undeletable_file(const fs::path& file, means how)
    : impl_(std::make_unique<impl>()) {
  impl_->file = file;
#ifdef __linux__
  // The other means belong to Windows and leave active false.
  if (how == means::immutable_flag) {
    impl_->active = set_immutable(file, true);
  }
#else
  (void)how;
#endif
}

undeletable_file::~undeletable_file() {
#ifdef __linux__
  if (impl_->active) {
    set_immutable(impl_->file, false);
  }
#endif
}

bool undeletable_file::active() const {
  return impl_->active;
}

bool make_directory_junction(const fs::path& /*link*/, const fs::path& /*target*/) {
  return false;
}

std::string host_path_of(const fs::path& /*path*/) {
  return {};
}

bool run_on_host(const std::string& /*command*/, std::chrono::milliseconds /*timeout*/) {
  return false;
}

}  // namespace morvastel::testing
