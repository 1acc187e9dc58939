/*
 * Implements the serial back end over one TBlockSerial that raises its errors by default and stops
 * a terminator read at kMaiorLinha bytes. Conectar closes any earlier connection, sets the
 * deadlock time-out, opens, configures and flushes the port, and closes it again on any failure.
 * Each parameter change goes through a setter that validates it, then through Muda, which applies
 * it to an open port and rolls it back when the port refuses. SetParamsString sets
 * fsAplicacaoAdiada so that the setters only store values, and the port is configured once at the
 * end.
 */
#include "device/DEDeDeviceSerial.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "device/DEDeDevice.h"
#include "io/serial_errors.h"
#include "util/decimal.h"
#include "util/text.h"
#include "util/tick.h"

namespace balvira {
namespace {

// Longest line a terminator read gathers: a device that streams without ever sending the
// terminator ends the read with an error instead of filling the memory.
constexpr int kMaiorLinha = 4096;
// Writes in a row that send nothing before EnviaString gives up; any write that sends bytes resets
// the count.
constexpr int kFalhasSeguidas = 10;
// Poll step of EmLinha, in milliseconds.
constexpr int kPassoEmLinhaMs = 10;

// Builds the refusal text; for example, Invalido("Paridade", 7) gives "Valor de Paridade inválido:
// 7".
std::string Invalido(const char* oque, int32_t valor) {
  return TextoNativo(std::string("Valor de ") + oque + " inválido: " + std::to_string(valor));
}

}  // namespace

TDEDeDeviceSerial::TDEDeDeviceSerial(TDEDeDevice* AOwner)
    : TDEDeDeviceClass(AOwner), fsSerial(std::make_unique<TBlockSerial>()) {
  // Raising is the resting state; Desconectar lowers it only while it closes the port and then
  // restores it.
  fsSerial->SetRaiseExcept(true);
  fsSerial->SetMaxLineLength(kMaiorLinha);
}

TDEDeDeviceSerial::~TDEDeDeviceSerial() = default;

int32_t TDEDeDeviceSerial::GetMaxSendBandwidth() { return fsSerial->MaxSendBandwidth(); }
int32_t TDEDeDeviceSerial::GetTimeOutMilissegundos() { return fsSerial->DeadlockTimeout(); }
void TDEDeDeviceSerial::SetMaxSendBandwidth(int32_t value) { fsSerial->SetMaxSendBandwidth(value); }
void TDEDeDeviceSerial::SetTimeOutMilissegundos(int32_t value) { fsSerial->SetDeadlockTimeout(value); }

void TDEDeDeviceSerial::Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) {
  TDEDeDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  std::string mensagem;
  try {
    // Closing first means that reconnecting under another name never leaves the previous port
    // open; its errors are ignored.
    Desconectar(true);
    fsSerial->SetDeadlockTimeout(ATimeOutMilissegundos);
    fsSerial->Connect(APorta);
    ConfigurarSerial();
    // Discards input that arrived before the port was configured.
    Limpar();
    return;
  } catch (const ESerialError& e) {
    // A missing port gets its own message, other serial errors keep their text, and any other
    // exception is prefixed with its class name.
    mensagem = fsSerial->LastError() == ErrFileNotFound
                   ? TextoNativo("Porta " + APorta + " não encontrada")
                   : std::string(e.what());
  } catch (const std::exception& e) {
    mensagem = NomeDaClasse(e) + ": " + e.what();
  }
  // Whatever failed, the port is not left open behind an inactive facade.
  Desconectar(true);
  DoException(EDEDeException(mensagem));
}

void TDEDeDeviceSerial::Desconectar(bool IgnorarErros) {
  TDEDeDeviceClass::Desconectar(IgnorarErros);
  // Raising is restored to true on both paths, so that later operations raise again after an
  // ignored close.
  fsSerial->SetRaiseExcept(!IgnorarErros);
  try {
    // A back end that was never opened closes nothing.
    if (fsSerial->InstanceActive()) fsSerial->CloseSocket();
  } catch (const std::exception& e) {
    fsSerial->SetRaiseExcept(true);
    GravaErro(e);
    throw;
  }
  fsSerial->SetRaiseExcept(true);
}

void TDEDeDeviceSerial::ConfigurarSerial() {
  // On a closed port the parameters are only kept; Conectar applies them when it opens the port.
  if (!fsSerial->InstanceActive()) return;
  GravaLog("  ConfigurarSerial");
  RegistraErros([&] {
    fsSerial->Config(fsParams.fsBaud, fsParams.fsData, fsParams.fsParity, fsParams.fsStop,
                     fsParams.fsSoftFlow, fsParams.fsHardFlow);
    // After Config, the output line that matches the handshake is raised; XON/XOFF and no
    // handshake touch neither line.
    if (fsParams.fsHandShake == TDEDeHandShake::hsRTS_CTS) {
      GravaLog("  Serial.RTS");
      fsSerial->SetRTS(true);
    } else if (fsParams.fsHandShake == TDEDeHandShake::hsDTR_DSR) {
      GravaLog("  Serial.DTR");
      fsSerial->SetDTR(true);
    }
  });
}

bool TDEDeDeviceSerial::EmLinha(int32_t ATimeOutMilissegundos) {
  if (!fsSerial->InstanceActive()) return false;
  // A negative time-out counts as zero, so limite never lies before the current tick.
  const uint64_t limite = MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(ATimeOutMilissegundos, 0));
  bool pronto = false;
  while (MillisecondTick64() < limite) {
    // Each poll reads CTS or DSR according to the handshake; any other handshake counts as ready
    // at once.
    pronto = RegistraErros([&] {
      switch (fsParams.fsHandShake) {
        case TDEDeHandShake::hsRTS_CTS: return fsSerial->CTS();
        case TDEDeHandShake::hsDTR_DSR: return fsSerial->DSR();
        default: return true;
      }
    });
    if (pronto) break;
    DormeMs(kPassoEmLinhaMs);
  }
  return pronto;
}

int32_t TDEDeDeviceSerial::BytesParaLer() {
  return RegistraErros([&] { return fsSerial->WaitingDataEx(); });
}

void TDEDeDeviceSerial::EnviaString(const ByteString& AString) {
  GravaLog("  TDEDeDeviceSerial.EnviaString");
  const size_t n = AString.size();
  size_t p = 0;
  int falhas = 0;
  while (p < n && falhas < kFalhasSeguidas) {
    // The chunk is SendBytesCount when it is positive, else the whole length capped at INT32_MAX;
    // for example, n=1000 with a count of 300 writes 300, 300, 300 and then 100.
    const int32_t pedaco = fpOwner.SendBytesCount() > 0 ? fpOwner.SendBytesCount()
                                                        : static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
    GravaLog("  BytesToSend:" + std::to_string(pedaco));
    // The last chunk is trimmed to what remains.
    const size_t quantos = std::min(static_cast<size_t>(pedaco), n - p);
    const int escritos = RegistraErros(
        [&] { return fsSerial->SendBuffer(AString.data() + p, static_cast<int>(quantos)); });
    if (escritos > 0) {
      falhas = 0;
    } else {
      ++falhas;
      GravaLog("  FailCount:" + std::to_string(falhas));
    }
    // The pause follows every attempt, failed ones included.
    if (const int32_t intervalo = fpOwner.SendBytesInterval(); intervalo > 0) {
      GravaLog("  Sleep(" + std::to_string(intervalo) + ")");
      DormeMs(intervalo);
    }
    // A negative result counts as zero, so p never moves back.
    p += static_cast<size_t>(std::max(escritos, 0));
  }
  // The loop ends either with everything sent or after the tenth failure in a row; only the second
  // case raises.
  if (falhas == kFalhasSeguidas)
    DoException(EDEDeException(TextoNativo("Erro ao enviar dados para a porta: " + fpPorta)));
}

void TDEDeDeviceSerial::EnviaByte(uint8_t AByte) {
  RegistraErros([&] { fsSerial->SendByte(AByte); });
}

ByteString TDEDeDeviceSerial::LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes, const ByteString& Terminador) {
  return LeDaPorta(*fsSerial, ATimeOutMilissegundos, NumBytes, Terminador);
}

uint8_t TDEDeDeviceSerial::LeByte(int32_t ATimeOutMilissegundos) {
  return LeByteDaPorta(*fsSerial, ATimeOutMilissegundos);
}

void TDEDeDeviceSerial::Limpar() { LimpaPorta(*fsSerial); }

void TDEDeDeviceSerial::Muda(const TDEDeSerialParams& novos) {
  // The old parameters are kept so that a refusal can restore them.
  const TDEDeSerialParams antigos = fsParams;
  fsParams = novos;
  // While a parameter text is parsed, values are only stored; SetParamsString applies them once.
  if (fsAplicacaoAdiada) return;
  try {
    ConfigurarSerial();
  } catch (...) {
    // The port refused them and still runs with the old ones, which the getters report.
    fsParams = antigos;
    throw;
  }
}

void TDEDeDeviceSerial::SetBaud(int32_t value) {
  // An unchanged value returns before logging or validation.
  if (value == fsParams.fsBaud) return;
  GravaLog("SetBaud(" + std::to_string(value) + ")");
  if (auto erro = ErroBaud(value)) DoException(EDEDeException(*erro));
  TDEDeSerialParams novos = fsParams;
  novos.fsBaud = value;
  Muda(novos);
}

void TDEDeDeviceSerial::SetData(int32_t value) {
  if (value == fsParams.fsData) return;
  GravaLog("SetData(" + std::to_string(value) + ")");
  if (auto erro = ErroData(value)) DoException(EDEDeException(*erro));
  TDEDeSerialParams novos = fsParams;
  novos.fsData = value;
  Muda(novos);
}

void TDEDeDeviceSerial::SetParity(TDEDeSerialParity value) {
  // Validity is checked before the comparison, so an out-of-range value always raises.
  if (!MembroValido(value)) DoException(EDEDeException(Invalido("Paridade", static_cast<int32_t>(value))));
  if (value == fsParams.Parity()) return;
  GravaLog("SetParity(" + NomeMembro(value) + ")");
  TDEDeSerialParams novos = fsParams;
  // The parity is stored in its letter form, as the port's Config takes it.
  novos.fsParity = LetraParidade(value);
  Muda(novos);
}

void TDEDeDeviceSerial::SetStop(TDEDeSerialStop value) {
  if (!MembroValido(value)) DoException(EDEDeException(Invalido("Stop Bits", static_cast<int32_t>(value))));
  if (value == fsParams.Stop()) return;
  GravaLog("SetStop(" + NomeMembro(value) + ")");
  TDEDeSerialParams novos = fsParams;
  novos.fsStop = CodigoStop(value);
  Muda(novos);
}

void TDEDeDeviceSerial::SetHandShake(TDEDeHandShake value) {
  if (!MembroValido(value)) DoException(EDEDeException(Invalido("HandShake", static_cast<int32_t>(value))));
  // There is no equality check, so setting the current handshake applies it to the port again.
  GravaLog("SetHandShake(" + NomeMembro(value) + ")");
  TDEDeSerialParams novos = fsParams;
  // Both flags follow the handshake; for example, hsDTR_DSR clears both of them.
  novos.fsHardFlow = value == TDEDeHandShake::hsRTS_CTS;
  novos.fsSoftFlow = value == TDEDeHandShake::hsXON_XOFF;
  novos.fsHandShake = value;
  Muda(novos);
}

void TDEDeDeviceSerial::SetHardFlow(bool value) {
  GravaLog(std::string("SetHardFlow(") + (value ? "True" : "False") + ")");
  // False leaves any other handshake unchanged: SetHardFlow(false) under XON/XOFF keeps XON/XOFF.
  if (value)
    SetHandShake(TDEDeHandShake::hsRTS_CTS);
  else if (fsParams.fsHandShake == TDEDeHandShake::hsRTS_CTS)
    SetHandShake(TDEDeHandShake::hsNenhum);
}

void TDEDeDeviceSerial::SetSoftFlow(bool value) {
  GravaLog(std::string("SetSoftFlow(") + (value ? "True" : "False") + ")");
  if (value)
    SetHandShake(TDEDeHandShake::hsXON_XOFF);
  else if (fsParams.fsHandShake == TDEDeHandShake::hsXON_XOFF)
    SetHandShake(TDEDeHandShake::hsNenhum);
}

std::string TDEDeDeviceSerial::ParametrosSerial(bool ApenasExcecoes) {
  // The facade's send values are part of the text form.
  const TDEDeValoresEnvio envio{fpOwner.MaxBandwidth(), fpOwner.SendBytesCount(),
                                fpOwner.SendBytesInterval()};
  std::string texto = TextoParametrosSerial(fsParams, envio, ApenasExcecoes);
  GravaLog("  DeviceToString: " + texto);
  return texto;
}

void TDEDeDeviceSerial::SetParamsString(const std::string& value) {
  fpOwner.GravaLogTexto("SetParamsString(" + value + ")");
  const TDEDeSerialParams antes = fsParams;
  // Because the parameters restart from their defaults, keys missing from the text reset their
  // values instead of keeping the current ones; the facade's send values are not reset.
  ValoresPadroes();
  // The text is upper-cased with its control characters trimmed, so keys match in any letter case.
  const std::string S = Maiusculas(AparaControles(value));
  const auto inteiro = [&](const char* chave, int32_t atual) {
    // A missing or non-numeric value keeps the current one, which for the serial parameters is
    // already the default.
    return LeInteiro(ValorDaChave(S, chave)).value_or(atual);
  };
  std::exception_ptr recusa;
  fsAplicacaoAdiada = true;
  try {
    SetBaud(inteiro("BAUD", Baud()));
    // Parity is written straight into the parameters and does not go through SetParity.
    if (const auto letra = LetraParidadeDoTexto(ValorDaChave(S, "PARITY"))) fsParams.fsParity = *letra;
    SetData(inteiro("DATA", Data()));
    if (const auto stop = StopDoTexto(ValorDaChave(S, "STOP"))) SetStop(*stop);
    // The order decides the result: a text with both HARDFLOW and SOFTFLOW ends with XON/XOFF, and
    // an explicit HANDSHAKE key overrides both.
    SetHardFlow(S.find("HARDFLOW") != std::string::npos);
    SetSoftFlow(S.find("SOFTFLOW") != std::string::npos);
    if (const auto hs = HandShakeDoTexto(ValorDaChave(S, "HANDSHAKE"))) SetHandShake(*hs);
    fpOwner.SetMaxBandwidth(inteiro("MAXBANDWIDTH", fpOwner.MaxBandwidth()));
    fpOwner.SetSendBytesCount(inteiro("SENDBYTESCOUNT", fpOwner.SendBytesCount()));
    fpOwner.SetSendBytesInterval(inteiro("SENDBYTESINTERVAL", fpOwner.SendBytesInterval()));
  } catch (...) {
    // What the text set up to the refused value stays, and the port gets it all the same.
    recusa = std::current_exception();
  }
  // Cleared before configuring, so the port is configured even after a refused value.
  fsAplicacaoAdiada = false;
  try {
    ConfigurarSerial();
  } catch (...) {
    // The port refused the combination and still runs with the old parameters.
    fsParams = antes;
    if (!recusa) throw;
  }
  if (recusa) std::rethrow_exception(recusa);
}

void TDEDeDeviceSerial::AcharPortasSeriais(std::vector<std::string>& AStringList, int32_t UltimaPorta) {
  GravaLog("AcharPortasSeriais(" + std::to_string(UltimaPorta) + ")");
  // Each found name is moved into the caller's list, after any entries it already holds.
  for (auto& porta : PortasSeriaisPresentes(UltimaPorta, fsRaizes)) AStringList.push_back(std::move(porta));
}

}  // namespace balvira
