#pragma once

namespace morvastel::common {

// What the deletion pass does with the pattern list. The values are the ones the
// configuration format has always meant; a `!` switch line turns DELETE_LISTED into
// KEEP_LISTED, never the other way round.
enum deletion_mode : int {
  KEEP_LISTED = 0,    // delete every file whose path ends with no pattern
  DELETE_LISTED = 1,  // delete every file whose path ends with a pattern
};

}  // namespace morvastel::common
