/*
 * Gives each config.ini test a fresh temporary directory, the path of a config.ini inside it, and
 * byte-exact helpers to write and read that file. The destructor runs after every test. It resets
 * the decimal separators to ',' and deletes the directory, so no test sees another's file or
 * separator. EsperaIguais compares two ConfigBalvira values key by key. EsperaRecusa snapshots the
 * file, expects GravarConfig to throw a given message, and then checks that the file's existence
 * and bytes did not change.
 */
#pragma once
// The config.ini suites' fixture: a directory of its own holding config.ini, and the
// file and comparison helpers the suites share.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/pasta_temporaria.h"
#include "util/bytes.h"
#include "util/config_ini.h"
#include "util/decimal.h"
#include "util/errors.h"

namespace balvira {

namespace fs = std::filesystem;
// Returns a fixed marker instead of reading when the path is missing or is a directory.
// Before-and-after comparisons therefore still work when a test has removed the file or put a
// directory in its place.
inline ByteString LeArquivo(const std::string& caminho) {
  if (!fs::is_regular_file(caminho)) return "(not a file)";
  std::ifstream f(caminho, std::ios::binary);
  return ByteString((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Binary mode with truncation writes exactly the given bytes, with no newline translation.
// Embedded NULs survive because the size comes from the view, not from a terminator.
inline void EscreveArquivo(const std::string& caminho, std::string_view bytes) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One EXPECT_EQ per key, so a failing test reports every differing field rather than stopping at
// the first. The doubles are compared exactly, so a saved real must read back bit for bit.
inline void EsperaIguais(const ConfigBalvira& a, const ConfigBalvira& b) {
  EXPECT_EQ(a.PortaServico, b.PortaServico);
  EXPECT_EQ(a.AtivarLog, b.AtivarLog);
  EXPECT_EQ(a.MonitorarBalancaManual, b.MonitorarBalancaManual);
  EXPECT_EQ(a.IntervaloLeituraPesoMonitoraManual, b.IntervaloLeituraPesoMonitoraManual);
  EXPECT_EQ(a.IntervaloPosEnvioPesoAPI, b.IntervaloPosEnvioPesoAPI);
  EXPECT_EQ(a.IntervaloVerificaBalanca, b.IntervaloVerificaBalanca);
  EXPECT_EQ(a.PeriodoArmazenamentoLog, b.PeriodoArmazenamentoLog);
  EXPECT_EQ(a.IntervaloZeraPesoAnterior, b.IntervaloZeraPesoAnterior);
  EXPECT_EQ(a.Modelo, b.Modelo);
  EXPECT_EQ(a.Porta, b.Porta);
  EXPECT_EQ(a.BaudRate, b.BaudRate);
  EXPECT_EQ(a.DataBits, b.DataBits);
  EXPECT_EQ(a.Parity, b.Parity);
  EXPECT_EQ(a.StopBits, b.StopBits);
  EXPECT_EQ(a.HandShake, b.HandShake);
  EXPECT_EQ(a.AtivarLogTxt, b.AtivarLogTxt);
  EXPECT_EQ(a.MonitorarBalanca, b.MonitorarBalanca);
  EXPECT_EQ(a.IdBalanca, b.IdBalanca);
  EXPECT_EQ(a.IntervaloMonitorarMs, b.IntervaloMonitorarMs);
  EXPECT_EQ(a.QtdTentativasLeituraErro, b.QtdTentativasLeituraErro);
  EXPECT_EQ(a.IntervaloTentativasLeitura, b.IntervaloTentativasLeitura);
  EXPECT_EQ(a.MargemToleranciaPesoKG, b.MargemToleranciaPesoKG);
  EXPECT_EQ(a.PesoMinimoEnvioKG, b.PesoMinimoEnvioKG);
  EXPECT_EQ(a.CompararPesoAnterior, b.CompararPesoAnterior);
  EXPECT_EQ(a.TimeOutLePeso, b.TimeOutLePeso);
  EXPECT_EQ(a.QtdConsistirPesoZeroMonitor, b.QtdConsistirPesoZeroMonitor);
  EXPECT_EQ(a.CaracterTerminator, b.CaracterTerminator);
  EXPECT_EQ(a.IdIntegracao, b.IdIntegracao);
  EXPECT_EQ(a.URL, b.URL);
  EXPECT_EQ(a.Token, b.Token);
  EXPECT_EQ(a.EndpointEnvioPeso, b.EndpointEnvioPeso);
  EXPECT_EQ(a.EndpointEnvioStatus, b.EndpointEnvioStatus);
}

// What a save of the defaults writes into a new file, in the contract's order.
inline const ByteString kArquivoPadrao =
    "[Service]\r\nPorta=50994\r\nAtivarLog=S\r\nMonitorarBalancaManual=N\r\n"
    "IntervaloLeituraPesoMonitoraManual=300\r\nIntervaloPosEnvioPesoAPI=1500\r\n"
    "IntervaloVerificaBalanca=5000\r\nPeriodoArmazenamentoLog=15\r\nIntervaloZeraPesoAnterior=0\r\n"
    "[Balanca]\r\nModelo=0\r\nPorta=\r\nBaudRate=9600\r\nDataBits=8\r\nParity=0\r\nStopBits=0\r\n"
    "HandShake=0\r\nAtivarLogTxt=N\r\nMonitorarBalanca=N\r\nIdBalanca=\r\nIntervaloMonitorarMs=200\r\n"
    "QtdTentativasLeituraErro=3\r\nIntervaloTentativasLeitura=1000\r\nMargemToleranciaPesoKG=0,0029\r\n"
    "PesoMinimoEnvioKG=0,005\r\nCompararPesoAnterior=N\r\nTimeOutLePeso=3000\r\n"
    "QtdConsistirPesoZeroMonitor=2\r\nCaracterTerminator=#3\r\n"
    "[Webhook]\r\nIdIntegracao=\r\nURL=\r\nToken=\r\nEndpointEnvioPeso=\r\nEndpointEnvioStatus=\r\n";

class ConfigIni : public ::testing::Test {
 protected:
  // pasta_ is declared before caminho_, so member initialisation order has the directory ready
  // when the file path is built from it.
  ConfigIni() : pasta_(test::CriaPastaTemporaria("balvira-cfg-")), caminho_((pasta_ / "config.ini").string()) {}
  ~ConfigIni() override {
    // Tests that switch to '.' need not undo it themselves. Every later test starts from ','.
    DefineSeparadores(',');
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code erro;
    fs::remove_all(pasta_, erro);
  }

  // Overwrites config.ini with `conteudo` and parses it, so one call tests reading a single
  // literal file.
  ConfigBalvira LerDe(std::string_view conteudo) {
    EscreveArquivo(caminho_, conteudo);
    return LerConfig(caminho_);
  }

  // Lists every entry in the test directory, so a test can check that a save left no temporary
  // file beside config.ini.
  std::set<std::string> ConteudoDaPasta() const {
    std::set<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta_)) nomes.insert(e.path().filename().string());
    return nomes;
  }

  // The save must raise exactly `mensagem` and leave the file as it was.
  void EsperaRecusa(const ConfigBalvira& valores, const std::string& mensagem) {
    // Both the existence flag and the bytes are needed. The marker from LeArquivo alone cannot
    // tell a missing path from one whose file holds that same text.
    const bool existia = fs::exists(caminho_);
    const ByteString antes = LeArquivo(caminho_);
    try {
      GravarConfig(caminho_, valores);
      // Reached only when GravarConfig returned normally. Exceptions of any type other than
      // EDEDeException propagate and fail the test on their own.
      ADD_FAILURE() << "saved although it should refuse: " << mensagem;
    } catch (const EDEDeException& e) {
      EXPECT_EQ(std::string(e.what()), mensagem);
    }
    // A refused save must neither create a missing file nor delete an existing one.
    EXPECT_EQ(fs::exists(caminho_), existia);
    EXPECT_EQ(LeArquivo(caminho_), antes);
  }

  fs::path pasta_;
  std::string caminho_;
};

}  // namespace balvira
