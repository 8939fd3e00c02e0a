#include "run/own_files.hpp"

#include "config/config_path.hpp"

namespace morvastel::run {

clean::guarded_files own_files(const program_services& services, const std::string& program_path,
                               const std::vector<std::string>& beside) {
  clean::guarded_files guarded;
  if (services.running_image) {
    guarded.identities.push_back(*services.running_image);
  }
  const auto add_path = [&](const std::string& path) {
    const std::string_view name = common::last_name(path, services.syntax);
    guarded.add_name(name);
    // A bare name says nothing of where the file is: the current directory is no place to
    // look for it.
    if (name.size() == path.size()) {
      return;
    }
    if (auto id = services.disk.identity_of(path)) {
      guarded.identities.push_back(*id);
    }
  };
  add_path(program_path);
  add_path(services.real_executable);
  for (const std::string& name : beside) {
    add_path(
        config::path_beside_program(program_path, services.syntax, services.real_executable, name));
  }
  return guarded;
}

void guard_config(clean::guarded_files& guarded, const platform::input_file* file,
                  const std::string& path, common::path_syntax syntax) {
  if (file == nullptr) {
    return;
  }
  if (auto id = file->identity()) {
    guarded.identities.push_back(*id);
  }
  guarded.add_name(common::last_name(path, syntax));
}

}  // namespace morvastel::run
