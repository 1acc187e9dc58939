/*
 * Turns raw device bytes into readable log text, appends log lines through GravaArquivo, and
 * formats the local time stamps those lines begin with. AnexaLinhaLog swallows every exception, so
 * a failed log write never reaches the caller. CarimboDeTempo feeds DataHoraLocal, built on the
 * system's TempoLocal, into FormataDataHora.
 */
#include "util/logfile.h"

#include <array>
#include <ctime>
#include <filesystem>

#include "util/errors.h"
#include "util/logfile_os.h"
#include "util/text.h"

namespace balvira {
namespace {

// Names of the control bytes a scale conversation usually carries; 0x11 is "[WAK]" on
// purpose (existing logs and the people who read them use that name).
const char* NomeDoControle(unsigned char b) {
  // Bytes not listed here, such as 0x04 or 0x7F, return null, and TraduzNaoImprimiveis then writes
  // them in decimal as "[4]" and "[127]".
  switch (b) {
    case 0x00: return "[NUL]";
    case 0x01: return "[SOH]";
    case 0x02: return "[STX]";
    case 0x03: return "[ETX]";
    case 0x05: return "[ENQ]";
    case 0x06: return "[ACK]";
    case 0x08: return "[BS]";
    case 0x09: return "[TAB]";
    case 0x0A: return "[LF]";
    case 0x0C: return "[FF]";
    case 0x0D: return "[CR]";
    case 0x11: return "[WAK]";
    case 0x15: return "[NAK]";
    case 0x1B: return "[ESC]";
    case 0x1C: return "[FS]";
    case 0x1D: return "[GS]";
    default: return nullptr;
  }
}

void AnexaComZeros(std::string& destino, int valor, int digitos) {
  std::array<char, 12> buf{};
  unsigned v = static_cast<unsigned>(valor < 0 ? -valor : valor);
  // Fills from the right, so only the low `digitos` digits are kept and the sign is dropped: 45
  // with 3 gives "045", and 12345 with 2 gives "45".
  for (int i = digitos - 1; i >= 0; --i, v /= 10) buf[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
  destino.append(buf.data(), static_cast<size_t>(digitos));
}

}  // namespace

std::string TraduzNaoImprimiveis(std::string_view dados) {
  std::string texto;
  texto.reserve(dados.size() + dados.size() / 2);
  for (char c : dados) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b <= 0x7E) {
      texto += c;
    } else if (const char* nome = NomeDoControle(b)) {
      texto += nome;
    } else {
      texto += '[';
      texto += std::to_string(b);
      texto += ']';
    }
  }
  return texto;
}

std::string TraduzControles(std::string_view dados) {
  std::string texto;
  texto.reserve(dados.size());
  for (char c : dados) {
    // Passes one byte through TraduzNaoImprimiveis so the names match exactly; 0x7F and bytes from
    // 0x80 up are copied unchanged.
    if (static_cast<unsigned char>(c) < 0x20)
      texto += TraduzNaoImprimiveis(std::string_view(&c, 1));
    else
      texto += c;
  }
  return texto;
}

void ConfereArquivoDeLog(const std::string& arquivo) {
  std::error_code erro;
  // The error_code overload never throws, so an empty name, a failed look-up and a missing file
  // all return quietly.
  const auto estado = std::filesystem::status(arquivo, erro);
  if (arquivo.empty() || erro || !std::filesystem::exists(estado)) return;
  if (!std::filesystem::is_regular_file(estado))
    FalhaDeArquivo("Não foi possível abrir o arquivo", arquivo, "não é um arquivo comum");
}

void FalhaDeArquivo(const std::string& oQue, const std::string& caminho, const std::string& motivo) {
  throw EDEDeException(TextoNativo(oQue + " \"" + caminho + "\": " + motivo));
}

void AnexaLinhaLog(const std::string& arquivo, std::string_view linha, bool traduz) noexcept {
  if (arquivo.empty()) return;
  try {
    // Appends (anexar) with CR LF (quebraLinha) and without creating folders (criaPasta false).
    if (traduz)
      GravaArquivo(arquivo, TraduzNaoImprimiveis(linha), true, true, false);
    else
      GravaArquivo(arquivo, linha, true, true, false);
  } catch (...) {
    // Logging is diagnosis only: a line that cannot be written must not stop a weight read.
  }
}

std::string FormataDataHora(std::string_view padrao, const DataHora& quando) {
  struct Campo {
    std::string_view marca;
    int valor;
    int digitos;
  };
  // Longer marks come before their prefixes: with "yy" ahead of "yyyy", the year 2024 in "yyyy"
  // would print "2424".
  const Campo campos[] = {
      {"yyyy", quando.ano, 4},          {"yy", quando.ano % 100, 2}, {"mm", quando.mes, 2},
      {"dd", quando.dia, 2},            {"hh", quando.hora, 2},      {"nn", quando.minuto, 2},
      {"ss", quando.segundo, 2},        {"zzz", quando.milissegundo, 3},
  };
  std::string texto;
  size_t i = 0;
  while (i < padrao.size()) {
    const Campo* achado = nullptr;
    for (const auto& campo : campos)
      if (padrao.substr(i, campo.marca.size()) == campo.marca) {
        achado = &campo;
        break;
      }
    if (achado) {
      AnexaComZeros(texto, achado->valor, achado->digitos);
      i += achado->marca.size();
    } else {
      texto += padrao[i++];
    }
  }
  return texto;
}

DataHora DataHoraLocal(std::chrono::system_clock::time_point instante) {
  // floor, not truncation, keeps the remainder within 0..999 milliseconds even for instants before
  // 1970.
  const auto segundos = std::chrono::floor<std::chrono::seconds>(instante);
  const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(instante - segundos);
  const std::tm tm = TempoLocal(std::chrono::system_clock::to_time_t(segundos));
  DataHora d;
  // std::tm counts years from 1900 and months from 0.
  d.ano = tm.tm_year + 1900;
  d.mes = tm.tm_mon + 1;
  d.dia = tm.tm_mday;
  d.hora = tm.tm_hour;
  d.minuto = tm.tm_min;
  d.segundo = tm.tm_sec;
  d.milissegundo = static_cast<int>(resto.count());
  return d;
}

std::string CarimboDeTempo(std::string_view padrao) {
  return FormataDataHora(padrao, DataHoraLocal(std::chrono::system_clock::now()));
}

}  // namespace balvira
