#include "scale/DEDeBALToledo.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "device/DEDeDevice.h"
#include "util/codepage.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/text.h"
#include "util/weight.h"

namespace balvira {
namespace {

constexpr uint8_t kBitDecimais = 0x08;
constexpr Currency kMaiorPreco = 99999900;  // 9999,99
constexpr std::ptrdiff_t kDigitosPreco = 6;

// What one answer says, before any field of the driver changes.
struct QuadroToledo {
  const char* rotulo = nullptr;            // nullptr: the label stays as it was
  std::string campo;                       // the weight field as taken out of the frame
  std::optional<uint8_t> status;           // protocols A and P03
  std::optional<ByteString> respostaEth;   // protocol Eth: the frame alone
};

// Byte at 1-based position k, when the answer has one there.
std::optional<char> ByteEm(std::string_view r, std::ptrdiff_t k) {
  if (k < 1 || static_cast<size_t>(k) > r.size()) return std::nullopt;
  return r[static_cast<size_t>(k - 1)];
}

// Index (0-based) of the first `c` that stands after 1-based position `depois`; npos when none.
size_t PrimeiroDepois(std::string_view r, char c, std::ptrdiff_t depois) {
  return r.find(c, static_cast<size_t>(depois));
}

bool EhEth(std::string_view r, std::ptrdiff_t P) {
  return ByteEm(r, P + 1) == '0' && ByteEm(r, P + 2) == '2' && ByteEm(r, P + 60) == ETX;
}

bool EhA(std::string_view r, std::ptrdiff_t P) { return ByteEm(r, P + 21) == CR; }

bool EhB(std::string_view r, std::ptrdiff_t P) { return PrimeiroDepois(r, ETX, P) != std::string_view::npos; }

// S: 1-based position of the first STX, 0 without one.
std::ptrdiff_t PrimeiroStx(std::string_view r) {
  const size_t s = r.find(STX);
  return s == std::string_view::npos ? 0 : static_cast<std::ptrdiff_t>(s) + 1;
}

bool EhP03(std::string_view r) {
  if (r.size() >= 17 && r[0] == STX && r[16] == CR) return true;
  const std::ptrdiff_t S = PrimeiroStx(r);
  const size_t cr = PrimeiroDepois(r, CR, S);
  const std::ptrdiff_t E =
      cr == std::string_view::npos ? static_cast<std::ptrdiff_t>(r.size()) + 1 : static_cast<std::ptrdiff_t>(cr) + 1;
  return E - S == 16;
}

QuadroToledo LeEth(std::string_view r, std::ptrdiff_t P) {
  const size_t inicio = static_cast<size_t>(std::max<std::ptrdiff_t>(P, 1) - 1);
  const size_t etx = PrimeiroDepois(r, ETX, P);  // exists: EhEth found one at P+60
  return {"Protocolo Eth", AparaControles(Copia(r, P + 6, 6)), std::nullopt,
          ByteString(r.substr(inicio, etx - inicio))};
}

QuadroToledo LeA(std::string_view r, std::ptrdiff_t P) {
  // The status byte is the ninth of the whole answer, wherever the frame starts.
  return {"Protocolo A", AparaControles(Copia(r, P + 2, 6)), static_cast<uint8_t>(*ByteEm(r, 9)), std::nullopt};
}

QuadroToledo LeB(std::string_view r, std::ptrdiff_t P) {
  const size_t etx = PrimeiroDepois(r, ETX, P);
  const size_t inicio = static_cast<size_t>(P);
  return {"Protocolo B", AparaControles(r.substr(inicio, etx - inicio)), std::nullopt, std::nullopt};
}

QuadroToledo LeP03(std::string_view r) {
  const std::ptrdiff_t S = PrimeiroStx(r);
  const size_t cr = PrimeiroDepois(r, CR, S);
  const std::ptrdiff_t E =
      cr == std::string_view::npos ? static_cast<std::ptrdiff_t>(r.size()) : static_cast<std::ptrdiff_t>(cr) + 1;
  const std::ptrdiff_t inicio = std::max<std::ptrdiff_t>(S, 1);
  const std::string quadro = Copia(r, inicio, E - inicio + 1);
  QuadroToledo q{"Protocolo P03", Copia(quadro, 5, 6), std::nullopt, std::nullopt};
  if (quadro.size() >= 2) q.status = static_cast<uint8_t>(quadro[1]);
  return q;
}

// Every `de` replaced by `para` in one pass from the left.
std::string Substitui(std::string_view texto, std::string_view de, std::string_view para) {
  std::string r;
  for (size_t i = 0; i < texto.size();) {
    if (texto.substr(i, de.size()) == de) {
      r += para;
      i += de.size();
    } else {
      r += texto[i++];
    }
  }
  return r;
}

QuadroToledo LeC(std::string_view r, std::ptrdiff_t P) {
  const size_t cr = PrimeiroDepois(r, CR, P);
  const size_t inicio = static_cast<size_t>(P);
  const size_t fim = cr == std::string_view::npos ? r.size() : cr;
  return {cr == std::string_view::npos ? nullptr : "Protocolo C",
          Substitui(AparaControles(r.substr(inicio, fim - inicio)), "kg", ""), std::nullopt, std::nullopt};
}

QuadroToledo Reconhece(std::string_view r) {
  const std::ptrdiff_t P = UltimaPosicao(std::string_view(&STX, 1), r);
  if (EhEth(r, P)) return LeEth(r, P);
  if (EhA(r, P)) return LeA(r, P);
  if (EhB(r, P)) return LeB(r, P);
  if (EhP03(r)) return LeP03(r);
  return LeC(r, P);
}

// The status texts some scales send in the field become one letter each; signs go.
std::string NormalizaCampo(std::string_view campo) {
  std::string c = AparaControles(campo);
  c = Substitui(c, "+III,III", "IIIII");
  c = Substitui(c, "-III,III", "NNNNN");
  c = Substitui(c, "+SSS,SSS", "SSSSS");
  std::erase(c, '+');
  std::erase(c, '-');
  return c;
}

double ConverteCampo(const std::string& campo, int32_t divisor) {
  if (campo.empty()) return kPesoNenhum;
  try {
    return ConverterPeso(campo, divisor);
  } catch (const EConvertError&) {
    return PesoDeStatus(campo, "INSCE", kPesoNenhum);
  }
}

}  // namespace

ByteString QuadroPrecoToledo(Currency aValor) {
  if (aValor < 0 || aValor > kMaiorPreco)
    throw EDEDeException(TextoNativo("Preço/Kg inválido: " +
                                     FormataReal(CurrencyParaReal(aValor), SeparadorDecimal()) +
                                     ". Informe um valor entre 0 e 9999,99."));
  // In exact integers: the ten-thousandths are known exactly, a double of them is not.
  const Currency centesimos = (aValor + 50) / 100;
  return STX + CompletaEsquerda(std::to_string(centesimos), kDigitosPreco, '0') + ETX;
}

TDEDeBALToledo::TDEDeBALToledo(TDEDeBAL& AOwner) : TDEDeBALSelfCheckout(AOwner, {}) { fpModeloStr = "Toledo"; }

void TDEDeBALToledo::LeSerial(int32_t MillisecTimeOut) {
  LeEInterpreta(MillisecTimeOut);
  GravaLog(LinhaResumo() + " - Protocolo: " + TextoParaCp1252Aproximado(fpProtocolo));
}

double TDEDeBALToledo::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  QuadroToledo q = Reconhece(aResposta);
  if (q.rotulo != nullptr) fpProtocolo = q.rotulo;
  if (q.status) fpDecimais = (*q.status & kBitDecimais) != 0 ? 100 : 1000;
  // Last: aResposta may be fpUltimaResposta itself.
  if (q.respostaEth) fpUltimaResposta = std::move(*q.respostaEth);
  return ConverteCampo(NormalizaCampo(q.campo), fpDecimais);
}

bool TDEDeBALToledo::EnviarPrecoKg(Currency aValor, int32_t aMillisecTimeOut) {
  const ByteString quadro = QuadroPrecoToledo(aValor);
  GravaLinhaHora(" TX -> ", quadro);
  Device().Limpar();
  Device().EnviaString(quadro);
  PausaAposPedido();
  return Device().LeString(aMillisecTimeOut, 0, ByteString()) == ByteString(1, ACK);
}

}  // namespace balvira
