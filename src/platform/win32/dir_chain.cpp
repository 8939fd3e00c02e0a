#include "platform/win32/dir_chain.hpp"

#include <cstddef>

namespace morvastel::platform::win32 {

const dir_address* dir_chain::reach(const common::file_list& list, std::uint32_t dir) {
  if (list.serial() != serial_) {
    levels_.clear();
    serial_ = list.serial();
  }
  if (!levels_.empty() && levels_.back().dir == dir) {
    return top();
  }
  if (levels_.empty()) {
    levels_.push_back(open_root(list));
  }
  missing_.clear();
  for (std::uint32_t d = dir;; d = list.dir(d).parent) {
    const std::uint32_t depth = list.dir(d).depth;
    if (depth < levels_.size() && levels_[depth].dir == d) {
      levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(depth) + 1, levels_.end());
      break;
    }
    missing_.push_back(d);
  }
  // Opened from the top down, each only while the one above it is held.
  for (std::size_t i = missing_.size(); i-- > 0;) {
    const std::uint32_t m = missing_[i];
    const level& above = levels_.back();
    level next{m, owned_handle(), above.address.below(list.dir_name(m))};
    const std::string* path = next.address.path();
    if (above.handle.valid() && path != nullptr) {
      next.handle = open_held_dir(*path, false, list.dir(m).identity).handle;
    }
    levels_.push_back(std::move(next));
  }
  return top();
}

// The root, by its path as the list gives it, since the deletions go by paths that begin with
// it: it must still name the directory that the walk started in and that open_start holds.
dir_chain::level dir_chain::open_root(const common::file_list& list) const {
  constexpr std::uint32_t root = common::file_list::root_dir;
  level at_root{
      root, owned_handle(),
      start_.serial == list.serial() ? start_.address : dir_address::of_start(list.root())};
  at_root.handle = open_held_dir(list.root(), true, list.dir(root).identity).handle;
  return at_root;
}

const dir_address* dir_chain::top() const {
  const level& last = levels_.back();
  return last.handle.valid() ? &last.address : nullptr;
}

}  // namespace morvastel::platform::win32
