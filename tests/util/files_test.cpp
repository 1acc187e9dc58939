#include "util/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "util/oserror.h"

namespace balvira {
namespace {

TEST(ComBarraFinal, AparaEAcrescentaABarra) {
  EXPECT_EQ(ComBarraFinal(""), "");
  EXPECT_EQ(ComBarraFinal("   "), "");
  EXPECT_EQ(ComBarraFinal(" /opt/balvira "), "/opt/balvira/");
  EXPECT_EQ(ComBarraFinal("/opt/balvira/"), "/opt/balvira/");
  EXPECT_EQ(ComBarraFinal("/"), "/");
  EXPECT_EQ(ComBarraFinal("relativa"), "relativa/");
}

TEST(PastaDoPrograma, PastaAbsolutaDoExecutavelEmExecucao) {
  const std::string pasta = PastaDoPrograma();
  ASSERT_FALSE(pasta.empty());
  EXPECT_EQ(pasta.front(), '/');
  EXPECT_EQ(pasta.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(pasta + program_invocation_short_name)) << pasta;
}

// The OS error helpers sit with the file helpers whose failures they describe.
TEST(ErroEmHexa, OitoDigitosMaiusculos) {
  EXPECT_EQ(ErroEmHexa(5), "00000005");
  EXPECT_EQ(ErroEmHexa(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(ErroEmHexa(0xFFFFFFFF), "FFFFFFFF");
  errno = ENOENT;
  EXPECT_EQ(ErroEmHexa(0), "00000002");
}

TEST(DescricaoErroSistema, TextoDoSistemaOuONumero) {
  EXPECT_FALSE(DescricaoErroSistema(ENOENT).empty());
  EXPECT_NE(DescricaoErroSistema(ENOENT), DescricaoErroSistema(EACCES));
}

}  // namespace
}  // namespace balvira
