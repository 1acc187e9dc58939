#pragma once
// The back-end base of the device facade, and itself the back end of "no device": it accepts
// every call, sends nothing and reads nothing. Every back end belongs to one facade and logs
// through it.

#include <concepts>
#include <cstdint>
#include <exception>
#include <string>

#include "util/bytes.h"
#include "util/errors.h"

namespace balvira {

class TDEDeDevice;

class TDEDeDeviceClass {
 public:
  // Refuses a missing owner with "Dono de TDEDeDeviceClass deve ser TDEDeDevice".
  explicit TDEDeDeviceClass(TDEDeDevice* AOwner);
  virtual ~TDEDeDeviceClass() = default;
  TDEDeDeviceClass(const TDEDeDeviceClass&) = delete;
  TDEDeDeviceClass& operator=(const TDEDeDeviceClass&) = delete;

  // The name the log lines give this back end.
  virtual const char* ClassName() const { return "TDEDeDeviceClass"; }

  virtual int32_t GetMaxSendBandwidth();       // 0
  virtual int32_t GetTimeOutMilissegundos();   // 100
  virtual void SetMaxSendBandwidth(int32_t);   // ignored
  virtual void SetTimeOutMilissegundos(int32_t);  // ignored
  virtual bool PedirPermissoes();              // true
  // Logs "   <ClassName>.Conectar(<porta>, <ms>)" and keeps the port name.
  virtual void Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos);
  // Logs "   <ClassName>.Desconectar(True|False)".
  virtual void Desconectar(bool IgnorarErros);
  virtual bool EmLinha(int32_t ATimeOutMilissegundos);  // true
  virtual int32_t BytesParaLer();                       // 0
  virtual void EnviaString(const ByteString& AString);  // nothing
  virtual void EnviaByte(uint8_t AByte);                // EnviaString of the one byte
  virtual ByteString LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes,
                              const ByteString& Terminador);  // empty
  virtual uint8_t LeByte(int32_t ATimeOutMilissegundos);      // first byte of LeString, or 0
  // Reads and discards until a 100 ms read comes back empty, or until the facade's time-out
  // has passed: a device that never pauses must not hold the caller for ever.
  virtual void Limpar();

  void GravaLog(const ByteString& AString, bool Traduz = false);
  // Writes "ClassName: message" to the device log and raises `E` (pass the object itself,
  // not a base-class reference, or its type is cut down to the reference's).
  template <std::derived_from<EDEDeException> E>
  [[noreturn]] void DoException(const E& e) {
    GravaErro(e);
    throw e;
  }

  const std::string& Porta() const { return fpPorta; }
  TDEDeDevice& Owner() const { return fpOwner; }

 protected:
  // Writes "ClassName: message" for an error raised elsewhere that passes through here.
  void GravaErro(const std::exception& e);
  // Runs `f`; an error it raises is logged and passes on unchanged. For calls into the port
  // objects, whose errors reach the caller as they are.
  template <typename F>
  decltype(auto) RegistraErros(F&& f) {
    try {
      return f();
    } catch (const std::exception& e) {
      GravaErro(e);
      throw;
    }
  }

  // Reading over a port object of the io layer (the serial port, the socket), which the back
  // ends that own one share: NumBytes of 1 or more reads that many bytes, else a terminator
  // reads up to it, else a packet; a byte; a purge. The port's errors are logged and pass on.
  template <typename Porta>
  ByteString LeDaPorta(Porta& porta, int32_t ATimeOutMilissegundos, int32_t NumBytes, const ByteString& Terminador) {
    return RegistraErros([&] {
      if (NumBytes >= 1) return porta.RecvBufferStr(NumBytes, ATimeOutMilissegundos);
      if (!Terminador.empty()) return porta.RecvTerminated(ATimeOutMilissegundos, Terminador);
      return porta.RecvPacket(ATimeOutMilissegundos);
    });
  }
  template <typename Porta>
  uint8_t LeByteDaPorta(Porta& porta, int32_t ATimeOutMilissegundos) {
    return RegistraErros([&] { return porta.RecvByte(ATimeOutMilissegundos); });
  }
  template <typename Porta>
  void LimpaPorta(Porta& porta) {
    RegistraErros([&] { porta.Purge(); });
  }

  TDEDeDevice& fpOwner;
  std::string fpPorta;
};

// The class name an error is logged with: ClassName() for the system's own errors.
std::string NomeDaClasse(const std::exception& e);

}  // namespace balvira
