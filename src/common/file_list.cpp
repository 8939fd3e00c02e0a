#include "common/file_list.hpp"

#include <algorithm>
#include <cstring>

namespace morvastel::common {

namespace {
constexpr std::size_t block_size = std::size_t{1} << 20;
}

std::string_view file_list::store(std::string_view path) {
  if (path.size() > free_size_) {
    const std::size_t size = std::max(block_size, path.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    free_size_ = size;
  }
  char* at = free_;
  if (!path.empty()) {
    std::memcpy(at, path.data(), path.size());
  }
  free_ += path.size();
  free_size_ -= path.size();
  return {at, path.size()};
}

void file_list::add(std::string_view path, std::size_t name_offset, bool has_children,
                    std::uint64_t id) {
  entries_.emplace_back(store(path), static_cast<std::uint32_t>(name_offset), has_children, id);
}

}  // namespace morvastel::common
