#pragma once

#include <filesystem>
#include <string>

namespace morvastel::testing {

// A mount that goes with the object (Linux). Only a privileged user may mount: `active()` says
// whether it worked, `why()` why not.
class scoped_mount {
 public:
  scoped_mount(const char* source, const std::filesystem::path& target, const char* type,
               unsigned long flags, const std::string& options = {});
  ~scoped_mount();
  scoped_mount(const scoped_mount&) = delete;
  scoped_mount& operator=(const scoped_mount&) = delete;

  // Mounts it again with `flags` (MS_REMOUNT added), as `mount -o remount` does: a bind
  // mount is made read-only only so. False, with why() saying why, where that fails.
  bool remount(unsigned long flags);

  bool active() const {
    return active_;
  }
  const std::string& why() const {
    return why_;
  }

 private:
  std::filesystem::path target_;
  bool active_{};
  std::string why_;
};

}  // namespace morvastel::testing
