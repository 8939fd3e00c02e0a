/*
 * Finds the built programs through macros set at build time and gives a test its own copy of one
 * to run. The constructor copies the binary into home_, write_config puts the text in the same
 * directory, and start launches the copy, not the build's own file.
 */
#include "support/installed_program.hpp"

#include <fstream>
#include <stdexcept>

#include "support/test_platform.hpp"

namespace morvastel::testing {

namespace fs = std::filesystem;

std::string program_under_test() {
  return native_path_of(MORVASTEL_PROGRAM);
}

std::string preview_under_test() {
  return native_path_of(MORVASTEL_PREVIEW_PROGRAM);
}

std::string built_program(bool preview, bool with_manifest) {
  if (with_manifest) {
    return native_path_of(preview ? MORVASTEL_PREVIEW_PROGRAM : MORVASTEL_PROGRAM);
  }
#ifdef MORVASTEL_PROGRAM_WITHOUT_MANIFEST
  return native_path_of(preview ? MORVASTEL_PREVIEW_WITHOUT_MANIFEST
                                : MORVASTEL_PROGRAM_WITHOUT_MANIFEST);
#else
  return {};
#endif
}

installed_program::installed_program(const fs::path& home, const std::string& built)
    : home_(home), path_((home / (on_windows ? "morvastel.exe" : "morvastel")).string()) {
  fs::copy_file(built, path_, fs::copy_options::overwrite_existing);
}

fs::path installed_program::config_path() const {
  return home_ / "morvastel.txt";
}

void installed_program::write_config(const std::string& text) const {
  // Binary mode keeps the line ends as the test gave them; in text mode Windows would turn "\n"
  // into "\r\n".
  std::ofstream out(config_path(), std::ios::binary);
  out << text;
  if (!out) {
    throw std::runtime_error("cannot write the configuration");
  }
}

child_process installed_program::start(const std::vector<std::string>& args) const {
  // The copy's own path goes first as argv[0], so args {"x"} become {path_, "x"}.
  std::vector<std::string> argv{path_};
  argv.insert(argv.end(), args.begin(), args.end());
  return child_process(path_, argv);
}

}  // namespace morvastel::testing
