// The device log: the line catalogue of the facade, errors written before they are raised,
// and no file at all when the log is off.
#include "device/DEDeDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "io/serial_errors.h"
#include "log_temporario.h"

namespace balvira {
namespace {

using test::LogTemporario;
using test::PastaTemporaria;

// Non-printable bytes are logged in brackets, results go on the next line after two blanks, and a
// read time-out of 0 or -1 is logged as the facade's 3000. A second Ativar or Desativar, or an
// unchanged time-out, adds no line. The document name is logged as typed but stored trimmed, and
// "Destroy" is written when the scope ends.
TEST(LogDoDispositivo, LinhasDasOperacoes) {
  LogTemporario log;
  {
    TDEDeDevice dev;
    dev.SetArqLOG(log.Arquivo());
    EXPECT_TRUE(dev.TemArqLog());
    dev.SetDefaultValues();
    dev.SetPorta("null");
    dev.Ativar();
    dev.Ativar();  // already active: nothing
    dev.EnviaString(ByteString{STX, 'A', CR, '\x80'});
    dev.EnviaByte(65);
    dev.LeString(0, 0, ByteString(1, CR));
    dev.LeString(250, 3, "");
    dev.LeByte(-1);
    dev.BytesParaLer();
    dev.EmLinha(0);
    dev.Limpar();
    dev.PedirPermissoes();
    dev.SetTimeOut(5);
    dev.SetTimeOut(5);  // unchanged: no line
    dev.SetTimeOutMilissegundos(200);
    dev.SetNomeDocumento(" Etiqueta ");
    EXPECT_EQ(dev.NomeDocumento(), "Etiqueta");
    dev.SetMaxBandwidth(10);
    dev.Desativar();
    dev.Desativar();
  }
  const std::vector<std::string> esperadas = {
      "SetDefaultValues",
      "SetPorta(null)",
      "DeduzirTipoPorta(null)",
      "  dtNenhum",
      "Ativar - Porta Nenhum: null",
      "   TDEDeDeviceClass.Conectar(null, 3000)",
      "EnviaString([STX]A[CR][128])",
      "EnviaByte(65)",
      "LeString(3000, 0, [CR])",
      "  ",
      "LeString(250, 3, )",
      "  ",
      "LeByte(3000)",
      "  0",
      "BytesParaLer: 0",
      "EmLinha(0)",
      "  True",
      "Limpar",
      "PedirPermissoes",
      "  True",
      "SetTimeOut(5)",
      "SetTimeOutMilissegundos(200)",
      "SetNomeDocumento( Etiqueta )",
      "SetMaxBandwidth(10)",
      "Desativar",
      "   TDEDeDeviceClass.Desconectar(True)",
      "Destroy",
  };
  EXPECT_EQ(log.Linhas(), esperadas);
}

// SetPorta sets the deduced type itself, and every type change deduces the stored, upper-cased
// port again to check the request, so the one explicit call yields two groups of lines.
TEST(LogDoDispositivo, TrocaDeTipoEDeduzirComLinhaDoResultado) {
  LogTemporario log;
  TDEDeDevice dev;
  dev.SetArqLOG(log.Arquivo());
  dev.SetPorta("com2");
  dev.SetDeviceType(TDEDeDeviceType::dtFile);
  const std::vector<std::string> esperadas = {
      "SetPorta(com2)",        "DeduzirTipoPorta(COM2)", "  dtSerial",
      "SetDeviceType(dtSerial)", "DeduzirTipoPorta(COM2)", "  dtSerial",
      "SetDeviceType(dtFile)",   "DeduzirTipoPorta(COM2)", "  dtSerial",
  };
  EXPECT_EQ(log.Linhas(), esperadas);
}

// Each error is logged before it is raised; DoException raises the exception with its own type, so
// a serial error is caught as ESerialError.
TEST(LogDoDispositivo, ErroEscritoAntesDeSubir) {
  LogTemporario log;
  TDEDeDevice dev;
  dev.SetArqLOG(log.Arquivo());
  EXPECT_THROW(dev.Ativar(), EDEDeException);
  try {
    // The log is in the system code page, so "não" is the single byte 0xE3 and not two UTF-8
    // bytes.
    dev.DoException(ESerialError(ErrTimeout, TBlockSerial::GetErrorDesc(ErrTimeout)));
  } catch (const ESerialError& e) {  // raised with its own type
    EXPECT_EQ(e.ErrorCode, ErrTimeout);
  }
  const std::vector<std::string> esperadas = {
      "Ativar - Porta Nenhum: ",
      "EDEDeException: Porta não definida",
      "ESerialError: Communication error 9997: Timeout during operation",
  };
  EXPECT_EQ(log.Linhas(), esperadas);
  // The file holds the system code page, not UTF-8.
  EXPECT_NE(log.Bytes().find("Porta n\xE3o definida"), std::string::npos);
}

// The working directory is an empty temporary folder, so any file written without SetArqLOG, even
// while the port change throws, would show up there.
TEST(LogDoDispositivo, SemArquivoNadaECriado) {
  PastaTemporaria pasta;
  const auto antes = std::filesystem::current_path();
  std::filesystem::current_path(pasta.Caminho());
  {
    TDEDeDevice dev;
    EXPECT_FALSE(dev.TemArqLog());
    dev.SetPorta("NULL");
    dev.Ativar();
    dev.EnviaString("x");
    EXPECT_THROW(dev.SetPorta("COM1"), EDEDeException);
  }
  std::filesystem::current_path(antes);
  EXPECT_TRUE(std::filesystem::is_empty(pasta.Caminho()));
}

}  // namespace
}  // namespace balvira
