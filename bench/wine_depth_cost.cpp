// What one open and one deletion cost at a given depth, by full path and relative to the
// held parent directory: under wine both grow with the depth, so a chain beyond MAX_PATH costs
// more per entry the deeper it goes, whatever the program asks.
//
//   wine_depth_cost DIR DEPTH      (DIR: an empty folder, as a full Windows path)
//
// Makes a chain of DEPTH directories in DIR and 100 files at its bottom, and prints one line:
// the microseconds that an open of a directory of the chain takes on average (CreateFileW by
// its exact path; NtOpenFile relative to its parent's handle) and that the deletion of a file
// at the bottom takes (DeleteFileW by its exact path; NtOpenFile with delete-on-close relative
// to the bottom's handle).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/ntdll.hpp"
#include "wine_clock.hpp"

namespace {

using morvastel::platform::win32::counted;
using morvastel::platform::win32::io_status;
using morvastel::platform::win32::object_attributes;
using open_file = morvastel::platform::win32::nt_open_file;

HANDLE open_relative(open_file open, HANDLE dir, const std::wstring& name, ACCESS_MASK access,
                     ULONG options) {
  auto wide = counted(name);
  object_attributes attributes{sizeof attributes, dir, &*wide, 0, nullptr, nullptr};
  io_status status{};
  HANDLE h = nullptr;
  return open(&h, access | SYNCHRONIZE, &attributes, &status, 7,
              options | morvastel::platform::win32::file_synchronous_io_nonalert) < 0
             ? nullptr
             : h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wine_depth_cost DIR DEPTH\n");
    return 2;
  }
  const auto open = morvastel::platform::win32::ntdll_function<open_file>("NtOpenFile");
  const std::string dir = argv[1];
  const int depth = std::atoi(argv[2]);
  std::wstring path = L"\\\\?\\" + std::wstring(dir.begin(), dir.end());
  std::vector<std::wstring> levels;
  for (int i = 0; i < depth; ++i) {
    path += L"\\d";
    if (::CreateDirectoryW(path.c_str(), nullptr) == 0) {
      std::fprintf(stderr, "wine_depth_cost: cannot make level %d\n", i + 1);
      return 1;
    }
    levels.push_back(path);
  }
  constexpr DWORD list_access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
  constexpr DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  const double t0 = now_us();
  for (const std::wstring& level : levels) {
    ::CloseHandle(
        ::CreateFileW(level.c_str(), list_access, 7, nullptr, OPEN_EXISTING, flags, nullptr));
  }
  const double t1 = now_us();
  HANDLE at = ::CreateFileA(dir.c_str(), list_access, 7, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  std::vector<HANDLE> held;
  for (int i = 0; i < depth; ++i) {
    using morvastel::platform::win32::file_directory_file;
    using morvastel::platform::win32::file_open_reparse_point;
    at = open_relative(open, at, L"d", list_access, file_directory_file | file_open_reparse_point);
    if (at == nullptr) {
      std::fprintf(stderr, "wine_depth_cost: no relative open at level %d\n", i + 1);
      return 1;
    }
    held.push_back(at);
  }
  const double t2 = now_us();
  constexpr int files = 100;
  for (int i = 0; i < files; ++i) {
    const std::wstring f = levels.back() + L"\\f" + std::to_wstring(i);
    ::CloseHandle(::CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  const double t3 = now_us();
  for (int i = 0; i < files; i += 2) {
    ::DeleteFileW((levels.back() + L"\\f" + std::to_wstring(i)).c_str());
  }
  const double t4 = now_us();
  for (int i = 1; i < files; i += 2) {
    using morvastel::platform::win32::file_delete_on_close;
    using morvastel::platform::win32::file_non_directory_file;
    ::CloseHandle(open_relative(open, at, L"f" + std::to_wstring(i), DELETE,
                                file_non_directory_file | file_delete_on_close));
  }
  const double t5 = now_us();
  std::printf(
      "depth %d: open %.0f us by path, %.0f us relative; delete %.0f us by path, %.0f us "
      "relative\n",
      depth, (t1 - t0) / depth, (t2 - t1) / depth, (t4 - t3) / (files / 2),
      (t5 - t4) / (files / 2));
  return 0;
}
