#include "support/path_list.hpp"

#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include "support/test_platform.hpp"

namespace morvastel::testing {

common::file_list list_of(const std::string& root, const std::vector<listed_path>& paths,
                          common::path_syntax syntax) {
  common::file_list list(root, syntax);
  std::map<std::string, std::uint32_t, std::less<>> dirs;  // by their path below the root
  for (const listed_path& p : paths) {
    if (p.path.compare(0, root.size(), root) != 0) {
      throw std::invalid_argument(p.path + " is not below " + root);
    }
    std::string_view rest = std::string_view(p.path).substr(root.size());
    // With root "/r" the path "/r/a/f" leaves "/a/f" here, and the leading separator has to go or
    // the first directory would have an empty name.
    if (syntax.needs_separator_after(root)) {
      rest.remove_prefix(1);
    }
    std::uint32_t dir = common::file_list::root_dir;
    // The loop runs one past the last character so that a directory's own path can be recorded
    // too. For "a/b/f" it stops at 1 ("a") and 3 ("a/b"); at 5 only if the entry is a directory.
    for (std::size_t end = 0; end <= rest.size(); ++end) {
      // A directory's own entry records the directory itself as well.
      const bool at_end = end == rest.size();
      if (at_end ? !p.is_directory : !syntax.is_separator(rest[end])) {
        continue;
      }
      const std::string_view below = rest.substr(0, end);
      // Directories shared by several paths are found again here, so add_dir runs once for each.
      auto it = dirs.find(below);
      if (it == dirs.end()) {
        const std::size_t start = below.find_last_of(syntax.backslash_too ? "/\\" : "/");
        const std::string_view name =
            start == std::string_view::npos ? below : below.substr(start + 1);
        it = dirs.emplace(std::string(below), list.add_dir(dir, name)).first;
      }
      dir = it->second;
    }
    if (p.is_directory) {
      list.add_dir_entry(dir, p.has_children, p.id);
      continue;
    }
    const std::size_t start = rest.find_last_of(syntax.backslash_too ? "/\\" : "/");
    list.add(dir, start == std::string_view::npos ? rest : rest.substr(start + 1), p.has_children,
             p.id);
  }
  return list;
}

namespace {

// Records which directory each directory of `list` is now, asked of a disk of its own through
// the calls the walk makes: the deletion enters no directory whose identity is unknown. One that
// cannot be opened gets none, as in a walk.
void record_identities(common::file_list& list) {
  const auto disk = platform::make_native_disk();
  std::set<std::uint32_t> dirs;
  for (const common::file_entry& e : list.entries()) {
    for (std::uint32_t d = e.dir(); dirs.insert(d).second && d != common::file_list::root_dir;) {
      d = list.dir(d).parent;
    }
  }
  // A directory is recorded after the one above it, so its index is the greater.
  std::map<std::uint32_t, platform::disk_interface::dir_handle> open;
  for (const std::uint32_t d : dirs) {
    if (d == common::file_list::root_dir) {
      auto start = disk->open_start(list);
      open.emplace(d, start.dir);
      list.set_identity(d, start.identity);
    } else {
      auto below = disk->open_dir(open.at(list.dir(d).parent), list.dir_name(d), {});
      open.emplace(d, below.dir);
      list.set_identity(d, below.identity);
    }
  }
  for (const auto& [d, h] : open) {
    disk->close_dir(h);
  }
}

}  // namespace

common::file_list list_below(const std::string& root, const std::vector<std::string>& relative) {
  std::vector<listed_path> paths;
  for (const std::string& r : relative) {
    std::string below = r;
    for (char& c : below) {
      c = native_syntax.is_separator(c) ? native_separator : c;
    }
    std::string path = root;
    common::append_name(path, below, native_syntax);
    paths.push_back({path});
  }
  common::file_list list = list_of(root, paths, native_syntax);
  record_identities(list);
  return list;
}

void delete_all(platform::disk_interface& disk, const common::file_list& list) {
  for (const common::file_entry& e : list.entries()) {
    disk.delete_file(list, e);
  }
}

}  // namespace morvastel::testing
