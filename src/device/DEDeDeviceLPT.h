#pragma once
// The write-only back end for parallel ports (LPT names, /dev/lp and /dev/parport nodes)
// and output files ("FILE:" + a path, names ending in ".TXT", other paths). Every send opens
// the output, writes and closes it again, so a printer port is free between jobs and a file
// always holds whole sends. Activation checks the output once; for a file it first deletes
// an old regular file (a device node, a pipe or a link is never deleted), so later sends
// append to a fresh one. Reading keeps the base behaviour: nothing to read.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device/DEDeDeviceClass.h"
#include "device/lpt_output.h"
#include "util/errors.h"

namespace balvira {

// The output could not be opened or written (the file layer's error).
class EInOutError : public EDEDeException {
 public:
  using EDEDeException::EDEDeException;
  const char* ClassName() const override { return "EInOutError"; }
};

// The same in stream mode: the file could not be opened...
class EFOpenError : public EDEDeException {
 public:
  using EDEDeException::EDEDeException;
  const char* ClassName() const override { return "EFOpenError"; }
};

// ...or written.
class EWriteError : public EDEDeException {
 public:
  using EDEDeException::EDEDeException;
  const char* ClassName() const override { return "EWriteError"; }
};

class TDEDeDeviceLPT final : public TDEDeDeviceClass {
 public:
  explicit TDEDeDeviceLPT(TDEDeDevice* AOwner);
  ~TDEDeDeviceLPT() override;

  const char* ClassName() const override { return "TDEDeDeviceLPT"; }

  // Logs the output name, deletes an old output file (dtFile) and opens and closes the
  // output once; a failure raises "<ErrorClass>: <message>".
  void Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) override;
  void Desconectar(bool IgnorarErros) override;
  // With the worker thread when UsarThread, else EnviarStringNormal.
  void EnviaString(const ByteString& AString) override;

  // Opens the output (appending to an existing file for dtFile, else creating it), writes
  // in chunks of the facade's SendBytesCount (all at once when it is 0 or less) pausing
  // SendBytesInterval ms after each, and closes it, also on failure. A write that makes no
  // progress for the facade's TimeOutMilissegundos fails. Errors: EInOutError (EFOpenError
  // or EWriteError in stream mode).
  void EnviarStringNormal(const ByteString& AString);

  bool UsarThread() const { return fsUsarThread; }
  void SetUsarThread(bool value) { fsUsarThread = value; }
  bool UsarStream() const { return fsUsarStream; }
  void SetUsarStream(bool value) { fsUsarStream = value; }

  // The port name without a leading "FILE:" (any letter case).
  static std::string NomeArq(const std::string& APorta);

 private:
  friend class TDEDeThreadEnviaLPT;
  // EnviarStringNormal without writing its error to the log.
  void Envia(const ByteString& AString);
  void EnviaComThread(const ByteString& AString);
  [[noreturn]] void FalhaDaSaida(const EFalhaSaidaLPT& falha);
  void FechaSaida();

  bool fsUsarStream = false;
  bool fsUsarThread = false;
  // The open output, in either mode; open only inside a send.
  std::unique_ptr<TSaidaLPT> fsSaida;
};

// Sends a text in pieces of 256 bytes on a thread of its own, counting its progress, while
// the caller waits. An error of the worker is kept for the caller to raise.
class TDEDeThreadEnviaLPT {
 public:
  // Starts at once. An owner that is not a TDEDeDeviceLPT is refused with "Uso Inválido da
  // TDEDeThreadEnviaLPT".
  TDEDeThreadEnviaLPT(TDEDeDeviceClass* AOwner, ByteString ATextoAEnviar);
  ~TDEDeThreadEnviaLPT();  // Terminate, then WaitFor
  TDEDeThreadEnviaLPT(const TDEDeThreadEnviaLPT&) = delete;
  TDEDeThreadEnviaLPT& operator=(const TDEDeThreadEnviaLPT&) = delete;

  // 256 for each piece written, the last one too.
  int32_t BytesSent() const { return fsBytesSent.load(); }
  bool Finished() const;
  // Waits up to `ms` for the worker to finish; whether it has.
  bool EsperaTerminar(int32_t ms);
  // The worker stops after the piece it is writing.
  void Terminate() { fsTerminated.store(true); }
  void WaitFor();
  // What the worker raised, once it has finished; null when it did not.
  std::exception_ptr Erro() const;

 private:
  void Execute();

  ByteString fsTextoAEnviar;
  std::atomic<int32_t> fsBytesSent{0};
  TDEDeDeviceLPT* fsOwner;
  std::atomic<bool> fsTerminated{false};
  mutable std::mutex fsTrava;
  std::condition_variable fsTerminou;
  bool fsFinished = false;
  std::exception_ptr fsErro;
  std::thread fsThread;  // last: started once everything above is ready
};

}  // namespace balvira
