/*
 * Parses a script into Passo values line by line: each line is split on spaces, tabs and carriage
 * returns, and its words must fit one step form. The first bad line stops the parse, and its error
 * is raised again with the line number. The state-name table here also serves --state on the
 * command line.
 */
#include "roteiro.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "util/decimal.h"
#include "util/text.h"

namespace balvira::sim {
namespace {

struct Nome {
  std::string_view texto;
  SituacaoSimulada situacao;
};

// Names are matched exactly, case included, so only C and E are upper case.
constexpr Nome kSituacoes[] = {
    {"stable", SituacaoSimulada::Estavel},       {"estavel", SituacaoSimulada::Estavel},
    {"unstable", SituacaoSimulada::Instavel},    {"instavel", SituacaoSimulada::Instavel},
    {"negative", SituacaoSimulada::Negativo},    {"negativo", SituacaoSimulada::Negativo},
    {"overload", SituacaoSimulada::Sobrecarga},  {"sobrecarga", SituacaoSimulada::Sobrecarga},
    {"C", SituacaoSimulada::StatusC},            {"E", SituacaoSimulada::StatusE},
};

// "\r" counts as a separator, so scripts with CRLF line ends parse the same.
std::vector<std::string> Palavras(std::string_view linha) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i < linha.size()) {
    while (i < linha.size() && std::string_view(" \t\r").find(linha[i]) != std::string_view::npos) ++i;
    const size_t inicio = i;
    while (i < linha.size() && std::string_view(" \t\r").find(linha[i]) == std::string_view::npos) ++i;
    if (i > inicio) r.emplace_back(linha.substr(inicio, i - inicio));
  }
  return r;
}

std::optional<double> Numero(std::string texto) {
  std::replace(texto.begin(), texto.end(), ',', '.');
  return LeDecimal(texto, '.');
}

// "1.5s" or "300ms".
std::optional<int32_t> Duracao(std::string_view texto) {
  // "ms" is tried before "s", which it also ends with. Worked: "1.5s" gives 1.5 × 1000 = 1500 ms
  // and "300ms" gives 300; anything over 1e9 ms is refused, so the rounded value fits an int32_t.
  double fator = 0;
  if (texto.ends_with("ms")) {
    texto.remove_suffix(2);
    fator = 1;
  } else if (texto.ends_with("s")) {
    texto.remove_suffix(1);
    fator = 1000;
  } else {
    return std::nullopt;
  }
  const auto valor = Numero(std::string(texto));
  if (!valor || *valor < 0 || *valor * fator > 1e9) return std::nullopt;
  return static_cast<int32_t>(std::lround(*valor * fator));
}

Passo LePasso(const std::vector<std::string>& p) {
  Passo passo;
  // close and garbage take no duration and keep DuracaoMs 0, so the next step starts at once.
  if (p.size() == 1 && p[0] == "close") {
    passo.Acao = Passo::Tipo::Fecha;
    return passo;
  }
  if (p.size() == 2 && p[0] == "garbage") {
    const auto n = LeInteiro(p[1]);
    if (!n || *n <= 0) throw std::invalid_argument("quantidade de bytes inválida: " + p[1]);
    passo.Acao = Passo::Tipo::Lixo;
    passo.Bytes = *n;
    return passo;
  }
  // Any other step must be exactly a duration and one value.
  const auto duracao = p.size() == 2 ? Duracao(p[0]) : std::nullopt;
  if (!duracao) throw std::invalid_argument("passo desconhecido");
  passo.DuracaoMs = *duracao;
  // Silence is checked first, then the state names, and a number last; a weight step keeps the
  // default Acao Peso.
  if (p[1] == "silent" || p[1] == "silencio") {
    passo.Acao = Passo::Tipo::Silencio;
  } else if (const auto s = SituacaoPorNome(p[1])) {
    passo.Acao = Passo::Tipo::Situacao;
    passo.Situacao = *s;
  } else if (const auto peso = Numero(p[1]); peso && *peso >= 0) {
    passo.Peso = *peso;
  } else {
    throw std::invalid_argument("peso ou estado desconhecido: " + p[1]);
  }
  return passo;
}

}  // namespace

std::optional<SituacaoSimulada> SituacaoPorNome(std::string_view nome) {
  for (const auto& n : kSituacoes)
    if (n.texto == nome) return n.situacao;
  return std::nullopt;
}

std::vector<Passo> LeRoteiro(std::string_view texto) {
  std::vector<Passo> passos;
  int numero = 0;
  // "<=" reads a last line that has no newline; a trailing newline only adds an empty line, which
  // is skipped.
  for (size_t inicio = 0; inicio <= texto.size();) {
    const size_t fim = std::min(texto.find('\n', inicio), texto.size());
    const std::string_view linha = texto.substr(inicio, fim - inicio);
    inicio = fim + 1;
    // Skipped lines are counted too, so an error names the line as it stands in the file.
    ++numero;
    const auto palavras = Palavras(linha);
    if (palavras.empty() || palavras[0].starts_with("#")) continue;
    try {
      passos.push_back(LePasso(palavras));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument("roteiro, linha " + std::to_string(numero) + ": " + e.what());
    }
  }
  return passos;
}

}  // namespace balvira::sim
