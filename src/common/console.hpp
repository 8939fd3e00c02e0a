#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace morvastel::common {

// Where the program's messages go. Every write is flushed at once: an announcing text has no
// line feed and must show before the phase's work starts.
class console {
 public:
  virtual ~console() = default;
  virtual void write(std::string_view text) = 0;
};

// Standard output as the C library has it (text mode on Windows, so "\n" reaches the
// console as CR LF there).
class stdio_console final : public console {
 public:
  explicit stdio_console(std::FILE* stream) : stream_(stream) {}
  void write(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stream_);
    std::fflush(stream_);
  }

 private:
  std::FILE* stream_;
};

}  // namespace morvastel::common
