#include "run/program_options.hpp"

#include "run/own_files.hpp"

namespace morvastel::run {
namespace {

program_options usage_error(std::string problem) {
  program_options o;
  o.what = program_options::action::usage_error;
  o.problem = std::move(problem);
  return o;
}

enum class options_of { cleaner, preview };

program_options parse(const std::vector<std::string>& args, options_of program) {
  program_options o;
  std::vector<std::string> operands;
  bool options_ended = false;
  const bool preview = program == options_of::preview;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_ended || a.empty() || a == "-" || a.front() != '-') {
      operands.push_back(a);
    } else if (a == "--") {
      options_ended = true;
    } else if (a == "--help" || a == "-h") {
      o.what = program_options::action::help;
      return o;
    } else if (a == "--version") {
      o.what = program_options::action::version;
      return o;
    } else if (preview && (a == "--null" || a == "-0")) {
      o.null_ends = true;
    } else if (preview && (a == "--quiet" || a == "-q")) {
      o.quiet = true;
    } else if (preview && (a == "--config" || a.rfind("--config=", 0) == 0)) {
      std::string file;
      if (a == "--config") {
        if (i + 1 == args.size()) {
          return usage_error("--config needs a FILE");
        }
        file = args[++i];
      } else {
        file = a.substr(sizeof "--config=" - 1);
      }
      if (file.empty()) {
        return usage_error("--config needs a FILE");
      }
      o.config = std::move(file);
    } else {
      return usage_error("unknown option " + a);
    }
  }
  if (operands.size() != 1) {
    return usage_error(operands.empty() ? "no DIR given" : "one DIR only");
  }
  if (operands.front().empty()) {
    return usage_error("DIR is empty");
  }
  o.dir = std::move(operands.front());
  o.what = program_options::action::run;
  return o;
}

}  // namespace

std::string_view preview_usage() {
  return "usage: morvastel-preview [--config FILE] [-0|--null] [-q|--quiet] [--] DIR\n"
         "Prints every file that `morvastel DIR` would delete now, one path a line, in the\n"
         "order in which it would delete them. Deletes nothing.\n"
         "  --config FILE  read FILE instead of the morvastel.txt beside this program\n"
         "                 (also --config=FILE)\n"
         "  -0, --null     end each path with a zero byte instead of a line feed\n"
         "  -q, --quiet    no warnings about the configuration, no summary line\n"
         "  -h, --help     print this text\n"
         "  --version      print the version\n"
         "Options may also follow DIR; after --, DIR may start with -.\n";
}

std::string_view cleaner_usage() {
  return "usage: morvastel [--] DIR\n"
         "Deletes every file below DIR that the morvastel.txt beside this program selects,\n"
         "then waits until it is ended (Ctrl+C). Deletion is final: `morvastel-preview DIR`\n"
         "prints what it would delete, and deletes nothing.\n"
         "  -h, --help  print this text\n"
         "  --version   print the version\n"
         "After --, DIR may start with -.\n";
}

std::string double_click_hint(const std::vector<std::string>& args, std::string_view program,
                              const program_services& services) {
  if (args.size() > 1 || !services.window_of_its_own) {
    return {};
  }
  const std::string self = std::string(program) + services.executable_suffix;
  const std::string_view what = program == preview_name ? "preview" : "clean";
  return "Drop a folder onto " + self + " to " + std::string(what) +
         " it, or right-click a folder once add-to-explorer.cmd has run.\n";
}

program_options parse_preview_options(const std::vector<std::string>& args) {
  return parse(args, options_of::preview);
}

program_options parse_cleaner_options(const std::vector<std::string>& args) {
  return parse(args, options_of::cleaner);
}

}  // namespace morvastel::run
