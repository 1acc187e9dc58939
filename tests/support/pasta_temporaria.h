#pragma once
// A fresh directory under the system's temporary folder, on every platform (mkdtemp is
// POSIX only), removed with everything in it when the test ends.
#include <filesystem>
#include <string>
#include <string_view>

namespace balvira::test {

// Creates `<temp>/<prefixo><random suffix>`, a name no one had; raises std::runtime_error
// when no such directory can be made.
std::filesystem::path CriaPastaTemporaria(std::string_view prefixo);

class PastaTemporaria {
 public:
  explicit PastaTemporaria(std::string_view prefixo = "balvira-test-")
      : caminho_(CriaPastaTemporaria(prefixo)) {}
  ~PastaTemporaria() {
    std::error_code ec;
    std::filesystem::remove_all(caminho_, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& Caminho() const { return caminho_; }
  std::string Arquivo(const std::string& nome) const { return (caminho_ / nome).string(); }
  // Writes `conteudo` as the file `nome` of the folder, replacing one there; its path.
  std::string Grava(const std::string& nome, std::string_view conteudo) const;

 private:
  std::filesystem::path caminho_;
};

}  // namespace balvira::test
