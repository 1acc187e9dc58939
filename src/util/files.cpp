/*
 * Trims with AparaControles and adds '/' unless empty or already present.
 */
#include "util/files.h"

#include "util/text.h"

namespace balvira {

std::string ComBarraFinal(std::string_view caminho) {
  std::string c = AparaControles(caminho);
  if (!c.empty() && c.back() != '/') c += '/';
  return c;
}

}  // namespace balvira
