// One formula of the report merge on its evaluator, kept apart from the
// formula that may be running around it.
#pragma once

#include "platform/qt/input.h"
#include "source/merge/ZqEval.h"


// One formula of the merge on its evaluator. The formula that may be
// running around it (a field read by a function, a paint during a dialog)
// is kept aside with the evaluator's destination, destination object and
// result object, and all come back afterwards. Meanwhile the evaluator's
// loops stop while Escape is held (unless the application processes
// messages itself), and an object the formula left and nobody took is
// freed.
class TMergeEvalScope {
public:
  TMergeEvalScope(TZqCustomEvalEngine* Engine, TObject* Merge)
      : FEngine(Engine),
        FDestination(Engine->FDestination),
        FDestinationObj(Engine->FDestinationObj),
        FResultObject(Engine->FResultObject),
        FYield(Engine->FInternOnYield) {
    FEngine->Push();
    FEngine->FResultObject = nullptr;
    FEngine->FDestination = Merge;
    FEngine->FInternOnYield = [Engine](TObject*) {
      if (GetAsyncKeyState(VK_ESCAPE) < 0) Engine->Abort();
    };
  }
  ~TMergeEvalScope() {
    delete FEngine->FResultObject;
    FEngine->FResultObject = FResultObject;
    FEngine->FDestination = FDestination;
    FEngine->FDestinationObj = FDestinationObj;
    FEngine->FInternOnYield = FYield;
    if (!FEngine->FDataStack.empty()) FEngine->Pop();
  }
  TMergeEvalScope(const TMergeEvalScope&) = delete;
  TMergeEvalScope& operator=(const TMergeEvalScope&) = delete;

  // The object the formula left; the caller owns it.
  TObject* TakeResultObject() {
    TObject* obj = FEngine->FResultObject;
    FEngine->FResultObject = nullptr;
    return obj;
  }

private:
  TZqCustomEvalEngine* FEngine;
  TObject* FDestination;
  TObject* FDestinationObj;
  TObject* FResultObject;
  TNotifyEvent FYield;
};
