// The facade without a real device: port names and types, time-outs, the no-device back end,
// the back ends this build does not have yet, and positioned printing.
#include "device/DEDeDevice.h"

#include <gtest/gtest.h>

#include <limits>

#include "log_temporario.h"
#include "util/tick.h"

namespace balvira {
namespace {

using enum TDEDeDeviceType;
using test::LogTemporario;

// Rules go in a fixed order and prefixes ignore case; a name that no rule matches, such as
// "saida.bin", falls to dtNenhum, while names that look like paths become files.
TEST(DeduzirTipoPorta, RegrasNaOrdem) {
  struct Caso {
    const char* porta;
    TDEDeDeviceType tipo;
  };
  const Caso casos[] = {
      {"*", dtRawPrinter},
      {"RAW:*", dtRawPrinter},
      {"raw:Zebra ZD220", dtRawPrinter},
      {"NULL", dtNenhum},
      {"nullqualquer", dtNenhum},
      {"NULL.TXT", dtNenhum},  // NULL comes before the .TXT rule
      {"TCP:", dtTCP},
      {"tcp:10.0.0.5:9100", dtTCP},
      {"BTH:balanca", dtBlueTooth},
      {"COM1.txt", dtFile},  // .TXT comes before COM
      {"saida.TXT", dtFile},
      {"FILE:LPT1", dtFile},
      {"LPT1", dtParallel},
      {"lpt2", dtParallel},
      {"COM3", dtSerial},
      {"com12", dtSerial},
      {"\\\\.\\COM12", dtSerial},
      {"DLLMinhaPonte", dtHook},
      {"USB:Impressora", dtUSB},
      {"\\\\?\\USB#VID_0483&PID_5742", dtUSB},
      {"/dev/usb/lp0", dtUSB},
      {"/dev/lp0", dtParallel},
      {"/dev/parport0", dtParallel},
      {"/dev/ttyUSB0", dtSerial},
      {"/dev/pts/3", dtSerial},
      {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", dtSerial},
      {"/DEV/ttyS0", dtFile},  // the /dev rules look at the name as typed
      {"c:\\temp\\saida", dtFile},
      {"/tmp/saida", dtFile},
      {"saida.bin", dtNenhum},
      {"", dtNenhum},
  };
  TDEDeDevice dev;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porta);
    EXPECT_EQ(dev.DeduzirTipoPorta(c.porta), c.tipo);
  }
}

// Blanks and tabs are trimmed around any port, but only COM and LPT names are put in upper case;
// "FILE:lpt1" stays as typed.
TEST(Porta, GuardadaAparadaEMaiusculaSoParaComELpt) {
  struct Caso {
    const char* digitada;
    const char* guardada;
    TDEDeDeviceType tipo;
  };
  const Caso casos[] = {
      {"  com3  ", "COM3", dtSerial},
      {"lpt1", "LPT1", dtParallel},
      {"FILE:lpt1", "FILE:lpt1", dtFile},
      {"raw:Zebra", "raw:Zebra", dtRawPrinter},
      {" /dev/ttyUSB0\t", "/dev/ttyUSB0", dtSerial},
      {"", "", dtNenhum},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.digitada);
    TDEDeDevice dev;
    dev.SetPorta("NULL");  // so that every case is a change
    dev.SetPorta(c.digitada);
    EXPECT_EQ(dev.Porta(), c.guardada);
    EXPECT_EQ(dev.DeviceType(), c.tipo);
  }
}

// The active port is compared to the raw text: " NULL" would trim to the same port, yet it is
// refused, and the port and the active state stay unchanged.
TEST(Porta, AtivoSoAceitaOMesmoTexto) {
  TDEDeDevice dev;
  dev.SetPorta("NULL");
  dev.Ativar();
  EXPECT_NO_THROW(dev.SetPorta("NULL"));
  for (const char* outra : {"COM1", " NULL"}) {  // padded with blanks is another text
    SCOPED_TRACE(outra);
    try {
      dev.SetPorta(outra);
      FAIL() << "aceitou mudar a porta ativa";
    } catch (const EDEDeException& e) {
      EXPECT_STREQ(e.what(), "Não é possível mudar a Porta com o Dispositivo Ativo");
    }
    EXPECT_EQ(dev.Porta(), "NULL");
    EXPECT_TRUE(dev.Ativo());
  }
}

// A file and a serial port may stand for each other, and dtNenhum and dtParallel are taken for
// COM1, but TCP or USB for a COM port and a raw printer for an empty port are refused, and the
// type stays as before.
TEST(DeviceType, ConfereComAPorta) {
  struct Caso {
    const char* porta;
    TDEDeDeviceType pedido;
    bool aceito;
  };
  const Caso casos[] = {
      {"balanca.TXT", dtSerial, true},   // a file can stand for a serial device
      {"COM1", dtFile, true},            // and a serial port be written as a file
      {"/tmp/elo-serial", dtSerial, true},
      {"COM1", dtTCP, false},
      {"COM1", dtUSB, false},
      {"TCP:host:9100", dtTCP, true},
      {"COM1", dtNenhum, true},
      {"COM1", dtParallel, true},
      {"", dtRawPrinter, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.porta) + " " + NomeMembro(c.pedido));
    TDEDeDevice dev;
    dev.SetPorta(c.porta);
    const TDEDeDeviceType antes = dev.DeviceType();
    if (c.aceito) {
      dev.SetDeviceType(c.pedido);
      EXPECT_EQ(dev.DeviceType(), c.pedido);
    } else {
      try {
        dev.SetDeviceType(c.pedido);
        FAIL() << "tipo aceito";
      } catch (const EDEDeException& e) {
        EXPECT_STREQ(e.what(), "Tipo de dispositivo informado não condiz com o valor da Porta");
      }
      EXPECT_EQ(dev.DeviceType(), antes);
    }
  }
}

// Values outside the enum carry their number in the message; a valid type is refused too while
// active, and only after Desativar is it taken.
TEST(DeviceType, ForaDaFaixaOuComDispositivoAtivoERecusado) {
  TDEDeDevice dev;
  dev.SetPorta("NULL");
  for (int n : {-1, 9, 100}) {
    try {
      dev.SetDeviceType(static_cast<TDEDeDeviceType>(n));
      FAIL() << n;
    } catch (const EDEDeException& e) {
      EXPECT_EQ(std::string(e.what()), "Tipo de dispositivo inválido: " + std::to_string(n));
    }
  }
  dev.Ativar();
  EXPECT_THROW(dev.SetDeviceType(dtParallel), EDEDeException);
  EXPECT_EQ(dev.DeviceType(), dtNenhum);
  dev.Desativar();
  dev.SetDeviceType(dtParallel);
  EXPECT_EQ(dev.DeviceType(), dtParallel);
}

// Zero and negative seconds become one second. Seconds are multiplied by 1000 with saturation:
// 2147484 × 1000 = 2,147,484,000 exceeds 2,147,483,647, so the maximum is kept.
TEST(TimeOut, SegundosEMilissegundos) {
  struct Caso {
    int32_t segundos;
    int32_t ms;
  };
  const Caso escritas[] = {
      {0, 1000}, {-5, 1000}, {1, 1000}, {3, 3000}, {2147483, 2147483000},
      {2147484, std::numeric_limits<int32_t>::max()},  // saturates instead of wrapping
      {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
  };
  TDEDeDevice dev;
  EXPECT_EQ(dev.TimeOutMilissegundos(), 3000);
  EXPECT_EQ(dev.TimeOut(), 3);
  for (const auto& c : escritas) {
    SCOPED_TRACE(c.segundos);
    dev.SetTimeOut(c.segundos);
    EXPECT_EQ(dev.TimeOutMilissegundos(), c.ms);
  }
  // Reading back cuts to whole seconds with a floor of one: 1500 ms gives 1, not 2, and 200, 0 and
  // -100 ms also give 1.
  const Caso leituras[] = {{1, 200}, {1, 1500}, {3, 3000}, {1, 0}, {1, -100}, {2147483, 2147483647}};
  for (const auto& c : leituras) {
    SCOPED_TRACE(c.ms);
    dev.SetTimeOutMilissegundos(c.ms);
    EXPECT_EQ(dev.TimeOut(), c.segundos);
  }
}

// Any port starting with NULL takes the no-device back end: sends are accepted, reads give empty
// or zero, and EmLinha and PedirPermissoes answer true.
TEST(PortaNula, AceitaTudoENaoLeNada) {
  TDEDeDevice dev;
  dev.SetPorta("NULLalgo");
  dev.Ativar();
  EXPECT_TRUE(dev.Ativo());
  EXPECT_NO_THROW(dev.EnviaString("ABC"));
  EXPECT_EQ(dev.LeString(50, 0, ""), "");
  EXPECT_EQ(dev.LeString(50, 5, ""), "");
  EXPECT_EQ(dev.LeByte(50), 0);
  EXPECT_EQ(dev.BytesParaLer(), 0);
  EXPECT_TRUE(dev.EmLinha(1));
  EXPECT_TRUE(dev.PedirPermissoes());
  EXPECT_EQ(dev.MaxBandwidth(), 0);
  dev.Limpar();
  dev.Desativar();
  EXPECT_FALSE(dev.Ativo());
}

// Both texts deduce dtNenhum like a NULL port, yet neither selects the no-device back end, so
// activation refuses them and the device stays inactive.
TEST(Ativar, SemPortaDefinida) {
  for (const char* porta : {"", "saida.bin"}) {
    SCOPED_TRACE(porta);
    TDEDeDevice dev;
    dev.SetPorta(porta);
    try {
      dev.Ativar();
      FAIL() << "ativou";
    } catch (const EDEDeException& e) {
      EXPECT_STREQ(e.what(), "Porta não definida");
    }
    EXPECT_FALSE(dev.Ativo());
  }
}

// X is the line and Y the column. From (0,0), (2,5) sends two LFs and five blanks, so after "ABC"
// the column is 8. Going up a line sends a form feed first; negative positions and empty text send
// nothing; Eject sends a form feed and sets the line to 0 but keeps the column 5.
TEST(ImprimePos, MoveLinhaEColunaAntesDoTexto) {
  LogTemporario log;
  TDEDeDevice dev;
  dev.SetPorta("NULL");
  dev.SetArqLOG(log.Arquivo());
  dev.ImprimePos(2, 5, "ABC");
  EXPECT_EQ(dev.PosImp().X, 2);
  EXPECT_EQ(dev.PosImp().Y, 8);
  dev.ImprimePos(1, 0, "X");  // a line above: form feed first
  EXPECT_EQ(dev.PosImp().X, 1);
  EXPECT_EQ(dev.PosImp().Y, 1);
  dev.ImprimePos(1, 4, "Y");  // same line, further right: blanks only
  dev.ImprimePos(-1, 0, "Z");
  dev.ImprimePos(0, -1, "Z");
  dev.ImprimePos(3, 3, "");
  dev.Eject();
  EXPECT_EQ(dev.PosImp().X, 0);
  EXPECT_EQ(dev.PosImp().Y, 5);
  const std::vector<std::string> esperadas = {
      "EnviaString([LF][LF]     ABC)", "EnviaString([FF])", "EnviaString([LF][CR]X)",
      "EnviaString(   Y)", "EnviaString([FF])"};
  EXPECT_EQ(log.Linhas(), esperadas);
  dev.SetDefaultValues();
  EXPECT_EQ(dev.PosImp().X, 0);
  EXPECT_EQ(dev.PosImp().Y, 0);
}

// A device that never pauses: every read brings bytes.
class Tagarela : public TDEDeDeviceClass {
 public:
  using TDEDeDeviceClass::TDEDeDeviceClass;
  ByteString LeString(int32_t, int32_t, const ByteString&) override {
    ++leituras;
    return "P 001.250";
  }
  int leituras = 0;
};

// Each read brings bytes, so Limpar must end on the 200 ms time-out; more than one read shows that
// it loops until then.
TEST(TDEDeDeviceClass, LimparTemFimMesmoComDispositivoQueNaoPara) {
  TDEDeDevice dev;
  dev.SetTimeOutMilissegundos(200);
  Tagarela tagarela(&dev);
  const uint64_t inicio = MillisecondTick64();
  tagarela.Limpar();
  EXPECT_GE(MillisecondTick64() - inicio, 200u);
  EXPECT_LT(MillisecondTick64() - inicio, 5000u);
  EXPECT_GT(tagarela.leituras, 1);
}

// The constructor throws on a null owner, so no instance is left without its facade.
TEST(TDEDeDeviceClass, ExigeUmDono) {
  try {
    TDEDeDeviceClass semDono(nullptr);
    FAIL() << "criado sem dono";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Dono de TDEDeDeviceClass deve ser TDEDeDevice");
  }
}

}  // namespace
}  // namespace balvira
