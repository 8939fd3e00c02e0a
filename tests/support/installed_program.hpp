#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace morvastel::testing {

// The built program as the tests start it: its path in the form the platform's process
// creation takes.
std::string program_under_test();
// The same for the built morvastel-preview.
std::string preview_under_test();

// One of the two built programs, the preview or the cleaner, in the form the platform's process
// creation takes: as shipped, or (Windows only) built without the application manifest, as
// Windows before 10 1903 runs them in the system's code page. Empty where there is no such
// build.
std::string built_program(bool preview, bool with_manifest = true);

// A copy of the built program in a directory of its own, with a morvastel.txt beside it, as
// a user installs it.
class installed_program {
 public:
  // `home` must exist; the program (by default the one under test) is copied into it as
  // "morvastel" (".exe" on Windows).
  explicit installed_program(const std::filesystem::path& home,
                             const std::string& built = program_under_test());

  const std::string& path() const {
    return path_;
  }
  std::filesystem::path config_path() const;
  void write_config(const std::string& text) const;

  // Starts the program with `args` after its own path.
  child_process start(const std::vector<std::string>& args) const;

 private:
  std::filesystem::path home_;
  std::string path_;
};

}  // namespace morvastel::testing
