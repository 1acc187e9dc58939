/*
 * Turns the port's error numbers into message texts, and a set of communication-error flags into
 * one code. SerialErrorText looks first among the port's own numbers, then among the English
 * Windows texts of OS numbers, then gives a customer-bit number's low bits to
 * DescricaoErroSistema, and otherwise names the number as unknown.
 */
#include "io/serial_errors.h"

#include "util/oserror.h"

namespace balvira {
namespace {

// A null answer means the number is not one of these, and SerialErrorText moves on to the next
// table.
const char* FixedSerialText(int32_t code) {
  switch (code) {
    case ErrSerialOk: return "OK";
    case ErrAlreadyOwned: return "Port owned by other process";
    case ErrAlreadyInUse: return "Instance already in use";
    case ErrWrongParameter: return "Wrong parameter at call";
    case ErrPortNotOpen: return "Instance not yet connected";
    case ErrNoDeviceAnswer: return "No device answer detected";
    case ErrMaxBuffer: return "Maximal buffer length exceeded";
    case ErrTimeout: return "Timeout during operation";
    case ErrNotRead: return "Reading of data failed";
    case ErrFrame: return "Receive framing error";
    case ErrOverrun: return "Receive Overrun Error";
    case ErrRxOver: return "Receive Queue overflow";
    case ErrRxParity: return "Receive Parity Error";
    case ErrTxFull: return "Tranceive Queue is full";
    default: return nullptr;
  }
}

// The English texts Windows gives for the OS numbers the port can report, so a message reads
// the same whatever system produced it.
const char* WindowsText(int32_t code) {
  switch (code) {
    case ErrInvalidFunction: return "Incorrect function.";
    case ErrFileNotFound: return "The system cannot find the file specified.";
    case ErrPathNotFound: return "The system cannot find the path specified.";
    case ErrTooManyOpenFiles: return "The system cannot open the file.";
    case ErrAccessDenied: return "Access is denied.";
    case ErrInvalidHandle: return "The handle is invalid.";
    case ErrNotEnoughMemory: return "Not enough memory resources are available to process this command.";
    case ErrInvalidData: return "The data is invalid.";
    case ErrGenFailure: return "A device attached to the system is not functioning.";
    case ErrInvalidParameter: return "The parameter is incorrect.";
    default: return nullptr;
  }
}

}  // namespace

std::string SerialErrorText(int32_t code) {
  if (const char* texto = FixedSerialText(code)) return texto;
  if (const char* texto = WindowsText(code)) return texto;
  // For example, 0x20000013 gives semBit 19 (0x13), which goes to the system text; a negative code
  // or the bare bit with nothing below it gets the unknown text instead.
  const int32_t semBit = code & ~ErrCustomerBit;
  if ((code & ErrCustomerBit) != 0 && semBit > 0) return DescricaoErroSistema(semBit);
  return "Unknown error (" + std::to_string(code) + ")";
}

// Each later test overwrites code, so with frame and parity both set (flags 0x000C) the answer is
// ErrRxParity.
int32_t CommErrorsCode(uint32_t flags) {
  int32_t code = 0;
  if (flags & ceFrame) code = ErrFrame;
  if (flags & ceOverrun) code = ErrOverrun;
  if (flags & ceRxOver) code = ErrRxOver;
  if (flags & ceRxParity) code = ErrRxParity;
  if (flags & ceTxFull) code = ErrTxFull;
  return code;
}

}  // namespace balvira
