#pragma once
// Bounded transfers on a device opened for overlapped I/O (FILE_FLAG_OVERLAPPED), shared by
// the USB and parallel-port back ends, whose interfaces hold the handle as an intptr_t.
#include <windows.h>

#include <cstdint>

namespace balvira {

inline HANDLE HandleDe(std::intptr_t fd) { return reinterpret_cast<HANDLE>(fd); }

// One ReadFile or WriteFile of up to `tamanho` bytes, waited for at most `prazoMs`; a
// transfer still pending then is cancelled and answers WAIT_TIMEOUT with what it moved.
// Otherwise 0 or the system's error number.
DWORD TransfereComPrazo(HANDLE h, bool escrever, void* dados, DWORD tamanho, DWORD prazoMs, DWORD& feitos);

}  // namespace balvira
