#include "scale/quadros_simulados.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "scale/DEDeBAL.h"
#include "scale/DEDeBALClass.h"
#include "util/decimal.h"
#include "util/text.h"

namespace balvira {
namespace {

using enum TDEDeBALModelo;
using enum SituacaoSimulada;
using L = LeituraSimulada;

constexpr uint8_t Bit(SituacaoSimulada s) { return static_cast<uint8_t>(1u << static_cast<unsigned>(s)); }
constexpr uint8_t kSoPeso = Bit(Estavel);
constexpr uint8_t kIN = Bit(Estavel) | Bit(Instavel) | Bit(Negativo);
constexpr uint8_t kINS = kIN | Bit(Sobrecarga);
constexpr uint8_t kNS = Bit(Estavel) | Bit(Negativo) | Bit(Sobrecarga);
constexpr uint8_t kI = Bit(Estavel) | Bit(Instavel);
constexpr uint8_t kN = Bit(Estavel) | Bit(Negativo);
constexpr uint8_t kTodas = kINS | Bit(StatusC) | Bit(StatusE);

constexpr int32_t kPeriodoUsualMs = 100;
constexpr char SOH = 0x01;
constexpr char TAB = 0x09;

// ---- Fields --------------------------------------------------------------------------------

// Kilograms with three decimals and a "." ("1.234"), right-aligned in `largura` with `preenche`.
std::string Quilos(double kg, std::ptrdiff_t largura, char preenche = ' ') {
  return CompletaEsquerda(FormataFixo(kg, 3, '.', '\0'), largura, preenche);
}

// A whole number of `unidadesPorKg` (1000 grams, 100 hundredths, 1 kilogram), zero-padded.
std::string Inteiro(double kg, int unidadesPorKg, std::ptrdiff_t largura) {
  return CompletaEsquerda(std::to_string(std::lround(kg * unidadesPorKg)), largura, '0');
}

char Letra(SituacaoSimulada s) {
  switch (s) {
    case Instavel: return 'I';
    case Negativo: return 'N';
    case Sobrecarga: return 'S';
    case StatusC: return 'C';
    case StatusE: return 'E';
    default: return ' ';
  }
}

// The weight field, or the state's letter repeated over the field's width.
std::string CampoOuLetras(const L& l, const std::string& campo) {
  if (l.Situacao == Estavel) return campo;
  return std::string(campo.size(), Letra(l.Situacao));
}

// A scale without a status for motion: readings that keep changing.
double PesoOscilante(const L& l) { return l.Situacao == Instavel && l.Sequencia % 2 == 1 ? l.Peso + 0.01 : l.Peso; }

// A scale without a status for a negative weight: the weight with its sign.
double PesoComSinal(const L& l) { return l.Situacao == Negativo ? -l.Peso : PesoOscilante(l); }

// ---- Frames --------------------------------------------------------------------------------

// The generic field: STX, seven bytes at 2..8, ETX; read with PosIni 2 and PosFim 7.
ByteString QuadroGenerico(const L& l) { return STX + CampoOuLetras(l, Quilos(l.Peso, 7)) + ETX; }

ByteString QuadroUrano(const L& l) {
  // The byte two before "PESO" is blank while the weight moves; a "-" follows the colon.
  const std::string marca = l.Situacao == Instavel ? " " : "0";
  const std::string sinal = l.Situacao == Negativo ? "-" : " ";
  return marca + "0PESO:" + sinal + Quilos(l.Peso, 6) + " kg" + CR;
}

ByteString QuadroLinhaTexto2090(const L& l) {
  // Line 2: STX, blank, status ("r" negative, "s" overload), blank, grams in 7, 5 of tare.
  const char status = l.Situacao == Negativo ? 'r' : l.Situacao == Sobrecarga ? 's' : '0';
  return std::string("00000") + CR + LF + STX + ' ' + status + ' ' + Inteiro(l.Peso, 1000, 7) + "00000" + CR + LF;
}

ByteString QuadroCincoLeituras(const L& l) { return "`" + Quilos(PesoComSinal(l), 6, '0') + CR; }

ByteString QuadroLucasTec(const L& l) {
  // Net, tare and gross; a gross below the tare is a negative weight.
  const double bruto = l.Situacao == Negativo ? 0 : PesoOscilante(l);
  const double tara = l.Situacao == Negativo ? l.Peso : 0;
  return STX + Quilos(bruto - tara, 7) + " kg L " + Quilos(tara, 7) + " kg T " + Quilos(bruto, 7) + " kg B " + CR;
}

ByteString QuadroLibratek(const L& l) {
  // Status word, then the weight at 7..15; "OL" with a "-" at 7 is a negative weight.
  if (l.Situacao == Negativo || l.Situacao == Sobrecarga)
    return std::string("OL,GS,") + (l.Situacao == Negativo ? '-' : '+') + Quilos(l.Peso, 8, '0') + "kg" + CR + LF;
  return std::string(l.Situacao == Instavel ? "US" : "ST") + ",GS,+" + Quilos(l.Peso, 8, '0') + "kg" + CR + LF;
}

ByteString QuadroLenke(const L& l) {
  const std::string palavra = l.Situacao == Instavel ? "MP" : l.Situacao == Negativo ? "MN" : "ST";
  return STX + Quilos(l.Peso, 7) + palavra + CR;
}

ByteString QuadroPrecision(const L& l) {
  // Status letter: "A" moving, "H" negative, "B" a plain weight.
  const char status = l.Situacao == Instavel ? 'A' : l.Situacao == Negativo ? 'H' : 'B';
  return STX + std::string(1, status) + Inteiro(l.Peso, 1000, 6) + CR;
}

ByteString QuadroWeightech(const L& l, std::ptrdiff_t antes, std::ptrdiff_t depois) {
  // LF, then a line of fixed length whose first byte is "1" while the weight moves.
  const char status = l.Situacao == Instavel ? '1' : '0';
  return LF + std::string(1, status) + std::string(static_cast<size_t>(antes), '0') +
         Quilos(PesoComSinal(l), 7) + std::string(static_cast<size_t>(depois), '0');
}

ByteString QuadroWT27R(const L& l) {
  // Status at 1, unit at 4 and 5, sign at 9, six bytes of weight ("999999" overload).
  const char status = l.Situacao == Instavel ? 'I' : 'S';
  const char sinal = l.Situacao == Negativo ? '-' : '+';
  const std::string peso = l.Situacao == Sobrecarga ? "999999" : Quilos(l.Peso, 6, '0');
  return std::string(1, status) + "  kg   " + sinal + peso + CR + LF;
}

ByteString Quadro2090N(const L& l) {
  // STX, blank, status ("x" moving, "r" negative, "s" overload), blank, grams in 6, tare 0.
  const char status = l.Situacao == Instavel     ? 'x'
                      : l.Situacao == Negativo   ? 'r'
                      : l.Situacao == Sobrecarga ? 's'
                                                 : ' ';
  return STX + std::string(" ") + status + ' ' + Inteiro(l.Peso, 1000, 6) + "000000" + ETX;
}

ByteString QuadroBCS21(const L& l) {
  const std::string status = l.Situacao == Instavel ? "D+" : l.Situacao == Negativo ? "S-" : "S+";
  return STX + status + Quilos(l.Peso, 8) + CR;
}

ByteString QuadroSiciliano(const L& l) {
  // IP09: STX, three bytes, sign at 5, weight at 6..11, three bytes, ETX: 15 in all.
  const char sinal = l.Situacao == Negativo ? '-' : '+';
  const std::string campo = l.Situacao == Negativo ? Quilos(l.Peso, 6, '0') : CampoOuLetras(l, Quilos(l.Peso, 6, '0'));
  return STX + std::string("000") + sinal + campo + "000" + ETX;
}

ByteString QuadroLider(const L& l) {
  // SOH, the weight with blanks for leading zeros, "E" stable or "I" moving, STX.
  return SOH + Quilos(l.Peso, 7) + (l.Situacao == Instavel ? 'I' : 'E') + STX;
}

std::string Invertido(std::string s) {
  std::reverse(s.begin(), s.end());
  return s;
}

constexpr std::array<ModeloSimulado, kQuantidadeModelos> kSimulacoes = {{
    {balNenhum, QuadroGenerico, kINS, 0, {}},
    {balFilizola, [](const L& l) { return STX + CampoOuLetras(l, Inteiro(l.Peso, 1000, 5)) + ETX; }, kINS, 0, {}},
    {balToledo, [](const L& l) { return STX + CampoOuLetras(l, Inteiro(l.Peso, 1000, 5)) + ETX; }, kTodas, 0, {}},
    {balToledo2090, QuadroLinhaTexto2090, kNS, 0, {}},
    {balToledo2180, QuadroCincoLeituras, kIN, kPeriodoUsualMs, {}},
    {balUrano, QuadroUrano, kIN, 0, {}},
    {balLucasTec, QuadroLucasTec, kIN, kPeriodoUsualMs, {}},
    {balMagna,
     [](const L& l) { return "PESO" + std::string(1, TAB) + " " + CampoOuLetras(l, Quilos(l.Peso, 6)) + "kg" + CR; },
     kN, 0, {}},
    {balDigitron, [](const L& l) { return STX + CampoOuLetras(l, Inteiro(l.Peso, 100, 5)) + ETX; }, kINS, 0, {}},
    {balMagellan, [](const L& l) { return STX + CampoOuLetras(l, Quilos(l.Peso, 6)) + ETX; }, kINS, 0, {}},
    {balUranoPOP, [](const L& l) { return "PESO L: " + CampoOuLetras(l, Quilos(l.Peso, 6)) + "kg" + CR; }, kIN, 0, {}},
    {balLider, QuadroLider, kI, kPeriodoUsualMs, {}},
    {balRinnert, [](const L& l) { return "+" + CampoOuLetras(l, Quilos(l.Peso, 6)) + ETX; }, kINS, 0, {}},
    {balMuller, [](const L& l) { return "+" + CampoOuLetras(l, Quilos(l.Peso, 6)) + ETX; }, kINS, 0, {}},
    {balSaturno,
     // Read with the reader's decimal separator only: sent with ",", the separator of a
     // Brazilian system and the component's default.
     [](const L& l) {
       std::string campo = CampoOuLetras(l, Quilos(l.Peso, 6));
       std::replace(campo.begin(), campo.end(), '.', ',');
       return campo + "E" + CR;
     },
     kINS, 0, {}},
    {balAFTS, [](const L& l) { return STX + Invertido(CampoOuLetras(l, Quilos(l.Peso, 7))) + CR; }, kINS, 0, {}},
    {balGenerica, QuadroGenerico, kINS, 0, {}},
    {balLibratek, QuadroLibratek, kINS, kPeriodoUsualMs, {}},
    {balMicheletti, [](const L& l) { return STX + std::string("PB") + Quilos(PesoComSinal(l), 7) + CR; }, kN, 0, {}},
    {balAlfa,
     [](const L& l) {
       if (l.Situacao != Estavel) return std::string(10, Letra(l.Situacao)) + CR;
       return "    " + Inteiro(l.Peso, 100, 6) + CR;
     },
     kINS, 0, {}},
    {balToledo9091_8530_8540, [](const L& l) { return STX + std::string("00") + Inteiro(l.Peso, 1, 6) + CR; },
     kSoPeso, 0, {}},
    {balWeightechWT1000, [](const L& l) { return QuadroWeightech(l, 17, 0); }, kIN, 0, {}},
    {balMarelCG62XL, [](const L& l) { return STX + std::string(13, '0') + CampoOuLetras(l, Quilos(l.Peso, 9)) + CR; },
     kINS, 0, {}},
    {balWeightechWT3000_ABS, [](const L& l) { return QuadroWeightech(l, 6, 2); }, kIN, 0, {}},
    {balToledo2090N, Quadro2090N, kINS, 0, {}},
    {balToledoBCS21, QuadroBCS21, kIN, 0, {}},
    {balPrecision, QuadroPrecision, kIN, kPeriodoUsualMs, {}},
    {balDigitron_UL, [](const L& l) { return "D" + CampoOuLetras(l, Inteiro(l.Peso, 100, 7)) + CR; }, kINS, 0, {}},
    {balLibratekWT3000IR, QuadroLibratek, kINS, 0, {}},
    {balToledoTi420, QuadroCincoLeituras, kIN, kPeriodoUsualMs, {}},
    {balWeightechWT27R_ETH, QuadroWT27R, kINS, 0, {}},
    {balCapital, [](const L& l) { return "E" + Quilos(PesoComSinal(l), 7) + " " + CR; }, kN, 0, {}},
    // The driver empties its input after the ENQ and sends "D05": the answer follows that.
    {balMarte, QuadroGenerico, kINS, 0, "D05"},
    {balLenkeLK2500, QuadroLenke, kIN, kPeriodoUsualMs, {}},
    {balWeighTRUTest,
     [](const L& l) {
       const std::string movendo = l.Situacao == Instavel ? "U" : "";
       return "[" + movendo + FormataFixo(PesoComSinal(l), 3, '.', '\0') + "]";
     },
     kIN, 0, {}},
    {balUranoUDC, QuadroUrano, kIN, 0, {}},
    {balSiciliano, QuadroSiciliano, kINS, 0, {}},
}};

constexpr bool EmOrdem() {
  for (int i = 0; i < kQuantidadeModelos; ++i)
    if (static_cast<int>(kSimulacoes[i].Modelo) != i) return false;
  return true;
}
static_assert(EmOrdem(), "one row per model, in number order");

// The component is only a way to the driver's profile; its timer never runs.
class TimerParado : public IMonitorTimer {
 public:
  void SetOnTimer(std::function<void()>) override {}
  void SetInterval(int32_t ms) override { intervalo_ = ms; }
  int32_t Interval() const override { return intervalo_; }
  void Start() override {}
  void Stop() override {}
  bool Enabled() const override { return false; }

 private:
  int32_t intervalo_ = 0;
};

}  // namespace

const ModeloSimulado& Simulacao(TDEDeBALModelo modelo) { return kSimulacoes.at(static_cast<size_t>(modelo)); }

bool CarregaSituacao(TDEDeBALModelo modelo, SituacaoSimulada situacao) {
  return (Simulacao(modelo).Situacoes & Bit(situacao)) != 0;
}

ByteString QuadroSimulado(TDEDeBALModelo modelo, const LeituraSimulada& leitura) {
  LeituraSimulada l = leitura;
  l.Peso = std::max(l.Peso, 0.0);
  if (!CarregaSituacao(modelo, l.Situacao)) l.Situacao = Estavel;
  return Simulacao(modelo).Quadro(l);
}

ByteString PedidoAtendido(TDEDeBALModelo modelo) {
  const ModeloSimulado& m = Simulacao(modelo);
  if (m.PeriodoMs > 0) return {};
  if (!m.Gatilho.empty()) return ByteString(m.Gatilho);
  TDEDeBAL componente(std::make_unique<TimerParado>());
  componente.SetModelo(modelo);
  return ByteString(componente.BAL().Perfil().Pedido);
}

std::string_view NomeSituacao(SituacaoSimulada situacao) {
  static constexpr std::string_view kNomes[] = {"estavel", "instavel", "negativo", "sobrecarga", "C", "E"};
  return kNomes[static_cast<size_t>(situacao)];
}

}  // namespace balvira
