// Types of the document-wide walks, code location and calculated values.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqTextObj;

enum TZqCodeLocateOption : uint8_t {
  zqGlobalSearch,
  zqStartAtCursorPosition,
  zqCompareName,
  zqCompareSource,
  zqCompareParams,
  zqCompareObjTag,
  zqDontCompareObjType
};
using TZqCodeLocateOptions = TSet<TZqCodeLocateOption, zqDontCompareObjType>;

enum TZqGetCellCommandNamesModeItem : uint8_t {
  zqListParNames,
  zqListTableNames,
  zqListParCalcNames,
  zqListParCommands,
  zqListTxtObjectNames,
  zqListTxtObjectCommands,
  zqListParCaptions
};
using TZqGetCellCommandNamesMode = TSet<TZqGetCellCommandNamesModeItem, zqListParCaptions>;

// Called for every paragraph (object); set RTFEngineParams.AbortLoop to stop.
using TZqLoopAllParCallback = std::function<void(TZqRTFDataCollectionBase* Sender,
                                                 TZqRTFDataBlock* block, TObject* param,
                                                 TParagraph* par)>;
using TZqLoopAllObjCallback =
    std::function<void(TZqRTFDataCollectionBase* Sender, TZqRTFDataBlock* block, TObject* param,
                       TZqTextObj* obj, TParagraph* par)>;

// Calculation hooks a host may install; nothing in the model fills them.
// Receives the names, each followed by ":=0.0;".
using TZqCalcPrepareHook =
    std::function<void(TZqRTFDataCollectionBase* Sender, const TStringList& names)>;
// True when Result is to be used.
using TZqCalcEvaluateHook =
    std::function<bool(TZqRTFDataCollectionBase* Sender, TParagraph* par, UnicodeString& Result,
                       int32_t format, const UnicodeString& command, int32_t position)>;
// True when text converted to value.
using TZqCalcValueHook = std::function<bool(TZqRTFDataCollectionBase* Sender,
                                            const UnicodeString& text, double& value,
                                            int32_t format)>;
extern TZqCalcPrepareHook ZqCalcPrepareHook;
extern TZqCalcEvaluateHook ZqCalcEvaluateHook;
extern TZqCalcValueHook ZqCalcValueHook;
