#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_identity.hpp"
#include "common/path_syntax.hpp"

namespace morvastel::platform {

// How this platform writes paths.
common::path_syntax native_path_syntax();

// What the names of this platform's programs end with: ".exe" on Windows, nothing elsewhere.
std::string_view executable_suffix();

// Milliseconds since some fixed point, 32 bits, wrapping around.
std::uint32_t tick_ms();

// The real location of the running executable. On Linux without /proc (a chroot, a
// container) it is the path the kernel executed, resolved through its links. Empty where it
// cannot be found: there the program cannot tell its own files, and does nothing.
std::string executable_path();

// The path the system executed to start the program, as it was given (relative to the
// starting directory, perhaps through links, the entry of the search path that found it);
// empty where the platform does not tell it, or it leads to the program only through the
// descriptor it was started from.
std::string started_path();

// The program's arguments as the byte strings the program works with.
struct command_line {
  std::vector<std::string> args;
  // False where an argument after the program's own path does not spell what the user gave:
  // on Windows the code page may write a character only as a look-alike ("Ｂuild" as
  // "Build", fullwidth dots as ".."), and those bytes name another directory.
  bool exact{true};
};

// The command line of `main`. On Windows each argument is checked against the wide command
// line; a program path that is not exact is replaced by the real executable's, so that the
// configuration is looked for beside the program itself, not beside a look-alike.
command_line read_command_line(int argc, char** argv);

// Which file the running program was loaded from, whatever its path names by now; nullopt
// where the platform cannot tell, or keeps the running image from being deleted itself.
std::optional<common::file_identity> running_image_identity();

// Lets a write to a closed pipe fail instead of ending the process: the output only reports,
// the cleaning is the job.
void ignore_broken_pipe();

// Makes room for one open descriptor per directory level of a deep tree.
void raise_open_file_limit();

// Blocks until the process is ended from outside, using no processor time.
[[noreturn]] void wait_forever();

}  // namespace morvastel::platform
