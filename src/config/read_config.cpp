#include "config/read_config.hpp"

#include <new>
#include <optional>
#include <string>

#include "config/line_reader.hpp"
#include "config/text_decoding.hpp"

namespace morvastel::config {
namespace {

// The file as the reader sees it, keeping a copy of every byte that goes through.
class copying_input final : public input_over {
 public:
  copying_input(platform::input_file& file, std::string& copy) : input_over(file), copy_(copy) {}
  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    const std::optional<std::size_t> n = file_.read(buffer, size);
    if (n) {
      copy_.append(buffer, *n);
    }
    return n;
  }

 private:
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
  std::optional<copying_input> copying;
  if (bytes != nullptr) {
    copying.emplace(*result.file, *bytes);
  }
  // The copy holds the bytes as read, before any decoding: the check decodes them as here.
  decoding_input decoded(copying ? *copying : *result.file);
  line_reader reader(decoded);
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
  result.status = reader.failed() ? read_status::read_failed : read_status::read;
  return result;
}

}  // namespace morvastel::config
