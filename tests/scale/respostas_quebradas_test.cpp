// Answers as a line delivers them: cut anywhere, empty, one byte, noise, NUL bytes. Every
// interpretation must give a finite value and read nothing outside the answer (the sanitizer
// build checks the second part).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "balanca_teste.h"
#include "scale/DEDeBALFilizola.h"
#include "scale/DEDeBALToledo.h"

namespace balvira {
namespace {

using test::BalancaDeTeste;

std::vector<std::string> QuadrosInteiros() {
  const std::string stx(1, STX), etx(1, ETX), cr(1, CR);
  return {
      stx + "00125" + etx,
      stx + "a001234\x28" + std::string(12, '0') + cr,           // Toledo A
      stx + "02xyz001234" + std::string(48, '9') + etx + "zz",   // Toledo Eth
      stx + "\x08" "ab001234777777" + cr,                       // Toledo P03
      stx + " 1.234kg" + cr,                                    // Toledo C
      stx + "+III,III" + etx,
      std::string("\x00\x02\x00\x03\x00\r", 6),
  };
}

// Every cut of every frame: each prefix, each suffix and each piece of the middle.
std::vector<std::string> Cortes() {
  std::vector<std::string> r;
  for (const auto& q : QuadrosInteiros())
    for (size_t i = 0; i <= q.size(); ++i)
      for (size_t j = i; j <= q.size(); ++j) r.push_back(q.substr(i, j - i));
  return r;
}

// Noise made mostly of the bytes the frames are built from.
std::vector<std::string> Ruido() {
  std::mt19937 gerador(20240611);
  static const char kLetras[] = "\x02\x03\r\n\x00\x08 +-,.0123456789IiNSCEkgZ\xff";
  const std::string alfabeto(kLetras, sizeof kLetras - 1);
  std::uniform_int_distribution<size_t> tamanho(0, 90), letra(0, alfabeto.size() - 1);
  std::vector<std::string> r;
  for (int k = 0; k < 20000; ++k) {
    std::string s(tamanho(gerador), '\0');
    for (char& c : s) c = alfabeto[letra(gerador)];
    r.push_back(std::move(s));
  }
  return r;
}

void ConfereTodas(const std::vector<std::string>& respostas) {
  BalancaDeTeste bal;
  TDEDeBALClass generico(*bal);
  generico.SetPosIni(2);
  generico.SetPosFim(6);
  TDEDeBALFilizola filizola(*bal);
  TDEDeBALToledo toledo(*bal);
  for (const auto& r : respostas) {
    const ByteString antes = toledo.UltimaResposta();
    for (TDEDeBALClass* driver : {&generico, static_cast<TDEDeBALClass*>(&filizola),
                                  static_cast<TDEDeBALClass*>(&toledo)}) {
      const double peso = driver->InterpretarRepostaPeso(r);
      ASSERT_TRUE(std::isfinite(peso)) << driver->ModeloStr() << " [" << r << "]";
    }
    // The frame Toledo keeps for protocol Eth is a piece of the answer.
    if (toledo.UltimaResposta() != antes) {
      ASSERT_NE(r.find(toledo.UltimaResposta()), std::string::npos);
    }
  }
}

TEST(RespostasQuebradas, CortesDeQuadros) { ConfereTodas(Cortes()); }

TEST(RespostasQuebradas, Ruido) { ConfereTodas(Ruido()); }

}  // namespace
}  // namespace balvira
