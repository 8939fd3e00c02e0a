#include "run/own_files.hpp"

#include "config/config_path.hpp"

namespace morvastel::run {

namespace {

// Every link met on the way along `path`: a link by which the program was started or its
// configuration is found, at the path's end or on the way to it (a directory linked, a link
// to a link), would otherwise be deleted as any link is, and the next run would find neither.
void add_links(clean::guarded_files& guarded, const std::string& path,
               platform::disk_interface& disk) {
  for (const common::file_identity& link : disk.links_on_path(path)) {
    guarded.identities.push_back(link);
  }
}

// The file `path` leads to, and the links on the way to it.
void add_file_and_links(clean::guarded_files& guarded, const std::string& path,
                        platform::disk_interface& disk) {
  if (const auto file = disk.identity_of(path)) {
    guarded.identities.push_back(*file);
  }
  add_links(guarded, path, disk);
}

}  // namespace

cleaner_paths running_cleaner(const program_services& services, const std::string& program_path) {
  return {program_path, services.real_executable, services.started_path, services.running_image};
}

cleaner_paths cleaner_beside(const program_services& services, const std::string& preview_path) {
  std::string cleaner =
      config::path_beside_program(preview_path, services.syntax, services.real_executable,
                                  std::string(cleaner_name) + services.executable_suffix);
  return {cleaner, cleaner, {}, std::nullopt};
}

clean::guarded_files cleaner_guard(const cleaner_paths& where, config_guard config,
                                   std::string_view executable_suffix,
                                   platform::disk_interface& disk, common::path_syntax syntax) {
  clean::guarded_files guarded;
  if (where.running_image) {
    guarded.identities.push_back(*where.running_image);
  }
  const auto add_path = [&](const std::string& path) {
    const std::string_view name = common::last_name(path, syntax);
    guarded.add_name(name);
    // A bare name says nothing of where the file is: the current directory is no place to
    // look for it.
    if (name.size() == path.size()) {
      return;
    }
    add_file_and_links(guarded, path, disk);
  };
  const auto add_beside = [&](std::string_view name) {
    add_path(config::path_beside_program(where.program_path, syntax, where.real_executable, name));
  };
  add_path(where.program_path);
  if (where.real_executable != where.program_path) {
    add_path(where.real_executable);
  }
  // Found through the search path, a program is named by its bare name: the path the search
  // found shows the links that lead to it.
  if (!where.started_path.empty() && where.started_path != where.program_path &&
      where.started_path != where.real_executable) {
    add_path(where.started_path);
  }
  add_beside(std::string(preview_name) + std::string(executable_suffix));
  if (config == config_guard::beside) {
    add_beside(config::config_file_name);
  }
  return guarded;
}

void guard_config(clean::guarded_files& guarded, const platform::input_file* file,
                  const std::string& path, platform::disk_interface& disk,
                  common::path_syntax syntax) {
  if (file == nullptr) {
    return;
  }
  if (auto id = file->identity()) {
    guarded.identities.push_back(*id);
  }
  add_links(guarded, path, disk);
  guarded.add_name(common::last_name(path, syntax));
}

std::vector<common::file_identity> cleaner_files_held(const cleaner_paths& where,
                                                      platform::disk_interface& disk,
                                                      common::path_syntax syntax) {
  // Elsewhere the cleaner's guard keeps these under every name already (by the listed inode
  // number, or by asking), so they change nothing there.
  std::vector<common::file_identity> held;
  for (const std::string& path :
       {where.real_executable,
        config::config_path_for(where.program_path, syntax, where.real_executable)}) {
    if (auto id = disk.identity_of(path)) {
      held.push_back(*id);
    }
  }
  return held;
}

bool knows_itself(const program_services& services, std::string_view program) {
  if (!services.real_executable.empty()) {
    return true;
  }
  services.err.write(std::string(program) +
                     ": cannot tell where this program lies, so it could neither keep itself "
                     "nor find its configuration: nothing is done\n");
  return false;
}

}  // namespace morvastel::run
