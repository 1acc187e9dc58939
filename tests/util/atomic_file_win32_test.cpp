#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/log_em_pasta.h"
#include "support/pasta_temporaria.h"
#include "util/atomic_file.h"
#include "util/errors.h"

namespace balvira {
namespace {

// A read-only file is the user's refusal to have it written: it stays as it was.
TEST(GravaArquivoAtomicoWin32, SomenteLeituraRecusadoEIntacto) {
  test::PastaTemporaria pasta("balvira_atomico_");
  const std::string caminho = pasta.Arquivo("config.ini");
  const std::wstring nome = std::filesystem::path(caminho).wstring();
  std::ofstream(caminho, std::ios::binary) << "antigo";
  ASSERT_TRUE(::SetFileAttributesW(nome.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(GravaArquivoAtomico(caminho, "novo"), EDEDeException);
  EXPECT_EQ(test::LeArquivo(caminho), "antigo");
  for (const auto& e : std::filesystem::directory_iterator(pasta.Caminho()))
    EXPECT_EQ(e.path().filename(), "config.ini") << "a temporary file was left";
  ::SetFileAttributesW(nome.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
}

}  // namespace
}  // namespace balvira
