#include "platform/win32/dir_chain.hpp"

#include "platform/win32/code_page.hpp"
#include "platform/win32/find_files.hpp"
#include "platform/win32/held_dir.hpp"

namespace morvastel::platform::win32 {

std::optional<dir_chain::held_place> dir_chain::hold(const common::file_list& list,
                                                     std::uint32_t dir) {
  const held_level& at = levels_.descend_to(
      list, dir, [&] { return open_root(list); },
      [&](const held_level& above, std::uint32_t d) { return open_below(list, above, d); });
  if (!at.handle.valid()) {
    return std::nullopt;
  }
  return held_place{&at.address, at.handle.get()};
}

// Opened only while the level above it is held.
dir_chain::held_level dir_chain::open_below(const common::file_list& list, const held_level& above,
                                            std::uint32_t dir) {
  std::wstring name;
  if (!wide_name(list, list.dir_name(dir), name)) {
    name.clear();  // reaches nothing
  }
  held_level next{dir, owned_handle(), above.address.below(name)};
  const std::wstring* path = next.address.path();
  // A directory the walk could not tell is no directory to check against: never entered.
  const std::optional<common::dir_identity>& recorded = list.dir(dir).identity;
  if (!above.handle.valid() || path == nullptr || !recorded) {
    return next;
  }
  owned_handle listed = listed_.take(recorded->id.inode);
  if (listed.valid()) {
    const std::optional<named_entry> now = entry_named(above.handle.get(), name);
    if (now && now->id == recorded->id.inode &&
        kind_of_attributes(now->attributes) == entry_kind::directory) {
      next.handle = std::move(listed);
      return next;
    }
  }
  next.handle =
      open_dir_below(*path, static_cast<std::uint32_t>(recorded->id.device), recorded, host_)
          .handle;
  return next;
}

// The root, by its path as the list gives it, since the paths of the levels below begin with
// it: it must still name the directory that the walk started in and that open_start holds.
dir_chain::held_level dir_chain::open_root(const common::file_list& list) const {
  constexpr std::uint32_t root = common::file_list::root_dir;
  held_level at_root{root, owned_handle(), dir_address()};
  std::wstring wide_root;
  const std::optional<common::dir_identity>& recorded = list.dir(root).identity;
  if (!recorded || !widen(list.root(), wide_root)) {
    return at_root;
  }
  at_root.address =
      start_.serial == list.serial() ? start_.address : dir_address::of_start(wide_root);
  at_root.handle = open_start_dir(wide_root, recorded, host_).handle;
  return at_root;
}

}  // namespace morvastel::platform::win32
