/*
 * Reads and writes decimal numbers with a caller-chosen separator, so no locale is consulted. It
 * does this by translating to and from the '.' form of std::from_chars and std::to_chars.
 * LeDecimal trims blanks, checks the grammar in Normaliza and converts in Converte;
 * LeDecimalAgrupado removes grouping and passes the rest to LeDecimal. Two atomic characters hold
 * the regional and process-wide separators.
 */
#include "util/decimal.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace balvira {
namespace {

// Atomic so reads on any thread do not race with the set-up calls; both start as ','.
std::atomic<char> g_regional{','};
std::atomic<char> g_processo{','};

bool Digito(char c) { return c >= '0' && c <= '9'; }

std::string_view SemBrancos(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// Checks the grammar and builds the same number with '.' for std::from_chars.
std::optional<std::string> Normaliza(std::string_view t, char separador) {
  // With separador ',', "-1,5e3" becomes "-1.5e3"; a '+' is dropped because from_chars does not
  // accept one.
  std::string n;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') n += '-';
    ++i;
  }
  size_t digitos = 0;
  while (i < t.size() && Digito(t[i])) n += t[i++], ++digitos;
  if (i < t.size() && t[i] == separador) {
    n += '.';
    ++i;
    while (i < t.size() && Digito(t[i])) n += t[i++], ++digitos;
  }
  // Digits on either side of the separator count, so "5," and ",5" pass while "," or "-" alone
  // fail.
  if (digitos == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    n += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) n += t[i++];
    size_t expoente = 0;
    while (i < t.size() && Digito(t[i])) n += t[i++], ++expoente;
    if (expoente == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  return n;
}

std::optional<double> Converte(const std::string& n) {
  double valor = 0;
  auto [fim, erro] = std::from_chars(n.data(), n.data() + n.size(), valor);
  // Out-of-range text such as "1e400" makes from_chars report an error; that, or a read that stops
  // early, gives nothing.
  if (erro != std::errc() || fim != n.data() + n.size() || !std::isfinite(valor)) return std::nullopt;
  return valor;
}

}  // namespace

std::optional<double> LeDecimal(std::string_view texto, char separador) {
  auto n = Normaliza(SemBrancos(texto), separador);
  if (!n) return std::nullopt;
  return Converte(*n);
}

std::optional<double> LeDecimalAgrupado(std::string_view texto, char separador, char grupo) {
  texto = SemBrancos(texto);
  if (grupo == '\0' || grupo == separador || texto.find(grupo) == std::string_view::npos)
    return LeDecimal(texto, separador);
  // Integer part: sign, 1-3 digits, then groups of exactly three digits behind `grupo`.
  size_t i = (!texto.empty() && (texto[0] == '+' || texto[0] == '-')) ? 1 : 0;
  size_t inicio = i;
  while (i < texto.size() && Digito(texto[i])) ++i;
  // With grupo '.', "1.000" passes while "1000.000" and ".000" fail here.
  if (i == inicio || i - inicio > 3) return std::nullopt;
  std::string semGrupos(texto.substr(0, i));
  while (i < texto.size() && texto[i] == grupo) {
    if (i + 3 >= texto.size()) return std::nullopt;
    for (size_t k = 1; k <= 3; ++k)
      if (!Digito(texto[i + k])) return std::nullopt;
    semGrupos.append(texto.substr(i + 1, 3));
    i += 4;
    // A fourth digit, as in "1.0000", ends the read instead of lengthening the group.
    if (i < texto.size() && Digito(texto[i])) return std::nullopt;
  }
  // "1.000,5" reaches here as "1000" with ",5" left, which LeDecimal reads as 1000.5.
  semGrupos.append(texto.substr(i));
  return LeDecimal(semGrupos, separador);
}

std::string FormataReal(double valor, char separador) {
  if (valor == 0) return "0";  // also -0
  char buf[64];
  // With 15 significant digits, 0.1+0.2 prints as "0.3" instead of its 17-digit exact form.
  auto [fim, erro] = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::general, 15);
  if (erro != std::errc()) return "0";
  std::string s(buf, fim);
  // Near the largest double, 15 digits can round up past it; the shortest exact form
  // always reads back.
  if (!Converte(s)) {
    auto [fimExato, erroExato] = std::to_chars(buf, buf + sizeof buf, valor);
    if (erroExato != std::errc()) return "0";
    s.assign(buf, fimExato);
  }
  for (char& c : s)
    if (c == '.') c = separador;
  return s;
}

std::string FormataFixo(double valor, int decimais, char separador, char grupo) {
  char buf[512];
  auto [fim, erro] = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed, decimais);
  if (erro != std::errc()) return FormataReal(valor, separador);
  std::string s(buf, fim);
  const size_t ponto = s.find('.');
  std::string inteiro = s.substr(0, ponto);
  std::string fracao = ponto == std::string::npos ? "" : s.substr(ponto + 1);
  std::string sinal;
  if (!inteiro.empty() && inteiro[0] == '-') {
    sinal = "-";
    inteiro.erase(0, 1);
  }
  // Groups go in from the right: "1234567" becomes "1.234.567" with grupo '.'.
  if (grupo != '\0')
    for (size_t k = inteiro.size(); k > 3; k -= 3) inteiro.insert(k - 3, 1, grupo);
  std::string r = sinal + inteiro;
  if (!fracao.empty()) r += separador + fracao;
  return r;
}

std::optional<int32_t> LeInteiro(std::string_view texto) {
  int32_t valor = 0;
  // from_chars rejects '+', so one is stripped; "+-5" and "++5" are then refused.
  if (!texto.empty() && texto[0] == '+') {
    texto.remove_prefix(1);
    if (!texto.empty() && texto[0] == '-') return std::nullopt;
  }
  if (texto.empty() || texto[0] == '+') return std::nullopt;
  auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // Values past the 32-bit range and any unread tail, as in "12a" or " 12", give nothing.
  if (erro != std::errc() || fim != texto.data() + texto.size()) return std::nullopt;
  return valor;
}

char SeparadorRegional() { return g_regional.load(); }
char SeparadorDecimal() { return g_processo.load(); }

void DefineSeparadores(char regional) {
  g_regional = regional;
  g_processo = regional;
}

void DefineSeparadorDecimal(char separador) { g_processo = separador; }

}  // namespace balvira
