#include "run/driver.hpp"

#include <cstdio>
#include <new>
#include <string_view>

#include "clean/clean_pass.hpp"
#include "config/config_path.hpp"
#include "config/config_phase.hpp"
#include "platform/system.hpp"
#include "walk/walker.hpp"

namespace morvastel::run {
namespace {

constexpr std::string_view out_of_memory = "morvastel: out of memory, nothing more is deleted\n";

// The program's own files, as far as they are known before the listing: the running image,
// the program as the command line names it (the path its configuration is found beside) and
// where it really is. Taken once, at the start: a path that names another file later in the
// run changes nothing, and a program started through the dynamic loader is still itself.
clean::guarded_files program_files(const program_services& services,
                                   const std::string& program_path) {
  clean::guarded_files guarded;
  if (services.running_image) {
    guarded.identities.push_back(*services.running_image);
  }
  const auto add_path = [&](const std::string& path) {
    const std::string_view name = common::last_name(path, services.syntax);
    // A bare name says nothing of where the program is: the current directory is no place
    // to look for it.
    if (name.size() == path.size()) {
      return;
    }
    if (auto id = services.disk.identity_of(path)) {
      guarded.identities.push_back(*id);
    }
    guarded.add_name(name);
  };
  add_path(program_path);
  add_path(services.real_executable);
  return guarded;
}

void guard_config(clean::guarded_files& guarded, const platform::input_file* config_file) {
  if (config_file == nullptr) {
    return;
  }
  if (auto id = config_file->identity()) {
    guarded.identities.push_back(*id);
  }
  guarded.add_name(config::config_file_name);
}

}  // namespace

program_result run_program(const std::vector<std::string>& args, program_services& services) {
  program_result result;
  if (args.size() < 2 || args[1].empty()) {
    services.err.write("usage: morvastel DIR\n");
    result.exit_status = 2;
    return result;
  }
  const std::string& program_path = args[0];
  const std::string& dir = args[1];

  config::configuration config;
  config.deletion_mode = common::DELETE_LISTED;
  try {
    clean::guarded_files guarded = program_files(services, program_path);
    const common::file_list files =
        walk::run_listing_phase(dir, services.disk, services.syntax, services.out, services.ticks);

    config::config_phase_result read =
        config::run_config_phase(program_path, services.real_executable, services.syntax,
                                 services.disk, services.out, services.ticks, config);
    if (read.incomplete) {
      result.exit_status = 1;
      return result;
    }
    guard_config(guarded, read.file.get());
    clean::run_clean_phase(files, config.patterns, config.deletion_mode, guarded, services.disk,
                           services.out, services.ticks);
    result.held_config = std::move(read.file);
  } catch (const std::bad_alloc&) {
    // The line feed ends a phase's announcement, where one stands on the console.
    services.err.write("\n");
    services.err.write(out_of_memory);
    result.exit_status = 1;
    return result;
  }
  result.wait = true;
  return result;
}

int main_entry(int argc, char** argv) {
  platform::ignore_broken_pipe();
  platform::raise_open_file_limit();
  common::stdio_console out(stdout);
  common::stdio_console err(stderr);
  try {
    const auto disk = platform::make_native_disk();
    program_services services{*disk,
                              out,
                              err,
                              &platform::tick_ms,
                              platform::native_path_syntax(),
                              platform::executable_path(),
                              platform::running_image_identity()};
    const std::vector<std::string> args(argv, argv + argc);
    program_result result = run_program(args, services);
    if (result.wait) {
      platform::wait_forever();
    }
    return result.exit_status;
  } catch (const std::bad_alloc&) {
    // Before the first phase or outside one: nothing has been deleted.
    err.write(out_of_memory);
    return 1;
  }
}

}  // namespace morvastel::run
