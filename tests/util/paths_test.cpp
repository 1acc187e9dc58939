/*
 * Checks the pure path choice with the installed flag and the program folder passed in. An
 * explicit value wins, then the environment value for the config. Without either, the installed
 * default is under /etc, /var/lib or /var/log, else the program folder.
 */
#include "util/paths.h"

#include <gtest/gtest.h>


namespace balvira {
namespace {

TEST(Caminhos, ConfigOpcaoAmbienteInstaladoOuAoLado) {
  EXPECT_EQ(EscolheConfig("/a/c.ini", "/b/d.ini", true, "/x/"), "/a/c.ini");
  EXPECT_EQ(EscolheConfig("", "/b/d.ini", true, "/x/"), "/b/d.ini");
  EXPECT_EQ(EscolheConfig("", "", true, "/x/"), "/etc/balvira/config.ini");
  EXPECT_EQ(EscolheConfig("", "", false, "/x/"), "/x/config.ini");
}

TEST(Caminhos, PastasOpcaoInstaladoOuAoLado) {
  // A chosen folder comes back with a trailing slash added.
  EXPECT_EQ(EscolhePasta("/tmp/e", true, kEstadoInstalado, "/x/"), "/tmp/e/");
  EXPECT_EQ(EscolhePasta("", true, kEstadoInstalado, "/x/"), "/var/lib/balvira/");
  EXPECT_EQ(EscolhePasta("", true, kLogsInstalado, "/x/"), "/var/log/balvira/");
  EXPECT_EQ(EscolhePasta("", false, kLogsInstalado, "/x/"), "/x/");
}

}  // namespace
}  // namespace balvira
