#pragma once
// config.ini, the contract with the weighing service: the 32 keys with their read defaults,
// read normalisation and written forms. The window maps its controls onto ConfigBalvira; the
// service side and the tools can use this without any toolkit.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace balvira {

// Values as the window shows them: read defaults and read normalisation applied. A
// default-constructed value holds the read defaults, which are also the save defaults.
struct ConfigBalvira {
  // [Service]
  int32_t PortaServico = 50994;  // key Porta
  bool AtivarLog = true;
  bool MonitorarBalancaManual = false;
  int32_t IntervaloLeituraPesoMonitoraManual = 300;
  int32_t IntervaloPosEnvioPesoAPI = 1500;
  int32_t IntervaloVerificaBalanca = 5000;
  int32_t PeriodoArmazenamentoLog = 15;
  int32_t IntervaloZeraPesoAnterior = 0;
  // [Balanca]
  int32_t Modelo = 0;  // list position; may be outside 0..36 as stored
  std::string Porta;
  int32_t BaudRate = 9600;
  int32_t DataBits = 8;
  int32_t Parity = 0;
  int32_t StopBits = 0;
  int32_t HandShake = 0;
  bool AtivarLogTxt = false;
  bool MonitorarBalanca = false;
  std::string IdBalanca;
  int32_t IntervaloMonitorarMs = 200;
  int32_t QtdTentativasLeituraErro = 3;
  int32_t IntervaloTentativasLeitura = 1000;
  double MargemToleranciaPesoKG = 0.0029;
  double PesoMinimoEnvioKG = 0.005;
  bool CompararPesoAnterior = false;
  int32_t TimeOutLePeso = 3000;
  int32_t QtdConsistirPesoZeroMonitor = 2;
  std::string CaracterTerminator = "#3";
  // [Webhook]
  std::string IdIntegracao;
  std::string URL;
  std::string Token;
  std::string EndpointEnvioPeso;
  std::string EndpointEnvioStatus;
};

// One key, in the order a save writes them; Legenda is the caption of its window field.
struct ChaveConfig {
  std::string_view Secao;
  std::string_view Nome;
  std::string_view Legenda;
};
std::span<const ChaveConfig> ChavesConfig();

// Reads every key; a missing or unreadable file gives the defaults. Reals are read with
// SeparadorRegional(). Never raises for malformed values.
ConfigBalvira LerConfig(const std::string& caminho);

// Writes all 32 keys in order, keeping every other line of the file byte for byte, and
// replaces the file atomically. Nothing is written when a text value holds CR, LF or NUL, or
// a character the file's encoding cannot hold (EDEDeException naming the field's caption),
// or when the file cannot be replaced ("Unable to write to <caminho>"); the old file then
// stays as it was.
void GravarConfig(const std::string& caminho, const ConfigBalvira& valores);

// The window's field conversions on saving.
int32_t InteiroOuPadrao(std::string_view texto, int32_t padrao);  // decimal only
double RealOuPadrao(std::string_view texto, double padrao);       // regional separator;
                                                                   // display grouping accepted
// Booleans: true for "S" or "TRUE" in any letter case (AtivarLogTxt has its own rule).
bool LerBoolConfig(std::string_view valor);
std::string_view BoolParaSN(bool valor);

}  // namespace balvira
