// What one deletion of a file costs in each form that the deletion could take, relative to the
// held directory's handle, so that the form that checks which file its name opened is chosen
// by what it costs:
//
//   wine_delete_cost DIR [FILES] [ROUNDS] [REST_MS]
//
// DIR: an empty folder, as a full Windows path. Each round makes FILES empty files in DIR for
// each form, lets the host settle them (REST_MS, by default two seconds' rest), then deletes
// them all in that form and checks that none is left. Prints each form's median over the
// rounds of the microseconds a file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/delete_below.hpp"
#include "platform/win32/ntdll.hpp"
#include "wine_clock.hpp"

namespace {

using namespace morvastel::platform::win32;
constexpr int file_name_information = 9;
constexpr int file_normalized_name_information = 48;
constexpr int file_disposition_information_ex = 64;

const nt_open_file nt_open = ntdll_function<nt_open_file>("NtOpenFile");
const nt_file_information nt_query = ntdll_function<nt_file_information>("NtQueryInformationFile");
const nt_file_information nt_set = ntdll_function<nt_file_information>("NtSetInformationFile");

HANDLE open_relative(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG options) {
  auto wide = counted(name);
  object_attributes attributes{sizeof attributes, dir, &*wide, 0, nullptr, nullptr};
  io_status status{};
  HANDLE h = nullptr;
  return nt_open(&h, access | SYNCHRONIZE, &attributes, &status, 7,
                 options | file_non_directory_file | file_open_reparse_point |
                     file_synchronous_io_nonalert) < 0
             ? nullptr
             : h;
}

bool ask_id(HANDLE h) {
  io_status status{};
  LARGE_INTEGER index{};
  return nt_query(h, &status, &index, sizeof index, file_internal_information) >= 0;
}

bool ask_name(HANDLE h, int name_class) {
  io_status status{};
  alignas(8) char buffer[4096];
  return nt_query(h, &status, buffer, sizeof buffer, name_class) >= 0;
}

bool set_disposition(HANDLE h) {
  io_status status{};
  BOOLEAN del = TRUE;
  return nt_set(h, &status, &del, sizeof del, file_disposition_information) >= 0;
}

bool set_posix_disposition(HANDLE h) {
  io_status status{};
  ULONG flags = 0x1 | 0x2;  // delete, POSIX semantics
  return nt_set(h, &status, &flags, sizeof flags, file_disposition_information_ex) >= 0;
}

struct form {
  const char* name;
  bool (*remove)(HANDLE dir, const std::wstring& name, std::uint64_t id);
};

bool close_all(HANDLE h, bool ok) {
  ::CloseHandle(h);
  return ok;
}

const form forms[] = {
    {"delete-on-close, nothing asked (unchecked)",
     [](HANDLE dir, const std::wstring& n, std::uint64_t) {
       HANDLE h = open_relative(dir, n, DELETE, file_delete_on_close);
       return h != nullptr && close_all(h, true);
     }},
    {"delete-on-close, id asked (cannot spare a mismatch)",
     [](HANDLE dir, const std::wstring& n, std::uint64_t) {
       HANDLE h = open_relative(dir, n, DELETE | FILE_READ_ATTRIBUTES, file_delete_on_close);
       return h != nullptr && close_all(h, ask_id(h));
     }},
    {"open, disposition (unchecked)",
     [](HANDLE dir, const std::wstring& n, std::uint64_t) {
       HANDLE h = open_relative(dir, n, DELETE, 0);
       return h != nullptr && close_all(h, set_disposition(h));
     }},
    {"open, id, POSIX disposition",
     [](HANDLE dir, const std::wstring& n, std::uint64_t) {
       HANDLE h = open_relative(dir, n, DELETE | FILE_READ_ATTRIBUTES, 0);
       return h != nullptr && close_all(h, ask_id(h) && set_posix_disposition(h));
     }},
    {"open, file name, disposition",
     [](HANDLE dir, const std::wstring& n, std::uint64_t) {
       HANDLE h = open_relative(dir, n, DELETE | FILE_READ_ATTRIBUTES, 0);
       return h != nullptr &&
              close_all(h, ask_name(h, file_name_information) && set_disposition(h));
     }},
    {"open, normalized name, disposition",
     [](HANDLE dir, const std::wstring& n, std::uint64_t) {
       HANDLE h = open_relative(dir, n, DELETE | FILE_READ_ATTRIBUTES, 0);
       return h != nullptr &&
              close_all(h, ask_name(h, file_normalized_name_information) && set_disposition(h));
     }},
    // The program's own: open, id, disposition where the id is the listed one.
    {"the deletion by the listed id: open, id, disposition",
     [](HANDLE dir, const std::wstring& n, std::uint64_t id) {
       delete_below(dir, n, id);
       return true;
     }},
    // Where the listing gave no id: the directory's entry of that name is asked as well.
    {"the deletion by name: open, id, directory query, disposition",
     [](HANDLE dir, const std::wstring& n, std::uint64_t) {
       delete_below(dir, n, 0);
       return true;
     }},
};

std::wstring file_name(int i) {
  return L"f" + std::to_wstring(i) + L".obj";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || nt_open == nullptr || nt_query == nullptr || nt_set == nullptr) {
    std::fprintf(stderr, "usage: wine_delete_cost DIR [FILES] [ROUNDS] [REST_MS]\n");
    return 2;
  }
  const std::string dir_a = argv[1];
  const int files = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const int rest_ms = argc > 4 ? std::atoi(argv[4]) : 2000;
  const std::wstring dir(dir_a.begin(), dir_a.end());
  HANDLE held = ::CreateFileW(dir.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, 7, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "wine_delete_cost: cannot open %s\n", argv[1]);
    return 1;
  }
  constexpr std::size_t form_count = sizeof forms / sizeof forms[0];
  std::vector<std::vector<double>> costs(form_count);
  std::vector<bool> taken(form_count, true);
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t f = 0; f < form_count; ++f) {
      std::vector<std::uint64_t> ids(files);
      for (int i = 0; i < files; ++i) {
        HANDLE h = ::CreateFileW((dir + L"\\" + file_name(i)).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, 0, nullptr);
        io_status status{};
        LARGE_INTEGER index{};
        nt_query(h, &status, &index, sizeof index, file_internal_information);
        ids[i] = static_cast<std::uint64_t>(index.QuadPart);
        ::CloseHandle(h);
      }
      ::Sleep(static_cast<DWORD>(rest_ms));
      const double t0 = now_us();
      bool all = true;
      for (int i = 0; i < files; ++i) {
        all = forms[f].remove(held, file_name(i), ids[i]) && all;
      }
      const double t1 = now_us();
      int left = 0;
      for (int i = 0; i < files; ++i) {
        if (::GetFileAttributesW((dir + L"\\" + file_name(i)).c_str()) != INVALID_FILE_ATTRIBUTES) {
          ++left;
          ::DeleteFileW((dir + L"\\" + file_name(i)).c_str());
        }
      }
      taken[f] = taken[f] && all && left == 0;
      costs[f].push_back((t1 - t0) / files);
    }
  }
  for (std::size_t f = 0; f < form_count; ++f) {
    std::sort(costs[f].begin(), costs[f].end());
    std::printf("%-55s %6.1f us a file%s\n", forms[f].name, costs[f][costs[f].size() / 2],
                taken[f] ? "" : "  (the system refused it, or files were left)");
  }
  ::CloseHandle(held);
  return 0;
}
