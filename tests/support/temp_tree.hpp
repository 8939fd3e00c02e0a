#pragma once

#include <filesystem>
#include <string>

namespace morvastel::testing {

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes. Paths given to its members are relative to it and use "/".
class temp_tree {
 public:
  temp_tree();
  ~temp_tree();
  temp_tree(const temp_tree&) = delete;
  temp_tree& operator=(const temp_tree&) = delete;

  const std::filesystem::path& root() const {
    return root_;
  }
  // The root as a native string, without a trailing separator.
  std::string str() const {
    return root_.string();
  }
  std::filesystem::path at(const std::string& relative) const;

  // Creates the file (and the directories on its way) with `content`.
  void file(const std::string& relative, const std::string& content = {}) const;
  void dir(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  std::string read(const std::string& relative) const;

 private:
  std::filesystem::path root_;
};

}  // namespace morvastel::testing
