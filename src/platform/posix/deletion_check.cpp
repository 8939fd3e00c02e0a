#include "platform/posix/deletion_check.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {
namespace {

// What one status query of an entry tells.
struct entry_facts {
  common::file_identity id;
  std::uint32_t uid{};
  std::uint64_t bytes{};
  bool regular{};
  bool mount_root{};   // the kernel says it is a mount's root
  bool mount_known{};  // the kernel can say so
  bool immutable{};    // immutable or append-only
  int mount_id{-1};    // where the kernel did not say: the mount it lies on, -1 unknown
  int error{};         // why the query failed
};

// The mount that `name` in `dir` (or `dir` itself, for an empty name) lies on, where the file
// system can name its files by handle: -1 where the mount id is not to be had. A handle of no
// bytes is enough: the kernel says it wants more, and gives the mount id all the same.
int mount_id_of(int dir, const char* name) {
#ifdef __linux__
  alignas(file_handle) unsigned char storage[sizeof(file_handle)] = {};
  auto* handle = reinterpret_cast<file_handle*>(storage);
  handle->handle_bytes = 0;
  int mount_id = -1;
  const int flags = *name == '\0' ? AT_EMPTY_PATH : 0;
  if (::name_to_handle_at(dir, name, handle, &mount_id, flags) == 0 || errno == EOVERFLOW) {
    return mount_id;
  }
#else
  (void)dir;
  (void)name;
#endif
  return -1;
}

bool query_entry(int dir, const char* name, bool mount_ids, entry_facts& out) {
#ifdef STATX_TYPE
  struct statx sx {};
  constexpr unsigned int wanted = STATX_TYPE | STATX_UID | STATX_INO | STATX_SIZE;
  if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &sx) == 0 &&
      (sx.stx_mask & wanted) == wanted) {
    out.id = identity_from(sx);
    out.uid = sx.stx_uid;
    out.bytes = sx.stx_size;
    out.regular = S_ISREG(sx.stx_mode);
    const auto attribute = [&](std::uint64_t bit) {
      return (sx.stx_attributes_mask & bit) != 0 && (sx.stx_attributes & bit) != 0;
    };
    out.immutable = attribute(STATX_ATTR_IMMUTABLE) || attribute(STATX_ATTR_APPEND);
#ifdef STATX_ATTR_MOUNT_ROOT
    // A bind mount from the same file system keeps the device and the inode: only the
    // kernel's word tells it, from 5.8 on.
    out.mount_known = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    out.mount_root = attribute(STATX_ATTR_MOUNT_ROOT);
#endif
    if (!out.mount_known && mount_ids) {
      out.mount_id = mount_id_of(dir, name);
    }
    return true;
  }
  // Refused by the kernel or by a sandbox's filter, with whatever error: the plain status
  // query, which answers for an entry that is really gone.
#endif
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    out.error = errno;
    return false;
  }
  out.id = identity_from(st);
  out.uid = st.st_uid;
  out.bytes = static_cast<std::uint64_t>(st.st_size);
  out.regular = S_ISREG(st.st_mode);
  if (mount_ids) {
    out.mount_id = mount_id_of(dir, name);
  }
  return true;
}

// Whether directory `dir` is immutable or append-only, in which case none of its entries can
// be removed; nullopt where that could not be asked for lack of descriptors. `mount_known`
// tells whether the kernel's status query says which entries are mount points.
std::optional<bool> keeps_its_entries(int dir, bool& mount_known) {
  mount_known = false;
#ifdef STATX_TYPE
  struct statx sx {};
  constexpr std::uint64_t kept = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if (::statx(dir, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) == 0) {
#ifdef STATX_ATTR_MOUNT_ROOT
    mount_known = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
    if ((sx.stx_attributes_mask & kept) == kept) {
      return (sx.stx_attributes & kept) != 0;
    }
  }
#endif
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  // Before 4.11, or statx refused: the flags by the file system's own request, which wants a
  // descriptor that can read (the chain's can only name). A file system without the request
  // has no such flags.
  const int readable = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) {
    return errno == EMFILE || errno == ENFILE ? std::nullopt : std::optional<bool>(false);
  }
  int flags = 0;
  const bool asked = ::ioctl(readable, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(readable);
  return asked && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
#else
  (void)dir;
  return false;
#endif
}

// Why a status query that failed with `error` leaves the entry: only an entry that is not
// there is gone.
obstacle obstacle_of_error(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return obstacle::gone;
    case EACCES:
    case EPERM:
      return obstacle::not_permitted;
    default:
      return obstacle::unchecked;
  }
}

}  // namespace

void deletion_check::learn_mounts(int dir, dir_facts& d) {
  d.mount_id = mount_id_of(dir, "");
  if (d.mount_id >= 0) {
    d.mounts = mount_test::mount_ids;
    return;
  }
#ifdef __linux__
  // The file system names no file by handle (or the call is refused): the kernel's mount
  // table, read once, by the directory's path as the process's root sees it, which is how the
  // table spells its mount points.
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
#endif
}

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

void deletion_check::read_swaps() {
  if (swaps_read_) {
    return;
  }
#ifdef __linux__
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
#else
  swaps_read_ = true;
  swap_files_.emplace();  // no swap file is kept from removal here
#endif
}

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
