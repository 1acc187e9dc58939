// The parallel port and file output on Windows. A device (LPTn, COMn) is opened by the
// \\.\ name the naming rule gives it, for overlapped writes, each bounded by the wait the
// caller gives; a file is written plainly.
#include "device/lpt_output.h"

#include <algorithm>

#include "device/handle_io_win32.h"
#include "util/tick.h"
#include "util/wide_win32.h"

namespace balvira {
namespace {

using Etapa = EFalhaSaidaLPT::Etapa;

// True when the path exists and is neither a directory nor a device. A missing path gives
// INVALID_FILE_ATTRIBUTES and so counts as not regular, which makes Abre create the file instead
// of appending to it.
bool ArquivoRegular(const std::wstring& caminho) {
  const DWORD a = ::GetFileAttributesW(caminho.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

TDestinoLPT DestinoDaSaida(const std::string& NomeArq) { return DestinoDaSaida(NomeArq, TRegraDeNomes::Windows); }

// `reservada` marks a device handle (overlapped); a file is written synchronously.
std::unique_ptr<TSaidaLPT> TSaidaLPT::Abre(const TDestinoLPT& destino, bool anexar) {
  const std::string descricao = destino.Descricao();
  // An empty path fails as "not found" before any CreateFileW call, so the caller gets the same
  // error kind as for a missing file.
  if (destino.Caminho.empty()) throw EFalhaSaidaLPT(Etapa::Abrir, ERROR_FILE_NOT_FOUND, descricao);
  const std::wstring caminho = Largo(destino.Caminho);
  HANDLE h;
  bool dispositivo = destino.SoDispositivo;
  if (dispositivo) {
    // A device is opened with no sharing and OPEN_EXISTING, so a device name is never created as a
    // file. FILE_FLAG_OVERLAPPED lets Escreve bound each write with the caller's wait.
    h = ::CreateFileW(caminho.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  } else {
    const bool existe = ArquivoRegular(caminho);
    // The file is appended to only when `anexar` is set and a regular file is already there.
    // FILE_APPEND_DATA with OPEN_EXISTING puts every write at its end; otherwise CREATE_ALWAYS
    // creates or truncates it. FILE_SHARE_READ still lets others read it meanwhile.
    h = ::CreateFileW(caminho.c_str(), anexar && existe ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
                      nullptr, anexar && existe ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) throw EFalhaSaidaLPT(Etapa::Abrir, static_cast<int>(::GetLastError()), descricao);
  // The HANDLE is kept as an integer in fd_, and the device flag becomes reservada_, which Escreve
  // reads to choose overlapped or plain writes.
  return std::unique_ptr<TSaidaLPT>(new TSaidaLPT(reinterpret_cast<std::intptr_t>(h), dispositivo, descricao));
}

void TSaidaLPT::Escreve(std::string_view dados, int32_t esperaMs) {
  if (fd_ == -1) throw EFalhaSaidaLPT(Etapa::Gravar, ERROR_INVALID_HANDLE, descricao_);
  const auto espera = static_cast<DWORD>(std::max(esperaMs, 0));
  size_t feito = 0;
  while (feito < dados.size()) {
    // Each pass sends at most INT32_MAX bytes, so the count fits a DWORD and a larger view is sent
    // over several passes.
    const auto tamanho = static_cast<DWORD>(std::min<size_t>(dados.size() - feito, INT32_MAX));
    auto* bloco = const_cast<char*>(dados.data() + feito);
    DWORD n = 0;
    DWORD erro = 0;
    if (reservada_)
      erro = TransfereComPrazo(HandleDe(fd_), true, bloco, tamanho, espera, n);
    else if (!::WriteFile(HandleDe(fd_), bloco, tamanho, &n, nullptr))
      erro = ::GetLastError();
    feito += n;  // progress restarts the wait
    // A time-out is fatal only when nothing was written. With 100 bytes to send and 40 accepted
    // before the wait ran out, feito becomes 40 and the loop sends the other 60 with a fresh wait.
    if (erro == WAIT_TIMEOUT && n == 0) throw EFalhaSaidaLPT(Etapa::TempoEsgotado, 0, descricao_);
    // Any other error ends the write, whether it came from the overlapped transfer or from a plain
    // WriteFile on a file.
    if (erro != 0 && erro != WAIT_TIMEOUT) throw EFalhaSaidaLPT(Etapa::Gravar, static_cast<int>(erro), descricao_);
  }
}

// A second call returns 0. fd_ is set to -1 even when CloseHandle fails, so the handle is never
// closed twice; the result is the Win32 error code.
int TSaidaLPT::Fecha() {
  if (fd_ == -1) return 0;
  const bool ok = ::CloseHandle(HandleDe(fd_)) != 0;
  fd_ = -1;
  return ok ? 0 : static_cast<int>(::GetLastError());
}

// Reparse points are excluded too, so a symbolic link or junction is never reported as an ordinary
// file.
bool ArquivoComum(const std::string& caminho) {
  if (caminho.empty()) return false;
  const DWORD a = ::GetFileAttributesW(Largo(caminho).c_str());
  return a != INVALID_FILE_ATTRIBUTES &&
         (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// Deletes only what ArquivoComum accepts; returns false both on that refusal and when DeleteFileW
// fails.
bool ApagaArquivoComum(const std::string& caminho) {
  if (!ArquivoComum(caminho)) return false;
  return ::DeleteFileW(Largo(caminho).c_str()) != 0;
}

}  // namespace balvira
