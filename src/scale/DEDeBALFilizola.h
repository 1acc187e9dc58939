#pragma once
// Filizola scales: the base request (ENQ) and read, the wait loop while the weight is
// unstable, and the Filizola answer frame. The weight lies between the first STX and the next
// ETX (or CR, or the end); short fields are grams or decimal kilograms, fields of 11 or more
// characters carry grams in their first six, and the letters I, N and S report the state.

#include "scale/DEDeBALClass.h"

namespace balvira {

class TDEDeBALFilizola : public TDEDeBALClass {
 public:
  explicit TDEDeBALFilizola(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

}  // namespace balvira
