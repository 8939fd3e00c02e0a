#include "platform/win32/held_dir.hpp"

#include "platform/win32/exact_path.hpp"
#include "platform/win32/under_wine.hpp"

namespace morvastel::platform::win32 {
namespace {

bool is_real_directory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

common::file_identity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow};
}

common::dir_identity dir_identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
  common::dir_identity id;
  id.id = identity_from(info);
  // Under wine the creation time moves with every change to the directory's entries: taken
  // for a birth, it would refuse a directory that merely had a file added or moved out.
  if (!under_wine()) {
    id.birth = (std::uint64_t{info.ftCreationTime.dwHighDateTime} << 32U) |
               info.ftCreationTime.dwLowDateTime;
  }
  return id;
}

std::optional<common::file_identity> identity_of_path(const std::wstring& path, bool follow_links) {
  // Attributes only: the file may be open, even without any sharing, and still be asked.
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? DWORD{0} : DWORD{FILE_FLAG_OPEN_REPARSE_POINT});
  const owned_handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, flags, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.valid() || ::GetFileInformationByHandle(h.get(), &info) == 0) {
    return std::nullopt;
  }
  return identity_from(info);
}

held_dir open_held_dir(const std::wstring& path, bool is_start,
                       const std::optional<common::dir_identity>& expected) {
  // Listing access, not attributes alone: only a handle that may read the directory takes
  // part in the sharing checks, so only such a handle keeps others from renaming it.
  // Reading and writing are shared, so that files come and go in it as usual; deletion,
  // which a rename of the directory needs, is not.
  const std::wstring opened = is_start ? with_separator(path) : path;
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (is_start ? DWORD{0} : DWORD{FILE_FLAG_OPEN_REPARSE_POINT});
  owned_handle h(::CreateFileW(opened.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags,
                               nullptr));
  if (!h.valid()) {
    return {};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(h.get(), &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {};
  }
  // Asked of the path only now that the directory is held: the path can no longer be made
  // to lead elsewhere in between.
  if (!is_start && (!is_real_directory(info.dwFileAttributes) ||
                    !is_real_directory(::GetFileAttributesW(path.c_str())))) {
    return {};
  }
  const common::dir_identity id = dir_identity_from(info);
  if (expected && !expected->same_directory(id)) {
    return {};
  }
  return {std::move(h), id};
}

}  // namespace morvastel::platform::win32
