#pragma once
// The enumerations of the device layer. Callers (the window, config.ini) hand them over by
// ordinal, so every setter that takes one checks its range first: a number without a member
// never reaches a port or indexes a table.

#include <cstdint>
#include <string>

namespace balvira {

// The kind of device a port name selects; each has its own back end in the facade.
enum class TDEDeDeviceType : int32_t {
  dtNenhum, dtFile, dtSerial, dtParallel, dtTCP, dtRawPrinter, dtHook, dtUSB, dtBlueTooth,
};

// Stored by the serial parameters as the letters N O E M S.
enum class TDEDeSerialParity : int32_t { pNone, pOdd, pEven, pMark, pSpace };

// Stored as the codes the serial port takes: 0 one, 1 one and a half, 2 two stop bits.
enum class TDEDeSerialStop : int32_t { s1, s1eMeio, s2 };

enum class TDEDeHandShake : int32_t { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

// What the USB id database says a device is.
enum class TDEDeUSBHardwareType : int32_t { htUnknown, htPOSPrinter, htLabelPrinter, htFiscal };

bool MembroValido(TDEDeDeviceType valor);
bool MembroValido(TDEDeSerialParity valor);
bool MembroValido(TDEDeSerialStop valor);
bool MembroValido(TDEDeHandShake valor);
bool MembroValido(TDEDeUSBHardwareType valor);

// The member's name as the logs write it ("dtSerial", "s1eMeio"); the ordinal in decimal for
// a number without a member.
std::string NomeMembro(TDEDeDeviceType valor);
std::string NomeMembro(TDEDeSerialParity valor);
std::string NomeMembro(TDEDeSerialStop valor);
std::string NomeMembro(TDEDeHandShake valor);
std::string NomeMembro(TDEDeUSBHardwareType valor);

}  // namespace balvira
