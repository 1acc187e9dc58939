#pragma once
// Scales that answer a weight request with a short frame holding the weight at a fixed place:
// a few bytes after the start, between STX and ETX, or after a "+". The drivers differ in
// where they cut the weight out, which framing bytes they strip, how they scale an integer
// field and which status letters they know. All read with the base cycle; Rinnert, Muller
// and Marel ask again while the weight is unstable, Magellan asks with "W" instead of ENQ.

#include <cstdint>

#include "scale/DEDeBALClass.h"

namespace balvira {

// Optional STX, weight, ETX within the first 10 bytes; integers are hundredths. An empty
// answer, an empty field and a field of unknown letters are read errors.
class TDEDeBALDigitron : public TDEDeBALClass {
 public:
  explicit TDEDeBALDigitron(TDEDeBAL& AOwner);
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Optional status letters D, E, F and "@", in that order, then the weight, within the first
// 8 bytes; integers are hundredths. Unknown letters are read errors.
class TDEDeBALDigitron_UL : public TDEDeBALClass {
 public:
  explicit TDEDeBALDigitron_UL(TDEDeBAL& AOwner);
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Weight at 5 to 10, integers in hundredths; a status letter leads the whole answer.
class TDEDeBALAlfa : public TDEDeBALClass {
 public:
  explicit TDEDeBALAlfa(TDEDeBAL& AOwner);
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Weight at 4 to 10 in kilograms; anything else reads as 0, never as a status.
class TDEDeBALMicheletti : public TDEDeBALClass {
 public:
  explicit TDEDeBALMicheletti(TDEDeBAL& AOwner);
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Weight at 2 to 8 with its characters in reverse order, in kilograms.
class TDEDeBALAFTS : public TDEDeBALClass {
 public:
  explicit TDEDeBALAFTS(TDEDeBAL& AOwner);
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Any prefix, "+", six weight characters in kilograms, ETX. Asks again while unstable.
class TDEDeBALRinnert : public TDEDeBALClass {
 public:
  explicit TDEDeBALRinnert(TDEDeBAL& AOwner);
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// As Rinnert, but a field not closed by ETX is reduced to its digits.
class TDEDeBALMuller : public TDEDeBALClass {
 public:
  explicit TDEDeBALMuller(TDEDeBAL& AOwner);
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// STX, then the weight at STX+14 to STX+22; an integer field is the weight as it stands.
// Asks again while unstable.
class TDEDeBALMarelCG62XL : public TDEDeBALClass {
 public:
  explicit TDEDeBALMarelCG62XL(TDEDeBAL& AOwner);
  // UltimaResposta becomes the bytes from the last STX on.
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Long answers (more than 20 bytes) carry the weight at 3 to 8 and a status byte at 9 whose
// bit 3 chooses hundredths (else grams) for integer fields; later short answers (STX, weight,
// ETX or CR) keep the divisor the last status byte set. Only "." counts as a decimal point.
class TDEDeBALMagellan : public TDEDeBALClass {
 public:
  // Asked with "W".
  explicit TDEDeBALMagellan(TDEDeBAL& AOwner);
  double InterpretarRepostaPeso(const ByteString& aResposta) override;

  int32_t Decimais() const { return fpDecimais; }

 private:
  int32_t fpDecimais = 1000;
};

}  // namespace balvira
