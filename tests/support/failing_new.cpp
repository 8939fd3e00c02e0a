// The allocation functions of a test build of the program: from the Nth allocation on
// (MORVASTEL_FAIL_NEW_FROM=N in its environment), every one fails, as when memory runs out.
// Without the variable it allocates as usual.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

long first_failure() {
  static const long from = [] {
    const char* value = std::getenv("MORVASTEL_FAIL_NEW_FROM");
    return value == nullptr ? 0L : std::strtol(value, nullptr, 10);
  }();
  return from;
}

long allocations = 0;

void* allocate(std::size_t size) {
  ++allocations;
  const long from = first_failure();
  if (from > 0 && allocations >= from) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t /*size*/) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t /*size*/) noexcept {
  std::free(p);
}
