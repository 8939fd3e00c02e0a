#include "platform/posix/path_links.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {

std::string link_text(const std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      return {};
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

common::link_walk<char> walk_posix_path(std::string_view path) {
  using answer = common::link_answer<char>;
  return common::walk_links(path, common::posix_syntax, [](const std::string& prefix) {
    struct stat st {};
    if (::lstat(prefix.c_str(), &st) != 0) {
      return answer{};
    }
    if (!S_ISLNK(st.st_mode)) {
      return answer{answer::kind::other};
    }
    return answer{answer::kind::link, identity_from(st), link_text(prefix)};
  });
}

}  // namespace morvastel::platform
