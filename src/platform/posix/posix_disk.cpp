// The POSIX file system: listings through descriptors opened relative to their parent, and
// deletion relative to the descriptor of the entry's own directory, so that no path is
// resolved twice and no link below the walk's start is ever followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk_interface.hpp"
#include "platform/level_chain.hpp"
#include "platform/posix/deletion_check.hpp"
#include "platform/posix/path_links.hpp"
#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {
namespace {

constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The deletion only works relative to its directories and never reads them: where the
// system has it, a path-only descriptor is enough and cheaper to open. With O_DIRECTORY a
// link still fails to open, even with O_NOFOLLOW.
#ifdef O_PATH
constexpr int chain_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int chain_flags = dir_flags;
#endif

// Which directory `fd` is, with the time it was made where the file system keeps one: ext4
// hands a removed directory's inode number to the next one made, so the number alone does not
// tell a directory made again from the one listed. One status call, the one the walk makes
// for each directory anyway.
std::optional<common::dir_identity> identity_of_directory(int fd) {
  if (fd < 0) {
    return std::nullopt;
  }
#ifdef STATX_BTIME
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &sx) == 0 &&
      (sx.stx_mask & STATX_INO) != 0) {
    common::dir_identity found;
    found.id = identity_from(sx);
    if ((sx.stx_mask & STATX_BTIME) != 0) {
      found.birth =
          static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000U + sx.stx_btime.tv_nsec;
    }
    return found;
  }
  // Kernels before 4.11 have no statx, and a sandbox's filter may refuse it with any error
  // (EPERM, EACCES, EINVAL, ENOSYS): the device and inode alone, whatever the reason. A
  // directory left without an identity is never entered by the deletion.
#endif
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return std::nullopt;
  }
  return common::dir_identity{identity_from(st)};
}

// Whether the file system that holds `dir` lists each entry with the inode a status query
// reports. Only file systems known to do so are trusted: an overlay whose layers lie on
// different devices lists the upper layer's inodes and reports the lower one's, FUSE without
// use_ino lists placeholders, FAT lists numbers made up for the listing.
bool lists_reliable_ids(int dir) {
#ifdef __linux__
  struct statfs fs {};
  if (::fstatfs(dir, &fs) != 0) {
    return false;
  }
  constexpr unsigned long trusted[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0xF2F52010,  // f2fs
      0x2FC12FC1,  // zfs
      0xCA451A4E,  // bcachefs
      0x3153464A,  // jfs
      0x52654973,  // reiserfs
      0x6969,      // nfs
  };
  const auto type = static_cast<unsigned long>(fs.f_type);
  return std::find(std::begin(trusted), std::end(trusted), type) != std::end(trusted);
#else
  // Nothing here tells the file system apart: check every entry the guard could care about.
  (void)dir;
  return false;
#endif
}

entry_kind kind_from_mode(mode_t mode) {
  if (S_ISDIR(mode)) {
    return entry_kind::directory;
  }
  if (S_ISLNK(mode)) {
    return entry_kind::link;
  }
  return entry_kind::other;
}

#ifdef DT_UNKNOWN
entry_kind kind_from_type(unsigned char type) {
  switch (type) {
    case DT_DIR:
      return entry_kind::directory;
    case DT_LNK:
      return entry_kind::link;
    case DT_UNKNOWN:
      return entry_kind::unknown;
    default:
      return entry_kind::other;
  }
}
#endif

bool out_of_descriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

int retry_open(auto&& open_call) {
  int fd;
  do {
    fd = open_call();
  } while (fd < 0 && errno == EINTR);
  return fd;
}

#ifdef __linux__
// Linux: one shared buffer for every directory, instead of a DIR stream (and its 32 KiB
// buffer) for each level of the chain that the walk holds open.
void read_entries(int fd, dir_listing& out, std::vector<char>& buffer) {
  for (;;) {
    const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) {
        continue;
      }
      return;  // the end, or an error: what was read so far is the listing
    }
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      out.add(d->d_name, kind_from_type(d->d_type), static_cast<std::uint64_t>(d->d_ino));
      at += d->d_reclen;
    }
  }
}
#else
// Elsewhere: a DIR stream over a duplicate, so that the walk keeps its own descriptor.
void read_entries(int fd, dir_listing& out, std::vector<char>& /*buffer*/) {
  const int copy = ::dup(fd);
  if (copy < 0) {
    return;
  }
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return;
  }
  while (const struct dirent* d = ::readdir(dir)) {
#ifdef DT_UNKNOWN
    out.add(d->d_name, kind_from_type(d->d_type), static_cast<std::uint64_t>(d->d_ino));
#else
    out.add(d->d_name, entry_kind::unknown, static_cast<std::uint64_t>(d->d_ino));
#endif
  }
  ::closedir(dir);
}
#endif

class posix_input_file final : public input_file {
 public:
  posix_input_file(int fd, common::file_identity id, std::uint64_t size)
      : fd_(fd), id_(id), size_(size) {}
  ~posix_input_file() override {
    ::close(fd_);
  }
  posix_input_file(const posix_input_file&) = delete;
  posix_input_file& operator=(const posix_input_file&) = delete;

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        return static_cast<std::size_t>(n);
      }
      if (errno != EINTR) {
        return std::nullopt;
      }
    }
  }
  std::optional<common::file_identity> identity() const override {
    return id_;
  }
  std::uint64_t size_hint() const override {
    return size_;
  }

 private:
  int fd_;
  common::file_identity id_;
  std::uint64_t size_;
};

// A descriptor that closes itself.
class owned_fd {
 public:
  owned_fd() = default;
  explicit owned_fd(int fd) : fd_(fd) {}
  owned_fd(owned_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  owned_fd& operator=(owned_fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  owned_fd(const owned_fd&) = delete;
  owned_fd& operator=(const owned_fd&) = delete;
  ~owned_fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const {
    return fd_;
  }

 private:
  int fd_{-1};
};

// The walk's start, held from the listing to the deletion of the list it began.
struct held_start {
  std::uint64_t serial{};
  owned_fd fd;
};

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

// The deletion's chain (level_chain.hpp), each level opened relative to the one above it and
// checked against the directory the walk listed there: one that was replaced since (moved in
// from elsewhere, mounted over) is no way down.
class dir_chain {
 public:
  explicit dir_chain(const held_start& start) : start_(start) {}

  // The descriptor of directory `dir` of `list`, or -1 where it cannot be reached without
  // following a link or is no longer the directory that was listed, or where a level could not
  // be opened for lack of descriptors (short_of_descriptors() then says so).
  int reach(const common::file_list& list, std::uint32_t dir) {
    const auto open_below = [&](const level& above, std::uint32_t d) {
      if (above.fd.get() < 0) {
        return level{d, owned_fd(), above.short_of_descriptors};
      }
      const char* name = list.dir_name(d).data();  // the list ends each name with a zero
      const int fd =
          retry_open([&] { return ::openat(above.fd.get(), name, chain_flags | O_NOFOLLOW); });
      const bool short_of_descriptors = fd < 0 && out_of_descriptors(errno);
      return level{d, owned_fd(checked(fd, list, d)), short_of_descriptors};
    };
    const level& reached = levels_.reach(
        list, dir, [&] { return open_root(list); }, open_below);
    const int fd = reached.fd.get();
    short_of_descriptors_ = reached.short_of_descriptors;
    // A level that could not be opened for now is not kept as one that cannot be: the next
    // reach tries again, once descriptors are free.
    if (short_of_descriptors_) {
      levels_.clear();
    }
    return fd;
  }
  // Whether the last reach failed only for lack of descriptors.
  bool short_of_descriptors() const {
    return short_of_descriptors_;
  }

 private:
  struct level {
    std::uint32_t dir;
    owned_fd fd;
    bool short_of_descriptors{};
  };

  // The start the walk of `list` holds, or where the list was not walked here, its root
  // opened by its path.
  level open_root(const common::file_list& list) const {
    int fd;
    if (start_.serial == list.serial() && start_.fd.get() >= 0) {
      fd = retry_open([&] { return ::fcntl(start_.fd.get(), F_DUPFD_CLOEXEC, 0); });
    } else {
      fd = checked(retry_open([&] { return ::open(list.root().c_str(), chain_flags); }), list,
                   common::file_list::root_dir);
    }
    return level{common::file_list::root_dir, owned_fd(fd), fd < 0 && out_of_descriptors(errno)};
  }

  const held_start& start_;
  level_chain<level> levels_;
  bool short_of_descriptors_{};
};

class posix_disk final : public disk_interface {
 public:
  opened_dir open_dir(dir_handle parent, std::string_view name,
                      std::string_view /*native*/) override {
    if (parent == no_dir) {
      return {};
    }
    const std::string leaf(name);
    const int fd = retry_open(
        [&] { return ::openat(static_cast<int>(parent), leaf.c_str(), dir_flags | O_NOFOLLOW); });
    if (fd < 0) {
      return {no_dir, std::nullopt, out_of_descriptors(errno)};
    }
    return {fd, identify(fd), false};
  }

  opened_start open_start(const common::file_list& list) override {
    const dir_handle dir = retry_open([&] { return ::open(list.root().c_str(), dir_flags); });
    const std::string failure = dir == no_dir ? std::strerror(errno) : "";
    start_.serial = list.serial();
    start_.fd = owned_fd(dir == no_dir ? -1 : retry_open([&] {
      return ::fcntl(static_cast<int>(dir), F_DUPFD_CLOEXEC, 0);
    }));
    if (dir == no_dir) {
      return {no_dir, failure, std::nullopt, false};
    }
    return {dir, "", identify(dir), is_file_system_root(dir)};
  }

  void read_dir(dir_handle dir, dir_listing& out) override {
    if (dir != no_dir) {
      read_entries(static_cast<int>(dir), out, buffer_);
    }
  }

  void close_dir(dir_handle dir) override {
    if (dir != no_dir) {
      ::close(static_cast<int>(dir));
    }
  }

  entry_kind query_kind(dir_handle parent, std::string_view name) override {
    struct stat st {};
    const std::string leaf(name);
    const bool found = parent != no_dir && ::fstatat(static_cast<int>(parent), leaf.c_str(), &st,
                                                     AT_SYMLINK_NOFOLLOW) == 0;
    return found ? kind_from_mode(st.st_mode) : entry_kind::other;
  }

  void delete_file(const common::file_list& list, const common::file_entry& entry) override {
    const int fd = chain_.reach(list, entry.dir());
    if (fd >= 0) {
      ::unlinkat(fd, entry.c_name(), 0);
    }
  }

  std::optional<common::file_identity> identity_at(const common::file_list& list,
                                                   const common::file_entry& entry) override {
    const int fd = chain_.reach(list, entry.dir());
    struct stat st {};
    if (fd < 0 || ::fstatat(fd, entry.c_name(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
    return identity_from(st);
  }

  void status_for_deletion(const common::file_list& list,
                           std::span<const common::file_entry* const> entries,
                           std::span<deletion_status> out) override {
    // The chain holds one way down at a time: each directory's descriptor is copied for the
    // questions about its entries, a few hundred directories at a time. Under a low limit on
    // open files the copies run out first: the questions gathered are then asked, which lets
    // go of the copies, and where not even one copy can be had, the questions of one directory
    // are asked through the chain's own descriptor before the chain moves on. Only a chain
    // that cannot be held at all leaves entries unchecked. Two descriptors are kept free for
    // the check's own needs (the flags of a directory, a pipe of the sanitizers' runtime):
    // held while the copies are made, let go while the questions are asked.
    deletion_check_.read_swaps();
    const auto reserve = [] {
      return std::array<owned_fd, 2>{owned_fd(retry_open([] { return ::open("/", chain_flags); })),
                                     owned_fd(retry_open([] { return ::open("/", chain_flags); }))};
    };
    std::array<owned_fd, 2> kept_free = reserve();
    constexpr std::size_t most_dirs = 1024;
    std::vector<owned_fd> dirs;
    std::vector<deletion_check::question> questions;
    std::size_t first = 0;
    bool borrowed = false;  // the last directory's questions use the chain's descriptor
    const auto ask = [&](std::size_t end) {
      kept_free = {};
      deletion_check_.check(list.serial(), questions, out.subspan(first, end - first));
      kept_free = reserve();
      questions.clear();
      dirs.clear();
      first = end;
      borrowed = false;
    };
    const auto copy_of = [](int fd) {
      return retry_open([&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); });
    };
    int dir_fd = -1;
    obstacle unreached = obstacle::gone;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const common::file_entry& entry = *entries[i];
      if (questions.empty() || questions.back().dir_index != entry.dir()) {
        if (dirs.size() == most_dirs || borrowed) {
          ask(i);
        }
        int fd = chain_.reach(list, entry.dir());
        if (fd < 0 && chain_.short_of_descriptors() && !questions.empty()) {
          ask(i);
          fd = chain_.reach(list, entry.dir());
        }
        if (fd < 0 && chain_.short_of_descriptors()) {
          // The chain as deep as the walk went wants every descriptor there is.
          kept_free = {};
          fd = chain_.reach(list, entry.dir());
        }
        unreached = chain_.short_of_descriptors() ? obstacle::unchecked : obstacle::gone;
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

  std::optional<common::file_identity> identity_of(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      return std::nullopt;
    }
    return identity_from(st);
  }

  std::vector<common::file_identity> links_on_path(const std::string& path) override {
    return walk_posix_path(path).links;
  }

  std::unique_ptr<input_file> open_input(const std::string& path) override {
    const int fd = retry_open([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) {
      return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    const std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return std::make_unique<posix_input_file>(fd, identity_from(st), size);
  }

 private:
  std::optional<common::dir_identity> identify(dir_handle dir) {
    std::optional<common::dir_identity> found = identity_of_directory(static_cast<int>(dir));
    if (!found) {
      return std::nullopt;
    }
    // One question to the file system per device, not per directory.
    const std::uint64_t device = found->id.device;
    if (!reliable_known_ || device != reliable_device_) {
      reliable_ = lists_reliable_ids(static_cast<int>(dir));
      reliable_device_ = device;
      reliable_known_ = true;
    }
    found->ids = reliable_ ? common::listed_ids::reliable : common::listed_ids::unreliable;
    return found;
  }

  bool is_file_system_root(dir_handle dir) const {
    if (dir == no_dir) {
      return false;
    }
    // A start that cannot be told from the root may be the root: it is taken for one.
    const std::optional<common::dir_identity> start = identity_of_directory(static_cast<int>(dir));
    struct stat root {};
    return !start || ::stat("/", &root) != 0 || start->id == identity_from(root);
  }

  std::vector<char> buffer_ = std::vector<char>(std::size_t{64} << 10);
  held_start start_;
  dir_chain chain_{start_};
  deletion_check deletion_check_;
  // The last device identify asked about, and its answer.
  std::uint64_t reliable_device_{};
  bool reliable_known_{};
  bool reliable_{};
};

}  // namespace

// A POSIX listing tells no sizes and no flags: the status query asks each entry anyway.
std::unique_ptr<disk_interface> make_native_disk(disk_options /*options*/) {
  return std::make_unique<posix_disk>();
}

}  // namespace morvastel::platform
