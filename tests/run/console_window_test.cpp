// The end of a run in a console window: a prompt and a key only in a window of its own.
#include "run/console_window.hpp"

#include <gtest/gtest.h>

#include "support/string_console.hpp"

namespace morvastel::run {
namespace {

class fake_window final : public console_window {
 public:
  explicit fake_window(bool own) : own_(own) {}
  bool of_its_own() override {
    return own_;
  }
  void wait_for_key() override {
    ++keys_waited;
  }
  int keys_waited{};

 private:
  bool own_;
};

TEST(ConsoleWindow, AWindowOfItsOwnAsksForAKeyBeforeItCloses) {
  for (const int status : {0, 1, 2}) {
    fake_window window(true);
    testing::string_console out;
    EXPECT_EQ(close_window(status, window, out), status);
    EXPECT_EQ(window.keys_waited, 1);
    EXPECT_EQ(out.text(), "Press any key to close this window.\n");
  }
}

TEST(ConsoleWindow, ASharedOrRedirectedConsoleEndsAtOnce) {
  fake_window window(false);
  testing::string_console out;
  EXPECT_EQ(close_window(2, window, out), 2);
  EXPECT_EQ(window.keys_waited, 0);
  EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace morvastel::run
