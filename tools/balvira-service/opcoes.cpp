/*
 * Parses the service's command line and checks a config.ini without starting anything. LeOpcoes
 * only fills Opcoes from the arguments; VerificaConfig reads the file, collects every problem it
 * finds instead of stopping at the first, and builds a report of where storage, logs, the HTTP
 * interface, readings and posts would go.
 */
#include "opcoes.h"

#include <filesystem>
#include <stdexcept>

#include "scale/DEDeBALModelo.h"
#include "service/laco_balanca.h"
#include "service/webhook.h"
#include "util/config_ini.h"

namespace balvira::service {

const char* const kAjuda =
    "Uso: balvira-service [opções]\n"
    "Lê a balança configurada em config.ini e envia as pesagens à API (WebHook).\n"
    "Roda sempre em primeiro plano; SIGTERM/SIGINT param, SIGHUP recarrega config.ini.\n\n"
    "  --config ARQUIVO     config.ini (padrão: BALVIRA_CONFIG, /etc/balvira/config.ini\n"
    "                       instalado, ou ao lado do programa)\n"
    "  --state-dir PASTA    onde fica outbox.sqlite (padrão: /var/lib/balvira instalado,\n"
    "                       ou ao lado do programa)\n"
    "  --log-dir PASTA      onde ficam os logs (padrão: /var/log/balvira instalado, ou ao\n"
    "                       lado do programa)\n"
    "  --check-config       valida a configuração, mostra o que faria e sai (0 ou 2)\n"
    "  --version            mostra a versão\n"
    "  --help               mostra esta ajuda\n";

Opcoes LeOpcoes(const std::vector<std::string>& args) {
  Opcoes o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it; a missing or empty next
    // argument raises, so "--config" at the end or followed by "" is refused.
    const auto valor = [&](std::string& destino) {
      if (i + 1 >= args.size() || args[i + 1].empty()) throw std::invalid_argument(a + " precisa de um valor");
      destino = args[++i];
    };
    // Only the separate "--name value" form is read; "--config=x" falls to the unknown-option
    // branch. A repeated option overwrites the earlier value.
    if (a == "--config")
      valor(o.Config);
    else if (a == "--state-dir")
      valor(o.PastaEstado);
    else if (a == "--log-dir")
      valor(o.PastaLogs);
    else if (a == "--check-config")
      o.VerificaConfig = true;
    else if (a == "--version")
      o.Versao = true;
    else if (a == "--help" || a == "-h")
      o.Ajuda = true;
    else
      throw std::invalid_argument("opção desconhecida: " + a);
  }
  return o;
}

namespace {

const char* NomeFonte(FonteLeitura f) {
  switch (f) {
    case FonteLeitura::Manual: return "leitura pelo serviço (MonitorarBalancaManual)";
    case FonteLeitura::Monitoramento: return "monitoramento da balança (MonitorarBalanca)";
    case FonteLeitura::SobDemanda: return "sem envio automático; leitura só por GET /peso";
  }
  // Reached only for a value outside the three enumerators, which gets an empty description.
  return "";
}

std::string Autoridades() {
  const auto autoridade = CertificadosDoAmbiente();
  // Shows the file and the variable it came from when the environment names one, otherwise the
  // system's certificates.
  return autoridade ? autoridade->Arquivo + " (" + autoridade->Variavel + ")" : "os do sistema";
}

bool UrlAceita(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

}  // namespace

Verificacao VerificaConfig(const std::string& config, const std::string& pastaEstado, const std::string& pastaLogs) {
  Verificacao v;
  std::error_code ec;
  // A missing file is listed, but the check goes on and still reads the configuration with
  // LerConfig.
  if (!std::filesystem::is_regular_file(config, ec)) v.Problemas.push_back("config.ini não encontrado: " + config);
  const ConfigBalvira c = LerConfig(config);
  const auto modelo = ModeloPorNumero(c.Modelo);
  if (!modelo) v.Problemas.push_back("Modelo fora da lista: " + std::to_string(c.Modelo));
  // Accepted ranges: Parity 0–4, StopBits 0–2, HandShake 0–3, service port 1–65535; each value
  // outside is reported with its number.
  if (c.Parity < 0 || c.Parity > 4) v.Problemas.push_back("Parity inválido: " + std::to_string(c.Parity));
  if (c.StopBits < 0 || c.StopBits > 2) v.Problemas.push_back("StopBits inválido: " + std::to_string(c.StopBits));
  if (c.HandShake < 0 || c.HandShake > 3) v.Problemas.push_back("HandShake inválido: " + std::to_string(c.HandShake));
  if (c.PortaServico < 1 || c.PortaServico > 65535)
    v.Problemas.push_back("Porta do serviço inválida: " + std::to_string(c.PortaServico));
  // An empty URL is not listed as a problem.
  if (!c.URL.empty() && !UrlAceita(c.URL)) v.Problemas.push_back("URL deve começar com http:// ou https://: " + c.URL);
  const std::string peso = JuntaUrl(c.URL, c.EndpointEnvioPeso);
  const std::string status = JuntaUrl(c.URL, c.EndpointEnvioStatus);
  // pastaEstado is joined to "outbox.sqlite" with no separator added; the token is shown as "***"
  // whenever it is set.
  v.Relato = "config.ini: " + config + "\n" +
             "armazenamento: " + pastaEstado + "outbox.sqlite\n" +
             "logs: " + pastaLogs + (c.AtivarLog ? "" : " (AtivarLog=N: só avisos e erros, na saída de erro)") + "\n" +
             "interface HTTP: 127.0.0.1 e ::1, porta " + std::to_string(c.PortaServico) + "\n" +
             "balança: " + std::string(modelo ? InformacaoModelo(*modelo).Nome : "?") + " em " +
             (c.Porta.empty() ? "(sem porta)" : c.Porta) + "\n" +
             "fonte das leituras: " + NomeFonte(FonteDe(c)) + "\n" +
             "pesos para: " + (peso.empty() ? "(não enviados: URL ou EndpointEnvioPeso vazio)" : peso) + "\n" +
             "status para: " + (status.empty() ? "(não enviados: EndpointEnvioStatus vazio)" : status) + "\n" +
             "token: " + (c.Token.empty() ? "(nenhum)" : "***") + "\n" +
             "certificados https: " + Autoridades() + "\n" +
             "CaracterTerminator=" + c.CaracterTerminator +
             ": não usado nesta versão (a camada da balança lê respostas inteiras)\n";
  // Callers exit 0 only when Problemas is empty; the report is printed either way.
  return v;
}

}  // namespace balvira::service
