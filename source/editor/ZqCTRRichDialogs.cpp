// The high-level editor's dialogs: the one place every dialog opens, the
// built-in find and replace dialogs, the font dialog, the question before
// changed text is closed, the small input boxes for hyperlinks, merge
// fields and bookmarks, and the print and printer setup dialogs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/rtl/finally.h"
#include "platform/gdi/dc_types.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/reference_dc.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/print/printer.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/font_dialog.h"
#include "platform/qt/input_query.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/print_dialogs.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/editor/ZqCTRRich.h"
#include "source/editor/ZqCTRRichDialogs.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"

// Carries out the editor's dialog requests. OpenDialog offers a request to the base class first,
// then sends it to a dialog of the attached collection, to a built-in box or to an editor method.
// The built-in find and replace boxes are shared by the editors: they call back into the one bound
// to them last. The input boxes look for an object at the cursor first and change it, or insert a
// new one if there is none. Printing alters layout, markers and copy count for a while and puts
// them back on exit.
UnicodeString ZqMergeFieldDisplayFormat = u"[%s]";

namespace {

// Both pointers stay null until the box is first shown. The application owns the boxes, and their
// destructors clear the pointers, so a later call creates a new box instead of using a freed one.
TZqFindDialog* GFindDialog = nullptr;
TZqReplaceDialog* GReplaceDialog = nullptr;

// At most max UTF-16 units of text, never ending inside a surrogate pair.
UnicodeString Leading(const UnicodeString& text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  // A high surrogate as the last kept unit would lose its other half. With max 60 and a pair at
  // units 59 and 60, the cut moves back and 59 units remain.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return text.substr(0, n);
}

// A dialog of the collection, run for the editor; false without it.
bool RunCollectionDialog(TZqDialogCollection* collection, TZqDialogSlot slot,
                         TZqCustomRtfEdit* editor, const UnicodeString& text) {
  // Having no collection and having an empty slot both give false, so a caller can't tell a
  // missing dialog from one that was cancelled.
  if (collection == nullptr) return false;
  TZqCustomAttrDlgAbstract* dialog = collection->Slot(slot);
  if (dialog == nullptr) return false;
  return dialog->ExecuteFor(editor, text);
}

// The printer's paper in twips (physical size over the resolution).
void PrinterPaperTwips(TPrinter& printer, int32_t& width, int32_t& height) {
  HDC handle = printer.Handle();
  // The lower bound of 1 keeps the divisor valid when the device reports no resolution.
  const int32_t dpiX = std::max(1, GetDeviceCaps(handle, LOGPIXELSX));
  const int32_t dpiY = std::max(1, GetDeviceCaps(handle, LOGPIXELSY));
  // The physical size is the whole sheet, unprintable edges included. 5100 device units at 600 per
  // inch give 5100 * 1440 / 600 = 12240 twips, or 8.5 inches.
  width = MulDiv(GetDeviceCaps(handle, PHYSICALWIDTH), 1440, dpiX);
  height = MulDiv(GetDeviceCaps(handle, PHYSICALHEIGHT), 1440, dpiY);
}

// A plain function, so that it can be stored in ZqBindBuiltinFindDialogs and called with any
// editor; a null editor is ignored.
void BindDialogsTo(TZqCustomRichText* Editor, bool Bind) {
  if (Editor != nullptr) Editor->BindBuiltinFindDialogs(Bind);
}

}  // namespace

// ======================================================= sizes too large

namespace {

// The height of one line of the face at the size in twips: the font's
// height with its leading, as the layout measures a character.
int32_t LineTwips(const UnicodeString& face, double points) {
  // A point is 20 twips, so 12 points give an em of 240.
  const int32_t em = static_cast<int32_t>(std::lround(points * 20));
  // At 1440 units per inch one device unit is one twip, so the metrics read below need no
  // conversion.
  TReferenceDC dc(1440, 1440);
  TCanvas canvas;
  canvas.SetHandle(&dc);
  canvas.Font().SetName(face);
  // A negative height asks for the em height; a positive one would mean the cell height with its
  // internal leading.
  canvas.Font().SetHeight(-em);
  // Selects the font into the device context.
  canvas.TextExtent(std::u16string_view{});
  TEXTMETRICW tm{};
  // The metrics belong to the font selected in the device context, so they must be read after the
  // empty TextExtent and before the handle is taken away. If reading fails, the bare em height
  // stands in.
  const bool measured = GetTextMetricsW(canvas.Handle(), &tm);
  canvas.SetHandle(nullptr);
  return measured ? tm.tmHeight + tm.tmExternalLeading : em;
}

}  // namespace

// Tells whether one line of the face at this size is no higher than the tallest page, and shows
// the warning itself when it isn't, so callers just skip the change. Without data, a face, a
// positive size or a known page height there is nothing to compare and the size passes. Margins
// aren't counted.
bool ZqSizeFitsOnAPage(TZqCustomRichText& Editor, const UnicodeString& Face, double Points) {
  TZqRTFDataCollection* data = Editor.RTFData();
  if (data == nullptr || Face.empty() || Points <= 0) return true;
  int32_t paper = data->Header().PageHeight();
  // The tallest page decides: a size that fits in just one section is still accepted. On pages of
  // 15840 twips, 1000 points already fail, with an em of 20000.
  for (int32_t i = 0; i < data->SectionPropertyCount(); ++i) {
    if (TZqRTFSectionProps* section = data->GetSectionProperty(i)) {
      paper = std::max(paper, section->PageHeight());
    }
  }
  if (paper <= 0 || LineTwips(Face, Points) <= paper) return true;
  const UnicodeString size = FloatToStr(Points);
  MessageBox(Editor.HandleAllocated() ? Editor.Handle() : nullptr,
             u"The size " + size +
                 u" is too large for the pages: a line of it fits on no page. The size stays "
                 u"as it was.",
             Application().Title(), MB_OK | MB_ICONWARNING);
  return false;
}

// ================================================== built-in find dialogs

TZqFindDialog::TZqFindDialog(TComponent* AOwner) : TFindDialog(AOwner) {}

TZqFindDialog::~TZqFindDialog() {
  // The pointer is cleared only if it still names this box, so destroying another instance leaves
  // the shared one in place.
  if (GFindDialog == this) GFindDialog = nullptr;
}

TZqReplaceDialog::TZqReplaceDialog(TComponent* AOwner) : TReplaceDialog(AOwner) {}

TZqReplaceDialog::~TZqReplaceDialog() {
  if (GReplaceDialog == this) GReplaceDialog = nullptr;
}

TZqFindDialog* ZqFindDialog() { return GFindDialog; }
TZqReplaceDialog* ZqReplaceDialog() { return GReplaceDialog; }

// Connects the shared boxes that exist to this editor, or lets them go. Binding takes a box over
// from whichever editor had it; releasing touches only a box that still belongs to this editor, so
// an editor can't cut off the one that took over after it.
void TZqCustomRichText::BindBuiltinFindDialogs(bool Bind) {
  // The handlers hold the editor only while it lives: a handler of an
  // editor that went does nothing.
  const std::weak_ptr<bool> alive = FAlive;
  // Captures the weak pointer, not the editor. The handlers also hold a bare this, which they may
  // use only after this test: the flag must still exist and still be true.
  auto live = [alive] { return !alive.expired() && *alive.lock(); };
  if (TZqFindDialog* find = GFindDialog) {
    if (Bind) {
      find->Editor = this;
      find->OnFind = [this, live](TObject* Sender) {
        if (live()) FindDialogFind(Sender);
      };
      find->OnClose = [this, live](TObject* Sender) {
        if (live()) FindDialogClose(Sender);
      };
    } else if (find->Editor == this) {
      find->Editor = nullptr;
      find->OnFind = nullptr;
      find->OnClose = nullptr;
    }
  }
  if (TZqReplaceDialog* replace = GReplaceDialog) {
    if (Bind) {
      replace->Editor = this;
      replace->OnFind = [this, live](TObject* Sender) {
        if (live()) FindDialogFind(Sender);
      };
      replace->OnClose = [this, live](TObject* Sender) {
        if (live()) FindDialogClose(Sender);
      };
      // OnReplace exists only on this box; its OnFind and OnClose share their editor methods with
      // the find box.
      replace->OnReplace = [this, live](TObject* Sender) {
        if (live()) ReplaceDialogReplace(Sender);
      };
    } else if (replace->Editor == this) {
      replace->Editor = nullptr;
      replace->OnFind = nullptr;
      replace->OnClose = nullptr;
      replace->OnReplace = nullptr;
    }
  }
}

UnicodeString TZqCustomRichText::FindDialogStartText(const UnicodeString& Text) {
  // Only the exact text @SELECTED@ is a placeholder; anything else is searched as given. The
  // selection is cut to 60 units, which keeps a long one from filling the search field.
  if (Text == u"@SELECTED@") return Leading(SelText(), 60);
  return Text;
}

// Shows the shared find box for this editor, creating it on first use. The replace box is closed
// first, so the two aren't open together.
bool TZqCustomRichText::ShowFindDialog(const UnicodeString& Text) {
  if (GReplaceDialog != nullptr) GReplaceDialog->CloseDialog();
  if (GFindDialog == nullptr) {
    GFindDialog = new TZqFindDialog(&Application());
    // The hook is set along with the box, since before that there is nothing to bind.
    ZqBindBuiltinFindDialogs = BindDialogsTo;
  }
  // An empty Text keeps what was searched last. @SELECTED@ without a selection isn't empty here,
  // so it does clear the field.
  if (!Text.empty()) GFindDialog->SetFindText(FindDialogStartText(Text));
  // Binding must come after creation, because it skips a box that doesn't exist, and before
  // Execute, so that the first click already reaches this editor.
  BindBuiltinFindDialogs(true);
  GFindDialog->SetOptions({frDown});
  return GFindDialog->Execute();
}

bool TZqCustomRichText::ShowReplaceDialog(const UnicodeString& Text) {
  if (GFindDialog != nullptr) GFindDialog->CloseDialog();
  if (GReplaceDialog == nullptr) {
    GReplaceDialog = new TZqReplaceDialog(&Application());
    ZqBindBuiltinFindDialogs = BindDialogsTo;
  }
  if (!Text.empty()) GReplaceDialog->SetFindText(FindDialogStartText(Text));
  BindBuiltinFindDialogs(true);
  GReplaceDialog->SetOptions({});
  return GReplaceDialog->Execute();
}

bool TZqCustomRichText::FindDialog(const UnicodeString& initaltext) {
  return OpenDialog(zqdiaFind, initaltext);
}

bool TZqCustomRichText::ReplaceDialog(const UnicodeString& initaltext) {
  return OpenDialog(zqdiaReplace, initaltext);
}

void TZqCustomRichText::FindDialogClose(TObject* Sender) {
  (void)Sender;
  // The click that closed the dialog must not move the cursor.
  IgnoreMouse();
}

void TZqCustomRichText::FindDialogFind(TObject* Sender) {
  // The sender is taken as the base find dialog, so that the OnFind of both boxes can end here;
  // any other sender is ignored.
  auto* dialog = dynamic_cast<TFindDialog*>(Sender);
  if (dialog == nullptr) return;
  const TFindOptions options = dialog->Options();
  TZqFindTextMethodOptions find;
  if (options.Contains(frWholeWord)) find.Include(zqedFindWholeWord);
  if (options.Contains(frMatchCase)) find.Include(zqedFindMatchCase);
  if (!options.Contains(frDown)) find.Include(zqedFindBackwards);
  FindTextMethod(dialog->FindText(), find, u'*', dialog->Handle());
}

void TZqCustomRichText::ReplaceDialogReplace(TObject* Sender) {
  auto* dialog = dynamic_cast<TReplaceDialog*>(Sender);
  if (dialog == nullptr) return;
  const TFindOptions options = dialog->Options();
  TZqReplaceTextMethodOptions replace;
  if (options.Contains(frMatchCase)) replace.Include(zqedMatchCase);
  if (options.Contains(frWholeWord)) replace.Include(zqedWholeWord);
  if (options.Contains(frReplaceAll)) replace.Include(zqedReplaceAll);
  // The option that suppresses the message is passed on as a null owner window.
  HWND owner =
      EditOptionsEx2().Contains(zqSuppressReplaceWordsMessage) ? nullptr : dialog->Handle();
  ReplaceTextMethod(dialog->FindText(), dialog->ReplaceText(), replace, u'*', UnicodeString(),
                    owner);
}

// ============================================================ OpenDialog

bool TZqCustomRichText::OpenDialog(TZqCustomRtfEditDialog DialogType, const UnicodeString& Param) {
  // Runs on every way out, exceptions included, and so also after a cancelled or unknown dialog.
  // The pending flag is cleared before the callback is called, so the callback already sees it as
  // done.
  TFinally after([this] {
    SetFocusValues(true);
    FNeedAfterExecuteAction = false;
    if (AfterExecuteAction) AfterExecuteAction(this);
  });
  // The base class goes first; a request it reports as handled never reaches the switch below.
  if (TZqCustomRtfEdit::OpenDialog(DialogType, Param)) return true;
  TZqDialogCollection* collection = FZqDialogCollection;
  auto run = [&](TZqDialogSlot slot, const UnicodeString& text) {
    return RunCollectionDialog(collection, slot, this, text);
  };
  switch (DialogType) {
    case zqStartPrint:
      return Print(u"@@DEFAULT@@", nullptr);
    case zqdiaPrint:
      return PrintDialog(UnicodeString());
    case zqdiaPrinterSetup:
      return PrinterSetup();
    case zqStartSave:
      return Save(UnicodeString(), UnicodeString());
    case zqdiaSaveAs:
      return SaveAs(UnicodeString(), UnicodeString());
    case zqdiaLoad:
      return Load(UnicodeString(), UnicodeString());
    case zqdiaCanClose:
      return CanClose();
    case zqStartNewDocument: {
      const TZqEditOptionsEx options = EditOptionsEx();
      ClearEx(options.Contains(zqDontClearStylesInNew), options.Contains(zqDontResetPagesizeInNew),
              options.Contains(zqSetDefaultAttrInNew));
      if (CheckHasBody()) {
        // The cursor is put into the first paragraph of the emptied text, since its old place may
        // be gone. CheckHasBody has to come before FirstPar, which needs a body to look in.
        if (TParagraph* first = FirstPar(); first != nullptr) {
          if (TZqRTFDataCursor* cursor = TextCursor()) cursor->MoveTo(first, 0, false);
        }
      }
      // The new text must not stay tied to the file of the old one.
      SetLastFileName(UnicodeString());
      Invalidate();
      ShowCursor();
      return true;
    }
    case zqdiaSaveAsPDF:
      return run(zqdsSaveAsPDF, UnicodeString());
    case zqdiaSpellCheck:
      return run(zqdsSpellCheck, UnicodeString());
    case zqEditHyperlink: {
      // Changing asks leave to edit before the box opens; ChangeApplied follows only if the link
      // was really altered, so a cancelled box reports no change.
      if (!Changing()) return false;
      const bool done = EditHyperlink(UnicodeString());
      if (done) ChangeApplied();
      return done;
    }
    case zqdiaThesaurus:
      return run(zqdsThesaurus, UnicodeString());
    case zqdiaFind:
      // A search dialog in the collection replaces both built-in boxes. One slot serves both uses
      // and the prefix tells them apart: for "abc", find passes "@@<FIND>@@=abc" and replace
      // passes "=abc". The placeholder @SELECTED@ isn't resolved on this path.
      if (collection != nullptr && collection->SearchReplace() != nullptr) {
        return run(zqdsSearchReplace, u"@@<FIND>@@=" + Param);
      }
      return ShowFindDialog(Param);
    case zqdiaReplace:
      if (collection != nullptr && collection->SearchReplace() != nullptr) {
        return run(zqdsSearchReplace, u"=" + Param);
      }
      return ShowReplaceDialog(Param);
    case zqdiaSendByEMail:
    case zqdiaInsertCode:
    case zqdiaSwitchEditmode:
    case zqdiaImageProperties:
      return false;
    case zqdiaEditCurrentStyle:
      return run(zqdsStyleDialog, u"edit");
    case zqdiaCreateNewStyle:
      return run(zqdsStyleDialog, u"new");
    case zqdiaEditStyleSheet:
      return run(zqdsStylesheetDialog, UnicodeString());
    case zqdiaSpellCheckSetup:
      return run(zqdsSpellCheckConfigure, UnicodeString());
    case zqdiaEditMergefield:
      return EditMergeField(UnicodeString()) != nullptr;
    case zqdiaPageSetup:
      return run(zqdsPageDialog, UnicodeString());
    case zqdiaTabstops:
      return run(zqdsTabDialog, UnicodeString());
    case zqdiaSectionPageSetup:
      // The same page dialog as for zqdiaPageSetup; the text @SECT@ marks the request as one for
      // the section.
      return run(zqdsPageDialog, u"@SECT@");
    case zqdiaFontSelect:
      return FontSelect();
    case zqdiaInsertGraphic:
      return InsertGraphicDialog(UnicodeString(), false, {}, UnicodeString()) != nullptr;
    case zqdiaInsertSymbol:
      return run(zqdsInsertSymbol, UnicodeString());
    case zqdiaManageHeaderFooter:
      return run(zqdsManageHeaderFooter, UnicodeString());
    case zqdiaBulletOutline:
      return run(zqdsBulletAndOutlineDialog, UnicodeString());
    case zqdiaBorders:
      return run(zqdsBorderDialog, UnicodeString());
    case zqdiaParagraphProp:
      return run(zqdsParagraphDialog, UnicodeString());
    case zqdiaPreview:
      return run(zqdsPreviewDialog, UnicodeString());
    case zqdiaReportBands:
      return run(zqdsReportBandsDialog, UnicodeString());
    case zqdiaFormula:
      return run(zqdsFormulaDialog, UnicodeString());
    case zqdiaTable:
      return run(zqdsTableDialog, UnicodeString());
  }
  return false;
}

// ============================================================== CanClose

bool TZqCustomRichText::CanClose() { return AskSaveChangedText(true); }

bool TZqCustomRichText::CanReplace() { return AskSaveChangedText(false); }

// Returns true when the caller may go on. Unmodified text passes without a question, and after Yes
// the result of Save decides, so a save that reports false also stops the caller.
bool TZqCustomRichText::AskSaveChangedText(bool DropOnNo) {
  if (!Modified()) return true;
  const int answer =
      MessageBox(HandleAllocated() ? Handle() : nullptr, GetVCLString(meSaveChangedText),
                 Application().Title(), MB_YESNOCANCEL | MB_TASKMODAL);
  switch (answer) {
    case IDYES:
      return Save(UnicodeString(), UnicodeString());
    case IDNO:
      // Closing drops the changes, so the flag goes with them. For CanReplace it stays set: the
      // text is still there, and the question must come again if it isn't replaced after all.
      if (DropOnNo) SetModified(false);
      return true;
    default:
      // Cancel, and any answer that is no decision, keep the text.
      return false;
  }
}

// ================================================================= fonts

TFont* TZqCustomRichText::UpdateFontValues() {
  TZqSetModeControl* attr = CurrAttr();
  FTempFont->SetName(attr->FontName());
  const TOneWrtStyles styles = attr->Style();
  TFontStyles font;
  if (styles.Contains(afsBold)) font.Include(fsBold);
  if (styles.Contains(afsItalic)) font.Include(fsItalic);
  if (styles.Contains(afsUnderline)) font.Include(fsUnderline);
  if (styles.Contains(afsStrikeOut)) font.Include(fsStrikeOut);
  FTempFont->SetStyle(font);
  const int32_t color = attr->Color();
  // Color number 0 means no color set and becomes clNone, which ApplyFont leaves alone. A dialog
  // confirmed without a color choice therefore writes none.
  FTempFont->SetColor(color != 0 ? attr->NrToColor(color) : clNone);
  // The font holds whole points, so a size of 10.4 is offered as 10.
  FTempFont->SetSize(static_cast<int32_t>(Round(attr->Size())));
  return FTempFont.get();
}

void TZqCustomRichText::ApplyFont(TFont* x) {
  if (x == nullptr) return;
  TZqSetModeControl* attr = CurrAttr();
  // Declared before the update guard and so run after it: EndUpdate finishes the attribute changes
  // first, then the focus values are refreshed.
  TFinally focus([this] { SetFocusValues(false); });
  attr->BeginUpdate();
  TFinally end([attr] { attr->EndUpdate(); });
  attr->SetFontName(x->Name());
  const TFontStyles s = x->Style();
  const TOneWrtStyles all{afsBold, afsItalic, afsUnderline, afsStrikeOut};
  TOneWrtStyles chosen;
  if (s.Contains(fsBold)) chosen.Include(afsBold);
  if (s.Contains(fsItalic)) chosen.Include(afsItalic);
  if (s.Contains(fsUnderline)) chosen.Include(afsUnderline);
  if (s.Contains(fsStrikeOut)) chosen.Include(afsStrikeOut);
  // Styles not chosen are removed as well as chosen ones added, so the text ends up with exactly
  // the font's four styles. For bold alone, italic, underline and strikeout are deleted and bold
  // is added. The tests around both calls avoid passing an empty set.
  if (chosen != all) attr->DeleteStyle(all - chosen);
  if (!chosen.Empty()) attr->AddStyle(chosen);
  if (x->Color() != clNone) attr->SetColor(attr->ColorToNr(x->Color(), true));
  // A size that fits on no page is refused with a message, while face, styles and color set above
  // stay applied.
  if (x->Size() > 0 && ZqSizeFitsOnAPage(*this, x->Name(), x->Size())) {
    attr->SetSize(static_cast<float>(x->Size()));
  }
}

bool TZqCustomRichText::FontSelect() {
  if (!Changing()) return false;
  // The font box is one command, however many attributes it writes.
  const TZqCommandStep step(Memo() != nullptr && Memo()->HasData() ? RTFData() : nullptr);
  TFontDialog dialog(this);
  // The flag is tested first, so Printer() isn't touched on a system without printers.
  if (!ZqNoPrinterInstalled && Printer().Printers().Count() > 0) dialog.Device = fdPrinter;
  if (IsSelected()) {
    // An empty name or a size of 0 or less means the selection has no single value, so the dialog
    // shows none preselected.
    if (CurrAttr()->FontName().empty()) dialog.Options.Include(fdNoFaceSel);
    if (CurrAttr()->Size() <= 0) dialog.Options.Include(fdNoSizeSel);
  }
  dialog.SetFont(*UpdateFontValues());
  if (!dialog.Execute()) return false;
  ApplyFont(&dialog.Font());
  ChangeApplied();
  return true;
}

// ============================================================ input boxes

namespace {

// Keys reach the box, not the text, while it is open.
class TKeyLock {
public:
  // The earlier state is remembered and put back, so a box opened while keys were already locked
  // doesn't unlock them.
  explicit TKeyLock(TZqCustomRtfEdit* editor) : FEditor(editor), FWas(editor->KeyInLock()) {
    editor->SetKeyInLock(true);
  }
  ~TKeyLock() { FEditor->SetKeyInLock(FWas); }
  TKeyLock(const TKeyLock&) = delete;
  TKeyLock& operator=(const TKeyLock&) = delete;

private:
  TZqCustomRtfEdit* FEditor;
  bool FWas;
};

// A pair's two tags carry one name.
void RenamePair(TZqTextObj* start, const UnicodeString& name) {
  start->SetName(name);
  // A start tag may have no end tag, or be its own; in both cases one rename is enough.
  if (TZqTextObj* end = start->EndTag(); end != nullptr && end != start) end->SetName(name);
}

}  // namespace

// Returns true only if the text was changed, which OpenDialog relies on for ChangeApplied. An
// existing link wins over a selection, a selection over linktext, and with none of them the
// address itself becomes the visible text.
bool TZqCustomRichText::EditHyperlink(const UnicodeString& linktext) {
  TZqTextObj* link = HyperlinkAtCP();
  UnicodeString value = link != nullptr ? link->Source() : UnicodeString();
  bool ok = false;
  {
    // The inner block ends the key lock as soon as the box closes, before the text is edited.
    TKeyLock lock(this);
    ok = InputQuery(GetVCLString(zqInsertHyperlink), GetVCLString(zqInsertHyperlink_URL), value);
  }
  if (!ok) return false;
  if (link != nullptr) {
    // The address confirmed as it was changes nothing.
    if (value == link->Source()) return false;
    link->SetSource(value);
    Invalidate();
  } else if (IsSelected()) {
    InputHyperlink(value);
  } else if (!linktext.empty()) {
    InputHyperlink(linktext, value);
  } else if (value.empty()) {
    // No address and no text to carry one: there is no link to put in.
    return false;
  } else {
    // With "a.htm" entered, the text shows a.htm and links to a.htm.
    InputHyperlink(value, value);
  }
  return true;
}

// Renames the field at the cursor or inserts a new one and returns it; null after a cancel. The
// name passed in is only a suggestion for a new field and is ignored when one is found.
TZqTextObj* TZqCustomRichText::EditMergeField(const UnicodeString& fieldname) {
  TZqTextObj* field = FieldAtCP(false);
  UnicodeString value = field != nullptr ? field->Name() : fieldname;
  bool ok = false;
  {
    TKeyLock lock(this);
    ok = InputQuery(GetVCLString(zqInsertMailmergeField), GetVCLString(zqInsertMailmergeField_Name),
                    value);
  }
  if (!ok) return nullptr;
  if (field != nullptr) {
    RenamePair(field, value);
    Invalidate();
    return field;
  }
  // Selected text is kept and becomes the content of the field. Without a selection the display
  // format supplies it: the name City shows as [City].
  if (IsSelected())
    return InputCode(zqobjMergeField, value, UnicodeString(), {zqinpWrapSelectedText});
  return InputMergeField(value, Format(ZqMergeFieldDisplayFormat, {value}), UnicodeString(), 0, 0);
}

bool TZqCustomRichText::BookmarkEdit(const UnicodeString& initialname) {
  TZqTextObj* bookmark = BookmarkAtCP();
  UnicodeString value = bookmark != nullptr ? bookmark->Name() : initialname;
  bool ok = false;
  {
    TKeyLock lock(this);
    ok = InputQuery(GetVCLString(zqInsertBookmark), GetVCLString(zqInsertBookmark_Name), value);
  }
  if (!ok) return false;
  // Only the name changes here; the bookmarked text stays as it is. A new bookmark is put in only
  // when none is found at the cursor.
  if (bookmark != nullptr) {
    RenamePair(bookmark, value);
    Invalidate();
  } else {
    BookmarkInput(value, false);
  }
  return true;
}

// ============================================================== printing

namespace {

// The print dialog's start from a page-range text: "a-b" selects pages a
// to b, "*n" asks for n copies ("2-5*3": pages 2 to 5, three times).
// Numbers that do not read keep the defaults.
void ApplyPageRange(const UnicodeString& PageRange, TPrintDialog& dialog) {
  UnicodeString range = PageRange;
  const size_t star = range.find(u'*');
  if (star != UnicodeString::npos) {
    const UnicodeString copies = Trim(range.substr(star + 1, 255));
    int32_t n = 0;
    // A copy count below 1 or one that doesn't read leaves the dialog's count alone.
    if (TryStrToInt(copies, n) && n >= 1) dialog.Copies = n;
    range = range.substr(0, star);
  }
  const size_t dash = range.find(u'-');
  // A text such as "*3" sets the copies and still prints all pages.
  if (dash == UnicodeString::npos) return;
  int32_t from = 0;
  int32_t to = 0;
  // Each bound is read by itself: "x-5" keeps the first page at its default and ends at 5. The
  // numbers aren't checked against the page count here.
  if (TryStrToInt(Trim(range.substr(0, dash)), from)) dialog.FromPage = from;
  if (TryStrToInt(Trim(range.substr(dash + 1)), to)) dialog.ToPage = to;
  dialog.PrintRange = prPageNums;
}

}  // namespace

// Prints after asking in the print dialog. False comes back without a printer, after a cancel, or
// if any print run failed.
bool TZqCustomRichText::PrintDialog(const UnicodeString& PageRange) {
  if (ZqNoPrinterInstalled) return false;
  TPrintDialog dialog;

  const bool wrapped = WordWrap();
  TCharacterAttr* insertPoints = InsertPointAttr();
  bool markersHidden = false;
  std::unique_ptr<TZqCustomRtfEdit> copy;
  TPrinter& printer = Printer();
  const int copiesBefore = printer.Copies();
  // Whatever happens: the copy goes, the markers show again, the view and
  // the printer's copy count come back.
  TFinally restore([&] {
    // The copy goes while the printer and the document are still in place. Marker and wrap changes
    // are collected so that one reformat covers both.
    copy.reset();
    bool reformat = false;
    if (markersHidden) {
      insertPoints->SetHidden(false);
      reformat = true;
    }
    if (wrapped) {
      SetWordWrap(true);
      reformat = true;
    }
    if (reformat) ReformatAll(false, false);
    // The copy count isn't touched while a job is still running on the printer.
    if (!printer.Printing()) printer.SetCopies(copiesBefore);
  });
  // Pages are counted and printed from the page layout, so the wrapped view is switched off before
  // PageCount is asked.
  if (wrapped) {
    SetWordWrap(false);
    ReformatAll(false, false);
  }

  TZqPrintParameter* parameter = PrintParameter();
  const TZqPrintOptions printOptions = parameter != nullptr ? parameter->FPrintOptions : 0;
  const bool hideMarkers = (printOptions & zqAlwaysHideFieldmarkers) != 0;
  // Does nothing when the option is off, or the markers are missing or already hidden.
  // markersHidden is set only here, so the cleanup shows again just what this call hid and never
  // touches a null attribute.
  auto hideInsertPoints = [&](bool reformat) {
    if (!hideMarkers || markersHidden || insertPoints == nullptr || insertPoints->Hidden()) return;
    insertPoints->SetHidden(true);
    markersHidden = true;
    if (reformat) ReformatAll(false, false);
  };
  // Without a selection to offer, the whole document will print and the markers can be hidden at
  // once. Otherwise this waits until the dialog has told which of the two prints.
  if (!IsSelected() || (printOptions & zqDontAllowSelectionPrinting) != 0) {
    dialog.Options = {poPageNums};
    hideInsertPoints(true);
  } else {
    dialog.Options = {poPageNums, poSelection};
  }

  const int32_t pages = std::max(1, PageCount());
  dialog.PrintRange = prAllPages;
  dialog.MinPage = 1;
  dialog.MaxPage = pages;
  dialog.FromPage = 1;
  dialog.ToPage = pages;
  dialog.Copies = 1;
  dialog.Collate = true;
  if (!PageRange.empty()) ApplyPageRange(PageRange, dialog);

  // The last layout was a quick one, so the pages are laid out in full before anything prints.
  if (TZqRTFDataCollection* data = RTFData();
      data != nullptr && data->LastReformatWasSpeedReformat) {
    ReformatAll(false, false);
  }
  UpdatePrinterProperties(&printer, 0, 0, 0);
  UnicodeString device, driver, port;
  HDEVMODE mode = nullptr;
  printer.GetPrinter(device, driver, port, mode);
  dialog.Device = device;
  if (!dialog.Execute()) return false;
  // Another printer chosen in the dialog prints, its paper fitted to the
  // first page as the default printer's was.
  if (!dialog.Device.empty() && dialog.Device != device) {
    printer.SetPrinter(dialog.Device, UnicodeString(), UnicodeString(), nullptr);
    UpdatePrinterProperties(&printer, 0, 0, 0);
  }

  TZqCustomRtfEdit* printing = this;
  if (dialog.PrintRange == prSelection) {
    // A copy of the selection prints, not the pages of the document.
    copy = TZqCustomRtfEdit::CreateDynamic();
    copy->LoadFromString(AsANSIString(u"QUORVEX", true), u"QUORVEX", true);
    copy->AssignPrintProperties(this);
    if (parameter != nullptr) copy->SetPrintParameter(parameter);
    // The copy has marker attributes of its own. They needn't be shown again, since the copy is
    // discarded.
    if (hideMarkers) {
      if (TCharacterAttr* copyPoints = copy->InsertPointAttr()) copyPoints->SetHidden(true);
    }
    copy->ReformatAll(true, false);
    printing = copy.get();
  } else {
    hideInsertPoints(true);
  }

  // The printer's paper replaces the page unless both sizes differ and
  // the orientation already agrees (a Letter page stays Letter on A4).
  int32_t paperW = 0;
  int32_t paperH = 0;
  PrinterPaperTwips(printer, paperW, paperH);
  const bool printerLandscape = printer.Orientation() == poLandscape;
  if (TTextHeader* section = printing->Header(); section != nullptr) {
    // For a Letter page of 12240 by 15840 on A4 paper of 11906 by 16838, both sides differ and the
    // page stays. A difference under 2 twips counts as equal, which absorbs rounding from device
    // units.
    const bool keep = std::abs(section->PageWidth() - paperW) >= 2 &&
                      std::abs(section->PageHeight() - paperH) >= 2 &&
                      section->Landscape() == printerLandscape;
    if (!keep) {
      section->SetLandscape(printerLandscape);
      section->SetPageWidth(paperW);
      section->SetPageHeight(paperH);
      printing->ReformatAll(true, false);
    }
  }

  if (printing == this) {
    // The buffered picture may show the layout from before the reformat, so it is dropped before
    // repainting.
    FMemo->_DBufferIsValid = false;
    Repaint();
    SetFocusValues(true);
  }

  int32_t from = 1;
  // The count comes from what really prints: the copy of a selection has its own, usually fewer,
  // pages. A page range from the dialog is used only if that choice was made.
  int32_t to = std::max(1, printing->PageCount());
  if (dialog.PrintRange == prPageNums) {
    from = dialog.FromPage;
    to = dialog.ToPage;
  }
  const int copies = std::max(1, dialog.Copies);
  bool result = true;
  // Collated copies are made by printing the whole range again: two copies of pages 1 to 3 come
  // out as 1 2 3 1 2 3. The printer's own count must be 1 meanwhile, or each run would be
  // multiplied. A failed run makes the result false but doesn't stop the next.
  if (dialog.Collate) {
    printer.SetCopies(1);
    for (int i = 0; i < copies; ++i) {
      if (!printing->PrintPages(from, to, nullptr)) result = false;
    }
  } else {
    // Uncollated, the range is sent once and the printer repeats it.
    printer.SetCopies(copies);
    if (!printing->PrintPages(from, to, nullptr)) result = false;
  }
  return result;
}

bool ZqPrinterSetupDialog(TPrinter& printer) {
  TPrinterSetupDialog dialog;
  UnicodeString device, driver, port;
  HDEVMODE mode = nullptr;
  printer.GetPrinter(device, driver, port, mode);
  dialog.Device = device;
  // The dialog gets a copy of the printer's settings, so a cancel leaves the printer's own block
  // unchanged. If there is none to lock, it starts from its defaults.
  if (DEVMODEW* locked = DevModeLock(mode)) {
    dialog.Mode = *locked;
    DevModeUnlock(mode);
  }
  if (!dialog.Execute()) return false;
  // The choice becomes the printer's.
  TDeviceModeBlock chosen(dialog.Mode);
  printer.SetPrinter(dialog.Device, UnicodeString(), UnicodeString(), &chosen);
  return true;
}

// The page size goes to the printer first, so the dialog opens with the document's paper; after a
// confirmed choice the paper is read back into the document. Without a header, 0 by 0 is passed.
bool TZqCustomRichText::PrinterSetup() {
  if (ZqNoPrinterInstalled) return false;
  TPrinter& printer = Printer();
  int32_t pageW = 0;
  int32_t pageH = 0;
  if (TTextHeader* section = Header(); section != nullptr) {
    pageW = section->PageWidth();
    pageH = section->PageHeight();
  }
  UpdatePrinterProperties(&printer, 0, pageW, pageH);
  if (!ZqPrinterSetupDialog(printer)) return false;
  ReadPrinterProperties(nullptr);
  return true;
}

// Takes over the printer's orientation and paper as the document's page, without the comparison
// PrintDialog makes. A null printer means the current one.
void TZqCustomRichText::ReadPrinterProperties(TPrinter* aPrinter) {
  if (ZqNoPrinterInstalled) return;
  TPrinter& printer = aPrinter != nullptr ? *aPrinter : Printer();
  TTextHeader* section = Header();
  if (section == nullptr) return;
  int32_t paperW = 0;
  int32_t paperH = 0;
  PrinterPaperTwips(printer, paperW, paperH);
  section->SetLandscape(printer.Orientation() == poLandscape);
  section->SetPageWidth(paperW);
  section->SetPageHeight(paperH);
  // An editor that isn't visible gets the new page size but no reformat from here.
  if (Visible()) {
    DelayedReformat();
    Invalidate();
    SetFocusValues(true);
  }
}
