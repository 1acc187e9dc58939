#pragma once
// The window's arrangement as the operator sees it, checked on whatever platform the test runs:
// inside the fixed client area every shown control lies within its page and its panel, no two
// controls of the same parent overlap, and no caption (label, check box, button) is cut; and
// the pictures of its tabs.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <QWidget>
#include <vector>

namespace balvira::teste {

// The controls on the page itself or on one of its panels ("pn..."), shown ones only.
inline std::vector<QWidget*> ControlesVisiveis(QWidget* pagina) {
  std::vector<QWidget*> vistos;
  for (QWidget* w : pagina->findChildren<QWidget*>()) {
    QWidget* pai = w->parentWidget();
    const bool noPainel = pai != pagina && pai->parentWidget() == pagina && pai->objectName().startsWith("pn");
    if (w->isVisible() && !w->objectName().startsWith("pn") && (pai == pagina || noPainel)) vistos.push_back(w);
  }
  return vistos;
}

// A caption is whole when the control is at least as wide as its text needs.
inline void ConfereLegendaInteira(QWidget* w) {
  const std::string nome = w->objectName().toStdString();
  if (auto* l = qobject_cast<QLabel*>(w)) {
    EXPECT_GE(w->width(), l->sizeHint().width()) << nome << ": \"" << l->text().toStdString() << "\" cut";
  } else if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && !b->text().isEmpty()) {
    EXPECT_GE(w->width(), b->sizeHint().width()) << nome << ": \"" << b->text().toStdString() << "\" cut";
  }
}

inline void ConfereArranjoDasAbas(QTabWidget* abas) {
  for (int i = 0; i < abas->count(); ++i) {
    abas->setCurrentIndex(i);
    QWidget* pagina = abas->widget(i);
    SCOPED_TRACE(pagina->objectName().toStdString());
    const std::vector<QWidget*> vistos = ControlesVisiveis(pagina);
    ASSERT_FALSE(vistos.empty());
    for (QWidget* w : vistos) {
      const QRect r(w->mapTo(pagina, QPoint(0, 0)), w->size());
      EXPECT_TRUE(pagina->rect().contains(r)) << w->objectName().toStdString();
      const QRect noPai(QPoint(0, 0), w->parentWidget()->size());
      EXPECT_TRUE(noPai.contains(w->geometry())) << w->objectName().toStdString();
      ConfereLegendaInteira(w);
      for (QWidget* outro : vistos) {
        if (outro == w || outro->parentWidget() != w->parentWidget()) continue;
        EXPECT_FALSE(w->geometry().intersects(outro->geometry()))
            << w->objectName().toStdString() << " x " << outro->objectName().toStdString();
      }
    }
  }
}

// Pictures of the three tabs, for docs/: each the window's fixed size and showing something.
inline void FotografaAsAbas(QWidget& janela, QTabWidget* abas, const QString& pasta) {
  const char* arquivos[] = {"aba-servico.png", "aba-balanca.png", "aba-webhook.png"};
  for (int i = 0; i < 3; ++i) {
    abas->setCurrentIndex(i);
    const QImage foto = janela.grab().toImage();
    EXPECT_EQ(foto.size() / foto.devicePixelRatio(), QSize(617, 481));
    QSet<QRgb> cores;
    for (int y = 0; y < foto.height(); y += 3)
      for (int x = 0; x < foto.width(); x += 3) cores.insert(foto.pixel(x, y));
    EXPECT_GT(cores.size(), 20) << arquivos[i] << ": the picture shows almost nothing";
    EXPECT_TRUE(foto.save(QDir(pasta).filePath(arquivos[i])));
  }
}

}  // namespace balvira::teste
