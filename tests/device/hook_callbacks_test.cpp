// The hook back end ("DLL" ports) through the facade: each callback with its arguments, the
// reading loop over HookLeString, and the callbacks that are not set.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/DEDeDevice.h"
#include "log_temporario.h"
#include "util/tick.h"

namespace balvira {
namespace {

using test::LogTemporario;

// The fixture points the device facade at the port "DLLPonte", which it must resolve to the hook
// back end, and writes the facade's log to a temporary file. Tests install lambdas as the Ativar,
// Desativar, EnviaString and LeString callbacks, then check the arguments each one receives and
// the log lines around them. LeDe scripts the read callback as a queue of pieces and records the
// byte count and timeout of every request. The cases cover calls routed to the callbacks,
// callbacks left unset, how reads join pieces and stop, and exceptions thrown inside a callback.
class Hook : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.SetArqLOG(log.Arquivo());
    dev.SetPorta("DLLPonte");
    // Every test depends on this name choosing the hook back end. A fatal failure in SetUp skips
    // the test body, so nothing below runs against the wrong back end.
    ASSERT_EQ(dev.DeviceType(), TDEDeDeviceType::dtHook);
  }

  // HookLeString hands out `pecas` one per call (then nothing), recording what it was asked.
  void LeDe(std::vector<ByteString> pecas) {
    pecas_ = std::move(pecas);
    proxima_ = 0;
    // The lambda captures the fixture, so the pieces and counters outlive this call. Each request
    // is recorded before it is answered, so requests that return nothing are counted too.
    dev.SetHookLeString([this](int32_t NumBytes, int32_t ATimeOut, ByteString& Retorno) {
      pedidos.push_back(NumBytes);
      esperas.push_back(ATimeOut);
      // The facade must hand each call an empty buffer. Otherwise a piece from the previous call
      // could be counted twice.
      EXPECT_TRUE(Retorno.empty());
      // Once the pieces run out, Retorno stays empty, which stands for a device with nothing more
      // to send.
      if (proxima_ < pecas_.size()) Retorno = pecas_[proxima_++];
    });
  }

  LogTemporario log;
  TDEDeDevice dev;
  // The NumBytes of each LeString call, in call order.
  std::vector<int32_t> pedidos;
  // The ATimeOut of each LeString call, in call order.
  std::vector<int32_t> esperas;

 private:
  std::vector<ByteString> pecas_;
  // Index of the next piece to hand out. LeDe resets it, so every case starts from its first
  // piece.
  size_t proxima_ = 0;
};

TEST_F(Hook, AtivarDesativarEEnviarChegamAosCallbacks) {
  std::vector<std::string> chamadas;
  dev.SetHookAtivar([&](const std::string& APort, const std::string& Params) {
    chamadas.push_back("ativar " + APort + " | " + Params);
  });
  dev.SetHookDesativar([&](const std::string& APort) { chamadas.push_back("desativar " + APort); });
  // EnviaByte also arrives here, as a one-byte string, as the expected list below shows.
  dev.SetHookEnviaString([&](const ByteString& cmd) { chamadas.push_back("envia " + cmd); });
  dev.SetBaud(4800);
  // This is the text that Ativar must pass to the callback. Besides the baud it fixes 8 data bits,
  // no parity and 1 stop bit.
  const std::string parametros = dev.DeviceToString(false);
  ASSERT_TRUE(parametros.starts_with("BAUD=4800 DATA=8 PARITY=N STOP=1")) << parametros;
  // Emptying the log here drops the lines DeviceToString itself just wrote.
  log.Esvazia();

  dev.Ativar();
  // The explicit length of 4 keeps the embedded NUL, where a plain literal would stop.
  dev.EnviaString(ByteString("\x02P\x00\x03", 4));
  dev.EnviaByte(0x05);
  dev.Desativar();
  // Each facade call must reach its callback exactly once, before the call returns, and in call
  // order.
  EXPECT_EQ(chamadas, (std::vector<std::string>{"ativar DLLPonte | " + parametros,
                                                "envia " + ByteString("\x02P\x00\x03", 4), "envia \x05",
                                                "desativar DLLPonte"}));
  // The parameter text's own log lines belong to the facade, not to this back end.
  std::vector<std::string> linhas;
  // Ativar writes DeviceToString lines of its own, so they are filtered out before the comparison.
  for (const auto& l : log.Linhas())
    if (!l.starts_with("  DeviceToString: ")) linhas.push_back(l);
  // Control bytes appear in the log by name, such as [STX] and [NUL]. The connect line carries the
  // default timeout of 3000 ms.
  const std::vector<std::string> esperadas = {
      "Ativar - Porta Hook: DLLPonte",
      "   TDEDeDeviceHook.Conectar(DLLPonte, 3000)",
      "EnviaString([STX]P[NUL][ETX])",
      "  TDEDeDeviceHook.EnviaString",
      "EnviaByte(5)",
      "  TDEDeDeviceHook.EnviaString",
      "Desativar",
      "   TDEDeDeviceHook.Desconectar(True)",
  };
  EXPECT_EQ(linhas, esperadas);
}

// With no callbacks set, both reads ask for 5000 ms, yet the whole sequence must take under 1000
// ms. LeString must return "", and LeByte must return 0.
TEST_F(Hook, SemCallbacksNadaAconteceELeituraVoltaVaziaNaHora) {
  dev.Ativar();
  log.Esvazia();
  dev.EnviaString("abc");
  const uint64_t inicio = MillisecondTick64();
  EXPECT_EQ(dev.LeString(5000, 5, ""), "");
  EXPECT_EQ(dev.LeByte(5000), 0);
  dev.Limpar();
  EXPECT_LT(MillisecondTick64() - inicio, 1000u);
  dev.Desativar();
  const auto linhas = log.Linhas();
  // No send line may appear in the log: without a callback, EnviaString does nothing at all.
  for (const auto& l : linhas) EXPECT_EQ(l.find("TDEDeDeviceHook.EnviaString"), std::string::npos) << l;
}

TEST_F(Hook, LeituraJuntaPedacosPedindoSempreOTotal) {
  struct Caso {
    const char* nome;
    std::vector<ByteString> pecas;
    int32_t NumBytes;
    ByteString Terminador;
    ByteString esperado;
    std::vector<int32_t> pedidos;
  };
  // Take the first case as an example. "abc" is 3 bytes, short of 5, so the loop asks again for
  // the full 5, not 2, and gets "defgh", giving 8 bytes. NumBytes 0 means one piece is enough and
  // the request is for 1 byte. A terminator at the end of a piece ends the read and is dropped,
  // but one in the middle stays in the text.
  const Caso casos[] = {
      {"3 de 5, de novo pedindo 5", {"abc", "defgh"}, 5, "", "abcdefgh", {5, 5}},
      {"nada vem na primeira", {"", "12345"}, 5, "", "12345", {5, 5}},
      {"pacote: o primeiro pedaço basta", {"xy", "z"}, 0, "", "xy", {1}},
      {"terminador no fim encerra sem ele", {"12,5kg\r", "resto"}, 0, "\r", "12,5kg", {1}},
      {"terminador no fim encerra mesmo com NumBytes", {"ab\r", "cdef"}, 10, "\r", "ab", {10}},
      {"terminador no meio fica no texto", {"ab\rcd"}, 0, "\r", "ab\rcd", {1}},
      {"pedaço que é só o terminador", {"\r\n"}, 0, "\r\n", "", {1}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The fixture persists across the cases of this test, so the records are cleared before each
    // case.
    pedidos.clear();
    esperas.clear();
    LeDe(c.pecas);
    EXPECT_EQ(dev.LeString(2000, c.NumBytes, c.Terminador), c.esperado);
    EXPECT_EQ(pedidos, c.pedidos);
    // Every request carries the caller's full 2000 ms, not the time that is left.
    for (int32_t e : esperas) EXPECT_EQ(e, 2000);
  }
}

// After "ab", the loop keeps asking until the 300 ms timeout and returns the 2 bytes it has, short
// of the 5 it wanted.
TEST_F(Hook, LeituraIncompletaParaNoTimeOut) {
  LeDe({"ab"});  // then nothing, however often it is asked
  const uint64_t inicio = MillisecondTick64();
  EXPECT_EQ(dev.LeString(300, 5, ""), "ab");
  const uint64_t passou = MillisecondTick64() - inicio;
  // The lower bound shows the read waited out the whole timeout. The upper bound catches a read
  // that hangs.
  EXPECT_GE(passou, 300u);
  EXPECT_LT(passou, 3000u);
  // More than one request proves the loop retried after the pieces ran out.
  EXPECT_GT(pedidos.size(), 1u);
}

// Limpar drains input, but a callback that always has data must not keep it draining forever. With
// a 500 ms timeout it must return within 5 s, after more than one read.
TEST_F(Hook, LimparTerminaMesmoComDadosSemFim) {
  dev.SetTimeOutMilissegundos(500);
  int chamadas = 0;
  dev.SetHookLeString([&](int32_t, int32_t, ByteString& Retorno) {
    ++chamadas;
    Retorno = "peso";
  });
  const uint64_t inicio = MillisecondTick64();
  dev.Limpar();
  EXPECT_LT(MillisecondTick64() - inicio, 5000u);
  EXPECT_GT(chamadas, 1);
}

// Exceptions thrown by callbacks reach the caller with their own type and message. A
// std::runtime_error is logged as "Exception: ...", and an EDEDeException is logged under its own
// class name.
TEST_F(Hook, ErroDoCallbackChegaIntactoEFicaNoLog) {
  dev.SetHookAtivar([](const std::string&, const std::string&) { throw std::runtime_error("ponte caiu"); });
  dev.SetHookEnviaString([](const ByteString&) { throw EDEDeException("sem papel"); });
  log.Esvazia();
  EXPECT_THROW(
      {
        try {
          dev.Ativar();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "ponte caiu");
          // The exception is rethrown so that EXPECT_THROW can also check its type after the
          // message check.
          throw;
        }
      },
      std::runtime_error);
  // A failed Ativar leaves the device inactive.
  EXPECT_FALSE(dev.Ativo());
  // The log line checked below shows that this throw came from the callback itself.
  EXPECT_THROW(dev.EnviaString("x"), EDEDeException);
  const auto linhas = log.Linhas();
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "Exception: ponte caiu"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "EDEDeException: sem papel"), linhas.end());
}

}  // namespace
}  // namespace balvira
