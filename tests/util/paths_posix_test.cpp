/*
 * Checks that, when the program is not installed, the config file and the state and configuration
 * folders sit beside the program, and that BALVIRA_CONFIG and then an explicit argument override
 * the config path.
 */
#include "util/paths.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/child_process_posix.h"
#include "util/files.h"

namespace balvira {
namespace {

TEST(Caminhos, NaArvoreDeCompilacaoFicaAoLadoDoPrograma) {
  ASSERT_FALSE(ProgramaInstalado());
  // Kept in an optional so that emplace can replace this first environment setting with the
  // second.
  std::optional<test::ScopedEnv> ambiente(std::in_place, "BALVIRA_CONFIG", std::nullopt);
  EXPECT_EQ(CaminhoConfig(), PastaDoPrograma() + "config.ini");
  EXPECT_EQ(PastaEstado(), PastaDoPrograma());
  EXPECT_EQ(PastaConfiguracao(), PastaDoPrograma());
  EXPECT_EQ(PastaLogs("/tmp/l"), "/tmp/l/");
  ambiente.emplace("BALVIRA_CONFIG", "/tmp/outro.ini");
  EXPECT_EQ(CaminhoConfig(), "/tmp/outro.ini");
  EXPECT_EQ(CaminhoConfig("/tmp/opcao.ini"), "/tmp/opcao.ini");
}

}  // namespace
}  // namespace balvira
