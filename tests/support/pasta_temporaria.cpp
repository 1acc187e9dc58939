/*
 * Makes a directory of a fresh name under the system's temporary folder by trying random suffixes
 * until a creation succeeds, and writes files into it.
 */
#include "support/pasta_temporaria.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace balvira::test {

std::filesystem::path CriaPastaTemporaria(std::string_view prefixo) {
  static std::mt19937_64 gerador{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    // The suffix is a random number reduced below 1000000007; at most 100 names are tried before
    // giving up.
    const std::filesystem::path pasta = base / (std::string(prefixo) + std::to_string(gerador() % 1000000007u));
    std::error_code erro;
    // False for a name that already exists: then another one is tried.
    if (std::filesystem::create_directory(pasta, erro)) return pasta;
  }
  throw std::runtime_error("no temporary directory under " + base.string());
}

std::string PastaTemporaria::Grava(const std::string& nome, std::string_view conteudo) const {
  const std::string caminho = Arquivo(nome);
  // The stream is a temporary, so it closes and flushes at the end of this statement. A file that
  // cannot be opened gets nothing written, and its path is still returned.
  std::ofstream(caminho, std::ios::binary | std::ios::trunc) << conteudo;
  return caminho;
}

}  // namespace balvira::test
