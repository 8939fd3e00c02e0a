#include "platform/win32/path_links.hpp"

#include <cstring>
#include <string_view>
#include <vector>

#include "common/link_walk.hpp"
#include "platform/win32/identity_queries.hpp"
#include "platform/win32/ntdll.hpp"
#include "platform/win32/owned_handle.hpp"
#include "platform/win32/windows_api.hpp"

#include <winioctl.h>

namespace morvastel::platform::win32 {
namespace {

// What a symbolic link or junction leads to, as a path the walk goes on with; empty where it
// cannot be read. The print name is the path as the user gave it ("C:\real", "..\real");
// without one, the substitute name, its NT prefix "\??\" written as "\\?\".
std::wstring reparse_target(HANDLE h, DWORD tag) {
  std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (::DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                        static_cast<DWORD>(buffer.size()), &got, nullptr) == 0 ||
      got < sizeof(reparse_header)) {
    return {};
  }
  reparse_header header{};
  std::memcpy(&header, buffer.data(), sizeof header);
  if (header.tag != tag) {
    return {};
  }
  const std::size_t names = sizeof header + (tag == IO_REPARSE_TAG_SYMLINK ? sizeof(ULONG) : 0);
  const auto name = [&](WORD offset, WORD length) {
    if (names + offset + length > got) {
      return std::wstring();
    }
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer.data() + names + offset, text.size() * sizeof(wchar_t));
    return text;
  };
  if (std::wstring print = name(header.print_offset, header.print_length); !print.empty()) {
    return print;
  }
  std::wstring substitute = name(header.substitute_offset, header.substitute_length);
  if (substitute.starts_with(L"\\??\\")) {
    substitute[1] = L'\\';
  }
  return substitute;
}

using answer = common::link_answer<wchar_t>;

answer ask_entry(const std::wstring& prefix) {
  // The attributes first, the cheap question: most names are no reparse point.
  const DWORD attributes = ::GetFileAttributesW(prefix.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return answer{};
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return answer{answer::kind::other};
  }
  const owned_handle h(::CreateFileW(
      prefix.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!h.valid() || ::GetFileInformationByHandle(h.get(), &info) == 0 ||
      ::GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag) == 0) {
    return answer{};
  }
  if (!IsReparseTagNameSurrogate(tag.ReparseTag)) {
    return answer{answer::kind::other};
  }
  const bool followed =
      tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
  return answer{answer::kind::link, identity_from(info),
                followed ? reparse_target(h.get(), tag.ReparseTag) : std::wstring()};
}

}  // namespace

std::vector<common::file_identity> reparse_points_on_path(const std::wstring& path) {
  return common::walk_links(std::wstring_view(path), common::windows_syntax, ask_entry).links;
}

}  // namespace morvastel::platform::win32
