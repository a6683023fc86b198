#include "source/model/ZqRTFNotify.h"

#include <algorithm>

bool TZqRTFEngineList::Attach(IZqRTFEngine* engine) {
  if (engine == nullptr || Contains(engine)) return false;
  FEngines.push_back(engine);
  return true;
}

bool TZqRTFEngineList::Detach(const IZqRTFEngine* engine) {
  auto it = std::find(FEngines.begin(), FEngines.end(), engine);
  if (it == FEngines.end()) return false;
  FEngines.erase(it);
  return true;
}

bool TZqRTFEngineList::Contains(const IZqRTFEngine* engine) const {
  return std::find(FEngines.begin(), FEngines.end(), engine) != FEngines.end();
}

IZqRTFEngine* TZqRTFEngineList::Items(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FEngines[static_cast<size_t>(index)];
}

void TZqRTFEngineList::Broadcast(int32_t code, TObject* param,
                                 const IZqRTFEngine* exceptFor) const {
  if (FEngines.empty()) return;
  // Engines react to notifications by detaching themselves or others (an
  // editor that closes on a cleared document); the snapshot keeps the walk
  // valid and the membership test skips engines that left meanwhile.
  const std::vector<IZqRTFEngine*> snapshot = FEngines;
  for (IZqRTFEngine* engine : snapshot) {
    if (engine == nullptr || engine == exceptFor || !Contains(engine)) continue;
    engine->BroadcastMsg(code, param);
  }
}
