#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_identity.hpp"
#include "common/path_syntax.hpp"

namespace morvastel::common {

// How many links one resolution follows before it gives up, as Linux does (ELOOP).
inline constexpr int most_links = 40;

// What the walk learns of one entry it reaches.
template <class Char>
struct link_answer {
  enum class kind : std::uint8_t {
    missing,  // nothing there, or it cannot be asked about: the walk stops
    link,     // a link: the walk goes on through its text
    other,    // anything else: the walk goes on below it
  };
  kind what{kind::missing};
  file_identity id{};                // a link's own identity
  std::basic_string<Char> target{};  // a link's text; empty where it cannot be read
};

template <class Char>
struct link_walk {
  std::vector<file_identity> links;  // every link met, in the order met
  // The path with every link replaced by what it holds, "." for the starting directory
  // itself; empty where the resolution stopped before its end.
  std::basic_string<Char> resolved;
};

// How long the root of `path` is: "/" on POSIX; on Windows "Q:\", "Q:" (a drive's current
// directory), "\" (the current drive's root), "\\server\share\" and the "\\?\" forms of these.
// 0 for a relative path.
template <class Char>
std::size_t root_size(std::basic_string_view<Char> path, path_syntax syntax) {
  const auto sep = [&](std::size_t i) {
    return i < path.size() && (path[i] == '/' || (syntax.backslash_too && path[i] == '\\'));
  };
  if (!syntax.backslash_too) {
    return sep(0) ? 1 : 0;
  }
  const auto drive = [&](std::size_t i) {
    const Char c = i < path.size() ? path[i] : Char{};
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && i + 1 < path.size() &&
           path[i + 1] == ':';
  };
  // Past the next separator from `i`, or to the end.
  const auto past_name = [&](std::size_t i) {
    while (i < path.size() && !sep(i)) {
      ++i;
    }
    return sep(i) ? i + 1 : i;
  };
  std::size_t at = 0;
  if (sep(0) && sep(1)) {
    at = 2;
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && sep(3)) {
      at = 4;
      const bool unc = path.size() >= 8 && (path[4] == 'U' || path[4] == 'u') &&
                       (path[5] == 'N' || path[5] == 'n') && (path[6] == 'C' || path[6] == 'c') &&
                       sep(7);
      if (!unc) {
        return drive(at) ? at + (sep(at + 2) ? 3 : 2) : past_name(at);
      }
      at = 8;
    }
    return past_name(past_name(at));  // the server, then the share
  }
  if (drive(0)) {
    return sep(2) ? 3 : 2;
  }
  return sep(0) ? 1 : 0;
}

// Resolves `path` component by component as the system does, asking `ask(prefix)` about each
// entry it reaches and going on through each link's text, up to most_links links. A link's
// text that has a root starts again from that root; one without is read from the link's own
// directory. "." and ".." are taken as names of what is resolved so far, which holds no link.
// Link texts are read in the syntax's separators; the pairs of a double-byte code page are
// stepped over whole.
template <class Char, class Ask>
link_walk<Char> walk_links(std::basic_string_view<Char> path, path_syntax syntax, Ask&& ask) {
  using string = std::basic_string<Char>;
  using view = std::basic_string_view<Char>;
  using answer = link_answer<Char>;
  const auto is_sep = [&](Char c) { return c == '/' || (syntax.backslash_too && c == '\\'); };
  const auto begins_pair = [&](Char c) {
    return sizeof(Char) == 1 && syntax.pairs != nullptr &&
           syntax.pairs->begins_pair(static_cast<char>(c));
  };
  // ".." of what is resolved so far: its last name goes, but a root stays the root and a
  // relative path that already climbs above its start climbs one more.
  const auto step_up = [&](string& done) {
    const std::size_t root = root_size(view(done), syntax);
    std::size_t last = done.size();
    while (last > root && !is_sep(done[last - 1])) {
      --last;
    }
    const bool climbs = view(done).substr(last) == view(string(2, Char('.')));
    if (done.size() == root ? root > 0 : !climbs) {
      while (last > root && is_sep(done[last - 1])) {
        --last;
      }
      done.resize(last);
      return;
    }
    if (!done.empty() && !is_sep(done.back())) {
      done.push_back(Char(syntax.separator));
    }
    done.append(2, Char('.'));
  };
  link_walk<Char> out;
  if (path.empty()) {
    return out;
  }
  string done(path.substr(0, root_size(path, syntax)));
  string rest(path.substr(done.size()));
  std::size_t at = 0;
  int followed = 0;
  for (;;) {
    while (at < rest.size() && is_sep(rest[at])) {
      ++at;
    }
    if (at == rest.size()) {
      out.resolved = done.empty() ? string(1, Char('.')) : done;
      return out;
    }
    std::size_t end = at;
    while (end < rest.size() && !is_sep(rest[end])) {
      end += begins_pair(rest[end]) && end + 1 < rest.size() ? std::size_t{2} : std::size_t{1};
    }
    const view name = view(rest).substr(at, end - at);
    at = end;
    if (name.size() == 1 && name[0] == '.') {
      continue;
    }
    if (name.size() == 2 && name[0] == '.' && name[1] == '.') {
      step_up(done);
      continue;
    }
    string candidate = done;
    if (!candidate.empty() && !is_sep(candidate.back()) &&
        !(candidate.size() == 2 && syntax.drive_relative && candidate[1] == ':')) {
      candidate.push_back(Char(syntax.separator));
    }
    candidate.append(name);
    answer a = ask(candidate);
    if (a.what == answer::kind::missing) {
      return out;
    }
    if (a.what == answer::kind::other) {
      done = std::move(candidate);
      continue;
    }
    out.links.push_back(a.id);
    if (++followed > most_links || a.target.empty()) {
      return out;
    }
    const std::size_t target_root = root_size(view(a.target), syntax);
    if (target_root > 0) {
      done = a.target.substr(0, target_root);
    }
    a.target.erase(0, target_root);
    a.target.push_back(Char(syntax.separator));
    a.target.append(view(rest).substr(at));
    rest = std::move(a.target);
    at = 0;
  }
}

}  // namespace morvastel::common
