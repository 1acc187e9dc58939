/*
 * Shows the window's message boxes: each call builds a local QMessageBox parented to fDono,
 * prepares it through one shared helper, and blocks in its modal exec until the operator answers.
 */
#include "app/dialogos.h"

#include <QMessageBox>
#include <QPushButton>

namespace balvira {
namespace {

const QString kTitulo = QStringLiteral("Balvira");

void PreparaCaixa(QMessageBox& caixa, QMessageBox::Icon icone, const QString& texto) {
  caixa.setWindowTitle(kTitulo);
  caixa.setIcon(icone);
  caixa.setTextFormat(Qt::PlainText);
  caixa.setText(TextoParaCaixa(texto));
}

}  // namespace

QString TextoParaCaixa(const QString& texto) {
  QString r = texto;
  // CR LF must be replaced first, because replacing lone CR first would turn "a\r\nb" into
  // "a\n\nb", which adds a blank line.
  r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return r;
}

void TDialogosQt::Mensagem(const QString& texto) {
  QMessageBox caixa(fDono);
  PreparaCaixa(caixa, QMessageBox::Information, texto);
  caixa.setStandardButtons(QMessageBox::Ok);
  caixa.exec();
}

bool TDialogosQt::PerguntaSimNao(const QString& texto) {
  QMessageBox caixa(fDono);
  PreparaCaixa(caixa, QMessageBox::Warning, texto);
  caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  // Enter answers Yes.
  caixa.setDefaultButton(QMessageBox::Yes);
  // Backing out of the box must never save.
  caixa.setEscapeButton(QMessageBox::No);
  return caixa.exec() == QMessageBox::Yes;
}

void TDialogosQt::Erro(const QString& texto) {
  QMessageBox caixa(fDono);
  PreparaCaixa(caixa, QMessageBox::Critical, texto);
  caixa.setStandardButtons(QMessageBox::Ok);
  caixa.exec();
}

}  // namespace balvira
