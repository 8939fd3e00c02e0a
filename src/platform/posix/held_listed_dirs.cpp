#include "platform/posix/held_listed_dirs.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace morvastel::platform {
namespace {

// Left to everything else under the limit: the chain, the status check's copies and its own
// needs, the configuration, the sanitizers' runtime.
constexpr std::size_t margin = 64;
// Beyond this, holding more saves less than a deep chain's walk already costs the system.
constexpr std::size_t most_held = 4096;

std::size_t budget_under_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return 0;
  }
  if (limit.rlim_cur == RLIM_INFINITY) {
    return most_held;
  }
  const auto open_files = static_cast<std::size_t>(limit.rlim_cur);
  return open_files <= margin ? 0 : std::min(most_held, (open_files - margin) / 2);
}

}  // namespace

void held_listed_dirs::restart() {
  held_.clear();
  open_.clear();  // the start, and whatever was not opened inside it, at depth 0
  budget_ = budget_under_limit();
}

held_listed_dirs::open_dir& held_listed_dirs::slot(int fd) {
  const auto at = static_cast<std::size_t>(fd);
  if (at >= open_.size()) {
    open_.resize(at + 1);
  }
  return open_[at];
}

void held_listed_dirs::opened(int fd, int parent) {
  if (fd >= 0 && parent >= 0 && budget_ > 0) {
    const std::uint32_t depth = slot(parent).depth + 1;
    slot(fd) = open_dir{depth, false, {}};
  }
}

void held_listed_dirs::note(int fd, const dir_status& status) {
  if (fd < 0 || static_cast<std::size_t>(fd) >= open_.size()) {
    return;
  }
  open_dir& d = open_[static_cast<std::size_t>(fd)];
  d.noted = budget_ > 0 && d.depth >= min_depth && status.mount.has_value();
  d.status = status;
}

void held_listed_dirs::keep(int fd) {
  owned_fd closing(fd);
  if (fd < 0 || static_cast<std::size_t>(fd) >= open_.size()) {
    return;
  }
  open_dir& d = open_[static_cast<std::size_t>(fd)];
  const bool noted = std::exchange(d.noted, false);
  if (!noted) {
    return;
  }
  const auto [at, fresh] = held_.try_emplace(d.status.identity.id.inode);
  if (!fresh) {
    at->second.fd = owned_fd();  // seen twice: which one a name leads to is not to be told
  } else if (held_.size() > budget_) {
    held_.erase(at);
  } else {
    at->second = held_dir{std::move(closing), d.status};
  }
}

owned_fd held_listed_dirs::take(int above, const char* name, const common::dir_identity& recorded) {
  const auto found = held_.find(recorded.id.inode);
  if (found == held_.end() || found->second.fd.get() < 0) {
    return {};
  }
  held_dir held = std::move(found->second);
  held_.erase(found);
  if (!held.status.identity.same_directory(recorded)) {
    return {};
  }
  const std::optional<dir_status> now = status_of_entry(above, name);
  if (!now || !now->directory || !now->mount || *now->mount != *held.status.mount ||
      !held.status.identity.same_directory(now->identity)) {
    return {};
  }
  return std::move(held.fd);
}

void held_listed_dirs::short_of_descriptors() {
  held_.clear();
  open_.clear();
  budget_ = 0;
}

}  // namespace morvastel::platform
