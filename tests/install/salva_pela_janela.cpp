// Saves config.ini through the window as a person would: opens it, types a value into one
// field, presses "Salvar" and reports the window's messages. The installed-package check runs
// it as a member of the balvira group against /etc/balvira/config.ini and the real service.
//
//   balvira_salva_pela_janela CONFIG CAMPO VALOR
// Exit 0 when the window showed no error; what it said (saved, reload confirmed or not) is on
// standard output for the caller to judge.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "app/dialogos.h"
#include "app/inicio.h"
#include "app/telaConfig.h"
#include "util/decimal.h"

namespace {

class DialogosNaSaida final : public balvira::IDialogos {
 public:
  void Mensagem(const QString& texto) override { Mostra("mensagem", texto); }
  bool PerguntaSimNao(const QString& texto) override {
    Mostra("pergunta", texto);
    return true;
  }
  void Erro(const QString& texto) override {
    Mostra("erro", texto);
    falhou = true;
  }
  bool falhou = false;

 private:
  static void Mostra(const char* tipo, const QString& texto) {
    std::printf("%s: %s\n", tipo, texto.toUtf8().constData());
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "uso: %s CONFIG CAMPO VALOR\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  balvira::DefineSeparadores(balvira::SeparadorDaLocalidade());
  DialogosNaSaida dialogos;
  balvira::TfrmTelaConfig janela(argv[1], &dialogos);
  auto* campo = janela.findChild<QLineEdit*>(QString::fromUtf8(argv[2]));
  auto* salvar = janela.findChild<QPushButton*>(QStringLiteral("btnSalvarConfig"));
  if (campo == nullptr || salvar == nullptr) {
    std::fprintf(stderr, "campo ou botão ausente: %s\n", argv[2]);
    return 1;
  }
  campo->setText(QString::fromUtf8(argv[3]));
  salvar->click();
  return dialogos.falhou ? 1 : 0;
}
