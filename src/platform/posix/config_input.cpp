#include "platform/posix/config_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptors.hpp"
#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {
namespace {

class posix_input_file final : public input_file {
 public:
  posix_input_file(owned_fd fd, common::file_identity id, std::uint64_t size)
      : fd_(std::move(fd)), id_(id), size_(size) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) {
        return static_cast<std::size_t>(n);
      }
      if (errno != EINTR) {
        return std::nullopt;
      }
    }
  }
  std::optional<common::file_identity> identity() const override {
    return id_;
  }
  std::uint64_t size_hint() const override {
    return size_;
  }

 private:
  owned_fd fd_;
  common::file_identity id_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<input_file> open_config_input(const std::string& path) {
  owned_fd fd(retry_open([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
    return nullptr;
  }
  const std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return std::make_unique<posix_input_file>(std::move(fd), identity_from(st), size);
}

}  // namespace morvastel::platform
