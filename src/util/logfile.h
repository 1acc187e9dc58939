#pragma once
// The log-file writer shared by the driver and device logs: control bytes translated to
// readable names, one line appended per call, and the time stamp the lines begin with.

#include <chrono>
#include <string>
#include <string_view>

#include "util/bytes.h"

namespace balvira {

// Each byte of `dados` as printable ASCII: 0x20..0x7E as they are, the usual control bytes
// by name ("[STX]", "[CR]", "[WAK]" for 0x11...), any other byte as "[<decimal>]". The
// result contains only 0x20..0x7E, so translating it again changes nothing.
std::string TraduzNaoImprimiveis(std::string_view dados);

// Only the bytes below 0x20 by the names TraduzNaoImprimiveis gives them ("[CR]", "[LF]",
// "[27]"...); text, accented letters of the code page included, stays as it is. A line so
// translated is one line in the file, whatever bytes a device put into it.
std::string TraduzControles(std::string_view dados);

// Raises EDEDeException naming the file when `arquivo` names something that is not a
// regular file (a directory, a FIFO, a device, a socket), which a log must never block on
// or write into; a file that does not exist yet is fine. Looks without opening.
void ConfereArquivoDeLog(const std::string& arquivo);

// Writes `dados` (and CR LF when `quebraLinha`) at the end of `arquivo`, or into a fresh
// file unless `anexar` and the file exists. Does nothing for an empty name, or for empty
// data on an existing file. `criaPasta` creates the missing directories of a new file.
// Only regular files are written: anything else is refused without blocking on it.
// Another writer of the same file is refused while it is held. Raises EDEDeException naming
// the file and the system's reason when it cannot be opened or written.
void GravaArquivo(const std::string& arquivo, std::string_view dados, bool anexar,
                  bool quebraLinha, bool criaPasta);

// Appends `linha` and CR LF to `arquivo` (translated by TraduzNaoImprimiveis when
// `traduz`). A log line that cannot be written is lost: this never raises, and never
// creates the log's directory.
void AnexaLinhaLog(const std::string& arquivo, std::string_view linha, bool traduz) noexcept;

// A local date and time, broken down.
struct DataHora {
  int ano = 0;           // e.g. 2024
  int mes = 0;           // 1..12
  int dia = 0;           // 1..31
  int hora = 0;          // 0..23
  int minuto = 0;        // 0..59
  int segundo = 0;       // 0..60
  int milissegundo = 0;  // 0..999
};

// `padrao` with "yyyy" (four-digit year), "yy" (two), "mm" (month, always: minutes are
// "nn"), "dd", "hh" (00..23), "nn", "ss" and "zzz" (milliseconds, three digits) replaced;
// every other character, "/" and ":" included, is copied. "dd/mm hh:nn:ss:zzz" gives
// "05/03 14:07:09:045".
std::string FormataDataHora(std::string_view padrao, const DataHora& quando);

// The local date and time of `instante` in the process's time zone.
DataHora DataHoraLocal(std::chrono::system_clock::time_point instante);

// FormataDataHora of the present moment: the stamp that log lines begin with.
std::string CarimboDeTempo(std::string_view padrao);

}  // namespace balvira
