// The caret of one editor control: follows the text cursor, hides while a
// selection or a report band is shown, and makes the system caret anew
// whenever its size changes.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/ui/window.h"

class TZqCustomRtfEdit;
class TZqRTFEnginePaint;

// Clipboard, drag and caret switches of an editor, in this bit order.
enum TZqClipboardOption : uint8_t {
  zqcoNoInternalDragAndDrop,
  zqcoNoDragAndDropFromOutside,
  zqcoAlwaysDeleteInDragSource,
  zqcoDontMoveCursorDuringDrag,
  zqcoNoAutoSelSpaceExtension,
  zqDontHideCaret,
  zqcoDontPasteQVX,
  zqcoDontPasteRTF,
  zqcoDontPasteANSI,
  zqcoDontPasteUNICODE,
  zqcoDontPasteHTML,
  zqcoPasteHTMLWhenAvailable,
  zqcoDontPasteGraphics,
  zqcoDontCopyRTF,
  zqcoDontCopyANSI,
  zqcoDontCopyUNICODE,
  zqcoDontCopyQUORVEX,
  zqcoPreserveBorders,
  zqcoPreserveShading,
  zqcoPreserveIndents,
  zqcoDontAutoAppendSpace,
  zqcoPasteAsNestedTable,
  zqcoDontPasteFonts,
  zqcoDontPasteFontSizes,
  zqcoDoNotUseInsertMode,
  zqcoDontCopyProtectedText,
  zqcoDontCopyProtectedAttribute,
  zqcoAlwaysCopyImagesEmbedded,
  zqcoAlsoCopyHTML,
  zqcoAlsoPasteRTFVariables,
  zqcoDontPasteWhenTextIsSelected,
  zqcoPastedANSIDoesNotInheritParAttr
};
using TZqClipboardOptions = TSet<TZqClipboardOption, zqcoPastedANSIDoesNotInheritParAttr>;

// The system caret as the editors use it: the window layer's by default;
// tests put a recorder in place.
struct TZqSystemCaretService {
  std::function<bool(HWND Window, int Width, int Height)> Create;
  std::function<bool()> Destroy;
  std::function<bool(HWND Window)> Show;
  std::function<bool(int X, int Y)> SetPos;
  // Milliseconds of a blink phase for the whole process; 65535 blinks
  // not at all.
  std::function<bool(uint32_t Milliseconds)> SetBlinkTime;
};
TZqSystemCaretService& ZqSystemCaret();

class TZqCaret : public TObject {
public:
  TZqCaret(TZqCustomRtfEdit* ParentControl, TZqRTFEnginePaint* Memo);
  // Leaves the system caret alone.
  ~TZqCaret() override = default;

  bool active() const { return FSactive; }
  void Setactive(bool Value);
  bool blink() const { return FSblink; }
  void Setblink(bool Value);
  bool Visible() const { return FSvisible; }
  void SetVisible(bool Value);
  bool Disabled() const { return FSDisabled; }
  void SetDisabled(bool Value);

  // Follows the text cursor.
  void UpdatePos();
  // Moves the system caret to (FSx, FSy).
  void PlaceCaret();
  // Makes the system caret with the current size.
  void MakeSystemCaret();
  // Whether the caret is to be hidden now: a selection is shown (unless the
  // options keep the caret, or a drag holds the selection), or the cursor
  // stands in a report band.
  bool MustHide() const;
  // The caret rectangle of the text cursor in window pixels: the engine's
  // answer (false when it has none).
  virtual bool CursorGeometry(int32_t& X, int32_t& Y, int32_t& W, int32_t& H);

  int32_t FSx = 0;
  int32_t FSy = 0;
  int32_t FSw = 3;
  int32_t FSh = 16;
  bool FSactive = false;
  bool FSblink = false;
  bool created = false;
  bool FSvisible = false;
  bool FUpdated = false;
  bool FSDisabled = false;
  HWND Handle = nullptr;
  TZqCustomRtfEdit* Parent = nullptr;
  TZqRTFEnginePaint* FMemo = nullptr;
};
