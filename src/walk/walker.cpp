#include "walk/walker.hpp"

#include <utility>
#include <vector>

namespace morvastel::walk {
namespace {

using platform::disk_interface;
using platform::entry_kind;

// One directory on the way from the walk's start to where it is now. The walk is iterative,
// so a tree thousands of levels deep costs heap, not stack.
struct frame {
  disk_interface::dir_handle handle{disk_interface::no_dir};
  platform::dir_listing listing;
  std::size_t next{};   // the next listing item to look at
  std::uint32_t dir{};  // its record in the list
  std::uint64_t id{};
  std::size_t first_entry{};  // the list's size when the directory was entered
};

// Reads the whole listing of the directory before anything below it is opened.
void list_directory(disk_interface& disk, frame& f) {
  f.listing.clear();
  f.next = 0;
  disk.read_dir(f.handle, f.listing);
}

bool is_dot_or_dot_dot(std::string_view name) {
  return name == "." || name == "..";
}

}  // namespace

walk_start open_walk(const std::string& dir, disk_interface& disk, common::path_syntax syntax) {
  common::file_list list(dir, syntax);
  disk_interface::opened_start opened = disk.open_start(list);
  list.set_identity(common::file_list::root_dir, opened.identity);
  return {std::move(list), opened.dir, std::move(opened.failure), opened.is_file_system_root};
}

common::file_list build_file_list(walk_start start, disk_interface& disk) {
  common::file_list list = std::move(start.list);
  // Frames are kept when the walk climbs back up, so that their buffers serve the next
  // directory at the same depth.
  std::vector<frame> frames(1);
  std::size_t depth = 1;
  frames[0].handle = start.handle;
  frames[0].dir = common::file_list::root_dir;
  list_directory(disk, frames[0]);

  while (depth > 0) {
    frame& f = frames[depth - 1];
    if (f.next == f.listing.items.size()) {
      disk.close_dir(f.handle);
      f.handle = disk_interface::no_dir;
      --depth;
      if (depth > 0) {
        list.add_dir_entry(f.dir, list.size() > f.first_entry, f.id);
      }
      continue;
    }
    const platform::dir_listing::item item = f.listing.items[f.next++];
    const std::string_view name = f.listing.name(item);
    if (is_dot_or_dot_dot(name)) {
      continue;
    }
    entry_kind kind = item.kind;
    if (kind == entry_kind::unknown) {
      kind = disk.query_kind(f.handle, name);
    }
    const std::string_view native = f.listing.native_name(item);
    if (kind != entry_kind::directory) {
      list.add(f.dir, name, false, item.id);
      if (!native.empty()) {
        list.set_native_name(list.entries().back().name(), native);
      }
      continue;
    }
    // `f` and the names it holds move if `frames` grows: the list keeps copies of the name
    // and of the native name.
    const disk_interface::dir_handle parent = f.handle;
    const std::uint32_t record = list.add_dir(f.dir, name);
    if (!native.empty()) {
      list.set_native_name(list.dir_name(record), native);
    }
    if (depth == frames.size()) {
      frames.emplace_back();
    }
    frame& child = frames[depth++];
    disk_interface::opened_dir opened =
        disk.open_dir(parent, list.dir_name(record), list.native_name(list.dir_name(record)));
    child.handle = opened.dir;
    if (opened.out_of_handles) {
      list.add_unopened(record);
    }
    list.set_identity(record, opened.identity);
    child.dir = record;
    child.id = item.id;
    child.first_entry = list.size();
    list_directory(disk, child);
  }
  return list;
}

}  // namespace morvastel::walk
