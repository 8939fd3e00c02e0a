#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/file_list.hpp"

namespace morvastel::platform {

// How the deletion's chain of directories moves, the same on every platform: the directories
// from a list's root down to the one whose entries are being deleted, level k at depth k, each
// opened through the one above it. Consecutive entries of one directory reuse it; moving
// elsewhere climbs from the new directory to the nearest level still held, lets go of what
// lies below that, and opens only what is new, from the top down. A chain serves one list at
// a time: another list starts it afresh.
//
// `Level` holds what a platform keeps of one directory (a descriptor, a handle) and lets go of
// it when it is destroyed; its member `dir` is the directory's index in the list.
template <class Level>
class level_chain {
 public:
  // The level of directory `dir` of `list`, with every level above it held. `open_root()`
  // makes the root's level, `open_below(above, d)` the level of directory `d` from the level
  // of the directory above it.
  template <class OpenRoot, class OpenBelow>
  const Level& descend_to(const common::file_list& list, std::uint32_t dir, OpenRoot&& open_root,
                          OpenBelow&& open_below) {
    if (list.serial() != serial_) {
      levels_.clear();
      serial_ = list.serial();
    }
    if (!levels_.empty() && levels_.back().dir == dir) {
      return levels_.back();
    }
    if (levels_.empty()) {
      levels_.push_back(open_root());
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
    for (std::size_t i = missing_.size(); i-- > 0;) {
      Level next = open_below(std::as_const(levels_.back()), missing_[i]);
      levels_.push_back(std::move(next));
    }
    return levels_.back();
  }

  // Lets go of every level: the next descend_to opens the chain afresh from the root.
  void clear() {
    levels_.clear();
  }

 private:
  std::vector<Level> levels_;
  std::vector<std::uint32_t> missing_;  // kept for its buffer
  std::uint64_t serial_{};
};

}  // namespace morvastel::platform
