// Balvira: the window onto the weighing service's settings and a scale test page.

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string>
#include <vector>

#include "app/amethyst_kamri.h"
#include "app/dialogos.h"
#include "app/inicio.h"
#include "app/medicao_inicio.h"
#include "app/opcoes.h"
#include "app/telaConfig.h"
#include "util/decimal.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const balvira::OpcoesDoPrograma opcoes = balvira::LeOpcoesDoPrograma(args);
  if (opcoes.Erro) {
    std::fprintf(stderr, "Balvira: %s\n", opcoes.Erro->c_str());
    return 2;
  }
  if (opcoes.Ajuda || opcoes.Versao) {
    const std::string texto =
        opcoes.Ajuda ? balvira::TextoDeAjudaDoPrograma() : balvira::TextoDeVersaoDoPrograma();
    std::fputs(texto.c_str(), stdout);
    return 0;
  }
  // Without a display the toolkit would abort; say why instead.
  if (const auto falta = balvira::FaltaDeTela(args)) {
    std::fprintf(stderr, "Balvira: %s\n", falta->c_str());
    return 1;
  }
  if (!balvira::PreparaInterfaceSocket()) {
    std::fprintf(stderr, "%s\n", balvira::kErroInterfaceSocket);
    return 1;
  }
  QApplication app(argc, argv);
  balvira::InstalaTraducoesDoQt(app);
  // config.ini and the real fields follow the user's regional settings.
  balvira::DefineSeparadores(balvira::SeparadorDaLocalidade());
  if (const auto erro = balvira::AplicarEstiloAmethystKamri(app))
    balvira::TDialogosQt(nullptr).Erro(*erro);
  app.setWindowIcon(QIcon(balvira::kIconeBalvira));

  balvira::TfrmTelaConfig frmTelaConfig(opcoes.Config.value_or(balvira::CaminhoConfigIni()));
  frmTelaConfig.show();
  balvira::MedeInicioSePedido(frmTelaConfig);
  return app.exec();
}
