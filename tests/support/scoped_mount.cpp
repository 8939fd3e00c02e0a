#include "support/scoped_mount.hpp"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace morvastel::testing {

scoped_mount::scoped_mount(const char* source, const std::filesystem::path& target,
                           const char* type, unsigned long flags, const std::string& options)
    : target_(target) {
  active_ = ::mount(source, target.c_str(), type, flags,
                    options.empty() ? nullptr : options.c_str()) == 0;
  if (!active_) {
    why_ = std::strerror(errno);
  }
}

scoped_mount::~scoped_mount() {
  if (active_) {
    ::umount2(target_.c_str(), MNT_DETACH);
  }
}

bool scoped_mount::remount(unsigned long flags) {
  if (!active_) {
    return false;
  }
  if (::mount(nullptr, target_.c_str(), nullptr, MS_REMOUNT | flags, nullptr) != 0) {
    why_ = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace morvastel::testing
