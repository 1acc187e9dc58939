#pragma once
// "Amethyst Kamri", the visual style Balvira carries inside its binary: the Fusion style with an
// amethyst palette and style sheet.

#include <QString>
#include <optional>

class QApplication;

namespace balvira {

// The style sheet as compiled into the program.
inline const QString kFolhaAmethystKamri = QStringLiteral(":/estilo/amethyst_kamri.qss");
// The program's icon, compiled in with the style (the same drawing the menu entry shows).
inline const QString kIconeBalvira = QStringLiteral(":/icones/balvira.svg");

// Applies the style to the whole program. When it cannot be applied nothing changes (the
// default look stays) and the message for the error box is returned.
std::optional<QString> AplicarEstiloAmethystKamri(QApplication& app,
                                                  const QString& folha = kFolhaAmethystKamri);

}  // namespace balvira
