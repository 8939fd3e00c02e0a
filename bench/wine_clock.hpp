#pragma once

#include <windows.h>

// Microseconds from the performance counter, for the Windows benchmarks under wine.
inline double now_us() {
  LARGE_INTEGER f;
  LARGE_INTEGER c;
  ::QueryPerformanceFrequency(&f);
  ::QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(f.QuadPart);
}
