#pragma once

#include <cstdint>
#include <string>

#include "run/services.hpp"
#include "support/fake_disk.hpp"
#include "support/string_console.hpp"

namespace morvastel::testing {

// A clock that stands still: every phase takes 0 ms.
std::uint32_t zero_ticks();

// What either program runs against in a test: an in-memory disk that holds the tree `root`,
// consoles that keep what is written, POSIX paths, the program really at `real_executable`.
struct program_harness {
  explicit program_harness(std::string real_executable, std::string root = "D");

  fake_disk disk;
  string_console out;
  string_console err;
  run::program_services services;
};

}  // namespace morvastel::testing
