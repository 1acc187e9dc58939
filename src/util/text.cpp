/*
 * Byte-level text helpers with 1-based positions. UltimaPosicao and ContaOcorrencias share one
 * scan that restarts a byte after each hit. AdicionaCamposDelimitados reads quoted fields through
 * LeCampoEntreAspas, which moves the caller's index past the closing quote. Case changes and
 * trimming test only byte values, so other bytes pass through unchanged.
 */
#include "util/text.h"

namespace balvira {
namespace {

// The space and every byte below it count, so trimming also removes STX, CR and LF; bytes from
// 0x80 up, as in UTF-8 letters, stay.
bool Controle(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Calls `achou(indice)` for each hit of `sub`, each new search one byte after the last hit.
template <typename F>
void ParaCadaOcorrencia(std::string_view texto, std::string_view sub, F achou) {
  if (sub.empty()) return;
  // Restarting at p + 1 lets matches overlap: "aa" in "aaa" hits at 0 and 1. An empty `sub` gets
  // no calls at all.
  for (size_t p = texto.find(sub); p != std::string_view::npos; p = texto.find(sub, p + 1))
    achou(p);
}

// Reads the quoted field that starts at texto[i] (the opening quote) and leaves i after
// the closing quote, or at the end of a field whose quote is never closed.
std::string LeCampoEntreAspas(std::string_view texto, size_t& i, char aspas) {
  std::string campo;
  // This skips the opening quote. Example with '"': "a""b"x reads a"b and leaves i on the x.
  ++i;
  while (i < texto.size()) {
    if (texto[i] != aspas) {
      campo += texto[i++];
    } else if (i + 1 < texto.size() && texto[i + 1] == aspas) {
      campo += aspas;
      i += 2;
    } else {
      ++i;
      break;
    }
  }
  return campo;
}

}  // namespace

std::string TextoNativo(std::string_view texto) { return std::string(texto); }

std::string CompletaEsquerda(std::string_view texto, std::ptrdiff_t largura, char preenche) {
  if (largura <= 0) return {};
  const auto n = static_cast<size_t>(largura);
  // Example: ("42", 5, '0') gives "00042"; ("123456", 3, '0') gives "123".
  if (texto.size() >= n) return std::string(texto.substr(0, n));
  return std::string(n - texto.size(), preenche).append(texto);
}

std::ptrdiff_t Posicao(std::string_view sub, std::string_view texto) {
  const size_t p = texto.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<std::ptrdiff_t>(p) + 1;
}

std::ptrdiff_t Posicao(char c, std::string_view texto) { return Posicao(std::string_view(&c, 1), texto); }

std::string Maiusculas(std::string_view texto) {
  std::string m(texto);
  for (char& c : m)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return m;
}

std::string Minusculas(std::string_view texto) {
  std::string m(texto);
  for (char& c : m)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return m;
}

std::ptrdiff_t UltimaPosicao(std::string_view sub, std::string_view texto) {
  std::ptrdiff_t ultima = 0;
  ParaCadaOcorrencia(texto, sub, [&](size_t p) { ultima = static_cast<std::ptrdiff_t>(p) + 1; });
  return ultima;
}

std::ptrdiff_t ContaOcorrencias(std::string_view texto, std::string_view sub) {
  std::ptrdiff_t n = 0;
  ParaCadaOcorrencia(texto, sub, [&](size_t) { ++n; });
  return n;
}

bool CaractereDigito(char c) { return c >= '0' && c <= '9'; }

bool CaractereHexa(char c) {
  return CaractereDigito(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool SoHexadecimal(std::string_view texto) {
  for (char c : texto)
    if (!CaractereHexa(c)) return false;
  return true;
}

std::string ApenasDigitos(std::string_view texto) {
  std::string digitos;
  for (char c : texto)
    if (CaractereDigito(c)) digitos += c;
  return digitos;
}

std::ptrdiff_t AdicionaCamposDelimitados(std::string_view texto, char delimitador,
                                         std::vector<std::string>& lista, char aspas) {
  if (texto.empty()) return 0;
  // The list starts with one empty field, so with ';' the text "a" gives 1 field and "a;" gives 2.
  std::vector<std::string> campos(1);
  size_t i = 0;
  bool inicioDeCampo = true;
  while (i < texto.size()) {
    const char c = texto[i];
    // A quote opens a quoted field only as the field's first byte; later quotes are kept as
    // ordinary bytes. Example with ';' and '"': "x;y"z;w gives x;yz and w.
    if (inicioDeCampo && aspas != '\0' && c == aspas) {
      campos.back() += LeCampoEntreAspas(texto, i, aspas);
    } else if (c == delimitador) {
      campos.emplace_back();
      ++i;
      inicioDeCampo = true;
      continue;
    } else {
      campos.back() += c;
      ++i;
    }
    inicioDeCampo = false;
  }
  for (auto& campo : campos) lista.push_back(std::move(campo));
  return static_cast<std::ptrdiff_t>(campos.size());
}

bool BitLigado(uint32_t valor, int bit) {
  // The mask keeps the shift below 32, so bit 33 reads bit 1 and bit -1 reads bit 31.
  return ((valor >> (static_cast<unsigned>(bit) & 31u)) & 1u) != 0;
}

bool TextoVazio(std::string_view texto) { return texto.empty(); }
bool TextoPreenchido(std::string_view texto) { return !texto.empty(); }

std::string ExtraiNomeCOM(std::string_view descricao) {
  const size_t abre = descricao.find("(COM");
  if (abre == std::string_view::npos) return {};
  const size_t fecha = descricao.find(')', abre + 1);
  if (fecha == std::string_view::npos) return {};
  // The name runs from just after the parenthesis to just before the first ')' after it: "USB
  // (COM12) x" gives COM12.
  return std::string(descricao.substr(abre + 1, fecha - abre - 1));
}

std::string MascaraNomeCOM(std::string_view descricao) {
  const std::string nome = ExtraiNomeCOM(descricao);
  if (nome.empty()) return std::string(descricao);
  std::string resultado;
  size_t inicio = 0;
  for (size_t p = descricao.find(nome); p != std::string_view::npos;
       p = descricao.find(nome, inicio)) {
    resultado.append(descricao.substr(inicio, p - inicio)).append("VCOM");
    inicio = p + nome.size();
  }
  return resultado.append(descricao.substr(inicio));
}

std::string Copia(std::string_view texto, std::ptrdiff_t posicao, std::ptrdiff_t quantidade) {
  if (quantidade <= 0) return {};
  // Example: ("abcdef", 2, 3) gives "bcd"; ("abcdef", 5, 9) gives "ef", because substr cuts the
  // count at the end.
  const size_t inicio = posicao < 1 ? 0 : static_cast<size_t>(posicao - 1);
  if (inicio >= texto.size()) return {};
  return std::string(texto.substr(inicio, static_cast<size_t>(quantidade)));
}

std::string AparaControles(std::string_view texto) {
  while (!texto.empty() && Controle(texto.front())) texto.remove_prefix(1);
  while (!texto.empty() && Controle(texto.back())) texto.remove_suffix(1);
  return std::string(texto);
}

}  // namespace balvira
