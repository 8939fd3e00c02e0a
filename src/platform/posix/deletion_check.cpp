#include "platform/posix/deletion_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  bool mount_root{};   // the kernel says it is a mount's root
  bool mount_known{};  // the kernel can say so
  bool immutable{};    // immutable or append-only
};

bool query_entry(int dir, const char* name, entry_facts& out) {
#ifdef STATX_TYPE
  struct statx sx {};
  constexpr unsigned int wanted = STATX_TYPE | STATX_UID | STATX_INO | STATX_SIZE;
  if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &sx) == 0 &&
      (sx.stx_mask & wanted) == wanted) {
    out.id = identity_from(sx);
    out.uid = sx.stx_uid;
    out.bytes = sx.stx_size;
    const auto attribute = [&](std::uint64_t bit) {
      return (sx.stx_attributes_mask & bit) != 0 && (sx.stx_attributes & bit) != 0;
    };
    out.immutable = attribute(STATX_ATTR_IMMUTABLE) || attribute(STATX_ATTR_APPEND);
#ifdef STATX_ATTR_MOUNT_ROOT
    // A bind mount from the same file system keeps the device and the inode: only the
    // kernel's word tells it.
    out.mount_known = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    out.mount_root = attribute(STATX_ATTR_MOUNT_ROOT);
#endif
    return true;
  }
  // Refused by the kernel or by a sandbox's filter, with whatever error: the plain status
  // query, which answers for an entry that is really gone.
#endif
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  out.id = identity_from(st);
  out.uid = st.st_uid;
  out.bytes = static_cast<std::uint64_t>(st.st_size);
  return true;
}

}  // namespace

const deletion_check::dir_facts& deletion_check::facts_of(int dir, std::uint32_t dir_index) {
  const auto [it, fresh] = dirs_.try_emplace(dir_index);
  dir_facts& d = it->second;
  if (!fresh) {
    return d;
  }
  struct stat st {};
  if (dir < 0 || ::fstat(dir, &st) != 0) {
    d.why = obstacle::gone;
    return d;
  }
  d.device = static_cast<std::uint64_t>(st.st_dev);
  d.uid = st.st_uid;
  d.sticky = (st.st_mode & S_ISVTX) != 0;
  // Asked of each directory, not once per device: a read-only bind mount keeps the device of
  // the file system it shows.
  struct statvfs vfs {};
  if (::fstatvfs(dir, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) {
    d.why = obstacle::read_only;
  } else if (::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    d.why = errno == EROFS ? obstacle::read_only : obstacle::not_permitted;
  }
  return d;
}

void deletion_check::check(std::uint64_t serial, std::span<const question> questions,
                           std::span<deletion_status> answers) {
  if (serial != serial_) {
    dirs_.clear();
    serial_ = serial;
  }
  std::vector<entry_facts> entries(questions.size());
  std::vector<char> found(questions.size());
  const auto ask = [&](std::size_t from, std::size_t step) {
    for (std::size_t i = from; i < questions.size(); i += step) {
      const question& q = questions[i];
      found[i] = q.dir >= 0 && query_entry(q.dir, q.name, entries[i]) ? 1 : 0;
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
    if (found[i] == 0) {
      status.why = obstacle::gone;
      continue;
    }
    const entry_facts& entry = entries[i];
    status.identity = entry.id;
    status.bytes = entry.bytes;
    const dir_facts& d = facts_of(questions[i].dir, questions[i].dir_index);
    if (d.why != obstacle::none) {
      status.why = d.why;
    } else if (entry.mount_known ? entry.mount_root : entry.id.device != d.device) {
      status.why = obstacle::in_use;
    } else if (entry.immutable) {
      status.why = obstacle::read_only;
    } else if (d.sticky && user_ != 0 && user_ != d.uid && user_ != entry.uid) {
      status.why = obstacle::not_permitted;
    }
  }
}

}  // namespace morvastel::platform
