#include "platform/win32/windows_api.hpp"

#include <string>
#include <vector>

#include "platform/system.hpp"

namespace morvastel::platform {

std::string_view executable_suffix() {
  return ".exe";
}

common::path_syntax native_path_syntax() {
  return common::windows_syntax;
}

std::uint32_t tick_ms() {
  return static_cast<std::uint32_t>(::GetTickCount());
}

// The longest path Windows hands out, with its terminator.
constexpr DWORD max_path_size = 32768;

std::string executable_path() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const auto size = static_cast<DWORD>(buffer.size());
    const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), size);
    if (n == 0) {
      return {};
    }
    if (n < size) {
      return std::string(buffer.data(), n);
    }
    // The name filled the buffer and may have been cut: try again with more room.
    if (size >= max_path_size) {
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Windows refuses to delete the image of a running program.
std::optional<common::file_identity> running_image_identity() {
  return std::nullopt;
}

// Windows sends no signal for a closed pipe: the write fails, and the program goes on.
void ignore_broken_pipe() {}

// Windows sets no limit on open handles that the one handle per directory level of a deep walk
// could reach.
void raise_open_file_limit() {}

void wait_forever() {
  for (;;) {
    ::Sleep(INFINITE);
  }
}

}  // namespace morvastel::platform
