// Test doubles of the engine tests: an editor control that records the
// state changes it is told of, and a formatter that records the blocks it
// lays out.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqRTFDataBlockFormatter.h"

namespace engine_test {

class RecordingControl : public TObject, public TZqCustomRTFControl {
public:
  void DoUpdateState(int32_t State) override { states.push_back(State); }
  TZqRTFDataCollectionBase* GetRTData() override { return data; }
  TZqRTFEngineBasis* GetRTFEngine() override { return engine; }
  TComponent* GetControlComponent() override { return nullptr; }
  void Invalidate() override { ++invalidated; }

  std::vector<int32_t> states;
  TZqRTFDataCollectionBase* data = nullptr;
  TZqRTFEngineBasis* engine = nullptr;
  int32_t invalidated = 0;
};

// Records the blocks it lays out.
class RecordingFormatter : public TZqAbstractRTFDataBlockFormatter {
public:
  void Format(TZqRTFDataBlock* block, int32_t, int32_t, TZqReformatOneParProps*) override {
    laidOut.push_back(block);
  }
  std::vector<TZqRTFDataBlock*> laidOut;
};

// Installs a recording formatter as the default one for a test.
class WithFormatter {
public:
  WithFormatter() : previous(ZqDefaultBlockFormatter) { ZqDefaultBlockFormatter = &formatter; }
  ~WithFormatter() { ZqDefaultBlockFormatter = previous; }
  RecordingFormatter formatter;

private:
  TZqAbstractRTFDataBlockFormatter* previous;
};

}  // namespace engine_test
