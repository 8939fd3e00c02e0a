#include "run/driver.hpp"

#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "clean/selection.hpp"
#include "config/config_path.hpp"
#include "config/read_config.hpp"
#include "platform/system.hpp"
#include "run/own_files.hpp"
#include "run/phase.hpp"
#include "run/program_options.hpp"
#include "run/program_start.hpp"
#include "run/reading_endings.hpp"
#include "run/start_check.hpp"
#include "run/unopened_dirs.hpp"
#include "walk/walker.hpp"

namespace morvastel::run {
namespace {

constexpr std::string_view out_of_memory = "morvastel: out of memory, nothing more is deleted\n";
// The directory the user named could be reached only by another name: nothing is listed.
constexpr std::string_view inexact_argument =
    "morvastel: the directory's name holds characters that this system's code page cannot "
    "write\n";

// What the configuration phase says of a file it could not read whole, or at all. The
// messages stand between the phase's announcement and its closing text: one that names the
// path overwrites the announcement.
void report(const config::config_read& read, const std::string& path, common::console& out) {
  const reading_ending& ending = ending_of(read.status);
  if (!ending.says.empty()) {
    out.write((ending.names_path ? "\r" : "") + message_of(ending, path) + "\n");
  }
}

// The deletion: every selected entry, in list order, goes to the disk.
void delete_selected(const common::file_list& files, const config::configuration& config,
                     const clean::guarded_files& guarded, platform::disk_interface& disk) {
  clean::selection selection(files, config.patterns, config.deletion_mode, guarded, disk);
  selection.judge_each([&](const common::file_entry& entry, clean::verdict v) {
    if (v == clean::verdict::selected) {
      disk.delete_file(files, entry);
    }
  });
}

}  // namespace

program_result run_program(const std::vector<std::string>& args, program_services& services) {
  program_result result;
  const program_options options = parse_cleaner_options(args);
  if (const std::optional<int> answered =
          answer_at_once(cleaner_name, cleaner_usage(), options, args, services)) {
    result.exit_status = *answered;
    return result;
  }
  const std::string& program_path = args.front();
  const std::string& dir = options.dir;
  if (!knows_itself(services, cleaner_name)) {
    result.exit_status = 1;
    return result;
  }

  config::configuration config;
  config.deletion_mode = common::DELETE_LISTED;
  // Whether a phase's announcement stands on the console without its closing text.
  bool mid_line = false;
  try {
    clean::guarded_files guarded =
        cleaner_guard(running_cleaner(services, program_path), config_guard::when_read,
                      services.executable_suffix, services.disk, services.syntax);
    checked_start checked = open_checked_walk(dir, cleaner_name, services);
    if (!checked.start) {
      result.exit_status = checked.refusal_status;
      return result;
    }
    mid_line = true;
    const common::file_list files = run_phase(services.out, services.ticks, listing_texts, [&] {
      return walk::build_file_list(std::move(*checked.start), services.disk);
    });
    mid_line = false;
    // Between the phases' lines, so that no announcement is broken: the cleaner goes on with
    // what it could list, as for a directory it may not read, but says what it could not.
    services.err.write(unopened_dir_lines(files, cleaner_name));

    config::config_read read;
    mid_line = true;
    run_phase(services.out, services.ticks, config_texts, [&] {
      const std::string path =
          config::config_path_for(program_path, services.syntax, services.real_executable);
      read = config::read_configuration(path, services.disk, config);
      report(read, path, services.out);
      if (read.status == config::read_status::not_found) {
        services.err.write(sample_hint(cleaner_name, path, services.disk));
      }
      guard_config(guarded, read.file.get(), path, services.disk, services.syntax);
    });
    mid_line = false;
    if (!ending_of(read.status).deletion_may_follow) {
      result.exit_status = 1;
      return result;
    }
    mid_line = true;
    run_phase(services.out, services.ticks, clean_texts,
              [&] { delete_selected(files, config, guarded, services.disk); });
    mid_line = false;
    result.held_config = std::move(read.file);
  } catch (const std::bad_alloc&) {
    // The line feed ends a phase's announcement, where one stands on the console.
    if (mid_line) {
      services.out.write("\n");
    }
    services.err.write(out_of_memory);
    result.exit_status = 1;
    return result;
  }
  result.wait = true;
  return result;
}

int main_entry(int argc, char** argv) {
  platform::ignore_broken_pipe();
  program_result result;
  // Memory that runs out before the first phase or outside one has deleted nothing.
  const int status =
      run_native(argc, argv, {native_console::buffering::none, {}, inexact_argument, out_of_memory},
                 [&](const std::vector<std::string>& args, program_services& services) {
                   result = run_program(args, services);
                   return result.exit_status;
                 });
  // The disk is gone with the directories it held for the deletion: while the program waits
  // they are the user's again. Only the configuration stays held.
  if (result.wait) {
    platform::wait_forever();
  }
  return status;
}

}  // namespace morvastel::run
