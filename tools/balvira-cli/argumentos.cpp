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

struct Opcao {
  std::string_view Nome;
  bool ComValor;
  std::string_view Comandos;  // blank-separated
  std::string_view Uso;       // the option and its value as the help shows them
  std::string_view Ajuda;
};

constexpr Opcao kOpcoes[] = {
    {"monitor", false, "read", "--monitor", "mostra cada peso que a balança envia sozinha até SIGINT/SIGTERM"},
    {"count", true, "read", "--count N", "com --monitor, termina após N pesos"},
    {"price", true, "price", "--price TEXTO", "o Preço/Kg, entre 0 e 9999,99"},
    {"hex", true, "interpret", "--hex HEX", "a resposta capturada, dois dígitos hexadecimais por byte"},
    {"pos-ini", true, "read interpret", "--pos-ini N", "posição inicial do peso na resposta"},
    {"pos-fim", true, "read interpret", "--pos-fim N", "posição final do peso na resposta"},
    {"model", true, "read price command interpret", "--model MODELO",
     "membro (balFilizola), nome do modelo (Filizola) ou número (1); veja models"},
    {"port", true, kComBalanca, "--port PORTA", "COM1, /dev/ttyUSB0, TCP:host:porta, USB:..., BTH:..."},
    {"baud", true, kComBalanca, "--baud N", "velocidade da porta serial"},
    {"data", true, kComBalanca, "--data N", "bits de dados"},
    {"parity", true, kComBalanca, "--parity none|odd|even|mark|space", "paridade"},
    {"stop", true, kComBalanca, "--stop 1|1.5|2", "stop bits"},
    {"handshake", true, kComBalanca, "--handshake none|xonxoff|rtscts|dtrdsr", "controle de fluxo"},
    {"timeout", true, "read price", "--timeout MS", "tempo de espera da leitura e do Preço/Kg (padrão: TimeOutLePeso)"},
    {"config", true, kComBalanca, "--config ARQUIVO", "o config.ini dos padrões (sem ela: BALVIRA_CONFIG ou o config.ini padrão)"},
    {"log", true, kComBalanca, "--log ARQUIVO", "log do driver"},
    {"device-log", true, kComBalanca, "--device-log ARQUIVO", "log do dispositivo"},
    {"json", false, "read interpret", "--json", "um objeto JSON por peso"},
    {"decimal-separator", true, "*", "--decimal-separator ,|.", "separador decimal (padrão: o da localidade)"},
    {"help", false, "*", "-h, --help", "este texto"},
    {"version", false, "", "--version", "a versão do programa"},
};

struct Comando {
  std::string_view Nome;
  std::string_view Uso;
  std::string_view Ajuda;
};

constexpr Comando kDescricoes[] = {
    {"models", "models", "os modelos de balança: número, membro e nome do modelo (o do driver)"},
    {"ports", "ports", "a busca de portas da página de teste, uma porta por linha"},
    {"read", "read [--monitor [--count N]]",
     "lê um peso como \"Ler Peso\"; com --monitor, mostra cada peso que a balança envia sozinha"},
    {"price", "price --price TEXTO", "envia o Preço/Kg"},
    {"command", "command ativar-tara|desativar-tara|zerar|ligar-display|desligar-display",
     "envia o comando de self-checkout de mesmo nome"},
    {"interpret", "interpret --model MODELO --hex HEX", "o que o driver do modelo faz de uma resposta capturada"},
};

const Opcao* AchaOpcao(std::string_view nome) {
  for (const auto& o : kOpcoes)
    if (o.Nome == nome) return &o;
  return nullptr;
}

bool ComandoAceita(const Opcao& opcao, std::string_view comando) {
  if (opcao.Comandos == "*") return true;
  if (opcao.Nome == "version") return comando.empty();
  std::string_view resto = opcao.Comandos;
  while (!resto.empty()) {
    const size_t fim = std::min(resto.find(' '), resto.size());
    if (resto.substr(0, fim) == comando) return true;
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

void ConfereOpcoes(const Argumentos& a, const std::vector<OpcaoLida>& lidas) {
  for (const auto& l : lidas)
    if (!ComandoAceita(*l.opcao, a.Comando))
      throw ErroDeSintaxe(a.Comando.empty() ? "a opção --" + std::string(l.opcao->Nome) + " vale só sozinha"
                                            : "a opção --" + std::string(l.opcao->Nome) +
                                                  " não vale para o comando " + a.Comando);
}

void ConfereObrigatorias(const Argumentos& a) {
  auto exige = [&a](const char* nome) {
    if (!a.Valor(nome)) throw ErroDeSintaxe("o comando " + a.Comando + " precisa de --" + nome);
  };
  if (a.Comando == "price") exige("price");
  if (a.Comando == "interpret") {
    exige("model");
    exige("hex");
  }
  if (a.Comando == "command") {
    if (a.Subcomando.empty())
      throw ErroDeSintaxe("o comando command precisa de ativar-tara, desativar-tara, zerar, ligar-display ou desligar-display");
  }
  if (a.Valor("count") && !a.Monitorar) throw ErroDeSintaxe("--count só vale com --monitor");
}

void GuardaPosicional(Argumentos& a, const std::string& arg) {
  if (a.Comando.empty()) {
    if (!UmDe(kComandos, arg)) throw ErroDeSintaxe("comando desconhecido: " + arg);
    a.Comando = arg;
  } else if (a.Comando == "command" && a.Subcomando.empty()) {
    if (!UmDe(kComandosSelfCheckout, arg)) throw ErroDeSintaxe("comando de self-checkout desconhecido: " + arg);
    a.Subcomando = arg;
  } else {
    throw ErroDeSintaxe("argumento inesperado: " + arg);
  }
}

}  // namespace

std::optional<std::string> Argumentos::Valor(const std::string& nome) const {
  const auto it = Valores.find(nome);
  if (it == Valores.end()) return std::nullopt;
  return it->second;
}

Argumentos LeArgumentos(const std::vector<std::string>& args) {
  Argumentos a;
  std::vector<OpcaoLida> lidas;
  bool soPosicionais = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i] == "-h" && !soPosicionais ? "--help" : args[i];
    if (soPosicionais || arg.rfind("--", 0) != 0) {
      GuardaPosicional(a, arg);
      continue;
    }
    if (arg == "--") {
      soPosicionais = true;
      continue;
    }
    const size_t igual = arg.find('=');
    const std::string nome = arg.substr(2, igual == std::string::npos ? std::string::npos : igual - 2);
    const Opcao* opcao = AchaOpcao(nome);
    if (opcao == nullptr) throw ErroDeSintaxe("opção desconhecida: --" + nome);
    std::string valor;
    if (opcao->ComValor) {
      if (igual != std::string::npos)
        valor = arg.substr(igual + 1);
      else if (i + 1 < args.size())
        valor = args[++i];
      else
        throw ErroDeSintaxe("a opção --" + nome + " precisa de um valor");
      a.Valores[nome] = valor;
    } else if (igual != std::string::npos) {
      throw ErroDeSintaxe("a opção --" + nome + " não leva valor");
    }
    if (nome == "help") a.Ajuda = true;
    if (nome == "version") a.Versao = true;
    if (nome == "json") a.Json = true;
    if (nome == "monitor") a.Monitorar = true;
    lidas.push_back({opcao, valor});
  }
  if (a.Ajuda) return a;
  ConfereOpcoes(a, lidas);
  if (a.Versao) return a;
  if (a.Comando.empty()) throw ErroDeSintaxe("falta o comando");
  ConfereObrigatorias(a);
  return a;
}

std::string TextoDeUso(const std::string& comando) {
  std::string texto;
  const auto linha = [&texto](std::string_view esquerda, std::string_view direita) {
    texto += "  " + std::string(esquerda);
    texto += esquerda.size() < 28 ? std::string(28 - esquerda.size(), ' ') : "\n" + std::string(30, ' ');
    texto += std::string(direita) + "\n";
  };
  for (const auto& c : kDescricoes) {
    if (c.Nome != comando) continue;
    texto = "Uso: balvira-cli " + std::string(c.Uso) + " [opções]\n\n" + std::string(c.Ajuda) + "\n\nOpções:\n";
    for (const auto& o : kOpcoes)
      if (ComandoAceita(o, comando)) linha(o.Uso, o.Ajuda);
    return texto;
  }
  texto = "Uso: balvira-cli <comando> [opções]\n       balvira-cli <comando> --help\n\nComandos:\n";
  for (const auto& c : kDescricoes) linha(c.Nome, c.Ajuda);
  texto += "\nOpções gerais:\n";
  for (const auto& o : kOpcoes)
    if (o.Comandos == "*" || o.Nome == "version") linha(o.Uso, o.Ajuda);
  texto += R"(  --                          termina as opções

Os ajustes da balança (read, price, command) vêm da seção Balanca do config.ini de
--config ou, sem ela, de BALVIRA_CONFIG ou do config.ini padrão (ao lado do programa;
/etc/balvira/config.ini quando instalado), se houver; as opções os substituem.

Saída: 0 peso maior que 0 lido (com --monitor: o último peso mostrado) ou comando feito,
1 código de status, 2 erro de uso ou de configuração, 3 o dispositivo não pôde ser ativado
ou falhou.
)";
  return texto;
}

std::string TextoDeVersao() { return "balvira-cli " BALVIRA_VERSAO "\n"; }

}  // namespace balvira::cli
