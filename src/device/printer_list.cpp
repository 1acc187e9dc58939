/*
 * Orders printer names and finds one by name, with letter case ignored. Both operations compare
 * through Maiusculas, so the sort and the lookups agree on which names are equal. A network name
 * (two leading backslashes) can also be found by its share part alone.
 */
#include "device/printer_list.h"

#include <algorithm>

#include "util/text.h"

namespace balvira {
namespace {

// "\\server\share" gives "share": the text after the first two characters, without the
// server name and the backslash that ends it.
std::string NomeCurto(std::string_view nome) {
  // Requires at least two characters, since substr(2) throws otherwise; the caller checks for the
  // leading "\\". With no further backslash the whole rest is kept, so "\\srv" gives "srv".
  std::string_view resto = nome.substr(2);
  if (const size_t barra = resto.find('\\'); barra != std::string_view::npos) resto.remove_prefix(barra + 1);
  return std::string(resto);
}

}  // namespace

void OrdenaImpressoras(std::vector<std::string>& nomes) {
  std::sort(nomes.begin(), nomes.end(), [](const std::string& a, const std::string& b) {
    const std::string ma = Maiusculas(a);
    const std::string mb = Maiusculas(b);
    // Names equal apart from case are ordered by their exact bytes, so "hp" and "HP" always end up
    // in the same order, with "HP" first.
    return ma != mb ? ma < mb : a < b;
  });
}

int32_t PosicaoDaImpressora(const std::vector<std::string>& nomes, std::string_view nome) {
  const std::string procurado = Maiusculas(nome);
  for (size_t i = 0; i < nomes.size(); ++i)
    if (Maiusculas(nomes[i]) == procurado) return static_cast<int32_t>(i);
  return -1;
}

int32_t PosicaoDaImpressoraDeRede(const std::vector<std::string>& nomes, std::string_view nome) {
  const std::string procurado = Maiusculas(nome);
  for (size_t i = 0; i < nomes.size(); ++i)
    if (nomes[i].starts_with("\\\\") && Maiusculas(NomeCurto(nomes[i])) == procurado) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace balvira
