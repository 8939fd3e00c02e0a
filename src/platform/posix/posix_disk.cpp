// The POSIX file system: listings through descriptors opened relative to their parent, and
// deletion relative to the descriptor of the entry's own directory, so that no path is
// resolved twice and no link below the walk's start is ever followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/disk_interface.hpp"

namespace morvastel::platform {
namespace {

constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

common::file_identity identity_from(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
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
  posix_input_file(int fd, common::file_identity id) : fd_(fd), id_(id) {}
  ~posix_input_file() override {
    ::close(fd_);
  }
  posix_input_file(const posix_input_file&) = delete;
  posix_input_file& operator=(const posix_input_file&) = delete;

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        return static_cast<std::size_t>(n);
      }
      if (errno != EINTR) {
        return 0;
      }
    }
  }
  std::optional<common::file_identity> identity() const override {
    return id_;
  }

 private:
  int fd_;
  common::file_identity id_;
};

// The directories from the walk's start down to the one that held the last deleted entry,
// each opened relative to the one above it. Consecutive entries of one directory reuse it;
// moving elsewhere closes what is no longer on the way and opens only what is new.
class dir_chain {
 public:
  dir_chain() = default;
  dir_chain(const dir_chain&) = delete;
  dir_chain& operator=(const dir_chain&) = delete;
  ~dir_chain() {
    close_from(0);
  }

  // The descriptor of the directory `path[0, name_offset)`, or -1 where it cannot be reached
  // without following a link.
  int reach(std::string_view path, std::size_t root_size, std::size_t name_offset) {
    const std::string_view parent = path.substr(0, name_offset);
    if (valid_ && parent == current_) {
      return top();
    }
    const std::string_view root = path.substr(0, root_size);
    if (!valid_ || root != root_) {
      close_from(0);
      root_.assign(root);
      levels_.push_back(
          level{root_size, retry_open([&] { return ::open(root_.c_str(), dir_flags); })});
    }
    // Keep the levels whose names still match, then open the rest one by one. One pass finds
    // where the old and new directories part: comparing level by level would cost the depth
    // times the path's length, on every change of directory.
    const std::size_t same = common_prefix(parent, current_);
    // The levels' ends grow with the depth: the ones still shared are a prefix, found by
    // bisection rather than by a walk down a chain that may be thousands of levels long.
    const auto shared =
        std::partition_point(levels_.begin() + 1, levels_.end(), [&](const level& l) {
          return l.end < same || (l.end == same && is_boundary(parent, same));
        });
    close_from(static_cast<std::size_t>(shared - levels_.begin()));
    std::size_t at = levels_.back().end;
    while (at < parent.size()) {
      while (at < parent.size() && parent[at] == '/') {
        ++at;
      }
      std::size_t end = at;
      while (end < parent.size() && parent[end] != '/') {
        ++end;
      }
      if (end == at) {
        break;
      }
      const std::string name(parent.substr(at, end - at));
      const int above = top();
      const int fd = above < 0 ? -1 : retry_open([&] {
        return ::openat(above, name.c_str(), dir_flags | O_NOFOLLOW);
      });
      levels_.push_back(level{end, fd});
      at = end;
    }
    current_.replace(same, std::string::npos, parent.substr(same));
    valid_ = true;
    return top();
  }

 private:
  struct level {
    std::size_t end;  // where this directory's name ends in the path
    int fd;
  };

  // How many leading bytes `a` and `b` share. Deep trees have paths of many kilobytes: the
  // library's vectorised compare finds the differing block, a byte loop only the byte in it.
  static std::size_t common_prefix(std::string_view a, std::string_view b) {
    constexpr std::size_t block = 64;
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at + block <= n && std::memcmp(a.data() + at, b.data() + at, block) == 0) {
      at += block;
    }
    while (at < n && a[at] == b[at]) {
      ++at;
    }
    return at;
  }

  static bool is_boundary(std::string_view parent, std::size_t end) {
    return end == parent.size() || parent[end] == '/';
  }
  int top() const {
    return levels_.empty() ? -1 : levels_.back().fd;
  }
  void close_from(std::size_t keep) {
    while (levels_.size() > keep) {
      if (levels_.back().fd >= 0) {
        ::close(levels_.back().fd);
      }
      levels_.pop_back();
    }
    if (keep == 0) {
      valid_ = false;
      current_.clear();
    }
  }

  std::vector<level> levels_;
  std::string root_;
  std::string current_;
  bool valid_{};
};

class posix_disk final : public disk_interface {
 public:
  dir_handle open_dir(dir_handle parent, const std::string& path, std::string_view name) override {
    if (parent == no_dir) {
      return retry_open([&] { return ::open(path.c_str(), dir_flags); });
    }
    const std::string leaf(name);
    return retry_open(
        [&] { return ::openat(static_cast<int>(parent), leaf.c_str(), dir_flags | O_NOFOLLOW); });
  }

  void read_dir(dir_handle dir, const std::string& /*path*/, dir_listing& out) override {
    if (dir != no_dir) {
      read_entries(static_cast<int>(dir), out, buffer_);
    }
  }

  void close_dir(dir_handle dir) override {
    if (dir != no_dir) {
      ::close(static_cast<int>(dir));
    }
  }

  entry_kind query_kind(dir_handle parent, const std::string& path,
                        std::string_view name) override {
    struct stat st {};
    int rc;
    if (parent == no_dir) {
      rc = ::lstat(path.c_str(), &st);
    } else {
      const std::string leaf(name);
      rc = ::fstatat(static_cast<int>(parent), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    }
    return rc == 0 ? kind_from_mode(st.st_mode) : entry_kind::other;
  }

  void delete_file(std::string_view path, std::size_t root_size, std::size_t name_offset) override {
    const int fd = chain_.reach(path, root_size, name_offset);
    if (fd >= 0) {
      const std::string leaf(path.substr(name_offset));
      ::unlinkat(fd, leaf.c_str(), 0);
    }
  }

  std::optional<common::file_identity> identity_at(std::string_view path, std::size_t root_size,
                                                   std::size_t name_offset) override {
    const int fd = chain_.reach(path, root_size, name_offset);
    struct stat st {};
    const std::string leaf(path.substr(name_offset));
    if (fd < 0 || ::fstatat(fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
    return identity_from(st);
  }

  std::optional<common::file_identity> identity_of(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      return std::nullopt;
    }
    return identity_from(st);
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
    return std::make_unique<posix_input_file>(fd, identity_from(st));
  }

 private:
  std::vector<char> buffer_ = std::vector<char>(std::size_t{64} << 10);
  dir_chain chain_;
};

}  // namespace

std::unique_ptr<disk_interface> make_native_disk() {
  return std::make_unique<posix_disk>();
}

}  // namespace morvastel::platform
