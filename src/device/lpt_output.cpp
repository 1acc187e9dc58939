#include "device/lpt_output.h"

#include <algorithm>
#include <optional>

#include "util/text.h"
#include "util/decimal.h"

namespace balvira {
namespace {

// n of "<prefixo>n" when the rest is digits only; 0 when n is 0 or out of range.
std::optional<int32_t> NumeroApos(std::string_view U, std::string_view prefixo) {
  if (U.substr(0, prefixo.size()) != prefixo || U.size() == prefixo.size()) return std::nullopt;
  const std::string_view resto = U.substr(prefixo.size());
  if (!std::all_of(resto.begin(), resto.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return LeInteiro(resto).value_or(0);
}

// The port's device under the rule; LPT0, COM0 or a number beyond any port have no node:
// an empty path opens nothing.
TDestinoLPT Porta(const std::string& nome, std::string_view tipo, int32_t n, TRegraDeNomes regra) {
  if (n < 1) return {nome, std::string(), true};
  if (regra == TRegraDeNomes::Windows) return {nome, "\\\\.\\" + std::string(tipo) + std::to_string(n), true};
  return {nome, (tipo == "LPT" ? "/dev/lp" : "/dev/ttyS") + std::to_string(n - 1), true};
}

}  // namespace

std::string TDestinoLPT::Descricao() const {
  if (Caminho.empty() || Caminho == Nome) return Nome;
  return Nome + " (" + Caminho + ")";
}

TDestinoLPT DestinoDaSaida(const std::string& NomeArq, TRegraDeNomes regra) {
  const std::string U = Maiusculas(NomeArq);
  // "LPT1:" and "COM1:" are the same ports, as Windows takes them.
  const std::string_view semDoisPontos = std::string_view(U).substr(0, U.ends_with(':') ? U.size() - 1 : U.size());
  for (const std::string_view tipo : {"LPT", "COM"}) {
    if (auto n = NumeroApos(semDoisPontos, tipo)) return Porta(NomeArq, tipo, *n, regra);
    if (auto n = NumeroApos(semDoisPontos, "\\\\.\\" + std::string(tipo))) return Porta(NomeArq, tipo, *n, regra);
  }
  const std::string_view prefixoDeDispositivo = regra == TRegraDeNomes::Windows ? "\\\\.\\" : "/dev/";
  if (NomeArq.starts_with(prefixoDeDispositivo)) return {NomeArq, NomeArq, true};
  // Any other printer port name ("LPT", "LPTX") names no port; it must not become a file of
  // that name in the working directory. A file name (lpt1.txt) is still a file.
  if (U.starts_with("LPT") && U.find_first_of("./\\") == std::string::npos) return {NomeArq, std::string(), true};
  return {NomeArq, NomeArq, false};
}

TSaidaLPT::TSaidaLPT(std::intptr_t fd, bool reservada, std::string descricao)
    : fd_(fd), reservada_(reservada), descricao_(std::move(descricao)) {}

TSaidaLPT::~TSaidaLPT() { Fecha(); }

EFalhaSaidaLPT::EFalhaSaidaLPT(Etapa etapa_, int erro_, std::string descricao_)
    : std::runtime_error(descricao_), etapa(etapa_), erro(erro_), descricao(std::move(descricao_)) {}

}  // namespace balvira
