#include "platform/posix/deletion_status.hpp"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <vector>

namespace morvastel::platform {

void status_through_chain(dir_chain& chain, deletion_check& check, held_listed_dirs& held_dirs,
                          const common::file_list& list,
                          std::span<const common::file_entry* const> entries,
                          std::span<deletion_status> out) {
  // The chain holds one way down at a time: each directory's descriptor is copied for the
  // questions about its entries, up to most_dirs directories at a time. Under a low limit on
  // open files the copies run out first: the questions gathered are then asked, which lets
  // go of the copies, and where not even one copy can be had, the questions of one directory
  // are asked through the chain's own descriptor before the chain moves on. Only a chain
  // that cannot be held at all leaves entries unchecked. Two descriptors are kept free for
  // the check's own needs (the flags of a directory, a pipe of the sanitizers' runtime):
  // held while the copies are made, let go while the questions are asked.
  check.read_swaps();
  const auto reserve = [&] {
    const auto root = [] { return ::open("/", chain_flags); };
    return std::array<owned_fd, 2>{owned_fd(held_dirs.open(root)), owned_fd(held_dirs.open(root))};
  };
  std::array<owned_fd, 2> kept_free = reserve();
  constexpr std::size_t most_dirs = 1024;
  std::vector<owned_fd> dirs;
  std::vector<deletion_check::question> questions;
  std::size_t first = 0;
  bool borrowed = false;  // the last directory's questions use the chain's descriptor
  const auto ask = [&](std::size_t end) {
    kept_free = {};
    check.check(list.serial(), questions, out.subspan(first, end - first));
    kept_free = reserve();
    questions.clear();
    dirs.clear();
    first = end;
    borrowed = false;
  };
  const auto copy_of = [&](int fd) {
    return held_dirs.open([&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); });
  };
  int dir_fd = -1;
  obstacle unreached = obstacle::gone;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const common::file_entry& entry = *entries[i];
    if (questions.empty() || questions.back().dir_index != entry.dir()) {
      if (dirs.size() == most_dirs || borrowed) {
        ask(i);
      }
      int fd = chain.descend_to(list, entry.dir());
      if (fd < 0 && chain.short_of_descriptors() && !questions.empty()) {
        ask(i);
        fd = chain.descend_to(list, entry.dir());
      }
      if (fd < 0 && chain.short_of_descriptors()) {
        // The chain as deep as the walk went wants every descriptor there is.
        kept_free = {};
        fd = chain.descend_to(list, entry.dir());
      }
      unreached = chain.short_of_descriptors() ? obstacle::unchecked : obstacle::gone;
      dir_fd = fd < 0 ? -1 : copy_of(fd);
      if (fd >= 0 && dir_fd < 0 && out_of_descriptors(errno) && !questions.empty()) {
        ask(i);
        dir_fd = copy_of(fd);
      }
      if (fd >= 0 && dir_fd < 0) {
        dir_fd = fd;
        borrowed = true;
      } else if (dir_fd >= 0) {
        dirs.emplace_back(dir_fd);
      }
    }
    questions.push_back({dir_fd, entry.dir(), entry.c_name(), unreached});
  }
  ask(entries.size());
}

}  // namespace morvastel::platform
