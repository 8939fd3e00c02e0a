#include "platform/win32/volume_root.hpp"

#include <cstddef>
#include <vector>

#include "common/path_syntax.hpp"
#include "platform/win32/exact_path.hpp"

namespace morvastel::platform::win32 {
namespace {

// `path`'s names, between separators, ignoring empty ones.
std::vector<std::wstring_view> names_of(std::wstring_view path) {
  std::vector<std::wstring_view> names;
  std::size_t from = 0;
  while (from < path.size()) {
    std::size_t end = from;
    while (end < path.size() && !common::windows_syntax.is_separator(path[end])) {
      ++end;
    }
    if (end > from) {
      names.push_back(path.substr(from, end - from));
    }
    from = end + 1;
  }
  return names;
}

// Asks with a buffer that grows to what the call says it needs; empty where it fails.
template <class Call>
std::wstring ask_path(Call&& call) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int tries = 0; tries < 4; ++tries) {
    const DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      return {};
    }
    // On success n leaves out the terminating null; for a short buffer it is the size needed, so
    // the call is repeated.
    if (n < buffer.size()) {
      return std::wstring(buffer.data(), n);
    }
    buffer.resize(std::size_t{n} + 1);
  }
  return {};
}

}  // namespace

bool is_volume_root_path(std::wstring_view full_path) {
  std::wstring_view rest = full_path;
  bool share = false;
  // Win32 file namespaces: \\?\UNC\server\share, \\?\C:\, \\.\C:\ and \\?\Volume{...}\.
  if (rest.starts_with(L"\\\\?\\UNC\\") || rest.starts_with(L"\\\\?\\unc\\")) {
    rest.remove_prefix(8);
    share = true;
  } else if (rest.starts_with(L"\\\\?\\") || rest.starts_with(L"\\\\.\\")) {
    rest.remove_prefix(4);
    const std::vector<std::wstring_view> names = names_of(rest);
    return names.size() == 1 && (common::is_drive(names[0]) || names[0].starts_with(L"Volume{"));
  } else if (rest.size() >= 2 && common::windows_syntax.is_separator(rest[0]) &&
             common::windows_syntax.is_separator(rest[1])) {
    rest.remove_prefix(2);
    share = true;
  }
  const std::vector<std::wstring_view> names = names_of(rest);
  if (share) {
    return names.size() <= 2;
  }
  return names.size() == 1 && common::is_drive(names[0]);
}

bool is_volume_root(HANDLE dir, const std::wstring& spelled) {
  std::wstring full = ask_path([&](wchar_t* buffer, DWORD size) {
    return ::GetFinalPathNameByHandleW(dir, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  if (full.empty()) {
    full = full_path_of(spelled).value_or(std::wstring());
  }
  // Where neither source gives a path, the answer is no root.
  return !full.empty() && is_volume_root_path(full);
}

}  // namespace morvastel::platform::win32
