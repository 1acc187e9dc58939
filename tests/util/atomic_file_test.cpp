/*
 * Checks the behaviour shared by every platform: creating, replacing and failing each leave the
 * target whole, with no temporary file beside it.
 */
#include "util/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "atomic_file_fixture.h"
#include "support/log_in_folder.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;

using test::GravacaoAtomica;

TEST_F(GravacaoAtomica, CriaESubstituiSemDeixarTemporario) {
  const std::string caminho = pasta.Arquivo("config.ini");
  GravaArquivoAtomico(caminho, "[Geral]\r\nPorta=COM1\r\n");
  EXPECT_EQ(test::LeArquivo(caminho), "[Geral]\r\nPorta=COM1\r\n");
  // The explicit length 7 keeps the embedded NUL and the 0xFF byte that follows it.
  GravaArquivoAtomico(caminho, std::string("curto\0\xFF", 7));
  EXPECT_EQ(test::LeArquivo(caminho), std::string("curto\0\xFF", 7));
  // Empty content still replaces the file, leaving it zero bytes long.
  GravaArquivoAtomico(caminho, "");
  EXPECT_EQ(test::LeArquivo(caminho), "");
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
}

TEST_F(GravacaoAtomica, FalhaDeixaOAntigoENenhumTemporario) {
  // A missing parent folder must fail with the save's message.
  EsperaFalha(pasta.Arquivo("nao/existe/config.ini"));
  const std::string pastaComoAlvo = pasta.Arquivo("config.ini");
  fs::create_directory(pastaComoAlvo);
  // A directory at the target path must fail and still be a directory afterwards.
  EsperaFalha(pastaComoAlvo);
  EXPECT_TRUE(fs::is_directory(pastaComoAlvo));
  // Only the directory is left: neither failure leaves a temporary file behind.
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
}

}  // namespace
}  // namespace balvira
