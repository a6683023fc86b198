// The tool panel: the window-owning base of the toolbar. It paints its
// background (plain, themed, gradient or page-shade texture) with bevels and
// separator lines, keeps the enabled state of its buttons and lists in step
// with the editor link, forwards icon and selection updates along the chain
// of tool controls with a guard against cycles, answers the packed command
// messages that editors send to all their tool controls, and owns the zoom
// menu that the zoom button opens.
//
// TZqSpeedButton is the toolbar's button: a speed button that paints its
// icon from an image list on a standard, image, clear or solid-colour
// background, or falls back to its glyph.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/qt/actions.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/menus.h"
#include "platform/rtl/sets.h"
#include "source/editor/ZqCTRRich.h"

class TZqImageList;
class TZqImageListItem;

// The packed command messages an editor sends to each of its tool
// controls (PerformAll): link an editor, show a command down or up, enable
// or disable a command.
constexpr uint32_t ZQM_LINKEDITOR = 47105;
constexpr uint32_t ZQM_SELECTICON = 47106;
constexpr uint32_t ZQM_ENABLEICON = 47107;

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

enum TZqToolPanelDrawOption : uint8_t {
  zqtPaintThemed,
  zqtDrawPageShade,
  zqtDrawHGradient,
  zqtDrawVGradient
};
using TZqToolPanelDrawOptions = TSet<TZqToolPanelDrawOption, zqtDrawVGradient>;

enum TZqHorzLine : uint8_t { zqlTop, zqlBottom, zqlBottomShade };
using TZqHorzLines = TSet<TZqHorzLine, zqlBottomShade>;

// Button press or zoom choice: Sender, var Typ, str, group, num, index.
using TZqIconSelectEvent = std::function<void(TObject* Sender, TZqSelNr& Typ,
                                              const UnicodeString& str, int32_t group,
                                              int32_t num, int32_t index)>;

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// ------------------------------------------------------------ speed button

class TZqSpeedButton : public TCustomControl {
public:
  explicit TZqSpeedButton(TComponent* AOwner);
  ~TZqSpeedButton() override;

  // ---- The speed button: a button that may stay down ----
  bool Down() const { return FDown; }
  // A button of a group going down takes the others of its group up.
  void SetDown(bool Value);
  // 0: the button never stays down; buttons of one parent that share a
  // group index form a radio group.
  int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t Value);
  // A button of a group may be taken up by a click on it.
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  // The glyph (transparent colour: the bitmap's); with NumGlyphs 2 the left
  // half is the normal picture and the right half the disabled one.
  const TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* Value);
  int32_t NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int32_t Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  // The action the button runs; its caption and hint are shown.
  TCustomAction* Action() const { return FAction; }
  void SetAction(TCustomAction* Value);
  // The hint shows as the button's tool tip while ShowHint is set; with
  // ParentShowHint the tool control that made the button sets ShowHint
  // from its own.
  UnicodeString Hint;
  bool ShowHint = false;
  bool ParentShowHint = true;

  // ---- Of the tool controls ----
  // The tool control that made the button (nil for a button placed by
  // hand).
  TZqCustomToolCtrl* FOwnerTB = nullptr;
  TZqImageIndex ImageNr() const { return FImageNr; }
  void SetImageNr(TZqImageIndex Value);
  TZqImageList* ImageSource() const { return FImageSource; }
  void SetImageSource(TZqImageList* Value);
  TZqSpeedButtonBackgroundMode ImageBackgroundMode = zqBKStandard;
  TZqImageIndex ImagebackgroundNr = 0;
  bool ImageStretch() const { return FImageStretch; }
  void SetImageStretch(bool Value);
  int32_t _AddSpace = 0;
  TZqCustomRichText* FRtfEdit = nullptr;
  bool FLastEnabled = false;
  bool FLastEnabledValid = false;
  bool FMouseInControl = false;
  int32_t FLockPaint = 0;

  void BeginUpdate() { ++FLockPaint; }
  void EndUpdate() {
    if (FLockPaint > 0) --FLockPaint;
  }
  // Repaints unless painting is locked.
  void RepaintButton();
  // Presses the button as a click of the mouse does: the down state
  // follows the group rules, then Click.
  void PressButton();
  void Click() override;

  // The platform's standard face for the button's state.
  virtual void StdBGPaint();

protected:
  void Paint() override;
  void WndProc(TMessage& message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void PaintGlyphAndCaption(bool shifted);
  void TakeOthersUp();

  bool FDown = false;
  int32_t FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FFlat = false;
  bool FPressed = false;
  std::unique_ptr<TBitmap> FGlyph;
  int32_t FNumGlyphs = 1;
  TButtonLayout FLayout = blGlyphLeft;
  TCustomAction* FAction = nullptr;
  TZqImageIndex FImageNr = 0;
  TZqImageList* FImageSource = nullptr;
  bool FImageStretch = false;
};

// -------------------------------------------------------------- tool panel

class TZqCustomToolPanel : public TZqCustomToolCtrl {
public:
  explicit TZqCustomToolPanel(TComponent* AOwner);
  ~TZqCustomToolPanel() override;

  // ---- The chain of tool controls ----
  void SetRtfEdit(TZqCustomRichText* Value) override;
  void RefreshLists() override;
  void UpdateZoomDisplay(int32_t val) override;
  bool SelectIcon(int32_t index, int32_t group, int32_t num) override;
  void UpdateEnabledState(bool State) override;
  bool DeselectIcon(int32_t index, int32_t group, int32_t num) override;
  bool EnableIcon(int32_t index, int32_t group, bool enable, int32_t num) override;
  void UpdateSelection(TZqSelNr Typ, const UnicodeString& str, int32_t num) override;
  // Hands the message to the panel's window procedure, which answers the
  // packed command messages (ZQM_LINKEDITOR to ZQM_ENABLEICON).
  void PerformAll(uint32_t m, WPARAM w, LPARAM l) override;
  // Builds the elements (nothing here; the toolbar's build).
  virtual void Init();
  // Opens the zoom menu (sender: a speed button) or sends a zoom choice
  // (sender: a menu item).
  virtual void ZoomButtonClick(TObject* Sender);

  // Sets Enabled of every child control that is not in the list.
  void EnableControls(bool state, const std::vector<TWinControl*>& except);
  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate() {
    if (fUpdateCount > 0) --fUpdateCount;
  }
  int32_t UpdateCount() const { return fUpdateCount; }

  // ---- Look ----
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor ColorTo() const { return FColorTo; }
  void SetColorTo(TColor Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int32_t BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int32_t Value);
  TZqToolPanelDrawOptions DrawOptions() const { return FDrawOptions; }
  void SetDrawOptions(TZqToolPanelDrawOptions Value);
  TZqHorzLines BevelLines() const { return FHorzLines; }
  void SetBevelLines(TZqHorzLines Value);
  // While false the panel reports itself as a tool bar to its form.
  bool Locked = false;
  bool IsToolBar() const { return !Locked; }

  // The image list of the tool control as the icon strips' component.
  TZqImageList* ImageList() const;
  TCustomActionList* ActionList() const { return FActionList; }
  void SetActionList(TCustomActionList* Value);
  TPopupMenu& ZoomPopup() { return *FZoomPopup; }
  // The font of the panel's texts.
  TFont& Font() { return FFont; }

  bool TrueTypeOnlyValue() const { return FTrueTypeOnly; }
  bool UseConfigString = false;
  TZqIconSelectEvent OnIconSelection;
  TNotifyEvent OnResize;

  // The message shown when NextToolBar links lead back to a control.
  static UnicodeString RecursiveUsageMessage();

protected:
  void Paint() override;
  void WndProc(TMessage& message) override;
  void Resize() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Runs `call` on the next tool control under the chain guard; a call
  // that comes back through a cycle cuts the link here with one message.
  template <class R, class F>
  R Forward(R none, F&& call);
  // Whether a chain call is under way here.
  bool InChain() const { return FRecursion; }
  // The toolbar's lists take the editor and refresh from it / keep their
  // enabled state in step (nothing here).
  virtual void ListsFollowEditor(TZqCustomRichText* Value);
  virtual void ListsEnabledState(bool State);

  int32_t fUpdateCount = 0;
  bool FRecursion = false;
  bool FTrueTypeOnly = false;
  TCustomActionList* FActionList = nullptr;
  TFont FFont;

private:
  void PaintBevel(RECT& r, TBevelCut cut);

  TColor FColor = clBtnFace;
  TColor FColorTo = 15790316;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvNone;
  int32_t FBevelWidth = 1;
  TZqToolPanelDrawOptions FDrawOptions;
  TZqHorzLines FHorzLines;
  std::unique_ptr<TPopupMenu> FZoomPopup;
};

template <class R, class F>
R TZqCustomToolPanel::Forward(R none, F&& call) {
  if (FRecursion) {
    FNextToolBar = nullptr;
    ShowMessage(RecursiveUsageMessage());
    return none;
  }
  R result = none;
  FRecursion = true;
  try {
    if (FNextToolBar != nullptr && FNextToolBar != this) result = call(FNextToolBar);
  } catch (...) {
    FRecursion = false;
    throw;
  }
  FRecursion = false;
  return result;
}
