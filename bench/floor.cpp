// The least a single-threaded cleaner can do, as the yardstick for morvastel:
//
//   floor --delete DIR SUFFIX...   deletes every file whose name ends with a SUFFIX
//   floor --keep DIR SUFFIX...     deletes every file whose name ends with none of them
//
// Each directory is read with getdents64 into one shared buffer, the kind comes from d_type,
// subdirectories are opened relative to their parent with O_DIRECTORY | O_NOFOLLOW, and files
// are deleted with unlinkat relative to their directory's descriptor. No path is ever built.
// Sources and project files are never deleted, in either mode, as morvastel never deletes them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "floor_select.hpp"

namespace {

using floor_select::ends_with_any;
using floor_select::protected_suffixes;

struct selection {
  bool keep_mode{};
  std::vector<std::string_view> suffixes;

  bool selects(std::string_view name) const {
    if (keep_mode) {
      return !ends_with_any(name, suffixes) && !ends_with_any(name, protected_suffixes);
    }
    return ends_with_any(name, suffixes) && !ends_with_any(name, protected_suffixes);
  }
};

std::array<char, std::size_t{1} << 16> buffer;

// Deletes the selected files of the directory `fd` while reading it, then cleans the
// directories below it one by one. Only the subdirectories' names outlive the reading.
void clean(int fd, const selection& sel) {
  std::vector<std::string> subdirs;
  for (;;) {
    const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
    if (n <= 0) {
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      at += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
        continue;
      }
      unsigned char type = d->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        type = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) ? DT_DIR
                                                                                         : DT_REG;
      }
      if (type == DT_DIR) {
        subdirs.emplace_back(name);
      } else if (sel.selects(name)) {
        ::unlinkat(fd, name, 0);
      }
    }
  }
  for (const std::string& name : subdirs) {
    const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child >= 0) {
      clean(child, sel);
      ::close(child);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "--delete") != 0 && std::strcmp(argv[1], "--keep") != 0)) {
    std::fputs("usage: floor --delete|--keep DIR SUFFIX...\n", stderr);
    return 2;
  }
  // One descriptor per level of a deep chain, as the cleaner holds them.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  selection sel;
  sel.keep_mode = std::strcmp(argv[1], "--keep") == 0;
  for (int i = 3; i < argc; ++i) {
    sel.suffixes.emplace_back(argv[i]);
  }
  const int root = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    std::perror(argv[2]);
    return 1;
  }
  clean(root, sel);
  return 0;
}
