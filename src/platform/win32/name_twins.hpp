#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/disk_interface.hpp"

namespace morvastel::platform::win32 {

// Which listed names could open another file than their own, once they are gone.
//
// Opened by a name that is no longer there, Windows and wine take the file whose name differs
// from it in letter case only, or whose short (8.3) name it is: "DATA.OBJ" gone opens
// "data.obj", "IMPO~250.TXT" gone opens "important-notes.txt". Only such names need the
// deletion's check that the file opened is the listed one, which under wine costs about half
// again a deletion (bench/wine_delete_cost.cpp). A name can open another only where:
// - it holds a "~", as every short name that Windows or wine makes does;
// - its directory listed another name that differs from it in letter case only;
// - its directory listed a name outside ASCII, whose letter case Unicode decides (U+017F
//   is the capital S's small letter too): there every name is checked.
// A name made after the listing, in another letter case than a listed one that went, is no
// listed file's: what it holds was never selected, and a name made as the listed one itself
// is deleted as it would be on POSIX.
class name_twins {
 public:
  // Notes the names of the listing of the directory whose file index is `dir`.
  void note_listing(std::uint64_t dir, const dir_listing& listing);
  // Whether `name`, listed in directory `dir`, needs the check.
  bool may_open_another(std::uint64_t dir, std::string_view name) const;

 private:
  static std::string key(std::uint64_t dir, std::string_view name);

  std::unordered_set<std::uint64_t> check_all_;  // directories that listed a name beyond ASCII
  std::unordered_set<std::string> twins_;        // directory and name in small letters
};

}  // namespace morvastel::platform::win32
