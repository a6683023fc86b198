// The high-level editor: its links to toolbar, rulers, gutter, action
// lists and dialog collection, the command masks, and the pushes that keep
// the linked tools in step with cursor, selection, zoom and undo.
#include <cmath>
#include <cstdint>

#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"

namespace {

// Keeps the tools around an editor in step with one state held in the editor. The pushes read the
// cursor and the attribute facade, then write enabled and pressed states through SetCommandEnabled
// and SetCommandChecked, which fill the bit masks and forward the change to the toolbar. Actions
// are bound and updated after that, because their state follows the masks. The links are raw
// pointers to components the editor does not own, so Notification clears them when a component
// goes. Gaining the focus attaches the linked tools to this editor again, which lets several
// editors share one set.
constexpr int32_t kMaxMaskGroup = 3840;
// A group disabled as a whole: its commands 1 to 28.
constexpr uint32_t kGroupDisabled = 0x0FFFFFFF;

// Answers false for nil, so a true result means a live pointer to a component whose destruction
// has begun. Callers that go on to use the component still need their own nil test.
bool IsGoing(const TComponent* c) {
  return c != nullptr && c->ComponentState().Contains(csDestroying);
}

}  // namespace

// ================================================= process-wide lookups

TZqBindFindDialogsProc ZqBindBuiltinFindDialogs = nullptr;

TZqCustomRtfEdit* ZqGetEditBox(TZqCustomRtfEdit* E) { return E != nullptr ? E : LastFocusedEditor; }

// The order of preference is the reverse of ZqGetEditBox: E is only the fallback here, while there
// it wins over the last focused editor.
TZqCustomRtfEdit* ZqGetFocusedEditBox(TZqCustomRtfEdit* E) {
  return LastFocusedEditor != nullptr ? LastFocusedEditor : E;
}

bool ZqHasEditBox(TZqCustomRtfEdit* E) { return E != nullptr || LastFocusedEditor != nullptr; }

// ================================================================== life

TZqCustomRichText::TZqCustomRichText(TComponent* AOwner)
    : TZqCustomRtfEdit(AOwner),
      FCurrAttr(std::make_unique<TZqSetModeControl>(this)),
      FTempFont(std::make_unique<TFont>()) {
  SetBounds(Left(), Top(), 100, 100);
  SetAvailableDialogs(TZqCustomRtfEditDialogs{zqStartPrint, zqdiaPrint, zqdiaPrinterSetup,
                                              zqStartSave, zqdiaSaveAs, zqdiaLoad, zqdiaCanClose,
                                              zqStartNewDocument, zqEditHyperlink, zqdiaFind,
                                              zqdiaReplace, zqdiaEditMergefield, zqdiaFontSelect});
}

TZqCustomRichText::~TZqCustomRichText() {
  // Marks the editor as going before the links are taken down, so IsGoing(this) holds during the
  // setters below. They run while the facade still exists; it is released last.
  Destroying();
  SetZqToolBar(nullptr);
  SetZqRuler(nullptr);
  SetActionList(nullptr);
  SetActionList2(nullptr);
  SetVRuler(nullptr);
  SetZqGutter(nullptr);
  SetZqDialogCollection(nullptr);
  if (ZqBindBuiltinFindDialogs != nullptr) ZqBindBuiltinFindDialogs(this, false);
  FTempFont.reset();
  FCurrAttr.reset();
}

// The facade keeps a raw cursor pointer, so it is cleared before the base call takes the document
// away.
void TZqCustomRichText::RemoveRTFData() {
  if (FCurrAttr) FCurrAttr->SetCursor(nullptr);
  TZqCustomRtfEdit::RemoveRTFData();
}

// The cursor is handed to the facade after the base call, since it belongs to the newly bound
// document. The file name is copied beforehand so that the change can be seen afterwards; binding
// a document under the same name fires no event.
void TZqCustomRichText::SetRTFData(TZqRTFDataCollection* RTFData) {
  const UnicodeString before = LastFileName();
  TZqCustomRtfEdit::SetRTFData(RTFData);
  if (FCurrAttr) FCurrAttr->SetCursor(Memo()->HasData() ? Memo()->Cursor() : nullptr);
  if (LastFileName() != before) {
    StartUpdate(52, 0);
    if (OnChangeLastFileName) OnChangeLastFileName(this);
  }
}

// ================================================================= links
//
// A link asks the linked component for a free notification and never
// takes it back: the pair of notifications is shared with the links the
// component keeps to the editor (a toolbar's RtfEdit, an action's
// Control), and an unused one costs only a pointer comparison when either
// side goes.

void TZqCustomRichText::SetZqToolBar(TZqCustomToolCtrl* T) {
  // The link is stored before SetRtfEdit runs, so a toolbar that calls back already finds itself
  // linked. Assigning the same toolbar again skips the notification request but still hands it
  // this editor, which makes it usable as a refresh.
  if (T != FToolBar) {
    FToolBar = T;
    if (T != nullptr) T->FreeNotification(this);
  }
  if (T != nullptr) T->SetRtfEdit(this);
}

// This stores the link and nothing else; zoom, offset and margins reach the ruler with the next
// UpdateRulerValues.
void TZqCustomRichText::SetZqRuler(TZqCustomRuler* R) {
  if (R == FRuler) return;
  FRuler = R;
  if (R != nullptr && !IsGoing(this)) R->FreeNotification(this);
}

void TZqCustomRichText::SetVRuler(TZqCustomRuler* R) {
  if (R == FVRuler) return;
  FVRuler = R;
  if (R != nullptr) R->FreeNotification(this);
}

void TZqCustomRichText::SetZqGutter(TZqCustomGutter* G) {
  // The gutter's back pointer is cleared only while it still names this editor, because another
  // editor sharing the gutter may have claimed it since. Setting the same gutter again clears the
  // pointer here and restores it below, followed by a repaint.
  if (FGutter != nullptr && FGutter->EditBox == this) FGutter->EditBox = nullptr;
  if (G != FGutter) {
    FGutter = G;
    if (G != nullptr) G->FreeNotification(this);
  }
  if (G != nullptr) {
    G->EditBox = this;
    G->Repaint();
  }
}

// An action list may hold actions of other kinds; the cast passes over them, so only editor
// actions lose their control.
void TZqCustomRichText::DetachActions(TCustomActionList* L) {
  if (L == nullptr) return;
  try {
    for (int32_t i = 0; i < L->ActionCount(); ++i) {
      if (auto* action = dynamic_cast<TQuorvexBasicCustomAction*>(L->Actions(i))) {
        action->AttachControl(nullptr);
      }
    }
  } catch (...) {
    // A faulty action ends the detaching; the list is let go anyway.
  }
}

void TZqCustomRichText::SetActionList(TCustomActionList* L) {
  if (L == FActionList) return;
  // The old list is detached while the field still names it, and before the nil test, so that
  // setting nil also releases its actions. A list linked as ActionList2 too loses its actions
  // here, until the next BindActions attaches them again through that link.
  DetachActions(FActionList);
  FActionList = L;
  if (L == nullptr) return;
  L->FreeNotification(this);
  // New actions get their captions now but no editor yet; BindActions attaches them later.
  for (int32_t i = 0; i < L->ActionCount(); ++i) {
    if (auto* action = dynamic_cast<TQuorvexBasicCustomAction*>(L->Actions(i))) {
      action->UpdateCaption();
    }
  }
}

void TZqCustomRichText::SetActionList2(TCustomActionList* L) {
  if (L == FActionList2) return;
  DetachActions(FActionList2);
  FActionList2 = L;
  if (L == nullptr) return;
  L->FreeNotification(this);
  for (int32_t i = 0; i < L->ActionCount(); ++i) {
    if (auto* action = dynamic_cast<TQuorvexBasicCustomAction*>(L->Actions(i))) {
      action->UpdateCaption();
    }
  }
}

void TZqCustomRichText::SetZqDialogCollection(TZqDialogCollection* C) {
  if (C == FZqDialogCollection) return;
  FZqDialogCollection = C;
  if (C != nullptr) C->FreeNotification(this);
}

// The fields are cleared directly instead of through the setters, which would call into a
// component that is being destroyed, for instance to detach the actions of a list. The tests are
// not chained with else because one component can fill two links, such as the same list in both
// action list fields.
void TZqCustomRichText::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr) {
    if (AComponent == FToolBar) {
      // The toolbar goes: it is not told anything any more.
      FToolBar = nullptr;
    }
    if (AComponent == FRuler) FRuler = nullptr;
    if (AComponent == FVRuler) FVRuler = nullptr;
    if (AComponent == FGutter) FGutter = nullptr;
    if (AComponent == FActionList) FActionList = nullptr;
    if (AComponent == FActionList2) FActionList2 = nullptr;
    if (AComponent == FZqDialogCollection) FZqDialogCollection = nullptr;
  }
  TZqCustomRtfEdit::Notification(AComponent, Operation);
}

// ========================================================= command masks

int32_t TZqCustomRichText::MaskIndex(int32_t Group) {
  // The division maps 256 groups to one entry: 768 gives 3, 800 also gives 3, and 3840 gives 15,
  // the last of the 16 entries. Anything above 3840 must be refused here, as the callers index the
  // arrays without a further check.
  if (Group < 0 || Group > kMaxMaskGroup) return -1;
  return Group / 256;
}

// The mask stores disabled commands, so its zero start value means everything is enabled. Groups
// below 256 never reach the mask here, although the reading methods accept them and look at entry
// 0.
void TZqCustomRichText::SetCommandEnabled(int32_t Group, int32_t Number, bool Enabled) {
  if (Group >= 256 && Group <= kMaxMaskGroup) {
    uint32_t& mask = FCommandDiabled[static_cast<size_t>(Group / 256)];
    if (Number <= 0) {
      // The whole entry is overwritten, not merged: single states set earlier are lost, and after
      // disabling a group the bits of commands 29 to 32 are clear.
      mask = Enabled ? 0u : kGroupDisabled;
    } else if (Number <= 31) {
      // Command n uses bit n-1: disabling 768/3 sets the value 4 in entry 3, and enabling it
      // clears that bit without touching the others. Numbers above 31 leave the mask alone and
      // reach the toolbar only, as 2560/33 does.
      const uint32_t bit = 1u << (Number - 1);
      mask = Enabled ? (mask & ~bit) : (mask | bit);
    }
  }
  if (FToolBar != nullptr) FToolBar->EnableIcon(0, Group, Enabled, Number);
}

void TZqCustomRichText::SetCommandChecked(int32_t Group, int32_t Number, bool Checked) {
  if (FToolBar != nullptr) {
    if (Checked) {
      FToolBar->SelectIcon(0, Group, Number);
    } else {
      FToolBar->DeselectIcon(0, Group, Number);
    }
  }
  const int32_t index = MaskIndex(Group);
  // The toolbar has been told by now, so a code outside the mask's range can still show as pressed
  // there. Number 32 is the limit because a shift by 32 or more is undefined for a 32-bit value.
  if (index < 0 || Number < 1 || Number > 32) return;
  uint32_t& mask = FCommandChecked[static_cast<size_t>(index)];
  const uint32_t bit = 1u << (Number - 1);
  mask = Checked ? (mask | bit) : (mask & ~bit);
}

// A code outside the range reads as not enabled, whereas CommandDisabledMask answers 0, nothing
// disabled, for a group outside it.
bool TZqCustomRichText::CommandEnabled(int32_t Group, int32_t Number) const {
  const int32_t index = MaskIndex(Group);
  if (index < 0 || Number < 1 || Number > 32) return false;
  return (FCommandDiabled[static_cast<size_t>(index)] & (1u << (Number - 1))) == 0;
}

bool TZqCustomRichText::CommandChecked(int32_t Group, int32_t Number) const {
  const int32_t index = MaskIndex(Group);
  if (index < 0 || Number < 1 || Number > 32) return false;
  return (FCommandChecked[static_cast<size_t>(index)] & (1u << (Number - 1))) != 0;
}

uint32_t TZqCustomRichText::CommandDisabledMask(int32_t Group) const {
  const int32_t index = MaskIndex(Group);
  return index < 0 ? 0u : FCommandDiabled[static_cast<size_t>(index)];
}

uint32_t TZqCustomRichText::CommandCheckedMask(int32_t Group) const {
  const int32_t index = MaskIndex(Group);
  return index < 0 ? 0u : FCommandChecked[static_cast<size_t>(index)];
}

// The handle is tested first, so an editor without a window answers false without the focus being
// queried.
bool TZqCustomRichText::HasFocus() { return HandleAllocated() && Focused(); }

// ==================================================== the cursor's block

TZqPagePropertyKind TZqCustomRichText::WorkOnText() {
  if (!Memo()->HasData()) return zqIsDeleted;
  TZqRTFDataCursor* cursor = Memo()->Cursor();
  if (cursor == nullptr || cursor->RTFData() == nullptr) return zqIsDeleted;
  return cursor->RTFData()->Kind();
}

// The body is requested for all pages whatever range is set; other kinds use
// FHeaderFooterTextRange. Without a document, cursor or block the call returns and the cursor
// stays where it is.
void TZqCustomRichText::SetWorkOnText(TZqPagePropertyKind K) {
  // Only the kinds of text a user writes in can be chosen; the marks of
  // loaded, deleted and owner-selected blocks are the document's own.
  if (K == zqIsLoadedBody || K == zqIsDeleted || K == zqIsOwnerSelected) return;
  if (!Memo()->HasData()) return;
  TZqRTFDataCollection* data = RTFData();
  TZqRTFDataCursor* cursor = Memo()->Cursor();
  if (data == nullptr || cursor == nullptr) return;
  TZqRTFDataBlock* block = K == zqIsBody ? data->Get(zqIsBody, zqraOnAllPages, UnicodeString())
                                         : data->Get(K, FHeaderFooterTextRange, UnicodeString());
  if (block == nullptr) return;
  cursor->EnterBlock(block);
  // In the modes below zqlayLayout the displayed block has to be switched along with the cursor;
  // from zqlayLayout on it is left as it is.
  if (LayoutMode() < zqlayLayout) SetDisplayedText(block);
  DelayedReformat();
}

// This reads the range of the block the cursor is in, not the stored field, so the answer can
// differ from the value last written, for example while the cursor is in the body.
TZqPagePropertyRange TZqCustomRichText::HeaderFooterTextRange() {
  if (!Memo()->HasData()) return zqraIgnored;
  TZqRTFDataCursor* cursor = Memo()->Cursor();
  if (cursor == nullptr || cursor->RTFData() == nullptr) return zqraIgnored;
  return cursor->RTFData()->Range();
}

void TZqCustomRichText::SetHeaderFooterTextRange(TZqPagePropertyRange R) {
  // The range is stored first because SetWorkOnText reads it. Entering the current kind again then
  // moves a cursor in a header or footer to the block of the new range.
  FHeaderFooterTextRange = R;
  const TZqPagePropertyKind kind = WorkOnText();
  if (kind != zqIsDeleted) SetWorkOnText(kind);
}

// ================================================================ pushes

void TZqCustomRichText::DoUpdateEditStateEx(bool selection_marked, bool clipboard_not_empty,
                                            const TZqSelectionContents& sel) {
  TZqCustomRtfEdit::DoUpdateEditStateEx(selection_marked, clipboard_not_empty, sel);
  if (FToolBar != nullptr || FActionList != nullptr) {
    try {
      SetCommandEnabled(768, 3, clipboard_not_empty);
      SetCommandEnabled(768, 2, selection_marked);
      // DoUpdateParAttr writes this command too, from the read-only state; whichever push ran last
      // decides.
      SetCommandEnabled(768, 11, selection_marked);
      SetCommandEnabled(768, 5, selection_marked);
      SetCommandEnabled(768, 1, selection_marked);
      SetCommandChecked(768, 4, sel.Contains(zqSelAllText));
    } catch (...) {
      // A tool that fails here must not stop the edit-state report.
    }
  }
  // This stands outside the condition and the try block, so it is set even without linked tools,
  // and also after one of them failed above.
  SetCommandChecked(768, 13, SpellAsYouGo);
}

void TZqCustomRichText::DoUpdateUndoState() {
  TZqCustomRtfEdit::DoUpdateUndoState();
  SetCommandEnabled(768, 9, CanUndo());
  SetCommandEnabled(768, 12, CanRedo());
}

void TZqCustomRichText::DoUpdateParAttr() {
  TZqCustomRtfEdit::DoUpdateParAttr();
  const bool readOnly = Readonly();
  TZqRTFDataCursor* cursor = Memo()->HasData() ? Memo()->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  TParagraph* cell = par != nullptr ? par->Cell() : nullptr;
  // False in a read-only editor even when the cursor is in a cell, so the table commands below
  // need no separate read-only test. Code that only displays state uses cell instead.
  const bool inCell = !readOnly && cell != nullptr;
  TZqSelectionContents sel;
  if (cursor != nullptr) sel = cursor->SelectionContents();
  const bool selected = cursor != nullptr && cursor->IsSelected(false);

  // Set before DoUpdateCharAttr, which calls this method first, reaches BindActions; the actions
  // are then updated as soon as they are attached.
  FUpdateActionStateAtOnce = true;
  SetCommandChecked(1280, 3, AutoZoom() == zqAutoZoomWidth);
  SetCommandChecked(1280, 4, AutoZoom() == zqAutoZoomFullPage);

  // Formatting and insert commands.
  static constexpr int32_t kEditing[][2] = {
      {256, 5},   {768, 8},   {256, 2},   {256, 3},   {256, 4},   {256, 6},   {256, 7},
      {256, 8},   {256, 12},  {256, 13},  {256, 9},   {256, 11},  {256, 14},  {256, 15},
      {256, 16},  {256, 17},  {256, 20},  {256, 21},  {2560, 1},  {2560, 2},  {2560, 3},
      {2560, 4},  {2560, 5},  {2560, 7},  {2560, 8},  {2560, 6},  {2560, 9},  {2560, 11},
      {2560, 16}, {2560, 17}, {2560, 18}, {2560, 19}, {2560, 20}, {2560, 21}, {2560, 22},
      {2560, 23}, {2560, 29}, {2560, 33}, {2560, 34}, {2304, 1},  {2304, 2},  {2304, 3},
      {2304, 4},  {2304, 5},  {2304, 6},  {2304, 7},  {512, 1},   {512, 2},   {512, 3},
      {512, 4},   {768, 11}};
  for (const auto& code : kEditing) SetCommandEnabled(code[0], code[1], !readOnly);

  // Tables.
  bool createTable = false;
  // Inside a cell a new table needs zqAllowCreateTableInTable; elsewhere a writable text is
  // enough.
  if (!readOnly) createTable = EditOptions().Contains(zqAllowCreateTableInTable) || !inCell;
  SetCommandEnabled(2048, 1, createTable);
  bool split = false;
  if (inCell) {
    // Without this option any cell may be split. With it the cell must be a combined one: a
    // selection has to contain merged columns, and a bare cursor needs the following cell to carry
    // paprColMerge.
    if (!EditOptionsEx().Contains(zqAllowSplitOfCombinedCellsOnly)) {
      split = true;
    } else if (selected) {
      split = sel.Contains(zqMergedColumns);
    } else {
      TParagraph* next = cell->NextPar();
      split = next != nullptr && next->prop.Contains(paprColMerge);
    }
  }
  SetCommandEnabled(2048, 13, split);
  SetCommandEnabled(2048, 14, inCell && sel.Contains(zqSelTableCells));
  for (int32_t number : {7, 8, 12, 9, 10, 11, 15, 16}) SetCommandEnabled(2048, number, inCell);

  // The cell's borders take precedence over the paragraph's, and 0 stands for none when nothing is
  // inherited. Since cell is tested and not inCell, a read-only text shows its borders as well.
  int32_t borders = 0;
  if (cell != nullptr) {
    if (!cell->AGetInherited(ZqAT_BorderFlags, borders)) borders = 0;
  } else if (par != nullptr) {
    if (!par->AGetInherited(ZqAT_BorderFlags, borders)) borders = 0;
  }
  // The command numbers do not follow the bit order: bit value 4 belongs to command 6 and 8 to
  // command 5. With borders at 5, which is 1 + 4, commands 3 and 6 are pressed, 4 and 5 released.
  SetCommandChecked(2048, 3, (borders & 1) != 0);
  SetCommandChecked(2048, 4, (borders & 2) != 0);
  SetCommandChecked(2048, 6, (borders & 4) != 0);
  SetCommandChecked(2048, 5, (borders & 8) != 0);
  // While text is selected, 17 and 16 keep the state of the last push made without a selection.
  if (!selected) {
    SetCommandChecked(2048, 17, (borders & 1) != 0);
    SetCommandChecked(2048, 16, (borders & 4) != 0);
  }

  // Numbering and outline.
  SetCommandChecked(2304, 5, FCurrAttr->OutlineMode());
  TZqRTFNumberingStyle* numbering = FCurrAttr->ExNumberStyle();
  const TZqNumberStyle numberStyle = numbering != nullptr ? numbering->Style() : zq_none;
  SetCommandChecked(2304, 1,
                    numbering != nullptr && (numberStyle == zq_bullet || numberStyle == zq_circle));
  // This relies on the declared order of TZqNumberStyle: every style after zq_circle counts as
  // numbering. A bullet-like style added behind it would press this command instead of 2304/1.
  SetCommandChecked(2304, 2, numbering != nullptr && numberStyle > zq_circle);

  // Alignment.
  const TParAlign alignment = FCurrAttr->Alignment();
  SetCommandChecked(512, 1, alignment == paralLeft);
  SetCommandChecked(512, 2, alignment == paralRight);
  SetCommandChecked(512, 4, alignment == paralCenter);
  SetCommandChecked(512, 3, alignment == paralBlock);

  if (FToolBar != nullptr && par != nullptr) {
    // One value stands for both colours, and a foreground other than 0 wins: foreground 3 with
    // background 7 shows 3, foreground 0 with background 7 shows 7.
    int32_t foreground = 0;
    int32_t background = 0;
    if (!par->AGetInherited(ZqAT_FGColor, foreground)) foreground = 0;
    if (!par->AGetInherited(ZqAT_BGColor, background)) background = 0;
    FToolBar->UpdateSelection(zqtParColor, UnicodeString(),
                              foreground != 0 ? foreground : background);
    FToolBar->UpdateSelection(zqtParAlign, UnicodeString(), static_cast<int32_t>(alignment));
  }
}

void TZqCustomRichText::DoUpdateCharAttr() {
  TZqCustomRtfEdit::DoUpdateCharAttr();
  // Runs before the character part, so one call refreshes both levels and the actions bound at the
  // end see the paragraph states too.
  DoUpdateParAttr();
  const TOneWrtStyles style = FCurrAttr->Style();
  SetCommandChecked(256, 2, style.Contains(afsBold));
  SetCommandChecked(256, 3, style.Contains(afsItalic));
  // Either source presses the command: the style flag, or a mode from 1 to 199. A mode of 0 or 200
  // does not press it by itself.
  const int32_t underlineMode = FCurrAttr->UnderlineMode();
  SetCommandChecked(256, 4,
                    style.Contains(afsUnderline) || (underlineMode >= 1 && underlineMode <= 199));
  SetCommandChecked(256, 6, style.Contains(afsStrikeOut));
  SetCommandChecked(256, 7, style.Contains(afsSuper));
  SetCommandChecked(256, 8, style.Contains(afsSub));
  SetCommandChecked(256, 12, style.Contains(afsUppercaseStyle));
  SetCommandChecked(256, 13, style.Contains(afsSmallCaps));
  SetCommandChecked(256, 9, style.Contains(afsHidden));
  SetCommandChecked(256, 11, style.Contains(afsProtected));

  const bool canPrint = !ZqNoPrinterInstalled && !SecurityOptions().Contains(zqSecNoPrintDialog);
  SetCommandEnabled(1280, 1, canPrint);
  SetCommandEnabled(1280, 9, canPrint);
  SetCommandEnabled(1280, 2, canPrint);

  FUnSetHidden = style.Contains(afsHidden);
  TZqRTFDataCursor* cursor = Memo()->HasData() ? Memo()->Cursor() : nullptr;
  const bool selected = cursor != nullptr && cursor->IsSelected(false);
  // Plain text is shown pressed while none of the eight character styles
  // that the plain-text command removes or that mark text is in effect.
  bool plain = false;
  // With a selection the command is shown released whatever the styles are. Capitals are not
  // tested, so small caps alone leave both 256/1 and 256/13 pressed.
  if (!selected) {
    plain =
        !(style.Contains(afsBold) || style.Contains(afsItalic) || style.Contains(afsUnderline) ||
          style.Contains(afsStrikeOut) || style.Contains(afsSuper) || style.Contains(afsSub) ||
          style.Contains(afsHidden) || style.Contains(afsProtected));
  }
  SetCommandChecked(256, 1, plain);

  if (FToolBar != nullptr) {
    // The selected text's font as it is shown, also where the characters
    // take it from their style or the document's defaults.
    UnicodeString fontName = FCurrAttr->FontName();
    // A selection that yields no font name sends two blanks, so the toolbar can tell it from an
    // empty name.
    if (selected && fontName.empty()) fontName = u"  ";
    FToolBar->UpdateSelection(zqtName, fontName, 0);
    const UnicodeString styleName = FCurrAttr->StyleName();
    FToolBar->UpdateSelection(zqtTyp, styleName, 0);
    FToolBar->UpdateSelection(zqtStyleNames, styleName, 0);
    FToolBar->RefreshLists();
    float size = 0.0f;
    TZqSelectedTextAttrInterface* attr = FCurrAttr->Chosen();
    // The chosen interface is asked first, and the facade's Size fills in when that gives nothing
    // above 0. The result is rounded to whole points, halves going to the even number in the
    // default rounding mode: 10.5 shows 10 and 11.5 shows 12. A size still at 0 is sent as -1.
    if (attr == nullptr || !attr->GetFontSize(size) || size <= 0.0f) size = FCurrAttr->Size();
    // Text of different sizes shows no size rather than 0.
    FToolBar->UpdateSelection(
        zqtSize, UnicodeString(),
        size > 0.0f ? static_cast<int32_t>(std::nearbyint(static_cast<double>(size))) : -1);
    FToolBar->UpdateSelection(zqtColor, UnicodeString(), FCurrAttr->Color());
    FToolBar->UpdateSelection(zqtBkColor, UnicodeString(), FCurrAttr->BKColor());
  }

  // Has to follow all the mask changes above, because an updated action takes its state from the
  // masks. The event comes last, so its handler finds masks, toolbar and actions already in step.
  BindActions(FActionList, FUpdateActionStateAtOnce);
  BindActions(FActionList2, FUpdateActionStateAtOnce);
  if (OnCharacterAttrChange) OnCharacterAttrChange(this, FCurrAttr.get());
}

void TZqCustomRichText::BindActions(TCustomActionList* L, bool UpdateNow) {
  if (L == nullptr || IsGoing(L)) return;
  for (int32_t i = 0; i < L->ActionCount(); ++i) {
    if (auto* action = dynamic_cast<TQuorvexBasicCustomAction*>(L->Actions(i))) {
      // Attached before the update, since an action without a control reports itself as not
      // available.
      action->AttachControl(this);
      if (UpdateNow) action->Update();
    }
  }
}

void TZqCustomRichText::DoChangeZooming(TObject* Sender) {
  TZqCustomRtfEdit::DoChangeZooming(Sender);
  if (FToolBar != nullptr) FToolBar->UpdateZoomDisplay(CurrentZooming());
}

void TZqCustomRichText::DispatchDelayedUpdate(int32_t ZqUPD_Code, int32_t Param) {
  TZqCustomRtfEdit::DispatchDelayedUpdate(ZqUPD_Code, Param);
  // Codes other than 13 and 14 end with the base call; these two go on to refresh rulers and
  // gutter.
  if (ZqUPD_Code != 13 && ZqUPD_Code != 14) return;
  // A locked or dynamic editor only recorded the code; it comes again when
  // it is replayed.
  if (IsDynamic() || Locked() > 0) return;
  if (PendingUpdate(1) || !Memo()->HasData() || ActiveText() == nullptr) return;
  TZqRTFDataBlock* shown = DisplayedText();
  // Without a page there is no position to measure, so the rulers wait for a text that has been
  // laid out.
  if (shown != nullptr && shown->PageCount() > 0) UpdateRulerValues();
}

void TZqCustomRichText::UpdateRulerValues() {
  if (!Memo()->HasData() || ActiveText() == nullptr) return;
  TZqRTFDataBlock* shown = DisplayedText();
  if (shown == nullptr || shown->PageCount() == 0) return;
  // With shared rulers only the editor that had the focus last may write to them, or split views
  // would overwrite each other's values. When no editor had the focus yet, ZqGetFocusedEditBox
  // returns this editor and the refresh goes ahead.
  if (EditOptionsEx2().Contains(zqRulerSharedBySplitscreenEditors) &&
      ZqGetFocusedEditBox(this) != this) {
    return;
  }
  // Handled before the ruler test, so a gutter is refreshed even when no ruler is linked. Claiming
  // EditBox again matters when editors share the gutter. The immediate Update is left out while an
  // update is pending.
  if (FGutter != nullptr && !IsGoing(FGutter)) {
    FGutter->EditBox = this;
    FGutter->Invalidate();
    if (!PendingUpdate(1)) FGutter->Update();
  }
  if (FRuler == nullptr && FVRuler == nullptr) return;
  TZqRTFDataCursor* cursor = Memo()->Cursor();
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  // Without a cursor paragraph the rulers get the document but no control, and keep their zoom,
  // offset and margins.
  if (par == nullptr) {
    if (FRuler != nullptr) FRuler->UpdateFrom(RTFData(), nullptr, nullptr);
    if (FVRuler != nullptr) FVRuler->UpdateFrom(RTFData(), nullptr, nullptr);
    return;
  }
  int32_t x = 0, y = 0, w = 0, h = 0;
  Memo()->GetTextPageScreenRect(par, cursor->active_posinpar, x, y, w, h, -1);
  const double zoom = static_cast<double>(Memo()->CurrentZooming());
  if (FRuler != nullptr) {
    FRuler->SetZoom(zoom);
    // The offset is counted from the ruler's own left edge when both share a parent: editor at
    // 120, x of 30 and ruler at 100 give 50. With another parent the ruler's position is not
    // comparable and is left out, giving 150. Zoom, offset and margins are set before UpdateFrom
    // because SetOffset does not repaint.
    FRuler->SetOffset(FRuler->Parent() == Parent() ? Left() + x - FRuler->Left() : Left() + x);
    FRuler->SetMargins(LayoutMode() > 3 ? TZqRulerMargins{zqStartMargin, zqEndMargin}
                                        : TZqRulerMargins{});
    FRuler->UpdateFrom(RTFData(), this, nullptr);
  }
  if (FVRuler != nullptr) {
    FVRuler->SetZoom(zoom);
    // Differs from the horizontal case: with another parent the editor's own Top is left out as
    // well, so y alone is the offset.
    FVRuler->SetOffset(FVRuler->Parent() == Parent() ? Top() + y - FVRuler->Top() : y);
    FVRuler->SetMargins(LayoutMode() > 5 ? TZqRulerMargins{zqStartMargin, zqEndMargin}
                                         : TZqRulerMargins{});
    FVRuler->UpdateFrom(RTFData(), this, nullptr);
  }
}

void TZqCustomRichText::SetFocusValues(bool Always) {
  TZqCustomRtfEdit::SetFocusValues(Always);
  if (IsGoing(this) || FNowDestroy) return;
  // Attached without updating, because the masks still hold the states of an earlier push.
  // DoUpdateCharAttr below refreshes them and binds the lists again with the update.
  BindActions(FActionList, false);
  BindActions(FActionList2, false);
  UpdateRulerValues();
  // The toolbar is switched to this editor before the pushes below, so the values they send arrive
  // at a toolbar that already serves it.
  if (FToolBar != nullptr && !IsGoing(FToolBar)) FToolBar->SetRtfEdit(this);
  if (ZqBindBuiltinFindDialogs != nullptr) ZqBindBuiltinFindDialogs(this, true);
  DoUpdateCharAttr();
  DoUpdateEditState();
}
