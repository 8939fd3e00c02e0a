#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk_interface.hpp"
#include "platform/win32/exact_path.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// The two ways of listing a directory, which must give the same names in the same order.
enum class find_call : std::uint8_t {
  // FindFirstFileExW without short names and with larger reads: from Windows 7 on.
  basic_large_fetch,
  // FindFirstFileW: every version.
  classic,
};

enum class find_result : std::uint8_t {
  listed,   // every name is in the listing
  refused,  // the system does not take the call (basic_large_fetch before Windows 7)
  failed,   // no directory, no access, a path too long: nothing listed
};

// What the attributes of a listed or queried name say of it; `other` where the query failed
// (INVALID_FILE_ATTRIBUTES).
entry_kind kind_of_attributes(std::uint32_t attributes);

// Adds the names of the directory `dir` (a path in plain or exact form) to `out`, "." and ".."
// included, with the kind their attributes give: each name as the bytes of the code page
// (code_page.hpp), with its wide name as its native name where those bytes do not spell it.
find_result find_names(const std::wstring& dir, find_call call, dir_listing& out);

// What a listing through a handle tells of each file or link beside its name: all that the
// attributes query of the entry would.
struct listed_file {
  std::uint64_t id;
  std::uint64_t bytes;
  std::uint32_t attributes;
  name_form form;           // what path parsing does to its name
  std::uint16_t name_size;  // the name's length in UTF-16 code units
};

// Adds the names of the directory open as `dir` (with listing access) to `out`, as find_names
// does, each with its file id, through the handle itself: no second open by path; and where
// `files` is given, what the listing tells of each entry that is no directory to it. Refused
// where the system or the file system does not take the call (before Vista, some
// redirectors); `out` is then as it was.
find_result list_handle(HANDLE dir, dir_listing& out, std::vector<listed_file>* files = nullptr);

// What the directory open as `dir` lists now under the name `name` exactly, asked of that name
// alone: its file id and attributes. Nothing where no entry has that very name (a name that
// differs in case only is another), or the system does not take the question.
struct named_entry {
  std::uint64_t id;
  std::uint32_t attributes;
};
std::optional<named_entry> entry_named(HANDLE dir, std::wstring_view name);

// Lists through the directory's handle for as long as the system takes it, and otherwise by
// its path with the faster find call for as long as the system takes that.
class dir_finder {
 public:
  // The listing into `out`, and what it tells of the files to `files` where given. Only the
  // listing through the handle gives file ids: by the path, each entry's id is 0, which the
  // guard and the deletion take for one that must be asked about.
  void list(HANDLE handle, const std::wstring& dir, dir_listing& out,
            std::vector<listed_file>* files = nullptr);
  // Tries the listing through the handle of the walk's start once, before anything is listed,
  // so that every listing of the walk is known to give file ids or not; whether they do.
  bool probe(HANDLE start);

 private:
  bool by_handle_{true};
  find_call call_{find_call::basic_large_fetch};
};

}  // namespace morvastel::platform::win32
