#include "platform/win32/dir_chain.hpp"

#include "platform/win32/code_page.hpp"
#include "platform/win32/find_files.hpp"

namespace morvastel::platform::win32 {

const dir_address* dir_chain::reach(const common::file_list& list, std::uint32_t dir) {
  const std::optional<reached> at = reach_held(list, dir);
  return at ? at->address : nullptr;
}

std::optional<dir_chain::reached> dir_chain::reach_held(const common::file_list& list,
                                                        std::uint32_t dir) {
  // Each opened only while the one above it is held.
  const auto open_below = [&](const level& above, std::uint32_t d) {
    std::wstring name;
    if (!wide_name(list, list.dir_name(d), name)) {
      name.clear();  // reaches nothing
    }
    level next{d, owned_handle(), above.address.below(name)};
    const std::wstring* path = next.address.path();
    // A directory the walk could not tell is no directory to check against: never entered.
    const std::optional<common::dir_identity>& recorded = list.dir(d).identity;
    if (!above.handle.valid() || path == nullptr || !recorded) {
      return next;
    }
    owned_handle kept = kept_.take(recorded->id.inode);
    if (kept.valid()) {
      const std::optional<named_entry> now = entry_named(above.handle.get(), name);
      if (now && now->id == recorded->id.inode &&
          kind_from_attributes(now->attributes) == entry_kind::directory) {
        next.handle = std::move(kept);
        return next;
      }
    }
    next.handle = open_held_dir(*path, false, recorded).handle;
    return next;
  };
  const level& at = levels_.reach(
      list, dir, [&] { return open_root(list); }, open_below);
  if (!at.handle.valid()) {
    return std::nullopt;
  }
  return reached{&at.address, at.handle.get()};
}

// The root, by its path as the list gives it, since the deletions go by paths that begin with
// it: it must still name the directory that the walk started in and that open_start holds.
dir_chain::level dir_chain::open_root(const common::file_list& list) const {
  constexpr std::uint32_t root = common::file_list::root_dir;
  level at_root{root, owned_handle(), dir_address()};
  std::wstring wide_root;
  const std::optional<common::dir_identity>& recorded = list.dir(root).identity;
  if (!recorded || !widen(list.root(), wide_root)) {
    return at_root;
  }
  at_root.address =
      start_.serial == list.serial() ? start_.address : dir_address::of_start(wide_root);
  at_root.handle = open_held_dir(wide_root, true, recorded).handle;
  return at_root;
}

}  // namespace morvastel::platform::win32
