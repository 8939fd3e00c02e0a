#include "run/console_window.hpp"

#include <cstdio>

#include "platform/console.hpp"
#include "run/native_console.hpp"

namespace morvastel::run {
namespace {

class process_window final : public console_window {
 public:
  bool of_its_own() override {
    return platform::console_of_its_own();
  }
  void wait_for_key() override {
    platform::wait_for_key();
  }
};

}  // namespace

int close_window(int status, console_window& window, common::console& out) noexcept {
  if (window.of_its_own()) {
    out.write(close_prompt);
    window.wait_for_key();
    out.write("\n");
  }
  return status;
}

int close_window(int status) noexcept {
  process_window window;
  native_console out(stdout, native_console::buffering::none);
  return close_window(status, window, out);
}

}  // namespace morvastel::run
