// The window's tests on a real X server with a window manager, in a Brazilian Portuguese
// locale, as an installer meets it. The display is started when the tests run (not when
// they are listed at build time), before the one QApplication of the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "app/amethyst_kamri.h"
#include "app/inicio.h"
#include "servidor_x.h"
#include "util/decimal.h"

namespace {

int gArgc = 1;
char gNome[] = "balvira_app_x11_tests";
char* gArgv[] = {gNome, nullptr};

class AmbienteX final : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!servidor_.Start(why)) {
      erro_ = why;
      return;
    }
    setenv("DISPLAY", servidor_.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    unsetenv("QT_FONT_DPI");
    std::setlocale(LC_ALL, "");
    app_ = std::make_unique<QApplication>(gArgc, gArgv);
    balvira::InstalaTraducoesDoQt(*app_);
    balvira::DefineSeparadores(balvira::SeparadorDaLocalidade());
    if (const auto erro = balvira::AplicarEstiloAmethystKamri(*app_)) erro_ = erro->toStdString();
  }
  void TearDown() override { app_.reset(); }

  static const std::string& Erro() { return erro_; }

 private:
  balvira::teste::ServidorX servidor_;
  std::unique_ptr<QApplication> app_;
  static inline std::string erro_;
};

}  // namespace

const std::string& ErroDoAmbienteX() { return AmbienteX::Erro(); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new AmbienteX);
  return RUN_ALL_TESTS();
}
