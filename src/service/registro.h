#pragma once
// The service's own log: daily files balvira-service-YYYY-MM-DD.log in the log folder and
// standard error (journald). With AtivarLog off only warnings and errors reach standard error
// and no file is written. The token never appears: every line is masked. Thread-safe.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace balvira::service {

struct AjustesRegistro {
  std::string Pasta;  // with a final "/"
  bool AtivarLog = true;
  int32_t PeriodoDias = 15;
  std::string Token;  // masked as "***"
};

// The daily file names the service owns, by prefix: its log and the scale's and device's logs.
inline constexpr std::string_view kPrefixoServico = "balvira-service-";
inline constexpr std::string_view kPrefixoBalanca = "balvira-balanca-";
inline constexpr std::string_view kPrefixoDevice = "balvira-device-";

// "<pasta><prefixo>YYYY-MM-DD.log" for the local date of `instante`.
std::string ArquivoDoDia(const std::string& pasta, std::string_view prefixo,
                         std::chrono::system_clock::time_point instante);

// Deletes the dated files of the three prefixes whose date is more than `dias` days before
// `hoje`'s local date; nothing for `dias` 0 or less. Other files are never touched.
void PodaLogs(const std::string& pasta, int32_t dias, std::chrono::system_clock::time_point hoje);

// `texto` with every occurrence of a non-empty `token` replaced by "***".
std::string MascaraToken(std::string_view texto, std::string_view token);

class Registro {
 public:
  void Ajusta(AjustesRegistro ajustes);
  void Info(std::string_view linha);
  void Aviso(std::string_view linha);
  void Erro(std::string_view linha);
  std::string Mascara(std::string_view texto) const;

 private:
  void Escreve(std::string_view nivel, std::string_view linha, bool importante);

  mutable std::mutex trava_;
  AjustesRegistro a_;
};

}  // namespace balvira::service
