#pragma once

#include <cstdint>
#include <string>

#include "common/path_syntax.hpp"

namespace morvastel::platform {

// How this platform writes paths.
common::path_syntax native_path_syntax();

// Milliseconds since some fixed point, 32 bits, wrapping around.
std::uint32_t tick_ms();

// The real location of the running executable; empty where it cannot be found.
std::string executable_path();

// Makes room for one open descriptor per directory level of a deep tree.
void raise_open_file_limit();

// Blocks until the process is ended from outside, using no processor time.
[[noreturn]] void wait_forever();

}  // namespace morvastel::platform
