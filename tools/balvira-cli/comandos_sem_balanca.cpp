// The commands that need no scale: the model table, the port search and the interpretation
// of a captured answer.
#include <cctype>
#include <iostream>

#include "balanca_cli.h"
#include "comandos.h"
#include "device/DEDeDevice.h"
#include "erros_cli.h"
#include "saida.h"
#include "scale/pagina_balanca.h"
#include "util/decimal.h"

namespace balvira::cli {
namespace {

int ValorDoDigito(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (m >= 'A' && m <= 'F') return m - 'A' + 10;
  return -1;
}

// Pairs of hexadecimal digits; blanks and colons between them are allowed, as logs and
// terminal captures show bytes.
ByteString BytesDoHex(const std::string& hex) {
  ByteString bytes;
  int alto = -1;
  for (const char c : hex) {
    if (alto < 0 && (c == ' ' || c == ':')) continue;
    const int v = ValorDoDigito(c);
    if (v < 0) throw ErroDeUso("valor inválido para --hex: " + hex);
    if (alto < 0) {
      alto = v;
    } else {
      bytes += static_cast<char>(alto * 16 + v);
      alto = -1;
    }
  }
  if (alto >= 0) throw ErroDeUso("valor inválido para --hex (número ímpar de dígitos): " + hex);
  return bytes;
}

}  // namespace

int ComandoModelos() {
  std::cout << "número\tmembro\tmodelo (o nome do driver)\n";
  for (const auto& m : Modelos())
    std::cout << NumeroModelo(m.Modelo) << '\t' << m.Nome << '\t' << m.ModeloStr << '\n';
  return kSaidaPesoLido;
}

int ComandoPortas() {
  TDEDeDevice device;
  const ResultadoBuscaPortas r = BuscaPortasDaPagina(device);
  for (const auto& porta : r.Portas) std::cout << porta << '\n';
  std::cout.flush();
  if (r.PrimeiroErro) std::cerr << kPrefixoDeErro << *r.PrimeiroErro << '\n';
  return kSaidaPesoLido;
}

int ComandoInterpretar(const Argumentos& a) {
  const TDEDeBALModelo modelo = ModeloDaOpcao(*a.Valor("model"));
  const ByteString resposta = BytesDoHex(*a.Valor("hex"));
  // A new component, and so a new driver: no state left from an earlier answer.
  BalancaCli balanca;
  TDEDeBAL& bal = balanca.Componente();
  bal.SetModelo(modelo);
  if (const auto posicoes = PosicoesDoCampo(a)) {
    bal.SetPosIni(posicoes->first);
    bal.SetPosFim(posicoes->second);
  }
  const double peso = bal.InterpretarRepostaPeso(resposta);
  ImprimePeso(std::cout, a.Json, InformacaoModelo(modelo).Nome, peso, resposta);
  return SaidaDoPeso(peso);
}

}  // namespace balvira::cli
