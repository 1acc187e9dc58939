/*
 * Runs one overlapped ReadFile or WriteFile with its own event, waiting at most prazoMs for it.
 */
#include "device/handle_io_win32.h"

namespace balvira {

DWORD TransfereComPrazo(HANDLE h, bool escrever, void* dados, DWORD tamanho, DWORD prazoMs, DWORD& feitos) {
  feitos = 0;
  OVERLAPPED ov{};
  ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ov.hEvent == nullptr) return ::GetLastError();
  const BOOL ok = escrever ? ::WriteFile(h, dados, tamanho, nullptr, &ov) : ::ReadFile(h, dados, tamanho, nullptr, &ov);
  const bool iniciada = ok || ::GetLastError() == ERROR_IO_PENDING;
  DWORD erro = 0;
  // On time-out the transfer is cancelled and then waited for, so the OVERLAPPED and buffer are
  // out of use on return.
  if (iniciada && ::WaitForSingleObject(ov.hEvent, prazoMs) != WAIT_OBJECT_0) {
    ::CancelIoEx(h, &ov);
    ::GetOverlappedResult(h, &ov, &feitos, TRUE);
    erro = WAIT_TIMEOUT;
  } else if (!iniciada || !::GetOverlappedResult(h, &ov, &feitos, FALSE)) {
    erro = ::GetLastError();
  }
  ::CloseHandle(ov.hEvent);
  return erro;
}

}  // namespace balvira
