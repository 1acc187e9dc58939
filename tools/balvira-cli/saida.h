#pragma once
// What balvira-cli prints for a weight: the test page's line for a person, or one JSON object
// for a program; and the exit status a weight gives.

#include <ostream>
#include <string>
#include <string_view>

#include "scale/leitura_json.h"
#include "util/bytes.h"

namespace balvira::cli {

// kSaidaPesoLido above 0, kSaidaCodigoDeStatus otherwise.
int SaidaDoPeso(double peso);

// "Peso: 0,125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3": the weight as the page shows it
// (the process-wide separator), its message on one line, the answer made visible; the parts
// that are empty are left out. A read error gives MensagemDoErroDeLeitura(motivo) as its message.
std::string LinhaDoPeso(double peso, const ByteString& resposta, const std::string& motivo = {});

// One line, flushed at once: someone may be waiting for it on the other end of a pipe.
void ImprimePeso(std::ostream& saida, bool json, std::string_view modelo, double peso,
                 const ByteString& resposta, const std::string& motivo = {});

}  // namespace balvira::cli
