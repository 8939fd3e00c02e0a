#include "platform/win32/listing_statuses.hpp"

namespace morvastel::platform::win32 {

void listing_statuses::note(std::uint64_t dir, const dir_address& address,
                            std::span<const listed_file> files) {
  for (const listed_file& f : files) {
    const bool reachable = address.has_path_for(f.form, f.name_size);
    const auto [at, added] =
        files_.try_emplace({dir, f.id}, entry{status{f.bytes, f.attributes, reachable}});
    at->second.by_path = !added && (at->second.by_path || at->second.listed.reachable != reachable);
  }
}

std::optional<listing_statuses::status> listing_statuses::find(std::uint64_t dir,
                                                               std::uint64_t id) const {
  const auto found = files_.find({dir, id});
  if (found == files_.end() || found->second.by_path) {
    return std::nullopt;
  }
  return found->second.listed;
}

}  // namespace morvastel::platform::win32
