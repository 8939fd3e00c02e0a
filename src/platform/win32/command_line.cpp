#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"

namespace morvastel::platform {
namespace {

constexpr std::string_view blanks = " \t";

void append_repaired(std::vector<std::string>& out, std::string_view arg) {
  const std::size_t quote = arg.find('"');
  if (quote == std::string_view::npos) {
    out.emplace_back(arg);
    return;
  }
  // The quote stands for the backslash that preceded it. With nothing before it there is no
  // path to give one back to: a lone "\" would name the root of the current drive.
  std::string path(arg.substr(0, quote));
  if (!path.empty()) {
    path.push_back('\\');
  }
  out.push_back(std::move(path));
  std::string_view rest = arg.substr(quote + 1);
  for (;;) {
    const std::size_t start = rest.find_first_not_of(blanks);
    if (start == std::string_view::npos) {
      return;
    }
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find_first_of(blanks), rest.size());
    append_repaired(out, rest.substr(0, end));
    rest.remove_prefix(end);
  }
}

}  // namespace

std::vector<std::string> repair_quoted_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> repaired;
  repaired.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i == 0) {
      // The program's own path comes from the system, never from a user's typing.
      repaired.push_back(args[i]);
    } else {
      append_repaired(repaired, args[i]);
    }
  }
  return repaired;
}

}  // namespace morvastel::platform
