#include <io.h>

#include <cstdio>

#include "platform/console.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform {
namespace {

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

HANDLE handle_of(std::FILE* stream) {
  const int fd = ::_fileno(stream);
  if (fd < 0) {
    return INVALID_HANDLE_VALUE;
  }
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
}

// The bytes of the character of code page `cp` that starts with `lead`.
std::size_t character_size(UINT cp, unsigned char lead) {
  if (cp == CP_UTF8) {
    if (lead >= 0xF0) {
      return 4;
    }
    if (lead >= 0xE0) {
      return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
  }
  return ::IsDBCSLeadByteEx(cp, lead) != 0 ? 2 : 1;
}

// A piece of at most `room` bytes that ends between two characters, where one fits whole.
std::size_t piece_size(UINT cp, std::string_view text, std::size_t room) {
  if (text.size() <= room) {
    return text.size();
  }
  std::size_t size = 0;
  while (size < text.size()) {
    const std::size_t next = size + character_size(cp, static_cast<unsigned char>(text[size]));
    if (next > room) {
      break;
    }
    size = next;
  }
  return size == 0 ? room : size;
}

}  // namespace

bool console_of_its_own() {
  if (!is_console(::GetStdHandle(STD_INPUT_HANDLE)) ||
      !is_console(::GetStdHandle(STD_OUTPUT_HANDLE))) {
    return false;
  }
  // The list holds every process attached to the console: this one alone when the console
  // was made for it.
  DWORD processes[2] = {};
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void wait_for_key() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!is_console(in)) {
    return;
  }
  ::FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (::ReadConsoleInputW(in, &record, 1, &read) == 0) {
      return;
    }
    // A key going down, but not a shift, control or alt key alone, which a user holds for
    // something else.
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0) {
      const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
      if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) {
        return;
      }
    }
  }
}

bool is_text_console(std::FILE* stream) noexcept {
  return is_console(handle_of(stream));
}

void write_to_console(std::FILE* stream, std::string_view text) noexcept {
  HANDLE h = handle_of(stream);
  // Whatever the C library still holds goes first, in its order.
  std::fflush(stream);
  // The console takes UTF-16, whatever its own code page: the names are shown as they are,
  // and the user's console keeps its code page. One byte of a code page makes at most one
  // UTF-16 unit, a four-byte UTF-8 character two.
  constexpr std::size_t room = 1024;
  wchar_t wide[room];
  const UINT cp = ::GetACP();
  while (!text.empty()) {
    const std::size_t size = piece_size(cp, text, room);
    const int units = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(size), wide,
                                            static_cast<int>(room));
    text.remove_prefix(size);
    const wchar_t* from = wide;
    DWORD left = units > 0 ? static_cast<DWORD>(units) : 0;
    while (left > 0) {
      DWORD written = 0;
      if (::WriteConsoleW(h, from, left, &written, nullptr) == 0 || written == 0) {
        return;  // a console that takes nothing more: passed over, as a failed write is
      }
      from += written;
      left -= written;
    }
  }
}

}  // namespace morvastel::platform
