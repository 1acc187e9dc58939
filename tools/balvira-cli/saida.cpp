/*
 * Builds what is printed for each weight and the exit status a weight gives; LinhaDoPeso joins the
 * page's pieces with " | ", and ImprimePeso chooses that line or the JSON object and ends it with
 * std::endl so each line is flushed.
 */
#include "saida.h"


#include "erros_cli.h"
#include "scale/pagina_balanca.h"
#include "util/decimal.h"
#include "util/weight.h"

namespace balvira::cli {
namespace {

std::string SemQuebras(std::string texto) {
  // Each CRLF becomes one blank, or nothing when a blank already precedes it: "a \r\nb" and
  // "a\r\nb" both give "a b".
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

int SaidaDoPeso(double peso) { return peso > 0 ? kSaidaPesoLido : kSaidaCodigoDeStatus; }

std::string LinhaDoPeso(double peso, const ByteString& resposta, const std::string& motivo) {
  std::string linha = "Peso: " + FormataPesoDaPagina(peso, SeparadorDecimal());
  if (const auto mensagem = MensagemDoPeso(peso)) linha += " | " + SemQuebras(*mensagem);
  if (std::trunc(peso) == kPesoErroLeitura) linha += " | " + SemQuebras(MensagemDoErroDeLeitura(motivo, resposta));
  if (!resposta.empty()) linha += " | Resposta: " + SemBrancoFinal(FormatarResposta(resposta));
  return linha;
}

void ImprimePeso(std::ostream& saida, bool json, std::string_view modelo, double peso,
                 const ByteString& resposta, const std::string& motivo) {
  if (json)
    saida << ObjetoDoPeso(modelo, peso, resposta).dump() << std::endl;
  else
    saida << LinhaDoPeso(peso, resposta, motivo) << std::endl;
}

}  // namespace balvira::cli
