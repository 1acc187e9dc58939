/*
 * Parses the balvira-cli command line into an Argumentos. Positional words give the command and,
 * for command, its self-checkout subcommand. Words starting with -- are looked up in an option
 * table that says whether each option takes a value and which commands allow it; a value comes as
 * --name=value or as the next argument. After the scan, each option is checked against the command
 * and the required ones are demanded, unless --help was given.
 */
#include "argumentos.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "erros_cli.h"

namespace balvira::cli {
namespace {

constexpr std::array<std::string_view, 6> kComandos = {"models", "ports", "read", "price", "command",
                                                       "interpret"};
constexpr std::array<std::string_view, 5> kComandosSelfCheckout = {
    "ativar-tara", "desativar-tara", "zerar", "ligar-display", "desligar-display"};

// The commands that talk to a scale and so take its settings.
constexpr std::string_view kComBalanca = "read price command";

// A known option: whether it takes a value, and the commands that accept it, where "*" means all
// of them.
struct Opcao {
  std::string_view Nome;
  bool ComValor;
  std::string_view Comandos;  // blank-separated
};

// model is also valid for interpret, which takes no other scale setting, so it does not use
// kComBalanca.
constexpr Opcao kOpcoes[] = {
    {"help", false, "*"},
    {"json", false, "read interpret"},
    {"monitor", false, "read"},
    {"count", true, "read"},
    {"price", true, "price"},
    {"hex", true, "interpret"},
    {"pos-ini", true, "read interpret"},
    {"pos-fim", true, "read interpret"},
    {"model", true, "read price command interpret"},
    {"port", true, kComBalanca},
    {"baud", true, kComBalanca},
    {"data", true, kComBalanca},
    {"parity", true, kComBalanca},
    {"stop", true, kComBalanca},
    {"handshake", true, kComBalanca},
    {"timeout", true, "read price"},
    {"config", true, kComBalanca},
    {"log", true, kComBalanca},
    {"device-log", true, kComBalanca},
    {"decimal-separator", true, "*"},
};

const Opcao* AchaOpcao(std::string_view nome) {
  for (const auto& o : kOpcoes)
    if (o.Nome == nome) return &o;
  return nullptr;
}

bool ComandoAceita(const Opcao& opcao, std::string_view comando) {
  // "*" is compared whole and is never split as a list.
  if (opcao.Comandos == "*") return true;
  std::string_view resto = opcao.Comandos;
  while (!resto.empty()) {
    // find gives npos for the last word, and min clips it to the size, so the last word is
    // compared too.
    const size_t fim = std::min(resto.find(' '), resto.size());
    if (resto.substr(0, fim) == comando) return true;
    // Skips the word and its blank; on the last word, min keeps remove_prefix within bounds, which
    // empties resto and ends the loop. For "read price" and price, read fails first and then price
    // matches.
    resto.remove_prefix(std::min(fim + 1, resto.size()));
  }
  return false;
}

template <size_t N>
bool UmDe(const std::array<std::string_view, N>& lista, std::string_view valor) {
  return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

struct OpcaoLida {
  const Opcao* opcao;
  std::string valor;
};

// Runs only after the whole scan, because an option may come before the command word, as in --json
// read.
void ConfereOpcoes(const Argumentos& a, const std::vector<OpcaoLida>& lidas) {
  for (const auto& l : lidas)
    if (!ComandoAceita(*l.opcao, a.Comando))
      throw ErroDeUso("a opção --" + std::string(l.opcao->Nome) + " não vale para o comando " + a.Comando);
}

void ConfereObrigatorias(const Argumentos& a) {
  auto exige = [&a](const char* nome) {
    if (!a.Valor(nome)) throw ErroDeUso("o comando " + a.Comando + " precisa de --" + nome);
  };
  if (a.Comando == "price") exige("price");
  if (a.Comando == "interpret") {
    exige("model");
    exige("hex");
  }
  if (a.Comando == "command") {
    if (a.Subcomando.empty())
      throw ErroDeUso("o comando command precisa de ativar-tara, desativar-tara, zerar, ligar-display ou desligar-display");
  }
  // --count without --monitor is refused even for read.
  if (a.Valor("count") && !a.Monitorar) throw ErroDeUso("--count só vale com --monitor");
}

void GuardaPosicional(Argumentos& a, const std::string& arg) {
  // The first positional word is the command. A second one is taken only as the subcommand of
  // command, and any further word is an error.
  if (a.Comando.empty()) {
    if (!UmDe(kComandos, arg)) throw ErroDeUso("comando desconhecido: " + arg);
    a.Comando = arg;
  } else if (a.Comando == "command" && a.Subcomando.empty()) {
    if (!UmDe(kComandosSelfCheckout, arg)) throw ErroDeUso("comando de self-checkout desconhecido: " + arg);
    a.Subcomando = arg;
  } else {
    throw ErroDeUso("argumento inesperado: " + arg);
  }
}

}  // namespace

// Flags without a value are never stored in Valores, so Valor gives nullopt for --json and the
// like. An option given twice keeps its last value.
std::optional<std::string> Argumentos::Valor(const std::string& nome) const {
  const auto it = Valores.find(nome);
  if (it == Valores.end()) return std::nullopt;
  return it->second;
}

Argumentos LeArgumentos(const std::vector<std::string>& args) {
  Argumentos a;
  std::vector<OpcaoLida> lidas;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Words not starting with --, and a bare "--", are treated as positional.
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      GuardaPosicional(a, arg);
      continue;
    }
    const size_t igual = arg.find('=');
    // The name ends at the first '=': in --baud=9600, igual is 6 and substr(2, 4) gives baud.
    const std::string nome = arg.substr(2, igual == std::string::npos ? std::string::npos : igual - 2);
    const Opcao* opcao = AchaOpcao(nome);
    if (opcao == nullptr) throw ErroDeUso("opção desconhecida: --" + nome);
    std::string valor;
    if (opcao->ComValor) {
      // An inline value wins. Otherwise the next argument is taken as the value even when it
      // starts with --, so --port --baud sets the port to "--baud".
      if (igual != std::string::npos)
        valor = arg.substr(igual + 1);
      else if (i + 1 < args.size())
        valor = args[++i];
      else
        throw ErroDeUso("a opção --" + nome + " precisa de um valor");
      a.Valores[nome] = valor;
    } else if (igual != std::string::npos) {
      throw ErroDeUso("a opção --" + nome + " não leva valor");
    }
    if (nome == "help") a.Ajuda = true;
    if (nome == "json") a.Json = true;
    if (nome == "monitor") a.Monitorar = true;
    // Flags are recorded too, so that ConfereOpcoes checks them against the command.
    lidas.push_back({opcao, valor});
  }
  // --help skips every later check, even the one for a missing command.
  if (a.Ajuda) return a;
  if (a.Comando.empty()) throw ErroDeUso("falta o comando");
  ConfereOpcoes(a, lidas);
  ConfereObrigatorias(a);
  return a;
}

std::string TextoDeUso() {
  return R"(Uso: balvira-cli <comando> [opções]

Comandos:
  models                      os modelos de balança: número, membro e nome do modelo
  ports                       a busca de portas da página de teste, uma porta por linha
  read [--monitor [--count N]]
                              lê um peso como "Ler Peso"; com --monitor, mostra cada peso
                              que a balança envia sozinha até SIGINT/SIGTERM ou N pesos
  price --price TEXTO         envia o Preço/Kg
  command ativar-tara|desativar-tara|zerar|ligar-display|desligar-display
                              envia o comando de self-checkout de mesmo nome
  interpret --model M --hex HEX [--pos-ini N --pos-fim N]
                              o que o driver do modelo faz de uma resposta capturada

Ajustes da balança (read, price, command); os padrões vêm da seção Balanca do
config.ini de --config ou, sem ela, do config.ini ao lado do programa, se houver:
  --model NOME|NÚMERO         membro (balFilizola) ou número (1) do modelo
  --port PORTA                COM1, /dev/ttyUSB0, ...
  --baud N  --data N
  --parity none|odd|even|mark|space
  --stop 1|1.5|2
  --handshake none|xonxoff|rtscts|dtrdsr
  --timeout MS                tempo de espera da leitura e do Preço/Kg (padrão: TimeOutLePeso)
  --config ARQUIVO            o config.ini dos padrões
  --log ARQUIVO               log do driver
  --device-log ARQUIVO        log do dispositivo

Gerais:
  --json                      um objeto JSON por peso (read, interpret)
  --decimal-separator ,|.     separador decimal (padrão: o da localidade)
  --help                      este texto

Saída: 0 peso maior que 0 lido (com --monitor: o último peso mostrado), 1 código de
status, 2 erro de uso ou de configuração, 3 o dispositivo não pôde ser ativado ou falhou.
)";
}

}  // namespace balvira::cli
