#include "run/preview.hpp"

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "clean/selection.hpp"
#include "config/config_path.hpp"
#include "config/read_config.hpp"
#include "platform/system.hpp"
#include "run/own_files.hpp"
#include "run/preview_options.hpp"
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

struct tally {
  std::size_t listed{};    // entries that are no directories
  std::size_t selected{};  // printed
  std::size_t protected_kept{};
};

std::string summary(const tally& t, common::deletion_mode mode) {
  return "morvastel-preview: " + std::to_string(t.selected) + " of " + std::to_string(t.listed) +
         " listed files would be deleted (" +
         (mode == common::KEEP_LISTED ? "keep list" : "delete list") + "); " +
         std::to_string(t.protected_kept) + " kept only because protected\n";
}

int preview(const preview_options& options, const std::string& program_path,
            program_services& services) {
  const std::string suffix = services.executable_suffix;
  // What the cleaner never deletes beside it: the cleaner itself and its configuration.
  clean::guarded_files guarded =
      own_files(services, program_path,
                {std::string(cleaner_name) + suffix, std::string(config::config_file_name)});

  const std::string path = options.config ? *options.config
                                          : config::config_path_for(program_path, services.syntax,
                                                                    services.real_executable);
  config::configuration config;
  const config::config_read read = config::read_configuration(path, services.disk, config);
  switch (read.status) {
    case config::read_status::read:
      break;
    case config::read_status::not_found:
      services.err.write("unable to find " + path + "\n");
      return 1;
    case config::read_status::out_of_memory:
      services.err.write(out_of_memory);
      return 1;
    case config::read_status::read_failed:
      services.err.write("unable to read " + path + "\n");
      return 1;
  }
  guard_config(guarded, read.file.get(), path, services.syntax);

  const common::file_list files =
      walk::build_file_list(options.dir, services.disk, services.syntax);
  clean::selection selection(files, config.patterns, config.deletion_mode, guarded, services.disk);
  path_writer writer(files, services.out, options.null_ends ? '\0' : '\n');
  tally t;
  for (const common::file_entry& entry : files.entries()) {
    const clean::verdict v = selection.judge(entry);
    // The cleaner offers an empty directory to the deletion, which never removes one.
    if (entry.is_directory()) {
      continue;
    }
    ++t.listed;
    if (v == clean::verdict::selected) {
      ++t.selected;
      writer.write(entry);
    } else if (v == clean::verdict::kept_as_protected) {
      ++t.protected_kept;
    }
  }
  services.out.flush();
  services.err.write(summary(t, config.deletion_mode));
  return 0;
}

}  // namespace

int run_preview(const std::vector<std::string>& args, program_services& services) {
  const preview_options options = parse_preview_options(args);
  switch (options.what) {
    case preview_options::action::help:
      services.out.write(preview_usage());
      services.out.flush();
      return 0;
    case preview_options::action::version:
      services.out.write(std::string(preview_name) + " " + std::string(version) + "\n");
      services.out.flush();
      return 0;
    case preview_options::action::usage_error:
      services.err.write("morvastel-preview: " + options.problem + "\n");
      services.err.write(preview_usage());
      return 2;
    case preview_options::action::preview:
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

int preview_entry(int argc, char** argv) {
  // A closed pipe ends the preview as it ends any lister: nothing depends on its output.
  platform::raise_open_file_limit();
  common::buffered_stdio_console out(stdout);
  common::stdio_console err(stderr);
  try {
    const auto disk = platform::make_native_disk();
    program_services services = native_services(*disk, out, err);
    const platform::command_line line = platform::read_command_line(argc, argv);
    if (!line.exact) {
      err.write(inexact_argument);
      return 2;
    }
    const int status = run_preview(line.args, services);
    out.flush();
    return status;
  } catch (const std::bad_alloc&) {
    out.flush();
    err.write(out_of_memory);
    return 1;
  }
}

}  // namespace morvastel::run
