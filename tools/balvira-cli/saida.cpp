#include "saida.h"

#include <cmath>

#include "erros_cli.h"
#include "scale/pagina_teste.h"
#include "util/decimal.h"
#include "util/weight.h"

namespace balvira::cli {
namespace {

std::string SemQuebras(std::string texto) {
  for (size_t p; (p = texto.find("\r\n")) != std::string::npos;) {
    const bool brancoAntes = p > 0 && texto[p - 1] == ' ';
    texto.replace(p, 2, brancoAntes ? "" : " ");
  }
  return texto;
}

std::string SemBrancoFinal(std::string texto) {
  while (!texto.empty() && texto.back() == ' ') texto.pop_back();
  return texto;
}

}  // namespace

std::string_view StatusDoPeso(double peso) {
  if (peso > 0) return "ok";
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

int SaidaDoPeso(double peso) { return peso > 0 ? kSaidaPesoLido : kSaidaCodigoDeStatus; }

std::string HexDaResposta(const ByteString& resposta) {
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(resposta.size() * 2);
  for (const char c : resposta) {
    const auto b = static_cast<unsigned char>(c);
    hex += kDigitos[b >> 4];
    hex += kDigitos[b & 0x0F];
  }
  return hex;
}

std::string LinhaDoPeso(double peso, const ByteString& resposta, const std::string& motivo) {
  std::string linha = "Peso: " + FormataPesoDaPagina(peso, SeparadorDecimal());
  if (const auto mensagem = MensagemDoPeso(peso)) linha += " | " + SemQuebras(*mensagem);
  if (std::trunc(peso) == kPesoErroLeitura) linha += " | " + SemQuebras(MensagemDoErroDeLeitura(motivo, resposta));
  if (!resposta.empty()) linha += " | Resposta: " + SemBrancoFinal(FormatarResposta(resposta));
  return linha;
}

nlohmann::ordered_json ObjetoDoPeso(std::string_view modelo, double peso, const ByteString& resposta) {
  return {{"model", modelo},
          {"weight", peso},
          {"status", StatusDoPeso(peso)},
          {"answer_hex", HexDaResposta(resposta)},
          {"answer", FormatarResposta(resposta)}};
}

void ImprimePeso(std::ostream& saida, bool json, std::string_view modelo, double peso,
                 const ByteString& resposta, const std::string& motivo) {
  if (json)
    saida << ObjetoDoPeso(modelo, peso, resposta).dump() << std::endl;
  else
    saida << LinhaDoPeso(peso, resposta, motivo) << std::endl;
}

}  // namespace balvira::cli
