// Saves config.ini through the window as a person would: opens it, fills fields in, presses
// "Salvar" and reports the window's messages. The installed-package check runs it as a member
// of the balvira group against /etc/balvira/config.ini and the real service.
//
//   balvira_salva_pela_janela CONFIG CAMPO=VALOR...
// A field is a line edit (VALOR is its text) or a check box (VALOR is S or N); questions are
// answered yes.
// Exit 0 when the window showed no error; what it said (saved, reload confirmed or not) is on
// standard output for the caller to judge.

#include <QApplication>
#include <QCheckBox>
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

// True when `atribuicao` ("nome=valor") named a field of the window.
bool Preenche(QWidget& janela, const QString& atribuicao) {
  const qsizetype igual = atribuicao.indexOf('=');
  if (igual <= 0) return false;
  const QString nome = atribuicao.left(igual);
  const QString valor = atribuicao.mid(igual + 1);
  if (auto* campo = janela.findChild<QLineEdit*>(nome)) {
    campo->setText(valor);
    return true;
  }
  if (auto* caixa = janela.findChild<QCheckBox*>(nome)) {
    caixa->setChecked(valor == QStringLiteral("S"));
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s CONFIG CAMPO=VALOR...\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  balvira::DefineSeparadores(balvira::SeparadorDaLocalidade());
  DialogosNaSaida dialogos;
  balvira::TfrmTelaConfig janela(argv[1], &dialogos);
  for (int i = 2; i < argc; ++i) {
    if (!Preenche(janela, QString::fromUtf8(argv[i]))) {
      std::fprintf(stderr, "campo ausente: %s\n", argv[i]);
      return 1;
    }
  }
  auto* salvar = janela.findChild<QPushButton*>(QStringLiteral("btnSalvarConfig"));
  if (salvar == nullptr) return 1;
  salvar->click();
  return dialogos.falhou ? 1 : 0;
}
