// A painting engine standing alone as the source of the PDF export, for the
// export benchmarks.
#pragma once

#include "platform/rtl/classes.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/paint/ZqRTFEnginePaint.h"

class TEngineSource : public TComponent, public TZqCustomRTFControl {
public:
  TEngineSource() : TComponent(nullptr) {}
  ~TEngineSource() override { Destroying(); }
  void DoUpdateState(int32_t) override {}
  TZqRTFDataCollectionBase* GetRTData() override { return engine.RTFData(); }
  TZqRTFEngineBasis* GetRTFEngine() override { return &engine; }
  TComponent* GetControlComponent() override { return this; }
  void Invalidate() override {}
  TZqRTFEnginePaint engine{nullptr};
};
