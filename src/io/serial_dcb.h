#pragma once
// The line settings of a serial port in the shape of the Windows device-control block, so the
// flag values callers and logs see are the same on every platform. Only the fields the port
// class reads or writes are kept.

#include <cstdint>

namespace balvira {

struct TSerialDCB {
  uint32_t DCBlength = 0;
  uint32_t BaudRate = 0;
  uint32_t Flags = 0;  // dcb_* bits; names avoid the Windows header's macros
  uint16_t XonLim = 0;
  uint16_t XoffLim = 0;
  uint8_t ByteSize = 0;
  uint8_t Parity = 0;    // dcbParity*
  uint8_t StopBits = 0;  // dcbStop*
  char XonChar = 0;
  char XoffChar = 0;
};

inline constexpr uint32_t dcb_Binary = 0x0001;
inline constexpr uint32_t dcb_ParityCheck = 0x0002;
inline constexpr uint32_t dcb_OutxCtsFlow = 0x0004;
inline constexpr uint32_t dcb_OutxDsrFlow = 0x0008;
inline constexpr uint32_t dcb_DtrControlEnable = 0x0010;
inline constexpr uint32_t dcb_DtrControlHandshake = 0x0020;
inline constexpr uint32_t dcb_DtrControlMask = 0x0030;
inline constexpr uint32_t dcb_DsrSensivity = 0x0040;
inline constexpr uint32_t dcb_OutX = 0x0100;
inline constexpr uint32_t dcb_InX = 0x0200;
inline constexpr uint32_t dcb_RtsControlEnable = 0x1000;
inline constexpr uint32_t dcb_RtsControlHandshake = 0x2000;
inline constexpr uint32_t dcb_RtsControlToggle = 0x3000;
inline constexpr uint32_t dcb_RtsControlMask = 0x3000;

inline constexpr uint8_t dcbParityNone = 0;
inline constexpr uint8_t dcbParityOdd = 1;
inline constexpr uint8_t dcbParityEven = 2;
inline constexpr uint8_t dcbParityMark = 3;
inline constexpr uint8_t dcbParitySpace = 4;

inline constexpr uint8_t dcbStopOne = 0;
inline constexpr uint8_t dcbStopOneAndHalf = 1;
inline constexpr uint8_t dcbStopTwo = 2;

}  // namespace balvira
