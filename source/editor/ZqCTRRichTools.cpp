// The bases through which toolbars and actions talk to the high-level
// editor, the editor's view of rulers and of the dialog collection, and
// the unit's start-up and shut-down.
#include <cstdint>

#include "platform/qt/combo_boxes.h"
#include "platform/qt/screen.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTEPlatformDraw.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFProps.h"

// ====================================================== TZqCustomToolCtrl

TZqCustomToolCtrl::TZqCustomToolCtrl(TComponent* AOwner) : TCustomControl(AOwner) {}

// The editor and the image list hear of the control's end through their
// free notifications.
TZqCustomToolCtrl::~TZqCustomToolCtrl() { Destroying(); }

// Only asks for the change: FRtfEdit is left alone here, and the RTFEditChanged handler decides
// what to do with Value. Without a handler the call has no effect.
void TZqCustomToolCtrl::SetRtfEdit(TZqCustomRichText* Value) {
  if (RTFEditChanged) RTFEditChanged(this, Value);
}

// Does the actual storing and raises no event, so an RTFEditChanged handler can call it without
// coming back to itself. The free notification lets Notification clear the pointer when the editor
// is destroyed.
void TZqCustomToolCtrl::StoreRtfEdit(TZqCustomRichText* Value) {
  if (Value == FRtfEdit) return;
  FRtfEdit = Value;
  if (FRtfEdit != nullptr) FRtfEdit->FreeNotification(this);
}

void TZqCustomToolCtrl::RefreshLists() {}

void TZqCustomToolCtrl::UpdateZoomDisplay(int32_t val) { (void)val; }

void TZqCustomToolCtrl::UpdateEnabledState(bool State) { (void)State; }

void TZqCustomToolCtrl::SetPreviewButtons() {}

void TZqCustomToolCtrl::SetZqImageList(TComponent* Value) {
  if (Value == FZqImageList) return;
  FZqImageList = Value;
  if (FZqImageList != nullptr) FZqImageList->FreeNotification(this);
  Invalidate();
}

void TZqCustomToolCtrl::SetImageBackgroundMode(TZqSpeedButtonBackgroundMode Value) {
  if (Value == FImageBackgroundMode) return;
  FImageBackgroundMode = Value;
  Invalidate();
}

void TZqCustomToolCtrl::SetImagebackgroundNr(TZqImageIndex Value) {
  if (Value == FImagebackgroundNr) return;
  FImagebackgroundNr = Value;
  Invalidate();
}

void TZqCustomToolCtrl::SetImageStretch(bool Value) {
  if (Value == FImageStretch) return;
  FImageStretch = Value;
  Invalidate();
}

TZqRTFProps* TZqCustomToolCtrl::RTFProps() const {
  // Each test relies on the one before it, and RTFData() is reached only for a memo that already
  // has data. Callers must expect null.
  if (FRtfEdit == nullptr || FRtfEdit->Memo() == nullptr || !FRtfEdit->Memo()->HasData()) {
    return nullptr;
  }
  return FRtfEdit->RTFData()->RTFProps();
}

void TZqCustomToolCtrl::OnColorDropDown(TObject* Sender) {
  if (auto* combo = dynamic_cast<TCustomComboBox*>(Sender)) ZqFillColorCombo(FRtfEdit, combo);
}

void TZqCustomToolCtrl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent == nullptr) return;
  if (FRtfEdit != nullptr && AComponent == static_cast<TComponent*>(FRtfEdit)) {
    // The editor goes: no writer may reach it again.
    FRtfEdit = nullptr;
    // Tells the handler that the editor is gone. FRtfEdit is already null at this point, so a
    // handler that answers with StoreRtfEdit(nullptr) changes nothing.
    SetRtfEdit(nullptr);
    // The handler may have stored an editor during the call above; the field has to end as null
    // whatever it did.
    FRtfEdit = nullptr;
  }
  if (AComponent == FZqImageList) FZqImageList = nullptr;
}

void ZqFillColorCombo(TZqCustomRichText* Editor, TCustomComboBox* Combo) {
  if (Combo == nullptr) return;
  TStrings& items = Combo->Items();
  items.Clear();
  TZqRTFProps* props = nullptr;
  if (Editor != nullptr && Editor->Memo() != nullptr && Editor->Memo()->HasData()) {
    props = Editor->RTFData()->RTFProps();
  }
  // The colour value travels in the object slot of each line.
  auto asObject = [](intptr_t v) { return reinterpret_cast<TObject*>(v); };
  if (Editor != nullptr && props != nullptr) {
    const int32_t count = props->ColorTableCount();
    for (int32_t i = 0; i < count; ++i) {
      items.AddObject(IntToStr(i), asObject(static_cast<intptr_t>(props->GetColorTable(i))));
    }
    return;
  }
  for (int32_t i = 0; i < 16; ++i) items.AddObject(IntToStr(i), asObject(i));
}

// ============================================== TQuorvexBasicCustomAction

TQuorvexBasicCustomAction::TQuorvexBasicCustomAction(TComponent* AOwner) : TCustomAction(AOwner) {}

TQuorvexBasicCustomAction::~TQuorvexBasicCustomAction() { Destroying(); }

void TQuorvexBasicCustomAction::SetControl(TZqCustomRichText* Value) {
  if (Value == FControl) return;
  FControl = Value;
  if (FControl != nullptr) FControl->FreeNotification(this);
}

void TQuorvexBasicCustomAction::Loaded() {
  TCustomAction::Loaded();
  // Update blanks the shortcut while a clipboard command is unavailable, so the loaded value is
  // kept here as the one to put back.
  FShortCutSave = ShortCut();
}

void TQuorvexBasicCustomAction::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomAction::Notification(AComponent, Operation);
  if (Operation == opRemove && FControl != nullptr &&
      AComponent == static_cast<TComponent*>(FControl)) {
    FControl = nullptr;
  }
}

// Returns true when the action's state was set here and false when it was left untouched: without
// a control, at design time, or for a group or number outside the ranges below.
bool TQuorvexBasicCustomAction::Update() {
  if (FControl == nullptr || ComponentState().Contains(csDesigning)) return false;
  if (FGroup == 768 && FNr >= 1 && FNr <= 4) {
    // Clipboard commands work only in the focused editor; elsewhere their
    // keys belong to the control that has the focus.
    const bool enabled = FControl->HasFocus() && FControl->CommandEnabled(FGroup, FNr);
    SetEnabled(enabled);
    SetChecked(FControl->CommandChecked(FGroup, FNr));
    if (enabled) {
      // Puts back the key that an earlier Update took away. With scNone saved there is nothing to
      // restore, and an unchanged shortcut is not assigned again.
      if (FShortCutSave != scNone && ShortCut() != FShortCutSave) SetShortCut(FShortCutSave);
    } else {
      SetShortCut(scNone);
    }
    return true;
  }
  // The remaining commands get no focus test here. Group 768 with number 5 also arrives at this
  // line and passes, while number 0, number 32 or group 4096 is refused.
  if (FGroup >= 4096 || FNr < 1 || FNr > 31) return false;
  SetEnabled(FControl->CommandEnabled(FGroup, FNr));
  SetChecked(FControl->CommandChecked(FGroup, FNr));
  return true;
}

// ========================================================== TZqCustomRuler

TZqCustomRuler::TZqCustomRuler(TComponent* AOwner)
    : TCustomControl(AOwner),
      FColorPaper(clWhite),
      FColorBack(clBtnFace),
      FColorMargin(clAppWorkSpace),
      FColorBorder(clBtnShadow),
      FColorLines(clBlack),
      FColorFrame(static_cast<TColor>(12103849)),
      FColorTableMarker(clBtnFace) {}

int32_t TZqCustomRuler::ScreenPPI() { return Screen().PixelsPerInch(); }

void TZqCustomRuler::SetZoom(double Value) {
  if (Value == FZoom) return;
  FZoom = Value;
  Invalidate();
}

void TZqCustomRuler::SetOffset(int32_t Value) { FOffset = Value; }

void TZqCustomRuler::SetMargins(const TZqRulerMargins& Value) {
  if (Value == FMargins) return;
  FMargins = Value;
  Invalidate();
}

void TZqCustomRuler::SetColor(TColor& Field, TColor Value) {
  if (Field == Value) return;
  Field = Value;
  Invalidate();
}

TColor TZqCustomRuler::ColorBack() const {
  if (FDrawOptions.Contains(zqDrawPageShade)) {
    return PaintPageShadow(nullptr, RECT{0, 0, 0, 0}, false, nullptr, false);
  }
  return FColorBack;
}

void TZqCustomRuler::SetDrawOptions(const TZqRulerDrawOptions& Value) {
  if (Value == FDrawOptions) return;
  FDrawOptions = Value;
  Invalidate();
}

void TZqCustomRuler::SetUnits(TZqRulerUnit Value) {
  if (Value == FUnits) return;
  FUnits = Value;
  Invalidate();
}

// The source is replaced on each call, the editor only when it differs, which avoids registering
// again for the same one. Only the editor is watched here; Notification drops both pointers
// together.
void TZqCustomRuler::UpdateFrom(TZqRTFDataCollection* RTFData, TZqCustomRtfEdit* Editor,
                                TObject* TextStyle) {
  (void)TextStyle;
  FCurrSource = RTFData;
  if (Editor != FCurrControl) {
    FCurrControl = Editor;
    if (Editor != nullptr) Editor->FreeNotification(this);
  }
}

// Asks before a ruler change, the engines first. Any exception from the broadcast counts as a
// refusal and goes no further, and OnChanging is then not called. With neither a source nor a
// handler the change is allowed.
bool TZqCustomRuler::Changing(TZqRulerElement Element) {
  bool proceed = true;
  if (FCurrSource != nullptr) {
    try {
      FCurrSource->BroadcastToEngines(zqnRulerChanging, this);
    } catch (...) {
      // An editor whose text may not change refused.
      proceed = false;
    }
  }
  if (proceed && OnChanging) OnChanging(this, Element, proceed);
  return proceed;
}

void TZqCustomRuler::Changed(TZqRulerElement Element) {
  if (OnChanged) OnChanged(this, Element);
  if (FCurrSource != nullptr) {
    FCurrSource->SetModified(true);
    FCurrSource->BroadcastToEngines(zqnRulerChanged, this);
  }
}

void TZqCustomRuler::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FCurrControl) {
    FCurrControl = nullptr;
    // With the source gone too, Changing and Changed skip the broadcast until UpdateFrom supplies
    // one again.
    FCurrSource = nullptr;
  }
}

// ===================================================== TZqDialogCollection

TZqDialogCollection::TZqDialogCollection(TComponent* AOwner) : TComponent(AOwner) {}

TZqDialogCollection::~TZqDialogCollection() { Destroying(); }

void TZqDialogCollection::SetSlot(TZqDialogSlot slot, TZqCustomAttrDlgAbstract* Value) {
  TZqCustomAttrDlgAbstract*& current = FSlots[slot];
  if (Value == current) return;
  // Implements raises for a component of another kind.
  if (Value != nullptr) Value->Implements(static_cast<int32_t>(slot) + 1);
  // Reached only when Implements did not raise, so a refused component leaves the former dialog in
  // place. The kinds tested count from 1: slot 0 asks for kind 1.
  current = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TZqDialogCollection::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr) {
    // There is no early exit because one dialog may fill several slots, and each reference to it
    // must go.
    for (TZqCustomAttrDlgAbstract*& slot : FSlots) {
      if (slot != nullptr && static_cast<TComponent*>(slot) == AComponent) slot = nullptr;
    }
  }
  TComponent::Notification(AComponent, Operation);
}

// ============================================================ the unit

// Nothing binds to the editors' data here, so the unit registers no
// observable members at start-up and removes none at shut-down; the
// dialogs' texts are plain strings that need no release.
void ZqCTRRichStartup() {}

void ZqCTRRichShutdown() {}
