#include "platform/win32/config_input.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/win32/held_dir.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {
namespace {

class win32_input_file final : public input_file {
 public:
  win32_input_file(owned_handle handle, std::optional<common::file_identity> id, std::uint64_t size)
      : handle_(std::move(handle)), id_(id), size_(size) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    const auto wanted =
        static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (::ReadFile(handle_.get(), buffer, wanted, &got, nullptr) == 0) {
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
  // deleted; the identity keeps the preview from showing it as deleted. None where the handle
  // cannot be asked (a device).
  std::optional<common::file_identity> identity() const override {
    return id_;
  }
  std::uint64_t size_hint() const override {
    return size_;
  }

 private:
  owned_handle handle_;
  std::optional<common::file_identity> id_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<input_file> open_config_input(const std::string& path) {
  // No delete sharing: while the program holds the file, nobody (the deletion pass
  // included) can delete or rename it.
  owned_handle handle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool queried = ::GetFileInformationByHandle(handle.get(), &info) != 0;
  // Where the handle tells nothing, the path says whether it is a directory.
  const DWORD attributes = queried ? info.dwFileAttributes : ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return nullptr;
  }
  const std::uint64_t size = queried && ::GetFileType(handle.get()) == FILE_TYPE_DISK
                                 ? (std::uint64_t{info.nFileSizeHigh} << 32U) | info.nFileSizeLow
                                 : 0;
  std::optional<common::file_identity> id;
  if (queried) {
    id = identity_from(info);
  }
  return std::make_unique<win32_input_file>(std::move(handle), id, size);
}

}  // namespace morvastel::platform::win32
