/*
 * Opens the configuration file, feeds its lines to the parser in order and reports how the reading
 * ended. When the caller wants the raw bytes, a wrapper between file and reader copies each block
 * as it passes.
 */
#include "config/read_config.hpp"

#include <new>
#include <optional>
#include <string>

#include "config/line_reader.hpp"

namespace morvastel::config {
namespace {

// The file as the reader sees it, keeping a copy of every byte that goes through.
class copying_input final : public platform::input_file {
 public:
  copying_input(platform::input_file& file, std::string& copy) : file_(file), copy_(copy) {}
  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    const std::optional<std::size_t> n = file_.read(buffer, size);
    if (n) {
      // Running out of memory here surfaces through read_line and is reported as out_of_memory
      // too.
      copy_.append(buffer, *n);
    }
    return n;
  }
  std::optional<common::file_identity> identity() const override {
    return file_.identity();
  }
  // Without this the base class would answer 0 and the reader would make no reservation for very
  // long lines.
  std::uint64_t size_hint() const override {
    return file_.size_hint();
  }

 private:
  platform::input_file& file_;
  std::string& copy_;
};

}  // namespace

config_read read_configuration(const std::string& path, platform::disk_interface& disk,
                               configuration& config, std::string* bytes) {
  config_read result;
  result.file = disk.open_input(path);
  if (!result.file) {
    result.status = read_status::not_found;
    return result;
  }
  // Declared before the reader, which keeps a reference to it.
  std::optional<copying_input> copying;
  if (bytes != nullptr) {
    copying.emplace(*result.file, *bytes);
  }
  line_reader reader(copying ? *copying : *result.file);
  parser_state state;
  std::string line;
  for (;;) {
    try {
      if (!reader.read_line(line)) {
        break;
      }
    } catch (const std::bad_alloc&) {
      result.status = read_status::out_of_memory;
      return result;
    }
    parse_config_line(line, state, config);
  }
  // read_line returns false at the end and on a failure alike; only failed() tells them apart.
  result.status = reader.failed() ? read_status::read_failed : read_status::read;
  return result;
}

}  // namespace morvastel::config
