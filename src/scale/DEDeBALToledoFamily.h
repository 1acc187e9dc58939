#pragma once
// Six further Toledo scales, each with a driver of its own. They derive from the base driver,
// not from the Toledo retail driver: none of them recognises its protocols, sends a price or
// offers the self-checkout commands. Each replaces only the steps its scale needs.

#include <cstdint>

#include "scale/DEDeBALClass.h"

namespace balvira {

// Answers in two lines; the second carries STX at 1 or 2, a status byte at 3 and a weight
// at 5 to 11, in 16 bytes (grams) or 17 (hundredths).
class TDEDeBALToledo2090 : public TDEDeBALClass {
 public:
  explicit TDEDeBALToledo2090(TDEDeBAL& AOwner);

  // Status "r" turns the weight negative (a weight below zero, not a status code), "s" is
  // overload. Anything that is not such a second line is a read error; this never raises.
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// STX, status at 3 of the answer, weight at STX+4 (six bytes), tare at STX+10, ETX.
class TDEDeBALToledo2090N : public TDEDeBALClass {
 public:
  explicit TDEDeBALToledo2090N(TDEDeBAL& AOwner);

  // The status letters mean one thing with a tare above zero and another without one.
  // UltimaResposta becomes the frame alone, from the first STX up to its ETX.
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Scales that send a stream of CR-terminated readings. The weight counts only when the
// last three of five readings agree; the first two may be a reading cut by the clearing of
// the input. One read may so last up to five time-outs.
class TDEDeBALToledoCincoLeituras : public TDEDeBALClass {
 public:
  // Five line reads, each logged and interpreted; the fifth reading when readings 3 to 5 are
  // equal, else unstable; a read error on any error. The summary line in every case.
  void LeSerial(int32_t MillisecTimeOut) override;
  // The six bytes after the first "`", read as a decimal number; 0 for anything else.
  double InterpretarRepostaPeso(const ByteString& aResposta) override;

 protected:
  explicit TDEDeBALToledoCincoLeituras(TDEDeBAL& AOwner);
};

class TDEDeBALToledo2180 : public TDEDeBALToledoCincoLeituras {
 public:
  explicit TDEDeBALToledo2180(TDEDeBAL& AOwner);
};

class TDEDeBALToledoTi420 : public TDEDeBALToledoCincoLeituras {
 public:
  explicit TDEDeBALToledoTi420(TDEDeBAL& AOwner);
};

// STX somewhere, then an integer weight at 4 to 9, or at 5 to 10 when byte 4 is a blank. The
// integer is the result as it stands, without a divisor.
class TDEDeBALToledo9091_8530_8540 : public TDEDeBALClass {
 public:
  explicit TDEDeBALToledo9091_8530_8540(TDEDeBAL& AOwner);

  // A read error for an answer without STX; 0 for a field that is no integer.
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// STX, two status characters (S+ stable, S- negative, D+ and D- moving), up to eight
// characters of weight, CR; the last frame of the answer counts.
class TDEDeBALToledoBCS21 : public TDEDeBALClass {
 public:
  explicit TDEDeBALToledoBCS21(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

}  // namespace balvira
