// A plain Win32 cleaner, the yardstick for morvastel.exe under wine: what a program that checks
// nothing does with the ANSI calls.
//
//   floor_win32 --delete DIR SUFFIX...   deletes every file whose name ends with a SUFFIX
//   floor_win32 --keep DIR SUFFIX...     deletes every file whose name ends with none of them
//   floor_win32 --list DIR SUFFIX...     prints the path of every file --delete would delete
//
// Each directory is listed with FindFirstFileExA (no short names, larger reads), and each
// selected file is deleted with DeleteFileA by its full path while the listing goes on;
// directories are walked depth first. Reparse points are not entered. Sources and project
// files are never deleted, as morvastel never deletes them. No path is checked.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "floor_select.hpp"

namespace {

using floor_select::ends_with_any;
using floor_select::protected_suffixes;

enum class action { remove, keep, list };

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor_win32 --delete|--keep|--list DIR SUFFIX...\n");
    return 2;
  }
  const std::string_view how = argv[1];
  const action act = how == "--keep"   ? action::keep
                     : how == "--list" ? action::list
                                       : action::remove;
  const std::vector<std::string_view> suffixes(argv + 3, argv + argc);
  // Written in large blocks, as the preview writes: unbuffered, wine makes each line a call.
  static std::array<char, 1 << 16> out_buffer;
  std::setvbuf(stdout, out_buffer.data(), _IOFBF, out_buffer.size());
  std::vector<std::string> pending{argv[2]};
  std::string pattern;
  std::string path;
  WIN32_FIND_DATAA found{};
  while (!pending.empty()) {
    const std::string dir = std::move(pending.back());
    pending.pop_back();
    pattern = dir + "\\*";
    const HANDLE listing =
        ::FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    if (listing == INVALID_HANDLE_VALUE) {
      continue;
    }
    do {
      const std::string_view name = found.cFileName;
      if (name == "." || name == "..") {
        continue;
      }
      path.assign(dir).append("\\").append(name);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
          pending.push_back(path);
        }
        continue;
      }
      if (ends_with_any(name, protected_suffixes)) {
        continue;
      }
      const bool listed = ends_with_any(name, suffixes);
      if (act == action::list) {
        if (listed) {
          path.push_back('\n');
          std::fwrite(path.data(), 1, path.size(), stdout);
        }
      } else if (listed == (act == action::remove)) {
        ::DeleteFileA(path.c_str());
      }
    } while (::FindNextFileA(listing, &found) != 0);
    ::FindClose(listing);
  }
  return 0;
}
