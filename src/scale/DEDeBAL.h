#pragma once
// The scale component: the one object through which the rest of Balvira uses a scale. It owns
// the device, the monitoring timer and exactly one driver, the one of the selected model. It
// activates and deactivates the scale, reads a weight on demand, monitors a scale that sends
// weights by itself (each tick reads only when bytes are waiting), passes a price per
// kilogram to scales that take one, and reports every read through OnLePeso.
//
// Errors: a read that fails is a status, not an exception: the weight is a negative code
// (-9 a read error; when the device failed, its UltimoErro says why). What cannot go on raises: activating
// a port that does not open, a device lost while sending a request, a monitoring tick that
// finds the link gone (the tick raises and monitoring stops), invalid settings.
// Ownership: the component owns the device, the timer and the driver; the driver reaches the
// device through the component and is replaced when the model changes. OnLePeso is the
// caller's and may change the component while it runs.
// Threads: single-threaded: the timer's ticks come on the thread that uses the component.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scale/DEDeBALClass.h"
#include "scale/DEDeBALModelo.h"
#include "scale/monitor_timer.h"
#include "util/bytes.h"
#include "util/currency.h"

namespace balvira {

class TDEDeDevice;

// The weight event: the last weight or status code and the last raw answer.
using TDEDeBALLePeso = std::function<void(double Peso, const ByteString& Resposta)>;

class TDEDeBAL {
 public:
  // Port "COM1", device time-out 1 s, the generic driver, interval 200 ms, inactive; the
  // timer (required) is kept stopped until monitoring applies.
  explicit TDEDeBAL(std::unique_ptr<IMonitorTimer> timer);
  // Deactivates, then frees the timer, the driver and the device, in that order.
  virtual ~TDEDeBAL();
  TDEDeBAL(const TDEDeBAL&) = delete;
  TDEDeBAL& operator=(const TDEDeBAL&) = delete;

  // Changing the model replaces the driver (which resets the device's serial parameters, so
  // set them after the model) and carries PosIni, PosFim, ArqLOG and OnGravarLog over.
  // Refused while active with "Não é possível mudar o Modelo com DEDeBAL Ativo"; the same
  // model is no change and is accepted in any state.
  TDEDeBALModelo Modelo() const { return fsModelo; }
  void SetModelo(TDEDeBALModelo value);
  std::string ModeloStr() const { return fsBAL->ModeloStr(); }

  const std::string& Porta() const;
  void SetPorta(const std::string& value);

  // Monitoring: the timer runs exactly when monitoring is wanted, the component is active
  // and the interval is greater than 0.
  int32_t Intervalo() const { return fsIntervalo; }
  void SetIntervalo(int32_t value);
  bool MonitorarBalanca() const { return fsMonitorarBalanca; }
  void SetMonitorarBalanca(bool value);

  // The driver's settings. Getters that reach into the driver return copies: a model change
  // replaces the driver.
  std::string ArqLOG() const { return fsBAL->ArqLOG(); }
  void SetArqLOG(const std::string& value) { fsBAL->SetArqLOG(value); }
  TDEDeGravarLog OnGravarLog() const { return fsBAL->OnGravarLog(); }
  void SetOnGravarLog(TDEDeGravarLog value) { fsBAL->SetOnGravarLog(std::move(value)); }
  int32_t PosIni() const { return fsBAL->PosIni(); }
  void SetPosIni(int32_t value) { fsBAL->SetPosIni(value); }
  int32_t PosFim() const { return fsBAL->PosFim(); }
  void SetPosFim(int32_t value) { fsBAL->SetPosFim(value); }

  const TDEDeBALLePeso& OnLePeso() const { return fsOnLePeso; }
  void SetOnLePeso(TDEDeBALLePeso value) { fsOnLePeso = std::move(value); }

  double UltimoPesoLido() const { return fsBAL->UltimoPesoLido(); }
  ByteString UltimaResposta() const { return fsBAL->UltimaResposta(); }
  std::string UltimoErroDeLeitura() const { return fsBAL->UltimoErro(); }

  TDEDeDevice& Device() { return *fsDevice; }
  // The current driver; replaced when the model changes.
  TDEDeBALClass& BAL() { return *fsBAL; }
  IMonitorTimer& Timer() { return *fsTimer; }

  bool Ativo() const { return fsAtivo; }
  void SetAtivo(bool value) { value ? Ativar() : Desativar(); }
  // Activates driver and device (an error leaves the component inactive) and starts the
  // timer when monitoring applies. Both do nothing when already in that state.
  void Ativar();
  void Desativar();

  // One weight read with the event. An inactive component is activated for the read and
  // deactivated again; the timer is off during the read and the previous monitoring wish is
  // restored afterwards, also when the read raises.
  double LePeso(int32_t MillisecTimeOut);
  // Sends a price per kilogram; raises for models without one. An inactive component is
  // activated for the call and deactivated again. Raises no weight event.
  bool EnviarPrecoKg(Currency aValor, int32_t aMillisecTimeOut);
  void SolicitarPeso() { fsBAL->SolicitarPeso(); }
  virtual double InterpretarRepostaPeso(const ByteString& aResposta);

 protected:
  // One tick: stops the timer, reads (500 ms) and raises the event only when the device is
  // active and has bytes waiting, then applies the monitoring rule again. When the tick
  // raises, the timer stays stopped.
  virtual void MonitorarTimer();

 private:
  void AplicaRegraDoTimer();
  void Restaura(bool ativo, bool monitorar);
  void AvisaLeitura();

  std::unique_ptr<TDEDeDevice> fsDevice;
  std::unique_ptr<IMonitorTimer> fsTimer;
  bool fsAtivo = false;
  TDEDeBALModelo fsModelo = TDEDeBALModelo::balNenhum;
  std::unique_ptr<TDEDeBALClass> fsBAL;
  TDEDeBALLePeso fsOnLePeso;
  bool fsMonitorarBalanca = false;
  int32_t fsIntervalo = 200;
};

}  // namespace balvira
