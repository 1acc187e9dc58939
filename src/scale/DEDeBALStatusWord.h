#pragma once
// Scales that mark each reading with a status word ("ST", "OL", "US", "MP", "MN") or letter
// saying whether the weight is stable, moving, negative or over the limit, and scales that
// send their weight without being asked. Libratek, Precision, Lenke LK2500 and Lider send no
// request at all: they only listen.

#include <string>

#include "scale/DEDeBALClass.h"

namespace balvira {

// Libratek: listens until a stable weight arrives or the time is up. The status word is the
// first two bytes of the answer; the weight field lies at PosIni, PosFim bytes long (7 and 9
// of its own, also when both were left at 0).
class TDEDeBALLibratek : public TDEDeBALClass {
 public:
  explicit TDEDeBALLibratek(TDEDeBAL& AOwner);

  // One listening read: the answer line, then the weight with the cut field in the summary.
  // Every error, of the device or the answer, becomes kPesoErroLeitura.
  void LeSerial(int32_t MillisecTimeOut) override;
  // Reads again while no weight above 0 has come, until MillisecTimeOut has passed; returns
  // the weight or the last status code the scale sent: a read the deadline cuts short without
  // an answer leaves that status (and its answer) in place. A silent scale gives -9.
  double LePeso(int32_t MillisecTimeOut) override;
};

// The Libratek weight field: `posFim` bytes of the answer from `posIni` (7 and 9 when both
// are 0), trimmed, with "." and "," made the process's decimal separator.
std::string CampoLibratek(const ByteString& resposta, int32_t posIni, int32_t posFim);
// What a Libratek answer with that field says: "ST" the field's weight, "OL" over the limit
// (negative with a "-" at byte 7), "US" unstable, anything else 0. Raises EConvertError for
// a stable answer whose field is not a number.
double PesoLibratek(const ByteString& resposta, const std::string& campo);

// Libratek WT3000IR: asked with ENQ; status word at 1, weight in the first 19 bytes.
class TDEDeBALLibratekWT3000IR : public TDEDeBALClass {
 public:
  explicit TDEDeBALLibratekWT3000IR(TDEDeBAL& AOwner);

  // Also leaves the result in UltimoPesoLido. Raises EConvertError for a stable answer whose
  // weight is not a number; an unknown status word is a read error.
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Precision: sends by itself; frame [STX] status letter, six bytes of weight, CR.
class TDEDeBALPrecision : public TDEDeBALClass {
 public:
  // Nothing is sent or logged as a request: the scale sends by itself.
  explicit TDEDeBALPrecision(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Lenke LK2500: sends by itself; frame STX, seven bytes of weight, status word, CR.
class TDEDeBALLenkeLK2500 : public TDEDeBALClass {
 public:
  // Nothing is sent or logged as a request: the scale sends by itself.
  explicit TDEDeBALLenkeLK2500(TDEDeBAL& AOwner);

  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

// Lider: sends frames SOH, weight (blanks for leading zeros), "E" stable or "I" unstable,
// STX; the last complete frame of an answer counts.
class TDEDeBALLider : public TDEDeBALClass {
 public:
  // Listens, without asking, while the weight is unstable, up to the time-out.
  explicit TDEDeBALLider(TDEDeBAL& AOwner);

  // The base read with " , Resposta: " in its summary line.
  void LeSerial(int32_t MillisecTimeOut) override;
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

}  // namespace balvira
