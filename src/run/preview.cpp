#include "run/preview.hpp"

#include <algorithm>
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
#include "run/own_files.hpp"
#include "run/preview_summary.hpp"
#include "run/program_options.hpp"
#include "run/program_start.hpp"
#include "run/reading_endings.hpp"
#include "run/start_check.hpp"
#include "run/unopened_dirs.hpp"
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
    return preview_reason::own_file;
  }
  if (now.why == platform::obstacle::none) {
    return std::nullopt;
  }
  return now.why;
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

// The configuration that the preview shows the cleaner's work with.
struct shown_config {
  config::configuration config;
  // The file is held, as the cleaner holds its own, until the preview ends: the checks of the
  // selected files then have the cleaner's descriptors, no more. The platform lets a file
  // tried with --config be deleted while the preview holds it, so that the question whether it
  // can go is not answered by the preview's own hold.
  config::config_read read;
};

// Reads the file that --config names, or the one beside the program, and warns of what in it
// may not do what the user meant unless --quiet. Nullopt, said on the error console, where it
// cannot be read whole.
std::optional<shown_config> read_shown_config(const program_options& options,
                                              const std::string& program_path,
                                              program_services& services) {
  const std::string path = options.config ? *options.config
                                          : config::config_path_for(program_path, services.syntax,
                                                                    services.real_executable);
  shown_config shown;
  std::string bytes;
  shown.read = config::read_configuration(path, services.disk, shown.config,
                                          options.quiet ? nullptr : &bytes);
  if (const reading_ending& ending = ending_of(shown.read.status); !ending.preview_may_follow) {
    if (shown.read.status == config::read_status::out_of_memory) {
      throw std::bad_alloc();  // said as any memory running out is
    }
    services.err.write(message_of(ending, path) + "\n");
    if (shown.read.status == config::read_status::not_found) {
      services.err.write(sample_hint(preview_name, path, services.disk));
    }
    return std::nullopt;
  }
  if (!options.quiet) {
    warn(config::check_configuration(bytes, services.syntax), path, services.err);
  }
  return shown;
}

// What the preview counted on its way through the list, beside the paths it printed.
struct preview_count {
  preview_tally tally;
  // Files the patterns pass over only for their letter case, and the first of them.
  std::size_t slips{};
  std::string first_slip;
};

// Prints the path of every entry that the cleaner would delete, in its order, and counts the
// others: what the selection keeps, and what the cleaner would be handed but could not remove
// (which is no part of the list), by the disk's word or for being one of `held`.
preview_count list_and_tally(const common::file_list& files, const config::configuration& config,
                             const clean::guarded_files& guarded,
                             const std::vector<common::file_identity>& held,
                             const program_options& options, program_services& services) {
  clean::selection selection(files, config.patterns, config.deletion_mode, guarded, services.disk);
  path_writer writer(files, services.out, options.null_ends ? '\0' : '\n');
  preview_count counted;
  preview_tally& t = counted.tally;
  t.leave(preview_reason::unopened_dir, files.unopened().size());
  // The disk is asked about the selected entries many at a time, and they are printed in list
  // order.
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
  // Not selected in a delete list, not kept in a keep list.
  const clean::verdict slip_verdict = config.deletion_mode == common::DELETE_LISTED
                                          ? clean::verdict::not_selected
                                          : clean::verdict::selected;
  selection.judge_each([&](const common::file_entry& entry, clean::verdict v) {
    if (entry.is_directory()) {
      return;
    }
    ++t.listed;
    if (!options.quiet && v == slip_verdict &&
        clean::ends_with_pattern_but_for_case(files, entry, config.patterns) &&
        counted.slips++ == 0) {
      counted.first_slip = files.path_of(entry);
    }
    if (v == clean::verdict::kept_as_protected) {
      t.leave(preview_reason::protected_suffix);
    } else if (v == clean::verdict::kept_for_version_control) {
      t.leave(preview_reason::version_control);
    } else if (v == clean::verdict::kept_as_guarded) {
      t.leave(preview_reason::own_file);
    } else if (v == clean::verdict::selected) {
      pending.add(entry);
    }
  });
  pending.settle();
  return counted;
}

// Says, after the list, what the list does not show: the letter-case slips, and the summary
// unless --quiet. The exit status: 1 where the list may miss files the cleaner would delete.
int summarise(const preview_count& counted, common::deletion_mode mode, bool quiet,
              program_services& services) {
  services.out.flush();
  if (counted.slips != 0) {
    services.err.write(std::string(preview_name) + ": " + std::to_string(counted.slips) +
                       " files end with a listed suffix in another letter case, such as " +
                       counted.first_slip + "; suffixes match letter case exactly\n");
  }
  const preview_tally& t = counted.tally;
  // A list that did not get out is no list to sum up: run_preview says what became of it.
  if (!quiet && services.out.error() == 0) {
    services.err.write(summary_line(t, mode));
  }
  const bool whole = t.left_for(platform::obstacle::unchecked) == 0 &&
                     t.left_for(preview_reason::unopened_dir) == 0;
  return whole ? 0 : 1;
}

int preview(const program_options& options, const std::string& program_path,
            program_services& services) {
  if (!knows_itself(services, preview_name)) {
    return 1;
  }
  // Exactly what the cleaner beside this program keeps: a preview renamed, or a file given
  // with --config, is deleted by it like any other file, so it is shown.
  const cleaner_paths cleaner = cleaner_beside(services, program_path);
  const clean::guarded_files guarded = cleaner_guard(
      cleaner, config_guard::beside, services.executable_suffix, services.disk, services.syntax);
  const std::vector<common::file_identity> held =
      cleaner_files_held(cleaner, services.disk, services.syntax);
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

  const std::optional<shown_config> shown = read_shown_config(options, program_path, services);
  if (!shown) {
    return 1;
  }
  const preview_count counted =
      list_and_tally(files, shown->config, guarded, held, options, services);
  return summarise(counted, shown->config.deletion_mode, options.quiet, services);
}

int run_options(const std::vector<std::string>& args, program_services& services) {
  const program_options options = parse_preview_options(args);
  if (const std::optional<int> answered =
          answer_at_once(preview_name, preview_usage(), options, args, services)) {
    return *answered;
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
  return run_native(
      argc, argv,
      {native_console::buffering::full, {.forecast_only = true}, inexact_argument, out_of_memory},
      run_preview);
}

}  // namespace morvastel::run
