// What an editor asks of a spell checker: the request kinds and the
// handler they go to.
#pragma once

#include <cstdint>
#include <functional>

class TObject;

enum TZqStartSpellcheckMode : uint8_t {
  zqStartSpellCheck,
  zqStartThesuarus,
  zqStartSpellAsYouGo,
  zqStopSpellAsYouGo,
  zqShowSpellCheckSetup,
  zqRefreshSpellAsYouGo
};

using TZqStartSpellcheckEvent = std::function<void(TObject* Sender, TZqStartSpellcheckMode Mode)>;
