#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_entry.hpp"

namespace morvastel::common {

// The walk's flat list, in walk order. Paths live in large shared blocks rather than one heap
// string each: a build tree has hundreds of thousands of short paths, and per-string
// allocations would cost more than the paths themselves. Entries and blocks never move, so
// the views stay valid for the list's lifetime.
class file_list {
 public:
  explicit file_list(std::string root) : root_(std::move(root)) {}

  // The directory argument, exactly as given; every path begins with it.
  const std::string& root() const {
    return root_;
  }

  void add(std::string_view path, std::size_t name_offset, bool has_children, std::uint64_t id);

  const std::deque<file_entry>& entries() const {
    return entries_;
  }
  std::size_t size() const {
    return entries_.size();
  }

 private:
  std::string_view store(std::string_view path);

  std::string root_;
  std::deque<file_entry> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_{};
  std::size_t free_size_{};
};

}  // namespace morvastel::common
