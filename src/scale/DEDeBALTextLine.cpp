/*
 * Turns the text answers of the Urano, Urano POP, Magna, Capital, Saturno and Weightech drivers
 * into a weight or a status code. Each InterpretarRepostaPeso finds its field by searching for
 * markers with Posicao or UltimaPosicao and cutting it out with Copia, where a position of 0 is
 * taken as "not found". The field then goes to a shared helper: PesoOuStatus tries a weight and
 * falls back to a status letter, and DecimalOuNada gives 0 for anything that is not a number.
 * Constructors only hand a profile (request, frame, wait, pause) to TDEDeBALClass and set the
 * model name.
 */
#include "scale/DEDeBALTextLine.h"

#include <string_view>

#include "device/DEDeDevice.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/text.h"
#include "util/weight.h"

namespace balvira {
namespace {

// Given to Urano POP as PausaAposPedidoMs, the time between sending the request and reading.
constexpr int32_t kPausaUranoPOPMs = 600;
// Divisor for fields without a decimal point, which makes them grams.
constexpr int kGramas = 1000;
constexpr char TAB = 0x09;

using Pos = std::ptrdiff_t;

// Every occurrence of `sub` removed, in one pass from the left.
std::string SemOcorrencias(std::string_view texto, std::string_view sub) {
  std::string r;
  // Removed text is not rescanned, so "[C[CR]R]" with sub "[CR]" leaves "[CR]".
  for (size_t i = 0; i < texto.size();) {
    if (texto.substr(i, sub.size()) == sub) {
      i += sub.size();
    } else {
      r += texto[i++];
    }
  }
  return r;
}

// The field as a weight (grams without a decimal point), else its status letter among
// `letras`; an empty field is no weight.
double PesoOuStatus(const std::string& campo, std::string_view letras) {
  // Checked before conversion, so a blank field never reaches the status-letter lookup.
  if (campo.empty()) return kPesoNenhum;
  try {
    return ConverterPeso(campo, kGramas);
  } catch (const EConvertError&) {
    return PesoDeStatus(campo, letras, kPesoNenhum);
  }
}

// The decimal reading of a field, 0 when it is not a number.
double DecimalOuNada(std::string_view campo) {
  try {
    return ConverterDecimal(campo);
  } catch (const EConvertError&) {
    return kPesoNenhum;
  }
}

// The Weightech line: after the first LF (the whole answer without one) exactly `tamanho`
// bytes, the status byte first, seven bytes of weight from `posPeso`.
double InterpretaWeightech(std::string_view resposta, Pos tamanho, Pos posPeso) {
  std::string linha(resposta);
  const Pos lf = Posicao(std::string_view(&LF, 1), resposta);
  // Takes the bytes after the LF. When fewer than `tamanho` follow, the copy comes out short and
  // the size check below rejects it.
  if (lf > 0) linha = Copia(resposta, lf + 1, tamanho);
  if (std::ssize(linha) != tamanho) return kPesoNenhum;
  // Checked before the weight, so an unstable line never yields a number.
  if (linha.front() == '1') return kPesoInstavel;
  return DecimalOuNada(Copia(linha, posPeso, 7));
}

}  // namespace

// ---- Urano -------------------------------------------------------------------------------

TDEDeBALUrano::TDEDeBALUrano(TDEDeBAL& AOwner) : TDEDeBALUrano(AOwner, {.Espera = EsperaEstavel::Pedindo}) {}

TDEDeBALUrano::TDEDeBALUrano(TDEDeBAL& AOwner, const PerfilBalanca& perfil) : TDEDeBALClass(AOwner, perfil) {
  fpModeloStr = "Urano";
}

double TDEDeBALUrano::InterpretarRepostaPeso(const ByteString& aResposta) {
  std::string s = aResposta;
  Pos A = Posicao(":", s);
  // With no colon, the field is located relative to "N0" instead.
  if (A == 0) A = Posicao("N0", s);
  // The scale blanks the byte two before "PESO" while the weight moves.
  const std::string marca = Copia(s, Posicao("PESO", s) - 2, 1);
  // Replacing s with one letter makes the size check below skip the cut, so PesoOuStatus reads it
  // as status "I" or "N".
  if (marca == " ")
    s = "I";
  else if (Copia(s, A + 1, 1) == "-")
    s = "N";
  if (s.size() > 1) {
    const Pos G = Posicao("g", s);
    // G-A-3 stops before the byte just ahead of "g". For ": 0.500 kg" with the colon at 10 and "g"
    // at 19, this gives the bytes 12 to 17, "0.500 ".
    s = Copia(s, A + 2, G - A - 3);
  }
  return PesoOuStatus(s, "IN");
}

TDEDeBALUranoUDC::TDEDeBALUranoUDC(TDEDeBAL& AOwner)
    : TDEDeBALUrano(AOwner, {.Pedido = {&EOT, 1}, .Espera = EsperaEstavel::Pedindo}) {
  fpModeloStr = "UranoUDC";
}

// ---- Urano POP ---------------------------------------------------------------------------

TDEDeBALUranoPOP::TDEDeBALUranoPOP(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.PausaAposPedidoMs = kPausaUranoPOPMs}) {
  fpModeloStr = "Urano";
}

double TDEDeBALUranoPOP::InterpretarRepostaPeso(const ByteString& aResposta) {
  std::string s;
  if (const Pos P = Posicao("PESO L:", aResposta); P > 0) {
    s = Copia(aResposta, P, 16);
    const Pos D = Posicao(":", s);
    const Pos G = Posicao("g", s);
    // Same cut as plain Urano, applied to the 16 bytes starting at "PESO L:".
    s = Copia(s, D + 2, G - D - 3);
  } else if (Posicao("TARA:", aResposta) > 0) {
    // The empty field makes PesoOuStatus return kPesoNenhum.
    s.clear();
  } else if (const Pos K = Posicao("kg", aResposta); K > 0) {
    // Six bytes ending two before "kg", leaving out the byte just before the "k".
    s = Copia(aResposta, K - 7, 6);
  }
  return PesoOuStatus(s, "IN");
}

// ---- Magna -------------------------------------------------------------------------------

TDEDeBALMagna::TDEDeBALMagna(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {.Pedido = "P", .Quadro = {.Fim = kCR}}) { fpModeloStr = "Magna"; }

double TDEDeBALMagna::InterpretarRepostaPeso(const ByteString& aResposta) {
  const Pos T = UltimaPosicao(std::string_view(&TAB, 1), aResposta);
  const Pos R = UltimaPosicao(std::string_view(&CR, 1), aResposta);
  std::string s = Copia(aResposta, T, R - 1);
  const Pos B = Posicao(" ", s);
  Pos K = Posicao("k", s);
  if (K == 0) K = std::ssize(s);
  // Runs from the blank to just before "k", or to the end when there is no "k".
  s = Copia(s, B, K - B);
  if (s.empty()) return kPesoNenhum;
  s = ComSeparadorDoProcesso(std::move(s));
  try {
    // A long field carries grams in its first six bytes.
    if (s.size() > 10) return ConverterDecimal(s.substr(0, 6)) / kGramas;
    return ConverterPeso(s, kGramas);
  } catch (const EConvertError&) {
    // Only "N" is recognised here; any other text gives kPesoNenhum.
    return PesoDeStatus(s, "N", kPesoNenhum);
  }
}

// ---- Capital -----------------------------------------------------------------------------

TDEDeBALCapital::TDEDeBALCapital(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {.Quadro = {.Fim = kCR}}) { fpModeloStr = "Capital"; }

double TDEDeBALCapital::InterpretarRepostaPeso(const ByteString& aResposta) {
  const Pos P = UltimaPosicao("E", aResposta);
  const size_t cr = aResposta.find(CR, static_cast<size_t>(P));
  // Without a CR after the "E", the count is the whole answer's length, so the copy runs to its
  // end.
  const Pos quantidade = cr == std::string::npos ? std::ssize(aResposta) : static_cast<Pos>(cr) - P - 1;
  return DecimalOuNada(AparaControles(Copia(aResposta, P + 1, quantidade)));
}

// ---- Saturno -----------------------------------------------------------------------------

namespace {

// Digits sent with bit 7 set (0xB0..0xB9) made plain, line ends and their written names
// ("[CR]", "[LF]") removed.
std::string LimpaSaturno(std::string_view resposta) {
  std::string t = AparaControles(resposta);
  for (char& c : t) {
    const auto b = static_cast<unsigned char>(c);
    // For example 0xB5 keeps only its low nibble and becomes '5'.
    if (b >= 0xB0 && b <= 0xB9) c = static_cast<char>('0' + (b & 0x0F));
  }
  std::erase(t, CR);
  std::erase(t, LF);
  // Markers are removed one after the other, "[CR]" first and then "[LF]".
  return SemOcorrencias(SemOcorrencias(t, "[CR]"), "[LF]");
}

}  // namespace

TDEDeBALSaturno::TDEDeBALSaturno(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) { fpModeloStr = "Saturno"; }

double TDEDeBALSaturno::InterpretarRepostaPeso(const ByteString& aResposta) {
  std::string s = Maiusculas(AparaControles(LimpaSaturno(aResposta)));
  if (s.empty()) return kPesoNenhum;
  // The weight ends before the first "E", else before the first "O", else after nine bytes.
  if (const size_t e = s.find('E'); e != std::string::npos)
    s.resize(e);
  else if (const size_t o = s.find('O'); o != std::string::npos)
    s.resize(o);
  else
    s = s.substr(0, 9);
  if (s.empty()) return kPesoNenhum;
  // Accepts only the process's separator; anything else falls through to the status letters I, N
  // or S.
  if (auto valor = LeDecimal(s, SeparadorDecimal())) return *valor;
  return PesoDeStatus(s, "INS", kPesoNenhum);
}

// ---- Weightech ---------------------------------------------------------------------------

TDEDeBALWeightechWT1000::TDEDeBALWeightechWT1000(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Espera = EsperaEstavel::Pedindo, .Quadro = {.Inicio = kLF, .Tamanho = 26}}) {
  fpModeloStr = "Weightech WT1000";
}

double TDEDeBALWeightechWT1000::InterpretarRepostaPeso(const ByteString& aResposta) {
  return InterpretaWeightech(aResposta, 25, 19);
}

TDEDeBALWeightechWT3000_ABS::TDEDeBALWeightechWT3000_ABS(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Espera = EsperaEstavel::Pedindo, .Quadro = {.Inicio = kLF, .Tamanho = 17}}) {
  fpModeloStr = "Weightech WT3000_ABS";
}

double TDEDeBALWeightechWT3000_ABS::InterpretarRepostaPeso(const ByteString& aResposta) {
  return InterpretaWeightech(aResposta, 16, 8);
}

TDEDebalWeightechWT27R_ETH::TDEDebalWeightechWT27R_ETH(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) {
  fpModeloStr = "WeightechWT27R_ETH";
}

double TDEDebalWeightechWT27R_ETH::InterpretarRepostaPeso(const ByteString& aResposta) {
  const std::string t = AparaControles(aResposta);
  if (t.empty()) return kPesoNenhum;
  if (t.front() == 'I') return kPesoInstavel;
  // The sign is the ninth byte, or the last byte when the line is shorter than nine.
  const char sinal = t.size() >= 9 ? t[8] : t.back();
  if (sinal == '-') return kPesoNegativo;
  const std::string campo = AparaControles(Copia(t, 10, 6));
  // A field that is shorter than six bytes after trimming is no weight.
  if (campo.size() != 6) return kPesoNenhum;
  if (Maiusculas(campo) == "999999") return kPesoSobrecarga;
  // A weight without a decimal point is in the unit the line names.
  double divisor = 1;
  // For example "001250" with unit "g" becomes 1250 / 1000 = 1.25, while with "kg" it stays 1250.
  if (campo.find(SeparadorDecimal()) == std::string::npos && Minusculas(AparaControles(Copia(t, 4, 2))) != "kg")
    divisor = kGramas;
  return DecimalOuNada(campo) / divisor;
}

}  // namespace balvira
