#include "platform/posix/deletion_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/posix/entry_query.hpp"
#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {

void deletion_check::learn_mounts(int dir, dir_facts& d) {
  d.mount_id = mount_id_of(dir, "");
  if (d.mount_id >= 0) {
    d.mounts = mount_test::mount_ids;
    return;
  }
  learn_mount_table(dir, d);
}

#ifdef __linux__
// The file system names no file by handle (or the call is refused): the kernel's mount table,
// read once, by the directory's path as the process's root sees it, which is how the table
// spells its mount points.
void deletion_check::learn_mount_table(int dir, dir_facts& d) {
  if (!mount_table_read_) {
    const std::optional<std::string> text = read_proc_file("/proc/self/mountinfo");
    mount_table_read_ = text || (errno != EMFILE && errno != ENFILE);
    if (text) {
      mount_table_ = mount_points_of(*text);
    }
  }
  if (!mount_table_) {
    return;
  }
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(dir);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof path || path[0] != '/') {
    return;  // no path the table could name (a directory removed, or out of the root's reach)
  }
  d.mounts = mount_test::mount_table;
  const auto found = mount_table_->find(std::string(path, static_cast<std::size_t>(n)));
  d.mounted_names = found == mount_table_->end() ? nullptr : &found->second;
}
#else
void deletion_check::learn_mount_table(int /*dir*/, dir_facts& /*d*/) {}
#endif

const deletion_check::dir_facts& deletion_check::facts_of(const question& q) {
  const auto [it, fresh] = dirs_.try_emplace(q.dir_index);
  dir_facts& d = it->second;
  if (!fresh) {
    return d;
  }
  struct stat st {};
  if (q.dir < 0 || ::fstat(q.dir, &st) != 0) {
    d.why = q.dir < 0 ? q.no_dir : obstacle::gone;
    return d;
  }
  d.device = static_cast<std::uint64_t>(st.st_dev);
  d.uid = st.st_uid;
  d.sticky = (st.st_mode & S_ISVTX) != 0;
  // Asked of each directory, not once per device: a read-only bind mount keeps the device of
  // the file system it shows.
  struct statvfs vfs {};
  bool mount_known = false;
  const std::optional<bool> kept = keeps_its_entries(q.dir, mount_known);
  if (!mount_known) {
    learn_mounts(q.dir, d);
  }
  // A read-only file system, or an append-only or immutable directory, keeps every entry.
  const bool read_only_fs = ::fstatvfs(q.dir, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
  if (kept.value_or(false) || read_only_fs) {
    d.why = obstacle::read_only;
  } else if (!kept) {
    d.why = obstacle::unchecked;
  } else if (::faccessat(q.dir, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    d.why = errno == EROFS ? obstacle::read_only : obstacle::not_permitted;
  }
  return d;
}

#ifdef __linux__
void deletion_check::read_swaps() {
  if (swaps_read_) {
    return;
  }
  const std::optional<std::string> text = read_proc_file("/proc/swaps");
  // Out of descriptors for now: asked again the next time.
  swaps_read_ = text || (errno != EMFILE && errno != ENFILE);
  if (text) {
    swap_files_.emplace();
    for (const std::string& path : swap_files_of(*text)) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        swap_files_->push_back(identity_from(st));
      }
    }
  }
}
#else
void deletion_check::read_swaps() {
  swaps_read_ = true;
  swap_files_.emplace();  // no swap file is kept from removal here
}
#endif

bool deletion_check::is_swap_file(const common::file_identity& id) {
  read_swaps();
  return swap_files_ &&
         std::find(swap_files_->begin(), swap_files_->end(), id) != swap_files_->end();
}

void deletion_check::check(std::uint64_t serial, std::span<const question> questions,
                           std::span<deletion_status> answers) {
  if (serial != serial_) {
    dirs_.clear();
    serial_ = serial;
  }
  // The directories first, on this thread: whether their entries' mount ids are wanted.
  std::vector<const dir_facts*> dir_of(questions.size());
  for (std::size_t i = 0; i < questions.size(); ++i) {
    dir_of[i] = &facts_of(questions[i]);
  }
  std::vector<entry_facts> entries(questions.size());
  std::vector<char> found(questions.size());
  const auto ask = [&](std::size_t from, std::size_t step) {
    for (std::size_t i = from; i < questions.size(); i += step) {
      const question& q = questions[i];
      found[i] = q.dir >= 0 && query_entry(q.dir, q.name,
                                           dir_of[i]->mounts == mount_test::mount_ids, entries[i])
                     ? 1
                     : 0;
    }
  };
  // A status query costs one or two microseconds, nearly all in the kernel, and the queries
  // of one directory do not wait for each other: spread over threads, each thread with a
  // share of some hundreds at least, below which a thread costs more than it saves.
  constexpr std::size_t per_thread = 512;
  const std::size_t threads = std::min<std::size_t>(
      {std::max(1U, std::thread::hardware_concurrency()), 8, questions.size() / per_thread + 1});
  std::vector<std::thread> workers;
  workers.reserve(threads);
  std::size_t started = 1;  // the calling thread takes the first share
  try {
    for (; started < threads; ++started) {
      workers.emplace_back(ask, started, threads);
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the calling thread takes the shares left over as well.
  }
  for (std::size_t share = started; share < threads; ++share) {
    ask(share, threads);
  }
  ask(0, threads);
  for (std::thread& w : workers) {
    w.join();
  }

  for (std::size_t i = 0; i < questions.size(); ++i) {
    deletion_status& status = answers[i];
    status = deletion_status{};
    const dir_facts& d = *dir_of[i];
    const entry_facts& entry = entries[i];
    if (found[i] == 0) {
      // What keeps the directory's entries is the reason, unless the entry is simply not
      // there: a directory the user may not search answers no query of its entries.
      const obstacle failed =
          questions[i].dir < 0 ? questions[i].no_dir : obstacle_of_error(entry.error);
      status.why = failed == obstacle::gone || d.why == obstacle::none ? failed : d.why;
      continue;
    }
    status.identity = entry.id;
    status.bytes = entry.bytes;
    bool mounted = entry.mount_root;
    if (!entry.mount_known) {
      if (d.mounts == mount_test::mount_ids && entry.mount_id >= 0) {
        mounted = entry.mount_id != d.mount_id;
      } else if (d.mounts == mount_test::mount_table) {
        mounted = d.mounted_names != nullptr &&
                  std::find(d.mounted_names->begin(), d.mounted_names->end(),
                            std::string_view(questions[i].name)) != d.mounted_names->end();
      } else {
        // Nothing tells a mount from the same file system: a device of its own still does.
        status.mount_unknown = true;
        mounted = entry.id.device != d.device;
      }
    }
    // The first reason that holds, in this order; a mount point and a swap file are both in
    // use, each where it is told.
    if (d.why != obstacle::none) {
      status.why = d.why;
    } else if (mounted) {  // NOLINT(bugprone-branch-clone)
      status.why = obstacle::in_use;
    } else if (entry.immutable) {
      status.why = obstacle::read_only;
    } else if (d.sticky && user_ != 0 && user_ != d.uid && user_ != entry.uid) {
      status.why = obstacle::not_permitted;
    } else if (entry.regular && is_swap_file(entry.id)) {
      status.why = obstacle::in_use;
    }
    status.swap_unknown = entry.regular && !swap_files_;
  }
}

}  // namespace morvastel::platform
