#pragma once
// Shared pieces of the scale tests: a component whose monitoring timer the test fires by hand,
// a driver log file read back entry by entry, answer tables, the component on a pty scale.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "device/DEDeDevice.h"
#include "scale/DEDeBAL.h"
#include "support/log_in_folder.h"
#include "support/manual_timer.h"
#include "support/pty_scale.h"
#include "support/wait_until.h"
#include "util/decimal.h"
#include "util/logfile.h"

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

// An answer and the weight (or status code) the model's interpretation makes of it.
struct CasoResposta {
  std::string resposta;
  double peso;
};

// Each answer through one driver of `modelo`, under each process decimal separator of
// `separadores` in turn; the separator is "," again afterwards.
inline void ConfereTabela(TDEDeBALModelo modelo, const std::vector<CasoResposta>& casos,
                          std::string_view separadores = ",") {
  BalancaDeTeste bal;
  bal->SetModelo(modelo);
  for (char separador : separadores) {
    DefineSeparadorDecimal(separador);
    for (const auto& c : casos) {
      SCOPED_TRACE(::testing::Message() << bal->ModeloStr() << ", separador " << separador << " ["
                                        << ::testing::PrintToString(c.resposta) << "]");
      EXPECT_DOUBLE_EQ(bal->InterpretarRepostaPeso(c.resposta), c.peso);
    }
  }
  DefineSeparadorDecimal(',');
}

// Times inside a line's text, written as their pattern: "14:03:07:123" -> "hh:nn:ss:zzz",
// "05/03/24 hh:nn:ss:zzz" -> "dd/mm/yy hh:nn:ss:zzz".
inline std::string SemHoras(const std::string& texto) {
  static const std::regex hora(R"(\d\d:\d\d:\d\d:\d\d\d)");
  static const std::regex data(R"(\d\d/\d\d/\d\d hh:)");
  return std::regex_replace(std::regex_replace(texto, hora, "hh:nn:ss:zzz"), data, "dd/mm/yy hh:");
}

// Bytes as a driver log line shows them: those below 0x20 by name ("[STX]", "[CR]"...).
inline std::string NoLog(const std::string& bytes) { return TraduzControles(bytes); }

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

// The component on a scale at the master side of a pty, its driver log kept line by line
// with times written as their pattern, and "," as the process's decimal separator.
class BalancaNoPty : public ::testing::Test {
 protected:
  void SetUp() override { DefineSeparadorDecimal(','); }
  void TearDown() override { DefineSeparadorDecimal(','); }
  // Model first, then the pty's port; the driver log goes to `log`.
  void Prepara(TDEDeBALModelo modelo) {
    bal.Prepara(modelo, escala.Port());
    bal->SetOnGravarLog([this](const std::string& l, bool&) { log.push_back(SemHoras(l)); });
  }
  // The log lines from the last activation banner on, the banner left out.
  std::vector<std::string> LogDaLeitura() const {
    std::vector<std::string> r;
    for (const auto& l : log) {
      if (l.find("ATIVAR - ") != std::string::npos)
        r.clear();
      else
        r.push_back(l);
    }
    return r;
  }

  PtyScale escala;
  BalancaDeTeste bal;
  std::vector<std::string> log;
};

}  // namespace balvira::test
