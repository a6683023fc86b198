// What an undo record of the document stores, and the user-level kind of a
// change that the record belongs to.
#pragma once

#include <cstdint>

enum TZqUndoType : uint8_t {
  zquUndefined,
  zquStoreCursorPos,
  zquReplaceParText,
  zquReplaceCompleteText,
  zquReplaceParTotal,
  zquUpdateAttr,
  zquUpdatePROP,
  zquUpdateBaseStyle,
  zquUpdateTextStyleAttr,
  zquDeletePar,
  zquInsertPar,
  zquSetObjectData,
  zquSwapWithNext,
  zquStoreSectionID,
  zquReplaceCompleteTextDontCopy
};

enum TZqUndoKind : uint8_t {
  zqutNone,
  zqutAny,
  zqutInput,
  zqutDeleteText,
  zqutChangeAttributes,
  zqutChangeIndent,
  zqutChangeSpacing,
  zqutChangeAlignment,
  zqutChangeTabs,
  zqutChangeBorder,
  zqutDeleteSelection,
  zqutDragAndDrop,
  zqutPaste,
  zqutInsertObject,
  zqutChangeObject,
  zqutDeleteObject,
  zqutChangeTable,
  zqutChangeStyleSheet,
  zqutRedo,
  zqutMargin,
  zqutReplace
};
