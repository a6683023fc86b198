// The clock behind Now() held by a test: it reads the instant the test set,
// for as long as the holder lives.
#pragma once

#include "platform/rtl/datetime.h"

namespace rtl_test {

class TFixedNow {
public:
  explicit TFixedNow(TDateTime at) { Set(at); }
  ~TFixedNow() { SetNowSource(nullptr); }
  TFixedNow(const TFixedNow&) = delete;
  TFixedNow& operator=(const TFixedNow&) = delete;

  void Set(TDateTime at) {
    SetNowSource([at] { return at; });
  }
};

}  // namespace rtl_test
