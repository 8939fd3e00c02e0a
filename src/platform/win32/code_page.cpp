#include "platform/win32/code_page.hpp"

#include <cstring>

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {
namespace {

// The program's directory, where its bytes are not its spelling.
struct program_directory {
  std::string bytes;
  std::wstring wide;
};

program_directory& noted_directory() {
  static program_directory noted;
  return noted;
}

}  // namespace

bool code_page_is_utf8() {
  static const bool utf8 = ::GetACP() == CP_UTF8;
  return utf8;
}

bool widen(std::string_view bytes, std::wstring& out) {
  out.clear();
  if (bytes.empty()) {
    return true;
  }
  // Each byte gives at most one UTF-16 unit.
  out.resize(bytes.size());
  const int n = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), out.data(),
                                      static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return n > 0;
}

bool narrow(std::wstring_view wide, std::string& out) {
  out.clear();
  if (wide.empty()) {
    return true;
  }
  // UTF-8 takes up to three bytes for one UTF-16 unit, a double-byte code page two. Under
  // UTF-8 Windows takes no flag but WC_ERR_INVALID_CHARS: a lone surrogate becomes U+FFFD,
  // which the check below tells from the name.
  out.resize(wide.size() * 3);
  const DWORD flags = code_page_is_utf8() ? 0 : WC_NO_BEST_FIT_CHARS;
  const int n = ::WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()),
                                      out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (n <= 0) {
    return false;
  }
  thread_local std::wstring back;
  return widen(out, back) && back == wide;
}

std::string native_of(std::wstring_view wide) {
  std::string native(wide.size() * sizeof(wchar_t), '\0');
  std::memcpy(native.data(), wide.data(), native.size());
  return native;
}

std::wstring wide_of_native(std::string_view native) {
  std::wstring wide(native.size() / sizeof(wchar_t), L'\0');
  std::memcpy(wide.data(), native.data(), wide.size() * sizeof(wchar_t));
  return wide;
}

bool wide_name(const common::file_list& list, std::string_view listed, std::wstring& out) {
  const std::string_view native = list.native_name(listed);
  if (!native.empty()) {
    out = wide_of_native(native);
    return true;
  }
  return widen(listed, out);
}

const common::lead_bytes* ansi_lead_bytes() {
  static const common::lead_bytes* const table = [] {
    static common::lead_bytes lead;
    CPINFO info{};
    if (code_page_is_utf8() || ::GetCPInfo(CP_ACP, &info) == 0 || info.MaxCharSize != 2) {
      return static_cast<const common::lead_bytes*>(nullptr);
    }
    // Pairs of bounds, ended by a pair of zeros.
    for (std::size_t i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
      for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) {
        lead.lead[b] = true;
      }
    }
    return static_cast<const common::lead_bytes*>(&lead);
  }();
  return table;
}

void note_program_directory(std::string_view bytes, std::wstring_view wide) {
  noted_directory() = {std::string(bytes), std::wstring(wide)};
}

bool widen_path(std::string_view bytes, std::wstring& out) {
  const program_directory& noted = noted_directory();
  if (noted.bytes.empty() || !bytes.starts_with(noted.bytes)) {
    return widen(bytes, out);
  }
  std::wstring rest;
  if (!widen(bytes.substr(noted.bytes.size()), rest)) {
    return false;
  }
  out = noted.wide + rest;
  return true;
}

}  // namespace morvastel::platform::win32
