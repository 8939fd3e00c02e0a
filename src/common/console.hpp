#pragma once

#include <cerrno>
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
  // The system's error number for the first write that could not be done, 0 while every
  // write went through: a program whose output is its result must not end as if it had
  // written it all.
  virtual int error() const {
    return 0;
  }
};

// The first error of a stream's writes.
class write_status {
 public:
  void note(bool done) {
    if (!done && error_ == 0) {
      error_ = errno != 0 ? errno : EIO;
    }
  }
  int error() const {
    return error_;
  }

 private:
  int error_{};
};

// Standard output as the C library has it (text mode on Windows, so "\n" reaches the
// console as CR LF there). Every write is flushed at once: an announcing text has no line
// feed and must show before the phase's work starts.
class stdio_console final : public console {
 public:
  explicit stdio_console(std::FILE* stream) : stream_(stream) {}
  void write(std::string_view text) override {
    status_.note(std::fwrite(text.data(), 1, text.size(), stream_) == text.size());
    status_.note(std::fflush(stream_) == 0);
  }
  int error() const override {
    return status_.error();
  }

 private:
  std::FILE* stream_;
  write_status status_;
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
    status_.note(std::fwrite(text.data(), 1, text.size(), stream_) == text.size());
  }
  void flush() override {
    status_.note(std::fflush(stream_) == 0);
  }
  int error() const override {
    return status_.error();
  }

 private:
  std::FILE* stream_;
  write_status status_;
};

}  // namespace morvastel::common
