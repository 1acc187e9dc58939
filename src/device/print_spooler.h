#pragma once
// The system's print spooler as the RAW back end needs it: the installed printers and the
// default one, and a job whose bytes go to the printer unchanged. Every exchange with the
// spooler is bounded: the port-name deduction asks for the printer list, and a missing or
// stuck spooler must not hold the caller.

#include <string>

#include "device/printer_list.h"
#include "util/bytes.h"

namespace balvira {

// The installed printers in a stable order (by name, letter case ignored) and the user's
// default printer; an empty list with the reason when the spooler cannot be reached.
TImpressorasInstaladas LeImpressorasInstaladas();

enum class TResultadoImpressao { Impresso, NaoEncontrada, Falhou };

struct TImpressao {
  TResultadoImpressao Resultado = TResultadoImpressao::Falhou;
  std::string Motivo;  // the spooler's reason when not printed
};

// One RAW job named `documento` with `dados` as its only document. A queue that is stopped
// or does not accept jobs, or any step the spooler refuses, is a failure (the job is then
// cancelled), never a silent success.
TImpressao ImprimeRAW(const std::string& impressora, const std::string& documento, const ByteString& dados);

}  // namespace balvira
