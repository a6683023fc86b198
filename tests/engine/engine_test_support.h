// Test doubles of the engine tests: an editor control that records the
// state changes it is told of, and a formatter that records the blocks it
// lays out.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineTypes.h"

namespace engine_test {

class RecordingControl : public TObject, public TZqCustomRTFControl {
public:
  void DoUpdateState(int32_t State) override { states.push_back(State); }
  TZqRTFDataCollectionBase* GetRTData() override { return data; }
  TZqRTFEngineBasis* GetRTFEngine() override { return engine; }
  void Invalidate() override { ++invalidated; }

  std::vector<int32_t> states;
  TZqRTFDataCollectionBase* data = nullptr;
  TZqRTFEngineBasis* engine = nullptr;
  int32_t invalidated = 0;
};

class RecordingFormatter : public TZqRTFBlockFormatter {
public:
  void Reformat(TZqRTFDataBlock* Block, int32_t, int32_t) override { laidOut.push_back(Block); }
  int32_t ReformatSpecial(TZqRTFDataBlock* Block, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t, int32_t, int32_t, bool) override {
    special.push_back(Block);
    return 0;
  }
  std::vector<TZqRTFDataBlock*> laidOut;
  std::vector<TZqRTFDataBlock*> special;
};

// Installs a recording formatter as the global one for a test.
class WithFormatter {
public:
  WithFormatter() : previous(ZqGlobalFormatter) { ZqGlobalFormatter = &formatter; }
  ~WithFormatter() { ZqGlobalFormatter = previous; }
  RecordingFormatter formatter;

private:
  TZqRTFBlockFormatter* previous;
};

}  // namespace engine_test
