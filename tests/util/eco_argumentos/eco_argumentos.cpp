/*
 * Writes the received arguments into a sibling ".parcial" file and renames it over the target, so
 * a reader sees either nothing or the whole list.
 */
#include "eco_argumentos.h"

#include <filesystem>
#include <fstream>

namespace balvira::test {

int EscreveArgumentos(const std::vector<std::string>& argumentos) {
  // With no target path there is nothing to write, so the exit status is 2.
  if (argumentos.empty()) return 2;
  // Builds the path from UTF-8 bytes, so non-ASCII names reach the file system intact on each
  // platform.
  const std::filesystem::path destino(std::u8string(argumentos[0].begin(), argumentos[0].end()));
  std::filesystem::path parcial = destino;
  parcial += ".parcial";
  {
    std::ofstream saida(parcial, std::ios::binary);
    for (size_t i = 1; i < argumentos.size(); ++i) saida << argumentos[i] << '\0';
    // The inner block closes the stream before the rename. A failed flush exits with 1 and leaves
    // the target untouched.
    if (!saida.flush()) return 1;
  }
  std::error_code erro;
  // The rename is what makes the file appear all at once. Any error from it also exits with 1.
  std::filesystem::rename(parcial, destino, erro);
  return erro ? 1 : 0;
}

}  // namespace balvira::test
