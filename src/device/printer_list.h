#pragma once
// The installed printers as the RAW back end chooses among them: the names in the
// platform's order, the default one, and the lookups of a printer by name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace balvira {

struct TImpressorasInstaladas {
  std::vector<std::string> Nomes;
  int32_t Padrao = -1;  // index of the default printer; negative when none is set
  std::string Motivo;   // why the list could not be read (it is then empty)
};

// Sorts printer names into the order they are listed in: by name, letter case ignored.
void OrdenaImpressoras(std::vector<std::string>& nomes);

// Position (from 0) of the printer named `nome`, letter case ignored; -1 when there is none.
int32_t PosicaoDaImpressora(const std::vector<std::string>& nomes, std::string_view nome);

// Position of the first network printer ("\\server\share") whose share name is `nome`,
// letter case ignored; -1 when there is none.
int32_t PosicaoDaImpressoraDeRede(const std::vector<std::string>& nomes, std::string_view nome);

}  // namespace balvira
