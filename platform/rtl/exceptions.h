// Exception classes of the run-time layer. Every error the system raises
// derives from Exception and carries a fixed English message.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/types.h"

class Exception : public std::exception {
public:
  explicit Exception(UnicodeString message);
  explicit Exception(const char* message);         // UTF-8
  explicit Exception(const std::string& message);  // UTF-8
  ~Exception() override;

  const UnicodeString& Message() const { return FMessage; }
  void SetMessage(UnicodeString message);

  // UTF-8 form of the message, for std::exception users and logs.
  const char* what() const noexcept override { return FMessageUtf8.c_str(); }

private:
  UnicodeString FMessage;
  std::string FMessageUtf8;
};

// The message of any exception as the user is to read it: Message() of
// ours, what() of others read as UTF-8.
UnicodeString ExceptionMessage(const std::exception& E);

#define ZQ_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {             \
  public:                                \
    using Base::Base;                    \
  };

ZQ_DECLARE_EXCEPTION(EConvertError, Exception)
ZQ_DECLARE_EXCEPTION(ERangeError, Exception)
ZQ_DECLARE_EXCEPTION(EListError, Exception)
ZQ_DECLARE_EXCEPTION(EStringListError, Exception)
ZQ_DECLARE_EXCEPTION(EStreamError, Exception)
ZQ_DECLARE_EXCEPTION(EReadError, EStreamError)
ZQ_DECLARE_EXCEPTION(EWriteError, EStreamError)
ZQ_DECLARE_EXCEPTION(EFCreateError, EStreamError)
ZQ_DECLARE_EXCEPTION(EFOpenError, EStreamError)
ZQ_DECLARE_EXCEPTION(EInvalidCast, Exception)
ZQ_DECLARE_EXCEPTION(EAbstractError, Exception)
ZQ_DECLARE_EXCEPTION(EZeroDivide, Exception)
ZQ_DECLARE_EXCEPTION(EOutOfMemory, Exception)
ZQ_DECLARE_EXCEPTION(EInvalidOperation, Exception)
ZQ_DECLARE_EXCEPTION(EComponentError, Exception)

// A failed consistency check. The message names the check and the unit
// (source file) that made it, as "<text> (<unit>, line <n>)".
class EAssertionFailed : public Exception {
public:
  EAssertionFailed(const std::string& text, const char* unit, int line);

  const std::string& Text() const { return FText; }
  const std::string& Unit() const { return FUnit; }
  int Line() const { return FLine; }

private:
  std::string FText;
  std::string FUnit;
  int FLine;
};

// Raises EAssertionFailed when the condition does not hold. Assertions are
// thrown, never abort, because callers roll back and guard on them.
[[noreturn]] void RaiseAssertion(const char* text, const char* unit, int line);

#define ZQ_ASSERT(cond, text)                                \
  do {                                                       \
    if (!(cond)) RaiseAssertion((text), __FILE__, __LINE__); \
  } while (0)
