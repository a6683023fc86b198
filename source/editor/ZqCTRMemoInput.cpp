// Text that does not come from key presses: the input method's
// composition result and files dropped from other programs.
#include <algorithm>
#include <memory>

#include "platform/qt/input.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

// ============================================================ input method

void TZqCustomRtfEdit::WMImeStartComposition(TMessage& message) {
  // The default handling comes first, then the composition window is placed at the caret.
  DefaultHandler(message);
  HIMC context = ImmGetContext(this);
  if (context == nullptr) return;
  COMPOSITIONFORM form;
  // Asks for exactly this position, without the adjustment an input method may otherwise make.
  form.dwStyle = CFS_FORCE_POSITION;
  form.ptCurrentPos = POINT{FCaret->FSx, FCaret->FSy};
  form.rcArea = ClientRect();
  ImmSetCompositionWindow(context, &form);
  // Each context obtained must be released, so every path after a successful ImmGetContext ends
  // with this call.
  ImmReleaseContext(this, context);
}

void TZqCustomRtfEdit::WMImeComposition(TMessage& message) {
  // Messages without a result string concern text still being composed and stay with the default
  // handler; finished text is inserted below.
  if ((message.LParam & GCS_RESULTSTR) == 0) {
    DefaultHandler(message);
    return;
  }
  HIMC context = ImmGetContext(this);
  if (context == nullptr) return;
  // Changing comes last, so it is asked only when there is a document that could change.
  if (FNowDestroy || !FMemo->HasData() || !Changing()) {
    ImmReleaseContext(this, context);
    return;
  }
  UnicodeString text;
  // With no buffer the call returns the size in bytes, or a negative value on an error, hence the
  // test for more than zero. Six bytes make a text of three UTF-16 units.
  const int32_t bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
  if (bytes > 0) {
    text.resize(static_cast<size_t>(bytes) / sizeof(char16_t));
    ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
  }
  FMemo->UpdateCodePage();
  // The text goes in with the charset of the keyboard's language; the
  // document's default attributes get theirs back afterwards.
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqAbstractCharAttrInterface* defaults = data != nullptr ? data->DefaultAttr() : nullptr;
  // -1 stands for "no charset stored" and is written back as such.
  int32_t savedCharset = -1;
  if (defaults != nullptr) {
    if (!defaults->ReadValue(ZqAT_CharCharset, savedCharset)) savedCharset = -1;
    defaults->WriteValue(ZqAT_CharCharset, FMemo->_CharSet);
  }
  try {
    if (!text.empty()) FMemo->InsertWideString(text, true);
    DelayedReformat();
  } catch (...) {
    // The charset and the context are put back on this path as well; otherwise an exception would
    // leave the keyboard's charset in the document defaults.
    if (defaults != nullptr) defaults->WriteValue(ZqAT_CharCharset, savedCharset);
    ImmReleaseContext(this, context);
    throw;
  }
  if (defaults != nullptr) defaults->WriteValue(ZqAT_CharCharset, savedCharset);
  // Refreshed before the coordinates are read, so the composition window moves behind the inserted
  // text.
  FCaret->UpdatePos();
  COMPOSITIONFORM form;
  form.dwStyle = CFS_POINT;
  form.ptCurrentPos = POINT{FCaret->FSx, FCaret->FSy};
  ImmSetCompositionWindow(context, &form);
  ImmReleaseContext(this, context);
  DefaultHandler(message);
  // Answers the successful Changing above, also when the result text was empty.
  ChangeApplied();
}

// ========================================================== dropped files

namespace {

// The extension of a file name with its dot, upper case ("" without one).
UnicodeString UpperExtension(const UnicodeString& name) {
  const size_t slash = name.find_last_of(u"/\\");
  const size_t dot = name.rfind(u'.');
  // A dot in front of the last slash belongs to a folder: "a.b/readme" has no extension, while
  // "a/notes.txt" gives ".TXT".
  if (dot == UnicodeString::npos || (slash != UnicodeString::npos && dot < slash)) return {};
  return UpperCase(name.substr(dot));
}

// Chooses between the two ways of taking a dropped file: these are loaded as document text, others
// go to DropObjectFile.
bool IsTextFileExtension(const UnicodeString& FileName) {
  const UnicodeString extension = UpperExtension(FileName);
  return extension == u".RTF" || extension == u".HTM" || extension == u".HTML" ||
         extension == u".TXT";
}

}  // namespace

void TZqCustomRtfEdit::WMDropFiles(TMessage& message) {
  auto* drop = reinterpret_cast<HDROP>(message.WParam);
  bool inserted = false;
  // Runs at each return: the drop handle is released even for a refused drop, and the change is
  // reported only when something went in. Inserted is a reference, so it is read with its final
  // value.
  struct TFinish {
    TZqCustomRtfEdit* Editor;
    HDROP Drop;
    bool& Inserted;
    ~TFinish() {
      DragFinish(Drop);
      if (Inserted && !Editor->FNowDestroy) Editor->ChangeApplied();
    }
  } finish{this, drop, inserted};
  if (drop == nullptr || FNowDestroy || !FMemo->HasData()) return;
  // The index 0xFFFFFFFF asks for the number of files. Only the first file is used further down.
  if (DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0) == 0) return;
  // Room for 260 characters and the terminating zero; the returned length does not count the zero.
  char16_t buffer[261] = {};
  const UINT length = DragQueryFileW(drop, 0, buffer, 261);
  if (length == 0) return;
  const UnicodeString fileName(buffer, length);
  if (!Changing()) return;
  POINT point{0, 0};
  DragQueryPoint(drop, &point);
  // The cursor goes to the drop point; a selection does not grow to it.
  FMemo->c_pos(point.x, point.y, false, false);
  // The handler runs with the cursor already at the drop point and can stop the default insertion
  // by clearing proceed.
  bool proceed = true;
  if (OnDropFile) OnDropFile(this, fileName, proceed);
  if (!proceed) return;
  if (IsTextFileExtension(fileName)) {
    LoadFromFile(fileName, false, u"AUTO");
    // Set after the load, so a load that throws is not reported as an applied change.
    inserted = true;
    Invalidate();
    return;
  }
  inserted = DropObjectFile(fileName, point);
}

// Inserts the file as an object, floating or in the line depending on FAcceptFilesOptions. Returns
// false when no object could be made or inserted.
bool TZqCustomRtfEdit::DropObjectFile(const UnicodeString& FileName, POINT DropPoint) {
  std::unique_ptr<TZqObject> obj =
      CreateObjectForFile(this, FileName, FAcceptFilesOptions.Contains(zqDropCreatesLinkedImage));
  if (!obj) return false;
  obj->SetWriteRTFMode(wobAutomatic);
  TZqObjectEnv* objects = TextObjects();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (objects == nullptr || cursor == nullptr) return false;
  const bool movable = FAcceptFilesOptions.Contains(zqDropCreatesMovableParObject) ||
                       FAcceptFilesOptions.Contains(zqDropCreatesMovablePageObject);
  if (movable) {
    // These go in as window coordinates and are used as page coordinates after the page lookup.
    int32_t pageX = DropPoint.x;
    int32_t pageY = DropPoint.y;
    int32_t paintPage = -1;
    int32_t rtfPage = 0;
    const bool onPage =
        FMemo->GetRTFPageAtXY(pageX, pageY, paintPage, rtfPage, false) != nullptr;
    if (onPage && cursor->active_paragraph != nullptr) cursor->MoveTo(cursor->active_paragraph, 0);
    // The environment takes the object over, also when it fails.
    TZqTextObj* textobj = objects->InsertMovableImage(obj.release());
    if (textobj == nullptr) return false;
    if (onPage) {
      textobj->SetWrap(FAcceptFilesOptions.Contains(zqDropCreatesNoWrapImage) ? zqwrNone
                                                                                 : zqwrBoth);
      // Pixels to twips, 1440 to the inch: 48 pixels at 96 per inch give 720. The lower bound of 1
      // prevents a division by zero.
      const int32_t xTw = pageX * 1440 / std::max(FMemo->CurrentXPixelsPerInch(), 1);
      int32_t yTw = pageY * 1440 / std::max(FMemo->CurrentYPixelsPerInch(), 1);
      TParagraph* par = textobj->ParentPar();
      // Measured from the paragraph's top: a drop at 3000 twips with the paragraph at 2400 gives
      // 600. The subtraction happens only when the paragraph starts at or above the drop point, so
      // it cannot turn the offset negative.
      if (FAcceptFilesOptions.Contains(zqDropCreatesMovableParObject)) {
        int32_t pageNr = 0;
        int32_t parX = 0;
        int32_t parY = 0;
        if (par != nullptr &&
            FMemo->GetXYPositionAtRTFTW(FMemo->DisplayedText(), par, 0, pageNr, parX, parY,
                                        false) &&
            parY <= yTw)
          yTw -= parY;
        textobj->SetRelX(xTw);
        textobj->SetRelY(yTw);
      } else if (par != nullptr) {
        objects->MoveParObjectTo(textobj, par, rtfPage, xTw, yTw, zqwrUnchanged);
      }
    }
  } else {
    // Read before the call below: release empties the pointer, and the order in which arguments
    // are evaluated is not fixed.
    const int32_t width = obj->WidthTW();
    const int32_t height = obj->HeightTW();
    if (objects->Insert(obj.release(), width, height) == nullptr) return false;
    ReformatAll(false, false);
  }
  Invalidate();
  return true;
}
