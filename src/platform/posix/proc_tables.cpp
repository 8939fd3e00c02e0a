#include "platform/posix/proc_tables.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace morvastel::platform {
namespace {

bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

// The fields of one line, split at blanks and tabs.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) {
      break;
    }
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

template <class Each>
void for_each_line(std::string_view text, Each&& each) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    each(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

}  // namespace

std::string unescaped_path(std::string_view field) {
  std::string path;
  path.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) &&
        is_octal(field[i + 2]) && is_octal(field[i + 3])) {
      path.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                       (field[i + 3] - '0')));
      i += 3;
    } else {
      path.push_back(field[i]);
    }
  }
  return path;
}

mount_points mount_points_of(std::string_view mountinfo) {
  mount_points points;
  // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the fifth field is the
  // mount point.
  for_each_line(mountinfo, [&](std::string_view line) {
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.size() < 5) {
      return;
    }
    std::string point = unescaped_path(fields[4]);
    const std::size_t slash = point.rfind('/');
    if (slash == std::string::npos || slash + 1 == point.size()) {
      return;  // the root, or no path at all
    }
    std::string dir = slash == 0 ? std::string("/") : point.substr(0, slash);
    points[std::move(dir)].push_back(point.substr(slash + 1));
  });
  return points;
}

std::vector<std::string> swap_files_of(std::string_view swaps) {
  // "Filename  Type  Size  Used  Priority", then one line per active area; a partition is
  // named too, and is no file of any tree.
  std::vector<std::string> files;
  bool header = true;
  for_each_line(swaps, [&](std::string_view line) {
    if (std::exchange(header, false)) {
      return;
    }
    const std::vector<std::string_view> fields = fields_of(line);
    if (!fields.empty()) {
      files.push_back(unescaped_path(fields[0]));
    }
  });
  return files;
}

std::optional<std::string> read_proc_file(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return text;
}

}  // namespace morvastel::platform
