#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/disk_interface.hpp"

namespace morvastel::config {

// Reads the configuration file line by line, in blocks of 4096 bytes, through the same text
// mode on every platform: CR LF reads as LF (also across two blocks), a lone CR stays, a
// Ctrl-Z byte ends the file, and a UTF-8 byte-order mark at the very start is skipped.
class line_reader {
 public:
  explicit line_reader(platform::input_file& file) : file_(file) {}

  // The next line, without its line feed, cut at its first zero byte. False when there are
  // no more lines: an empty file gives none, and a final line feed adds no empty line. False
  // too once a read has failed (see failed()); the line it cut off is not handed out.
  // Throws std::bad_alloc when a line does not fit in memory.
  bool read_line(std::string& line);
  // Whether the lines stopped because a read failed rather than at the end of the file.
  bool failed() const {
    return failed_;
  }

 private:
  static constexpr std::size_t block_size = 4096;
  // A line this long makes room at once for the rest of the file.
  static constexpr std::size_t long_line = std::size_t{1} << 20;

  void refill();
  std::size_t read_file(char* buffer, std::size_t size);
  void make_room_for_the_rest(std::string& line) const;

  platform::input_file& file_;
  std::array<char, block_size> line_buffer_{};
  std::size_t fill_{};
  std::size_t pos_{};
  std::uint64_t file_read_{};  // bytes the file gave so far
  // Text-mode state carried from one block to the next.
  bool at_start_{true};
  bool held_cr_{};
  bool ended_{};
  bool failed_{};
};

}  // namespace morvastel::config
