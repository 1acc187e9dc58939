// What the operator types: the key filters of the numeric fields and the checks when the focus
// leaves one of the two real fields.

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/campos_reais.h"
#include "app/telaConfig.h"
#include "util/decimal.h"

namespace balvira {
namespace {

// Only typed printable characters are filtered: Backspace, Enter and the other control
// characters, keys without text (arrows, Delete) and shortcuts (Ctrl+V pastes unfiltered) pass.
bool DescartaCaractere(const QKeyEvent& tecla, bool aceitaSeparador) {
  const Qt::KeyboardModifiers m = tecla.modifiers();
  if ((m & (Qt::ControlModifier | Qt::MetaModifier)) && !(m & Qt::AltModifier)) return false;
  for (const QChar c : tecla.text()) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F) continue;
    if (u >= u'0' && u <= u'9') continue;
    if (aceitaSeparador && u == static_cast<char16_t>(SeparadorRegional())) continue;
    return true;
  }
  return false;
}

// Clears the flag however the check ends.
class Sinalizador {
 public:
  explicit Sinalizador(bool& flag) : fFlag(flag) { fFlag = true; }
  ~Sinalizador() { fFlag = false; }
  Sinalizador(const Sinalizador&) = delete;
  Sinalizador& operator=(const Sinalizador&) = delete;

 private:
  bool& fFlag;
};

}  // namespace

bool TfrmTelaConfig::edtTimeOutKeyPress(const QKeyEvent& tecla) {
  return DescartaCaractere(tecla, false);
}

bool TfrmTelaConfig::edMargemToleranciaKeyPress(const QKeyEvent& tecla) {
  return DescartaCaractere(tecla, true);
}

bool TfrmTelaConfig::eventFilter(QObject* alvo, QEvent* evento) {
  bool descartado = false;
  Protegido([&] {
    if (evento->type() == QEvent::KeyPress) {
      const auto& tecla = static_cast<const QKeyEvent&>(*evento);
      if (alvo == edMargemTolerancia || alvo == edPesoMinimoApi)
        descartado = edMargemToleranciaKeyPress(tecla);
      else if (alvo == edtTimeOut || alvo == edIntervaloMonit || alvo == edQtdTentaLerPeso ||
               alvo == edIntervaloTentativas || alvo == edConsistirZeroMon)
        descartado = edtTimeOutKeyPress(tecla);
    } else if (evento->type() == QEvent::Resize && alvo == tsBalanca) {
      for (QFrame* painel : {pnConfig, pnOpcoes, pnOpcoesAdicionais})
        if (painel != nullptr) painel->resize(painel->width(), tsBalanca->height());
    }
  });
  return descartado || QWidget::eventFilter(alvo, evento);
}

// The check runs only when the focus goes to another control of this window: not to a message
// box, a list's popup or another program, not towards "Sair", and never while closing. It runs
// once the focus change (a tab switch, say) has finished, so that putting the focus back does
// not fight the change still under way.
void TfrmTelaConfig::FocoMudou(QWidget* anterior, QWidget* atual) {
  if (fFechando || fVerificandoSaida || atual == nullptr || atual == anterior) return;
  if (atual->window() != this || atual == btSair) return;
  if (anterior != edMargemTolerancia && anterior != edPesoMinimoApi) return;
  QTimer::singleShot(0, this, [this, anterior] {
    Protegido([&] {
      if (fFechando || QApplication::focusWidget() == anterior) return;
      if (anterior == edMargemTolerancia)
        edMargemToleranciaExit();
      else
        edPesoMinimoApiExit();
    });
  });
}

void TfrmTelaConfig::edMargemToleranciaExit() {
  VerificaSaidaReal(edMargemTolerancia, QStringLiteral("! Tente este formato (0,0000)"));
}

void TfrmTelaConfig::edPesoMinimoApiExit() {
  VerificaSaidaReal(edPesoMinimoApi, QStringLiteral("! Tente este formato (0,000)"));
}

void TfrmTelaConfig::VerificaSaidaReal(QLineEdit* campo, const QString& formato) {
  if (LeRealDoCampo(campo->text())) return;
  // The message box and the way back move the focus again; none of that is a new exit.
  Sinalizador verificando(fVerificandoSaida);
  pgConfig->setCurrentWidget(tsBalanca);
  fDialogos->Mensagem(QStringLiteral("Valor Inválido: ") + campo->text() + formato);
  campo->setFocus(Qt::OtherFocusReason);
}

}  // namespace balvira
