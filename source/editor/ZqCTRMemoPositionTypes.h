// The editor's types for points, clicks, jumps and image placement: the
// kinds of item the cursor can jump to, the image placement shortcuts and
// the events of clicks, header creation and edit-box sizing.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "source/model/ZqRTEDefsTypes.h"

class TZqCustomRtfEdit;

// What the cursor jumps to next (or back to).
enum TZqMoveItemMode : uint8_t {
  zqMoveNextItem,  // the kind of the last jump again
  zqMoveHighlight,
  zqMoveTable,
  zqMoveBookmark,
  zqMoveImage,
  zqMoveHeader,
  zqMoveFooter,
  zqMoveHyperlink,
  zqMoveAnnotation,
  zqMovePagebreak,
  zqMoveField,
  zqMoveFootnote,
  zqMoveSectionBreak
};

// The placement shortcuts for the selected image.
enum TZqSetImageMode : uint8_t {
  zqImgShowDialog,
  zqImgAsCharacter,
  zqImgAutoWrapLeftOrRightPar,
  zqImgAutoWrapLeftAndRightPar,
  zqImgNoWrapPage,
  zqImgAutoWrapLeftAndRightPage,
  zqImgToggleUnderText,
  zqImgWrapLeft,
  zqImgWrapRight,
  zqImgWrapBoth,
  zqImgWrapNone,
  zqImgAnchorPar,
  zqImgAnchorPage
};

// A click or double click on a page point; Ignore stops the processing.
using TZqClickEvent = std::function<void(TZqCustomRtfEdit* Sender, int32_t PageNo, int32_t X,
                                         int32_t Y, bool& Ignore)>;
// A click on a page (the paint page's number).
using TZqClickPageEvent = std::function<void(TObject* Sender, int32_t Pagenumber)>;
// A hyperlink was activated: its text, its address and a number that is
// not used.
using THyperLinkEvent = std::function<void(TObject* Sender, const UnicodeString& text,
                                           const UnicodeString& url, int32_t IgnoredNumber)>;
// The edit box is about to take a new size; Change decides.
using TZqChangeBoxEvent =
    std::function<void(TObject* Sender, int32_t& NewWidth, int32_t& NewHeight, bool& Change)>;
// A double click in a page margin without a header (footer): the range of
// the block to make, zqraIgnored for none.
using TZqClickCreateHeaderFooterEvent =
    std::function<void(TObject* Sender, TZqPagePropertyKind Kind, TZqPagePropertyRange& Range)>;
