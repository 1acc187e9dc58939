#pragma once
// What balvira-cli prints for a weight: the test page's line for a person, or one JSON object
// for a program; and the exit status a weight gives.

#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/bytes.h"

namespace balvira::cli {

// "ok" above 0; otherwise the status code the truncated value names ("no_weight",
// "unstable", "negative", "read_error", "overload", "status_c", "status_e") or "other".
std::string_view StatusDoPeso(double peso);

// kSaidaPesoLido above 0, kSaidaCodigoDeStatus otherwise.
int SaidaDoPeso(double peso);

// Two upper-case hexadecimal digits a byte, nothing between them.
std::string HexDaResposta(const ByteString& resposta);

// "Peso: 0,125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3": the weight as the page shows it
// (the process-wide separator), its message on one line, the answer made visible; the parts
// that are empty are left out. A read error gives MensagemDoErroDeLeitura(motivo) as its message.
std::string LinhaDoPeso(double peso, const ByteString& resposta, const std::string& motivo = {});

// The fields in a fixed order: model, weight, status, answer_hex, answer.
nlohmann::ordered_json ObjetoDoPeso(std::string_view modelo, double peso, const ByteString& resposta);

// One line, flushed at once: someone may be waiting for it on the other end of a pipe.
void ImprimePeso(std::ostream& saida, bool json, std::string_view modelo, double peso,
                 const ByteString& resposta, const std::string& motivo = {});

}  // namespace balvira::cli
