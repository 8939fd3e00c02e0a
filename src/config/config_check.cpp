#include "config/config_check.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/ends_with.hpp"
#include "common/protected_suffixes.hpp"
#include "config/line_reader.hpp"
#include "config/parser.hpp"
#include "config/text_decoding.hpp"

namespace morvastel::config {
namespace {

// The file's bytes as an input for the line reader.
class bytes_input final : public platform::input_file {
 public:
  explicit bytes_input(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    // At the end of the bytes n is 0, which the reader takes as the end of the file. No read here
    // gives nullopt, so the reader cannot report a failure.
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::optional<common::file_identity> identity() const override {
    return std::nullopt;
  }

 private:
  std::string_view bytes_;
  std::size_t at_{};
};

std::string quoted(std::string_view text) {
  std::string q = "\"";
  q.append(text);
  q.push_back('"');
  return q;
}

// `line` with each run of `written` as one `meant`: backslashes doubled as a string literal
// doubles them ("S\\x.obj") stand for one separator, and the walk joins names with one.
std::string separated_by(std::string_view line, char written, char meant) {
  std::string out;
  for (const char c : line) {
    if (c != written) {
      out.push_back(c);
    } else if (out.empty() || out.back() != meant) {
      out.push_back(meant);
    }
  }
  return out;
}

std::string_view protected_suffix_of(std::string_view text) {
  const auto& table = common::protected_suffixes;
  const auto* it = std::find_if(table.begin(), table.end(),
                                [&](std::string_view s) { return common::ends_with(text, s); });
  // The view points into the constant table, so it outlives the call.
  return it == table.end() ? std::string_view{} : *it;
}

// What to say of one line, given what the parser made of it; nothing where it does what it
// says.
std::optional<std::string> warning_for(const std::string& line, line_meaning meaning,
                                       common::path_syntax syntax, bool marked_utf8) {
  if (meaning == line_meaning::dropped_as_protected) {
    const std::string_view suffix = protected_suffix_of(line);
    if (suffix == line) {
      return quoted(line) + " is a protected suffix and is ignored";
    }
    return quoted(line) + " ends with the protected suffix " + quoted(suffix) + " and is ignored";
  }
  // A pattern never stands inside a block comment, nor where the switch is armed.
  if (meaning != line_meaning::pattern) {
    return std::nullopt;
  }
  // Names are UTF-8 wherever such a file is read as UTF-8; on POSIX other bytes may still
  // match a name of those very bytes.
  if (marked_utf8 && !is_utf8(line)) {
    return quoted(line) + " is not UTF-8, though the file's mark says UTF-8: it matches no " +
           "name written in UTF-8";
  }
  if (line.rfind("*/", 0) == 0) {
    return quoted(line) + ": \"*/\" closes no comment here, so the line is a suffix";
  }
  if (line.front() == '!') {
    return quoted(line) + " is a suffix: only the first \"!\" line switches to a keep list, once";
  }
  const std::size_t wild = line.find_last_of("*?");
  if (wild != std::string::npos) {
    const std::string_view rest = std::string_view(line).substr(wild + 1);
    if (rest.empty()) {
      return quoted(line) + " is a literal suffix: \"*\" and \"?\" match only themselves";
    }
    return quoted(line) + " is a literal suffix; did you mean " + quoted(rest) + "?";
  }
  if (!syntax.backslash_too && line.find('\\') != std::string::npos) {
    return quoted(line) + " holds a backslash, but paths here are joined with \"/\"; did you " +
           "mean " + quoted(separated_by(line, '\\', '/')) + "?";
  }
  // Names never hold "/" there: only DIR itself, as the user typed it, could.
  if (syntax.separator == '\\' && line.find('/') != std::string::npos) {
    return quoted(line) + " holds a slash, but paths here are joined with \"\\\"; did you " +
           "mean " + quoted(separated_by(line, '/', '\\')) + "?";
  }
  return std::nullopt;
}

// What a file without a single suffix does, which no one line says.
std::string warning_without_suffixes(common::deletion_mode mode) {
  return mode == common::KEEP_LISTED ? "a keep list without suffixes deletes every unprotected file"
                                     : "no suffixes: nothing would be deleted";
}

}  // namespace

std::vector<config_warning> check_configuration(std::string_view bytes,
                                                common::path_syntax syntax) {
  std::vector<config_warning> warnings;
  const common::text_form form = common::text_form_of(bytes, true)->form;
  if (form == common::text_form::utf16le || form == common::text_form::utf16be) {
    warnings.push_back({1, std::string("the file was read as UTF-16, ") +
                               (form == common::text_form::utf16le ? "little" : "big") +
                               "-endian"});
  }
  bytes_input input(bytes);
  decoding_input decoded(input);
  line_reader reader(decoded);
  parser_state state;
  configuration scratch;
  std::string line;
  for (std::size_t number = 1; reader.read_line(line); ++number) {
    const line_meaning meaning = parse_config_line(line, state, scratch);
    if (auto text = warning_for(line, meaning, syntax, form == common::text_form::utf8_marked)) {
      warnings.push_back({number, std::move(*text)});
    }
  }
  // Of a file that could not be read whole (a UTF-16 file that does not decode) nothing can be
  // said as a whole: the programs refuse it anyway.
  if (!reader.failed() && scratch.patterns.empty()) {
    warnings.push_back({0, warning_without_suffixes(scratch.deletion_mode)});
  }
  return warnings;
}

}  // namespace morvastel::config
