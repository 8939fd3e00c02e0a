#include "platform/posix/kept_dirs.hpp"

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
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return limit.rlim_cur == RLIM_INFINITY ? most_held : 0;
  }
  const auto open_files = static_cast<std::size_t>(limit.rlim_cur);
  return open_files <= margin ? 0 : std::min(most_held, (open_files - margin) / 2);
}

}  // namespace

void kept_dirs::restart() {
  held_.clear();
  noted_.clear();
  budget_ = budget_under_limit();
}

void kept_dirs::note(int fd, const dir_status& status) {
  if (budget_ > 0 && status.mount) {
    noted_.insert_or_assign(fd, status);
  }
}

void kept_dirs::keep(int fd) {
  owned_fd closing(fd);
  const auto noted = noted_.find(fd);
  if (noted == noted_.end()) {
    return;
  }
  const dir_status status = noted->second;
  noted_.erase(noted);
  const auto [at, fresh] = held_.try_emplace(status.identity.id.inode);
  if (!fresh) {
    at->second.fd = owned_fd();  // seen twice: which one a name leads to is not to be told
  } else if (held_.size() > budget_) {
    held_.erase(at);
  } else {
    at->second = held_dir{std::move(closing), status};
  }
}

owned_fd kept_dirs::take(int above, const char* name, const common::dir_identity& recorded) {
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

void kept_dirs::short_of_descriptors() {
  held_.clear();
  noted_.clear();
  budget_ = 0;
}

}  // namespace morvastel::platform
