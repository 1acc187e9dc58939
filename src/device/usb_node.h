#pragma once
// A USB device file (/dev/usb/lpN, or the tty of a USB serial adapter) opened for reading
// and writing, with every transfer bounded by a time-out. Error codes are the Windows
// numbers the messages show: 2 not found, 5 no access or busy, 6 the device went away,
// 87 the device cannot do this (a printer that does not read back).

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/bytes.h"

namespace balvira {

// The open device: a descriptor on Linux, a handle on Windows.
using TDescritorUSB = std::intptr_t;
inline constexpr TDescritorUSB kUSBInvalido = -1;
inline constexpr int32_t kUSBErroNaoEncontrado = 2;
inline constexpr int32_t kUSBErroSemAcesso = 5;
inline constexpr int32_t kUSBErroSumiu = 6;
inline constexpr int32_t kUSBErroNaoSuportado = 87;

// Opens an existing node (never creates a file); kUSBInvalido with the code in `erro`.
TDescritorUSB AbreArquivoUSB(const std::string& caminho, int32_t& erro);
// 0, or the code of a failed close; the descriptor is released either way.
int32_t FechaArquivoUSB(TDescritorUSB fd);

struct TEscritaUSB {
  size_t Escritos = 0;
  bool TempoEsgotado = false;
  int32_t Erro = 0;  // when neither all was written nor the time ran out
};
// Writes all of `dados`, waiting for room up to `timeoutMs` in all.
TEscritaUSB EscreveArquivoUSB(TDescritorUSB fd, std::string_view dados, int32_t timeoutMs);

struct TLeituraUSB {
  ByteString Dados;
  bool Imediata = false;      // bytes were there without waiting
  bool TempoEsgotado = false;
  int32_t Erro = 0;           // the device cannot read or went away: no use waiting
};
// Up to `maximo` bytes: what is there at once, else what arrives first within `timeoutMs`.
TLeituraUSB LeArquivoUSB(TDescritorUSB fd, size_t maximo, int32_t timeoutMs);

// Reads and drops whatever is waiting right now; never waits.
void DescartaEntradaUSB(TDescritorUSB fd);

}  // namespace balvira
