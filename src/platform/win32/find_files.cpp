#include "platform/win32/find_files.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/win32/code_page.hpp"
#include "platform/win32/exact_path.hpp"
#include "platform/win32/ntdll.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

entry_kind kind_of_attributes(std::uint32_t attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return entry_kind::other;
  }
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

// Whether a listing through a handle failed because the system or the file system does not
// take the call, rather than for a reason of this directory's.
bool is_refusal(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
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
    const entry_kind kind = kind_of_attributes(found.dwFileAttributes);
    if (narrow(wide, bytes)) {
      out.add(bytes, kind, 0);
    } else {
      out.add(bytes, kind, 0, native_of(wide));
    }
  } while (::FindNextFileW(listing, &found) != 0);
  ::FindClose(listing);
  return find_result::listed;
}

find_result list_handle(HANDLE dir, dir_listing& out, std::vector<listed_file>* files) {
  // The records hold 64-bit fields: the buffer is aligned for them.
  constexpr DWORD size = 64 * 1024;
  thread_local std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t));
  std::string bytes;
  for (FILE_INFO_BY_HANDLE_CLASS level = FileIdBothDirectoryRestartInfo;;
       level = FileIdBothDirectoryInfo) {
    if (::GetFileInformationByHandleEx(dir, level, buffer.data(), size) == 0) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_FILES) {
        return find_result::listed;
      }
      if (level == FileIdBothDirectoryRestartInfo && is_refusal(error)) {
        return find_result::refused;
      }
      return find_result::failed;  // what was listed stays: the rest is unknown
    }
    const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      const std::wstring_view wide(info->FileName, info->FileNameLength / sizeof(wchar_t));
      const entry_kind kind = kind_of_attributes(info->FileAttributes);
      const auto id = static_cast<std::uint64_t>(info->FileId.QuadPart);
      if (files != nullptr && kind != entry_kind::directory) {
        files->push_back({id, static_cast<std::uint64_t>(info->EndOfFile.QuadPart),
                          info->FileAttributes, form_of_name(wide),
                          static_cast<std::uint16_t>(wide.size())});
      }
      if (narrow(wide, bytes)) {
        out.add(bytes, kind, id);
      } else {
        out.add(bytes, kind, id, native_of(wide));
      }
      if (info->NextEntryOffset == 0) {
        break;
      }
      at += info->NextEntryOffset;
    }
  }
}

namespace {

// A name the query would take for a pattern rather than for itself.
bool has_wildcard(std::wstring_view name) {
  return name.find_first_of(L"*?<>\"") != std::wstring_view::npos;
}

}  // namespace

std::optional<named_entry> entry_named(HANDLE dir, std::wstring_view name) {
  // The directory query that takes a name to look for, which the Win32 calls take only with a
  // path to open.
  const nt_query_directory_file query = ntdll().query_directory_file;
  std::optional<counted_wide> mask = counted(name);
  if (query == nullptr || name.empty() || has_wildcard(name) || !mask) {
    return std::nullopt;
  }
  // Room for one record with a name of the longest length a component may have.
  std::array<std::uint64_t, 160> buffer{};
  io_status status{};
  // From the start, with this name: a handle that was listed before has moved on.
  if (query(dir, nullptr, nullptr, nullptr, &status, buffer.data(), sizeof buffer,
            file_id_both_directory_information, TRUE, &*mask, TRUE) < 0) {
    return std::nullopt;
  }
  const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data());
  // A system that keeps the pattern of a handle's first listing answers another name: no
  // answer then, as where the name matched another in case only.
  if (std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)) != name) {
    return std::nullopt;
  }
  return named_entry{static_cast<std::uint64_t>(info->FileId.QuadPart), info->FileAttributes};
}

bool dir_finder::probe(HANDLE start) {
  // One read of a few entries tells: the walk lists the start in full, and a listing costs
  // a status query of every entry under wine.
  if (by_handle_) {
    std::array<std::uint64_t, 512> buffer{};  // aligned for the records' 64-bit fields
    by_handle_ = ::GetFileInformationByHandleEx(start, FileIdBothDirectoryRestartInfo,
                                                buffer.data(), sizeof buffer) != 0 ||
                 !is_refusal(::GetLastError());
  }
  return by_handle_;
}

void dir_finder::list(HANDLE handle, const std::wstring& dir, dir_listing& out,
                      std::vector<listed_file>* files) {
  if (by_handle_) {
    if (list_handle(handle, out, files) != find_result::refused) {
      return;
    }
    by_handle_ = false;
  }
  if (find_names(dir, call_, out) != find_result::refused) {
    return;
  }
  // Refused for a reason of its own only where the older call fails as well.
  if (find_names(dir, find_call::classic, out) == find_result::listed) {
    call_ = find_call::classic;
  }
}

}  // namespace morvastel::platform::win32
