// Enumerations and sets of text objects, and the integer forms in which
// the style string, the native format and undo store the sets.
#pragma once

#include <cstdint>

#include "platform/rtl/sets.h"

// Kinds of text objects.
enum TZqTextObjType : uint8_t {
  zqobjCustom,
  zqobjMergeField,
  zqobjHyperlink,
  zqobjBookmark,
  zqobjTextProtection,
  zqobjSPANStyle,
  zqobjCode,
  zqobjTextObject,
  zqobjReference,
  zqobjPageSize,
  zqobjPageProps,
  zqobjFootnote,
  zqobjImage,
  zqobjHorizontalLine,
  zqobjAnnotation
};
// A 16-bit set.
using TZqTextObjTypes = TSet<TZqTextObjType, 15>;

// Mode flags of a text object (a 32-bit set).
enum TZqTextObjMode : uint8_t {
  zqobjUsedPairwise,
  zqobjDrawAsRect,
  zqobjDrawAsText,
  zqobjIsOpening,
  zqobjIsClosing,
  zqobjImageNotLoaded,
  zqobjRelativeToParagraph,
  zqobjRelativeToPage,
  zqobjWithinEditable,
  zqobjWithinProtected,
  zqobjPositionAtRight,
  zqobjPositionAtCenter,
  zqobjPositionInMargin,
  zqobjLockedPos,
  zqobjCreateAutoName,
  zqobjSizingDisabled,
  zqobjSizingAspectRatio,
  zqobjObjectUnderText,
  zqobjReadSourceFromEmbeddedText,
  zqobjDisableAutoSize,
  zqobjUseForMailmerge,
  zqobjSizeToContents,
  zqobjPosHRelativeToPChar,
  zqobjIsUsed,
  zqobjIsSelected,
  zqobjUseFixedWidthAndPaintObj,
  zqobjLockEmbeddedText,
  zqobjPosHRelativeToLeftMargin,
  zqobjPosVRelativeToTopMargin
};
using TZqTextObjModes = TSet<TZqTextObjMode, 31>;

// Frame of an object (a byte set).
enum TZqTextObjFrame : uint8_t {
  zqframeFine,
  zqframe1pt,
  zqframe2pt,
  zqframeShadow,
  zqframeCrossedOut
};
using TZqTextObjFrames = TSet<TZqTextObjFrame, 7>;

// Print and rotation flags (a byte set).
enum TZqTextObjTextRenderModeFlag : uint8_t {
  zqPrintAsBitmap,
  zqTextRotate90,
  zqTextRotate180,
  zqTextRotate270
};
using TZqTextObjTextRenderMode = TSet<TZqTextObjTextRenderModeFlag, 7>;

// Text wrap around a positioned object.
enum TTextObjWrap : uint8_t {
  zqwrAutomatic,
  zqwrLeft,
  zqwrRight,
  zqwrNone,
  zqwrBoth,
  zqwrUnchanged,
  zqwrUseWholeLine
};

enum TTextObjAlign : uint8_t { zqalUnchanged, zqalLeft, zqalCenter, zqalRight };

// Position mode of an object.
enum TTextObjType : uint8_t { zqotChar, zqotPar, zqotPage };

enum TZqTextObjPairMode : uint8_t { zqobjSingle, zqobjOpening, zqobjClosing };

enum TZqTextFieldType : uint8_t {
  zqoPageNumber,
  zqoNextPage,
  zqoPriorPage,
  zqoNumPages,
  zqoDate,
  zqoTime,
  zqoSectionNumPages,
  zqFormCheckbox
};

// The stored integer forms. Flags without a stored bit are dropped by the
// conversion to the integer and never set by the conversion back.
int32_t ZqTextObjModeToInt(const TZqTextObjModes& mode);
TZqTextObjModes ZqTextObjIntToMode(int32_t value);
int32_t ZqTextObjFrameToInt(const TZqTextObjFrames& frame);
TZqTextObjFrames ZqTextObjIntToFrame(int32_t value);
int32_t ZqTextObjRenderModeToInt(const TZqTextObjTextRenderMode& mode);
TZqTextObjTextRenderMode ZqTextObjIntToRenderMode(int32_t value);
