/*
 * Windows checks that PastaDoPrograma gives an absolute directory ending in a backslash and
 * holding the test executable. ErroEmHexa(0) must read GetLastError, and DescricaoErroSistema must
 * return the system's text with no trailing line break.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "util/files.h"
#include "util/oserror.h"

namespace balvira {
namespace {

TEST(PastaDoPrograma, PastaAbsolutaDoExecutavelEmExecucao) {
  const std::string pasta = PastaDoPrograma();
  ASSERT_GT(pasta.size(), 3u);
  EXPECT_TRUE(std::filesystem::path(pasta).is_absolute()) << pasta;
  EXPECT_EQ(pasta.back(), '\\');
  EXPECT_TRUE(std::filesystem::exists(pasta + "balvira_util_tests.exe")) << pasta;
}

TEST(ErroEmHexa, ZeroEOErroDaThread) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  // ERROR_ACCESS_DENIED is 5, so an argument of 0 picks up the thread's last error.
  EXPECT_EQ(ErroEmHexa(0), "00000005");
}

TEST(DescricaoErroSistema, TextoDoWindowsSemQuebraFinal) {
  const std::string texto = DescricaoErroSistema(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(texto.empty());
  // The system message is expected to arrive with its final line break already stripped.
  EXPECT_NE(texto.back(), '\n');
  // The result must be the system's text, not the bare number form.
  EXPECT_NE(texto, "error 2");
}

}  // namespace
}  // namespace balvira
