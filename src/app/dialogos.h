#pragma once
// The message boxes of the window, behind an interface so that tests answer them without a
// modal loop. Texts arrive as the window builds them, CR LF and lone CR included; the boxes
// show them as plain text (a field value holding "<b>" must not turn into markup).

#include <QString>

class QWidget;

namespace balvira {

class IDialogos {
 public:
  virtual ~IDialogos() = default;
  // The plain box with an OK button.
  virtual void Mensagem(const QString& texto) = 0;
  // The warning box with Yes and No; true only for Yes (Esc and closing the box are No).
  virtual bool PerguntaSimNao(const QString& texto) = 0;
  // How an error that leaves an event handler reaches the operator.
  virtual void Erro(const QString& texto) = 0;
};

// CR LF and a lone CR become the line break a label understands.
QString TextoParaCaixa(const QString& texto);

// The real boxes, modal over `dono`, captioned "Balvira".
class TDialogosQt final : public IDialogos {
 public:
  explicit TDialogosQt(QWidget* dono) : fDono(dono) {}
  void Mensagem(const QString& texto) override;
  bool PerguntaSimNao(const QString& texto) override;
  void Erro(const QString& texto) override;

 private:
  QWidget* fDono;
};

}  // namespace balvira
