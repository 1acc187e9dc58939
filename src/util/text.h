#pragma once
// Text helpers the drivers, the device layer and the window share. They work on bytes: a
// scale answer (ByteString) and UTF-8 text alike, one byte counting as one character.
// Positions are 1-based, as in the answers the drivers pick apart.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace balvira {

// The text every Portuguese message passes through before it is formatted or raised; it
// stays the same text.
std::string TextoNativo(std::string_view texto);

// Exactly `largura` characters: `preenche` on the left of a shorter text, a longer one cut
// on the right. A width of 0 or less gives the empty text.
std::string CompletaEsquerda(std::string_view texto, std::ptrdiff_t largura, char preenche);

// 1-based position of the first occurrence of `sub` (or of the byte `c`) in `texto`; 0 when
// absent. An empty `sub` is at 1.
std::ptrdiff_t Posicao(std::string_view sub, std::string_view texto);
std::ptrdiff_t Posicao(char c, std::string_view texto);

// 1-based position of the last occurrence of `sub` in `texto` (overlaps count: "aa" in
// "aaa" is at 2); 0 when absent or when `sub` is empty.
std::ptrdiff_t UltimaPosicao(std::string_view sub, std::string_view texto);

// Occurrences of `sub` in `texto`, overlapping ones included; 0 for an empty `sub`.
std::ptrdiff_t ContaOcorrencias(std::string_view texto, std::string_view sub);

// ASCII letters only: answers and port names are bytes, and the code page's accented
// letters must come through untouched.
std::string Maiusculas(std::string_view texto);
std::string Minusculas(std::string_view texto);

bool CaractereDigito(char c);  // '0'..'9'
bool CaractereHexa(char c);    // '0'..'9', 'A'..'F', 'a'..'f'

// True when every character is hexadecimal; true for the empty text.
bool SoHexadecimal(std::string_view texto);

// The decimal digits of `texto`, in order.
std::string ApenasDigitos(std::string_view texto);

// Splits `texto` at every `delimitador` (blanks belong to the fields, empty fields are kept,
// a trailing delimiter adds an empty field) and appends the fields to `lista`. Unless
// `aspas` is '\0', a field that begins with it runs to the matching one, a doubled quote
// standing for one and delimiters inside not splitting; what follows the closing quote up
// to the next delimiter still belongs to the field. Returns the number of fields appended;
// an empty text appends none.
std::ptrdiff_t AdicionaCamposDelimitados(std::string_view texto, char delimitador,
                                         std::vector<std::string>& lista, char aspas);

// Bit `bit` (0 = least significant; only its low five bits count) of `valor`.
bool BitLigado(uint32_t valor, int bit);

bool TextoVazio(std::string_view texto);       // no characters at all (blanks are not empty)
bool TextoPreenchido(std::string_view texto);  // at least one character

// The port name inside the first "(COM...)" of a device description ("... (COM7)" gives
// "COM7"); empty without an opening "(COM" or a closing ")".
std::string ExtraiNomeCOM(std::string_view descricao);

// The description with every occurrence of its port name replaced by "VCOM"; unchanged when
// it names no port.
std::string MascaraNomeCOM(std::string_view descricao);

// `quantidade` bytes from 1-based `posicao`: a start before 1 counts as 1, a start past the
// end or a negative count gives the empty text, and the count is cut at the end.
std::string Copia(std::string_view texto, std::ptrdiff_t posicao, std::ptrdiff_t quantidade);

// `texto` without the bytes 0x20 and below (blanks, STX, ETX, CR, LF...) at either end.
std::string AparaControles(std::string_view texto);

}  // namespace balvira
