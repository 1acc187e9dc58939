#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "atomic_file_fixture.h"
#include "support/log_in_folder.h"

namespace balvira {
namespace {

using test::GravacaoAtomica;

// A read-only file is the user's refusal to have it written: it stays as it was.
TEST_F(GravacaoAtomica, SomenteLeituraRecusadoEIntacto) {
  const std::string caminho = pasta.Arquivo("config.ini");
  const std::wstring nome = std::filesystem::path(caminho).wstring();
  std::ofstream(caminho, std::ios::binary) << "antigo";
  ASSERT_TRUE(::SetFileAttributesW(nome.c_str(), FILE_ATTRIBUTE_READONLY));
  EsperaFalha(caminho);
  EXPECT_EQ(test::LeArquivo(caminho), "antigo");
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
  ::SetFileAttributesW(nome.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
}

// A reader that shares deletion does not stop the replace; one that does not (the C runtime's
// fopen) does, which a Windows machine is to confirm (the hardware check-list).
TEST_F(GravacaoAtomica, SubstituiComLeitorQueCompartilhaRemocao) {
  const std::string caminho = pasta.Arquivo("config.ini");
  std::ofstream(caminho, std::ios::binary) << "antigo";
  const HANDLE leitor = ::CreateFileW(std::filesystem::path(caminho).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(leitor, INVALID_HANDLE_VALUE);
  GravaArquivoAtomico(caminho, "novo");
  ::CloseHandle(leitor);
  EXPECT_EQ(test::LeArquivo(caminho), "novo");
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
}

}  // namespace
}  // namespace balvira
