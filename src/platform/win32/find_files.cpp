#include "platform/win32/find_files.hpp"

#include "platform/win32/code_page.hpp"
#include "platform/win32/exact_path.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {
entry_kind kind_from_attributes(std::uint32_t attributes) {
  // A reparse point (symbolic link, junction, mount point) is never descended into, even
  // where it also carries the directory attribute: it may lead out of the tree or in a loop.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return entry_kind::link;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return entry_kind::directory;
  }
  return entry_kind::other;
}

namespace {

HANDLE find_first(const std::wstring& pattern, find_call call, WIN32_FIND_DATAW& found) {
  if (call == find_call::classic) {
    return ::FindFirstFileW(pattern.c_str(), &found);
  }
  return ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                            nullptr, FIND_FIRST_EX_LARGE_FETCH);
}

}  // namespace

find_result find_names(const std::wstring& dir, find_call call, dir_listing& out) {
  std::wstring pattern = dir;
  if (needs_separator_after(pattern)) {
    pattern.push_back(L'\\');
  }
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found{};
  const HANDLE listing = find_first(pattern, call, found);
  if (listing == INVALID_HANDLE_VALUE) {
    // Before Windows 7 the information level and the flag are unknown, and refused so.
    return call == find_call::basic_large_fetch && ::GetLastError() == ERROR_INVALID_PARAMETER
               ? find_result::refused
               : find_result::failed;
  }
  std::string bytes;
  do {
    const std::wstring_view wide(found.cFileName);
    const entry_kind kind = kind_from_attributes(found.dwFileAttributes);
    if (narrow(wide, bytes)) {
      out.add(bytes, kind, 0);
    } else {
      out.add(bytes, kind, 0, native_of(wide));
    }
  } while (::FindNextFileW(listing, &found) != 0);
  ::FindClose(listing);
  return find_result::listed;
}

void dir_finder::list(const std::wstring& dir, dir_listing& out) {
  if (find_names(dir, call_, out) != find_result::refused) {
    return;
  }
  // Refused for a reason of its own only where the older call fails as well.
  if (find_names(dir, find_call::classic, out) == find_result::listed) {
    call_ = find_call::classic;
  }
}

}  // namespace morvastel::platform::win32
