#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/file_identity.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/dir_identity.hpp"

namespace morvastel::platform {

// Directories the walk has listed, held on after their listing so that the deletion need not
// open them again by name: in a deep chain that open, with its status query and its close, is
// what a level cost beyond the floor (bench/run.py, deep shape, Linux on ext4: 1.20x the
// floor when opened again, 1.11x to 1.14x held). Each is handed out once, by its identity, to
// the deletion's chain, which takes it only where the entry of its name in the level above
// is, by a status query, that very directory on the same mount: a held descriptor pins its
// inode and its mount, so neither number can name another one meanwhile. A directory whose
// identity was seen twice (a bind mount of it inside the walk) is never handed out.
//
// Only directories min_depth levels or more below the start are held. Above that, a tree's
// directories are few against its files, so holding them gains nothing (the project shape of
// bench/), and they stay as they were through the configuration phase, which may wait long:
// not held open, a file system mounted below the start can be unmounted meanwhile, and a
// directory removed may hand its number to one made again, which its birth time tells apart.
//
// Only so many are held, half of what the limit on open files leaves beyond a margin, so
// that the walk and the deletion keep the room they had. Where descriptors run out all the
// same, every held one is let go before the open is tried again, and none is held for the
// rest of that walk: what fails, and what is then deleted or reported, is what it was before
// any was held.
class held_listed_dirs {
 public:
  static constexpr std::uint32_t min_depth = 8;

  // For the walk of another start: lets go of every held one, and sizes the budget on the
  // limit on open files now in force.
  void restart();
  // `fd`, a directory opened inside the open directory `parent`.
  void opened(int fd, int parent);
  // What opening directory `fd` learnt of it, for keep().
  void note(int fd, const dir_status& status);
  // Closes `fd`, an open directory whose listing is done, unless it is held on.
  void keep(int fd);
  // The held directory `recorded`, where entry `name` of open directory `above` is it now; not
  // held any longer either way. An invalid descriptor where there is none.
  owned_fd take(int above, const char* name, const common::dir_identity& recorded);
  // The descriptor that `open_call` opens, asked once more after letting go of every held one
  // where descriptors ran out.
  template <class Open>
  int open(Open&& open_call) {
    int fd = retry_open(open_call);
    if (fd < 0 && out_of_descriptors(errno) && budget_ > 0) {
      const bool let_go = !held_.empty();
      short_of_descriptors();
      if (let_go) {
        fd = retry_open(open_call);
      }
    }
    return fd;
  }

 private:
  // What is known of an open directory of the walk, by its descriptor.
  struct open_dir {
    std::uint32_t depth{};
    bool noted{};
    dir_status status;
  };
  struct held_dir {
    owned_fd fd;  // invalid: an identity seen twice
    dir_status status;
  };

  open_dir& slot(int fd);
  void short_of_descriptors();

  std::vector<open_dir> open_;
  std::unordered_map<std::uint64_t, held_dir> held_;  // by inode
  std::size_t budget_{};
};

}  // namespace morvastel::platform
