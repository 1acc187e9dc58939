#include "scale/quadro_balanca.h"

namespace balvira {
namespace {

constexpr size_t npos = std::string_view::npos;

// The index just past the end of the answer that begins at `inicio`; npos when the bytes stop
// first.
size_t FimDoQuadro(const QuadroBalanca& q, std::string_view bytes, size_t inicio) {
  if (q.Tamanho > 0) return inicio + q.Tamanho <= bytes.size() ? inicio + q.Tamanho : npos;
  size_t p = inicio + q.Inicio.size();
  for (int linha = 0; linha < q.Linhas; ++linha) {
    const size_t fim = bytes.find_first_of(q.Fim, p);
    if (fim == npos) return npos;
    p = fim + 1;
  }
  return p;
}

Recorte ComInicio(const QuadroBalanca& q, std::string_view bytes) {
  Recorte r;
  size_t p = bytes.find(q.Inicio);
  while (p != npos) {
    const size_t fim = FimDoQuadro(q, bytes, p);
    if (fim == npos) break;
    // A start that a later one overtakes before the end lost its own end (a byte dropped on
    // the line): only the last start before the end opens a whole answer. The first end
    // after that start is the same end.
    if (q.Tamanho == 0 && q.Linhas == 1) p = bytes.rfind(q.Inicio, fim - 1 - q.Inicio.size());
    r.Quadro = ByteString(bytes.substr(p, fim - p));
    p = bytes.find(q.Inicio, fim);
  }
  if (p != npos) r.Resto = ByteString(bytes.substr(p));
  return r;
}

Recorte SemInicio(const QuadroBalanca& q, std::string_view bytes) {
  Recorte r;
  size_t p = 0;
  for (size_t fim; (fim = FimDoQuadro(q, bytes, p)) != npos; p = fim) r.Quadro = ByteString(bytes.substr(p, fim - p));
  r.Resto = ByteString(bytes.substr(p));
  return r;
}

}  // namespace

Recorte CortaQuadros(const QuadroBalanca& q, std::string_view bytes) {
  return q.Inicio.empty() ? SemInicio(q, bytes) : ComInicio(q, bytes);
}

}  // namespace balvira
