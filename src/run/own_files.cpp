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
    add_file_and_links(guarded, path, services.disk);
  };
  add_path(program_path);
  if (services.real_executable != program_path) {
    add_path(services.real_executable);
  }
  // Found through the search path, a program is named by its bare name: the path the search
  // found shows the links that lead to it.
  if (!services.started_path.empty() && services.started_path != program_path &&
      services.started_path != services.real_executable) {
    add_path(services.started_path);
  }
  for (const std::string& name : beside) {
    add_path(
        config::path_beside_program(program_path, services.syntax, services.real_executable, name));
  }
  return guarded;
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

namespace {

std::string cleaner_beside(const program_services& services, const std::string& preview_path) {
  return config::path_beside_program(preview_path, services.syntax, services.real_executable,
                                     std::string(cleaner_name) + services.executable_suffix);
}

}  // namespace

clean::guarded_files cleaner_guard_beside(const program_services& services,
                                          const std::string& preview_path) {
  const std::string cleaner = cleaner_beside(services, preview_path);
  // The cleaner as it runs there: its image and its real path are the file at that path.
  program_services as_cleaner = services;
  as_cleaner.real_executable = cleaner;
  as_cleaner.running_image = std::nullopt;
  as_cleaner.started_path.clear();
  return own_files(as_cleaner, cleaner,
                   {std::string(preview_name) + services.executable_suffix,
                    std::string(config::config_file_name)});
}

std::vector<common::file_identity> cleaner_files_held_beside(const program_services& services,
                                                             const std::string& preview_path) {
  // Elsewhere the cleaner's guard keeps these under every name already (by the listed inode
  // number, or by asking), so they change nothing there.
  std::vector<common::file_identity> held;
  const std::string cleaner = cleaner_beside(services, preview_path);
  for (const std::string& path :
       {cleaner, config::config_path_for(cleaner, services.syntax, cleaner)}) {
    if (auto id = services.disk.identity_of(path)) {
      held.push_back(*id);
    }
  }
  return held;
}

void guard_config(clean::guarded_files& guarded, const platform::input_file* file,
                  const std::string& path, const program_services& services) {
  if (file == nullptr) {
    return;
  }
  if (auto id = file->identity()) {
    guarded.identities.push_back(*id);
  }
  add_links(guarded, path, services.disk);
  guarded.add_name(common::last_name(path, services.syntax));
}

}  // namespace morvastel::run
