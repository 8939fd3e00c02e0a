#pragma once

#include <filesystem>
#include <string>

#include "support/temp_tree.hpp"

namespace morvastel::testing {

// Files and directories whose names Win32 path parsing would change (trailing dots or blanks,
// device names) or whose names have no ANSI form, made and looked at through the exact
// ("\\?\") form of their wide path. Windows only.

// `path` made absolute, in its exact form.
std::wstring exact_form(const std::filesystem::path& path);

// Makes the file with `content`, or the directory; throws where it cannot.
void make_exact_file(const std::filesystem::path& path, const std::string& content = {});
void make_exact_dir(const std::filesystem::path& path);

// Whether the file or directory is there, by its exact name.
bool exists_exactly(const std::filesystem::path& path);

// A temp_tree that may hold such names, and the host's links and names under wine: emptied
// when it goes by the host's shell under wine, elsewhere through the exact form, never
// following a link. The C++ library's removal would go through the parsed names (and from
// "..." back to the tree itself) and, under wine, delete the target of a link to a file.
class exact_tree : public temp_tree {
 public:
  exact_tree() = default;
  ~exact_tree();
  exact_tree(const exact_tree&) = delete;
  exact_tree& operator=(const exact_tree&) = delete;
};

}  // namespace morvastel::testing
