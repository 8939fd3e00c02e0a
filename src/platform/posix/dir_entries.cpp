#include "platform/posix/dir_entries.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace morvastel::platform {
namespace {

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

template <class Dirent>
entry_kind kind_listed(const Dirent& d) {
  return kind_from_type(d.d_type);
}
#else
template <class Dirent>
entry_kind kind_listed(const Dirent& /*d*/) {
  return entry_kind::unknown;
}
#endif

}  // namespace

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
      out.add(d->d_name, kind_listed(*d), static_cast<std::uint64_t>(d->d_ino));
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
    out.add(d->d_name, kind_listed(*d), static_cast<std::uint64_t>(d->d_ino));
  }
  ::closedir(dir);
}
#endif

entry_kind kind_from_mode(mode_t mode) {
  if (S_ISDIR(mode)) {
    return entry_kind::directory;
  }
  if (S_ISLNK(mode)) {
    return entry_kind::link;
  }
  return entry_kind::other;
}

}  // namespace morvastel::platform
