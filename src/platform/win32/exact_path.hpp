#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvastel::platform::win32 {

// What Win32 path parsing does to a listed name, at the end of a path or inside one.
enum class name_form : std::uint8_t {
  // Left as it is: the path as the walk joined it reaches the name.
  plain,
  // Changed: trailing dots or blanks dropped, a device name taken for the device. Only the
  // exact ("\\?\") form of the path, which no parsing touches, reaches the name.
  exact,
  // Reached by no path as listed: a character Windows forbids in names, which even the exact
  // form reads as a stream, a wildcard or a separator. Such names come from other systems'
  // files.
  unreachable,
};

// The form of the wide name `name`.
name_form form_of_name(std::wstring_view name);

// Whether a name joined to the wide path `dir` takes a separator first: not where `dir` ends
// with one, nor after a drive's letter alone ("Q:", the drive's current directory).
bool needs_separator_after(std::wstring_view dir);

// `dir` with a separator at its end where it needs one: the directory that the paths below
// `dir` go on from.
std::wstring with_separator(std::wstring dir);

// The exact form of the directory `dir`: "\\?\" and its absolute path, "\\?\UNC\" for a share,
// `dir` itself where it has that form already. None where the directory has no such form
// that is sure to name it: the absolute path cannot be had, or `dir` is a device path.
std::optional<std::wstring> exact_form_of(const std::wstring& dir);

// `path` made absolute as Win32 path parsing makes it (GetFullPathNameW); nullopt where it
// cannot be.
std::optional<std::wstring> full_path_of(const std::wstring& path);

// Where a directory is reached, through the wide calls: by the path as the walk joined it
// while every name on the way is plain and the path stays within MAX_PATH; by the exact form
// from the first name that is not, or where the path would pass MAX_PATH (only the exact form
// takes a path of up to 32,767 characters); by nothing where a name on the way is unreachable
// or the start has no exact form where one is needed.
class dir_address {
 public:
  // The walk's start, `root` as given. The list's paths go on from `root` with a separator
  // (none after "Q:"), so the start is the directory that `root` with it names.
  static dir_address of_start(const std::wstring& root);

  // The address of the directory `name` in this one.
  dir_address below(std::wstring_view name) const;
  // The path the calls take for this directory, with room for a name of `room` characters
  // after it (the listing's "\*"); nullptr where nothing reaches it exactly.
  const std::wstring* path(std::size_t room = 2) const;
  // Puts the path of `name` in this directory into `out`; false where nothing reaches it.
  bool path_of(std::wstring_view name, std::wstring& out) const;
  // Whether path_of would reach a name of that form and that many characters.
  bool has_path_for(name_form form, std::size_t name_size) const;

 private:
  enum class route : std::uint8_t { plain, exact, none };

  route route_of(std::wstring_view name) const;
  route route_of(name_form form) const;

  std::wstring plain_;
  std::wstring exact_;  // empty where the start has no exact form
  route route_{route::plain};
};

}  // namespace morvastel::platform::win32
