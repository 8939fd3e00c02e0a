/*
 * Makes, finds and removes files by paths that Win32 does not parse. The helpers pass their path
 * through `exact_form` first, so a name reaches the file system as spelled. The makers throw on
 * failure, while the clean-up ignores errors and removes what it can.
 */
#include "support/exact_files_win32.hpp"

#include <windows.h>

#include <chrono>
#include <stdexcept>

#include "support/special_files.hpp"

namespace morvastel::testing {

namespace fs = std::filesystem;

std::wstring exact_form(const fs::path& path) {
  // fs::absolute would go through the very parsing that drops trailing dots.
  std::wstring absolute = path.is_absolute() ? path.wstring() : fs::absolute(path).wstring();
  // Behind the prefix Windows no longer turns slashes into backslashes, so it is done here:
  // C:/t/a. becomes \\?\C:\t\a. with its last dot kept.
  for (wchar_t& c : absolute) {
    if (c == L'/') {
      c = L'\\';
    }
  }
  return L"\\\\?\\" + absolute;
}

void make_exact_file(const fs::path& path, const std::string& content) {
  // CREATE_NEW makes this fail where the name already exists, so a test cannot overwrite a file by
  // mistake.
  const HANDLE h = ::CreateFileW(exact_form(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot make " + path.string());
  }
  DWORD written = 0;
  const bool ok =
      content.empty() ||
      ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0;
  ::CloseHandle(h);
  // Checked after the handle is closed, so the throw leaks nothing. Empty content skips the write
  // and passes with 0 equal to 0.
  if (!ok || written != content.size()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

void make_exact_dir(const fs::path& path) {
  if (::CreateDirectoryW(exact_form(path).c_str(), nullptr) == 0) {
    throw std::runtime_error("cannot make the directory " + path.string());
  }
}

bool exists_exactly(const fs::path& path) {
  return ::GetFileAttributesW(exact_form(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Removes what `dir` holds, by exact paths; a link goes as a link.
void empty_exactly(const std::wstring& dir) {
  WIN32_FIND_DATAW found{};
  const HANDLE listing = ::FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") {
      continue;
    }
    const std::wstring path = dir + L"\\" + name;
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A directory link is not entered, only removed, so its target keeps its contents. A real
      // directory must be emptied first, since RemoveDirectoryW refuses a full one.
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        empty_exactly(path);
      }
      ::RemoveDirectoryW(path.c_str());
    } else {
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(path.c_str());
    }
  } while (::FindNextFileW(listing, &found) != 0);
  ::FindClose(listing);
}

}  // namespace

exact_tree::~exact_tree() {
  // Both ways leave the root itself in place; the temp_tree part is destroyed after this body.
  const std::string host = host_path_of(root());
  if (!host.empty() &&
      run_on_host("find '" + host + "' -mindepth 1 -delete", std::chrono::seconds(30))) {
    return;
  }
  empty_exactly(exact_form(root()));
}

}  // namespace morvastel::testing
