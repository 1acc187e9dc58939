// The serial parameters through the facade: validation, the flags that follow the handshake,
// the text form written and parsed, and Assign.
#include "device/DEDeDevice.h"

#include <gtest/gtest.h>

#include "log_temporario.h"

namespace balvira {
namespace {

using enum TDEDeSerialParity;
using enum TDEDeSerialStop;
using enum TDEDeHandShake;
using test::LogTemporario;

// The five serial settings as one value. The defaulted == lets EXPECT_EQ compare a whole set at
// once. HardFlow and SoftFlow are not in it; ConfereFlags checks them against the handshake
// instead.
struct Parametros {
  int32_t baud;
  int32_t data;
  TDEDeSerialParity parity;
  TDEDeSerialStop stop;
  TDEDeHandShake hs;
  bool operator==(const Parametros&) const = default;
};

// Reads the device's getters in the same field order as Parametros, so the result compares
// directly with kPadrao or with another device's snapshot.
Parametros De(const TDEDeDevice& dev) {
  return {dev.Baud(), dev.Data(), dev.Parity(), dev.Stop(), dev.HandShake()};
}

// The settings a fresh TDEDeDevice reports, as PadroesEFormas checks. Tests that expect a refused
// write or an unreadable text compare against this to show that nothing changed.
const Parametros kPadrao{9600, 8, pNone, s1, hsNenhum};

// The flags must always be what the handshake says, whatever was written before.
void ConfereFlags(const TDEDeDevice& dev) {
  // RTS/CTS is the only handshake that turns on HardFlow, and XON/XOFF the only one that turns on
  // SoftFlow. DTR/DSR and hsNenhum leave both flags false.
  EXPECT_EQ(dev.HardFlow(), dev.HandShake() == hsRTS_CTS);
  EXPECT_EQ(dev.SoftFlow(), dev.HandShake() == hsXON_XOFF);
}

// The full form writes every key, even at its default; HANDSHAKE is left empty for hsNenhum. The
// short form and ParamsString write only what differs from the defaults, so a fresh device gives
// "".
TEST(ParametrosSerial, PadroesEFormas) {
  TDEDeDevice dev;
  EXPECT_EQ(De(dev), kPadrao);
  EXPECT_EQ(dev.DeviceToString(false),
            "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 SENDBYTESINTERVAL=0");
  EXPECT_EQ(dev.DeviceToString(true), "");
  EXPECT_EQ(dev.ParamsString(), "");
  dev.SetBaud(4800);
  EXPECT_EQ(dev.ParamsString(), "BAUD=4800");
  // Setting BAUD back to 9600 drops it from the short form. RTS/CTS then writes both the HANDSHAKE
  // key and the bare HARDFLOW word.
  dev.SetBaud(9600);
  dev.SetHandShake(hsRTS_CTS);
  EXPECT_EQ(dev.ParamsString(), "HANDSHAKE=RTS/CTS HARDFLOW");
  dev.SetParity(pSpace);
  dev.SetStop(s1eMeio);
  dev.SetData(5);
  dev.SetSendBytesCount(30);
  // -4 is accepted. The short form at the next check has no SENDBYTESINTERVAL entry, while the
  // full form writes -4. STOP s1eMeio is written with a comma, as "1,5".
  dev.SetSendBytesInterval(-4);
  EXPECT_EQ(dev.DeviceToString(true), "DATA=5 PARITY=S STOP=1,5 HANDSHAKE=RTS/CTS HARDFLOW SENDBYTESCOUNT=30");
  EXPECT_EQ(dev.DeviceToString(false),
            "BAUD=9600 DATA=5 PARITY=S STOP=1,5 HANDSHAKE=RTS/CTS HARDFLOW MAXBANDWIDTH=0 SENDBYTESCOUNT=30 "
            "SENDBYTESINTERVAL=-4");
}

// BAUD must be in 50..4000000 and DATA in 5..8. Every refused value throws the same message for
// its setting. The check after the loops shows that a refused write changes nothing, and both ends
// of each range are then accepted.
TEST(ParametrosSerial, FaixasDeBaudEData) {
  const std::string msgBaud =
      "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600";
  const std::string msgData = "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8";
  TDEDeDevice dev;
  // Values one step outside each end of the range, plus zero and a negative rate.
  for (int32_t v : {49, 4000001, 0, -9600}) {
    try {
      dev.SetBaud(v);
      FAIL() << v;
    } catch (const EDEDeException& e) {
      EXPECT_EQ(e.what(), msgBaud);
    }
  }
  for (int32_t v : {4, 9}) {
    try {
      dev.SetData(v);
      FAIL() << v;
    } catch (const EDEDeException& e) {
      EXPECT_EQ(e.what(), msgData);
    }
  }
  EXPECT_EQ(De(dev), kPadrao);
  dev.SetBaud(50);
  EXPECT_EQ(dev.Baud(), 50);
  dev.SetBaud(4000000);
  EXPECT_EQ(dev.Baud(), 4000000);
  dev.SetData(5);
  EXPECT_EQ(dev.Data(), 5);
}

// Out-of-range values are forced into the enums by cast, and the message prints the raw integer.
// After each refusal the device must still hold the defaults, so its short form stays empty.
TEST(ParametrosSerial, EnumeracoesForaDaFaixaSaoRecusadas) {
  TDEDeDevice dev;
  struct Caso {
    std::function<void()> escreve;
    const char* mensagem;
  };
  const Caso casos[] = {
      {[&] { dev.SetStop(static_cast<TDEDeSerialStop>(3)); }, "Valor de Stop Bits inválido: 3"},
      {[&] { dev.SetStop(static_cast<TDEDeSerialStop>(-1)); }, "Valor de Stop Bits inválido: -1"},
      {[&] { dev.SetParity(static_cast<TDEDeSerialParity>(5)); }, "Valor de Paridade inválido: 5"},
      {[&] { dev.SetParity(static_cast<TDEDeSerialParity>(-1)); }, "Valor de Paridade inválido: -1"},
      {[&] { dev.SetHandShake(static_cast<TDEDeHandShake>(4)); }, "Valor de HandShake inválido: 4"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    try {
      c.escreve();
      FAIL() << "aceito";
    } catch (const EDEDeException& e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
    EXPECT_EQ(De(dev), kPadrao);
    EXPECT_EQ(dev.DeviceToString(true), "");
  }
}

// The steps run in order on one device. Setting a flag switches the handshake to that flag's mode,
// even away from the other flag's mode. Clearing a flag returns the handshake to hsNenhum only
// when that flag's mode is the current one; otherwise nothing changes (steps 2 and 4).
TEST(ParametrosSerial, FluxoSegueOHandShakeEmQualquerSequencia) {
  struct Passo {
    std::function<void(TDEDeDevice&)> escreve;
    TDEDeHandShake hs;
    const char* curta;
  };
  const Passo passos[] = {
      {[](TDEDeDevice& d) { d.SetHardFlow(true); }, hsRTS_CTS, "HANDSHAKE=RTS/CTS HARDFLOW"},
      {[](TDEDeDevice& d) { d.SetSoftFlow(false); }, hsRTS_CTS, "HANDSHAKE=RTS/CTS HARDFLOW"},
      {[](TDEDeDevice& d) { d.SetSoftFlow(true); }, hsXON_XOFF, "HANDSHAKE=XON/XOFF SOFTFLOW"},
      {[](TDEDeDevice& d) { d.SetHardFlow(false); }, hsXON_XOFF, "HANDSHAKE=XON/XOFF SOFTFLOW"},
      {[](TDEDeDevice& d) { d.SetHandShake(hsDTR_DSR); }, hsDTR_DSR, "HANDSHAKE=DTR/DSR"},
      {[](TDEDeDevice& d) { d.SetHardFlow(true); }, hsRTS_CTS, "HANDSHAKE=RTS/CTS HARDFLOW"},
      {[](TDEDeDevice& d) { d.SetHardFlow(false); }, hsNenhum, ""},
      {[](TDEDeDevice& d) { d.SetSoftFlow(true); }, hsXON_XOFF, "HANDSHAKE=XON/XOFF SOFTFLOW"},
      {[](TDEDeDevice& d) { d.SetSoftFlow(false); }, hsNenhum, ""},
  };
  TDEDeDevice dev;
  // Counts the steps so that SCOPED_TRACE reports the step number when a check fails.
  int n = 0;
  for (const auto& p : passos) {
    SCOPED_TRACE(++n);
    p.escreve(dev);
    EXPECT_EQ(dev.HandShake(), p.hs);
    ConfereFlags(dev);
    EXPECT_EQ(dev.ParamsString(), p.curta);
  }
}

// Keys and values are read regardless of case. Parity takes either the letter or the word. The '='
// may be spaced or left out. Extra spaces are skipped. An unknown value, a non-number or an empty
// value keeps the default, and a bare HARDFLOW or SOFTFLOW sets the handshake.
TEST(ParamsString, Leitura) {
  struct Caso {
    const char* texto;
    Parametros esperado;
  };
  const Caso casos[] = {
      {"baud=4800 parity=e", {4800, 8, pEven, s1, hsNenhum}},
      {"", kPadrao},
      {"STOP=1,5", {9600, 8, pNone, s1eMeio, hsNenhum}},
      {"STOP=3", kPadrao},
      {"STOP=2", {9600, 8, pNone, s2, hsNenhum}},
      {"PARITY=X", kPadrao},
      {"PARITY=EVEN", {9600, 8, pEven, s1, hsNenhum}},
      {"PARITY=mark", {9600, 8, pMark, s1, hsNenhum}},
      {"HANDSHAKE=RTS/CTS", {9600, 8, pNone, s1, hsRTS_CTS}},
      {"HANDSHAKE=XON/XOFF", {9600, 8, pNone, s1, hsXON_XOFF}},
      {"HANDSHAKE=DTR/DSR", {9600, 8, pNone, s1, hsDTR_DSR}},
      {"HANDSHAKE=NADA", kPadrao},
      {"HARDFLOW", {9600, 8, pNone, s1, hsRTS_CTS}},
      {"SOFTFLOW", {9600, 8, pNone, s1, hsXON_XOFF}},
      {"BAUD = 4800", {4800, 8, pNone, s1, hsNenhum}},
      {"BAUD 4800", {4800, 8, pNone, s1, hsNenhum}},
      {"  DATA=7   BAUD=19200 ", {19200, 7, pNone, s1, hsNenhum}},
      {"BAUD=abc", kPadrao},
      {"BAUD=", kPadrao},
      // The full form of the defaults reads back as the defaults: "HANDSHAKE=" has no value.
      {"BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 SENDBYTESINTERVAL=0",
       kPadrao},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    TDEDeDevice dev;
    dev.SetBaud(1200);  // the parsing starts from the defaults, not from these
    dev.SetHandShake(hsDTR_DSR);
    dev.SetParamsString(c.texto);
    EXPECT_EQ(De(dev), c.esperado);
    // The handshake read from the text must also drive the two flags.
    ConfereFlags(dev);
  }
}

// Unlike the serial settings, SENDBYTESCOUNT and SENDBYTESINTERVAL are not reset by parsing. Each
// changes only when its key is present with a number, so "abc" leaves the interval at 20.
TEST(ParamsString, BandaEPedacosSoMudamQuandoPresentes) {
  TDEDeDevice dev;
  dev.SetSendBytesCount(30);
  dev.SetSendBytesInterval(20);
  dev.SetParamsString("");
  EXPECT_EQ(dev.SendBytesCount(), 30);
  EXPECT_EQ(dev.SendBytesInterval(), 20);
  dev.SetParamsString("SENDBYTESCOUNT=5 SENDBYTESINTERVAL=abc");
  EXPECT_EQ(dev.SendBytesCount(), 5);
  EXPECT_EQ(dev.SendBytesInterval(), 20);
}

TEST(ParamsString, ValorRecusadoGuardaOQueVeioAntes) {
  TDEDeDevice dev;
  // These start values differ from the defaults, so the later check shows that the reset happened
  // even though parsing then threw.
  dev.SetBaud(4800);
  dev.SetData(7);
  try {
    dev.SetParamsString("DATA=6 BAUD=10 PARITY=E");
    FAIL() << "aceito";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(),
                 "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600");
  }
  // Reset done, BAUD refused first, so DATA was never reached; the parity is read later.
  EXPECT_EQ(De(dev), kPadrao);
  // An out-of-range DATA also throws, and the device stays at the defaults.
  EXPECT_THROW(dev.SetParamsString("DATA=9"), EDEDeException);
  EXPECT_EQ(De(dev), kPadrao);
}

// Each setup is written in both forms, read into a fresh device and written again. Settings,
// flags, chunk values and the text must all match. The short form can leave keys out because
// reading starts from the defaults.
TEST(ParamsString, TextoDeIdaEVolta) {
  struct Config {
    std::function<void(TDEDeDevice&)> prepara;
  };
  const Config configs[] = {
      {[](TDEDeDevice&) {}},
      {[](TDEDeDevice& d) { d.SetBaud(115200); d.SetData(7); d.SetParity(pOdd); d.SetStop(s2); }},
      {[](TDEDeDevice& d) { d.SetParity(pMark); d.SetStop(s1eMeio); d.SetHandShake(hsRTS_CTS); }},
      {[](TDEDeDevice& d) { d.SetData(5); d.SetSoftFlow(true); d.SetSendBytesCount(30); d.SetSendBytesInterval(15); }},
      {[](TDEDeDevice& d) { d.SetBaud(300); d.SetHandShake(hsDTR_DSR); d.SetParity(pSpace); }},
  };
  int n = 0;
  for (const auto& c : configs) {
    for (bool curta : {true, false}) {
      SCOPED_TRACE(std::to_string(++n) + (curta ? " curta" : " completa"));
      TDEDeDevice origem;
      c.prepara(origem);
      const std::string texto = origem.DeviceToString(curta);
      TDEDeDevice destino;
      destino.SetParamsString(texto);
      EXPECT_EQ(De(destino), De(origem));
      EXPECT_EQ(destino.HardFlow(), origem.HardFlow());
      EXPECT_EQ(destino.SoftFlow(), origem.SoftFlow());
      EXPECT_EQ(destino.SendBytesCount(), origem.SendBytesCount());
      EXPECT_EQ(destino.SendBytesInterval(), origem.SendBytesInterval());
      EXPECT_EQ(destino.DeviceToString(curta), texto);
    }
  }
}

// The expected lines are the whole log, in order. Setting a value that is already current logs
// nothing. Enums are logged by name and booleans as True/False. SetHardFlow adds the SetHandShake
// line it causes. Parsing logs its text and then the lines listed. One DeviceToString(true) call
// is expected to log its result twice.
TEST(ParametrosSerial, LinhasDeLog) {
  LogTemporario log;
  TDEDeDevice dev;
  dev.SetArqLOG(log.Arquivo());
  dev.SetBaud(9600);  // unchanged: no line
  dev.SetParity(pNone);
  dev.SetStop(s1);
  dev.SetBaud(4800);
  dev.SetData(7);
  dev.SetParity(pEven);
  dev.SetStop(s2);
  dev.SetHardFlow(true);
  dev.SetParamsString("baud=1200");
  dev.DeviceToString(true);
  const std::vector<std::string> esperadas = {
      "SetBaud(4800)",
      "SetData(7)",
      "SetParity(pEven)",
      "SetStop(s2)",
      "SetHardFlow(True)",
      "SetHandShake(hsRTS_CTS)",
      "SetParamsString(baud=1200)",
      "SetBaud(1200)",
      "SetHardFlow(False)",
      "SetSoftFlow(False)",
      "SetMaxBandwidth(0)",
      "  DeviceToString: BAUD=1200",
      "  DeviceToString: BAUD=1200",
  };
  EXPECT_EQ(log.Linhas(), esperadas);
}

// Assign copies the serial and chunk settings, ProcessMessages and the hooks. The port, time-out,
// log file and document name keep the destination's own defaults. The check at 434 shows the
// default time-out is 3000 ms.
TEST(Assign, CopiaComunicacaoENaoAPortaNemOLog) {
  LogTemporario log;
  TDEDeDevice origem;
  origem.SetPorta("NULL");
  origem.SetTimeOutMilissegundos(700);
  origem.SetArqLOG(log.Arquivo());
  origem.SetNomeDocumento("Etiquetas");
  origem.SetBaud(19200);
  origem.SetData(7);
  origem.SetParity(pOdd);
  origem.SetStop(s2);
  origem.SetHandShake(hsXON_XOFF);
  origem.SetSendBytesCount(16);
  origem.SetSendBytesInterval(5);
  origem.SetProcessMessages(false);
  int chamadas = 0;
  // All three hooks increment one shared counter, so a call through a copied hook proves that the
  // copy reaches the same callable.
  origem.SetHookEnviaString([&](const ByteString&) { ++chamadas; });
  origem.SetHookAtivar([&](const std::string&, const std::string&) { ++chamadas; });
  origem.SetOnStatus([&](TBlockSerial&, THookSerialReason, const std::string&) { ++chamadas; });

  TDEDeDevice destino;
  destino.Assign(origem);
  EXPECT_EQ(De(destino), De(origem));
  EXPECT_TRUE(destino.SoftFlow());
  EXPECT_FALSE(destino.HardFlow());
  EXPECT_EQ(destino.SendBytesCount(), 16);
  EXPECT_EQ(destino.SendBytesInterval(), 5);
  EXPECT_FALSE(destino.ProcessMessages());
  ASSERT_TRUE(destino.HookEnviaString());
  ASSERT_TRUE(destino.HookAtivar());
  ASSERT_TRUE(destino.OnStatus());
  // The source never set HookLeString, so the copy has none either.
  EXPECT_FALSE(destino.HookLeString());
  destino.HookEnviaString()("x");
  destino.HookAtivar()("p", "q");
  // One call through each of the two copied hooks that were invoked; OnStatus is copied but never
  // called.
  EXPECT_EQ(chamadas, 2);
  EXPECT_EQ(destino.Porta(), "");
  EXPECT_EQ(destino.TimeOutMilissegundos(), 3000);
  EXPECT_EQ(destino.ArqLOG(), "");
  EXPECT_EQ(destino.NomeDocumento(), "TDEDeDevice");
}

}  // namespace
}  // namespace balvira
