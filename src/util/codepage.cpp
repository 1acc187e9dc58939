/*
 * Converts between Windows-1252 bytes, UTF-16LE bytes and UTF-8 text. Every conversion decodes or
 * encodes through code points with ProximoCodigoUtf8 and AnexaUtf8. Only the 0x80–0x9F range needs
 * the table, because every other byte is its own code point.
 */
#include "util/codepage.h"

#include <array>

namespace balvira {
namespace {

// 0x80..0x9F; the rest of the table maps each byte to the code point of the same value.
constexpr std::array<char32_t, 32> kFaixa80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodigoDoByte(unsigned char b) {
  // Example: 0x80 gives U+20AC, and 0xE9 gives U+00E9.
  return (b >= 0x80 && b <= 0x9F) ? kFaixa80[b - 0x80] : char32_t{b};
}

std::optional<unsigned char> ByteDoCodigo(char32_t c) {
  // Bytes below 0x80 and from 0xA0 to 0xFF map to themselves. A code point from 0x80 to 0x9F is
  // found only if the table lists it, so U+0081 gives 0x81 but U+0080 gives nothing.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (size_t i = 0; i < kFaixa80.size(); ++i)
    if (kFaixa80[i] == c) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

}  // namespace

// pos must be below t.size(); the callers' loops guarantee it.
std::optional<char32_t> ProximoCodigoUtf8(std::string_view t, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
  const unsigned char b0 = byte(pos);
  int extra;
  char32_t c;
  if (b0 < 0x80) { ++pos; return b0; }
  if ((b0 & 0xE0) == 0xC0) { extra = 1; c = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; c = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; c = b0 & 0x07; }
  else return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    // A sequence is malformed when the end of the text cuts it off or when a byte that is not
    // 10xxxxxx breaks it.
    if (pos + i >= t.size() || (byte(pos + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  static constexpr char32_t kMinimo[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 decodes to 0, which is below 0x80), code points past U+10FFFF
  // and UTF-16 surrogates.
  if (c < kMinimo[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  pos += extra + 1;
  return c;
}

// Expects a valid code point; the branches write one to four bytes depending on its size.
void AnexaUtf8(std::string& d, char32_t c) {
  if (c < 0x80) {
    d += static_cast<char>(c);
  } else if (c < 0x800) {
    d += static_cast<char>(0xC0 | (c >> 6));
    d += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    d += static_cast<char>(0xE0 | (c >> 12));
    d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    d += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    d += static_cast<char>(0xF0 | (c >> 18));
    d += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    d += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp1252ParaTexto(std::string_view bytes) {
  std::string texto;
  texto.reserve(bytes.size());
  // The reserve is only a lower bound, because bytes at 0x80 and above take two or three UTF-8
  // bytes.
  for (unsigned char b : bytes) AnexaUtf8(texto, CodigoDoByte(b));
  return texto;
}

std::optional<ByteString> TextoParaCp1252(std::string_view texto) {
  ByteString bytes;
  bytes.reserve(texto.size());
  for (size_t pos = 0; pos < texto.size();) {
    auto c = ProximoCodigoUtf8(texto, pos);
    if (!c) return std::nullopt;
    auto b = ByteDoCodigo(*c);
    if (!b) return std::nullopt;
    bytes += static_cast<char>(*b);
  }
  return bytes;
}

ByteString TextoParaCp1252Aproximado(std::string_view texto) {
  ByteString bytes;
  bytes.reserve(texto.size());
  for (size_t pos = 0; pos < texto.size();) {
    auto c = ProximoCodigoUtf8(texto, pos);
    if (!c) {
      // Skips one byte only, so each stray continuation byte that follows adds its own '?'.
      ++pos;
      bytes += '?';
      continue;
    }
    auto b = ByteDoCodigo(*c);
    bytes += b ? static_cast<char>(*b) : '?';
  }
  return bytes;
}

std::string Utf16LeParaTexto(std::string_view bytes) {
  std::string texto;
  auto unidade = [&](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  // A trailing odd byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unidade(i);
    // A high surrogate joins the next unit only when both of that unit's bytes are present: D83D
    // DE00 gives U+1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t baixa = unidade(i + 2);
      if (baixa >= 0xDC00 && baixa <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (baixa - 0xDC00);
        i += 2;
      }
    }
    // A surrogate still unpaired here becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    AnexaUtf8(texto, c);
  }
  return texto;
}

std::optional<ByteString> TextoParaUtf16Le(std::string_view texto) {
  ByteString bytes;
  auto anexa = [&](char16_t u) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  };
  for (size_t pos = 0; pos < texto.size();) {
    auto c = ProximoCodigoUtf8(texto, pos);
    if (!c) return std::nullopt;
    if (*c >= 0x10000) {
      // Example: U+1F600 becomes D83D, then DE00.
      anexa(static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10)));
      anexa(static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF)));
    } else {
      anexa(static_cast<char16_t>(*c));
    }
  }
  return bytes;
}

}  // namespace balvira
