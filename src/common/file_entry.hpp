#pragma once

#include <cstdint>
#include <string_view>

namespace morvastel::common {

// One path found by the walk. The bytes of the path belong to the file_list that holds the
// entry. Kept to 24 bytes: a build tree has hundreds of thousands of them.
class file_entry {
 public:
  file_entry(std::string_view path, std::uint32_t name_offset, bool has_children, std::uint64_t id)
      : data_(path.data()),
        size_(static_cast<std::uint32_t>(path.size())),
        name_offset_(name_offset | (has_children ? children_bit : 0U)),
        id_(id) {}

  // The directory argument, then the names below it.
  std::string_view path() const {
    return {data_, size_};
  }
  // Where the last name starts in path().
  std::uint32_t name_offset() const {
    return name_offset_ & ~children_bit;
  }
  std::string_view name() const {
    return path().substr(name_offset());
  }
  // Something was found below this path.
  bool has_children() const {
    return (name_offset_ & children_bit) != 0;
  }
  // The file id the listing gave (d_ino), 0 where it gives none.
  std::uint64_t id() const {
    return id_;
  }

 private:
  static constexpr std::uint32_t children_bit = std::uint32_t{1} << 31;

  const char* data_;
  std::uint32_t size_;
  std::uint32_t name_offset_;
  std::uint64_t id_;
};

static_assert(sizeof(file_entry) <= 24, "one entry a listed path: keep it small");

}  // namespace morvastel::common
