#pragma once

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "common/console.hpp"
#include "platform/console.hpp"

namespace morvastel::run {

// Standard output or error of a program as the user sees them. On a console that takes text
// (the Windows console), everything written goes to it as text, so that names outside ASCII
// show as they are; otherwise it is the C library's stream (text mode on Windows, so "\n"
// becomes CR LF), each write flushed at once or, for many short writes such as one path after
// another, buffered until flush().
class native_console final : public common::console {
 public:
  enum class buffering { none, full };

  // A fully buffered stream must come before anything else is written to `stream`.
  native_console(std::FILE* stream, buffering mode)
      : stream_(stream), text_console_(platform::is_text_console(stream)), mode_(mode) {
    if (!text_console_ && mode_ == buffering::full) {
      std::setvbuf(stream_, nullptr, _IOFBF, std::size_t{1} << 16);
    }
  }

  void write(std::string_view text) override {
    if (text_console_) {
      platform::write_to_console(stream_, text);
      return;
    }
    note(std::fwrite(text.data(), 1, text.size(), stream_) == text.size());
    // An announcing text has no line feed and must show before the phase's work starts.
    if (mode_ == buffering::none) {
      note(std::fflush(stream_) == 0);
    }
  }

  void flush() override {
    note(std::fflush(stream_) == 0);
  }

  int error() const override {
    return error_;
  }

 private:
  void note(bool done) {
    if (!done && error_ == 0) {
      error_ = errno != 0 ? errno : EIO;
    }
  }

  std::FILE* stream_;
  bool text_console_;
  buffering mode_;
  int error_{};  // the first failed write's
};

}  // namespace morvastel::run
