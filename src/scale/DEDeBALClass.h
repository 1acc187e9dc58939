#pragma once
// The driver base every scale model derives from, and itself the driver of the generic model.
// It owns the cycle all scales share: ask for a weight, read the answer through the scale
// component's device, log both directions, turn the answer into a weight in kilograms or a
// status code (util/weight.h), and keep the last answer and the last weight. Model drivers
// replace single steps: the request, the read, the interpretation or the whole weight read.
// A driver never opens a port of its own; it borrows the component's device.

#include <cstdint>
#include <functional>
#include <string>

#include "util/bytes.h"
#include "util/currency.h"

namespace balvira {

class TDEDeBAL;
class TDEDeDevice;

// The driver log hook: the line (8-bit, in the system code page, answer bytes as read) and
// Tratado, false on entry; true tells the driver the line was handled and must not go to
// the log file.
using TDEDeGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

class TDEDeBALClass {
 public:
  // Takes the component's device and puts the serial parameters back to their defaults, so
  // whoever sets them does so after choosing the model.
  explicit TDEDeBALClass(TDEDeBAL& AOwner);
  // Forgets the device; neither deactivates nor closes it.
  virtual ~TDEDeBALClass();
  TDEDeBALClass(const TDEDeBALClass&) = delete;
  TDEDeBALClass& operator=(const TDEDeBALClass&) = delete;

  const std::string& ModeloStr() const { return fpModeloStr; }
  bool Ativo() const { return fAtivo; }
  void SetAtivo(bool value) { value ? Ativar() : Desativar(); }
  const std::string& ArqLOG() const { return fArqLOG; }
  void SetArqLOG(const std::string& value) { fArqLOG = value; }
  const TDEDeGravarLog& OnGravarLog() const { return fOnGravarLog; }
  void SetOnGravarLog(TDEDeGravarLog value) { fOnGravarLog = std::move(value); }
  // The weight field of the generic interpretation: 1-based first position and length.
  int32_t PosIni() const { return fPosIni; }
  void SetPosIni(int32_t value) { fPosIni = value; }
  int32_t PosFim() const { return fPosFim; }
  void SetPosFim(int32_t value) { fPosFim = value; }
  const ByteString& UltimaResposta() const { return fpUltimaResposta; }
  double UltimoPesoLido() const { return fpUltimoPesoLido; }
  // Why the last read gave kPesoErroLeitura (the device's or the interpretation's message);
  // empty after a read without error and when the time-out passed without an answer.
  const std::string& UltimoErro() const { return fpUltimoErro; }

  // Logs the activation banner, then opens the device unless its port name is empty; a
  // device error leaves the driver inactive. Both do nothing when already in that state.
  virtual void Ativar();
  virtual void Desativar();
  // Logs the request, empties the device input and sends ENQ.
  virtual void SolicitarPeso();
  // One read with the time-out and its interpretation. Errors of the device or the answer
  // become kPesoErroLeitura; only a log hook's own error leaves, from the summary line.
  virtual void LeSerial(int32_t MillisecTimeOut);
  // A complete weight read: the wait loop for the model named "Generica", otherwise request,
  // 200 ms pause and one read. Returns UltimoPesoLido.
  virtual double LePeso(int32_t MillisecTimeOut);
  // One answer to a weight or status code, from PosIni and PosFim; changes nothing.
  virtual double InterpretarRepostaPeso(const ByteString& aResposta);
  // Refused here with "Modelo <name> não possui essa funcionalidade".
  virtual bool EnviarPrecoKg(Currency aValor, int32_t aMillisecTimeOut);

  // One driver log line: translated when asked (otherwise its bytes below 0x20 are, so that
  // an answer cannot start lines of its own), offered to the hook, and unless the hook
  // handled it appended to ArqLOG, with "-- dd/mm hh:nn:ss:zzz - " before it when asked.
  void GravaLog(const ByteString& texto, bool traduz = false, bool adicionaHora = true);

 protected:
  // Request (when `reenviar`) and read again while the scale reports an unstable weight,
  // until `T` ms have passed. Each read may wait at least 1000 ms. With T <= 0 nothing is
  // sent or read and the result is kPesoInstavel.
  virtual double EsperarPesoEstavel(int32_t T, bool reenviar);

  TDEDeDevice& Device() const { return fpDevice; }

  // Steps shared by the reads of the model drivers.
  // Empties the last answer and weight, reads once, logs the answer and interprets it; any
  // error sets kPesoErroLeitura.
  void LeEInterpreta(int32_t MillisecTimeOut);
  // "              UltimoPesoLido: <weight> - Resposta: <answer>".
  ByteString LinhaResumo() const;
  // " - hh:nn:ss:zzz" + `rotulo` + `bytes`, e.g. rotulo " TX -> ".
  void GravaLinhaHora(const char* rotulo, const ByteString& bytes = {});
  // The fixed pause between a request and its answer.
  static void PausaAposPedido();

  bool fAtivo = false;
  TDEDeGravarLog fOnGravarLog;
  std::string fArqLOG;
  int32_t fPosIni = 0;
  int32_t fPosFim = 0;
  TDEDeDevice& fpDevice;
  std::string fpModeloStr = "Generica";
  double fpUltimoPesoLido = 0;
  ByteString fpUltimaResposta;
  std::string fpUltimoErro;

 private:
  ByteString BannerAtivacao() const;
  // GravaLog's delivery of a line as it is: for the driver's own text only.
  void EntregaLinhaLog(ByteString linha, bool traduz, bool adicionaHora);
};

}  // namespace balvira
