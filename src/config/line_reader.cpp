#include "config/line_reader.hpp"

#include <cstring>
#include <new>
#include <optional>
#include <string_view>

namespace morvastel::config {
namespace {

constexpr char ctrl_z = '\x1a';
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

// Reads the next block and applies the text mode to it in place; fill_ stays 0 only at the
// end of the file. A CR that ends a block is held back until the next block shows whether
// an LF follows it.
void line_reader::refill() {
  pos_ = 0;
  fill_ = 0;
  while (fill_ == 0 && !ended_) {
    std::size_t size = 0;
    if (held_cr_) {
      line_buffer_[size++] = '\r';
    }
    const std::size_t first_read = size;
    std::size_t got = read_file(line_buffer_.data() + size, block_size - size);
    size += got;
    if (at_start_) {
      // The mark can arrive in pieces from a pipe: gather three bytes before deciding.
      while (got != 0 && size < byte_order_mark.size()) {
        got = read_file(line_buffer_.data() + size, block_size - size);
        size += got;
      }
      at_start_ = false;
      if (std::string_view(line_buffer_.data(), size).substr(0, 3) == byte_order_mark) {
        std::memmove(line_buffer_.data(), line_buffer_.data() + 3, size - 3);
        size -= 3;
        if (size == 0) {
          continue;  // the reads so far held the mark alone: that is no end of the file
        }
      }
    }
    if (size == first_read) {
      ended_ = true;  // end of file: a held CR is a lone CR and stays
      fill_ = size;
      held_cr_ = false;
      return;
    }
    held_cr_ = false;

    char* const data = line_buffer_.data();
    const char* in = data;
    const char* const end = data + size;
    char* out = data;
    while (in < end) {
      const auto* cr =
          static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
      const char* run_end = cr != nullptr ? cr : end;
      const auto* z =
          static_cast<const char*>(std::memchr(in, ctrl_z, static_cast<std::size_t>(run_end - in)));
      if (z != nullptr) {
        run_end = z;
      }
      const auto run = static_cast<std::size_t>(run_end - in);
      if (out != in) {
        std::memmove(out, in, run);
      }
      out += run;
      if (z != nullptr) {
        ended_ = true;  // nothing after a Ctrl-Z is data
        break;
      }
      if (cr == nullptr) {
        break;
      }
      if (cr + 1 == end) {
        held_cr_ = true;
        in = end;
      } else if (cr[1] == '\n') {
        *out++ = '\n';
        in = cr + 2;
      } else {
        *out++ = '\r';
        in = cr + 1;
      }
    }
    fill_ = static_cast<std::size_t>(out - data);
  }
}

// A failed read ends the data as the end of the file does, and is remembered.
std::size_t line_reader::read_file(char* buffer, std::size_t size) {
  if (failed_) {
    return 0;
  }
  const std::optional<std::size_t> got = file_.read(buffer, size);
  if (!got) {
    failed_ = true;
    return 0;
  }
  file_read_ += *got;
  return *got;
}

// Growing a very long line step by step copies it again at every step, each time into fresh
// memory; one reservation for what the file can still hold avoids both. Only a hint: where
// the room cannot be had, the line grows as before.
void line_reader::make_room_for_the_rest(std::string& line) const {
  const std::uint64_t hint = file_.size_hint();
  if (hint <= file_read_) {
    return;
  }
  const std::uint64_t rest = hint - file_read_;  // the block at hand is in the line already
  // Past this the reservation is more likely to fail, or to hold memory the line never uses,
  // than to help.
  constexpr std::uint64_t most = std::uint64_t{1} << 30;
  if (rest > most || rest >= line.max_size() - line.size()) {
    return;
  }
  try {
    line.reserve(line.size() + static_cast<std::size_t>(rest));
  } catch (const std::bad_alloc&) {
    // Not an error yet: the line may end long before the file does.
  }
}

bool line_reader::read_line(std::string& line) {
  line.clear();
  // What the buffer still holds after a failure came with it, or waits for what it cut off.
  if (failed_) {
    return false;
  }
  bool pending = false;
  bool cut = false;  // a zero byte ended the line's text
  bool room_made = false;
  for (;;) {
    if (pos_ >= fill_) {
      refill();
      if (failed_) {
        return false;
      }
      if (fill_ == 0) {
        return pending;
      }
    }
    const char* start = line_buffer_.data() + pos_;
    const std::size_t available = fill_ - pos_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - start) : available;
    if (!cut) {
      const auto* zero = static_cast<const char*>(std::memchr(start, '\0', n));
      line.append(start, zero != nullptr ? static_cast<std::size_t>(zero - start) : n);
      cut = zero != nullptr;
    }
    pending = true;
    pos_ += n;
    if (lf != nullptr) {
      ++pos_;
      return true;
    }
    if (!room_made && !cut && line.size() >= long_line) {
      room_made = true;
      make_room_for_the_rest(line);
    }
  }
}

}  // namespace morvastel::config
