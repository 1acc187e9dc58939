/*
 * Turns reads and typed fields into what the scale test page shows: the answer made readable, the
 * status and error texts, and the weight. It parses the price and the time-out from their fields,
 * and builds the list of ports on offer. A bad price raises before anything is sent; a bad
 * time-out falls back to 2000 ms.
 */
#include "scale/pagina_balanca.h"

#include <cmath>
#include <exception>
#include <functional>

#include "device/DEDeDevice.h"
#include "util/codepage.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/numbers.h"
#include "util/weight.h"

namespace balvira {
namespace {

// Printable ASCII except the double quote 0x22, the apostrophe 0x27, the backquote 0x60 and DEL
// 0x7F, which are shown as codes like any control byte.
bool MostradoComoEsta(char32_t c) {
  return c == 0x20 || c == 0x21 || (c >= 0x23 && c <= 0x26) || (c >= 0x28 && c <= 0x5F) ||
         (c >= 0x61 && c <= 0x7E);
}

}  // namespace

std::string FormatarResposta(const ByteString& resposta) {
  const std::string texto = Cp1252ParaTexto(resposta);
  std::string resultado;
  for (size_t pos = 0; pos < texto.size();) {
    // Every byte decodes: the text came from the code page table.
    const char32_t c = ProximoCodigoUtf8(texto, pos).value_or(U'?');
    if (MostradoComoEsta(c))
      resultado += static_cast<char>(c);
    else
      resultado += "#" + std::to_string(static_cast<uint32_t>(c));
    resultado += ' ';
  }
  return resultado;
}

std::optional<std::string> MensagemDoPeso(double peso) {
  // Any positive value is a weight; status codes are zero or below, and they are compared after
  // truncation toward zero.
  if (peso > 0) return "Leitura OK !";
  const double codigo = std::trunc(peso);
  if (codigo == kPesoSobrecarga) return "Sobrepeso !";
  if (codigo == kPesoNegativo) return "Peso Negativo !";
  if (codigo == kPesoInstavel) return "Peso Instavel ! \r\nTente Nova Leitura";
  if (codigo == kPesoNenhum) return "TimeOut !\r\nColoque o produto sobre a Balança!";
  return std::nullopt;
}

std::string MensagemDoErroDeLeitura(const std::string& motivo, const ByteString& resposta) {
  if (!motivo.empty()) return "Erro de leitura: " + motivo;
  if (resposta.empty()) return "Erro de leitura: nenhuma resposta dentro do tempo de espera";
  return "Erro de leitura: resposta não reconhecida pelo modelo";
}

std::string FormataPesoDaPagina(double peso, char separador) {
  return FormataFixo(peso, 3, separador, '\0');
}

Currency PrecoKgDoTexto(const std::string& texto) {
  const auto recusa = [&texto] {
    return EDEDeException("Preço/Kg inválido: " + texto + ". Informe um valor entre 0 e 9999,99.");
  };
  double preco = 0;
  try {
    preco = TextoParaReal(texto);
  } catch (const EConvertError&) {
    throw recusa();  // a price nobody typed is never sent as 0,00
  }
  const auto valor = RealParaCurrency(preco);
  // Comparisons with NaN are all false, so isfinite is what keeps NaN out; RealParaCurrency's
  // empty result covers values it cannot hold.
  if (!std::isfinite(preco) || preco < 0 || preco >= 10000 || !valor) throw recusa();
  return *valor;
}

int32_t TimeOutDoCampo(const std::string& texto) {
  const auto valor = LeInteiro(texto);
  return (valor && *valor > 0) ? *valor : 2000;
}

ResultadoBuscaPortas BuscaPortasDaPagina(TDEDeDevice& device) {
  ResultadoBuscaPortas r;
  auto guarda = [&r](const std::function<void()>& busca) {
    try {
      busca();
    } catch (const std::exception& e) {
      // Only the first message is kept. Whatever a failing search appended to Portas before
      // raising stays in the list.
      if (!r.PrimeiroErro) r.PrimeiroErro = e.what();
    }
  };
  guarda([&] { device.AcharPortasSeriais(r.Portas, 64); });
  guarda([&] { device.AcharPortasUSB(r.Portas); });
  guarda([&] { device.AcharPortasBlueTooth(r.Portas, true); });
  // The fixed entries are appended after the searches, even when all three failed.
  r.Portas.push_back("LPT1");
  r.Portas.push_back("TCP:192.168.0.31:9100");
  return r;
}

}  // namespace balvira
