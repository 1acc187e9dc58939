#pragma once
// One read as a program sees it: the JSON object balvira-cli prints with --json and the
// weighing service answers on GET /peso.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/bytes.h"

namespace balvira {

// "ok" above 0; otherwise the status code the truncated value names ("no_weight",
// "unstable", "negative", "read_error", "overload", "status_c", "status_e") or "other".
std::string_view StatusDoPeso(double peso);

// Two upper-case hexadecimal digits a byte, nothing between them.
std::string HexDaResposta(const ByteString& resposta);

// The fields in a fixed order: model, weight, status, answer_hex, answer.
nlohmann::ordered_json ObjetoDoPeso(std::string_view modelo, double peso, const ByteString& resposta);

}  // namespace balvira
