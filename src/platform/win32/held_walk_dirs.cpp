#include "platform/win32/held_walk_dirs.hpp"

#include <utility>

namespace morvastel::platform::win32 {

held_walk_dirs::dir_handle held_walk_dirs::add(held_walk_dir dir) {
  if (!dir.dir.handle.valid()) {
    return disk_interface::no_dir;
  }
  if (free_.empty()) {
    dirs_.push_back(std::move(dir));
    return static_cast<dir_handle>(dirs_.size() - 1);
  }
  const dir_handle slot = free_.back();
  free_.pop_back();
  dirs_[static_cast<std::size_t>(slot)] = std::move(dir);
  return slot;
}

const held_walk_dir* held_walk_dirs::find(dir_handle handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= dirs_.size() ||
      !dirs_[static_cast<std::size_t>(handle)].dir.handle.valid()) {
    return nullptr;
  }
  return &dirs_[static_cast<std::size_t>(handle)];
}

held_walk_dir held_walk_dirs::remove(dir_handle handle) {
  if (find(handle) == nullptr) {
    return {};
  }
  held_walk_dir out = std::exchange(dirs_[static_cast<std::size_t>(handle)], held_walk_dir{});
  free_.push_back(handle);
  return out;
}

}  // namespace morvastel::platform::win32
