#include "platform/win32/exact_path.hpp"

#include <array>
#include <cctype>
#include <vector>

#include "common/path_syntax.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {
namespace {

constexpr std::string_view exact_prefix = R"(\\?\)";

bool is_forbidden(unsigned char c) {
  constexpr std::string_view forbidden = "<>:\"/\\|?*";
  return c < 0x20 || forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// Whether parsing takes `name` for a device: its part before the first dot, blanks at its end
// dropped, is a device's name in any case. Windows 11 takes fewer names so; the older rule
// holds for every version.
bool is_device_name(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') {
    base.remove_suffix(1);
  }
  constexpr std::size_t longest = 7;  // CONOUT$
  if (base.size() > longest) {
    return false;
  }
  std::array<char, longest> upper{};
  for (std::size_t i = 0; i < base.size(); ++i) {
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[i])));
  }
  const std::string_view b(upper.data(), base.size());
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (b == device) {
      return true;
    }
  }
  if (b.size() != 4 || (b.substr(0, 3) != "COM" && b.substr(0, 3) != "LPT")) {
    return false;
  }
  // A digit, or the superscript one, two or three of the ANSI code page.
  const char n = b[3];
  return (n >= '0' && n <= '9') || n == '\xB9' || n == '\xB2' || n == '\xB3';
}

std::optional<std::string> full_path_of(const std::string& path) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const auto size = static_cast<DWORD>(buffer.size());
    const DWORD n = ::GetFullPathNameA(path.c_str(), size, buffer.data(), nullptr);
    if (n == 0) {
      return std::nullopt;
    }
    if (n < size) {
      return std::string(buffer.data(), n);
    }
    buffer.resize(n);  // n counts the terminator when the buffer was too small
  }
}

}  // namespace

std::string with_separator(std::string dir) {
  if (common::windows_syntax.needs_separator_after(dir)) {
    dir.push_back(common::windows_syntax.separator);
  }
  return dir;
}

name_form form_of_name(std::string_view name, unsigned code_page) {
  if (name.empty() || name == "." || name == "..") {
    return name_form::unreachable;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Lead bytes are never ASCII: plain names never ask the code page.
    if (c >= 0x80 && i + 1 < name.size() && ::IsDBCSLeadByteEx(code_page, c) != 0) {
      ++i;
      continue;
    }
    if (is_forbidden(c)) {
      return name_form::unreachable;
    }
  }
  if (name.back() == '.' || name.back() == ' ' || is_device_name(name)) {
    return name_form::exact;
  }
  return name_form::plain;
}

std::optional<std::string> exact_form_of(const std::string& dir) {
  if (dir.starts_with(exact_prefix)) {
    return dir;
  }
  // "\\.\", and the other spellings of a device path that only part of the system reads as
  // the exact form.
  const auto separator = [](char c) { return common::windows_syntax.is_separator(c); };
  if (dir.size() >= 4 && separator(dir[0]) && separator(dir[1]) &&
      (dir[2] == '.' || dir[2] == '?') && separator(dir[3])) {
    return std::nullopt;
  }
  const std::optional<std::string> full = full_path_of(dir);
  if (!full) {
    return std::nullopt;
  }
  if (full->size() >= 3 && std::isalpha(static_cast<unsigned char>((*full)[0])) != 0 &&
      (*full)[1] == ':' && (*full)[2] == '\\') {
    return std::string(exact_prefix) + *full;
  }
  // A share, \\server\share\...; a device (\\.\CON) has no exact form that names a directory.
  if (full->size() > 2 && full->starts_with(R"(\\)") && !full->starts_with(R"(\\.\)") &&
      !full->starts_with(exact_prefix)) {
    return std::string(exact_prefix) + "UNC" + full->substr(1);
  }
  return std::nullopt;
}

dir_address dir_address::of_start(const std::string& root) {
  dir_address start;
  start.plain_ = root;
  start.exact_ = exact_form_of(with_separator(root)).value_or(std::string());
  return start;
}

dir_address::reach dir_address::reach_of(std::string_view name) const {
  if (reach_ == reach::none) {
    return reach::none;
  }
  const name_form form = form_of_name(name);
  if (form == name_form::unreachable) {
    return reach::none;
  }
  if (reach_ == reach::plain && form == name_form::plain) {
    return reach::plain;
  }
  return exact_.empty() ? reach::none : reach::exact;
}

dir_address dir_address::below(std::string_view name) const {
  dir_address child;
  child.reach_ = reach_of(name);
  if (child.reach_ == reach::plain) {
    child.plain_ = plain_;
    common::append_name(child.plain_, name, common::windows_syntax);
  }
  if (child.reach_ != reach::none && !exact_.empty()) {
    child.exact_ = exact_;
    common::append_name(child.exact_, name, common::windows_syntax);
  }
  return child;
}

const std::string* dir_address::path() const {
  switch (reach_) {
    case reach::plain:
      return &plain_;
    case reach::exact:
      return &exact_;
    case reach::none:
      break;
  }
  return nullptr;
}

bool dir_address::path_of(std::string_view name, std::string& out) const {
  const reach r = reach_of(name);
  if (r == reach::none) {
    return false;
  }
  out.assign(r == reach::plain ? plain_ : exact_);
  common::append_name(out, name, common::windows_syntax);
  return true;
}

}  // namespace morvastel::platform::win32
