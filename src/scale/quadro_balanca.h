#pragma once
// How a scale's answer starts and ends on the wire, and the cutting of whole answers out of
// the bytes a read gathers. Bytes arrive in pieces (a serial port delivers what the line has
// carried so far), so a read keeps the bytes after the last whole answer for the next one and
// never hands a piece to an interpretation.

#include <cstddef>
#include <optional>
#include <string_view>

#include "util/bytes.h"

namespace balvira {

struct QuadroBalanca {
  // The bytes that open an answer; empty: an answer begins right after the previous one's end.
  std::string_view Inicio = {};
  // Any one of these bytes closes a line of the answer (a CR LF line closes at its LF); empty
  // with Tamanho 0: the answer has no recognisable end and is read as it comes.
  std::string_view Fim = {};
  // A fixed length of the whole answer, Inicio included (0: it varies); an answer of a fixed
  // length needs no Fim.
  size_t Tamanho = 0;
  // How many line ends close one answer.
  int Linhas = 1;

  bool TemFim() const { return !Fim.empty() || Tamanho > 0; }
};

// The bytes answers start and end with, as Inicio and Fim take them.
inline constexpr std::string_view kSOH = "\x01";
inline constexpr std::string_view kSTX = "\x02";
inline constexpr std::string_view kETX = "\x03";
inline constexpr std::string_view kCR = "\r";
inline constexpr std::string_view kLF = "\n";
inline constexpr std::string_view kETXouCR = "\x03\r";

struct Recorte {
  std::optional<ByteString> Quadro;  // the last whole answer, when there is one
  ByteString Resto;                  // what follows it: kept for the next read
};

// Cuts `bytes`, which begin where the previous read left off, into answers of shape `q`.
// Bytes before an Inicio are the tail of an answer whose start the read missed, and go. An
// answer without Inicio begins at the first byte: the first bytes after the port opens or a
// request is sent are taken as a start.
Recorte CortaQuadros(const QuadroBalanca& q, std::string_view bytes);

}  // namespace balvira
