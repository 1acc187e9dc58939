#pragma once
// Scales whose exchange is more than an answer to decode: Siciliano speaks two frame formats
// and remembers which one it saw, LucasTec reads four lines and trusts a weight only when the
// last three agree, Weigh TRU-Test asks with a text command and reads what is waiting, and
// Marte follows the ENQ with a command of its own.

#include <cstdint>
#include <string>

#include "scale/DEDeBALClass.h"

namespace balvira {

class TDEDeBALSiciliano : public TDEDeBALClass {
 public:
  explicit TDEDeBALSiciliano(TDEDeBAL& AOwner);

  // The base read, with " - Protocolo: <label>" after the summary line.
  void LeSerial(int32_t MillisecTimeOut) override;
  // Recognises IP09 (a fixed 15-byte frame: sign at 5, weight at 6..11) or IP10 (gross at
  // 5..10 and tare at 16..21, the net taken; a sign at 4) and keeps the label of the format.
  // A gross or tare of IP10 that is not a plain number raises EConvertError.
  double InterpretarRepostaPeso(const ByteString& aResposta) override;

  // "Não Definido" until an answer is interpreted, then "Protocolo IP09" or "Protocolo IP10".
  const std::string& Protocolo() const { return fpProtocolo; }

 private:
  std::string fpProtocolo = "Não Definido";
};

class TDEDeBALLucasTec : public TDEDeBALClass {
 public:
  explicit TDEDeBALLucasTec(TDEDeBAL& AOwner);

  // Four CR-ended lines, each logged and interpreted; the weight is the fourth reading when
  // the second, third and fourth agree, kPesoInstavel otherwise. An error ends the readings
  // with kPesoErroLeitura and its message as the last answer. Each line may wait the whole
  // time-out.
  void LeSerial(int32_t MillisecTimeOut) override;
  // One line "<net> kg L <tare> kg T <gross> kg B ": the net when above 0, else the gross;
  // kPesoNegativo when the gross is below the tare; 0 for a line without "kg B ".
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

class TDEDeBALWeighTRUTest : public TDEDeBALClass {
 public:
  // Asked with "{RW}", after emptying the input and without logging it; asks again while
  // the weight is unstable.
  explicit TDEDeBALWeighTRUTest(TDEDeBAL& AOwner);

  // Reads every byte waiting (200 ms, whatever the time-out asked); "[" and "]" go. Nothing
  // gives kPesoErroLeitura, a leading "U" kPesoInstavel. Only an error logs a summary line.
  void LeSerial(int32_t MillisecTimeOut) override;
  // The weight with "." or "," as its decimal point; 0 when the answer is not a number.
  // The process's decimal separator is neither read nor changed.
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
};

class TDEDeBALMarte : public TDEDeBALClass {
 public:
  explicit TDEDeBALMarte(TDEDeBAL& AOwner);

  // The base request (ENQ, logged), then the input emptied again and "D05" sent, unlogged.
  void SolicitarPeso() override;
};

}  // namespace balvira
