#pragma once
// What the scale test page shows and refuses, shared by the window and the command-line tool
// so both say exactly the same about a read.

#include <optional>
#include <string>
#include <vector>

#include "util/bytes.h"
#include "util/currency.h"

namespace balvira {

class TDEDeDevice;

// Each character of the answer (bytes through the system code page) followed by one blank;
// characters other than 0x20, 0x21, 0x23..0x26, 0x28..0x5F and 0x61..0x7E as "#" and their
// code: STX "12" ETX gives "#2 1 2 #3 ", the byte 0x80 "#8364 ".
std::string FormatarResposta(const ByteString& resposta);

// The status text for a read: "Leitura OK !" above 0, otherwise the text the truncated code
// selects (-10, -2, -1, 0); nothing for the codes without one (-9, -11, -12, ...).
std::optional<std::string> MensagemDoPeso(double peso);

// What the operator reads after a read error (kPesoErroLeitura): "Erro de leitura: " and the
// device's reason; without one, that nothing answered within the time-out (no answer) or that
// the model did not recognise the answer (a wrong model or line settings).
std::string MensagemDoErroDeLeitura(const std::string& motivo, const ByteString& resposta);

// The weight as the page shows it: three decimals, at least one integer digit, no grouping,
// the given decimal separator (1.25 -> "1,250").
std::string FormataPesoDaPagina(double peso, char separador);

// A price per kilogram typed by the operator, as money: "." and "," both taken as the decimal
// point (all but the last as grouping), then x 10000 rounded half to even. A price that is
// empty, blank or not a number, not finite, negative, or 10000 or more raises EDEDeException
// "Preço/Kg inválido: <texto>. Informe um valor entre 0 e 9999,99." before anything is sent.
Currency PrecoKgDoTexto(const std::string& texto);

// The time-out of "Ler Peso" and "Enviar Preço/Kg": the field as a decimal integer, 2000 ms
// when it is not one or is 0 or less.
int32_t TimeOutDoCampo(const std::string& texto);

// The port search of the test page: serial ports COM1..COM64 and the others, USB devices,
// every paired Bluetooth device, then "LPT1" and "TCP:192.168.0.31:9100". Each search is
// guarded on its own: one that fails does not stop the others or the fixed entries; the
// first failure's message is kept for the caller to show.
struct ResultadoBuscaPortas {
  std::vector<std::string> Portas;
  std::optional<std::string> PrimeiroErro;
};
ResultadoBuscaPortas BuscaPortasDaPagina(TDEDeDevice& device);

}  // namespace balvira
