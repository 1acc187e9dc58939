// What the program does before its window: its own options, the missing display, and the
// toolkit's texts in Portuguese.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <string>
#include <vector>

#include "app/inicio.h"
#include "app/opcoes.h"
#include "support/child_process_posix.h"

namespace balvira::teste {
namespace {

// Each case lists the arguments passed to LeOpcoesDoPrograma and the four fields it must return;
// std::nullopt in the last two columns means no config path or no error.
TEST(OpcoesDoPrograma, AjudaVersaoEConfig) {
  struct Caso {
    std::vector<std::string> args;
    bool ajuda, versao;
    // Both "--config" with nothing after it and "--config=" with an empty value must give the same
    // error and leave Config empty. "-platform offscreen" sits before "--config=a b.ini" without
    // causing an error, and the path keeps its space.
    std::optional<std::string> config, erro;
  };
  const Caso casos[] = {
      {{}, false, false, std::nullopt, std::nullopt},
      {{"-h"}, true, false, std::nullopt, std::nullopt},
      {{"--help"}, true, false, std::nullopt, std::nullopt},
      {{"--version"}, false, true, std::nullopt, std::nullopt},
      {{"--config", "/etc/x.ini"}, false, false, "/etc/x.ini", std::nullopt},
      {{"-platform", "offscreen", "--config=a b.ini"}, false, false, "a b.ini", std::nullopt},
      {{"--config"}, false, false, std::nullopt, "a opção --config precisa de um arquivo"},
      {{"--config="}, false, false, std::nullopt, "a opção --config precisa de um arquivo"},
  };
  for (const auto& c : casos) {
    const auto o = LeOpcoesDoPrograma(c.args);
    EXPECT_EQ(o.Ajuda, c.ajuda);
    EXPECT_EQ(o.Versao, c.versao);
    EXPECT_EQ(o.Config, c.config);
    EXPECT_EQ(o.Erro, c.erro);
  }
}

// The built program, as a shell user meets it.
TEST(Programa, AjudaVersaoESemTela) {
  // The output string is reused across runs. RunProgram returns the exit status: 0 for help and
  // version, 2 for a bad option, 1 when no display is found.
  std::string saida;
  EXPECT_EQ(test::RunProgram(BALVIRA_PROGRAMA, {"--help"}, saida), 0);
  // rfind with position 0 only matches at the start, so this checks that the output begins with
  // the usage line.
  EXPECT_EQ(saida.rfind("Uso: Balvira [--config ARQUIVO]", 0), 0u) << saida;
  EXPECT_EQ(test::RunProgram(BALVIRA_PROGRAMA, {"--version"}, saida), 0);
  EXPECT_EQ(saida, "Balvira " BALVIRA_VERSAO_ESPERADA "\n");
  EXPECT_EQ(test::RunProgram(BALVIRA_PROGRAMA, {"--config"}, saida), 2);
  EXPECT_EQ(saida, "Balvira: a opção --config precisa de um arquivo\n");

  // The three variables are cleared for the rest of this test, so the child finds no platform, X
  // or Wayland display.
  const test::ScopedEnv semPlataforma("QT_QPA_PLATFORM", std::nullopt);
  const test::ScopedEnv semX("DISPLAY", std::nullopt);
  const test::ScopedEnv semWayland("WAYLAND_DISPLAY", std::nullopt);
  EXPECT_EQ(test::RunProgram(BALVIRA_PROGRAMA, {}, saida), 1);
  EXPECT_EQ(saida.rfind("Balvira: nenhuma tela disponível", 0), 0u) << saida;
}

TEST(TraducoesDoQt, BotoesEmPortugues) {
  // A null result means the Qt translation files were not found.
  QTranslator* traducoes = InstalaTraducoesDoQt(*qApp);
  ASSERT_NE(traducoes, nullptr) << "qt6-translations-l10n not installed";
  QDialogButtonBox botoes(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Ok);
  EXPECT_EQ(botoes.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Sim"));
  EXPECT_EQ(botoes.button(QDialogButtonBox::No)->text(), QStringLiteral("&Não"));
  EXPECT_EQ(botoes.button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
  // The translator is removed and deleted here so that later tests in the same process see the
  // untranslated texts again.
  QCoreApplication::removeTranslator(traducoes);
  delete traducoes;
}

}  // namespace
}  // namespace balvira::teste
