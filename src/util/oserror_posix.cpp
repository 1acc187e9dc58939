#include <cerrno>
#include <cstring>

#include "util/oserror.h"

namespace balvira {
namespace {

// strerror_r comes in two flavours; each overload takes the result of one of them.
[[maybe_unused]] const char* TextoDe(int resultado, const char* buf) {
  return resultado == 0 ? buf : nullptr;
}
[[maybe_unused]] const char* TextoDe(const char* resultado, const char*) { return resultado; }

}  // namespace

uint32_t UltimoErroDoSistema() { return static_cast<uint32_t>(errno); }

std::string DescricaoErroSistema(int codigo) {
  char buf[256] = {};
  const char* texto = TextoDe(strerror_r(codigo, buf, sizeof buf), buf);
  if (texto == nullptr || *texto == '\0') return "error " + std::to_string(codigo);
  return texto;
}

}  // namespace balvira
