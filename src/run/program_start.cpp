#include "run/program_start.hpp"

#include "version.hpp"

namespace morvastel::run {

std::optional<int> answer_at_once(std::string_view program, std::string_view usage,
                                  const program_options& options,
                                  const std::vector<std::string>& args,
                                  program_services& services) {
  switch (options.what) {
    case program_options::action::help:
      services.out.write(usage);
      return 0;
    case program_options::action::version:
      services.out.write(std::string(program) + " " + std::string(version) + "\n");
      return 0;
    case program_options::action::usage_error:
      services.err.write(std::string(program) + ": " + options.problem + "\n");
      services.err.write(usage);
      services.err.write(double_click_hint(args, program, services));
      return 2;
    case program_options::action::run:
      break;
  }
  return std::nullopt;
}

}  // namespace morvastel::run
