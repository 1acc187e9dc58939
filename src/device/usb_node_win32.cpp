// A USB printer or serial adapter on Windows: its device interface path (or COM name)
// opened for overlapped I/O, every transfer bounded.
#include "device/usb_node.h"

#include <algorithm>

#include "device/handle_io_win32.h"
#include "util/tick.h"
#include "util/wide_win32.h"

namespace balvira {
namespace {

// Windows error numbers are already the header's codes 2, 5, 6 and 87. These cases fold related
// errors into them.
int32_t CodigoDoErro(DWORD erro) {
  switch (erro) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return kUSBErroNaoEncontrado;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return kUSBErroSemAcesso;
    case ERROR_INVALID_HANDLE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED: return kUSBErroSumiu;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return kUSBErroNaoSuportado;
    default: return 0x20000000 | static_cast<int32_t>(erro);  // the customer bit keeps them apart
  }
}

// The cap keeps the wait well below INFINITE (0xFFFFFFFF), so a large time-out never turns into an
// endless wait.
DWORD Restante(uint64_t limite) {
  const uint64_t agora = MillisecondTick64();
  return agora >= limite ? 0 : static_cast<DWORD>(std::min<uint64_t>(limite - agora, INT32_MAX));
}

}  // namespace

TDescritorUSB AbreArquivoUSB(const std::string& caminho, int32_t& erro) {
  erro = 0;
  // FILE_FLAG_OVERLAPPED lets each transfer be waited on with a time limit.
  HANDLE h = ::CreateFileW(Largo(caminho).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    erro = CodigoDoErro(::GetLastError());
    return kUSBInvalido;
  }
  return reinterpret_cast<TDescritorUSB>(h);
}

int32_t FechaArquivoUSB(TDescritorUSB fd) { return ::CloseHandle(HandleDe(fd)) ? 0 : CodigoDoErro(::GetLastError()); }

TEscritaUSB EscreveArquivoUSB(TDescritorUSB fd, std::string_view dados, int32_t timeoutMs) {
  TEscritaUSB r;
  const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  while (r.Escritos < dados.size()) {
    const DWORD resta = Restante(limite);
    DWORD n = 0;
    const DWORD erro = TransfereComPrazo(HandleDe(fd), true, const_cast<char*>(dados.data() + r.Escritos),
                                         static_cast<DWORD>(std::min<size_t>(dados.size() - r.Escritos, INT32_MAX)),
                                         resta, n);
    // Bytes moved before a time-out or an error still count in Escritos.
    r.Escritos += n;
    // A transfer that ends cleanly but moves nothing after the deadline counts as a time-out.
    // TempoEsgotado is set only when bytes remain unwritten.
    if (erro == WAIT_TIMEOUT || (erro == 0 && n == 0 && Restante(limite) == 0)) {
      r.TempoEsgotado = r.Escritos < dados.size();
      return r;
    }
    if (erro != 0) {
      r.Erro = CodigoDoErro(erro);
      return r;
    }
  }
  return r;
}

TLeituraUSB LeArquivoUSB(TDescritorUSB fd, size_t maximo, int32_t timeoutMs) {
  TLeituraUSB r;
  r.Dados.resize(maximo);
  const auto tamanho = static_cast<DWORD>(std::min<size_t>(maximo, INT32_MAX));
  // First what is there at once; then a read that waits for the first bytes.
  DWORD n = 0;
  DWORD erro = TransfereComPrazo(HandleDe(fd), false, r.Dados.data(), tamanho, 0, n);
  r.Imediata = n > 0;
  // The waiting read runs only when the first one moved nothing and reported no real error.
  if (n == 0 && (erro == 0 || erro == WAIT_TIMEOUT))
    erro = TransfereComPrazo(HandleDe(fd), false, r.Dados.data(), tamanho, static_cast<DWORD>(std::max(timeoutMs, 0)), n);
  r.Dados.resize(n);
  if (n > 0) return r;
  // A read that ends with no bytes and no error counts as a time-out.
  if (erro == WAIT_TIMEOUT || erro == 0)
    r.TempoEsgotado = true;
  else
    r.Erro = CodigoDoErro(erro);
  return r;
}

void DescartaEntradaUSB(TDescritorUSB fd) {
  char lixo[1024];
  for (int voltas = 0; voltas < 1024; ++voltas) {
    DWORD n = 0;
    // Each read waits 0 ms, and the loop ends at the first empty read or any error, after at most
    // 1024 reads.
    if (TransfereComPrazo(HandleDe(fd), false, lixo, sizeof lixo, 0, n) != 0 || n == 0) return;
  }
}

}  // namespace balvira
