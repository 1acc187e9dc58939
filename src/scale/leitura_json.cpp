/*
 * Builds the JSON object for one read: the weight, a status word derived from it, and the raw
 * answer in two forms, hexadecimal and the test page's readable text.
 */
#include "scale/leitura_json.h"

#include <cmath>

#include "scale/pagina_balanca.h"
#include "util/weight.h"

namespace balvira {

std::string_view StatusDoPeso(double peso) {
  if (peso > 0) return "ok";
  // trunc rounds toward zero, so a code that carries a fraction still matches its whole code; a
  // weight of exactly 0 also reaches this point.
  const double codigo = std::trunc(peso);
  if (codigo == kPesoNenhum) return "no_weight";
  if (codigo == kPesoInstavel) return "unstable";
  if (codigo == kPesoNegativo) return "negative";
  if (codigo == kPesoErroLeitura) return "read_error";
  if (codigo == kPesoSobrecarga) return "overload";
  if (codigo == kPesoStatusC) return "status_c";
  if (codigo == kPesoStatusE) return "status_e";
  return "other";
}

std::string HexDaResposta(const ByteString& resposta) {
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(resposta.size() * 2);
  for (const char c : resposta) {
    const auto b = static_cast<unsigned char>(c);
    // The high nibble comes first, so the byte 0x02 gives "02" and 0xAB gives "AB".
    hex += kDigitos[b >> 4];
    hex += kDigitos[b & 0x0F];
  }
  return hex;
}

nlohmann::ordered_json ObjetoDoPeso(std::string_view modelo, double peso, const ByteString& resposta) {
  return {{"model", modelo},
          {"weight", peso},
          {"status", StatusDoPeso(peso)},
          {"answer_hex", HexDaResposta(resposta)},
          {"answer", FormatarResposta(resposta)}};
}

}  // namespace balvira
