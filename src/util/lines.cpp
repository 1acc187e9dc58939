/*
 * Locates the first line end in received bytes, with its terminator.
 */
#include "util/lines.h"

namespace balvira {

std::ptrdiff_t FindLineEnd(std::string_view dados, ByteString& terminador) {
  const size_t p = dados.find_first_of("\r\n");
  if (p == std::string_view::npos) {
    terminador.clear();
    return -1;
  }
  const char primeiro = dados[p];
  const char par = primeiro == CR ? LF : CR;
  // Only unlike bytes pair: "a\r\n" gives 2 and CR LF, while "a\n\n" gives 2 and LF alone.
  const bool completa = p + 1 < dados.size() && dados[p + 1] == par;
  terminador.assign(dados.substr(p, completa ? 2 : 1));
  return static_cast<std::ptrdiff_t>(p) + 1;
}

}  // namespace balvira
