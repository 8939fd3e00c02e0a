// The Windows file system through the ANSI calls. Windows lists a directory by its path, so
// the directory handles of the interface are only tokens here and every call takes the full
// path. Windows itself refuses to delete a file held open without delete sharing (the
// configuration) and the running image, so neither is recognised by identity here.
#include "platform/win32/windows_api.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "common/path_syntax.hpp"
#include "platform/disk_interface.hpp"

namespace morvastel::platform {
namespace {

// What a listed directory is opened as: any value but no_dir, since nothing is held open.
constexpr disk_interface::dir_handle listed_by_path = 0;

entry_kind kind_from_attributes(DWORD attributes) {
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

// The listing pattern: the directory joined with "*", with the walk's own joining rule.
std::string listing_pattern(const std::string& dir) {
  std::string pattern = dir;
  if (common::windows_syntax.needs_separator_after(pattern)) {
    pattern.push_back(common::windows_syntax.separator);
  }
  pattern.push_back('*');
  return pattern;
}

class win32_input_file final : public input_file {
 public:
  win32_input_file(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
  ~win32_input_file() override {
    ::CloseHandle(handle_);
  }
  win32_input_file(const win32_input_file&) = delete;
  win32_input_file& operator=(const win32_input_file&) = delete;

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    const auto wanted =
        static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (::ReadFile(handle_, buffer, wanted, &got, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      // A pipe whose writer has gone has simply ended.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
        return 0;
      }
      return std::nullopt;
    }
    return got;
  }
  // The open handle, shared for reading and writing only, already keeps the file from being
  // deleted: there is nothing to tell the deletion pass.
  std::optional<common::file_identity> identity() const override {
    return std::nullopt;
  }
  std::uint64_t size_hint() const override {
    return size_;
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
};

class win32_disk final : public disk_interface {
 public:
  dir_handle open_dir(dir_handle /*parent*/, const std::string& /*path*/,
                      std::string_view /*name*/) override {
    return listed_by_path;
  }

  dir_handle open_start(const common::file_list& /*list*/) override {
    return listed_by_path;
  }

  std::optional<common::dir_identity> identify_dir(dir_handle /*dir*/) override {
    return std::nullopt;
  }

  void read_dir(dir_handle /*dir*/, const std::string& path, dir_listing& out) override {
    const std::string pattern = listing_pattern(path);
    WIN32_FIND_DATAA found{};
    const HANDLE listing = ::FindFirstFileA(pattern.c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
      return;  // no directory, no access or a path too long: no names
    }
    do {
      out.add(found.cFileName, kind_from_attributes(found.dwFileAttributes), 0);
    } while (::FindNextFileA(listing, &found) != 0);
    ::FindClose(listing);
  }

  void close_dir(dir_handle /*dir*/) override {}

  entry_kind query_kind(dir_handle /*parent*/, const std::string& path,
                        std::string_view /*name*/) override {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return entry_kind::other;
    }
    return kind_from_attributes(attributes);
  }

  void delete_file(const common::file_list& list, const common::file_entry& entry) override {
    ::DeleteFileA(path_of(list, entry).c_str());
  }

  // Windows itself keeps the open configuration file and the running image from being
  // deleted, so neither needs to be recognised by identity.
  std::optional<common::file_identity> identity_at(const common::file_list& /*list*/,
                                                   const common::file_entry& /*entry*/) override {
    return std::nullopt;
  }
  std::optional<common::file_identity> identity_of(const std::string& /*path*/) override {
    return std::nullopt;
  }

  std::unique_ptr<input_file> open_input(const std::string& path) override {
    // No delete sharing: while the program holds the file, nobody (the deletion pass
    // included) can delete or rename it.
    const HANDLE handle =
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      ::CloseHandle(handle);
      return nullptr;
    }
    const std::uint64_t size = ::GetFileType(handle) == FILE_TYPE_DISK
                                   ? (std::uint64_t{info.nFileSizeHigh} << 32U) | info.nFileSizeLow
                                   : 0;
    return std::make_unique<win32_input_file>(handle, size);
  }

 private:
  // The entry's full path. Deletions come directory by directory, so the directory's path is
  // composed once for all its entries.
  const std::string& path_of(const common::file_list& list, const common::file_entry& entry) {
    if (list.serial() != dir_serial_ || entry.dir() != dir_) {
      dir_path_ = list.dir_path(entry.dir());
      dir_serial_ = list.serial();
      dir_ = entry.dir();
    }
    path_.assign(dir_path_);
    common::append_name(path_, entry.name(), list.syntax());
    return path_;
  }

  std::uint64_t dir_serial_{};
  std::uint32_t dir_{};
  std::string dir_path_;
  std::string path_;
};

}  // namespace

std::unique_ptr<disk_interface> make_native_disk() {
  return std::make_unique<win32_disk>();
}

}  // namespace morvastel::platform
