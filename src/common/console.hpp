#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace morvastel::common {

// Where the programs' messages go.
class console {
 public:
  virtual ~console() = default;
  virtual void write(std::string_view text) = 0;
  // Passes on what is still held back; a write that cannot be done is passed over.
  virtual void flush() {}
};

// Standard output as the C library has it (text mode on Windows, so "\n" reaches the
// console as CR LF there). Every write is flushed at once: an announcing text has no line
// feed and must show before the phase's work starts.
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

// The same stream for many short writes, such as one path after another: the C library's
// buffer, passed on when it is full and at flush().
class buffered_stdio_console final : public console {
 public:
  // Must come before anything else is written to `stream`.
  explicit buffered_stdio_console(std::FILE* stream) : stream_(stream) {
    std::setvbuf(stream_, nullptr, _IOFBF, std::size_t{1} << 16);
  }
  void write(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stream_);
  }
  void flush() override {
    std::fflush(stream_);
  }

 private:
  std::FILE* stream_;
};

}  // namespace morvastel::common
