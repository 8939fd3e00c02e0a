#include "run/driver.hpp"

#include <cstdio>
#include <new>

#include "clean/clean_pass.hpp"
#include "config/config_phase.hpp"
#include "platform/system.hpp"
#include "walk/walker.hpp"

namespace morvastel::run {
namespace {

clean::guarded_files guarded_files_of(const program_services& services,
                                      const std::string& program_path,
                                      const platform::input_file* config_file) {
  clean::guarded_files guarded;
  const std::string& self =
      services.real_executable.empty() ? program_path : services.real_executable;
  if (auto id = services.disk.identity_of(self)) {
    guarded.push_back(*id);
  }
  if (config_file != nullptr) {
    if (auto id = config_file->identity()) {
      guarded.push_back(*id);
    }
  }
  return guarded;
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
    const common::file_list files =
        walk::run_listing_phase(dir, services.disk, services.syntax, services.out, services.ticks);

    config::config_phase_result read =
        config::run_config_phase(program_path, services.real_executable, services.syntax,
                                 services.disk, services.out, services.ticks, config);
    if (read.incomplete) {
      result.exit_status = 1;
      return result;
    }
    const clean::guarded_files guarded = guarded_files_of(services, program_path, read.file.get());
    clean::run_clean_phase(files, config.patterns, config.deletion_mode, guarded, services.disk,
                           services.out, services.ticks);
    result.held_config = std::move(read.file);
  } catch (const std::bad_alloc&) {
    services.err.write("\nmorvastel: out of memory, nothing more is deleted\n");
    result.exit_status = 1;
    return result;
  }
  result.wait = true;
  return result;
}

int main_entry(int argc, char** argv) {
  platform::raise_open_file_limit();
  common::stdio_console out(stdout);
  common::stdio_console err(stderr);
  const auto disk = platform::make_native_disk();
  program_services services{*disk,
                            out,
                            err,
                            &platform::tick_ms,
                            platform::native_path_syntax(),
                            platform::executable_path()};
  const std::vector<std::string> args(argv, argv + argc);
  program_result result = run_program(args, services);
  if (result.wait) {
    platform::wait_forever();
  }
  return result.exit_status;
}

}  // namespace morvastel::run
