#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"

namespace morvastel::platform {
namespace {

constexpr std::string_view blanks = " \t";

// `arg` up to its first blank, repaired: the quote stands for the backslash that preceded it,
// and what follows it up to a blank is the rest of the same path, as in the batch idiom
// "%~dp0"build, which the C runtime hands over as `C:\My Project"build`. With nothing before
// the quote there is no path to give a backslash back to: a lone "\" would name the root of
// the current drive, so the text after it stands alone.
std::string repaired_word(std::string_view word) {
  const std::size_t quote = word.find('"');
  if (quote == std::string_view::npos) {
    return std::string(word);
  }
  std::string path(word.substr(0, quote));
  if (!path.empty()) {
    path.push_back('\\');
  }
  return path + repaired_word(word.substr(quote + 1));
}

// The quote that the C runtime took for a literal one left its quoted part open: the blanks
// after it split what it swallowed into the arguments the user typed.
void append_repaired(std::vector<std::string>& out, std::string_view arg) {
  const std::size_t quote = arg.find('"');
  if (quote == std::string_view::npos) {
    out.emplace_back(arg);
    return;
  }
  std::size_t end = std::min(arg.find_first_of(blanks, quote), arg.size());
  out.push_back(repaired_word(arg.substr(0, end)));
  std::string_view rest = arg.substr(end);
  for (;;) {
    const std::size_t start = rest.find_first_not_of(blanks);
    if (start == std::string_view::npos) {
      return;
    }
    rest.remove_prefix(start);
    end = std::min(rest.find_first_of(blanks), rest.size());
    out.push_back(repaired_word(rest.substr(0, end)));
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
