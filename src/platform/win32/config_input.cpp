#include "platform/win32/config_input.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/text_form.hpp"
#include "platform/win32/code_page.hpp"
#include "platform/win32/identity_queries.hpp"
#include "platform/win32/owned_handle.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {
namespace {

// The system's legacy ANSI code page, which the process's own is not where the manifest made
// it UTF-8; 0 where it cannot be had.
UINT system_ansi_code_page() {
  constexpr LCTYPE query = LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER;
  DWORD code_page = 0;
  auto* const answer = reinterpret_cast<LPWSTR>(&code_page);
  constexpr int answer_size = sizeof code_page / sizeof(wchar_t);
  // Wine knows no system locale by that name, only by its number.
  if (::GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT, query, answer, answer_size) == 0 &&
      ::GetLocaleInfoW(::GetSystemDefaultLCID(), query, answer, answer_size) == 0) {
    return 0;
  }
  return code_page;
}

bool is_utf8(std::string_view text) {
  return text.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

// `text` from `code_page` to UTF-8; false where it does not convert.
bool to_utf8(UINT code_page, std::string& text) {
  const int units =
      ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) {
    return false;
  }
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        units);
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) {
    return false;
  }
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, converted.data(), bytes, nullptr, nullptr);
  text = std::move(converted);
  return true;
}

class win32_input_file final : public input_file {
 public:
  win32_input_file(owned_handle handle, std::optional<common::file_identity> id, std::uint64_t size)
      : handle_(std::move(handle)), id_(id), size_(size) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    if (!in_memory_) {
      return read_file(buffer, size);
    }
    const std::size_t n = std::min(size, text_.size() - served_);
    if (n == 0 && cut_short_) {
      return std::nullopt;
    }
    std::memcpy(buffer, text_.data() + served_, n);
    served_ += n;
    return n;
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
  // Without the manifest's UTF-8, names are matched in the system's code page: a character
  // it cannot spell exactly would otherwise be a look-alike, or a "?", and match another name.
  bool to_name_bytes(std::string& text) const override {
    if (code_page_is_utf8() || text.empty()) {
      return true;
    }
    const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                            static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0) {
      return false;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          wide.data(), units);
    std::string bytes;
    if (!narrow(wide, bytes)) {
      return false;
    }
    text = std::move(bytes);
    return true;
  }

  // The program matches UTF-8 names, but an older editor saves the file in the system's
  // legacy code page: such a file (no valid UTF-8 up to its Ctrl-Z end) is read converted, so
  // that its lines match the names they spell. A keep list read unconverted would match none
  // of its names outside ASCII and delete what it keeps.
  void read_as_utf8() {
    std::array<char, 4096> block{};
    for (;;) {
      const std::optional<std::size_t> n = read_file(block.data(), block.size());
      if (!n) {
        cut_short_ = true;  // what was read is served, then the failure
        break;
      }
      if (*n == 0) {
        break;
      }
      text_.append(block.data(), *n);
    }
    in_memory_ = true;
    // A mark says what the file is, whatever follows it: UTF-8 (a line of other bytes then
    // matches nothing, and the rest keeps its meaning) or UTF-16, which the configuration's
    // reader decodes. Neither is served converted. A Ctrl-Z is judged in the text, where
    // UTF-16's units may hold its byte.
    if (cut_short_ || common::text_form_of(text_, true)->form != common::text_form::bytes) {
      return;
    }
    const std::string_view read = std::string_view(text_).substr(0, text_.find('\x1A'));
    if (is_utf8(read)) {
      return;
    }
    const UINT legacy = system_ansi_code_page();
    if (legacy != 0 && legacy != CP_UTF8) {
      to_utf8(legacy, text_);
    }
  }

 private:
  std::optional<std::size_t> read_file(char* buffer, std::size_t size) {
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

  owned_handle handle_;
  std::optional<common::file_identity> id_;
  std::uint64_t size_;
  bool in_memory_{};
  bool cut_short_{};
  std::string text_;
  std::size_t served_{};
};

}  // namespace

std::unique_ptr<input_file> open_config_input(const std::wstring& path, config_hold hold) {
  // Without delete sharing, while the program holds the file nobody (the deletion pass
  // included) can delete or rename it.
  const DWORD sharing =
      FILE_SHARE_READ | FILE_SHARE_WRITE | (hold == config_hold::shared ? FILE_SHARE_DELETE : 0);
  owned_handle handle(::CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool queried = ::GetFileInformationByHandle(handle.get(), &info) != 0;
  // Where the handle tells nothing, the path says whether it is a directory.
  const DWORD attributes = queried ? info.dwFileAttributes : ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return nullptr;
  }
  const bool disk_file = queried && ::GetFileType(handle.get()) == FILE_TYPE_DISK;
  const std::uint64_t size =
      disk_file ? (std::uint64_t{info.nFileSizeHigh} << 32U) | info.nFileSizeLow : 0;
  std::optional<common::file_identity> id;
  if (queried) {
    id = identity_from(info);
  }
  auto file = std::make_unique<win32_input_file>(std::move(handle), id, size);
  if (disk_file && code_page_is_utf8()) {
    file->read_as_utf8();
  }
  return file;
}

}  // namespace morvastel::platform::win32
