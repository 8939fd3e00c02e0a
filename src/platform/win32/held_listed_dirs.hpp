#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "platform/win32/owned_handle.hpp"

namespace morvastel::platform::win32 {

// Directories the walk has listed, held on after their listing so that the deletion need not
// open them again by their paths: opening a directory is what a deep tree's deletion costs
// most, about 90 us a level under wine (wine 8 on ext4, 40 levels down: bench/wine.py's line
// on wine's own costs). Each is handed out once, by its file index, to the deletion's chain,
// which takes it only where its parent's entry still names that directory.
//
// Held like any level of the chain (no delete sharing), so such a directory cannot be renamed
// or replaced from the end of its listing to its deletion. Only so many are held: each costs
// the system a handle and, under wine, two of the host's file descriptors.
class held_listed_dirs {
 public:
  static constexpr std::size_t limit = 256;

  // Keeps `handle`, the directory with file index `index`; lets it go where enough are held.
  void keep(std::uint64_t index, owned_handle handle) {
    if (index != 0 && held_.size() < limit) {
      held_.insert_or_assign(index, std::move(handle));
    }
  }
  // The handle of directory `index`, no longer held here; an invalid one where there is none.
  owned_handle take(std::uint64_t index) {
    const auto found = held_.find(index);
    if (found == held_.end()) {
      return {};
    }
    owned_handle h = std::move(found->second);
    held_.erase(found);
    return h;
  }
  void clear() {
    held_.clear();
  }

 private:
  std::unordered_map<std::uint64_t, owned_handle> held_;
};

}  // namespace morvastel::platform::win32
