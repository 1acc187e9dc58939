#pragma once
// Scales that answer with a line of readable text instead of a frame of control bytes:
// words such as "PESO" and "TARA:", a unit "kg" or "g", a TAB or an "E" as a marker, digits
// with the high bit set. Each driver finds the weight by searching for its markers. None of
// them raises from an answer: what cannot be read becomes 0 or a status code.

#include "scale/DEDeBALClass.h"

namespace balvira {

// Urano: "PESO", a colon, the sign (or a blank) and the weight up to the unit ending in "g".
// A blank two bytes before "PESO" means unstable, a "-" after the colon negative.
class TDEDeBALUrano : public TDEDeBALClass {
 public:
  // Asks again while the weight is unstable.
  explicit TDEDeBALUrano(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;

 protected:
  TDEDeBALUrano(TDEDeBAL& AOwner, const PerfilBalanca& perfil);
};

// Urano answer and wait loop, but the scale is asked with EOT.
class TDEDeBALUranoUDC : public TDEDeBALUrano {
 public:
  explicit TDEDeBALUranoUDC(TDEDeBAL& AOwner);
};

// Urano POP: "PESO L:" with the weight up to the unit, or a weight just before "kg"; a
// "TARA:" line carries no weight. Slower to answer: 600 ms between request and read.
class TDEDeBALUranoPOP : public TDEDeBALClass {
 public:
  explicit TDEDeBALUranoPOP(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Magna: asked with "P"; the weight stands between a blank and "kg" after the last TAB.
class TDEDeBALMagna : public TDEDeBALClass {
 public:
  explicit TDEDeBALMagna(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Capital: the weight follows the last "E"; the byte before the CR is not part of it.
class TDEDeBALCapital : public TDEDeBALClass {
 public:
  explicit TDEDeBALCapital(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Saturno: digits possibly sent with bit 7 set, the weight ending at an "E" or "O" (or after
// nine bytes), read with the process's decimal separator only.
class TDEDeBALSaturno : public TDEDeBALClass {
 public:
  explicit TDEDeBALSaturno(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Weightech WT1000: after the LF a line of 25 bytes, status "1" unstable, weight at 19.
// Asks again while the weight is unstable, as the WT3000 ABS does.
class TDEDeBALWeightechWT1000 : public TDEDeBALClass {
 public:
  explicit TDEDeBALWeightechWT1000(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Weightech WT3000 ABS: as the WT1000 with a line of 16 bytes and the weight at 8.
class TDEDeBALWeightechWT3000_ABS : public TDEDeBALClass {
 public:
  explicit TDEDeBALWeightechWT3000_ABS(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Weightech WT27R over Ethernet: status at 1 ("I" unstable), unit at 4 and 5, sign at 9,
// six bytes of weight from 10 ("999999" overload); a weight without a decimal point and a
// unit other than "kg" is in grams.
class TDEDebalWeightechWT27R_ETH : public TDEDeBALClass {
 public:
  explicit TDEDebalWeightechWT27R_ETH(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

}  // namespace balvira
