#include "platform/win32/windows_api.hpp"

#include <string>
#include <vector>

#include "platform/system.hpp"
#include "platform/win32/code_page.hpp"

namespace morvastel::platform {

std::string_view executable_suffix() {
  return ".exe";
}

common::path_syntax native_path_syntax() {
  common::path_syntax syntax = common::windows_syntax;
  syntax.pairs = win32::ansi_lead_bytes();
  return syntax;
}

std::uint32_t tick_ms() {
  return static_cast<std::uint32_t>(::GetTickCount());
}

namespace {

// The longest path Windows hands out, with its terminator.
constexpr DWORD max_path_size = 32768;

std::wstring wide_executable_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const auto size = static_cast<DWORD>(buffer.size());
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) {
      return {};
    }
    if (n < size) {
      return std::wstring(buffer.data(), n);
    }
    // The name filled the buffer and may have been cut: try again with more room.
    if (size >= max_path_size) {
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// Read wide, so that a program under a folder the code page cannot write (C:\Users\Иван on a
// code page 1252 system) still reaches the files beside itself: the bytes of its directory
// are noted with their wide form (code_page.hpp).
std::string executable_path() {
  const std::wstring wide = wide_executable_path();
  std::string bytes;
  if (wide.empty()) {
    return {};
  }
  const std::size_t dir_size = wide.find_last_of(L"\\/") + 1;  // 0 where there is none
  std::string dir;
  if (!win32::narrow(std::wstring_view(wide).substr(0, dir_size), dir)) {
    win32::note_program_directory(dir, std::wstring_view(wide).substr(0, dir_size));
  }
  std::string name;
  win32::narrow(std::wstring_view(wide).substr(dir_size), name);
  return dir + name;
}

// The module's path is the path it was started by: executable_path() is that path already.
std::string started_path() {
  return {};
}

extern "C" {
// msvcrt's own reading of the wide command line, by the rules that made `argv`.
struct wide_startup_info {
  int new_mode;
};
// NOLINTNEXTLINE(bugprone-reserved-identifier): msvcrt's own name for it
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards,
                   wide_startup_info* info);
}

command_line read_command_line(int argc, char** argv) {
  command_line line{std::vector<std::string>(argv, argv + argc), true};
  int wide_argc = 0;
  wchar_t** wide_argv = nullptr;
  wchar_t** wide_env = nullptr;
  wide_startup_info info{};
  if (__wgetmainargs(&wide_argc, &wide_argv, &wide_env, 0, &info) != 0 || wide_argc != argc ||
      wide_argv == nullptr) {
    // Without the wide reading nothing can be told exact.
    line.exact = argc < 2;
    return line;
  }
  std::wstring widened;
  for (int i = 0; i < argc; ++i) {
    if (win32::widen(line.args[static_cast<std::size_t>(i)], widened) && widened == wide_argv[i]) {
      continue;
    }
    if (i > 0) {
      line.exact = false;
    } else {
      line.args[0] = executable_path();
      line.exact = line.exact && !line.args[0].empty();
    }
  }
  return line;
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
