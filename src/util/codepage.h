#pragma once
// Windows-1252, the system code page on every platform, and the UTF-16LE form of profile files.
// Text is UTF-8 everywhere in the program; bytes become text only through these functions.

#include <optional>
#include <string>
#include <string_view>

#include "util/bytes.h"

namespace balvira {

// Every byte maps to one character (the five undefined bytes to U+0081, U+008D, U+008F,
// U+0090 and U+009D), so bytes -> text -> bytes gives back the same bytes.
std::string Cp1252ParaTexto(std::string_view bytes);

// Nothing when the text holds a character the code page cannot hold, or is not valid UTF-8.
std::optional<ByteString> TextoParaCp1252(std::string_view texto);

// Same, with '?' in place of what the code page cannot hold (for logs and wire texts built
// from messages, where losing a character is better than losing the line).
ByteString TextoParaCp1252Aproximado(std::string_view texto);

// UTF-16LE without BOM <-> UTF-8. Unpaired surrogates decode to U+FFFD.
std::string Utf16LeParaTexto(std::string_view bytes);
std::optional<ByteString> TextoParaUtf16Le(std::string_view texto);

// Decodes the UTF-8 sequence at texto[pos]; advances pos. Nothing on a malformed sequence.
std::optional<char32_t> ProximoCodigoUtf8(std::string_view texto, size_t& pos);
void AnexaUtf8(std::string& destino, char32_t codigo);

}  // namespace balvira
