#pragma once
// Shared pieces of the scale tests: a component whose monitoring timer the test fires by hand,
// a driver log file read back entry by entry, and a bounded wait on a condition.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/DEDeDevice.h"
#include "scale/DEDeBAL.h"
#include "support/manual_timer.h"
#include "support/pasta_temporaria.h"

namespace balvira::test {

inline const std::string kENQ(1, '\x05');

// The component with a ManualTimer that the test keeps a pointer to.
class BalancaDeTeste {
 public:
  BalancaDeTeste() {
    auto timer = std::make_unique<ManualTimer>();
    timer_ = timer.get();
    bal_ = std::make_unique<TDEDeBAL>(std::move(timer));
  }
  TDEDeBAL& operator*() { return *bal_; }
  TDEDeBAL* operator->() { return bal_.get(); }
  ManualTimer& Timer() { return *timer_; }
  // Model first (it resets the serial parameters), then the port.
  void Prepara(TDEDeBALModelo modelo, const std::string& porta) {
    bal_->SetModelo(modelo);
    bal_->SetPorta(porta);
  }

 private:
  ManualTimer* timer_ = nullptr;  // owned by the component
  std::unique_ptr<TDEDeBAL> bal_;
};

// Polls `condicao` until it holds or `limiteMs` passed.
inline bool EsperaAte(const std::function<bool()>& condicao, int limiteMs = 5000) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limiteMs);
  while (!condicao()) {
    if (std::chrono::steady_clock::now() >= fim) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class PastaDeTeste {
 public:
  PastaDeTeste() {
    caminho_ = test::CriaPastaTemporaria("balvira-scale-");
  }
  ~PastaDeTeste() {
    std::error_code ec;
    std::filesystem::remove_all(caminho_, ec);
  }
  PastaDeTeste(const PastaDeTeste&) = delete;
  PastaDeTeste& operator=(const PastaDeTeste&) = delete;

  std::string Arquivo(const std::string& nome) const { return (caminho_ / nome).string(); }

 private:
  std::filesystem::path caminho_;
};

inline std::string LeArquivo(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Times inside a line's text, written as their pattern: "14:03:07:123" -> "hh:nn:ss:zzz",
// "05/03/24 hh:nn:ss:zzz" -> "dd/mm/yy hh:nn:ss:zzz".
inline std::string SemHoras(const std::string& texto) {
  static const std::regex hora(R"(\d\d:\d\d:\d\d:\d\d\d)");
  static const std::regex data(R"(\d\d/\d\d/\d\d hh:)");
  return std::regex_replace(std::regex_replace(texto, hora, "hh:nn:ss:zzz"), data, "dd/mm/yy hh:");
}

// The entries of a driver log file: each begins "-- dd/mm hh:nn:ss:zzz - " at the start of a
// line and runs to the CR LF before the next one (the activation banner holds line breaks of
// its own). Returns the texts after that prefix, times replaced by SemHoras; content of any
// other shape fails the test.
inline std::vector<std::string> EntradasDoLogDoDriver(const std::string& arquivo) {
  static const std::regex prefixo(R"(-- \d\d/\d\d \d\d:\d\d:\d\d:\d\d\d - )");
  constexpr size_t kTamanhoPrefixo = 24;
  const std::string tudo = LeArquivo(arquivo);
  std::vector<size_t> inicios;
  for (size_t p = 0; p + kTamanhoPrefixo <= tudo.size(); ++p) {
    const bool inicioDeLinha = p == 0 || (p >= 2 && tudo.compare(p - 2, 2, "\r\n") == 0);
    if (inicioDeLinha && std::regex_match(tudo.substr(p, kTamanhoPrefixo), prefixo)) inicios.push_back(p);
  }
  std::vector<std::string> entradas;
  if (tudo.empty()) return entradas;
  if (inicios.empty() || inicios.front() != 0) {
    ADD_FAILURE() << "log do driver sem carimbo no início: " << tudo;
    return entradas;
  }
  inicios.push_back(tudo.size());
  for (size_t i = 0; i + 1 < inicios.size(); ++i) {
    std::string entrada = tudo.substr(inicios[i] + kTamanhoPrefixo, inicios[i + 1] - inicios[i] - kTamanhoPrefixo);
    if (entrada.size() < 2 || entrada.compare(entrada.size() - 2, 2, "\r\n") != 0) {
      ADD_FAILURE() << "entrada sem CR LF: " << entrada;
      continue;
    }
    entrada.resize(entrada.size() - 2);
    entradas.push_back(SemHoras(entrada));
  }
  return entradas;
}

// The device log's lines without "-- dd/mm hh:nn:ss:zzz " (the shape is checked).
inline std::vector<std::string> LinhasDoLogDoDevice(const std::string& arquivo) {
  static const std::regex carimbo(R"(^-- \d\d/\d\d \d\d:\d\d:\d\d:\d\d\d )");
  std::vector<std::string> linhas;
  const std::string tudo = LeArquivo(arquivo);
  size_t inicio = 0;
  for (size_t fim; (fim = tudo.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
    const std::string linha = tudo.substr(inicio, fim - inicio);
    std::smatch m;
    if (!std::regex_search(linha, m, carimbo)) {
      ADD_FAILURE() << "linha sem carimbo de tempo: " << linha;
      continue;
    }
    linhas.push_back(linha.substr(static_cast<size_t>(m.length(0))));
  }
  EXPECT_EQ(inicio, tudo.size()) << "última linha sem CR LF";
  return linhas;
}

// Whether `esperadas` occur in `linhas` in this order (other lines may stand between them).
inline ::testing::AssertionResult ContemEmOrdem(const std::vector<std::string>& linhas,
                                                const std::vector<std::string>& esperadas) {
  size_t i = 0;
  for (const auto& l : linhas)
    if (i < esperadas.size() && l == esperadas[i]) ++i;
  if (i == esperadas.size()) return ::testing::AssertionSuccess();
  std::string todas;
  for (const auto& l : linhas) todas += "\n  [" + l + "]";
  return ::testing::AssertionFailure() << "faltou [" << esperadas[i] << "] na ordem; linhas:" << todas;
}

}  // namespace balvira::test
