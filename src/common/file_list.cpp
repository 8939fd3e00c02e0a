#include "common/file_list.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace morvastel::common {

namespace {
constexpr std::size_t block_size = std::size_t{1} << 20;

std::uint64_t next_serial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}
}  // namespace

file_list::file_list(std::string root, path_syntax syntax)
    : root_(std::move(root)), syntax_(syntax), serial_(next_serial()) {
  dirs_.push_back(dir_record{nullptr, 0, root_dir, 0, std::nullopt});
}

// Copies `text` into the blocks with a zero byte after it.
std::string_view file_list::store(std::string_view text) {
  const std::size_t needed = text.size() + 1;
  if (needed > free_size_) {
    const std::size_t size = std::max(block_size, needed);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    free_size_ = size;
  }
  char* at = free_;
  if (!text.empty()) {
    std::memcpy(at, text.data(), text.size());
  }
  at[text.size()] = '\0';
  free_ += needed;
  free_size_ -= needed;
  return {at, text.size()};
}

std::uint32_t file_list::add_dir(std::uint32_t parent, std::string_view name) {
  if (dirs_.size() >= file_entry::max_dirs) {
    throw std::bad_alloc();  // the index would run into the entry's flag bits
  }
  const std::string_view kept = store(name);
  dirs_.push_back(dir_record{kept.data(), static_cast<std::uint32_t>(kept.size()), parent,
                             dirs_[parent].depth + 1, std::nullopt});
  return static_cast<std::uint32_t>(dirs_.size() - 1);
}

void file_list::add(std::uint32_t dir, std::string_view name, bool has_children, std::uint64_t id) {
  entries_.emplace_back(store(name), dir, has_children, id);
}

void file_list::add_dir_entry(std::uint32_t dir, bool has_children, std::uint64_t id) {
  entries_.emplace_back(dir_name(dir), dirs_[dir].parent, has_children, id, true);
}

void file_list::set_native_name(std::string_view listed, std::string_view native) {
  natives_[listed.data()] = store(native);
}

// Joins the names from the root down to `dir` onto `out`, as the walk joined them.
void file_list::append_dirs(std::uint32_t dir, std::string& out) const {
  std::vector<std::uint32_t> up;
  up.reserve(dirs_[dir].depth);
  for (std::uint32_t d = dir; d != root_dir; d = dirs_[d].parent) {
    up.push_back(d);
  }
  out.append(root_);
  for (std::size_t i = up.size(); i-- > 0;) {
    append_name(out, dir_name(up[i]), syntax_);
  }
}

std::string file_list::dir_path(std::uint32_t dir) const {
  std::string path;
  append_dirs(dir, path);
  return path;
}

std::string file_list::path_of(const file_entry& entry) const {
  std::string path;
  append_dirs(entry.dir(), path);
  append_name(path, entry.name(), syntax_);
  return path;
}

// The path read backwards: the name, then for each directory up to the root the separator
// the walk put before the name below it (if any) and the directory's own name.
bool file_list::ends_above_name(const file_entry& entry, std::string_view suffix,
                                letter_case how) const {
  std::string_view rest = suffix;
  std::string_view below = entry.name();
  for (std::uint32_t d = entry.dir();; d = dirs_[d].parent) {
    // `rest` is longer than `below` here.
    if (!ends_with(rest, below, how)) {
      return false;
    }
    rest.remove_suffix(below.size());
    const std::string_view name = dir_name(d);
    if (syntax_.needs_separator_after(name)) {
      if (rest.back() != syntax_.separator) {
        return false;
      }
      rest.remove_suffix(1);
      if (rest.empty()) {
        return true;
      }
    }
    if (rest.size() <= name.size()) {
      return ends_with(name, rest, how);
    }
    if (d == root_dir) {
      return false;
    }
    below = name;
  }
}

}  // namespace morvastel::common
