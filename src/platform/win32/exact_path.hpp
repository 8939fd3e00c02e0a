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
  // files, and from the ANSI listing itself, which writes a character the code page lacks as
  // "?" or as a look-alike ("\" for a full-width backslash).
  unreachable,
};

// The form of `name` in the code page `code_page` (the ANSI one by default), whose lead bytes
// start characters of two bytes: the second byte of such a character is no "\" or "|".
name_form form_of_name(std::string_view name, unsigned code_page = 0);

// `dir` with a separator at its end: the directory that the paths below `dir` go on from.
std::string with_separator(std::string dir);

// The exact form of the directory `dir`: "\\?\" and its absolute path, "\\?\UNC\" for a share,
// `dir` itself where it has that form already. None where the directory has no such form
// that is sure to name it: the absolute path cannot be had, or `dir` is a device path.
std::optional<std::string> exact_form_of(const std::string& dir);

// Where a directory is reached: by the path as the walk joined it while every name on the way
// is plain; from the first name that is not, by the exact form; by nothing where a name on the
// way is unreachable or the start has no exact form.
class dir_address {
 public:
  // The walk's start, `root` as given. The list's paths go on from `root` with a separator,
  // so the start is the directory that `root` with a separator names.
  static dir_address of_start(const std::string& root);

  // The address of the directory `name` in this one.
  dir_address below(std::string_view name) const;
  // The path the calls take for this directory; nullptr where nothing reaches it exactly.
  const std::string* path() const;
  // Puts the path of `name` in this directory into `out`; false where nothing reaches it.
  bool path_of(std::string_view name, std::string& out) const;

 private:
  enum class reach : std::uint8_t { plain, exact, none };

  reach reach_of(std::string_view name) const;

  std::string plain_;
  std::string exact_;  // empty where the start has no exact form
  reach reach_{reach::plain};
};

}  // namespace morvastel::platform::win32
