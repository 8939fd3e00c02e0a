#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/host_traits.hpp"
#include "platform/win32/ntdll.hpp"
#include "support/special_files.hpp"

namespace morvastel::testing {

namespace fs = std::filesystem;

bool running_as_root() {
  return false;
}

bool running_under_wine() {
  return platform::win32::this_host_system() != platform::win32::host_system::windows;
}

// Touches nothing on disk: false tells the caller that there is no FIFO to test with.
bool make_fifo(const fs::path& /*path*/) {
  return false;
}

bool write_to_fifo(const fs::path& /*path*/, const std::string& /*text*/,
                   std::chrono::milliseconds /*timeout*/) {
  return false;
}

// What the destructor needs to undo the setup. `held` stays INVALID_HANDLE_VALUE unless the file
// was opened for held_open, so it alone decides whether a handle is closed.
struct undeletable_file::impl {
  fs::path file;
  means how{};
  bool active{};
  HANDLE held{INVALID_HANDLE_VALUE};
};

// A failure does not throw; it leaves active() false, and the destructor then has nothing to undo.
undeletable_file::undeletable_file(const fs::path& file, means how)
    : impl_(std::make_unique<impl>()) {
  impl_->file = file;
  impl_->how = how;
  if (how == means::read_only_attribute) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out before the value is
    // combined with the read-only bit and written back.
    impl_->active = attributes != INVALID_FILE_ATTRIBUTES &&
                    ::SetFileAttributesW(file.c_str(), attributes | FILE_ATTRIBUTE_READONLY) != 0;
  } else if (how == means::held_open) {
    // Reading and writing shared, as an editor holds a file; deletion not shared.
    impl_->held = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    impl_->active = impl_->held != INVALID_HANDLE_VALUE;
  }
}

undeletable_file::~undeletable_file() {
  if (impl_->held != INVALID_HANDLE_VALUE) {
    ::CloseHandle(impl_->held);
  }
  if (impl_->active && impl_->how == means::read_only_attribute) {
    // Read afresh rather than remembered, so that only the read-only bit is taken away and other
    // attributes set in the meantime survive. If the file is already gone, there is nothing to
    // restore.
    const DWORD attributes = ::GetFileAttributesW(impl_->file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      ::SetFileAttributesW(impl_->file.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
  }
}

bool undeletable_file::active() const {
  return impl_->active;
}

namespace {

using mount_point_header = platform::win32::reparse_header;

bool set_mount_point(const fs::path& link, const fs::path& target) {
  const std::wstring print = fs::absolute(target).wstring();
  const std::wstring substitute = L"\\??\\" + print;
  const auto substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const auto print_bytes = static_cast<WORD>(print.size() * sizeof(wchar_t));
  // Both names, each followed by a zero character.
  const WORD names_bytes = static_cast<WORD>(substitute_bytes + print_bytes + 2 * sizeof(wchar_t));
  std::vector<char> buffer(sizeof(mount_point_header) + names_bytes);
  mount_point_header header{};
  header.tag = IO_REPARSE_TAG_MOUNT_POINT;
  // The length leaves out the tag, the length field itself and the reserved word, which are the
  // first 8 bytes of the 16-byte header.
  header.data_length = static_cast<WORD>(8 + names_bytes);  // the four offsets and lengths
  header.substitute_offset = 0;
  header.substitute_length = substitute_bytes;
  header.print_offset = static_cast<WORD>(substitute_bytes + sizeof(wchar_t));
  header.print_length = print_bytes;
  std::memcpy(buffer.data(), &header, sizeof header);
  char* names = buffer.data() + sizeof header;
  std::memcpy(names, substitute.c_str(), substitute_bytes + sizeof(wchar_t));
  std::memcpy(names + header.print_offset, print.c_str(), print_bytes + sizeof(wchar_t));

  // The reparse point is put on a new, empty directory. A name already taken fails here, before
  // the clean-up below could remove something this call did not make.
  if (::CreateDirectoryW(link.c_str(), nullptr) == 0) {
    return false;
  }
  // A directory can be opened only with FILE_FLAG_BACKUP_SEMANTICS; FILE_FLAG_OPEN_REPARSE_POINT
  // makes the handle mean the link itself and not what it leads to.
  const HANDLE h =
      ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  bool done = false;
  if (h != INVALID_HANDLE_VALUE) {
    DWORD returned = 0;
    done =
        ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(),
                          static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
    ::CloseHandle(h);
  }
  // The plain directory must not stay behind: it would pass for a link, and it would occupy the
  // name that the symbolic link needs next.
  if (!done) {
    ::RemoveDirectoryW(link.c_str());
  }
  return done;
}

// A path that cannot be queried gives a value with all bits set, so without the first test a
// missing link would count as a reparse point.
bool is_reparse_point(const fs::path& link) {
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

bool make_directory_junction(const fs::path& link, const fs::path& target) {
  if (set_mount_point(link, target)) {
    // The control call's success is not taken as proof; the attribute is read back, and a
    // directory without it is removed to free the name for the second attempt.
    if (is_reparse_point(link)) {
      return true;
    }
    ::RemoveDirectoryW(link.c_str());
  }
  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, which older headers lack.
  constexpr DWORD unprivileged = 0x2;
  if (::CreateSymbolicLinkW(link.c_str(), fs::absolute(target).c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged) == 0) {
    return false;
  }
  return is_reparse_point(link);
}

std::string host_path_of(const fs::path& path) {
  // Wine's own export, which Windows does not have; the name is made with HeapAlloc.
  using unix_name_of = char*(CDECL*)(const wchar_t*);
  const FARPROC found =
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  if (found == nullptr) {
    return {};
  }
  // The step through void (*)() is the form GCC lets pass without its warning about casts between
  // unlike function types.
  const auto unix_name = reinterpret_cast<unix_name_of>(reinterpret_cast<void (*)()>(found));
  char* name = unix_name(fs::absolute(path).c_str());
  if (name == nullptr) {
    return {};
  }
  std::string host(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return host;
}

// The command is placed between double quotes on the command line, so a double quote or a
// backslash in it would change how that line is split; such a command is refused. True means that
// the command ended with status 0 within the timeout.
bool run_on_host(const std::string& command, std::chrono::milliseconds timeout) {
  if (command.find_first_of("\"\\") != std::string::npos) {
    return false;
  }
  // Wine starts a host program at once, but its process cannot be waited for: the command
  // leaves its status in a file of its own, written whole by a rename, and that is waited for.
  std::random_device seed;
  const fs::path status =
      fs::temp_directory_path() / ("morvastel-host-" + std::to_string(seed()) + ".status");
  const std::string host_status = host_path_of(status);
  if (host_status.empty()) {
    return false;
  }
  // The shell records the command's status in the .part file, and the rename runs only if that
  // write succeeded. The wait below looks for the final name, so it cannot read a file that is
  // still being filled.
  std::string line = "\"Z:\\bin\\sh\" -c \"" + command + "; echo $? > '" + host_status +
                     ".part' && mv '" + host_status + ".part' '" + host_status + "'\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (::CreateProcessA("Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &info) == 0) {
    return false;
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::error_code ec;
  // The file is looked for before the clock, so even a zero timeout gets one look. An error from
  // exists counts as not there yet and the wait goes on.
  while (!fs::exists(status, ec)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string code;
  {
    // The inner block closes the stream before the file is removed, since Windows may refuse to
    // delete a file that is still open. If nothing could be read, `code` stays empty and the
    // result is false.
    std::ifstream in(status);
    in >> code;
  }
  fs::remove(status, ec);
  return code == "0";
}

}  // namespace morvastel::testing
