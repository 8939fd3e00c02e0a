#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "platform/win32/exact_path.hpp"
#include "platform/win32/find_files.hpp"

namespace morvastel::platform::win32 {

// What the walk's listings told of each file, kept for the preview's status questions: what
// an attributes query of the entry would tell moments later, without opening its directories
// once more.
class listing_statuses {
 public:
  struct status {
    std::uint64_t bytes;
    std::uint32_t attributes;
    bool reachable;  // some path reaches the name as listed
  };

  // Notes `files`, as the listing of the directory whose file index is `dir`, reached at
  // `address`, gave them.
  void note(std::uint64_t dir, const dir_address& address, std::span<const listed_file> files);
  // What the listing of directory `dir` told of the file `id`; nothing where it told nothing
  // or where two of its names are reached differently (hard links in one directory share the
  // id, but not how their names are reached), which the path must then answer.
  std::optional<status> find(std::uint64_t dir, std::uint64_t id) const;

 private:
  // A file as a listing found it: which directory's listing, and the file's id there.
  struct key {
    std::uint64_t dir;
    std::uint64_t id;
    friend bool operator==(const key&, const key&) = default;
  };
  struct key_hash {
    std::size_t operator()(const key& k) const {
      return std::hash<std::uint64_t>{}(k.id * 0x9E3779B97F4A7C15ULL ^ k.dir);
    }
  };
  struct entry {
    status listed;
    bool by_path{};  // two names in one directory, one reached and one not
  };

  std::unordered_map<key, entry, key_hash> files_;
};

}  // namespace morvastel::platform::win32
