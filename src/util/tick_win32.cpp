#include <windows.h>

#include "util/tick.h"

namespace balvira {

// The performance counter rather than GetTickCount64, whose steps are the 15.6 ms of the
// system timer: the time-outs of the I/O classes are counted in single milliseconds.
uint64_t MillisecondTick64() {
  static const uint64_t frequencia = [] {
    LARGE_INTEGER f;
    return ::QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? static_cast<uint64_t>(f.QuadPart) : 0u;
  }();
  LARGE_INTEGER agora;
  if (frequencia == 0 || !::QueryPerformanceCounter(&agora)) return ::GetTickCount64();
  const auto c = static_cast<uint64_t>(agora.QuadPart);
  return c / frequencia * 1000u + c % frequencia * 1000u / frequencia;
}

}  // namespace balvira
