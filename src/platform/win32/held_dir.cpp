#include "platform/win32/held_dir.hpp"

#include "platform/win32/exact_path.hpp"
#include "platform/win32/identity_queries.hpp"
#include "platform/win32/ntdll.hpp"

namespace morvastel::platform::win32 {
namespace {

bool is_real_directory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Listing access, not attributes alone: only a handle that may read the directory takes part
// in the sharing checks, so only such a handle keeps others from renaming it. Reading and
// writing are shared, so that files come and go in it as usual; deletion, which a rename of
// the directory needs, is not.
owned_handle open_to_hold(const std::wstring& path, DWORD flags) {
  return owned_handle(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// What a held directory's check asks of its handle.
struct dir_facts {
  DWORD attributes;
  common::dir_identity id;
};

// By the query that also asks the volume.
std::optional<dir_facts> facts_with_volume(HANDLE h, const host_traits& host) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(h, &info) == 0) {
    return std::nullopt;
  }
  return dir_facts{info.dwFileAttributes, dir_identity_from(info, host)};
}

// On the volume `volume`, by the cheap queries; by the costly one where they fail.
std::optional<dir_facts> facts_on(HANDLE h, std::uint32_t volume, const host_traits& host) {
  FILE_BASIC_INFO basic{};
  const std::optional<std::uint64_t> index = file_index_of(h);
  if (index && ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0) {
    common::dir_identity id;
    id.id = {volume, *index};
    id.birth = birth_of(static_cast<std::uint64_t>(basic.CreationTime.QuadPart), host);
    return dir_facts{basic.FileAttributes, id};
  }
  return facts_with_volume(h, host);
}

bool is_expected(const std::optional<common::dir_identity>& expected,
                 const common::dir_identity& now) {
  return !expected || expected->same_directory(now);
}

}  // namespace

held_dir open_start_dir(const std::wstring& path,
                        const std::optional<common::dir_identity>& expected,
                        const host_traits& host) {
  owned_handle h = open_to_hold(with_separator(path), 0);
  if (!h.valid()) {
    return {};
  }
  const std::optional<dir_facts> facts = facts_with_volume(h.get(), host);
  if (!facts || (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      !is_expected(expected, facts->id)) {
    return {};
  }
  return {std::move(h), facts->id};
}

held_dir open_dir_below(const std::wstring& path, std::uint32_t volume,
                        const std::optional<common::dir_identity>& expected,
                        const host_traits& host) {
  owned_handle h = open_to_hold(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!h.valid()) {
    return {};
  }
  const std::optional<dir_facts> facts = facts_on(h.get(), volume, host);
  if (!facts || !is_real_directory(facts->attributes)) {
    return {};
  }
  // Asked of the path only now that the directory is held: the path can no longer be made to
  // lead elsewhere in between.
  if (host.open_follows_reparse_points && !is_real_directory(::GetFileAttributesW(path.c_str()))) {
    return {};
  }
  if (!is_expected(expected, facts->id)) {
    return {};
  }
  return {std::move(h), facts->id};
}

}  // namespace morvastel::platform::win32
