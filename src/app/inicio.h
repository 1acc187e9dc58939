#pragma once
// What the program does before and around its window.

#include <string>

class QCoreApplication;
class QTranslator;

namespace balvira {

// The socket interface the scale's TCP ports need. Nothing is loaded on this platform, so it
// cannot fail; a peer that closes its end must not kill the process on the next send, so the
// broken-pipe signal is ignored. False when the interface is not usable.
bool PreparaInterfaceSocket();

// Shown when PreparaInterfaceSocket fails; the program then stops.
inline constexpr const char* kErroInterfaceSocket =
    "Error loading Socket interface (ws2_32.dll)!";

// The decimal separator of the user's regional settings, as the toolkit reads them ('.' when
// it is not a single ASCII character). Needs the application object.
char SeparadorDaLocalidade();

// Installs the toolkit's own Brazilian Portuguese texts (message-box buttons "Sim", "Não"...)
// from the system's Qt translations; the translator belongs to `app`. Null when they are not
// installed, and the toolkit's texts stay in English.
QTranslator* InstalaTraducoesDoQt(QCoreApplication& app);

// config.ini by the programs' shared path rule (next to the executable in a build tree).
std::string CaminhoConfigIni();

}  // namespace balvira
