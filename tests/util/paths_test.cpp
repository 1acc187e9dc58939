#include "util/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "util/files.h"

namespace balvira {
namespace {

TEST(Caminhos, ConfigOpcaoAmbienteInstaladoOuAoLado) {
  EXPECT_EQ(EscolheConfig("/a/c.ini", "/b/d.ini", true, "/x/"), "/a/c.ini");
  EXPECT_EQ(EscolheConfig("", "/b/d.ini", true, "/x/"), "/b/d.ini");
  EXPECT_EQ(EscolheConfig("", "", true, "/x/"), "/etc/balvira/config.ini");
  EXPECT_EQ(EscolheConfig("", "", false, "/x/"), "/x/config.ini");
}

TEST(Caminhos, PastasOpcaoInstaladoOuAoLado) {
  EXPECT_EQ(EscolhePasta("/tmp/e", true, kEstadoInstalado, "/x/"), "/tmp/e/");
  EXPECT_EQ(EscolhePasta("", true, kEstadoInstalado, "/x/"), "/var/lib/balvira/");
  EXPECT_EQ(EscolhePasta("", true, kLogsInstalado, "/x/"), "/var/log/balvira/");
  EXPECT_EQ(EscolhePasta("", false, kLogsInstalado, "/x/"), "/x/");
}

TEST(Caminhos, NaArvoreDeCompilacaoFicaAoLadoDoPrograma) {
  ASSERT_FALSE(ProgramaInstalado());
  ::unsetenv("BALVIRA_CONFIG");
  EXPECT_EQ(CaminhoConfig(), PastaDoPrograma() + "config.ini");
  EXPECT_EQ(PastaEstado(), PastaDoPrograma());
  EXPECT_EQ(PastaConfiguracao(), PastaDoPrograma());
  EXPECT_EQ(PastaLogs("/tmp/l"), "/tmp/l/");
  ::setenv("BALVIRA_CONFIG", "/tmp/outro.ini", 1);
  EXPECT_EQ(CaminhoConfig(), "/tmp/outro.ini");
  EXPECT_EQ(CaminhoConfig("/tmp/opcao.ini"), "/tmp/opcao.ini");
  ::unsetenv("BALVIRA_CONFIG");
}

}  // namespace
}  // namespace balvira
