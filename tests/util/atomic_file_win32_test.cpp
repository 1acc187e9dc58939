#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "atomic_file_teste.h"
#include "support/log_em_pasta.h"

namespace balvira {
namespace {

using test::GravaArquivoAtomicoTeste;

// A read-only file is the user's refusal to have it written: it stays as it was.
TEST_F(GravaArquivoAtomicoTeste, SomenteLeituraRecusadoEIntacto) {
  const std::string caminho = pasta.Arquivo("config.ini");
  const std::wstring nome = std::filesystem::path(caminho).wstring();
  std::ofstream(caminho, std::ios::binary) << "antigo";
  ASSERT_TRUE(::SetFileAttributesW(nome.c_str(), FILE_ATTRIBUTE_READONLY));
  EsperaFalha(caminho);
  EXPECT_EQ(test::LeArquivo(caminho), "antigo");
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
  ::SetFileAttributesW(nome.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
}

}  // namespace
}  // namespace balvira
