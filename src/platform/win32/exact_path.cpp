#include "platform/win32/exact_path.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "common/path_syntax.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {
namespace {

constexpr std::wstring_view exact_prefix = LR"(\\?\)";

bool is_forbidden(wchar_t c) {
  constexpr std::wstring_view forbidden = L"<>:\"/\\|?*";
  return c < 0x20 || forbidden.find(c) != std::wstring_view::npos;
}

// Whether parsing takes `name` for a device: its part before the first dot, blanks at its end
// dropped, is a device's name in any case. Windows 11 takes fewer names so; the older rule
// holds for every version.
bool is_device_name(std::wstring_view name) {
  std::wstring_view base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') {
    base.remove_suffix(1);
  }
  constexpr std::size_t longest = 7;  // CONOUT$
  if (base.size() > longest) {
    return false;
  }
  std::array<wchar_t, longest> upper{};
  for (std::size_t i = 0; i < base.size(); ++i) {
    const wchar_t c = base[i];
    upper[i] = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
  }
  const std::wstring_view b(upper.data(), base.size());
  for (const std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (b == device) {
      return true;
    }
  }
  if (b.size() != 4 || (b.substr(0, 3) != L"COM" && b.substr(0, 3) != L"LPT")) {
    return false;
  }
  // A digit, or the superscript one, two or three.
  const wchar_t n = b[3];
  return (n >= L'0' && n <= L'9') || n == L'\u00B9' || n == L'\u00B2' || n == L'\u00B3';
}

void append_name(std::wstring& dir, std::wstring_view name) {
  if (needs_separator_after(dir)) {
    dir.push_back(L'\\');
  }
  dir.append(name);
}

// The longest path, terminator included, that the calls take without the exact form.
constexpr std::size_t plain_limit = MAX_PATH;

}  // namespace

std::optional<std::wstring> full_path_of(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const auto size = static_cast<DWORD>(buffer.size());
    const DWORD n = ::GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
    if (n == 0) {
      return std::nullopt;
    }
    if (n < size) {
      return std::wstring(buffer.data(), n);
    }
    buffer.resize(n);  // n counts the terminator when the buffer was too small
  }
}

bool needs_separator_after(std::wstring_view dir) {
  return common::windows_syntax.needs_separator_after(dir);
}

std::wstring with_separator(std::wstring dir) {
  if (needs_separator_after(dir)) {
    dir.push_back(L'\\');
  }
  return dir;
}

name_form form_of_name(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") {
    return name_form::unreachable;
  }
  for (const wchar_t c : name) {
    if (is_forbidden(c)) {
      return name_form::unreachable;
    }
  }
  if (name.back() == L'.' || name.back() == L' ' || is_device_name(name)) {
    return name_form::exact;
  }
  return name_form::plain;
}

std::optional<std::wstring> exact_form_of(const std::wstring& dir) {
  if (dir.starts_with(exact_prefix)) {
    return dir;
  }
  // "\\.\", and the other spellings of a device path that only part of the system reads as
  // the exact form.
  constexpr common::path_syntax syntax = common::windows_syntax;
  if (dir.size() >= 4 && syntax.is_separator(dir[0]) && syntax.is_separator(dir[1]) &&
      (dir[2] == L'.' || dir[2] == L'?') && syntax.is_separator(dir[3])) {
    return std::nullopt;
  }
  const std::optional<std::wstring> full = full_path_of(dir);
  if (!full) {
    return std::nullopt;
  }
  if (full->size() >= 3 && common::is_drive(std::wstring_view(*full).substr(0, 2)) &&
      (*full)[2] == L'\\') {
    return std::wstring(exact_prefix) + *full;
  }
  // A share, \\server\share\...; a device (\\.\CON) has no exact form that names a directory.
  if (full->size() > 2 && full->starts_with(LR"(\\)") && !full->starts_with(LR"(\\.\)") &&
      !full->starts_with(exact_prefix)) {
    return std::wstring(exact_prefix) + L"UNC" + full->substr(1);
  }
  return std::nullopt;
}

dir_address dir_address::of_start(const std::wstring& root) {
  dir_address start;
  start.plain_ = root;
  start.exact_ = exact_form_of(with_separator(root)).value_or(std::wstring());
  return start;
}

dir_address::route dir_address::route_of(std::wstring_view name) const {
  return route_ == route::none ? route::none : route_of(form_of_name(name));
}

dir_address::route dir_address::route_of(name_form form) const {
  if (route_ == route::none || form == name_form::unreachable) {
    return route::none;
  }
  if (route_ == route::plain && form == name_form::plain) {
    return route::plain;
  }
  return exact_.empty() ? route::none : route::exact;
}

dir_address dir_address::below(std::wstring_view name) const {
  dir_address child;
  child.route_ = route_of(name);
  if (child.route_ == route::plain) {
    child.plain_ = plain_;
    append_name(child.plain_, name);
  }
  if (child.route_ != route::none && !exact_.empty()) {
    child.exact_ = exact_;
    append_name(child.exact_, name);
  }
  return child;
}

const std::wstring* dir_address::path(std::size_t room) const {
  switch (route_) {
    case route::plain:
      // One separator, the name and the terminator after the directory's path, which the
      // system makes absolute first: the exact form is as long, with its prefix.
      if (std::max(plain_.size(), exact_.size()) + 1 + room + 1 <= plain_limit) {
        return &plain_;
      }
      return exact_.empty() ? nullptr : &exact_;
    case route::exact:
      return &exact_;
    case route::none:
      break;
  }
  return nullptr;
}

bool dir_address::has_path_for(name_form form, std::size_t name_size) const {
  const route r = route_of(form);
  return r == route::exact || (r == route::plain && path(name_size) != nullptr);
}

bool dir_address::path_of(std::wstring_view name, std::wstring& out) const {
  const route r = route_of(name);
  if (r == route::none) {
    return false;
  }
  const std::wstring* dir = r == route::plain ? path(name.size()) : &exact_;
  if (dir == nullptr) {
    return false;
  }
  out.assign(*dir);
  append_name(out, name);
  return true;
}

}  // namespace morvastel::platform::win32
