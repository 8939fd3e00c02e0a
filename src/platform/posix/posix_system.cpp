#ifdef __linux__
#include <sys/auxv.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/path_links.hpp"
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

namespace {

// The path the kernel executed, as given to execve; empty where it is not known.
std::string executed_path() {
#ifdef __linux__
  // getauxval gives every value as an integer, this one an address.
  const auto* path =
      reinterpret_cast<const char*>(::getauxval(AT_EXECFN));  // NOLINT(performance-no-int-to-ptr)
  if (path != nullptr) {
    return path;
  }
#endif
  return {};
}

// A program started from a descriptor (fexecve) was executed as /dev/fd/N: a name that leads
// to the file only while that descriptor is open, through /proc, and to nothing after.
bool is_descriptor_path(std::string_view path) {
  return path.starts_with("/dev/fd/");
}

}  // namespace

std::string executable_path() {
  // Linux only: /proc/self/exe leads to the running program wherever it was started from.
  if (std::string proc = link_text("/proc/self/exe"); !proc.empty()) {
    return proc;
  }
  // Without /proc (a chroot, a container): the path the kernel executed, resolved from the
  // starting directory (this program never leaves it) through its links. Where that is
  // unknown too, the answer is empty, and the program refuses to run rather than guess.
  const std::string executed = executed_path();
  if (executed.empty() || is_descriptor_path(executed)) {
    return {};
  }
  return walk_posix_path(executed).resolved;
}

std::string started_path() {
  std::string executed = executed_path();
  return is_descriptor_path(executed) ? std::string() : executed;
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
