#pragma once

#include <string_view>

#include "common/console.hpp"

namespace morvastel::run {

inline constexpr std::string_view close_prompt = "Press any key to close this window.";

// The console window a program runs in, as the end of a run needs to know it.
class console_window {
 public:
  virtual ~console_window() = default;
  // True when the window is the program's alone and closes as soon as it ends (Explorer
  // started it); false when it was started from a console or with its input or output
  // redirected.
  virtual bool of_its_own() = 0;
  virtual void wait_for_key() = 0;
};

// Every way a program ends by itself goes through here with its exit status. In a window of
// its own, which would close before anyone has read what the program said, the program asks
// for a key on `out` and waits for it. Returns `status`.
int close_window(int status, console_window& window, common::console& out) noexcept;

// The same in the process's own console, with the prompt on standard output.
int close_window(int status) noexcept;

}  // namespace morvastel::run
