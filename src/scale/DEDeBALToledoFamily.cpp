#include "scale/DEDeBALToledoFamily.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "device/DEDeDevice.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/text.h"
#include "util/weight.h"

namespace balvira {
namespace {

constexpr size_t kTamanhoLinha2090Gramas = 16;
constexpr size_t kTamanhoLinha2090Centesimos = 17;
constexpr size_t kLeiturasSeguidas = 5;

// Byte at 1-based position k, when the text has one there.
std::optional<char> ByteEm(std::string_view texto, std::ptrdiff_t k) {
  if (k < 1 || static_cast<size_t>(k) > texto.size()) return std::nullopt;
  return texto[static_cast<size_t>(k - 1)];
}

char Minuscula(std::optional<char> c) {
  return c ? static_cast<char>(std::tolower(static_cast<unsigned char>(*c))) : '\0';
}

// 1-based position of the first `c` after 1-based position `depois`; `semNenhum` without one.
std::ptrdiff_t PosicaoDepois(std::string_view texto, char c, std::ptrdiff_t depois, std::ptrdiff_t semNenhum) {
  const size_t k = texto.find(c, static_cast<size_t>(std::max<std::ptrdiff_t>(depois, 0)));
  return k == std::string_view::npos ? semNenhum : static_cast<std::ptrdiff_t>(k) + 1;
}

std::ptrdiff_t FimDoTexto(std::string_view texto) { return static_cast<std::ptrdiff_t>(texto.size()) + 1; }

// The second line of an answer: CR LF, a lone CR or a lone LF end a line, a final break adds
// no empty line, and a NUL ends the answer.
std::optional<std::string_view> SegundaLinha(std::string_view resposta) {
  resposta = resposta.substr(0, resposta.find('\0'));
  size_t inicio = 0;
  for (int linha = 1; inicio < resposta.size(); ++linha) {
    const size_t fim = std::min(resposta.find_first_of("\r\n", inicio), resposta.size());
    if (linha == 2) return resposta.substr(inicio, fim - inicio);
    if (fim == resposta.size()) break;
    const bool crLf = resposta[fim] == CR && fim + 1 < resposta.size() && resposta[fim + 1] == LF;
    inicio = fim + (crLf ? 2 : 1);
  }
  return std::nullopt;
}

std::optional<int32_t> DivisorDaLinha2090(std::string_view linha) {
  if (linha.size() == kTamanhoLinha2090Gramas) return 1000;
  if (linha.size() == kTamanhoLinha2090Centesimos) return 100;
  return std::nullopt;
}

// A 32-bit integer after optional leading blanks, as an integer weight field is read.
std::optional<int32_t> InteiroDoCampo(std::string_view campo) {
  while (!campo.empty() && campo.front() == ' ') campo.remove_prefix(1);
  return LeInteiro(campo);
}

}  // namespace

// ---- Toledo 2090 -------------------------------------------------------------------------

// ENQ without emptying the device input first.
TDEDeBALToledo2090::TDEDeBALToledo2090(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {.LimpaAntesDoPedido = false, .Quadro = {.Fim = kLF, .Linhas = 2}}) {
  fpModeloStr = "Toledo 2090";
}

double TDEDeBALToledo2090::InterpretarRepostaPeso(const ByteString& aResposta) {
  // A single line is as much a read error as a broken frame; it is reported as such here
  // rather than raised, so that no caller of the interpretation has to catch.
  const std::optional<std::string_view> linha = SegundaLinha(aResposta);
  if (!linha) return kPesoErroLeitura;
  if (ByteEm(*linha, 1) != STX && ByteEm(*linha, 2) != STX) return kPesoErroLeitura;
  const std::optional<int32_t> divisor = DivisorDaLinha2090(*linha);
  if (!divisor) return kPesoErroLeitura;
  double peso = 0;
  try {
    peso = ConverterPeso(Copia(*linha, 5, 7), *divisor);
  } catch (const EConvertError&) {
    return kPesoErroLeitura;
  }
  switch (Minuscula(ByteEm(*linha, 3))) {
    case 'r': return peso == 0 ? 0 : -peso;
    case 's': return kPesoSobrecarga;
    default: return peso;
  }
}

// ---- Toledo 2090N ------------------------------------------------------------------------

TDEDeBALToledo2090N::TDEDeBALToledo2090N(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Quadro = {.Inicio = kSTX, .Fim = kETX}}) { fpModeloStr = "Toledo 2090N"; }

double TDEDeBALToledo2090N::InterpretarRepostaPeso(const ByteString& aResposta) {
  const std::ptrdiff_t S = PosicaoDepois(aResposta, STX, 0, 0);
  const std::ptrdiff_t E = PosicaoDepois(aResposta, ETX, S, FimDoTexto(aResposta));
  const std::ptrdiff_t inicio = std::max<std::ptrdiff_t>(S, 1);
  const std::string campoPeso = AparaControles(Copia(aResposta, S + 4, 6));
  const std::string campoTara = AparaControles(Copia(aResposta, S + 10, 6));
  const char status = Minuscula(ByteEm(aResposta, 3));
  // Every field is read before this: aResposta may be fpUltimaResposta itself.
  fpUltimaResposta = Copia(aResposta, inicio, E - inicio);

  if (campoPeso.empty()) return kPesoNenhum;
  double peso = 0;
  try {
    peso = ConverterPeso(campoPeso, 1000);
  } catch (const EConvertError&) {
    return kPesoNenhum;
  }
  // The tare is written with the process's separator only.
  const std::optional<double> tara = LeDecimal(campoTara, SeparadorDecimal());
  if (!tara) return kPesoNenhum;

  if (*tara > 0) {
    if (status == 'y') return kPesoInstavel;
    if (status == 's') return kPesoNenhum;
    return peso;
  }
  if (status == 'x') return kPesoInstavel;
  if (status == 'r') return kPesoNegativo;
  if (status == 's') return kPesoSobrecarga;
  return peso;
}

// ---- Toledo 2180 and Ti420 -----------------------------------------------------------------

TDEDeBALToledoCincoLeituras::TDEDeBALToledoCincoLeituras(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) {}

void TDEDeBALToledoCincoLeituras::LeSerial(int32_t MillisecTimeOut) {
  ComecaLeitura();
  try {
    std::array<double, kLeiturasSeguidas> leituras{};
    for (double& leitura : leituras) {
      fpUltimaResposta = Device().LeString(MillisecTimeOut, 0, ByteString(1, CR));
      GravaLinhaHora(" RX <- ", fpUltimaResposta);
      leitura = InterpretarRepostaPeso(fpUltimaResposta);
    }
    const bool estavel = leituras[2] == leituras[3] && leituras[3] == leituras[4];
    fpUltimoPesoLido = estavel ? leituras[4] : kPesoInstavel;
  } catch (const std::exception& e) {
    // A time-out between readings or a broken port: the read reports the error code.
    FalhaNaLeitura(e);
  }
  GravaLog(LinhaResumo());
}

double TDEDeBALToledoCincoLeituras::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  const size_t crase = aResposta.find('`');
  // A reading without its mark is taken as the unstable letter, which is no number.
  const std::string campo =
      crase == ByteString::npos ? std::string("I") : Copia(aResposta, static_cast<std::ptrdiff_t>(crase) + 2, 6);
  try {
    return ConverterDecimal(campo);
  } catch (const EConvertError&) {
    return kPesoNenhum;
  }
}

TDEDeBALToledo2180::TDEDeBALToledo2180(TDEDeBAL& AOwner) : TDEDeBALToledoCincoLeituras(AOwner) {
  fpModeloStr = "Toledo 2180";
}

TDEDeBALToledoTi420::TDEDeBALToledoTi420(TDEDeBAL& AOwner) : TDEDeBALToledoCincoLeituras(AOwner) {
  fpModeloStr = "Toledo Ti420";
}

// ---- Toledo 9091 8530 8540 -----------------------------------------------------------------

TDEDeBALToledo9091_8530_8540::TDEDeBALToledo9091_8530_8540(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) {
  fpModeloStr = "Toledo 9091 8530 8540";
}

double TDEDeBALToledo9091_8530_8540::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.find(STX) == ByteString::npos) return kPesoErroLeitura;  // the empty answer too
  const std::string campo = ByteEm(aResposta, 4) == ' ' ? Copia(aResposta, 5, 6) : Copia(aResposta, 4, 6);
  return InteiroDoCampo(campo).value_or(0);
}

// ---- Toledo BCS21 --------------------------------------------------------------------------

TDEDeBALToledoBCS21::TDEDeBALToledoBCS21(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Quadro = {.Inicio = kSTX, .Fim = kCR}}) { fpModeloStr = "Toledo BCS21"; }

double TDEDeBALToledoBCS21::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  const std::ptrdiff_t P = UltimaPosicao(std::string_view(&STX, 1), aResposta);
  const std::ptrdiff_t E = PosicaoDepois(aResposta, CR, P, FimDoTexto(aResposta));
  const std::string campo = ComSeparadorDoProcesso(AparaControles(Copia(aResposta, P + 1, E - P - 1)));

  const char sinal = campo.size() >= 2 ? campo[1] : '\0';
  switch (Minuscula(ByteEm(campo, 1))) {
    case 's':
      if (sinal == '-') return kPesoNegativo;
      if (sinal != '+') return kPesoNenhum;
      try {
        return ConverterDecimal(Copia(campo, 3, 8));
      } catch (const EConvertError&) {
        return kPesoErroLeitura;
      }
    case 'd': return sinal == '+' || sinal == '-' ? kPesoInstavel : kPesoNenhum;
    default: return kPesoNenhum;
  }
}

}  // namespace balvira
