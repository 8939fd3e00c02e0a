// Feeds arbitrary bytes through the configuration's line reader and parser and checks, after
// every input, what must hold whatever the file holds. The expected lines and patterns are
// worked out here by small references of their own, not by the code under test.
//
// A file that UTF-16 writes is decoded first, by a reference of its own, and the text mode and
// the parser are then judged on the decoded text.
//
// Input layout: byte 0 gives, in its low three bits, how many piece-size bytes follow; the
// rest is the file. The file is handed to the reader in pieces of those sizes, in turn, so
// that short reads put block edges anywhere (no size bytes: every read is served in full).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/deletion_mode.hpp"
#include "common/protected_suffixes.hpp"
#include "config/config_check.hpp"
#include "config/line_reader.hpp"
#include "config/parser.hpp"
#include "config/text_decoding.hpp"
#include "platform/disk_interface.hpp"

namespace {

using namespace morvastel;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "config_fuzz: invariant broken: %s\n", what);
  std::abort();
}

void require(bool holds, const char* what) {
  if (!holds) {
    fail(what);
  }
}

// 1..192 for dense edges, then multiples of 128 up to 8192 for reads of a block and more.
std::size_t piece_size(std::uint8_t code) {
  if (code < 192) {
    return std::size_t{code} + 1;
  }
  return std::size_t{static_cast<unsigned>(code - 191)} * 128;
}

class pieced_input final : public platform::input_file {
 public:
  pieced_input(std::string_view text, std::vector<std::size_t> pieces)
      : text_(text), pieces_(std::move(pieces)) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, text_.size() - at_);
    if (!pieces_.empty()) {
      n = std::min(n, pieces_[next_piece_]);
      next_piece_ = (next_piece_ + 1) % pieces_.size();
    }
    if (n != 0) {
      std::memcpy(buffer, text_.data() + at_, n);
    }
    at_ += n;
    return n;
  }
  std::optional<common::file_identity> identity() const override {
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> pieces_;
  std::size_t next_piece_{};
  std::size_t at_{};
};

// What the text mode makes of the raw bytes, and the lines that come out of it.
std::vector<std::string> reference_lines(std::string_view raw) {
  if (raw.substr(0, 3) == "\xEF\xBB\xBF") {
    raw.remove_prefix(3);
  }
  raw = raw.substr(0, raw.find('\x1a'));
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      continue;  // the LF that follows stands for the pair
    }
    text.push_back(raw[i]);
  }
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t lf = text.find('\n', from);
    if (lf == std::string::npos) {
      lf = text.size();
    }
    std::string line = text.substr(from, lf - from);
    line = line.substr(0, line.find('\0'));
    lines.push_back(line);
    from = lf + 1;
  }
  return lines;
}

// Whether the first line, each unit's high byte at `high`, is UTF-16's: up to and with the
// first line feed unit (all of the text where there is none), two units or more, every high
// byte zero.
bool reference_utf16_line(std::string_view raw, std::size_t high) {
  std::size_t units = 0;
  for (std::size_t at = 0; at + 1 < raw.size(); at += 2) {
    if (raw[at + high] != '\0') {
      return false;
    }
    ++units;
    if (raw[at + 1 - high] == '\n') {
      break;
    }
  }
  return units >= 2;
}

void reference_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  char bytes[4];
  int n = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  for (int i = n - 1; i > 0; --i) {
    bytes[i] = static_cast<char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  bytes[0] = static_cast<char>((n == 2 ? 0xC0 : n == 3 ? 0xE0 : 0xF0) | c);
  out.append(bytes, static_cast<std::size_t>(n));
}

// What the line reader is to be served of `raw`: UTF-16 (by a mark, or by its first line)
// decoded to UTF-8 up to and with a Ctrl-Z, anything else as it is; nullopt where UTF-16 does
// not decode exactly.
std::optional<std::string> reference_text(std::string_view raw, bool& utf16) {
  std::size_t high = 1;
  utf16 = true;
  if (raw.substr(0, 3) == "\xEF\xBB\xBF") {
    utf16 = false;
  } else if (raw.substr(0, 2) == "\xFF\xFE") {
    raw.remove_prefix(2);
  } else if (raw.substr(0, 2) == "\xFE\xFF") {
    raw.remove_prefix(2);
    high = 0;
  } else if (!reference_utf16_line(raw, 1)) {
    high = 0;
    utf16 = reference_utf16_line(raw, 0);
  }
  if (!utf16) {
    return std::string(raw);
  }
  std::string text;
  std::uint32_t pending = 0;
  for (std::size_t at = 0;; at += 2) {
    if (at + 1 >= raw.size()) {
      if (at < raw.size() || pending != 0) {
        return std::nullopt;
      }
      return text;
    }
    const auto unit = static_cast<std::uint32_t>(static_cast<unsigned char>(raw[at + high]) << 8 |
                                                 static_cast<unsigned char>(raw[at + 1 - high]));
    const bool is_high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool is_low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (pending != 0) {
      if (!is_low) {
        return std::nullopt;
      }
      reference_utf8(text, 0x10000 + ((pending - 0xD800) << 10) + (unit - 0xDC00));
      pending = 0;
      continue;
    }
    if (is_low) {
      return std::nullopt;
    }
    if (is_high) {
      pending = unit;
      continue;
    }
    reference_utf8(text, unit);
    if (unit == 0x1A) {
      return text;
    }
  }
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && blank(s.back())) {
    s.remove_suffix(1);
  }
  return std::string(s);
}

bool reference_protected(std::string_view s) {
  static const char* const suffixes[] = {".c",   ".h",   "Makefile", ".lib", ".cpp",
                                         ".hpp", ".dsp", ".dsw",     ".mdp", ".opt",
                                         ".rc",  ".rct", ".rc2",     ".res"};
  for (const char* suffix : suffixes) {
    if (ends_with(s, suffix)) {
      return true;
    }
  }
  return false;
}

struct reference_result {
  std::vector<std::string> accepted;  // in file order
  common::deletion_mode mode{common::DELETE_LISTED};
};

// The comment and switch rules, line by line, on the trimmed text.
reference_result reference_parse(const std::vector<std::string>& lines) {
  reference_result r;
  bool in_block = false;
  bool armed = true;
  for (const std::string& raw : lines) {
    const std::string t = trimmed(raw);
    if (starts_with(t, "//")) {
      continue;
    }
    if (starts_with(t, "/*")) {
      in_block = true;
      continue;
    }
    if (!in_block) {
      if (armed && starts_with(t, "!")) {
        armed = false;
        r.mode = common::KEEP_LISTED;
      } else if (!t.empty() && !reference_protected(t)) {
        r.accepted.push_back(t);
      }
    }
    if (starts_with(t, "*/")) {
      in_block = false;
    }
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t size_bytes = std::min<std::size_t>(data[0] & 7U, size - 1);
  std::vector<std::size_t> pieces;
  for (std::size_t i = 0; i < size_bytes; ++i) {
    pieces.push_back(piece_size(data[1 + i]));
  }
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1 + size_bytes,
                             size - 1 - size_bytes);

  pieced_input file(raw, pieces);
  config::decoding_input decoded(file);
  config::line_reader reader(decoded);
  config::parser_state state;
  config::configuration config;
  std::vector<std::string> lines;
  int switches = 0;
  std::string line;
  while (reader.read_line(line)) {
    lines.push_back(line);
    const std::string before = trimmed(line);
    const common::deletion_mode mode_before = config.deletion_mode;
    const bool armed_before = state.switch_armed;
    const std::size_t patterns_before = config.patterns.size();
    const config::line_meaning meaning = config::parse_config_line(line, state, config);
    require((meaning == config::line_meaning::pattern) ==
                (config.patterns.size() == patterns_before + 1),
            "a line said to be a pattern did not add one, or one not said to did");
    require((config.deletion_mode != mode_before) == (armed_before && !state.switch_armed),
            "the mode and the switch's flag disagree");
    if (config.deletion_mode != mode_before) {
      ++switches;
      require(config.deletion_mode == common::KEEP_LISTED, "the mode switched to DELETE_LISTED");
      require(starts_with(before, "!"), "the mode switched on a line not starting with '!'");
    }
    require(lines.size() <= raw.size(), "more lines than bytes");
  }
  require(switches <= 1, "the mode switched more than once");
  require(!reader.read_line(line), "a line came after the end of the file");

  bool utf16 = false;
  const std::optional<std::string> text = reference_text(raw, utf16);
  require(reader.failed() == !text.has_value(),
          "the reader failed on a file that decodes, or read one that does not");
  require((decoded.form() == common::text_form::utf16le ||
           decoded.form() == common::text_form::utf16be) == utf16,
          "the file was decoded as UTF-16 where the reference did not, or the other way");
  if (text) {
    require(lines == reference_lines(*text),
            "the reader's lines are not the text mode's view of the decoded input");
  }

  // What the preview says of the same bytes: one line each, of a line that exists.
  for (const common::path_syntax syntax : {common::posix_syntax, common::windows_syntax}) {
    for (const config::config_warning& w : config::check_configuration(raw, syntax)) {
      require(w.line <= std::max<std::size_t>(1, lines.size()),
              "a warning names a line the file does not have");
      require(w.line >= 1 || config.patterns.empty(),
              "a warning for the whole file where it has suffixes");
      require(!w.text.empty() && w.text.find('\n') == std::string::npos,
              "a warning is not one line");
    }
  }

  for (const common::pattern_entry& p : config.patterns) {
    require(!p.suffix.empty(), "an empty pattern was accepted");
    require(!common::is_protected(p.suffix), "a protected pattern was accepted");
    require(!reference_protected(p.suffix), "a pattern ending with a source suffix was accepted");
  }

  const reference_result expected = reference_parse(lines);
  require(config.deletion_mode == expected.mode, "the final mode differs from the reference");
  require(config.patterns.size() == expected.accepted.size(),
          "the number of patterns differs from the reference");
  auto want = expected.accepted.rbegin();
  for (const common::pattern_entry& p : config.patterns) {
    require(p.suffix == *want++, "the patterns do not stand newest first as in the reference");
  }
  return 0;
}
