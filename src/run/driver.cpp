#include "run/driver.hpp"

#include <cstdio>
#include <new>
#include <string_view>

#include "clean/selection.hpp"
#include "config/config_path.hpp"
#include "config/read_config.hpp"
#include "platform/system.hpp"
#include "run/own_files.hpp"
#include "run/phase.hpp"
#include "walk/walker.hpp"

namespace morvastel::run {
namespace {

constexpr std::string_view out_of_memory = "morvastel: out of memory, nothing more is deleted\n";
// The directory the user named could be reached only by another name: nothing is listed.
constexpr std::string_view inexact_argument =
    "morvastel: the directory's name holds characters that this system's code page cannot "
    "write\n";

// What the configuration phase says of a file it could not read whole, or at all. The
// messages stand between the phase's announcement and its closing text.
void report(const config::config_read& read, const std::string& path, common::console& out) {
  switch (read.status) {
    case config::read_status::read:
      break;
    case config::read_status::not_found:
      out.write("\runable to find " + path + "\n");
      break;
    case config::read_status::out_of_memory:
      out.write("add_to_line : error malloc\n");
      break;
    case config::read_status::read_failed:
      out.write("\runable to read " + path + "\n");
      break;
  }
}

// The deletion: every selected entry, in list order, goes to the disk.
void delete_selected(const common::file_list& files, const config::configuration& config,
                     const clean::guarded_files& guarded, platform::disk_interface& disk) {
  clean::selection selection(files, config.patterns, config.deletion_mode, guarded, disk);
  for (const common::file_entry& entry : files.entries()) {
    if (selection.judge(entry) == clean::verdict::selected) {
      disk.delete_file(files, entry);
    }
  }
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
    clean::guarded_files guarded =
        own_files(services, program_path, {std::string(preview_name) + services.executable_suffix});
    const common::file_list files = run_phase(services.out, services.ticks, listing_texts, [&] {
      return walk::build_file_list(dir, services.disk, services.syntax);
    });

    config::config_read read;
    run_phase(services.out, services.ticks, config_texts, [&] {
      const std::string path =
          config::config_path_for(program_path, services.syntax, services.real_executable);
      read = config::read_configuration(path, services.disk, config);
      report(read, path, services.out);
      guard_config(guarded, read.file.get(), path, services.syntax);
    });
    if (read.incomplete()) {
      result.exit_status = 1;
      return result;
    }
    run_phase(services.out, services.ticks, clean_texts,
              [&] { delete_selected(files, config, guarded, services.disk); });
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
    program_result result;
    {
      const auto disk = platform::make_native_disk();
      program_services services = native_services(*disk, out, err);
      const platform::command_line line = platform::read_command_line(argc, argv);
      if (!line.exact) {
        err.write(inexact_argument);
        return 2;
      }
      result = run_program(line.args, services);
    }
    // The disk is gone with the directories it held for the deletion: while the program waits
    // they are the user's again. Only the configuration stays held.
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
