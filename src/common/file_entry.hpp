#pragma once

#include <cstdint>
#include <string_view>

namespace morvastel::common {

// One name found by the walk, and the directory it was found in (an index into its
// file_list's directories); file_list::path_of gives the full path. The name's bytes belong
// to the list. Kept to 24 bytes: a build tree has hundreds of thousands of entries.
class file_entry {
 public:
  file_entry(std::string_view name, std::uint32_t dir, bool has_children, std::uint64_t id,
             bool is_directory = false)
      : name_(name.data()),
        name_size_(static_cast<std::uint32_t>(name.size())),
        dir_(dir | (has_children ? children_bit : 0U) | (is_directory ? directory_bit : 0U)),
        id_(id) {}

  // The last name of the path.
  std::string_view name() const {
    return {name_, name_size_};
  }
  // The same name as a C string: the list stores a zero byte after it.
  const char* c_name() const {
    return name_;
  }
  // The directory that holds the entry.
  std::uint32_t dir() const {
    return dir_ & ~(children_bit | directory_bit);
  }
  // Something was found below this path.
  bool has_children() const {
    return (dir_ & children_bit) != 0;
  }
  // The walk listed a directory here (and entered it), not a file or a link.
  bool is_directory() const {
    return (dir_ & directory_bit) != 0;
  }
  // The file id the listing gave (d_ino), 0 where it gives none.
  std::uint64_t id() const {
    return id_;
  }

  // Directories a list can hold: two bits of the index mark has_children and is_directory.
  static constexpr std::uint32_t max_dirs = std::uint32_t{1} << 30;

 private:
  static constexpr std::uint32_t children_bit = std::uint32_t{1} << 31;
  static constexpr std::uint32_t directory_bit = std::uint32_t{1} << 30;

  const char* name_;
  std::uint32_t name_size_;
  std::uint32_t dir_;
  std::uint64_t id_;
};

static_assert(sizeof(file_entry) <= 24, "one entry a listed path: keep it small");

}  // namespace morvastel::common
