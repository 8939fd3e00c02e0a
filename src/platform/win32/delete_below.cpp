#include "platform/win32/delete_below.hpp"

#include <optional>

#include "platform/win32/find_files.hpp"
#include "platform/win32/ntdll.hpp"
#include "platform/win32/owned_handle.hpp"

namespace morvastel::platform::win32 {
namespace {

// What the directory open as `dir` lists under `name` exactly, asked through a handle of its
// own: a directory handle takes the name to look for at its first query only, on Windows as
// under wine, and answers every later one by that first name.
std::optional<named_entry> listed_now(HANDLE dir, std::wstring_view name) {
  // No name, relative to the directory: the directory itself, opened again.
  counted_wide none{0, 0, L""};
  object_attributes attributes{sizeof(object_attributes), dir, &none, 0, nullptr, nullptr};
  io_status status{};
  HANDLE again = nullptr;
  if (ntdll().open_file(&again, FILE_LIST_DIRECTORY | SYNCHRONIZE, &attributes, &status,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        file_directory_file | file_synchronous_io_nonalert) < 0) {
    return std::nullopt;
  }
  const owned_handle held(again);
  return entry_named(held.get(), name);
}

// Whether the file open as `file` is the one the listing found as `name`.
bool is_listed_file(HANDLE dir, HANDLE file, std::wstring_view name, std::uint64_t listed_id) {
  const std::optional<std::uint64_t> id = file_index_of(file);
  if (!id) {
    return false;
  }
  if (listed_id != 0) {
    return *id == listed_id;
  }
  // The entry of that very name, asked after the open: while the handle holds the file, a
  // name that is the file's own now was no other file's when it opened.
  const std::optional<named_entry> named = listed_now(dir, name);
  return named && named->id == *id;
}

}  // namespace

std::optional<LONG> open_for_deletion_below(HANDLE dir, std::wstring_view name, ACCESS_MASK access,
                                            ULONG options, HANDLE& file) {
  const nt_open_file open = ntdll().open_file;
  std::optional<counted_wide> wide = counted(name);
  if (open == nullptr || name.empty() || !wide) {
    return std::nullopt;
  }
  // Not OBJ_CASE_INSENSITIVE: the name as the walk listed it, where the system lets the case
  // count. Where it does not (Windows by default, and wine for a name that is gone), the
  // checked deletion tells the file from its twin.
  object_attributes attributes{sizeof(object_attributes), dir, &*wide, 0, nullptr, nullptr};
  io_status status{};
  return open(
      &file, access | SYNCHRONIZE, &attributes, &status,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      file_non_directory_file | file_open_reparse_point | file_synchronous_io_nonalert | options);
}

void delete_below(HANDLE dir, std::wstring_view name, std::uint64_t listed_id) {
  const nt_file_information set = ntdll().set_information_file;
  HANDLE file = nullptr;
  // Without delete-on-close, which no later call could take back: the disposition is set once
  // the file is known to be the listed one.
  const std::optional<LONG> opened =
      set == nullptr ? std::nullopt
                     : open_for_deletion_below(dir, name, DELETE | FILE_READ_ATTRIBUTES, 0, file);
  if (!opened || *opened < 0) {
    return;
  }
  if (is_listed_file(dir, file, name, listed_id)) {
    io_status status{};
    BOOLEAN remove = TRUE;
    set(file, &status, &remove, sizeof remove, file_disposition_information);
  }
  ::CloseHandle(file);
}

void delete_below_unchecked(HANDLE dir, std::wstring_view name) {
  HANDLE file = nullptr;
  // Gone when the handle closes.
  const std::optional<LONG> opened =
      open_for_deletion_below(dir, name, DELETE, file_delete_on_close, file);
  if (opened && *opened >= 0) {
    ::CloseHandle(file);
  }
}

}  // namespace morvastel::platform::win32
