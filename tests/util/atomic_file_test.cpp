#include "util/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/log_em_pasta.h"
#include "support/pasta_temporaria.h"
#include "util/errors.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;

class GravaArquivoAtomicoPortavel : public ::testing::Test {
 protected:
  std::set<std::string> NaPasta() const {
    std::set<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta_.Caminho())) nomes.insert(e.path().filename().string());
    return nomes;
  }

  void EsperaFalha(const std::string& caminho) {
    try {
      GravaArquivoAtomico(caminho, "novo");
      ADD_FAILURE() << "no error for " << caminho;
    } catch (const EDEDeException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + caminho);
    }
  }

  test::PastaTemporaria pasta_{"balvira_atomico_"};
};

TEST_F(GravaArquivoAtomicoPortavel, CriaESubstituiSemDeixarTemporario) {
  const std::string caminho = pasta_.Arquivo("config.ini");
  GravaArquivoAtomico(caminho, "[Geral]\r\nPorta=COM1\r\n");
  EXPECT_EQ(test::LeArquivo(caminho), "[Geral]\r\nPorta=COM1\r\n");
  GravaArquivoAtomico(caminho, std::string("curto\0\xFF", 7));
  EXPECT_EQ(test::LeArquivo(caminho), std::string("curto\0\xFF", 7));
  GravaArquivoAtomico(caminho, "");
  EXPECT_EQ(test::LeArquivo(caminho), "");
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
}

TEST_F(GravaArquivoAtomicoPortavel, FalhaDeixaOAntigoENenhumTemporario) {
  EsperaFalha(pasta_.Arquivo("nao/existe/config.ini"));
  const std::string pastaComoAlvo = pasta_.Arquivo("config.ini");
  fs::create_directory(pastaComoAlvo);
  EsperaFalha(pastaComoAlvo);
  EXPECT_TRUE(fs::is_directory(pastaComoAlvo));
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
}

}  // namespace
}  // namespace balvira
