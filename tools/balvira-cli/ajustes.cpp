/*
 * Builds the scale settings for a CLI command: the Balanca values of the chosen config.ini serve
 * as defaults, and each option that is given replaces its value. Names from the command line are
 * matched against small tables and numbers are read as integers. Every bad value, from the config
 * or the command line, becomes an ErroDeUso, so it is reported as a usage or configuration error
 * and never as a device error. The file also picks the config file and the decimal separator for
 * the process.
 */
#include "ajustes.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "erros_cli.h"
#include "scale/pagina_balanca.h"
#include "util/config_ini.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/logfile.h"
#include "util/text.h"
#include "util/paths.h"

namespace balvira::cli {
namespace {

// One text an option accepts, with the enum position it stands for.
struct Nomeado {
  std::string_view Nome;
  int32_t Valor;
};

constexpr Nomeado kParidades[] = {{"none", 0}, {"odd", 1}, {"even", 2}, {"mark", 3}, {"space", 4}};
// Both 1.5 and 1,5 map to 1, so either decimal separator is accepted.
constexpr Nomeado kStopBits[] = {{"1", 0}, {"1.5", 1}, {"1,5", 1}, {"2", 2}};
constexpr Nomeado kHandShakes[] = {{"none", 0}, {"xonxoff", 1}, {"rtscts", 2}, {"dtrdsr", 3}};

// The match is exact and case-sensitive, so "None" is refused.
template <size_t N>
int32_t ValorDoNome(const Nomeado (&tabela)[N], const std::string& opcao, const std::string& texto) {
  for (const auto& n : tabela)
    if (n.Nome == texto) return n.Valor;
  throw ErroDeUso("valor inválido para --" + opcao + ": " + texto);
}

int32_t InteiroPositivo(const std::string& opcao, const std::string& texto) {
  const auto valor = LeInteiro(texto);
  // LeInteiro gives no value for a non-number, and 0 and negatives are refused as well, so --baud
  // 0 is a usage error.
  if (!valor || *valor <= 0) throw ErroDeUso("valor inválido para --" + opcao + ": " + texto);
  return *valor;
}

// A list position read from config.ini; the window refuses the same positions on "Ativar".
int32_t PosicaoDaLista(int32_t posicao, int32_t quantidade, const char* legenda) {
  // config.ini stores list indexes, so with 5 parities only 0..4 are valid and Parity=5 throws.
  if (posicao < 0 || posicao >= quantidade)
    throw ErroDeUso(std::string("Selecione um valor válido em \"") + legenda + "\".");
  return posicao;
}

// A log must be a file: a FIFO or a device would block the read or swallow its lines.
std::string LogUtilizavel(const std::string& arquivo) {
  try {
    // The library's exception is turned into a usage error so that it leaves with that kind of
    // error.
    ConfereArquivoDeLog(arquivo);
  } catch (const EDEDeException& e) {
    throw ErroDeUso(e.what());
  }
  return arquivo;
}

AjustesBalanca AjustesDoConfig(const std::string& arquivo) {
  AjustesBalanca r;
  // With no config file, the struct's own defaults stand.
  if (arquivo.empty()) return r;
  const ConfigBalvira c = LerConfig(arquivo);
  // A stored number without a model leaves the window's list without a selection, which
  // gives the generic driver.
  r.Modelo = ModeloPorNumero(c.Modelo).value_or(TDEDeBALModelo::balNenhum);
  r.Porta = c.Porta;
  r.Baud = c.BaudRate;
  r.Data = c.DataBits;
  r.Parity = static_cast<TDEDeSerialParity>(PosicaoDaLista(c.Parity, 5, "Parity"));
  r.Stop = static_cast<TDEDeSerialStop>(PosicaoDaLista(c.StopBits, 3, "Stop Bits"));
  r.HandShake = static_cast<TDEDeHandShake>(PosicaoDaLista(c.HandShake, 4, "Handshaking"));
  // The stored timeout goes through the same rule as --timeout, so a stored value of 0 or less
  // also becomes 2000 ms.
  r.TimeOut = TimeOutDoCampo(std::to_string(c.TimeOutLePeso));
  return r;
}

int32_t PosicaoDaOpcao(const Argumentos& a, const char* nome) {
  const auto texto = a.Valor(nome);
  // An absent option counts as 0, which is how the other position becomes 0 when only one is
  // given.
  if (!texto) return 0;
  const auto valor = LeInteiro(*texto);
  if (!valor || *valor < 0) throw ErroDeUso(std::string("valor inválido para --") + nome + ": " + *texto);
  return *valor;
}

}  // namespace

TDEDeBALModelo ModeloDaOpcao(std::string_view texto) {
  try {
    // ModeloDoTexto signals a text that names no single model with invalid_argument, and its
    // message becomes the usage error.
    return ModeloDoTexto(texto);
  } catch (const std::invalid_argument& e) {
    throw ErroDeUso(e.what());
  }
}

// A configuration that cannot be read (a link that loops, a directory without access) is a
// configuration error like a missing one, never a device error.
std::string ArquivoDeConfig(const Argumentos& a) {
  std::error_code erro;
  if (const auto dado = a.Valor("config")) {
    // The error_code overload does not throw. A missing file reports no_such_file_or_directory and
    // is treated as not existing; any other error, such as a denied access, is fatal.
    const bool existe = std::filesystem::is_regular_file(*dado, erro);
    if (erro && erro != std::errc::no_such_file_or_directory)
      throw ErroDeUso("arquivo de configuração inacessível: " + *dado + " (" + erro.message() + ")");
    // A directory or any other non-regular file is refused here too.
    if (!existe) throw ErroDeUso("arquivo de configuração não encontrado: " + *dado);
    return *dado;
  }
  const std::string padrao = CaminhoConfig();
  const bool existe = std::filesystem::is_regular_file(padrao, erro);
  if (erro && erro != std::errc::no_such_file_or_directory)
    throw ErroDeUso("arquivo de configuração inacessível: " + padrao + " (" + erro.message() + ")");
  // A missing default file is not an error: empty means no config, and AjustesDoConfig then keeps
  // the defaults.
  return existe ? padrao : std::string();
}

std::optional<std::pair<int32_t, int32_t>> PosicoesDoCampo(const Argumentos& a) {
  // When neither option is given, nullopt leaves the driver its own positions.
  if (!a.Valor("pos-ini") && !a.Valor("pos-fim")) return std::nullopt;
  return std::pair{PosicaoDaOpcao(a, "pos-ini"), PosicaoDaOpcao(a, "pos-fim")};
}

AjustesBalanca ResolveAjustes(const Argumentos& a) {
  // The config is read first so that every option below overrides it.
  AjustesBalanca r = AjustesDoConfig(ArquivoDeConfig(a));
  if (const auto v = a.Valor("model")) r.Modelo = ModeloDaOpcao(*v);
  if (const auto v = a.Valor("port")) r.Porta = *v;
  if (const auto v = a.Valor("baud")) r.Baud = InteiroPositivo("baud", *v);
  if (const auto v = a.Valor("data")) r.Data = InteiroPositivo("data", *v);
  if (const auto v = a.Valor("parity")) r.Parity = static_cast<TDEDeSerialParity>(ValorDoNome(kParidades, "parity", *v));
  if (const auto v = a.Valor("stop")) r.Stop = static_cast<TDEDeSerialStop>(ValorDoNome(kStopBits, "stop", *v));
  if (const auto v = a.Valor("handshake"))
    r.HandShake = static_cast<TDEDeHandShake>(ValorDoNome(kHandShakes, "handshake", *v));
  // The field's rule of the test page: not a number, 0 or less is 2000 ms.
  if (const auto v = a.Valor("timeout")) r.TimeOut = TimeOutDoCampo(*v);
  if (const auto v = a.Valor("log")) r.ArqLOG = LogUtilizavel(*v);
  if (const auto v = a.Valor("device-log")) r.ArqLOGDevice = LogUtilizavel(*v);
  r.Posicoes = PosicoesDoCampo(a);
  return r;
}

char SeparadorDoProcesso(const Argumentos& a) {
  const auto v = a.Valor("decimal-separator");
  // Only a single "," or "." is accepted, and its one character is returned.
  if (!v) return SeparadorDoAmbiente();
  if (*v != "," && *v != ".") throw ErroDeUso("valor inválido para --decimal-separator: " + *v + " (use , ou .)");
  return (*v)[0];
}

}  // namespace balvira::cli
