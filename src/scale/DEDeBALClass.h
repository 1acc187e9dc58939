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
#include <string_view>

#include "scale/quadro_balanca.h"
#include "util/bytes.h"
#include "util/currency.h"

namespace balvira {

class TDEDeBAL;
class TDEDeDevice;

// The driver log hook: the line (8-bit, in the system code page, answer bytes as read) and
// Tratado, false on entry; true tells the driver the line was handled and must not go to
// the log file.
using TDEDeGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// The usual pause between a request and the read of its answer.
inline constexpr int32_t kPausaAposPedidoMs = 200;

// How a complete weight read waits for a stable weight.
enum class EsperaEstavel {
  Nao,      // one request, the pause, one read
  Pedindo,  // request and read again while unstable, up to the time-out
  Ouvindo,  // read again while unstable without asking, up to the time-out
};

// What drivers differ in by data alone; the base reads it, so a driver overrides a step only
// where its scale needs code.
struct PerfilBalanca {
  std::string_view Pedido{&ENQ, 1};  // empty: the scale sends by itself, nothing is sent
  bool LimpaAntesDoPedido = true;    // empty the device input before the request
  bool RegistraPedido = true;        // log the request as " TX -> "
  int32_t PausaAposPedidoMs = kPausaAposPedidoMs; // between the request and the read of a single read
  EsperaEstavel Espera = EsperaEstavel::Nao;
  QuadroBalanca Quadro = {};         // how an answer starts and ends; none: read as it comes
};

// The generic model's: ENQ, and asked again while the weight is unstable.
inline constexpr PerfilBalanca kPerfilGenerico{.Espera = EsperaEstavel::Pedindo};

class TDEDeBALClass {
 public:
  // Takes the component's device and puts the serial parameters back to their defaults, so
  // whoever sets them does so after choosing the model.
  explicit TDEDeBALClass(TDEDeBAL& AOwner, const PerfilBalanca& perfil = kPerfilGenerico);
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
  // What this model asks and how it waits; a simulated scale answers the same request.
  const PerfilBalanca& Perfil() const { return fpPerfil; }
  double UltimoPesoLido() const { return fpUltimoPesoLido; }

  // Logs the activation banner, then opens the device unless its port name is empty; a
  // device error leaves the driver inactive. Both do nothing when already in that state.
  virtual void Ativar();
  virtual void Desativar();
  // Sends the profile's request: logged, after emptying the device input, as it says.
  virtual void SolicitarPeso();
  // One read with the time-out and its interpretation. Errors of the device or the answer
  // become kPesoErroLeitura; only a log hook's own error leaves, from the summary line.
  virtual void LeSerial(int32_t MillisecTimeOut);
  // A complete weight read as the profile's Espera says. Returns UltimoPesoLido.
  virtual double LePeso(int32_t MillisecTimeOut);
  // One answer to a weight or status code, from PosIni and PosFim; changes nothing.
  virtual double InterpretarRepostaPeso(const ByteString& aResposta);
  // Refused here with "Modelo <name> não possui essa funcionalidade".
  virtual bool EnviarPrecoKg(Currency aValor, int32_t aMillisecTimeOut);

  // One driver log line: translated when asked, offered to the hook, and unless the hook
  // handled it appended to ArqLOG, with "-- dd/mm hh:nn:ss:zzz - " before it when asked.
  void GravaLog(const ByteString& texto, bool traduz = false, bool adicionaHora = true);

 protected:
  // Request (when `reenviar`) and read again while the scale reports an unstable weight,
  // until `T` ms have passed. Each read may wait at least 1000 ms. With T <= 0 nothing is
  // sent or read and the result is kPesoInstavel.
  virtual double EsperarPesoEstavel(int32_t T, bool reenviar);

  TDEDeDevice& Device() const { return fpDevice; }

  // Steps shared by the reads of the model drivers.
  // One whole answer of the profile's Quadro: the bytes kept from the last read and what
  // arrives, until an answer is whole (the last one when several are) or `MillisecTimeOut`
  // has passed, which raises as a time-out of the device does. Without a Quadro, what one
  // device read brings.
  ByteString LeResposta(int32_t MillisecTimeOut);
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
  PerfilBalanca fpPerfil;
  ByteString fpPendente;  // bytes after the last whole answer, for the next read
  std::string fpModeloStr = "Generica";
  double fpUltimoPesoLido = 0;
  ByteString fpUltimaResposta;

 private:
  ByteString BannerAtivacao() const;
};

}  // namespace balvira
