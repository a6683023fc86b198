// The command dispatcher of the high-level editor: toolbar buttons,
// actions and menus send a group and a number, toolbar lists a value. Each
// group has a table of its commands with the marks that drive the common
// steps around them:
//   C  the command runs only when Changing allows it and ChangeApplied
//      follows it;
//   N  the call is consumed (Typ becomes zqtNone);
//   R  a one-shot command: its button pops up again afterwards;
//   G  the command runs only when Changing allows it, without ChangeApplied;
//   D  it opens a dialog that reports its own changes: no ChangeApplied
//      after it, not even the group's (a dialog cancelled changed nothing);
//   W  it works on the selection: without one it sets only what the next
//      letters are typed with, or does nothing, and the document is not
//      changed - no ChangeApplied then.
// Whether a command changed the document is the document's to tell: each
// runs in the command step of its dispatch, which the document drops when
// its records show no change.
#include <algorithm>
#include <optional>
#include <span>

#include "platform/qt/input.h"
#include "platform/qt/messages.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/editor/ZqCTRRichDialogs.h"
#include "source/editor/ZqCTRMemoStyleApply.h"
#include "source/editor/ZqCTRMemoTyping.h"
#include "source/editor/ZqCTRRichCodes.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/paint/ZqRTFEnginePaint.h"

TZqSelectColorProc ZqSelectColor;
TZqShowTableSelectProc ZqShowTableSelect;

namespace {

enum : uint8_t {
  kC = 1,  // Changing before, ChangeApplied after
  kN = 2,  // Typ := zqtNone
  kR = 4,  // unchecked afterwards
  kG = 8,  // guarded by Changing, without ChangeApplied
  kP = 16,  // N and R only while printing is allowed
  kD = 32,  // a dialog: the group's closing steps do not follow it
  kW = 64   // without a selection no ChangeApplied: the text stays as it was
};

// The colour picker's "no colour".
constexpr TColor kNoColor = 0x1FFFFFFF;

bool ControlHeld() { return GetAsyncKeyState(VK_CONTROL) < 0; }

}  // namespace

// The tables and the steps of the commands. A friend of the editor: the
// commands work on its command state.
class TZqRichCommands {
public:
  struct TCall {
    TZqCustomRichText* Ed;
    TObject* Sender;
    TZqSelNr& Typ;
    const UnicodeString& Str;
    int32_t Group;
    int32_t Num;
    // The border state of table commands: on for a press, off for a release.
    TThreeState V;
  };
  using TRun = void (*)(TCall&);
  struct TRow {
    int32_t Number;
    uint8_t Marks;
    TRun Run;
  };
  struct TGroup {
    int32_t Group;
    std::span<const TRow> Rows;
    // The whole group runs only when Changing allows it.
    bool GroupChanging;
    // Run after any number of the group that ran.
    TRun After;
  };

  // Runs a press (Release false) or a release. Uncheck tells, before the
  // command runs, whether it is a one-shot command to be unchecked.
  static void Run(TCall& c, bool Release, bool& Uncheck);
  static void ToolBarSelection(TZqCustomRichText* Ed, TZqSelNr& Typ, const UnicodeString& str,
                               int32_t num);

private:
  static std::span<const TGroup> SelectGroups();
  static std::span<const TGroup> ReleaseGroups();
  static void RunRow(TCall& c, const TGroup& group, const TRow* row, bool& Uncheck);
  static bool PrintingAllowed(TZqCustomRichText* Ed) {
    return !Ed->SecurityOptions().Contains(zqSecNoPrintDialog);
  }

  // -------------------------------------------------------- the steps
  static void Styles(TCall& c, const TOneWrtStyles& x, bool Add) {
    c.Ed->CurrAttr()->TextStyle(x, Add);
  }
  static void PickColor(TCall& c, int Target);
  static void ConvertCase(TCall& c, TZqConvertMode Mode);
  static void Paste(TCall& c);
  static void Bullets(TCall& c);
  static void Numbering(TCall& c);
  static void NumberingLevel(TCall& c, bool Inc);
  static void Columns(TCall& c, int32_t Count);
  static void ToggleView(TCall& c, TZqViewOption Option);
  static void Zoom(TCall& c, int32_t Mode);
  static void FitZoom(TCall& c, TZqAutoZoom Mode);
  static void Page(TCall& c, int32_t Delta);
  static void CellBorders(TCall& c, TThreeState left, TThreeState top, TThreeState right,
                          TThreeState bottom, TThreeState inner) {
    c.Ed->CurrAttr()->SetCellBorders(left, top, right, bottom, inner);
  }
  static void Align(TCall& c, TParAlign Value);
  static void NumberingOff(TCall& c);
};

namespace {

// The document whose undo levels a command of Ed groups; nil without one.
TZqRTFDataCollectionBase* CommandUndoData(TZqCustomRichText* Ed) {
  if (Ed == nullptr || Ed->Memo() == nullptr || !Ed->Memo()->HasData()) return nullptr;
  return Ed->RTFData();
}

}  // namespace

// ============================================================ the steps

void TZqRichCommands::PickColor(TCall& c, int Target) {
  TZqCustomRichText* ed = c.Ed;
  auto repaint = [ed] {
    if (ed->Memo() != nullptr) ed->Memo()->Repaint();
  };
  try {
    TColor color = kNoColor;
    const bool picked = ZqSelectColor && ZqSelectColor(ed->Parent(), c.Sender, ed, color);
    if (picked && ed->Changing()) {
      // "No colour" takes the colour away instead of adding a palette entry.
      const int32_t nr = color == kNoColor ? -1 : ed->CurrAttr()->ColorToNr(color, true);
      // A paragraph colour is several attributes, each written on its own:
      // the pick is one undo step.
      const TZqAttrUndoLevel level(CommandUndoData(ed), nullptr,
                                   ed->EditOptions().Contains(zqActivateUndo));
      switch (Target) {
        case 0:
          ed->CurrAttr()->SetColor(nr);
          break;
        case 1:
          ed->CurrAttr()->SetBKColor(nr);
          break;
        default:
          ed->CurrAttr()->SetParColor(nr);
          break;
      }
      ed->ChangeApplied();
    }
  } catch (...) {
    repaint();
    throw;
  }
  repaint();
}

void TZqRichCommands::Paste(TCall& c) {
  TZqPasteTextMode mode = zqPasteStandard;
  if (c.Str == u"all") {
    mode = zqPasteCompleteDocument;
  } else if (c.Str == u"text") {
    mode = zqPasteAsText;
  } else if (c.Str == u"simple") {
    mode = zqPasteSimplified;
  }
  c.Ed->PasteFromClipboard(mode);
}

namespace {

// The paragraph before the selection or before the cursor paragraph; with
// OrFirst the first selected paragraph itself when nothing precedes it.
TParagraph* ParagraphBefore(TZqRTFDataCursor* cursor, bool OrFirst) {
  if (cursor == nullptr) return nullptr;
  if (cursor->IsSelected()) {
    int32_t spos = 0;
    TParagraph* first = cursor->GetBlockStart(spos);
    if (first == nullptr) return nullptr;
    TParagraph* before = first->prev();
    return before == nullptr && OrFirst ? first : before;
  }
  TParagraph* par = cursor->active_paragraph;
  return par != nullptr ? par->prev() : nullptr;
}

TParagraph* FirstParagraph(TZqRTFDataCursor* cursor) {
  if (cursor == nullptr) return nullptr;
  if (cursor->IsSelected()) {
    int32_t spos = 0;
    return cursor->GetBlockStart(spos);
  }
  return cursor->active_paragraph;
}

// The NumberMode of a paragraph's numbering style (0 without numbering).
int32_t NumberModeOf(TZqSetModeControl* attr, TParagraph* par) {
  int32_t nr = 0;
  if (!par->AGetInherited(ZqAT_NumberStyle, nr) || nr <= 0) return 0;
  TZqRTFNumberingStyle* style = attr->GetNumberStyle(nr);
  int32_t mode = 0;
  if (style == nullptr || style->GetTextStyle() == nullptr ||
      !style->GetTextStyle()->AGet(ZqAT_NumberMode, mode)) {
    return 0;
  }
  return mode;
}

bool Numbered(TParagraph* par) {
  int32_t nr = 0;
  return par->AGetInherited(ZqAT_NumberStyle, nr) && nr > 0;
}

bool HasLevel(TParagraph* par) {
  int32_t level = 0;
  return par->AGetInherited(ZqAT_NumberLevel, level) && level > 0;
}

constexpr int32_t kBulletMode = 24;
constexpr int32_t kCircleMode = 19;

// An undo level that ends however the block is left.
class TUndoLevel {
public:
  explicit TUndoLevel(TZqCustomRichText* Ed) : FEd(Ed) { FEd->StartUndolevel(); }
  ~TUndoLevel() { FEd->EndUndolevel(); }
  TUndoLevel(const TUndoLevel&) = delete;
  TUndoLevel& operator=(const TUndoLevel&) = delete;

private:
  TZqCustomRichText* FEd;
};

}  // namespace

void TZqRichCommands::ConvertCase(TCall& c, TZqConvertMode Mode) {
  TZqCustomRichText* ed = c.Ed;
  ed->ULConvertMode = Mode;
  TZqRTFDataCursor* cursor = ed->TextCursor();
  if (cursor == nullptr || !cursor->IsSelected()) return;
  const bool undo = ed->EditOptions().Contains(zqActivateUndo);
  const bool upper = Mode == zqUppercase;
  // One undo record per paragraph holds its characters' old case; one
  // undo level takes the whole conversion back.
  std::optional<TUndoLevel> level;
  if (undo) level.emplace(ed);
  TParagraph* saved = nullptr;
  cursor->CallForSelectedText(
      ed, {}, [](TObject*, TParagraph*, bool, int32_t, int32_t, bool&) {}, nullptr,
      [&](TObject*, char16_t& ch, TParagraph* par, int32_t posinpar, bool&) {
        // An object keeps its placeholder character.
        if (par->GetObjectRef(posinpar) != nullptr) return;
        const char16_t converted = upper ? WideUpperChar(ch) : WideLowerChar(ch);
        if (converted == ch) return;
        if (undo && par != saved) {
          ed->UndoBufferSaveTo(par, zquReplaceParText, zqutReplace);
          saved = par;
        }
        ch = converted;
        par->prop.Include(paprMustReformat);
      },
      nullptr);
  ed->DelayedReformat();
}

void TZqRichCommands::Bullets(TCall& c) {
  TZqCustomRichText* ed = c.Ed;
  TZqSetModeControl* attr = ed->CurrAttr();
  TUndoLevel level(ed);
  TParagraph* p = ParagraphBefore(ed->TextCursor(), false);
  // Empty paragraphs without numbering lie between lists; the first other
  // paragraph decides whether the new bullets continue a bullet list.
  while (p != nullptr && p->CharCount == 0 && !Numbered(p)) p = p->prev();
  if (p != nullptr && NumberModeOf(attr, p) != kBulletMode) p = nullptr;
  if (p != nullptr) {
    int32_t nr = 0;
    p->AGetInherited(ZqAT_NumberStyle, nr);
    attr->ADel(ZqAT_NumberLevel);
    attr->ASet(ZqAT_NumberStyle, nr);
  } else {
    attr->SetOutlineStyle(zq_bullet);
  }
  attr->AutoIndentFirst(ed->DefaultNumberIndent());
}

void TZqRichCommands::Numbering(TCall& c) {
  TZqCustomRichText* ed = c.Ed;
  TZqSetModeControl* attr = ed->CurrAttr();
  TZqRTFDataCursor* cursor = ed->TextCursor();
  TUndoLevel level(ed);
  TParagraph* p = ParagraphBefore(cursor, true);
  if (attr->OutlineStyle() > zq_circle) {
    // Numbering is on: the button switches it off.
    attr->SetOutlineStyle(zq_none);
  } else {
    int32_t pStyle = 0;
    if (p != nullptr && p->AGetInherited(ZqAT_NumberStyle, pStyle) && pStyle > 0 && !HasLevel(p)) {
      attr->SetNumberStyle(pStyle);
    } else {
      attr->SetOutlineStyle(zq_1);
    }
    // Back to the numbered paragraph whose list the new one joins; bullets
    // between them are remembered, they make the numbering restart.
    bool skipped = false;
    while (p != nullptr) {
      if (!Numbered(p)) {
        if (p->CharCount == 0) {
          p = p->prev();
          continue;
        }
        p = nullptr;
        break;
      }
      const int32_t mode = NumberModeOf(attr, p);
      if ((mode == kBulletMode || mode == kCircleMode) && !HasLevel(p)) {
        skipped = true;
        p = p->prev();
        continue;
      }
      break;
    }
    if (p != nullptr) {
      bool restart = skipped;
      if (ControlHeld()) restart = !restart;
      TParagraph* first = FirstParagraph(cursor);
      attr->ADel(ZqAT_Number_STARTAT);
      attr->BeginUpdate();
      try {
        int32_t nr = 0;
        const bool pNumbered = p->AGetInherited(ZqAT_NumberStyle, nr) && nr > 0;
        if (p->CharCount > 0 && pNumbered) {
          attr->ASet(ZqAT_NumberStyle, nr);
          if (restart && first != nullptr) first->ASet(ZqAT_Number_STARTAT, 1);
          int32_t pLevel = 0;
          if (p->AGetInherited(ZqAT_NumberLevel, pLevel) && pLevel > 0) {
            attr->ASet(ZqAT_NumberLevel, pLevel);
          } else {
            attr->ADel(ZqAT_NumberLevel);
          }
        } else if (p->CharCount > 0 && !pNumbered && !restart && first != nullptr) {
          first->ASet(ZqAT_Number_STARTAT, 1);
        }
      } catch (...) {
        attr->EndUpdate();
        throw;
      }
      attr->EndUpdate();
      if (first != nullptr) first->prop.Include(paprMustInit);
    }
  }
  attr->AutoIndentFirst(ed->DefaultNumberIndent());
}

void TZqRichCommands::NumberingLevel(TCall& c, bool Inc) {
  TZqSetModeControl* attr = c.Ed->CurrAttr();
  bool numbered = false;
  TZqRTFDataCursor* cursor = c.Ed->TextCursor();
  if (cursor != nullptr && cursor->IsSelected()) {
    cursor->CallForSelectedText(
        c.Ed, {},
        [&](TObject*, TParagraph* par, bool, int32_t, int32_t, bool& Abort) {
          if (par != nullptr && Numbered(par)) {
            numbered = true;
            Abort = true;
          }
        },
        nullptr, nullptr, nullptr);
  }
  const int32_t outlineLevel = attr->OutlineLevel();
  if (numbered || (attr->NumberStyle() > 0 && outlineLevel >= 1 && outlineLevel <= 13)) {
    if (Inc) {
      attr->IncOutlineLevel();
    } else {
      attr->DecOutlineLevel();
    }
  }
  if (Inc) {
    attr->IncIndent();
  } else {
    attr->DecIndent();
  }
}

void TZqRichCommands::NumberingOff(TCall& c) {
  TZqSetModeControl* attr = c.Ed->CurrAttr();
  const int32_t first = attr->IndentFirst();
  if (first < 0) {
    attr->SetIndentLeft(attr->IndentLeft() + first);
    attr->SetIndentFirst(0);
  }
  attr->SetNumberStyle(0);
}

void TZqRichCommands::Align(TCall& c, TParAlign Value) {
  TZqSetModeControl* attr = c.Ed->CurrAttr();
  attr->SetAlignment(Value);
}

void TZqRichCommands::Columns(TCall& c, int32_t Count) {
  TZqRTFDataCursor* cursor = c.Ed->TextCursor();
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return;
  // One undo step of its own.
  TZqUndoStep step(c.Ed->RTFData(), zqutChangeAttributes);
  step.Keep(par, zquReplaceParTotal);
  par->ASet(ZqAT_COLUMNS, Count);
  if (Count == 1) par->ADel(ZqAT_COLUMN_X);
  par->prop.Include(paprMustInit);
  c.Ed->Refresh(false);
}

void TZqRichCommands::ToggleView(TCall& c, TZqViewOption Option) {
  TZqViewOptions options = c.Ed->ViewOptions();
  if (options.Contains(Option)) {
    options.Exclude(Option);
  } else {
    options.Include(Option);
  }
  c.Ed->SetViewOptions(options);
}

void TZqRichCommands::Zoom(TCall& c, int32_t Mode) {
  c.Ed->SetZoomMode(Mode);
  c.Ed->DoUpdateParAttr();
  if (c.Ed->Memo() != nullptr) c.Ed->Memo()->ShowCursor();
}

void TZqRichCommands::FitZoom(TCall& c, TZqAutoZoom Mode) {
  c.Ed->SetAutoZoom(c.Ed->AutoZoom() == Mode ? zqAutoZoomOff : Mode);
  c.Ed->DoUpdateParAttr();
}

void TZqRichCommands::Page(TCall& c, int32_t Delta) {
  if (c.Ed->CaretDisabled()) {
    c.Ed->SetPagenumber(c.Ed->Pagenumber() + Delta);
  } else {
    c.Ed->SetCPPage(c.Ed->CPPage() + Delta);
  }
}

// ============================================================ the tables

std::span<const TZqRichCommands::TGroup> TZqRichCommands::SelectGroups() {
  static const TRow character[] = {
      {1, kC | kN | kW,
       [](TCall& c) {
         Styles(
             c,
             {afsBold, afsItalic, afsUnderline, afsStrikeOut, afsSuper, afsSub, afsUppercaseStyle,
              afsSmallCaps, afsLowercaseStyle, afsNoProof, afsDoubleStrikeOut},
             false);
       }},
      {2, kC | kN | kW, [](TCall& c) { Styles(c, {afsBold}, true); }},
      {3, kC | kN | kW, [](TCall& c) { Styles(c, {afsItalic}, true); }},
      {4, kC | kN | kW, [](TCall& c) { Styles(c, {afsUnderline}, true); }},
      {5, kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqEditHyperlink, {}); }},
      {6, kC | kN | kW, [](TCall& c) { Styles(c, {afsStrikeOut}, true); }},
      {7, kC | kN | kW,
       [](TCall& c) {
         Styles(c, {afsSub}, false);
         Styles(c, {afsSuper}, true);
       }},
      {8, kC | kN | kW,
       [](TCall& c) {
         Styles(c, {afsSuper}, false);
         Styles(c, {afsSub}, true);
       }},
      {9, kC | kN,
       [](TCall& c) {
         Styles(c, {afsHidden}, !c.Ed->FUnSetHidden);
         c.Ed->FUnSetHidden = !c.Ed->FUnSetHidden;
       }},
      {10, kC | kN, [](TCall& c) { c.Ed->OpenDialog(zqdiaInsertCode, {}); }},
      {11, kC | kN, [](TCall& c) { Styles(c, {afsProtected}, true); }},
      {12, kC | kN, [](TCall& c) { Styles(c, {afsUppercaseStyle}, true); }},
      {13, kC | kN, [](TCall& c) { Styles(c, {afsSmallCaps}, true); }},
      {14, kC | kN | kR, [](TCall& c) { c.Ed->CurrAttr()->IncSize(1); }},
      {15, kC | kN | kR, [](TCall& c) { c.Ed->CurrAttr()->DecSize(1); }},
      {16, kC | kN | kR, [](TCall& c) { c.Ed->CurrAttr()->SetStyleName({}); }},
      {17, kC | kN | kR, [](TCall& c) { c.Ed->CurrAttr()->ClearAttr(true, true); }},
      {18, kR,
       [](TCall& c) {
         c.Ed->CopyToClipboardAttr({zqBrushCharProp, zqBrushParProp, zqTabstops});
       }},
      {19, 0,
       [](TCall& c) {
         TZqFormatBrushMode mode{zqBrushCharProp, zqBrushParProp, zqTabstops, zqBrushContinue};
         if (ControlHeld()) mode.Include(zqBrushStyle);
         c.Ed->BrushStart(mode);
       }},
      {20, kC | kR, [](TCall& c) { ConvertCase(c, zqUppercase); }},
      {21, kC | kR, [](TCall& c) { ConvertCase(c, zqLowercase); }},
      // The colour buttons ask Changing themselves, once a colour is chosen.
      {22, kR, [](TCall& c) { PickColor(c, 0); }},
      {23, kR, [](TCall& c) { PickColor(c, 1); }},
      {24, kR, [](TCall& c) { PickColor(c, 2); }},
  };
  static const TRow alignment[] = {
      {1, kC, [](TCall& c) { Align(c, paralLeft); }},
      {2, kC, [](TCall& c) { Align(c, paralRight); }},
      {3, kC, [](TCall& c) { Align(c, paralBlock); }},
      {4, kC, [](TCall& c) { Align(c, paralCenter); }},
  };
  static const TRow edit[] = {
      {1, kN | kR, [](TCall& c) { c.Ed->CopyToClipboard(c.Str == u"all"); }},
      {2, kC | kN | kR | kW, [](TCall& c) { c.Ed->CutToClipboard(); }},
      // The paste asks and marks itself, where it put something in.
      {3, kG | kN | kR, [](TCall& c) { Paste(c); }},
      {4, kN, [](TCall& c) { c.Ed->SelectAll(); }},
      {5, kN | kR, [](TCall& c) { c.Ed->SetSelPosLen(0, 0, false); }},
      {6, kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaFind, u"@SELECTED@"); }},
      {7, kR,
       [](TCall& c) {
         if (!c.Ed->Readonly()) c.Ed->OpenDialog(zqdiaReplace, u"@SELECTED@");
       }},
      {8, kR, [](TCall& c) { c.Ed->StartSpellCheck(zqStartSpellCheck); }},
      {9, kR, [](TCall& c) { c.Ed->Undo(); }},
      {10, kR, [](TCall& c) { c.Ed->FindNext(); }},
      {11, kR,
       [](TCall& c) {
         if (c.Ed->IsSelected()) c.Ed->ClearSelection(false, false);
       }},
      {12, kR, [](TCall& c) { c.Ed->Redo(); }},
      {13, 0, [](TCall& c) { c.Ed->StartSpellCheck(zqStartSpellAsYouGo); }},
      {14, kR, [](TCall& c) { c.Ed->StartSpellCheck(zqStartThesuarus); }},
      {15, kR, [](TCall& c) { c.Ed->StartSpellCheck(zqShowSpellCheckSetup); }},
  };
  static const TRow file[] = {
      {1, kR, [](TCall&) {}},
      {2, kN | kR,
       [](TCall& c) {
         if (c.Ed->OpenDialog(zqdiaCanClose, {})) {
           c.Ed->SaveChanging();
           c.Ed->OpenDialog(zqStartNewDocument, {});
         }
       }},
      // Open: the load asks about changed text itself; nothing marks the
      // text changed before it asks.
      {3, kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaLoad, {}); }},
      {4, kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaSaveAs, {}); }},
      {5, kN | kR,
       [](TCall& c) {
         if (c.Ed->OpenDialog(zqdiaCanClose, {})) c.Ed->OpenDialog(zqStartNewDocument, {});
       }},
      {6, kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaSwitchEditmode, {}); }},
  };
  static const TRow printView[] = {
      {1, kN | kR | kP,
       [](TCall& c) {
         if (PrintingAllowed(c.Ed)) c.Ed->OpenDialog(zqStartPrint, {});
       }},
      {2, kN | kR | kP,
       [](TCall& c) {
         if (PrintingAllowed(c.Ed)) c.Ed->OpenDialog(zqdiaPrinterSetup, {});
       }},
      {3, kN | kR, [](TCall& c) { FitZoom(c, zqAutoZoomWidth); }},
      {4, kN | kR, [](TCall& c) { FitZoom(c, zqAutoZoomFullPage); }},
      // Zoom In zooms in (-25) and Zoom Out out (-26), as their captions say.
      {5, kN | kR, [](TCall& c) { Zoom(c, -25); }},
      {6, kN | kR, [](TCall& c) { Zoom(c, -26); }},
      {7, kN | kR, [](TCall& c) { Page(c, 1); }},
      {8, kN | kR, [](TCall& c) { Page(c, -1); }},
      {9, kN | kR | kP,
       [](TCall& c) {
         if (PrintingAllowed(c.Ed)) c.Ed->OpenDialog(zqdiaPrint, {});
       }},
      {10, kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaPreview, {}); }},
      {11, kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaSaveAsPDF, {}); }},
      {12, kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaSendByEMail, {}); }},
      {13, kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaSectionPageSetup, {}); }},
      {14, kR, [](TCall& c) { c.Ed->SetZoomMode(StrToIntDef(c.Str, 0)); }},
      {16, kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaPageSetup, {}); }},
      {17, 0, [](TCall& c) { ToggleView(c, zqDrawPageMarginLines); }},
      {18, kR, [](TCall& c) { c.Ed->SetZoomMode(-12); }},
      {19, kR, [](TCall& c) { c.Ed->SetZoomMode(-13); }},
      {20, kR, [](TCall& c) { c.Ed->SetZoomMode(-14); }},
      {21, kR, [](TCall& c) { c.Ed->SetZoomMode(-10); }},
      {22, kR, [](TCall& c) { c.Ed->SetZoomMode(-22); }},
      {23, kR, [](TCall& c) { c.Ed->SetZoomMode(-23); }},
      // "Multipage View": the preset, not a zoom of 27 percent.
      {24, kR, [](TCall& c) { c.Ed->SetZoomMode(-27); }},
  };
  static const TRow paragraph[] = {
      {1, kC, [](TCall& c) { c.Ed->CurrAttr()->SetParProtect(true); }},
      {2, kC, [](TCall& c) { c.Ed->CurrAttr()->SetParKeep(true); }},
      {3, kG | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaParagraphProp, {}); }},
  };
  static const TRow table[] = {
      // The picker closed without a choice (its X, Escape) put nothing in:
      // only a table put in is a change.
      {1, kG | kR | kD,
       [](TCall& c) {
         c.Typ = zqtNone;
         const bool inserted =
             ZqShowTableSelect &&
             ZqShowTableSelect(c.Ed->Parent(), dynamic_cast<TWinControl*>(c.Sender), c.Ed,
                               c.Ed->EditOptions().Contains(zqAllowCreateTableInTable));
         if (c.Ed->Memo() != nullptr) c.Ed->Memo()->Repaint();
         if (inserted) c.Ed->ChangeApplied();
       }},
      {2, kG | kR, [](TCall& c) { CellBorders(c, tsFALSE, tsFALSE, tsFALSE, tsFALSE, tsFALSE); }},
      {3, kG, [](TCall& c) { CellBorders(c, c.V, tsIgnore, tsIgnore, tsIgnore, tsIgnore); }},
      {4, kG, [](TCall& c) { CellBorders(c, tsIgnore, c.V, tsIgnore, tsIgnore, tsIgnore); }},
      {5, kG, [](TCall& c) { CellBorders(c, tsIgnore, tsIgnore, tsIgnore, c.V, tsIgnore); }},
      {6, kG, [](TCall& c) { CellBorders(c, tsIgnore, tsIgnore, c.V, tsIgnore, tsIgnore); }},
      // Selecting a row or a column changes no text.
      {7, kG | kR | kD,
       [](TCall& c) {
         c.Typ = zqtNone;
         if (TZqRTFDataCursor* cursor = c.Ed->TextCursor()) cursor->SelectThisRow();
       }},
      {8, kG | kR,
       [](TCall& c) {
         if (ControlHeld()) {
           c.Ed->InsertRowAbove();
         } else {
           c.Ed->InsertRow();
         }
         if (c.Ed->Memo() != nullptr) c.Ed->Memo()->ShowCursor();
       }},
      {9, kG | kR,
       [](TCall& c) {
         TZqRTFDataCursor* cursor = c.Ed->TextCursor();
         TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
         TParagraph* row = par != nullptr ? par->ParentRow() : nullptr;
         if (row == nullptr || c.Ed->Memo() == nullptr ||
             !c.Ed->Memo()->IsProtectedRow(row, false)) {
           c.Ed->DeleteRow();
         }
         if (c.Ed->Memo() != nullptr) c.Ed->Memo()->ShowCursor();
       }},
      {10, kG | kR, [](TCall& c) { c.Ed->DeleteColumn(); }},
      {11, kG | kR, [](TCall& c) { c.Ed->InsertColumn(false); }},
      {12, kR | kD,
       [](TCall& c) {
         c.Typ = zqtNone;
         if (TZqRTFDataCursor* cursor = c.Ed->TextCursor()) cursor->SelectThisColumn();
       }},
      {13, kG | kR, [](TCall& c) { c.Ed->SplitCells(false); }},
      {14, kG | kR, [](TCall& c) { c.Ed->CombineCellsVertHorz(); }},
      {15, kG | kR, [](TCall& c) { CellBorders(c, tsTRUE, tsTRUE, tsTRUE, tsTRUE, tsTRUE); }},
      {16, kG, [](TCall& c) { c.Ed->SetInnerCellBorders(c.V == tsTRUE, -1, zqapSelection); }},
      {17, kG, [](TCall& c) { c.Ed->SetOuterCellBorders(c.V == tsTRUE, -1, zqapSelection); }},
      {18, kG | kN | kR | kD, [](TCall& c) { c.Ed->OpenDialog(zqdiaBorders, {}); }},
      {20, kG, [](TCall& c) { c.Ed->CombineCells(); }},
      {21, kG, [](TCall& c) { c.Ed->SplitCells(false); }},
      {22, kG, [](TCall& c) { c.Ed->SplitCellsVertically(); }},
      {23, kG, [](TCall& c) { c.Ed->CombineCellsVertically(); }},
      {24, kG, [](TCall& c) { c.Ed->CombineTables(); }},
      {25, kG, [](TCall& c) { c.Ed->SplitTable(); }},
  };
  static const TRow numbering[] = {
      {1, kC, [](TCall& c) { Bullets(c); }},
      {2, kC, [](TCall& c) { Numbering(c); }},
      {3, kC | kR, [](TCall& c) { NumberingLevel(c, true); }},
      {4, kC | kR, [](TCall& c) { NumberingLevel(c, false); }},
      {5, kC, [](TCall& c) { c.Ed->CurrAttr()->SetOutlineMode(true); }},
      {8, kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaBulletOutline, {}); }},
  };
  static const TRow insert[] = {
      {1, kN | kR, [](TCall& c) { c.Ed->InputTextFieldName(c.Str, {}, {}); }},
      {2, kN | kR, [](TCall& c) { c.Ed->InputMergeField(c.Str, c.Str, {}, 0, 0); }},
      {3, kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqEditHyperlink, {}); }},
      {4, kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaInsertGraphic, {}); }},
      {5, kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaInsertSymbol, {}); }},
      {6, kC | kN | kR, [](TCall& c) { c.Ed->InputTextField(zqoPageNumber, {}, {}); }},
      {7, kC | kN | kR, [](TCall& c) { c.Ed->InputTextField(zqoNumPages, {}, {}); }},
      {8, kC | kN | kR, [](TCall& c) { c.Ed->InputTextField(zqoDate, {}, {}); }},
      {9, kN | kR,
       [](TCall& c) {
         // The same note as Insert > Footnote makes: its number raised.
         c.Ed->InputFootnote(UnicodeString(), {zqPlaceCursorInFootnote, zqCreateNumberInFootnote,
                                               zqNumberInFootnoteIsSuperScript});
       }},
      {10, kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaManageHeaderFooter, {}); }},
      {11, kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaFormula, {}); }},
      {16, kN | kR, [](TCall& c) { Columns(c, 1); }},
      {17, kN | kR, [](TCall& c) { Columns(c, 2); }},
      {18, kN | kR, [](TCall& c) { Columns(c, 3); }},
      {19, kN | kR, [](TCall& c) { Columns(c, 4); }},
      {20, kN | kR, [](TCall& c) { c.Ed->SetImageMode(zqImgWrapRight); }},
      {21, kN | kR, [](TCall& c) { c.Ed->SetImageMode(zqImgWrapLeft); }},
      {22, kN | kR, [](TCall& c) { c.Ed->SetImageMode(zqImgWrapBoth); }},
      {23, kN | kR, [](TCall& c) { c.Ed->SetImageMode(zqImgWrapNone); }},
      {24, kG | kN | kR, [](TCall& c) { c.Ed->SetImageMode(zqImgShowDialog); }},
      {25, kG | kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaTabstops, {}); }},
      {26, kG | kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaEditCurrentStyle, {}); }},
      {27, kG | kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaEditStyleSheet, {}); }},
      {28, kG | kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaSectionPageSetup, {}); }},
      {29, kG | kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaTable, {}); }},
      {30, kG | kN | kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaReportBands, {}); }},
      {31, kN | kR, [](TCall& c) { ToggleView(c, zqShowGridlines); }},
      {32, kN | kR,
       [](TCall& c) {
         const TZqViewOptions codes{zqShowCR, zqShowNL, zqShowSPC, zqShowTAB};
         TZqViewOptions options = c.Ed->ViewOptions();
         if (options.Contains(zqShowCR)) {
           options -= codes;
         } else {
           options += codes;
         }
         c.Ed->SetViewOptions(options);
       }},
      {33, kC | kN | kR, [](TCall& c) { c.Ed->InputTextField(zqoNextPage, {}, {}); }},
      {34, kC | kN | kR, [](TCall& c) { c.Ed->InputTextField(zqoPriorPage, {}, {}); }},
  };
  static const TGroup groups[] = {
      {ZqCmdGroupCharacter, character, false, nullptr},
      // The four buttons show the new alignment at once.
      {ZqCmdGroupAlignment, alignment, false, [](TCall& c) { c.Ed->DoUpdateParAttr(); }},
      {ZqCmdGroupEdit, edit, false, nullptr},
      {ZqCmdGroupFile, file, false, nullptr},
      {ZqCmdGroupPrintView, printView, false, nullptr},
      {ZqCmdGroupParagraph, paragraph, false, nullptr},
      {ZqCmdGroupTable, table, true,
       [](TCall& c) {
         c.Typ = zqtNone;
         c.Ed->ChangeApplied();
       }},
      {ZqCmdGroupNumbering, numbering, true, nullptr},
      {ZqCmdGroupInsert, insert, true, nullptr},
  };
  return groups;
}

std::span<const TZqRichCommands::TGroup> TZqRichCommands::ReleaseGroups() {
  // Released as pressed: without a selection only what the next letters
  // are typed with changes.
  static const TRow character[] = {
      {2, kC | kN | kW, [](TCall& c) { Styles(c, {afsBold}, false); }},
      {3, kC | kN | kW, [](TCall& c) { Styles(c, {afsItalic}, false); }},
      {4, kC | kN | kW, [](TCall& c) { Styles(c, {afsUnderline}, false); }},
      {5, kN, [](TCall&) {}},
      {6, kC | kN | kW, [](TCall& c) { Styles(c, {afsStrikeOut}, false); }},
      {7, kC | kN | kW, [](TCall& c) { Styles(c, {afsSuper}, false); }},
      {8, kC | kN | kW, [](TCall& c) { Styles(c, {afsSub}, false); }},
      {9, kC | kN, [](TCall& c) { Styles(c, {afsHidden}, false); }},
      {10, kN, [](TCall&) {}},
      {11, kC | kN, [](TCall& c) { Styles(c, {afsProtected}, false); }},
      {12, kC | kN, [](TCall& c) { Styles(c, {afsUppercaseStyle}, false); }},
      {13, kC | kN, [](TCall& c) { Styles(c, {afsSmallCaps}, false); }},
      {19, kN, [](TCall& c) { c.Ed->BrushEnd(); }},
  };
  static const TRow edit[] = {
      // Released, select all and hide selection leave the cursor where it is.
      {4, kN | kR, [](TCall& c) { c.Ed->HideSelection(); }},
      {5, kN | kR, [](TCall& c) { c.Ed->HideSelection(); }},
      {13, kN, [](TCall& c) { c.Ed->StartSpellCheck(zqStopSpellAsYouGo); }},
  };
  static const TRow printView[] = {
      {3, kR,
       [](TCall& c) {
         c.Ed->SetAutoZoom(zqAutoZoomOff);
         c.Ed->SetZooming(100);
         c.Ed->DoUpdateParAttr();
       }},
      {4, kR,
       [](TCall& c) {
         c.Ed->SetAutoZoom(zqAutoZoomOff);
         c.Ed->SetZooming(100);
         c.Ed->DoUpdateParAttr();
       }},
  };
  static const TRow paragraph[] = {
      {1, kC, [](TCall& c) { c.Ed->CurrAttr()->SetParProtect(false); }},
      {2, kC, [](TCall& c) { c.Ed->CurrAttr()->SetParKeep(false); }},
  };
  static const TRow numbering[] = {
      {1, kC, [](TCall& c) { NumberingOff(c); }},
      {2, kC, [](TCall& c) { NumberingOff(c); }},
      {5, kC, [](TCall& c) { c.Ed->CurrAttr()->SetOutlineMode(false); }},
      {6, kR, [](TCall& c) { c.Ed->CurrAttr()->IncOutlineLevel(); }},
      {7, kR, [](TCall& c) { c.Ed->CurrAttr()->DecOutlineLevel(); }},
      {8, kR, [](TCall& c) { c.Ed->OpenDialog(zqdiaBulletOutline, {}); }},
  };
  static const TGroup groups[] = {
      {ZqCmdGroupCharacter, character, false, nullptr},
      {ZqCmdGroupEdit, edit, false, nullptr},
      {ZqCmdGroupPrintView, printView, false, nullptr},
      {ZqCmdGroupParagraph, paragraph, false, nullptr},
      {ZqCmdGroupNumbering, numbering, false, nullptr},
  };
  return groups;
}

// ============================================================ dispatching

void TZqRichCommands::RunRow(TCall& c, const TGroup& group, const TRow* row, bool& Uncheck) {
  uint8_t marks = row != nullptr ? row->Marks : 0;
  if ((marks & kP) != 0 && !PrintingAllowed(c.Ed)) marks &= static_cast<uint8_t>(~(kN | kR));
  Uncheck = (marks & kR) != 0;
  if (group.GroupChanging && !c.Ed->Changing()) return;
  if (row != nullptr) {
    // Inside a group that asked Changing already, C asks nothing more.
    const bool ask = ((marks & kC) != 0 && !group.GroupChanging) || (marks & kG) != 0;
    if (!ask || c.Ed->Changing()) {
      const bool untouched = (marks & kW) != 0 && !c.Ed->IsSelected();
      row->Run(c);
      if ((marks & kC) != 0 && !untouched) c.Ed->ChangeApplied();
      if ((marks & kN) != 0) c.Typ = zqtNone;
    }
  }
  if (group.After != nullptr && (marks & kD) == 0) group.After(c);
}

void TZqRichCommands::Run(TCall& c, bool Release, bool& Uncheck) {
  Uncheck = false;
  if (Release && c.Group == ZqCmdGroupFile) {
    Uncheck = true;  // file commands: nothing to release
    return;
  }
  for (const TGroup& group : Release ? ReleaseGroups() : SelectGroups()) {
    if (group.Group != c.Group) continue;
    const auto found = std::find_if(group.Rows.begin(), group.Rows.end(),
                                    [&](const TRow& row) { return row.Number == c.Num; });
    const TRow* row = found != group.Rows.end() ? &*found : nullptr;
    // Numbers without a command do nothing, except in the groups whose
    // every number is a change.
    if (row == nullptr && !group.GroupChanging) return;
    RunRow(c, group, row, Uncheck);
    return;
  }
}

void TZqRichCommands::ToolBarSelection(TZqCustomRichText* Ed, TZqSelNr& Typ,
                                       const UnicodeString& str, int32_t num) {
  TZqSetModeControl* attr = Ed->CurrAttr();
  switch (Typ) {
    case zqtName:
      attr->SetFontName(str);
      break;
    case zqtSize: {
      // The value is a whole number of points; a text that names the same
      // size with a fraction (" 10.5" with 10) gives the fraction too.
      const double typed = StrToFloatDef(Trim(str), 0.0);
      const bool fraction = typed > 0.0 && static_cast<int32_t>(typed) == num;
      const float size = fraction ? static_cast<float>(typed) : static_cast<float>(num);
      // A size of which a line fits on no page is refused: nothing is
      // written, and the document drops the step.
      if (!ZqSizeFitsOnAPage(*Ed, attr->FontName(), size)) break;
      attr->SetSize(size);
      break;
    }
    case zqtColor:
      attr->SetColor(num);
      break;
    case zqtBkColor:
      attr->SetBKColor(num);
      break;
    case zqtTyp:
    case zqtStyleNames:
      if (str.empty() || str == GetVCLString(meUndefinedStyle)) {
        attr->SetStyleName({});
      } else if (str == GetVCLString(meEditCurrStyle)) {
        Ed->OpenDialog(zqdiaEditCurrentStyle, {});
      } else if (str == GetVCLString(meCreateNewStyle)) {
        Ed->OpenDialog(zqdiaCreateNewStyle, {});
      } else if (attr->Cursor() != nullptr) {
        ZqApplyStyleName(*Ed, str);
      }
      break;
    case zqtParColor: {
      TZqRTFDataCursor* cursor = Ed->TextCursor();
      if (cursor == nullptr) break;
      if (!cursor->IsSelected()) {
        TParagraph* par = cursor->active_paragraph;
        if (par == nullptr) break;
        // Written on the paragraph itself, the attributes are recorded for
        // undo only while the level says so.
        const TZqAttrUndoLevel level(CommandUndoData(Ed), cursor->RTFProps(),
                                     Ed->EditOptions().Contains(zqActivateUndo));
        if (num != 0) {
          int32_t shading = 0;
          par->ASet(ZqAT_ShadingType, 0);
          if (!par->AGet(ZqAT_ShadingValue, shading)) par->ASet(ZqAT_ShadingValue, 100);
          par->ASet(ZqAT_FGColor, num);
          par->ASet(ZqAT_BGColor, num);
        } else {
          par->ADel(ZqAT_ShadingValue);
          par->ADel(ZqAT_ShadingType);
          par->ADel(ZqAT_BGColor);
          par->ADel(ZqAT_FGColor);
        }
        par->prop.Include(paprMustInit);
        Ed->Repaint();
      } else {
        TZqSelectedTextAttrInterface* sel = cursor->SelectedTextAttr();
        const bool noShading = attr->ParShading() == 0;
        sel->BeginUpdate();
        try {
          if (num != 0) {
            sel->ASet(ZqAT_ShadingType, 0);
            if (noShading) sel->ASet(ZqAT_ShadingValue, 100);
            sel->ASet(ZqAT_FGColor, num);
            sel->ASet(ZqAT_BGColor, num);
          } else {
            sel->ADel(ZqAT_ShadingValue);
            sel->ADel(ZqAT_ShadingType);
            sel->ADel(ZqAT_BGColor);
            sel->ADel(ZqAT_FGColor);
          }
        } catch (...) {
          sel->EndUpdate();
          throw;
        }
        sel->EndUpdate();
      }
      break;
    }
    case zqtParAlign:
      switch (num) {
        case 0:
          attr->SetAlignment(paralLeft);
          break;
        case 1:
          attr->SetAlignment(paralCenter);
          break;
        case 2:
          attr->SetAlignment(paralRight);
          break;
        case 3:
          attr->SetAlignment(paralBlock);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

// ============================================================ the editor

void TZqCustomRichText::OnToolBarIconSelection(TObject* Sender, TZqSelNr& Typ,
                                               const UnicodeString& str, int32_t group, int32_t num,
                                               int32_t index) {
  (void)index;
  FNeedAfterExecuteAction = true;
  // A button, an action or a menu item: one command, one undo step.
  const TZqCommandStep step(CommandUndoData(this));
  bool release = false;
  auto epilogue = [&] {
    if (release) SetCommandChecked(group, num, false);
    FUpdateActionStateAtOnce = true;
    DoUpdateCharAttr();
    FUpdateActionStateAtOnce = false;
    if (FNeedAfterExecuteAction && AfterExecuteAction) AfterExecuteAction(this);
  };
  try {
    if (Typ != zqtNone) {
      // The command's pressed state follows the button.
      if (group >= 0 && group < 4096 && num >= 1 && num <= 32) {
        FCommandChecked[static_cast<size_t>(group / 256)] ^= uint32_t{1} << (num - 1);
      }
      TThreeState V = tsFALSE;
      if (group == ZqCmdGroupTable) {
        // A table button pressed switches borders on, released off.
        V = Typ == zqtIconSel ? tsTRUE : tsFALSE;
        Typ = zqtIconSel;
      }
      TZqRichCommands::TCall call{this, Sender, Typ, str, group, num, V};
      if (Typ == zqtIconSel) {
        if (group == ZqCmdGroupNavigation && num >= ZqCmdMoveToItemFirst &&
            num <= ZqCmdMoveToItemLast) {
          release = true;
          CPMoveToItem(static_cast<TZqMoveItemMode>(num - ZqCmdMoveToItemFirst), ControlHeld());
        } else {
          TZqRichCommands::Run(call, false, release);
        }
      } else if (Typ == zqtIconDeSel) {
        TZqRichCommands::Run(call, true, release);
      }
    }
  } catch (...) {
    epilogue();
    throw;
  }
  epilogue();
}

void TZqCustomRichText::OnToolBarSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                                           int32_t num) {
  TZqCustomRtfEdit::OnToolBarSelection(Sender, Typ, str, num);
  if (Typ == zqtNone || !Changing() || Readonly()) return;
  {
    // A choice in a list is one command, one undo step, however many
    // attributes and paragraphs it writes.
    const TZqCommandStep step(CommandUndoData(this));
    const TZqAttrUndoLevel level(CommandUndoData(this), nullptr,
                                 EditOptions().Contains(zqActivateUndo));
    TZqRichCommands::ToolBarSelection(this, Typ, str, num);
    ChangeApplied();
  }
  Typ = zqtNone;
  FUpdateActionStateAtOnce = true;
  DoUpdateCharAttr();
  FUpdateActionStateAtOnce = false;
}
