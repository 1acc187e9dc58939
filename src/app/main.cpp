// Balvira: the window onto the weighing service's settings and a scale test page.

#include <QApplication>
#include <QIcon>
#include <cstdio>

#include "app/amethyst_kamri.h"
#include "app/dialogos.h"
#include "app/inicio.h"
#include "app/medicao_inicio.h"
#include "app/telaConfig.h"
#include "util/decimal.h"

int main(int argc, char* argv[]) {
  if (!balvira::PreparaInterfaceSocket()) {
    std::fprintf(stderr, "%s\n", balvira::kErroInterfaceSocket);
    return 1;
  }
  QApplication app(argc, argv);
  // config.ini and the real fields follow the user's regional settings.
  balvira::DefineSeparadores(balvira::SeparadorDaLocalidade());
  if (const auto erro = balvira::AplicarEstiloAmethystKamri(app))
    balvira::TDialogosQt(nullptr).Erro(*erro);
  app.setWindowIcon(QIcon(balvira::kIconeBalvira));

  balvira::TfrmTelaConfig frmTelaConfig(balvira::CaminhoConfigIni());
  frmTelaConfig.show();
  balvira::MedeInicioSePedido(frmTelaConfig);
  return app.exec();
}
