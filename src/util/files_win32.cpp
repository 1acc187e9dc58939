#include <windows.h>

#include <string>

#include "util/files.h"
#include "util/wide_win32.h"

namespace balvira {

std::string PastaDoPrograma() {
  std::wstring caminho(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
    if (n == 0) return {};
    if (n < caminho.size()) {
      caminho.resize(n);
      break;
    }
    caminho.resize(caminho.size() * 2);  // cut: try again with more room
  }
  // Windows' own separator, the final one included.
  std::string texto = Estreito(caminho);
  const size_t barra = texto.find_last_of("\\/");
  if (barra == std::string::npos) return {};
  return texto.substr(0, barra + 1);
}

}  // namespace balvira
