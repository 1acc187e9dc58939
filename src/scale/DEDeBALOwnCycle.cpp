#include "scale/DEDeBALOwnCycle.h"

#include <algorithm>
#include <array>
#include <exception>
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

using Posicao = std::ptrdiff_t;  // 1-based; 0 for "none"

// The summary line of the drivers that write " , Resposta: " where the base writes " - ".
ByteString LinhaResumoComVirgula(double peso, const ByteString& resposta) {
  return "              UltimoPesoLido: " + FormataReal(peso, SeparadorDecimal()) + " , Resposta: " + resposta;
}

// Byte at 1-based position k, when the text has one there.
std::optional<char> ByteEm(std::string_view t, Posicao k) {
  if (k < 1 || static_cast<size_t>(k) > t.size()) return std::nullopt;
  return t[static_cast<size_t>(k - 1)];
}

// Position of the first `c` after position `depois`; 0 when there is none.
Posicao PrimeiroDepois(std::string_view t, char c, Posicao depois) {
  const size_t i = t.find(c, static_cast<size_t>(std::max<Posicao>(depois, 0)));
  return i == std::string_view::npos ? 0 : static_cast<Posicao>(i) + 1;
}

// The field's first conversion, and the status letters when it is not a number.
double CampoParaPeso(std::string_view campo) {
  try {
    return ConverterDecimal(campo);
  } catch (const EConvertError&) {
    return PesoDeStatus(campo, "INS", kPesoNenhum);
  }
}

// ---- Siciliano ---------------------------------------------------------------------------

constexpr Posicao kTamanhoIP09 = 15;

bool EhIP09(std::string_view r) {
  if (static_cast<Posicao>(r.size()) >= kTamanhoIP09 && r.front() == STX && r[kTamanhoIP09 - 1] == ETX) return true;
  const Posicao S = PrimeiroDepois(r, STX, 0);
  const Posicao etx = PrimeiroDepois(r, ETX, S);
  const Posicao E = etx != 0 ? etx : static_cast<Posicao>(r.size()) + 1;
  return E - S == kTamanhoIP09 - 1;
}

// From the first STX (the start without one) to the next ETX, or to the end without one.
std::string_view QuadroSiciliano(std::string_view r) {
  const Posicao S = PrimeiroDepois(r, STX, 0);
  const Posicao etx = PrimeiroDepois(r, ETX, S);
  const Posicao E = etx != 0 ? etx : static_cast<Posicao>(r.size());
  const Posicao inicio = std::max<Posicao>(S, 1);
  if (E < inicio) return {};
  return r.substr(static_cast<size_t>(inicio - 1), static_cast<size_t>(E - inicio + 1));
}

std::string CampoIP09(std::string_view quadro) {
  if (ByteEm(quadro, 5) == '-') return "N";
  return Copia(quadro, 6, 6);
}

double NumeroSimples(std::string_view campo) {
  const auto valor = LeDecimal(campo, SeparadorDecimal());
  if (!valor) throw EConvertError("'" + std::string(campo) + "' is not a valid floating point value");
  return *valor;
}

std::string CampoIP10(std::string_view quadro) {
  if (quadro.size() <= 1) return {};
  const double bruto = NumeroSimples(Copia(quadro, 5, 6));
  const double tara = NumeroSimples(Copia(quadro, 16, 6));
  if (bruto < tara || ByteEm(quadro, 4) == '-') return "N";
  // Gross equal to tare is an empty platter: net 0, not the gross.
  return FormataReal(bruto - tara, SeparadorDecimal());
}

// ---- LucasTec ----------------------------------------------------------------------------

constexpr int kLeiturasLucasTec = 4;

char Minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t AchaSemCaixa(std::string_view texto, std::string_view marcador) {
  const auto it = std::search(texto.begin(), texto.end(), marcador.begin(), marcador.end(),
                              [](char a, char b) { return Minuscula(a) == Minuscula(b); });
  return it == texto.end() ? std::string_view::npos : static_cast<size_t>(it - texto.begin());
}

// The last blank-separated word before `marcador` (found regardless of case), as a weight;
// 0 without the marker, without a blank before it, or when the word is not a number.
double ValorAntes(std::string_view linha, std::string_view marcador) {
  const size_t p = AchaSemCaixa(linha, marcador);
  if (p == std::string_view::npos) return 0;
  const std::string antes = AparaControles(linha.substr(0, p));
  const size_t branco = antes.rfind(' ');
  if (branco == std::string::npos) return 0;
  try {
    return ConverterPeso(std::string_view(antes).substr(branco), 1000);
  } catch (const EConvertError&) {
    return 0;
  }
}

// ---- Weigh TRU-Test ----------------------------------------------------------------------

constexpr int32_t kLeituraTRUTestMs = 200;

std::string SemColchetes(std::string texto) {
  std::erase(texto, '[');
  std::erase(texto, ']');
  return texto;
}

}  // namespace

// ---- Siciliano ---------------------------------------------------------------------------

TDEDeBALSiciliano::TDEDeBALSiciliano(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Quadro = {.Inicio = kSTX, .Fim = kETX}}) { fpModeloStr = "Siciliano"; }

void TDEDeBALSiciliano::LeSerial(int32_t MillisecTimeOut) {
  LeEInterpreta(MillisecTimeOut);
  GravaLog(LinhaResumo() + " - Protocolo: " + TextoParaCp1252Aproximado(fpProtocolo));
}

double TDEDeBALSiciliano::InterpretarRepostaPeso(const ByteString& aResposta) {
  const bool ip09 = EhIP09(aResposta);
  fpProtocolo = ip09 ? "Protocolo IP09" : "Protocolo IP10";
  const std::string_view quadro = QuadroSiciliano(aResposta);
  const std::string campo = ip09 ? CampoIP09(quadro) : CampoIP10(quadro);
  if (aResposta.empty()) return kPesoNenhum;
  return CampoParaPeso(campo);
}

// ---- LucasTec ----------------------------------------------------------------------------

TDEDeBALLucasTec::TDEDeBALLucasTec(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) { fpModeloStr = "LucasTec"; }

void TDEDeBALLucasTec::LeSerial(int32_t MillisecTimeOut) {
  fpUltimoPesoLido = kPesoNenhum;
  fpUltimaResposta.clear();
  try {
    std::array<double, kLeiturasLucasTec> leituras{};
    for (double& leitura : leituras) {
      fpUltimaResposta = Device().LeString(MillisecTimeOut, 0, ByteString(1, CR));
      GravaLinhaHora(" RX <- ", fpUltimaResposta);
      leitura = InterpretarRepostaPeso(fpUltimaResposta);
    }
    // The first line may be the tail of one the scale was sending when the read began.
    const bool estavel = leituras[1] == leituras[2] && leituras[2] == leituras[3];
    fpUltimoPesoLido = estavel ? leituras[3] : kPesoInstavel;
  } catch (const std::exception& e) {
    fpUltimoPesoLido = kPesoErroLeitura;
    fpUltimaResposta = TextoParaCp1252Aproximado(e.what());
  }
  GravaLog(LinhaResumoComVirgula(fpUltimoPesoLido, fpUltimaResposta));
}

double TDEDeBALLucasTec::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  std::string_view linha(aResposta);
  if (const size_t stx = linha.find(STX); stx != std::string_view::npos) linha.remove_prefix(stx + 1);
  if (linha.find("kg B ") == std::string_view::npos) return kPesoNenhum;
  const double liquido = ValorAntes(linha, "kg L");
  const double tara = ValorAntes(linha, "kg T");
  const double bruto = ValorAntes(linha, "kg B");
  if (bruto < tara) return kPesoNegativo;
  return liquido > 0 ? liquido : bruto;
}

// ---- Weigh TRU-Test ----------------------------------------------------------------------

TDEDeBALWeighTRUTest::TDEDeBALWeighTRUTest(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Pedido = "{RW}", .RegistraPedido = false, .Espera = EsperaEstavel::Pedindo}) {
  fpModeloStr = "Weigh TRU-Test";
}

void TDEDeBALWeighTRUTest::LeSerial(int32_t) {
  fpUltimoPesoLido = kPesoNenhum;
  fpUltimaResposta.clear();
  std::string semColchetes;
  try {
    // All that is waiting: a count cut to a byte would leave the rest of a long answer
    // behind to be read as the next one.
    const int32_t esperando = Device().BytesParaLer();
    fpUltimaResposta = Device().LeString(kLeituraTRUTestMs, esperando, ByteString());
    semColchetes = SemColchetes(fpUltimaResposta);
    GravaLinhaHora(" RX <- ", fpUltimaResposta);
    if (semColchetes.empty())
      fpUltimoPesoLido = kPesoErroLeitura;
    else if (semColchetes.front() == 'U')
      fpUltimoPesoLido = kPesoInstavel;
    else
      fpUltimoPesoLido = InterpretarRepostaPeso(semColchetes);
  } catch (const std::exception&) {
    GravaLog(LinhaResumoComVirgula(fpUltimoPesoLido, semColchetes));
    fpUltimoPesoLido = kPesoErroLeitura;
  }
}

double TDEDeBALWeighTRUTest::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  std::string texto(aResposta);
  std::replace(texto.begin(), texto.end(), '.', ',');
  // The scale writes its own decimal point; the process's separator has no say in it.
  return LeDecimal(texto, ',').value_or(kPesoNenhum);
}

// ---- Marte -------------------------------------------------------------------------------

TDEDeBALMarte::TDEDeBALMarte(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) { fpModeloStr = "Marte"; }

void TDEDeBALMarte::SolicitarPeso() {
  TDEDeBALClass::SolicitarPeso();
  Device().Limpar();
  Device().EnviaString("D05");
}

}  // namespace balvira
