#include "run/preview.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "clean/case_slip.hpp"
#include "clean/selection.hpp"
#include "config/config_check.hpp"
#include "config/config_path.hpp"
#include "config/read_config.hpp"
#include "platform/console.hpp"
#include "platform/system.hpp"
#include "run/native_console.hpp"
#include "run/own_files.hpp"
#include "run/preview_summary.hpp"
#include "run/program_options.hpp"
#include "run/reading_endings.hpp"
#include "run/start_check.hpp"
#include "run/unopened_dirs.hpp"
#include "version.hpp"
#include "walk/walker.hpp"

namespace morvastel::run {
namespace {

constexpr std::string_view out_of_memory = "morvastel-preview: out of memory\n";
constexpr std::string_view inexact_argument =
    "morvastel-preview: an argument holds characters that this system's code page cannot "
    "write\n";

// Writes entries' full paths as the walk joined them, composing each directory's path once
// for all the entries that follow in it.
class path_writer {
 public:
  path_writer(const common::file_list& files, common::console& out, char end)
      : files_(files), out_(out), end_(end) {}

  void write(const common::file_entry& entry) {
    if (!have_dir_ || entry.dir() != dir_) {
      dir_path_ = files_.dir_path(entry.dir());
      dir_ = entry.dir();
      have_dir_ = true;
    }
    line_.assign(dir_path_);
    common::append_name(line_, entry.name(), files_.syntax());
    line_.push_back(end_);
    out_.write(line_);
  }

 private:
  const common::file_list& files_;
  common::console& out_;
  char end_;
  bool have_dir_{};
  std::uint32_t dir_{};
  std::string dir_path_;
  std::string line_;
};

// Why the cleaner would not remove an entry it is handed, by what the disk says of it now;
// nothing where it would.
std::optional<left_out> reason_for(const platform::deletion_status& now,
                                   const std::vector<common::file_identity>& held) {
  if (now.identity && std::find(held.begin(), held.end(), *now.identity) != held.end()) {
    return left_out::own_file;
  }
  switch (now.why) {
    case platform::obstacle::none:
      return std::nullopt;
    case platform::obstacle::gone:
      return left_out::gone;
    case platform::obstacle::in_use:
      return left_out::in_use;
    case platform::obstacle::not_permitted:
      return left_out::not_permitted;
    case platform::obstacle::read_only:
      return left_out::read_only;
    case platform::obstacle::directory_link:
      return left_out::directory_link;
    case platform::obstacle::unreachable:
      return left_out::unreachable;
    case platform::obstacle::unchecked:
      return left_out::unchecked;
  }
  return std::nullopt;
}

// Selected entries gathered for the disk's status query, handed on in list order with their
// status once a batch is full and at settle().
template <class Handle>
class selected_batch {
 public:
  selected_batch(const common::file_list& files, platform::disk_interface& disk, Handle handle)
      : files_(files), disk_(disk), handle_(std::move(handle)) {}

  void add(const common::file_entry& entry) {
    entries_.push_back(&entry);
    if (entries_.size() == batch_size) {
      settle();
    }
  }
  void settle() {
    statuses_.resize(entries_.size());
    disk_.status_for_deletion(files_, entries_, statuses_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      handle_(*entries_[i], statuses_[i]);
    }
    entries_.clear();
  }

 private:
  static constexpr std::size_t batch_size = 16384;

  const common::file_list& files_;
  platform::disk_interface& disk_;
  Handle handle_;
  std::vector<const common::file_entry*> entries_;
  std::vector<platform::deletion_status> statuses_;
};

void warn(const std::vector<config::config_warning>& warnings, const std::string& path,
          common::console& err) {
  for (const config::config_warning& w : warnings) {
    std::string line(preview_name);
    line += ": " + path + ": ";
    if (w.line != 0) {
      line += "line " + std::to_string(w.line) + ": ";
    }
    line += w.text + "\n";
    err.write(line);
  }
}

int preview(const program_options& options, const std::string& program_path,
            program_services& services) {
  if (!knows_itself(services, preview_name)) {
    return 1;
  }
  // Exactly what the cleaner beside this program keeps: a preview renamed, or a file given
  // with --config, is deleted by it like any other file, so it is shown.
  const clean::guarded_files guarded = cleaner_guard_beside(services, program_path);
  const std::vector<common::file_identity> held = cleaner_files_held_beside(services, program_path);
  checked_start checked = open_checked_walk(options.dir, preview_name, services);
  if (!checked.start) {
    return checked.refusal_status;
  }
  // In the cleaner's order, the walk before the configuration, which stays open from then on:
  // under a low limit on open files the walk and the checks then have the descriptors that the
  // cleaner's walk and deletion have, and reach as deep.
  const common::file_list files = walk::build_file_list(std::move(*checked.start), services.disk);
  // Said whatever --quiet asks: the list below such a directory is short of what it holds.
  services.err.write(unopened_dir_lines(files, preview_name));

  const std::string path = options.config ? *options.config
                                          : config::config_path_for(program_path, services.syntax,
                                                                    services.real_executable);
  config::configuration config;
  std::string bytes;
  // The file is held, as the cleaner holds its own, until the preview ends: the checks below
  // then have the cleaner's descriptors, no more. The platform lets a file tried with --config
  // be deleted while the preview holds it, so that the question whether it can go is not
  // answered by the preview's own hold.
  const config::config_read read =
      config::read_configuration(path, services.disk, config, options.quiet ? nullptr : &bytes);
  if (const reading_ending& ending = ending_of(read.status); !ending.preview_may_follow) {
    if (read.status == config::read_status::out_of_memory) {
      throw std::bad_alloc();  // said as any memory running out is
    }
    services.err.write(message_of(ending, path) + "\n");
    if (read.status == config::read_status::not_found) {
      services.err.write(sample_hint(preview_name, path, services.disk));
    }
    return 1;
  }
  if (!options.quiet) {
    warn(config::check_configuration(bytes, services.syntax), path, services.err);
  }
  clean::selection selection(files, config.patterns, config.deletion_mode, guarded, services.disk);
  path_writer writer(files, services.out, options.null_ends ? '\0' : '\n');
  preview_tally t;
  t.left[static_cast<std::size_t>(left_out::unopened_dir)] = files.unopened().size();
  // What the cleaner would be handed but could not remove is no part of the list. The disk is
  // asked about the selected entries many at a time, and they are printed in list order.
  selected_batch pending(
      files, services.disk,
      [&](const common::file_entry& entry, const platform::deletion_status& now) {
        if (const std::optional<left_out> why = reason_for(now, held)) {
          t.leave(*why);
        } else {
          ++t.selected;
          t.bytes += now.bytes;
          t.mounts_unknown = t.mounts_unknown || now.mount_unknown;
          t.swaps_unknown = t.swaps_unknown || now.swap_unknown;
          writer.write(entry);
        }
      });
  // Files the patterns pass over only for their letter case: not selected in a delete list,
  // not kept in a keep list.
  const clean::verdict slip_verdict = config.deletion_mode == common::DELETE_LISTED
                                          ? clean::verdict::not_selected
                                          : clean::verdict::selected;
  std::size_t slips = 0;
  std::string first_slip;
  selection.judge_each([&](const common::file_entry& entry, clean::verdict v) {
    if (entry.is_directory()) {
      return;
    }
    ++t.listed;
    if (!options.quiet && v == slip_verdict &&
        clean::ends_with_pattern_but_for_case(files, entry, config.patterns) && slips++ == 0) {
      first_slip = files.path_of(entry);
    }
    if (v == clean::verdict::kept_as_protected) {
      t.leave(left_out::protected_suffix);
    } else if (v == clean::verdict::kept_for_version_control) {
      t.leave(left_out::version_control);
    } else if (v == clean::verdict::kept_as_guarded) {
      t.leave(left_out::own_file);
    } else if (v == clean::verdict::selected) {
      pending.add(entry);
    }
  });
  pending.settle();
  services.out.flush();
  if (slips != 0) {
    services.err.write(std::string(preview_name) + ": " + std::to_string(slips) +
                       " files end with a listed suffix in another letter case, such as " +
                       first_slip + "; suffixes match letter case exactly\n");
  }
  // A list that did not get out is no list to sum up: run_preview says what became of it.
  if (!options.quiet && services.out.error() == 0) {
    services.err.write(summary_line(t, config.deletion_mode));
  }
  // A list that may miss files the cleaner would delete is no answer.
  const bool whole = t.left[static_cast<std::size_t>(left_out::unchecked)] == 0 &&
                     t.left[static_cast<std::size_t>(left_out::unopened_dir)] == 0;
  return whole ? 0 : 1;
}

int run_options(const std::vector<std::string>& args, program_services& services) {
  const program_options options = parse_preview_options(args);
  switch (options.what) {
    case program_options::action::help:
      services.out.write(preview_usage());
      services.out.flush();
      return 0;
    case program_options::action::version:
      services.out.write(std::string(preview_name) + " " + std::string(version) + "\n");
      services.out.flush();
      return 0;
    case program_options::action::usage_error:
      services.err.write("morvastel-preview: " + options.problem + "\n");
      services.err.write(preview_usage());
      services.err.write(double_click_hint(args, preview_name, services));
      return 2;
    case program_options::action::run:
      break;
  }
  try {
    return preview(options, args.front(), services);
  } catch (const std::bad_alloc&) {
    services.out.flush();
    services.err.write(out_of_memory);
    return 1;
  }
}

}  // namespace

int run_preview(const std::vector<std::string>& args, program_services& services) {
  const int status = run_options(args, services);
  // What was written is the result: a list cut short by a full disk must not pass for the
  // whole one.
  services.out.flush();
  if (const int error = services.out.error(); error != 0) {
    services.err.write(std::string(preview_name) + ": standard output: " + std::strerror(error) +
                       "\n");
    return 1;
  }
  return status;
}

int preview_entry(int argc, char** argv) {
  // A closed pipe ends the preview as it ends any lister: nothing depends on its output.
  platform::raise_open_file_limit();
  native_console out(stdout, native_console::buffering::full);
  native_console err(stderr, native_console::buffering::none);
  try {
    const auto disk = platform::make_native_disk({.forecast_only = true});
    program_services services = native_services(*disk, out, err);
    const platform::command_line line = platform::read_command_line(argc, argv);
    if (!line.exact) {
      err.write(inexact_argument);
      return 2;
    }
    return run_preview(platform::repair_quoted_arguments(line.args), services);
  } catch (const std::bad_alloc&) {
    out.flush();
    err.write(out_of_memory);
    return 1;
  }
}

}  // namespace morvastel::run
