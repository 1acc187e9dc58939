/*
 * Turns the argument list into Opcoes, checking each value as it is read, so the first bad one
 * stops the parse with an invalid_argument message for the user. An option takes its value after
 * "=" or from the next argument when that does not start with "--"; a later option overwrites an
 * earlier one. Parity and stop bits go through the project's shared parsers, so they are spelled
 * as balvira-cli spells them.
 */
#include "opcoes.h"

#include <algorithm>
#include <stdexcept>

#include "device/DEDeSerialParams.h"
#include "roteiro.h"
#include "scale/DEDeBALModelo.h"
#include "util/text.h"
#include "util/decimal.h"

namespace balvira::sim {
namespace {

// The spellings of balvira-cli: none|odd|even|mark|space and 1|1.5|2.
char Paridade(const std::string& texto) {
  // Matched in upper case, so "even" and "EVEN" give the same letter.
  const auto letra = LetraParidadeDoTexto(Maiusculas(texto));
  if (!letra) throw std::invalid_argument("valor inválido para --parity: " + texto);
  return *letra;
}

// StopDoTexto takes a decimal comma, so "1.5" becomes "1,5" first; CodigoStop then gives the code
// kept in ParametrosSerial::Stop.
int32_t Stop(const std::string& texto) {
  std::string t = texto;
  std::replace(t.begin(), t.end(), '.', ',');
  const auto stop = StopDoTexto(t);
  if (!stop) throw std::invalid_argument("valor inválido para --stop: " + texto);
  return CodigoStop(*stop);
}

// Zero is refused along with negatives and non-integers, so --period 0 cannot switch off a model's
// own transmission.
int32_t InteiroPositivo(const std::string& opcao, const std::string& texto) {
  const auto v = LeInteiro(texto);
  if (!v || *v <= 0) throw std::invalid_argument("valor inválido para --" + opcao + ": " + texto);
  return *v;
}

// The same comma-or-point rule as the terminal's w command: "1,234" and "1.234" are both 1.234 kg.
double Quilos(const std::string& texto) {
  std::string t = texto;
  std::replace(t.begin(), t.end(), ',', '.');
  const auto v = LeDecimal(t, '.');
  if (!v || *v < 0) throw std::invalid_argument("peso inválido: " + texto);
  return *v;
}

// "HOST:PORT", ":PORT" or "PORT"; the host defaults to loopback.
void LeEnderecoTcp(const std::string& texto, Opcoes& o) {
  // The last colon splits host from port; with ":PORT" the colon is at 0, so the host keeps its
  // loopback default.
  const size_t dois = texto.rfind(':');
  if (dois == std::string::npos) {
    o.Porta = texto;
  } else {
    if (dois > 0) o.Host = texto.substr(0, dois);
    o.Porta = texto.substr(dois + 1);
  }
  const auto porta = LeInteiro(o.Porta);
  // Port 0 is accepted: NovoTcp then picks one and announces it.
  if (!porta || *porta < 0 || *porta > 65535) throw std::invalid_argument("porta TCP inválida: " + texto);
}

}  // namespace

Opcoes LeOpcoes(const std::vector<std::string>& args) {
  Opcoes o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string nome = args[i];
    std::optional<std::string> valor;
    // Only arguments starting with "--" are split at "=", so "-h=x" stays whole and is rejected as
    // unknown.
    if (const size_t igual = nome.find('='); nome.starts_with("--") && igual != std::string::npos) {
      valor = nome.substr(igual + 1);
      nome.resize(igual);
    }
    // A value that starts with a single dash, such as "-5", is still taken as the next argument's
    // value.
    const bool temProximo = i + 1 < args.size() && !args[i + 1].starts_with("--");
    // A value: after "=" or as the next argument.
    const auto precisa = [&]() -> std::string {
      if (valor) return *valor;
      if (!temProximo) throw std::invalid_argument("falta o valor de " + nome);
      // Consumes the next argument by advancing the loop index past it.
      return args[++i];
    };
    if (nome == "--help" || nome == "-h") o.Ajuda = true;
    else if (nome == "--version") o.Versao = true;
    else if (nome == "--model") o.Modelo = ModeloDoTexto(precisa());
    else if (nome == "--pty") {
      // The link is optional: with no "=" and an option next, the pty gets no link.
      o.Transporte = Opcoes::Via::Pty;
      if (valor) o.Link = *valor;
      else if (temProximo) o.Link = args[++i];
    } else if (nome == "--tcp") {
      o.Transporte = Opcoes::Via::Tcp;
      LeEnderecoTcp(precisa(), o);
    } else if (nome == "--serial") {
      o.Transporte = Opcoes::Via::Serial;
      o.Porta = precisa();
    } else if (nome == "--baud") o.Serial.Baud = InteiroPositivo("baud", precisa());
    else if (nome == "--data") o.Serial.Data = InteiroPositivo("data", precisa());
    else if (nome == "--parity") o.Serial.Parity = Paridade(precisa());
    else if (nome == "--stop") o.Serial.Stop = Stop(precisa());
    else if (nome == "--period") o.PeriodoMs = InteiroPositivo("period", precisa());
    else if (nome == "--weight") o.Peso = Quilos(precisa());
    else if (nome == "--state") {
      // The same names a script accepts, in English or Portuguese.
      const std::string s = precisa();
      const auto situacao = SituacaoPorNome(s);
      if (!situacao) throw std::invalid_argument("estado desconhecido: " + s);
      o.Situacao = *situacao;
    } else if (nome == "--script") o.Roteiro = precisa();
    else if (nome == "--wire") o.Fio = true;
    else if (nome == "--quiet") o.Quieta = true;
    else if (nome == "--nak") o.RecusaPreco = true;
    else throw std::invalid_argument("opção desconhecida: " + nome);
  }
  // --help and --version do not stop the parse, so a later bad option still raises before either
  // is acted on.
  return o;
}

std::string TextoDeAjuda() {
  return R"(Uso: balvira-sim [--model NOME|NÚMERO] [transporte] [opções]

Simula uma balança do modelo escolhido (padrão balToledo): responde ao pedido do modelo
com o quadro do modelo para o peso e o estado atuais; modelos que transmitem sozinhos
enviam um quadro a cada --period ms.

Transporte (um):
  --pty [LINK]        pseudo-terminal (padrão; só no Linux); imprime o caminho e, com
                      LINK, cria um link simbólico para ele (um caminho fixo para o config.ini)
  --tcp HOST:PORTA    escuta e atende uma conexão por vez, como um conversor
                      serial-Ethernet (HOST padrão 127.0.0.1; porta 0 escolhe e imprime)
  --serial PORTA      uma porta serial real (cabo null-modem até a porta do leitor)
  --baud N --data N --parity none|odd|even|mark|space --stop 1|1.5|2

Balança:
  --weight KG         peso fixo (1.234 ou 1,234)
  --state ESTADO      stable, unstable, negative, overload, C, E
  --period MS         intervalo dos modelos que transmitem sozinhos
  --script ARQUIVO    passos no tempo, um por linha:
                        1.5s 1.250 | 2s unstable | 1s 0 | 3s silent | garbage 20 | close
  --nak               recusa (NAK) o preço por quilo em vez de aceitar (ACK)
  --wire              envia os bytes no ritmo do baud (10 bits por byte)
  --quiet             não imprime pedidos e quadros
  -h, --help          este texto
  --version           a versão do programa

Comandos no terminal: w KG (peso), u (instável), n (negativo), o (sobrecarga),
z (zero), s (silêncio liga/desliga; um novo peso ou estado também o encerra), q (sair).

Modelos: veja balvira-cli models. Os modelos genéricos (balNenhum, balGenerica, balMarte)
enviam STX, o peso em 7 bytes e ETX: configure PosIni 2 e PosFim 7.
)";
}

}  // namespace balvira::sim
