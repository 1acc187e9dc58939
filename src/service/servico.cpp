/*
 * Wires the service together. The constructor reads config.ini, opens the outbox and hands
 * callbacks to the scale loop and the HTTP interface; Inicia then starts the loops and the
 * listener. Readings and state changes arrive through AoPesar and AoMudar, which store posts in
 * the outbox and notify entregador_, while HTTP paths go to Rota. Recarrega swaps config_ under
 * trava_ and passes the new values on to the log, the loop and the poster. A port change is only
 * flagged here and carried out later by Manutencao on the main thread, and Para stops everything
 * once.
 */
#include "service/servico.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "scale/leitura_json.h"
#include "scale/pagina_balanca.h"
#include "service/corpos.h"
#include "service/data_hora_iso.h"
#include "service/sistema.h"
#include "util/errors.h"
#include "util/logfile.h"

namespace balvira::service {
namespace {

RespostaInterface Texto(int status, std::string corpo) {
  return {status, "text/plain; charset=utf-8", std::move(corpo) + "\n"};
}

RespostaInterface Json(int status, const nlohmann::ordered_json& j) {
  // With error_handler_t::replace, invalid UTF-8 in strings is replaced instead of making dump
  // throw; ensure_ascii false keeps accented text as UTF-8.
  return {status, "application/json", j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"};
}

// Checked before LerConfig so that a reload with a missing or unopenable file is refused with this
// message; at start-up a missing file only draws a warning in Inicia.
void ConfigLegivel(const std::string& caminho) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(caminho, ec))
    throw EDEDeException("Não foi possível ler " + caminho + ": arquivo não encontrado");
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo) throw EDEDeException("Não foi possível ler " + caminho);
}

Origem OrigemDe(const ConfigBalvira& c) { return {c.IdIntegracao, c.IdBalanca}; }

DestinoWebhook DestinoDe(const ConfigBalvira& c) {
  return {c.URL, c.Token, c.EndpointEnvioPeso, c.EndpointEnvioStatus};
}

}  // namespace

std::string VersaoServico() { return BALVIRA_VERSAO; }

// The Token entry compares values but lists only the key name. If nothing differs, the result is
// "nada".
std::string ChavesAlteradas(const ConfigBalvira& a, const ConfigBalvira& b) {
  const std::vector<std::pair<const char*, bool>> chaves = {
      {"Porta (serviço)", a.PortaServico != b.PortaServico},
      {"AtivarLog", a.AtivarLog != b.AtivarLog},
      {"MonitorarBalancaManual", a.MonitorarBalancaManual != b.MonitorarBalancaManual},
      {"IntervaloLeituraPesoMonitoraManual", a.IntervaloLeituraPesoMonitoraManual != b.IntervaloLeituraPesoMonitoraManual},
      {"IntervaloPosEnvioPesoAPI", a.IntervaloPosEnvioPesoAPI != b.IntervaloPosEnvioPesoAPI},
      {"IntervaloVerificaBalanca", a.IntervaloVerificaBalanca != b.IntervaloVerificaBalanca},
      {"PeriodoArmazenamentoLog", a.PeriodoArmazenamentoLog != b.PeriodoArmazenamentoLog},
      {"IntervaloZeraPesoAnterior", a.IntervaloZeraPesoAnterior != b.IntervaloZeraPesoAnterior},
      {"Modelo", a.Modelo != b.Modelo},
      {"Porta", a.Porta != b.Porta},
      {"BaudRate", a.BaudRate != b.BaudRate},
      {"DataBits", a.DataBits != b.DataBits},
      {"Parity", a.Parity != b.Parity},
      {"StopBits", a.StopBits != b.StopBits},
      {"HandShake", a.HandShake != b.HandShake},
      {"AtivarLogTxt", a.AtivarLogTxt != b.AtivarLogTxt},
      {"MonitorarBalanca", a.MonitorarBalanca != b.MonitorarBalanca},
      {"IdBalanca", a.IdBalanca != b.IdBalanca},
      {"IntervaloMonitorarMs", a.IntervaloMonitorarMs != b.IntervaloMonitorarMs},
      {"QtdTentativasLeituraErro", a.QtdTentativasLeituraErro != b.QtdTentativasLeituraErro},
      {"IntervaloTentativasLeitura", a.IntervaloTentativasLeitura != b.IntervaloTentativasLeitura},
      {"MargemToleranciaPesoKG", a.MargemToleranciaPesoKG != b.MargemToleranciaPesoKG},
      {"PesoMinimoEnvioKG", a.PesoMinimoEnvioKG != b.PesoMinimoEnvioKG},
      {"CompararPesoAnterior", a.CompararPesoAnterior != b.CompararPesoAnterior},
      {"TimeOutLePeso", a.TimeOutLePeso != b.TimeOutLePeso},
      {"QtdConsistirPesoZeroMonitor", a.QtdConsistirPesoZeroMonitor != b.QtdConsistirPesoZeroMonitor},
      {"CaracterTerminator", a.CaracterTerminator != b.CaracterTerminator},
      {"IdIntegracao", a.IdIntegracao != b.IdIntegracao},
      {"URL", a.URL != b.URL},
      {"Token", a.Token != b.Token},
      {"EndpointEnvioPeso", a.EndpointEnvioPeso != b.EndpointEnvioPeso},
      {"EndpointEnvioStatus", a.EndpointEnvioStatus != b.EndpointEnvioStatus},
  };
  std::string lista;
  // Joins the changed names with ", ", with no separator before the first.
  for (const auto& [nome, mudou] : chaves)
    if (mudou) lista += (lista.empty() ? "" : ", ") + std::string(nome);
  return lista.empty() ? "nada" : lista;
}

// Members are built in header declaration order. opcoes_ comes first because config_ and outbox_
// read it, and registro_ and outbox_ come before entregador_, which is built from both.
Servico::Servico(OpcoesServico opcoes)
    : opcoes_(std::move(opcoes)),
      config_(LerConfig(opcoes_.Config)),
      outbox_(opcoes_.PastaEstado + "outbox.sqlite", opcoes_.LimiteOutbox),
      entregador_(outbox_, registro_),
      laco_([this](const Leitura& l, const std::string& m) { AoPesar(l, m); },
            [this](EstadoBalanca e, const std::string& m) { AoMudar(e, m); }),
      http_([this](const std::string& c) { return Rota(c); },
            [this](const std::string& c) {
              // Only /paramupdate can flag a move, and only when the requested port differs from
              // the one listened on; the listener itself is moved later by Manutencao.
              if (c == "/paramupdate" && portaPedida_ != http_.Porta()) moverPorta_ = true;
            }),
      inicio_(std::chrono::steady_clock::now()) {
  // Sets the token mask and log folder before the first line is written.
  AjustaRegistro();
}

Servico::~Servico() { Para(); }

void Servico::AjustaRegistro() {
  registro_.Ajusta({opcoes_.PastaLogs, config_.AtivarLog, config_.PeriodoArmazenamentoLog, config_.Token});
}

void Servico::Inicia() {
  registro_.Info("Iniciando balvira-service " + VersaoServico() + ": config " + opcoes_.Config + ", armazenamento " +
                 outbox_.Arquivo() + ", logs " + opcoes_.PastaLogs);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(opcoes_.Config, ec))
    registro_.Aviso("Arquivo de configuração não encontrado: " + opcoes_.Config + "; usando os padrões");
  if (const auto autoridade = CertificadosDoAmbiente())
    registro_.Info("Certificados https confiáveis: " + autoridade->Arquivo + " (" + autoridade->Variavel + ")");
  // diaDaPoda_ starts empty, so this first call always prunes old logs.
  Manutencao();
  entregador_.Destino(DestinoDe(config_));
  // A refused scale configuration does not stop start-up: it is logged and kept as the last error,
  // and the loop still starts.
  try {
    laco_.Aplica(config_, opcoes_.PastaLogs);
  } catch (const std::exception& e) {
    registro_.Erro(std::string("Configuração da balança recusada: ") + e.what());
    AnotaErro(e.what());
  }
  laco_.Inicia();
  entregador_.Inicia();
  // Set before Escuta so that the HTTP callback compares against the port actually in use.
  portaPedida_ = config_.PortaServico;
  http_.Escuta(static_cast<uint16_t>(config_.PortaServico));
  registro_.Info("Escutando em 127.0.0.1 e ::1, porta " + std::to_string(config_.PortaServico));
}

void Servico::Para() {
  // exchange makes only the first call stop anything, so the destructor's call after an explicit
  // Para does nothing. The listener is stopped first, then the poster, then the loop.
  if (parado_.exchange(true)) return;
  http_.Para();
  entregador_.Para();
  laco_.Para();
  registro_.Info("Parado");
}

void Servico::Recarrega(std::string_view origem) {
  // recarga_ keeps reloads from different sources, such as HTTP or a signal, from interleaving.
  std::lock_guard lock(recarga_);
  NotificaRecarregando();
  try {
    ConfigLegivel(opcoes_.Config);
    const ConfigBalvira novo = LerConfig(opcoes_.Config);
    if (novo.PortaServico < 1 || novo.PortaServico > 65535)
      throw EDEDeException("Porta do serviço inválida: " + std::to_string(novo.PortaServico));
    // The loop is given the new settings before config_ is swapped, so if it refuses them the old
    // settings stay in force everywhere.
    laco_.Aplica(novo, opcoes_.PastaLogs);
    ConfigBalvira antes;
    {
      std::lock_guard l(trava_);
      antes = config_;
      config_ = novo;
    }
    AjustaRegistro();
    entregador_.Destino(DestinoDe(novo));
    // The HTTP callback reads this value after /paramupdate to decide whether to set moverPorta_.
    portaPedida_ = novo.PortaServico;
    registro_.Info("Parâmetros recarregados (" + std::string(origem) + "): " + ChavesAlteradas(antes, novo));
  } catch (const std::exception& e) {
    registro_.Erro("Recarga recusada (" + std::string(origem) + "): " + e.what());
    AnotaErro(e.what());
    NotificaPronto();
    // Ready is announced on the failure path too, then the exception is rethrown so that Rota can
    // answer 500.
    throw;
  }
  NotificaPronto();
}

void Servico::Manutencao() {
  // exchange clears the flag at the moment it reads it. A failed move is only logged, and it is
  // not retried until another reload flags it again.
  if (moverPorta_.exchange(false)) {
    const int32_t porta = portaPedida_;
    try {
      http_.Escuta(static_cast<uint16_t>(porta));
      registro_.Info("Escutando na nova porta " + std::to_string(porta));
    } catch (const std::exception& e) {
      registro_.Erro(e.what());
      AnotaErro(e.what());
    }
  }
  const auto agora = std::chrono::system_clock::now();
  const std::string dia = FormataDataHora("yyyy-mm-dd", DataHoraLocal(agora));
  // Prunes at most once per local day: a new date string triggers it, and the period is read under
  // trava_ because a reload may change it.
  if (dia != diaDaPoda_) {
    diaDaPoda_ = dia;
    int32_t periodo;
    {
      std::lock_guard lock(trava_);
      periodo = config_.PeriodoArmazenamentoLog;
    }
    PodaLogs(opcoes_.PastaLogs, periodo, agora);
  }
}

bool Servico::HoraDeAvisarOVigia(int64_t periodoMs) {
  const int64_t agora = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  const int64_t ultimo = ultimoAvisoAoVigiaMs_;
  // With periodoMs 30000, at least 15000 ms must pass since the last notice. On the first call
  // ultimo is 0, so only this gap and the loops' signs of life decide.
  if (agora - ultimo < periodoMs / 2) return false;
  // A loop's sign of life from before the last notice proves nothing new.
  if (laco_.SinalDeVida() <= ultimo || entregador_.SinalDeVida() <= ultimo) return false;
  ultimoAvisoAoVigiaMs_ = agora;
  return true;
}

void Servico::AnotaErro(const std::string& erro) {
  std::lock_guard lock(trava_);
  // Masked so that /status can never show the token.
  ultimoErro_ = registro_.Mascara(erro);
}

void Servico::AoPesar(const Leitura& leitura, const std::string& modelo) {
  ConfigBalvira c;
  {
    std::lock_guard lock(trava_);
    // A copy taken under the lock gives this callback one consistent set of settings even if a
    // reload swaps config_ meanwhile.
    c = config_;
  }
  const Pesagem pesagem{leitura.Valor, modelo, DataHoraIso(leitura.Quando)};
  try {
    // The body is built inside Aceita once the id and sequence exist. A failure such as a full
    // store is logged and recorded, never raised back into the scale loop.
    const Envio e = outbox_.Aceita(
        "peso", [&](const std::string& id, int64_t seq) { return CorpoPeso(OrigemDe(c), id, seq, pesagem); });
    registro_.Info("Pesagem aceita " + std::to_string(e.Sequencia) + " (" + e.Id + "): " +
                   PesoComTresDecimais(leitura.Valor) + " kg");
    entregador_.Avisa();
  } catch (const std::exception& e) {
    registro_.Erro(std::string("Pesagem recusada: ") + e.what());
    AnotaErro(e.what());
  }
}

void Servico::AoMudar(EstadoBalanca estado, const std::string& mensagem) {
  ConfigBalvira c;
  {
    std::lock_guard lock(trava_);
    c = config_;
  }
  const std::string nome = NomeEstado(estado);
  // Going online is logged as information and every other state as a warning.
  if (estado == EstadoBalanca::online)
    registro_.Info("Balança: " + nome);
  else
    registro_.Aviso("Balança: " + nome + (mensagem.empty() ? "" : ": " + mensagem));
  // The state change is always logged, but a status post is stored only when a status endpoint is
  // configured.
  if (c.EndpointEnvioStatus.empty()) return;
  const MudancaEstado mudanca{nome, mensagem, DataHoraIso(std::chrono::system_clock::now())};
  try {
    outbox_.Aceita("status",
                   [&](const std::string& id, int64_t seq) { return CorpoStatus(OrigemDe(c), id, seq, mudanca); });
    entregador_.Avisa();
  } catch (const std::exception& e) {
    registro_.Erro(std::string("Status recusado: ") + e.what());
    AnotaErro(e.what());
  }
}

RespostaInterface Servico::Rota(const std::string& caminho) {
  if (caminho == "/paramupdate") {
    try {
      Recarrega("/paramupdate");
      return Texto(200, "Parâmetros atualizados");
    } catch (const std::exception& e) {
      return Texto(500, registro_.Mascara(e.what()));
    }
  }
  // StatusJson returns masked text, which is parsed back into JSON for the reply; any unknown path
  // gets 404.
  if (caminho == "/status") return Json(200, nlohmann::ordered_json::parse(StatusJson()));
  if (caminho == "/peso") return Peso();
  return Texto(404, "Não encontrado");
}

RespostaInterface Servico::Peso() {
  try {
    // Reads the scale now; if the read fails, the reply is 409 with the scale's state and the
    // masked reason.
    const Leitura l = laco_.LeAgora();
    return Json(200, ObjetoDoPeso(laco_.Situacao().Modelo, l.Valor, l.Resposta));
  } catch (const std::exception& e) {
    const SituacaoBalanca s = laco_.Situacao();
    return Texto(409, NomeEstado(s.Estado) + ": " + registro_.Mascara(e.what()));
  }
}

std::string Servico::StatusJson() const {
  const SituacaoBalanca s = laco_.Situacao();
  const SituacaoOutbox o = outbox_.Situacao();
  const auto ultima = entregador_.Ultima();
  const auto agora = std::chrono::system_clock::now();
  nlohmann::ordered_json leitura = nullptr;
  if (s.Ultima)
    leitura = {{"valor", s.Ultima->Valor},
               {"status", StatusDoPeso(s.Ultima->Valor)},
               {"resposta", FormatarResposta(s.Ultima->Resposta)},
               {"dataHora", DataHoraIso(s.Ultima->Quando)}};
  nlohmann::ordered_json idade = nullptr;
  // Age in seconds of the oldest pending post; accepted 90500 ms ago gives 90.5.
  if (o.AceitoMaisAntigoMs)
    idade = (std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() -
             *o.AceitoMaisAntigoMs) /
            1000.0;
  std::optional<std::string> erro;
  {
    std::lock_guard lock(trava_);
    erro = ultimoErro_;
  }
  const nlohmann::ordered_json j = {
      {"versao", VersaoServico()},
      {"tempoAtivoSegundos",
       std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio_).count()},
      {"config", opcoes_.Config},
      {"balanca", {{"estado", NomeEstado(s.Estado)}, {"mensagem", s.Mensagem}, {"modelo", s.Modelo}, {"porta", s.Porta}}},
      {"ultimaLeitura", leitura},
      {"outbox",
       {{"pendentes", o.Pendentes},
        {"idadeMaisAntigoSegundos", idade},
        {"rejeitados", o.Rejeitados},
        {"recusados", o.Recusados},
        {"ultimaEntrega", ultima ? nlohmann::ordered_json{{"resultado", ultima->Resultado}, {"dataHora", DataHoraIso(ultima->Quando)}}
                                 : nlohmann::ordered_json(nullptr)}}},
      {"ultimoErro", erro ? nlohmann::ordered_json(*erro) : nlohmann::ordered_json(nullptr)}};
  // The whole text is masked once more, covering every field, including the scale message and the
  // last error.
  return registro_.Mascara(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace balvira::service
