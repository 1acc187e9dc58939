/*
 * Reads and writes the service's settings through one table, kChaves, which pairs each section and
 * key (and its form label) with a ConfigBalvira member and a reading rule. LerConfig visits every
 * entry, converts by the member's type and falls back on the value a default-constructed
 * ConfigBalvira holds. GravarConfig first checks every text, then writes every entry in table
 * order and saves once. The table's order is also the order of ChavesConfig, and adding a key
 * means one entry here and a larger array size.
 */
#include "util/config_ini.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>

#include "util/decimal.h"
#include "util/errors.h"
#include "util/ini_file.h"

namespace balvira {
namespace {

// What reading does with a stored value besides converting it.
enum class Regra {
  ComoLido,             // used as read
  Positivo,             // zero or negative -> read default
  NaoPositivoViraZero,  // zero or negative -> 0
  SoSMaiusculo,         // boolean true only for exactly "S"
  Terminador,           // empty after trimming blanks -> read default, else kept untrimmed
};

using Campo = std::variant<int32_t ConfigBalvira::*, bool ConfigBalvira::*, double ConfigBalvira::*,
                           std::string ConfigBalvira::*>;

// One key: its place in the file, the member it fills (whose type decides the conversion) and the
// rule applied on reading.
struct Chave {
  ChaveConfig nomes;
  Campo campo;
  Regra regra = Regra::ComoLido;
};

using C = ConfigBalvira;

// The contract, in the order a save writes it.
const std::array<Chave, 32> kChaves{{
    {{"Service", "Porta", "Porta"}, &C::PortaServico},
    {{"Service", "AtivarLog", "Ativar log"}, &C::AtivarLog},
    {{"Service", "MonitorarBalancaManual", "Monitorar Peso Balança Manualmente"}, &C::MonitorarBalancaManual},
    {{"Service", "IntervaloLeituraPesoMonitoraManual", "Intervalo Monitora Peso Manualmente"},
     &C::IntervaloLeituraPesoMonitoraManual, Regra::Positivo},
    {{"Service", "IntervaloPosEnvioPesoAPI", "Intervalo Pós Envio Peso API"}, &C::IntervaloPosEnvioPesoAPI,
     Regra::Positivo},
    {{"Service", "IntervaloVerificaBalanca", "Intervalo Verifica Comunicação Balança"},
     &C::IntervaloVerificaBalanca, Regra::Positivo},
    {{"Service", "PeriodoArmazenamentoLog", "Período Armazenamento Logs"}, &C::PeriodoArmazenamentoLog,
     Regra::Positivo},
    {{"Service", "IntervaloZeraPesoAnterior", "Intervalo Zerar Peso Lido Anteriormente"},
     &C::IntervaloZeraPesoAnterior, Regra::NaoPositivoViraZero},
    {{"Balanca", "Modelo", "Modelo"}, &C::Modelo},
    {{"Balanca", "Porta", "Porta Serial"}, &C::Porta},
    {{"Balanca", "BaudRate", "Baud rate"}, &C::BaudRate},
    {{"Balanca", "DataBits", "Data Bits"}, &C::DataBits},
    {{"Balanca", "Parity", "Parity"}, &C::Parity},
    {{"Balanca", "StopBits", "Stop Bits"}, &C::StopBits},
    {{"Balanca", "HandShake", "Handshaking"}, &C::HandShake},
    {{"Balanca", "AtivarLogTxt", "Ativar Log balança"}, &C::AtivarLogTxt, Regra::SoSMaiusculo},
    {{"Balanca", "MonitorarBalanca", "Monitorar a Balança"}, &C::MonitorarBalanca},
    {{"Balanca", "IdBalanca", "ID Balança"}, &C::IdBalanca},
    {{"Balanca", "IntervaloMonitorarMs", "Intervalo Monitora Balança (ms)"}, &C::IntervaloMonitorarMs,
     Regra::Positivo},
    {{"Balanca", "QtdTentativasLeituraErro", "Qtd Tentativas Leitura Erro"}, &C::QtdTentativasLeituraErro,
     Regra::Positivo},
    {{"Balanca", "IntervaloTentativasLeitura", "Intervalo Tentativas (ms)"}, &C::IntervaloTentativasLeitura,
     Regra::Positivo},
    {{"Balanca", "MargemToleranciaPesoKG", "Margem Tolerâcia Variação Peso"}, &C::MargemToleranciaPesoKG,
     Regra::Positivo},
    {{"Balanca", "PesoMinimoEnvioKG", "Peso Mínimo Envio API"}, &C::PesoMinimoEnvioKG, Regra::Positivo},
    {{"Balanca", "CompararPesoAnterior", "Comparar Peso Anterior"}, &C::CompararPesoAnterior},
    {{"Balanca", "TimeOutLePeso", "TimeOut"}, &C::TimeOutLePeso, Regra::Positivo},
    {{"Balanca", "QtdConsistirPesoZeroMonitor", "Qtd Consistir Zero (Monitora)"},
     &C::QtdConsistirPesoZeroMonitor, Regra::Positivo},
    {{"Balanca", "CaracterTerminator", "Caracter Terminator"}, &C::CaracterTerminator, Regra::Terminador},
    {{"Webhook", "IdIntegracao", "ID Integração"}, &C::IdIntegracao},
    {{"Webhook", "URL", "URL Base"}, &C::URL},
    {{"Webhook", "Token", "Token Autenticação"}, &C::Token},
    {{"Webhook", "EndpointEnvioPeso", "Endpoint para Envio do Peso"}, &C::EndpointEnvioPeso},
    {{"Webhook", "EndpointEnvioStatus", "Endpoint para Envio do Status"}, &C::EndpointEnvioStatus},
}};

// Only a to z change, so the bytes of multi-byte UTF-8 compare as they are.
char MaiusculaAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IgualSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (MaiusculaAscii(a[i]) != MaiusculaAscii(b[i])) return false;
  return true;
}

// Decimal, or hexadecimal behind "0x" or "$", with an optional sign; 32-bit range only.
std::optional<int32_t> LeInteiroDoArquivo(std::string_view t) {
  bool negativo = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negativo = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  // from_chars does not accept a "0x" prefix itself, so the prefix is cut here: "-0x10" gives -16
  // and "$FF" gives 255.
  if (t.starts_with("0x") || t.starts_with("0X")) {
    base = 16;
    t.remove_prefix(2);
  } else if (t.starts_with("$")) {
    base = 16;
    t.remove_prefix(1);
  }
  // from_chars would take a second '-' on a signed value, so a doubled sign such as "+-5" is
  // refused here.
  if (t.empty() || t.front() == '+' || t.front() == '-') return std::nullopt;
  int64_t modulo = 0;
  auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), modulo, base);
  // Any trailing character fails, blanks included: "12 " gives nothing.
  if (erro != std::errc() || fim != t.data() + t.size()) return std::nullopt;
  const int64_t valor = negativo ? -modulo : modulo;
  // Reading into 64 bits lets an out-of-range value be detected: "2147483648" fails, while
  // "-2147483648" passes.
  if (valor < std::numeric_limits<int32_t>::min() || valor > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(valor);
}

int32_t LeInteiroNormalizado(const std::optional<std::string>& lido, int32_t padrao, Regra regra) {
  const auto valor = lido ? LeInteiroDoArquivo(*lido) : std::nullopt;
  if (!valor) return padrao;
  // Example: "0" under Positivo gives the default, "-5" under NaoPositivoViraZero gives 0, and
  // text that does not parse gives the default under every rule.
  if (*valor <= 0 && regra == Regra::Positivo) return padrao;
  if (*valor <= 0 && regra == Regra::NaoPositivoViraZero) return 0;
  return *valor;
}

double LeRealNormalizado(const std::optional<std::string>& lido, double padrao) {
  // The rule is not consulted for doubles: a missing, unparsable, zero or negative value always
  // gives the default.
  const auto valor = lido ? LeDecimal(*lido, SeparadorRegional()) : std::nullopt;
  return (valor && *valor > 0) ? *valor : padrao;
}

bool LeBoolNormalizado(const std::optional<std::string>& lido, bool padrao, Regra regra) {
  if (!lido) return padrao;
  // Under SoSMaiusculo, "s" is false; the other keys also accept S or TRUE in any ASCII case.
  return regra == Regra::SoSMaiusculo ? *lido == "S" : LerBoolConfig(*lido);
}

std::string LeTextoNormalizado(const std::optional<std::string>& lido, const std::string& padrao,
                               Regra regra) {
  if (!lido) return padrao;
  // Only the terminator rule falls back on blank text; for other text keys, an empty value present
  // in the file stays empty.
  if (regra == Regra::Terminador && lido->find_first_not_of(" \t") == std::string::npos) return padrao;
  return *lido;
}

void LeChave(const IniFile& ini, const Chave& chave, ConfigBalvira& destino) {
  // Built once; its member values are the defaults that every rule falls back on.
  static const ConfigBalvira kPadroes;
  const auto lido = ini.Le(chave.nomes.Secao, chave.nomes.Nome);
  std::visit(
      [&](auto membro) {
        using Tipo = std::remove_cvref_t<decltype(destino.*membro)>;
        auto& campo = destino.*membro;
        const auto& padrao = kPadroes.*membro;
        // if constexpr picks the reader for the member's type at compile time, so each branch only
        // sees a matching type.
        if constexpr (std::is_same_v<Tipo, int32_t>)
          campo = LeInteiroNormalizado(lido, padrao, chave.regra);
        else if constexpr (std::is_same_v<Tipo, bool>)
          campo = LeBoolNormalizado(lido, padrao, chave.regra);
        else if constexpr (std::is_same_v<Tipo, double>)
          campo = LeRealNormalizado(lido, padrao);
        else
          campo = LeTextoNormalizado(lido, padrao, chave.regra);
      },
      chave.campo);
}

std::string FormaEscrita(const Chave& chave, const ConfigBalvira& valores) {
  return std::visit(
      [&](auto membro) -> std::string {
        const auto& valor = valores.*membro;
        using Tipo = std::remove_cvref_t<decltype(valor)>;
        // Each branch writes the form its reader takes back: bools as S or N (which SoSMaiusculo
        // also accepts) and doubles with the regional separator.
        if constexpr (std::is_same_v<Tipo, int32_t>)
          return std::to_string(valor);
        else if constexpr (std::is_same_v<Tipo, bool>)
          return std::string(BoolParaSN(valor));
        else if constexpr (std::is_same_v<Tipo, double>)
          return FormataReal(valor, SeparadorRegional());
        else
          return valor;
      },
      chave.campo);
}

// Text values go into the file as typed, so a line break would add lines (or whole keys
// that the service would take as its own); such a save is refused before anything is written.
void VerificaTextos(const IniFile& ini, const ConfigBalvira& valores) {
  for (const Chave& chave : kChaves) {
    // Only text members can carry a line break.
    const auto* membro = std::get_if<std::string ConfigBalvira::*>(&chave.campo);
    if (membro == nullptr) continue;
    const std::string& texto = valores.**membro;
    const std::string legenda(chave.nomes.Legenda);
    // The explicit length 3 keeps the literal's NUL in the set; without it, the search would stop
    // before the NUL.
    if (texto.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      throw EDEDeException("O campo \"" + legenda + "\" contém quebra de linha ou caractere inválido.");
    // Uses the INI's own encoding check, made here so that a text it cannot hold is refused before
    // anything is written.
    if (!ini.PodeCodificar(texto))
      throw EDEDeException("O campo \"" + legenda +
                           "\" contém caracteres que não podem ser gravados no config.ini.");
  }
}

}  // namespace

std::span<const ChaveConfig> ChavesConfig() {
  // Copied once from the table; the span points into this static array for the rest of the
  // program.
  static const auto kNomes = [] {
    std::array<ChaveConfig, kChaves.size()> nomes{};
    for (size_t i = 0; i < kChaves.size(); ++i) nomes[i] = kChaves[i].nomes;
    return nomes;
  }();
  return kNomes;
}

ConfigBalvira LerConfig(const std::string& caminho) {
  const IniFile ini = IniFile::Carrega(caminho);
  ConfigBalvira config;
  // Every key is read, so a key missing from the file still leaves its default in the result.
  for (const Chave& chave : kChaves) LeChave(ini, chave, config);
  return config;
}

void GravarConfig(const std::string& caminho, const ConfigBalvira& valores) {
  IniFile ini = IniFile::CarregaParaGravar(caminho);
  // Runs before any Grava, so a refused value leaves the file unchanged.
  VerificaTextos(ini, valores);
  for (const Chave& chave : kChaves)
    ini.Grava(chave.nomes.Secao, chave.nomes.Nome, FormaEscrita(chave, valores));
  // Written once, after all keys are set.
  ini.Salva(caminho);
}

int32_t InteiroOuPadrao(std::string_view texto, int32_t padrao) { return LeInteiro(texto).value_or(padrao); }

double RealOuPadrao(std::string_view texto, double padrao) {
  const char separador = SeparadorRegional();
  // The grouping character is whichever of '.' and ',' is not the decimal separator.
  return LeDecimalAgrupado(texto, separador, separador == ',' ? '.' : ',').value_or(padrao);
}

bool LerBoolConfig(std::string_view valor) {
  // Case-insensitive ASCII: "s" and "True" are true, while "SIM" and "1" are false.
  return IgualSemCaixa(valor, "S") || IgualSemCaixa(valor, "TRUE");
}

// The pair that LerBoolConfig reads back as the same value.
std::string_view BoolParaSN(bool valor) { return valor ? "S" : "N"; }

}  // namespace balvira
