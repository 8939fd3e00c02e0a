#include "platform/win32/listed_id_trust.hpp"

#include <array>

namespace morvastel::platform::win32 {

common::listed_ids listed_id_trust_of(HANDLE start, dir_finder& finder, const host_traits& host) {
  std::array<wchar_t, MAX_PATH + 1> file_system{};
  return listed_id_trust(start != INVALID_HANDLE_VALUE && finder.probe(start), host, [&] {
    if (::GetVolumeInformationByHandleW(start, nullptr, 0, nullptr, nullptr, nullptr,
                                        file_system.data(),
                                        static_cast<DWORD>(file_system.size())) == 0) {
      file_system[0] = L'\0';
    }
    return file_system.data();
  });
}

std::uint64_t trusted_id(const common::file_list& list, const common::file_entry& entry) {
  const std::optional<common::dir_identity>& dir = list.dir(entry.dir()).identity;
  return dir && dir->ids != common::listed_ids::unreliable ? entry.id() : 0;
}

}  // namespace morvastel::platform::win32
