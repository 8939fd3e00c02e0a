#pragma once

#include <utility>

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// A handle that closes itself.
class owned_handle {
 public:
  owned_handle() = default;
  explicit owned_handle(HANDLE h) : handle_(h) {}
  owned_handle(owned_handle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  owned_handle& operator=(owned_handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  owned_handle(const owned_handle&) = delete;
  owned_handle& operator=(const owned_handle&) = delete;
  ~owned_handle() {
    if (valid()) {
      ::CloseHandle(handle_);
    }
  }

  HANDLE get() const {
    return handle_;
  }
  bool valid() const {
    return handle_ != INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_{INVALID_HANDLE_VALUE};
};

// A second handle of what `h` holds, with the same access; an invalid one where `h` is or the
// system refuses.
inline owned_handle duplicate(const owned_handle& h) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!h.valid() || ::DuplicateHandle(::GetCurrentProcess(), h.get(), ::GetCurrentProcess(), &copy,
                                      0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
    return {};
  }
  return owned_handle(copy);
}

}  // namespace morvastel::platform::win32
