#pragma once
// The error types every layer raises. The device log writes them as "ClassName: message".

#include <stdexcept>
#include <string>

namespace balvira {

// Plain error of the scale, device and window layers; the message is UTF-8 text.
class EDEDeException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  virtual const char* ClassName() const { return "EDEDeException"; }
};

// A text that is not a number where one is required.
class EConvertError : public EDEDeException {
 public:
  using EDEDeException::EDEDeException;
  const char* ClassName() const override { return "EConvertError"; }
};

}  // namespace balvira
