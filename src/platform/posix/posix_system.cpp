#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include <climits>
#include <string>
#include <vector>

#include "platform/posix/stat_identity.hpp"
#include "platform/system.hpp"

namespace morvastel::platform {

std::string_view executable_suffix() {
  return "";
}

common::path_syntax native_path_syntax() {
  return common::posix_syntax;
}

std::uint32_t tick_ms() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000U +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
  return static_cast<std::uint32_t>(ms);  // wraps, as a 32-bit tick count does
}

// POSIX names are bytes: the arguments are the names as given.
command_line read_command_line(int argc, char** argv) {
  return command_line{std::vector<std::string>(argv, argv + argc), true};
}

std::string executable_path() {
  // Linux only: other systems have no /proc/self/exe and get the empty answer, on which the
  // caller falls back to the name it was started by.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      return {};
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<common::file_identity> running_image_identity() {
#ifdef __linux__
  // The link of /proc leads to the loaded file itself, also once its path names another.
  struct stat st {};
  if (::stat("/proc/self/exe", &st) == 0) {
    return identity_from(st);
  }
#endif
  return std::nullopt;
}

void ignore_broken_pipe() {
  std::signal(SIGPIPE, SIG_IGN);
}

void raise_open_file_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

void wait_forever() {
  for (;;) {
    ::pause();
  }
}

}  // namespace morvastel::platform
