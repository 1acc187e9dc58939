#pragma once
// Where the parallel port and file back end writes, and the open output itself. Device
// names (LPTn, COMn, /dev/...) are never created, emptied or deleted; a file is created
// (emptied when it exists) or appended to. Every write is bounded: a printer that is
// off-line, or a pipe nobody reads, ends the write with an error instead of holding the
// caller for ever.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace balvira {

struct TDestinoLPT {
  std::string Nome;     // the output name as the operator gave it
  std::string Caminho;  // what is opened: LPT1 is /dev/lp0 on Linux, \\.\LPT1 on Windows
  bool SoDispositivo = false;  // a device name: opened only when it exists

  // "LPT1 (/dev/lp0)", or the name alone when it is the path.
  std::string Descricao() const;
};

// How a system names its ports. Linux: LPTn -> /dev/lp<n-1>, COMn and \\.\COMn ->
// /dev/ttyS<n-1>, /dev/... as given. Windows: LPTn, COMn, \\.\LPTn and \\.\COMn ->
// \\.\LPTn or \\.\COMn, any other \\.\ name as given; /dev/ means nothing there.
enum class TRegraDeNomes { Linux, Windows };

// The output `NomeArq` names under `regra`. Port names (a final ":" allowed) are device
// names; LPT0, COM0 and another LPT name without "." or "/" are device names with no path
// (they open nothing). Anything else is a file path.
TDestinoLPT DestinoDaSaida(const std::string& NomeArq, TRegraDeNomes regra);
// Under the rule of the system the program runs on.
TDestinoLPT DestinoDaSaida(const std::string& NomeArq);

// A failure of the output as the system reported it; the back end words the message.
class EFalhaSaidaLPT : public std::runtime_error {
 public:
  enum class Etapa { Abrir, Reservar, Gravar, TempoEsgotado };
  EFalhaSaidaLPT(Etapa etapa, int erro, std::string descricao);
  Etapa etapa;
  int erro;               // errno, 0 for a time-out
  std::string descricao;  // TDestinoLPT::Descricao() of the output
};

class TSaidaLPT {
 public:
  // A device (a device name, or an existing path that is not a regular file) is opened as
  // it is, without waiting: a parallel printer port is set to fail instead of waiting for
  // a printer that is off-line, and a ppdev port is claimed. A file is appended to when
  // `anexar` and it exists, else created or emptied. Raises EFalhaSaidaLPT.
  static std::unique_ptr<TSaidaLPT> Abre(const TDestinoLPT& destino, bool anexar);
  ~TSaidaLPT();  // Fecha, errors ignored
  TSaidaLPT(const TSaidaLPT&) = delete;
  TSaidaLPT& operator=(const TSaidaLPT&) = delete;

  // Writes all of `dados`; raises EFalhaSaidaLPT on an error, or when no byte could be
  // written for `esperaMs` (progress restarts the wait).
  void Escreve(std::string_view dados, int32_t esperaMs);
  // Releases a claimed port and closes; the errno of a failed close, else 0.
  int Fecha();

 private:
  TSaidaLPT(std::intptr_t fd, bool reservada, std::string descricao);

  std::intptr_t fd_;  // a descriptor on Linux, a handle on Windows
  bool reservada_;
  std::string descricao_;
};

// Whether `caminho` itself (not what a link points to) is a regular file.
bool ArquivoComum(const std::string& caminho);
// Deletes a regular file; anything else (a device node, a pipe, a link) is left alone.
// True when the file is gone.
bool ApagaArquivoComum(const std::string& caminho);

}  // namespace balvira
