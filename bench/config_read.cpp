// Reading one very long configuration line against the plain cost of reading its bytes:
//
//   config_read [FILE] [--rounds N]
//
// Writes a 64 MiB file holding one line (a single line feed at its very end) to FILE, or to a
// fresh path under /tmp, then times, in turn within each round:
//
//   (a) config::line_reader over the native disk's input file, with a fresh reader and a fresh
//       line, as the program reads its configuration;
//   (b) a loop of read(2) calls with a 4096-byte buffer over the same file;
//   (c) the same loop appending every block to a fresh std::string reserved at the file's size
//       once: the least that holding the line in memory costs, before any text-mode work,
//       mostly the first touch of that memory (the kernel's page faults);
//   (d) config::line_reader into a line whose memory is already in place (one string kept across
//       the rounds): the reader's own cost per byte.
//
// The file stays in the page cache, so every figure is processor time, not the disk. Prints the
// median of each and the ratios; the target is (a) at most 1.5x (b), that is, a long line costs
// time in proportion to its length and little more than reading it. The file is removed at the
// end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/line_reader.hpp"
#include "platform/disk_interface.hpp"

namespace {

using namespace morvastel;
using clock_type = std::chrono::steady_clock;

constexpr std::size_t file_size = std::size_t{64} << 20;  // the line feed included
constexpr double target_ratio = 1.5;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "config_read: %s\n", what.c_str());
  std::exit(1);
}

// Printable bytes only: no line feed, carriage return, Ctrl-Z or zero byte before the end.
void write_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    fail("cannot create " + path);
  }
  std::vector<char> chunk(std::size_t{1} << 20);
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    chunk[i] = static_cast<char>('!' + i % 94);
  }
  for (std::size_t written = 0; written < file_size;) {
    const std::size_t n = std::min(chunk.size(), file_size - written);
    if (written + n == file_size) {
      chunk[n - 1] = '\n';
    }
    const ssize_t got = ::write(fd, chunk.data(), n);
    if (got <= 0) {
      fail("cannot write " + path);
    }
    written += static_cast<std::size_t>(got);
  }
  ::close(fd);
}

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double time_line_reader(platform::disk_interface& disk, const std::string& path,
                        std::string& line) {
  const clock_type::time_point start = clock_type::now();
  const std::unique_ptr<platform::input_file> file = disk.open_input(path);
  if (!file) {
    fail("cannot open " + path);
  }
  config::line_reader reader(*file);
  std::size_t lines = 0;
  std::size_t bytes = 0;
  while (reader.read_line(line)) {
    ++lines;
    bytes += line.size();
  }
  const double ms = ms_since(start);
  if (lines != 1 || bytes != file_size - 1) {
    fail("the reader gave " + std::to_string(lines) + " lines of " + std::to_string(bytes) +
         " bytes in all, not one line of " + std::to_string(file_size - 1));
  }
  return ms;
}

// A fresh reader and a fresh line, as the program has them.
double time_fresh_line_reader(platform::disk_interface& disk, const std::string& path) {
  std::string line;
  return time_line_reader(disk, path, line);
}

// With `keep` set, every block is appended to a fresh string that has room for the file.
double time_read_loop(const std::string& path, bool keep) {
  const clock_type::time_point start = clock_type::now();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail("cannot open " + path);
  }
  char buffer[4096];
  std::string kept;
  if (keep) {
    kept.reserve(file_size);
  }
  std::size_t bytes = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    if (keep) {
      kept.append(buffer, static_cast<std::size_t>(n));
    }
    bytes += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const double ms = ms_since(start);
  if (bytes != file_size || (keep && kept.size() != file_size)) {
    fail("the read loop got " + std::to_string(bytes) + " bytes");
  }
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  int rounds = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-' && path.empty()) {
      path = arg;
    } else {
      std::fprintf(stderr, "usage: config_read [FILE] [--rounds N]\n");
      return 2;
    }
  }
  if (path.empty()) {
    path = "/tmp/morvastel-config-read-" + std::to_string(::getpid()) + ".txt";
  }

  write_file(path);
  const std::unique_ptr<platform::disk_interface> disk = platform::make_native_disk();
  // One untimed pass brings the file into the page cache, the code into memory and the kept
  // line to its full size.
  std::string kept_line;
  time_read_loop(path, false);
  time_line_reader(*disk, path, kept_line);

  std::vector<double> fresh_ms;
  std::vector<double> read_ms;
  std::vector<double> append_ms;
  std::vector<double> warm_ms;
  for (int round = 0; round < rounds; ++round) {
    fresh_ms.push_back(time_fresh_line_reader(*disk, path));
    read_ms.push_back(time_read_loop(path, false));
    append_ms.push_back(time_read_loop(path, true));
    warm_ms.push_back(time_line_reader(*disk, path, kept_line));
  }
  ::unlink(path.c_str());

  const double fresh = median(fresh_ms);
  const double plain = median(read_ms);
  const double append = median(append_ms);
  const double warm = median(warm_ms);
  const double ratio = fresh / plain;
  std::printf("one line of %zu MiB, median of %d rounds\n", file_size >> 20, rounds);
  std::printf("(a) line_reader, fresh line:           %8.2f ms\n", fresh);
  std::printf("(b) read(2) loop, 4096-byte buffer:    %8.2f ms\n", plain);
  std::printf("(c) read(2) loop into fresh memory:    %8.2f ms\n", append);
  std::printf("(d) line_reader, line memory in place: %8.2f ms\n", warm);
  std::printf("ratio a/b: %5.2f (target at most %.1f: %s)\n", ratio, target_ratio,
              ratio <= target_ratio ? "met" : "NOT met");
  std::printf("ratio c/b: %5.2f (holding the bytes in fresh memory)\n", append / plain);
  std::printf("ratio a/c: %5.2f (the reader over that floor)\n", fresh / append);
  std::printf("ratio d/b: %5.2f (the reader with its memory in place)\n", warm / plain);
  return 0;
}
