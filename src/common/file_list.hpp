#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/ends_with.hpp"
#include "common/file_entry.hpp"
#include "common/file_identity.hpp"
#include "common/path_syntax.hpp"

namespace morvastel::common {

// A directory the walk entered: its name, the directory above it and how deep it lies.
struct dir_record {
  const char* name;  // none for the root: see file_list::root()
  std::uint32_t name_size;
  std::uint32_t parent;  // the root is its own parent
  std::uint32_t depth;   // 0 for the root
  // The directory the walk listed under this name; none where it could not be opened, or
  // where the platform cannot tell.
  std::optional<dir_identity> identity;
};

// The walk's flat list, in walk order.
//
// Each entry keeps only its own name and the index of its directory; the directories form a
// tree of names whose root is the directory argument. Full paths are composed on demand: a
// tree thousands of levels deep has paths of many kilobytes, and storing each would make the
// list quadratic in the depth. Names live in large shared blocks rather than one heap string
// each, every one followed by a zero byte so that a platform can hand it to the system as it
// is. Entries, records and blocks never move, so the views stay valid for the list's
// lifetime.
//
// For root "D" (POSIX) holding directory "S" that holds "c.obj":
//   dirs:    0 = D (the root), 1 = "S" in 0
//   entries: {"c.obj" in 1}, {"S" in 0, has_children}
//   path_of: "D/S/c.obj", "D/S"
class file_list {
 public:
  static constexpr std::uint32_t root_dir = 0;

  file_list(std::string root, path_syntax syntax);

  // The directory argument, exactly as given; every path begins with it.
  const std::string& root() const {
    return root_;
  }
  path_syntax syntax() const {
    return syntax_;
  }
  // Tells lists apart for whoever keeps state per list (open directories): no two lists of a
  // process share it, even when one takes the place of another in memory.
  std::uint64_t serial() const {
    return serial_;
  }

  // Records a directory named `name` inside directory `parent`; returns its index.
  std::uint32_t add_dir(std::uint32_t parent, std::string_view name);
  // Records which directory the walk listed as `dir`.
  void set_identity(std::uint32_t dir, std::optional<dir_identity> identity) {
    dirs_[dir].identity = identity;
  }
  // Records that the walk could not open directory `dir` because the process held as many
  // open files as it may: the directory is listed without its contents, which exist unseen.
  void add_unopened(std::uint32_t dir) {
    unopened_.push_back(dir);
  }
  // Those directories, in the order the walk met them.
  const std::vector<std::uint32_t>& unopened() const {
    return unopened_;
  }
  // Appends an entry named `name` found in directory `dir`.
  void add(std::uint32_t dir, std::string_view name, bool has_children, std::uint64_t id);
  // Appends the entry of a recorded directory itself (after its contents).
  void add_dir_entry(std::uint32_t dir, bool has_children, std::uint64_t id);
  // Records the platform's own spelling of a name the list holds (an entry's or a
  // directory's, which its entry shares), where the listed bytes do not reach the file.
  void set_native_name(std::string_view listed, std::string_view native);
  // The native name recorded for `listed`, a name the list holds; empty where there is none.
  std::string_view native_name(std::string_view listed) const {
    if (natives_.empty()) {
      return {};
    }
    const auto found = natives_.find(listed.data());
    return found == natives_.end() ? std::string_view() : found->second;
  }

  const std::deque<file_entry>& entries() const {
    return entries_;
  }
  std::size_t size() const {
    return entries_.size();
  }
  // How many directories the walk recorded, the root included. A directory's parent always
  // has a smaller index than the directory.
  std::size_t dir_count() const {
    return dirs_.size();
  }
  const dir_record& dir(std::uint32_t index) const {
    return dirs_[index];
  }
  // A directory's own name, followed by a zero byte; the root's is the directory argument.
  std::string_view dir_name(std::uint32_t index) const {
    if (index == root_dir) {
      return root_;
    }
    return {dirs_[index].name, dirs_[index].name_size};
  }

  // The full path, as the walk joined it: the root, then each name.
  std::string path_of(const file_entry& entry) const;
  // The full path of a directory; the root for root_dir.
  std::string dir_path(std::uint32_t dir) const;

  // Whether path_of(entry) ends with `suffix`, without composing the path: most suffixes are
  // no longer than the name.
  bool path_ends_with(const file_entry& entry, std::string_view suffix,
                      letter_case how = letter_case::exact) const {
    const std::string_view name = entry.name();
    if (suffix.size() <= name.size()) {
      return ends_with(name, suffix, how);
    }
    return ends_above_name(entry, suffix, how);
  }

 private:
  std::string_view store(std::string_view text);
  bool ends_above_name(const file_entry& entry, std::string_view suffix, letter_case how) const;
  void append_dirs(std::uint32_t dir, std::string& out) const;

  std::string root_;
  path_syntax syntax_;
  std::uint64_t serial_;
  std::deque<dir_record> dirs_;
  std::vector<std::uint32_t> unopened_;
  std::deque<file_entry> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  // Few names have one: by where the name is kept.
  std::unordered_map<const char*, std::string_view> natives_;
  char* free_{};
  std::size_t free_size_{};
};

}  // namespace morvastel::common
