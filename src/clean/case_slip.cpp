#include "clean/case_slip.hpp"

#include <algorithm>

namespace morvastel::clean {

bool ends_with_pattern_but_for_case(const common::file_list& files, const common::file_entry& entry,
                                    const common::pattern_list& patterns) {
  const auto ends_with_one = [&](common::letter_case how) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const common::pattern_entry& p) {
      return files.path_ends_with(entry, p.suffix, how);
    });
  };
  return ends_with_one(common::letter_case::ignored) && !ends_with_one(common::letter_case::exact);
}

}  // namespace morvastel::clean
