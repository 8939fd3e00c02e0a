#include "platform/win32/held_dir.hpp"

#include "platform/win32/exact_path.hpp"
#include "platform/win32/ntdll.hpp"
#include "platform/win32/under_wine.hpp"

namespace morvastel::platform::win32 {
namespace {

bool is_real_directory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Attributes only: the file may be open, even without any sharing, and still be asked.
owned_handle open_to_identify(const std::wstring& path, bool follow_links) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? DWORD{0} : DWORD{FILE_FLAG_OPEN_REPARSE_POINT});
  return owned_handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, flags, nullptr));
}

std::uint64_t birth_of(std::uint64_t created) {
  // Under wine the creation time moves with every change to the directory's entries: taken
  // for a birth, it would refuse a directory that merely had a file added or moved out.
  return under_wine() ? 0 : created;
}

// What a held directory's check asks of its handle.
struct dir_facts {
  DWORD attributes;
  common::dir_identity id;
};

// On the volume `volume` where it is known, by the cheap queries; otherwise by the one that
// also asks the volume.
std::optional<dir_facts> facts_of(HANDLE h, std::optional<std::uint32_t> volume) {
  if (volume) {
    FILE_BASIC_INFO basic{};
    const std::optional<std::uint64_t> index = file_index_of(h);
    if (index && ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0) {
      common::dir_identity id;
      id.id = {*volume, *index};
      id.birth = birth_of(static_cast<std::uint64_t>(basic.CreationTime.QuadPart));
      return dir_facts{basic.FileAttributes, id};
    }
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(h, &info) == 0) {
    return std::nullopt;
  }
  return dir_facts{info.dwFileAttributes, dir_identity_from(info)};
}

}  // namespace

common::file_identity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow};
}

common::dir_identity dir_identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
  common::dir_identity id;
  id.id = identity_from(info);
  id.birth = birth_of((std::uint64_t{info.ftCreationTime.dwHighDateTime} << 32U) |
                      info.ftCreationTime.dwLowDateTime);
  return id;
}

std::optional<common::file_identity> identity_of_path(const std::wstring& path, bool follow_links,
                                                      std::optional<std::uint32_t> volume) {
  const owned_handle h = open_to_identify(path, follow_links);
  if (!h.valid()) {
    return std::nullopt;
  }
  if (volume) {
    if (const std::optional<std::uint64_t> index = file_index_of(h.get())) {
      return common::file_identity{*volume, *index};
    }
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(h.get(), &info) == 0) {
    return std::nullopt;
  }
  return identity_from(info);
}

std::optional<entry_facts> entry_facts_of_path(const std::wstring& path) {
  const owned_handle h = open_to_identify(path, false);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.valid() || ::GetFileInformationByHandle(h.get(), &info) == 0) {
    return std::nullopt;
  }
  return entry_facts{identity_from(info),
                     (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
}

held_dir open_held_dir(const std::wstring& path, bool is_start,
                       const std::optional<common::dir_identity>& expected,
                       std::optional<std::uint32_t> volume) {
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
  // Below the start, on the start's volume: no reparse point is ever crossed. The start
  // itself is asked its volume.
  if (!is_start && expected) {
    volume = static_cast<std::uint32_t>(expected->id.device);
  }
  const std::optional<dir_facts> facts = facts_of(h.get(), is_start ? std::nullopt : volume);
  if (!facts || (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {};
  }
  // Asked of the path only now that the directory is held: the path can no longer be made
  // to lead elsewhere in between.
  if (!is_start && (!is_real_directory(facts->attributes) ||
                    !is_real_directory(::GetFileAttributesW(path.c_str())))) {
    return {};
  }
  if (expected && !expected->same_directory(facts->id)) {
    return {};
  }
  return {std::move(h), facts->id};
}

}  // namespace morvastel::platform::win32
