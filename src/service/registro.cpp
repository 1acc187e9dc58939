/*
 * Names the service's daily log files, deletes dated files older than the retention period, masks
 * the token in text and writes log lines. Registro keeps its settings in a_ under trava_: Ajusta
 * replaces them, and Info, Aviso and Erro all go through Escreve. Escreve masks the line first,
 * prints it to standard error, and then appends a timestamped copy to today's file only when
 * logging is on and a folder is set.
 */
#include "service/registro.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "util/logfile.h"

namespace balvira::service {
namespace {

// Local calendar date as sys_days, so day arithmetic works on whole local days.
std::chrono::sys_days DiaLocal(std::chrono::system_clock::time_point instante) {
  const DataHora d = DataHoraLocal(instante);
  return std::chrono::year_month_day{std::chrono::year{d.ano}, std::chrono::month{static_cast<unsigned>(d.mes)},
                                     std::chrono::day{static_cast<unsigned>(d.dia)}};
}

// The date of "<prefixo>YYYY-MM-DD.log", or nothing for any other name.
std::optional<std::chrono::sys_days> DataDoNome(std::string_view nome, std::string_view prefixo) {
  // 14 is "YYYY-MM-DD" (10) plus ".log" (4); with a 16-character prefix, only names exactly 30
  // characters long pass.
  if (nome.size() != prefixo.size() + 14 || !nome.starts_with(prefixo) || !nome.ends_with(".log"))
    return std::nullopt;
  const std::string_view data = nome.substr(prefixo.size(), 10);
  int partes[3] = {};
  const size_t inicios[3] = {0, 5, 8};
  const size_t tamanhos[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (size_t k = 0; k < tamanhos[i]; ++k) {
      const char c = data[inicios[i] + k];
      if (c < '0' || c > '9') return std::nullopt;
      partes[i] = partes[i] * 10 + (c - '0');
    }
  }
  // Beyond digits and dashes, ok() rejects impossible dates such as month 13 or day 31 of a 30-day
  // month.
  if (data[4] != '-' || data[7] != '-') return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{partes[0]}, std::chrono::month{static_cast<unsigned>(partes[1])},
                                        std::chrono::day{static_cast<unsigned>(partes[2])}};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days{ymd};
}

}  // namespace

std::string ArquivoDoDia(const std::string& pasta, std::string_view prefixo,
                         std::chrono::system_clock::time_point instante) {
  return pasta + std::string(prefixo) + FormataDataHora("yyyy-mm-dd", DataHoraLocal(instante)) + ".log";
}

void PodaLogs(const std::string& pasta, int32_t dias, std::chrono::system_clock::time_point hoje) {
  if (dias <= 0 || pasta.empty()) return;
  // The comparison is strict: with dias 15, files dated 16 or more days before today are removed,
  // and a file exactly 15 days old is kept.
  const auto limite = DiaLocal(hoje) - std::chrono::days{dias};
  // The error_code overloads mean an unreadable folder or a failed removal is skipped silently
  // instead of throwing.
  std::error_code ec;
  for (const auto& entrada : std::filesystem::directory_iterator(pasta, ec)) {
    if (!entrada.is_regular_file(ec)) continue;
    const std::string nome = entrada.path().filename().string();
    for (const std::string_view prefixo : {kPrefixoServico, kPrefixoBalanca, kPrefixoDevice}) {
      const auto data = DataDoNome(nome, prefixo);
      if (data && *data < limite) std::filesystem::remove(entrada.path(), ec);
    }
  }
}

std::string MascaraToken(std::string_view texto, std::string_view token) {
  std::string r(texto);
  if (token.empty()) return r;
  // Stepping past the inserted "***" keeps the search from rescanning the replacement; "abcabc"
  // with token "abc" becomes "******".
  for (size_t p = 0; (p = r.find(token, p)) != std::string::npos; p += 3) r.replace(p, token.size(), "***");
  return r;
}

void Registro::Ajusta(AjustesRegistro ajustes) {
  std::lock_guard lock(trava_);
  a_ = std::move(ajustes);
}

std::string Registro::Mascara(std::string_view texto) const {
  std::lock_guard lock(trava_);
  return MascaraToken(texto, a_.Token);
}

// Info lines are not important, so with AtivarLog off they are dropped entirely.
void Registro::Info(std::string_view linha) { Escreve("INFO", linha, false); }
void Registro::Aviso(std::string_view linha) { Escreve("AVISO", linha, true); }
void Registro::Erro(std::string_view linha) { Escreve("ERRO", linha, true); }

void Registro::Escreve(std::string_view nivel, std::string_view linha, bool importante) {
  std::lock_guard lock(trava_);
  // Masking happens before any output, so the token reaches neither standard error nor the file.
  const std::string texto = std::string(nivel) + " " + MascaraToken(linha, a_.Token);
  if (!a_.AtivarLog && !importante) return;
  std::cerr << texto << '\n' << std::flush;
  if (!a_.AtivarLog || a_.Pasta.empty()) return;
  const auto agora = std::chrono::system_clock::now();
  const std::string carimbo = FormataDataHora("yyyy-mm-dd hh:nn:ss.zzz", DataHoraLocal(agora));
  try {
    // A failed file write is reported, masked, only on standard error; a log line never raises to
    // its caller.
    GravaArquivo(ArquivoDoDia(a_.Pasta, kPrefixoServico, agora), carimbo + " " + texto + "\n", true, false, true);
  } catch (const std::exception& e) {
    std::cerr << "ERRO " << MascaraToken(e.what(), a_.Token) << '\n';
  }
}

}  // namespace balvira::service
