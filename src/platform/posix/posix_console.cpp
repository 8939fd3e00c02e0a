#include "platform/console.hpp"

namespace morvastel::platform {

// A POSIX name may hold any byte but the separator and the zero: the arguments are the names.
std::vector<std::string> repair_quoted_arguments(const std::vector<std::string>& args) {
  return args;
}

// A terminal outlives the programs run in it.
bool console_of_its_own() {
  return false;
}

void wait_for_key() {}

// A terminal takes the bytes and shows them in its own locale.
bool is_text_console(std::FILE* /*stream*/) noexcept {
  return false;
}

void write_to_console(std::FILE* stream, std::string_view text) noexcept {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace morvastel::platform
