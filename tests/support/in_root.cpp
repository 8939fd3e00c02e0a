// Starts a program inside another root directory, as a container without /proc runs it:
//
//   in_root ROOT DIR SEARCH PROGRAM ARG0 [ARGS...]
//
// changes the root to ROOT and the directory to DIR (a path inside it), then starts PROGRAM
// with ARG0 and ARGS as its arguments: found through SEARCH as the search path, or, where
// SEARCH is "-", opened and started from its descriptor (fexecve). Exits with 125 where the
// root cannot be changed (an unprivileged user), 127 where the program cannot be started.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fputs("usage: in_root ROOT DIR SEARCH PROGRAM ARG0 [ARGS...]\n", stderr);
    return 2;
  }
  if (::chroot(argv[1]) != 0 || ::chdir(argv[2]) != 0) {
    std::fprintf(stderr, "in_root: cannot change the root: %s\n", std::strerror(errno));
    return 125;
  }
  char** args = argv + 5;
  if (std::string_view(argv[3]) == "-") {
    const int fd = ::open(argv[4], O_RDONLY);
    if (fd >= 0) {
      ::fexecve(fd, args, environ);
    }
  } else {
    ::setenv("PATH", argv[3], 1);
    ::execvp(argv[4], args);
  }
  std::fprintf(stderr, "in_root: %s: %s\n", argv[4], std::strerror(errno));
  return 127;
}
