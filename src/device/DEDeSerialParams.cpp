/*
 * Converts serial parameters between stored codes, enumerations and the "KEY=value" text form.
 * Parity is stored as a letter and stop bits as a code of 0, 1 or 2. The accessors and the reverse
 * functions map these both ways, falling back to no parity and one stop bit. TextoParametrosSerial
 * builds the text, and ValorDaChave together with the *DoTexto parsers reads values back out of
 * it. The range checks return a message text instead of raising.
 */
#include "device/DEDeSerialParams.h"

#include "util/text.h"

namespace balvira {
namespace {

constexpr int32_t kBaudMinimo = 50;
// The refusal messages in ErroBaud and ErroData repeat these limits as literal numbers.
constexpr int32_t kBaudMaximo = 4000000;
constexpr int32_t kDataMinimo = 5;
constexpr int32_t kDataMaximo = 8;
// A key's value is looked for within this many characters after the key.
constexpr size_t kAlcanceValor = 200;

std::string_view TextoStop(int32_t codigo) {
  switch (codigo) {
    case 1: return "1,5";
    case 2: return "2";
    // Code 0 and any unknown code print as "1", in line with Stop().
    default: return "1";
  }
}

std::string_view TextoHandShake(TDEDeHandShake hs) {
  switch (hs) {
    case TDEDeHandShake::hsXON_XOFF: return "XON/XOFF";
    case TDEDeHandShake::hsRTS_CTS: return "RTS/CTS";
    case TDEDeHandShake::hsDTR_DSR: return "DTR/DSR";
    // hsNenhum gives an empty value, so the full text form shows " HANDSHAKE=" with nothing after
    // it.
    default: return "";
  }
}

void Item(std::string& texto, bool incluir, std::string_view item) {
  if (incluir) texto.append(item);
}

}  // namespace

TDEDeSerialParity TDEDeSerialParams::Parity() const {
  switch (fsParity) {
    case 'E': return TDEDeSerialParity::pEven;
    case 'M': return TDEDeSerialParity::pMark;
    case 'O': return TDEDeSerialParity::pOdd;
    case 'S': return TDEDeSerialParity::pSpace;
    default: return TDEDeSerialParity::pNone;
  }
}

TDEDeSerialStop TDEDeSerialParams::Stop() const {
  switch (fsStop) {
    case 1: return TDEDeSerialStop::s1eMeio;
    case 2: return TDEDeSerialStop::s2;
    default: return TDEDeSerialStop::s1;
  }
}

char LetraParidade(TDEDeSerialParity paridade) {
  switch (paridade) {
    case TDEDeSerialParity::pOdd: return 'O';
    case TDEDeSerialParity::pEven: return 'E';
    case TDEDeSerialParity::pMark: return 'M';
    case TDEDeSerialParity::pSpace: return 'S';
    default: return 'N';
  }
}

int32_t CodigoStop(TDEDeSerialStop stop) {
  switch (stop) {
    case TDEDeSerialStop::s1eMeio: return 1;
    case TDEDeSerialStop::s2: return 2;
    default: return 0;
  }
}

std::optional<std::string> ErroBaud(int32_t baud) {
  if (baud >= kBaudMinimo && baud <= kBaudMaximo) return std::nullopt;
  return TextoNativo(
      "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600");
}

std::optional<std::string> ErroData(int32_t data) {
  if (data >= kDataMinimo && data <= kDataMaximo) return std::nullopt;
  return TextoNativo(
      "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8");
}

std::string TextoParametrosSerial(const TDEDeSerialParams& p, const TDEDeValoresEnvio& envio,
                                  bool ApenasExcecoes) {
  // With ApenasExcecoes, only values that differ from the defaults appear (9600 baud, 8 data bits,
  // parity N, stop code 0, no handshake, zero send values). For example, baud 4800 with parity E
  // gives "BAUD=4800 PARITY=E".
  const bool todos = !ApenasExcecoes;
  std::string t;
  Item(t, todos || p.fsBaud != 9600, " BAUD=" + std::to_string(p.fsBaud));
  Item(t, todos || p.fsData != 8, " DATA=" + std::to_string(p.fsData));
  Item(t, todos || p.fsParity != 'N', std::string(" PARITY=") + p.fsParity);
  Item(t, todos || p.fsStop != 0, " STOP=" + std::string(TextoStop(p.fsStop)));
  Item(t, todos || p.fsHandShake != TDEDeHandShake::hsNenhum,
       " HANDSHAKE=" + std::string(TextoHandShake(p.fsHandShake)));
  // The flow flags appear only when they are set, in either mode.
  Item(t, p.fsHardFlow, " HARDFLOW");
  Item(t, p.fsSoftFlow, " SOFTFLOW");
  Item(t, todos || envio.MaxBandwidth > 0, " MAXBANDWIDTH=" + std::to_string(envio.MaxBandwidth));
  Item(t, todos || envio.SendBytesCount > 0,
       " SENDBYTESCOUNT=" + std::to_string(envio.SendBytesCount));
  Item(t, todos || envio.SendBytesInterval > 0,
       " SENDBYTESINTERVAL=" + std::to_string(envio.SendBytesInterval));
  // Trimming removes the leading space that every item carries.
  return AparaControles(t);
}

std::string ValorDaChave(std::string_view texto, std::string_view chave) {
  const size_t pos = texto.find(chave);
  if (chave.empty() || pos == std::string_view::npos) return {};
  // Only the first occurrence of the key counts. For "BAUD = 4800" the text after the key is " =
  // 4800"; trimming gives "= 4800", the "=" is dropped, and the second trim gives "4800".
  std::string resto = AparaControles(texto.substr(pos + chave.size(), kAlcanceValor));
  if (!resto.empty() && resto.front() == '=')
    resto = AparaControles(std::string_view(resto).substr(1, kAlcanceValor));
  const size_t branco = resto.find(' ');
  // Cutting at the first blank keeps only the value: "4800 DATA=7" becomes "4800".
  if (branco != std::string::npos) resto.resize(branco);
  return AparaControles(resto);
}

std::optional<TDEDeHandShake> HandShakeDoTexto(std::string_view valor) {
  if (valor == "XON/XOFF") return TDEDeHandShake::hsXON_XOFF;
  if (valor == "DTR/DSR") return TDEDeHandShake::hsDTR_DSR;
  if (valor == "RTS/CTS") return TDEDeHandShake::hsRTS_CTS;
  return std::nullopt;
}

std::optional<char> LetraParidadeDoTexto(std::string_view valor) {
  // Only the first letter is checked, so "EVEN" gives 'E' and "XYZ" gives nothing.
  if (valor.empty() || std::string_view("EMNOS").find(valor.front()) == std::string_view::npos) return std::nullopt;
  return valor.front();
}

std::optional<TDEDeSerialStop> StopDoTexto(std::string_view valor) {
  if (valor == "1") return TDEDeSerialStop::s1;
  if (valor == "1,5") return TDEDeSerialStop::s1eMeio;
  if (valor == "2") return TDEDeSerialStop::s2;
  return std::nullopt;
}


}  // namespace balvira
