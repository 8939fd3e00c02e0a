#include "platform/posix/dir_chain.hpp"

#include <fcntl.h>

#include <cerrno>
#include <optional>

#include "platform/posix/dir_identity.hpp"

namespace morvastel::platform {
namespace {

// Whether `fd` is still the directory the walk recorded for `dir`; closes it and gives -1
// where it is not. Where the walk recorded nothing (it could not open the directory, or could
// not tell which one it was) no answer can say that it still is: it is never entered.
int checked(int fd, const common::file_list& list, std::uint32_t dir) {
  if (fd < 0) {
    return fd;
  }
  const std::optional<common::dir_identity>& recorded = list.dir(dir).identity;
  const std::optional<common::dir_identity> now =
      recorded ? identity_of_directory(fd) : std::nullopt;
  if (!now || !recorded->same_directory(*now)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int dir_chain::descend_to(const common::file_list& list, std::uint32_t dir) {
  const held_level& at = levels_.descend_to(
      list, dir, [&] { return open_root(list); },
      [&](const held_level& above, std::uint32_t d) { return open_below(list, above, d); });
  const int fd = at.fd.get();
  short_of_descriptors_ = at.short_of_descriptors;
  // A level that could not be opened for now is not kept as one that cannot be: the next
  // reach tries again, once descriptors are free.
  if (short_of_descriptors_) {
    levels_.clear();
  }
  return fd;
}

// The start the walk of `list` holds, or where the list was not walked here, its root opened
// by its path.
dir_chain::held_level dir_chain::open_root(const common::file_list& list) {
  int fd;
  if (start_.serial == list.serial() && start_.fd.get() >= 0) {
    fd = held_dirs_.open([&] { return ::fcntl(start_.fd.get(), F_DUPFD_CLOEXEC, 0); });
  } else {
    fd = checked(held_dirs_.open([&] { return ::open(list.root().c_str(), chain_flags); }), list,
                 common::file_list::root_dir);
  }
  return held_level{common::file_list::root_dir, owned_fd(fd), fd < 0 && out_of_descriptors(errno)};
}

dir_chain::held_level dir_chain::open_below(const common::file_list& list, const held_level& above,
                                            std::uint32_t dir) {
  if (above.fd.get() < 0) {
    return held_level{dir, owned_fd(), above.short_of_descriptors};
  }
  const char* name = list.dir_name(dir).data();  // the list ends each name with a zero
  if (const std::optional<common::dir_identity>& recorded = list.dir(dir).identity) {
    owned_fd held = held_dirs_.take(above.fd.get(), name, *recorded);
    if (held.get() >= 0) {
      return held_level{dir, std::move(held), false};
    }
  }
  const int fd =
      held_dirs_.open([&] { return ::openat(above.fd.get(), name, chain_flags | O_NOFOLLOW); });
  const bool short_of_descriptors = fd < 0 && out_of_descriptors(errno);
  return held_level{dir, owned_fd(checked(fd, list, dir)), short_of_descriptors};
}

}  // namespace morvastel::platform
