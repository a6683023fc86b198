// A document edited as a user edits it: the input is an RTF document, then
// the separator kScriptSeparator, then a script of edits that runs through
// the editor's own entry points (keys as the window hands them over, the
// commands of the menus and toolbars, the table picker's insertion), off
// screen. An input without the separator is a document with no edits.
//
// The script is a list of steps, each an operation byte (taken modulo the
// number of operations) and the bytes it reads after it; a script that
// ends early ends the edits. The operations:
//    0 select    pos (2 bytes, high first), len: SetSelPosLen in the body,
//                both cut down to the text
//    1 type      count, then count bytes: letters of kTyped
//    2 Return    3 Delete    4 BackSpace
//    5 cut       6 copy      7 paste (the best format on the clipboard)
//    8 paste as RTF (the clipboard then holds only the RTF of the copy,
//                as after a copy in another program)
//    9 table     size: 1 + size % 4 columns, 1 + size / 4 % 4 rows,
//                borders with bit 16, as the picker puts one in
//   10 footnote  11 section break
//   12 bold      on: even on, odd off
//   13 size      points: 6 + points % 67
//   14 font      which: one of kFonts
//   15 Replace All  what, with, how (see ReplaceAll)
//   16 undo      17 redo      18 select all
//
// After the script every input must keep these (each may be switched off
// for a run, see TChecks):
//  - no sanitizer report, and no exception out of a step;
//  - undo of every step gives the save of the loaded document, and as many
//    redos give the save of the edited one;
//  - a cut pasted back at once gives the save from before the cut;
//  - a save loaded again holds every paragraph, at the same table depth;
//  - a paste with nothing selected takes no text away.
#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/ZqPickerHooks.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/messages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoFindTypes.h"
#include "source/editor/ZqCTRRich.h"
#include "source/editor/ZqCTRRichCodes.h"
#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

constexpr std::string_view kScriptSeparator{"\0edits\0", 7};

// What typing puts in: letters, a blank, punctuation and two letters
// beyond ASCII, one of them beyond Latin-1.
constexpr char16_t kTyped[] = u"abcdefghijklmnopqrstuvwxyzAB .,\u00e9\u4e2d";
constexpr size_t kTypedCount = sizeof kTyped / sizeof kTyped[0] - 1;
const char16_t* const kFonts[] = {u"Arial", u"Times New Roman", u"Courier New", u"Symbol",
                                  u"NoSuchFont"};

// The properties checked; ZQ_EDITOR_SCRIPT_CHECKS names those to check
// ("exceptions,undo,cutpaste,reload,pastekeeps", "none"), all when unset.
// A fuzzing run for crashes alone sets "none".
struct TChecks {
  bool Exceptions = true;
  bool UndoRedo = true;
  bool CutPasteBack = true;
  bool Reload = true;
  bool PasteKeepsText = true;
};

const TChecks& Checks() {
  static const TChecks checks = [] {
    TChecks c;
    const char* names = std::getenv("ZQ_EDITOR_SCRIPT_CHECKS");
    if (names == nullptr) return c;
    const std::string list = std::string(",") + names + ",";
    auto named = [&](const char* name) {
      return list.find(std::string(",") + name + ",") != std::string::npos;
    };
    c.Exceptions = named("exceptions");
    c.UndoRedo = named("undo");
    c.CutPasteBack = named("cutpaste");
    c.Reload = named("reload");
    c.PasteKeepsText = named("pastekeeps");
    return c;
  }();
  return checks;
}

// ZQ_EDITOR_SCRIPT_TRACE set: the save after every step goes to the error
// output, for cutting a finding down.
bool Tracing() {
  static const bool tracing = std::getenv("ZQ_EDITOR_SCRIPT_TRACE") != nullptr;
  return tracing;
}

enum TOperation : uint8_t {
  opSelect, opType, opReturn, opDelete, opBackSpace, opCut, opCopy, opPaste, opPasteRTF,
  opTable, opFootnote, opSection, opBold, opSize, opFont, opReplaceAll, opUndo, opRedo,
  opSelectAll, kOperationCount
};

// The bytes of the script, read one at a time; past the end, none.
class TScript {
public:
  TScript(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool AtEnd() const { return FPos >= FSize; }
  bool Next(uint8_t& byte) {
    if (AtEnd()) return false;
    byte = FData[FPos++];
    return true;
  }

private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// Every paragraph of the body in text order (cells included) with the
// number of tables around it.
std::vector<std::pair<std::u16string, int>> Paragraphs(TZqCustomRtfEdit& editor) {
  std::vector<std::pair<std::u16string, int>> list;
  TZqRTFDataBlock* body = editor.Memo()->Body();
  if (body == nullptr) return list;
  for (TParagraph* par = body->FirstPar(); par != nullptr; par = par->Next()) {
    if (par->IsTable()) continue;
    int depth = 0;
    for (TParagraph* table = par->ParentTable(); table != nullptr && depth < 64;
         table = table->ParentTable()) {
      ++depth;
    }
    list.emplace_back(par->WideText(), depth);
  }
  return list;
}

// The characters of the body, without the paragraph ends.
std::u16string Characters(TZqCustomRtfEdit& editor) {
  std::u16string all;
  for (const auto& [text, depth] : Paragraphs(editor)) all += text;
  return all;
}

// Whether every character of before is in after, in the same order.
bool Keeps(const std::u16string& before, const std::u16string& after) {
  size_t at = 0;
  for (char16_t c : after) {
    if (at < before.size() && before[at] == c) ++at;
  }
  return at == before.size();
}

// Two saves that must be the same; both go to the error output when not.
void CheckSameSave(const std::u16string& actual, const std::u16string& expected,
                   const char* what) {
  if (actual == expected) return;
  std::fprintf(stderr, "%s: the save\n%s\ninstead of\n%s\n", what, Utf8Encode(actual).c_str(),
               Utf8Encode(expected).c_str());
  ZqFuzzCheckFailed(what, __FILE__, __LINE__);
}

// One editor with one document for one input, set up as the program sets
// up its editor.
class TScriptRun {
public:
  TScriptRun() : FPageLimit(ZqFormatterPageLimit) {
    ZqFuzzEditorApplication();
    // A layout that places nothing on page after page gives up after this
    // many pages; the program's 5000 would take most of a run.
    ZqFormatterPageLimit = 50;
    QGuiApplication::clipboard()->clear();
    FEditor = std::make_unique<TZqRichText>(nullptr);
    FEditor->SetBounds(0, 0, 600, 400);
    FEditor->HandleNeeded();
    FEditor->SetEditOptions(TZqEditOptions{
        zqTableResizing, zqTableColumnResizing, zqTableRowResizing, zqClearAttrOnStyleChange,
        zqObjectMoving, zqObjectResizingWidth, zqObjectResizingHeight, zqObjectResizingKeepRatio,
        zqObjectSelecting, zqObjectDeletion, zqSpreadsheetCursorMovement, zqAutoInsertRow,
        zqActivateUndo, zqActivateUndoHotkey, zqActivateRedo, zqActivateRedoHotkey,
        zqMoveCPOnPageUpDown, zqAutoDetectHyperlinks});
    FEditor->SetEditOptionsEx(TZqEditOptionsEx{zqKeepCellsWhenCombiningCells});
    // Nobody is there to answer a message box: it is closed at once. An
    // error box is an exception that reached the window's queue.
    // The layout's own refusal of a page that holds nothing, page after
    // page, is the program's answer to such a page, not a fault of an edit.
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
      if ((request.Type & MB_ICONERROR) == MB_ICONERROR && !PageRefused() &&
          Checks().Exceptions) {
        std::fprintf(stderr, "error shown: %s\n", Utf8Encode(request.Text).c_str());
        ZqFuzzCheckFailed("no exception out of an edit", __FILE__, __LINE__);
      }
      const UINT buttons = request.Type & 0x0F;
      if (buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL) return IDCANCEL;
      return buttons == MB_YESNO ? IDNO : IDOK;
    });
    // The picker answers with the size the script asks for.
    FPicker = std::move(ZqShowTableSelect);
    ZqShowTableSelect = [this](TWinControl*, TWinControl*, TZqCustomRichText* editor,
                               bool nested) {
      return ZqPickerHooks::InsertPickedTable(editor, FTableColumns, FTableRows, FTableBorders, nested);
    };
  }
  ~TScriptRun() {
    ZqShowTableSelect = std::move(FPicker);
    FEditor.reset();
    SetMessageBoxResponder(nullptr);
    ZqFormatterPageLimit = FPageLimit;
    QGuiApplication::clipboard()->clear();
    Settle();
  }
  TScriptRun(const TScriptRun&) = delete;
  TScriptRun& operator=(const TScriptRun&) = delete;

  // Whether the layout gave up on a page that holds nothing (see above).
  bool PageRefused() const {
    return FEditor != nullptr && FEditor->RTFData() != nullptr &&
           FEditor->RTFData()->PageSizeToSmallError;
  }

  bool Load(const uint8_t* data, size_t size) {
    try {
      if (!FEditor->LoadFromBuffer(data, static_cast<int64_t>(size), u"RTF", true)) return false;
    } catch (const EAssertionFailed&) {
      throw;
    } catch (const Exception&) {
      return false;  // the reader refused the document
    }
    FEditor->UndoClear();
    Settle();
    return FEditor->CheckHasBody();
  }

  void Run(TScript& script) {
    FLoaded = Save();
    bool cutJustBefore = false;
    std::u16string beforeCut;
    int step = 0;
    for (uint8_t op = 0; script.Next(op);) {
      const auto operation = static_cast<TOperation>(op % kOperationCount);
      const bool selected = FEditor->IsSelected();
      const bool paste = operation == opPaste || operation == opPasteRTF;
      const std::u16string beforeStep =
          Checks().PasteKeepsText && !selected && paste ? Characters(*FEditor) : std::u16string();
      const std::u16string savedBefore =
          Checks().CutPasteBack && operation == opCut && selected ? Save() : std::u16string();
      Step(operation, script);
      Settle();
      if (Tracing()) {
        std::fprintf(stderr, "step %d (operation %d):\n%s\n", step, int(operation),
                     Utf8Encode(Save()).c_str());
      }
      ++step;
      if (paste && !selected && Checks().PasteKeepsText) {
        ZQ_FUZZ_CHECK(Keeps(beforeStep, Characters(*FEditor)));
      }
      if (paste && cutJustBefore) {
        CheckSameSave(Save(), beforeCut, "a cut pasted back at once gives the text before it");
      }
      // Only a cut that took something out is put back.
      cutJustBefore = operation == opCut && selected && Checks().CutPasteBack &&
                      Save() != savedBefore;
      if (cutJustBefore) beforeCut = savedBefore;
    }
  }

  void CheckAfterwards() {
    const std::u16string edited = Save();
    if (Checks().UndoRedo) {
      // Far more undo steps than any script makes would be a loop.
      constexpr int kMostSteps = 100000;
      int undone = 0;
      while (FEditor->CanUndo() && undone < kMostSteps && FEditor->Undo()) ++undone;
      Settle();
      ZQ_FUZZ_CHECK(undone < kMostSteps);
      CheckSameSave(Save(), FLoaded, "undo of every step gives the loaded text");
      for (int i = 0; i < undone; ++i) {
        ZQ_FUZZ_CHECK(FEditor->CanRedo());
        ZQ_FUZZ_CHECK(FEditor->Redo());
      }
      Settle();
      CheckSameSave(Save(), edited, "as many redos give the edited text");
    }
    if (Checks().Reload) {
      const auto paragraphs = Paragraphs(*FEditor);
      const std::string bytes = Utf8Encode(edited);
      ZQ_FUZZ_CHECK(FEditor->LoadFromBuffer(bytes.data(), static_cast<int64_t>(bytes.size()),
                                            u"RTF", true));
      Settle();
      ZQ_FUZZ_CHECK(Paragraphs(*FEditor) == paragraphs);
    }
  }

private:
  std::u16string Save() { return FEditor->SaveToString(u"RTF", false); }

  // What the window's queue holds runs (timers do not: their time never
  // comes here).
  static void Settle() { QCoreApplication::sendPostedEvents(); }

  // A key as the window hands it over: down, its character, up.
  void Key(WORD key, char16_t typed) {
    FEditor->Perform(WM_KEYDOWN, key, 0);
    if (typed != 0) FEditor->Perform(WM_CHAR, typed, 0);
    FEditor->Perform(WM_KEYUP, key, 0);
  }

  void Command(int32_t group, int32_t number, TZqSelNr typ = zqtIconSel) {
    FEditor->OnToolBarIconSelection(nullptr, typ, UnicodeString(), group, number, 0);
  }

  void ListChoice(TZqSelNr typ, const UnicodeString& text, int32_t number) {
    FEditor->OnToolBarSelection(nullptr, typ, text, number);
  }

  // The body made the text being edited again, as a click into it does.
  void IntoBody() {
    TZqRTFDataBlock* body = FEditor->Memo()->Body();
    if (body != nullptr && FEditor->ActiveText() != body) FEditor->SetActiveText(body);
  }

  // Another program's copy: the RTF of the clipboard alone.
  static void LeaveOnlyRTF() {
    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    if (held == nullptr || !held->hasFormat(QStringLiteral("text/rtf"))) return;
    auto* rtf = new QMimeData;
    rtf->setData(QStringLiteral("text/rtf"), held->data(QStringLiteral("text/rtf")));
    QGuiApplication::clipboard()->setMimeData(rtf);
  }

  // Replace All as the dialog runs it, without its messages: one or two
  // letters by none, one or two, from the start or from the caret, case
  // matched or not.
  void ReplaceAll(uint8_t what, uint8_t with, uint8_t how) {
    std::u16string find(1, kTyped[what % kTypedCount]);
    if ((how & 1) != 0) find += kTyped[(what / 2) % kTypedCount];
    std::u16string replace;
    for (int i = 0; i < (how >> 1) % 3; ++i) replace += kTyped[(with + i) % kTypedCount];
    TZqReplaceTextMethodOptions options{zqedReplaceAll};
    if ((how & 8) != 0) options.Include(zqedFromStart);
    if ((how & 16) != 0) options.Include(zqedMatchCase);
    FEditor->ReplaceTextMethod(find, replace, options, 0, UnicodeString(), nullptr);
  }

  void Step(TOperation operation, TScript& script) {
    uint8_t a = 0, b = 0, c = 0;
    switch (operation) {
      case opSelect: {
        if (!script.Next(a) || !script.Next(b) || !script.Next(c)) return;
        IntoBody();
        const int32_t length = std::max(FEditor->GetTextLen(), 0);
        const int32_t pos = ((a << 8) | b) % (length + 1);
        FEditor->SetSelPosLen(pos, std::min<int32_t>(c, length - pos), false);
        break;
      }
      case opType: {
        if (!script.Next(a)) return;
        for (int i = 0; i <= a % 16 && script.Next(b); ++i) {
          const char16_t typed = kTyped[b % kTypedCount];
          const WORD key = typed >= u'a' && typed <= u'z' ? WORD(typed - u'a' + 'A') : WORD(0);
          Key(key, typed);
        }
        break;
      }
      case opReturn: Key(VK_RETURN, u'\r'); break;
      case opDelete: Key(VK_DELETE, 0); break;
      case opBackSpace: Key(VK_BACK, u'\b'); break;
      case opCut: Command(ZqCmdGroupEdit, 2); break;
      case opCopy: Command(ZqCmdGroupEdit, 1); break;
      case opPaste: Command(ZqCmdGroupEdit, 3); break;
      case opPasteRTF:
        LeaveOnlyRTF();
        Command(ZqCmdGroupEdit, 3);
        break;
      case opTable:
        if (!script.Next(a)) return;
        FTableColumns = 1 + a % 4;
        FTableRows = 1 + a / 4 % 4;
        FTableBorders = (a & 16) != 0;
        Command(ZqCmdGroupTable, 1);
        break;
      case opFootnote: Command(ZqCmdGroupInsert, 9); break;
      case opSection:
        // As the Insert menu's section break.
        if (FEditor->InputSection(TZqRTFSectionPropsSelect{zqsec_PageSize, zqsec_Margins},
                                  TZqInputSectionMode{zqStartNewPage}) != nullptr) {
          FEditor->ChangeApplied();
        }
        break;
      case opBold:
        if (!script.Next(a)) return;
        Command(ZqCmdGroupCharacter, 2, a % 2 == 0 ? zqtIconSel : zqtIconDeSel);
        break;
      case opSize: {
        if (!script.Next(a)) return;
        const int32_t points = 6 + a % 67;
        ListChoice(zqtSize, IntToStr(points), points);
        break;
      }
      case opFont:
        if (!script.Next(a)) return;
        ListChoice(zqtName, kFonts[a % (sizeof kFonts / sizeof kFonts[0])], 0);
        break;
      case opReplaceAll:
        if (!script.Next(a) || !script.Next(b) || !script.Next(c)) return;
        ReplaceAll(a, b, c);
        break;
      case opUndo: Command(ZqCmdGroupEdit, 9); break;
      case opRedo: Command(ZqCmdGroupEdit, 12); break;
      case opSelectAll: Command(ZqCmdGroupEdit, 4); break;
      case kOperationCount: break;
    }
  }

  const int32_t FPageLimit;
  std::unique_ptr<TZqRichText> FEditor;
  TZqShowTableSelectProc FPicker;
  std::u16string FLoaded;
  int32_t FTableColumns = 1;
  int32_t FTableRows = 1;
  bool FTableBorders = false;
};

}  // namespace

ZQ_FUZZ_TARGET(editor_script) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(kScriptSeparator);
  const size_t documentSize = split == std::string_view::npos ? size : split;
  const size_t scriptStart =
      split == std::string_view::npos ? size : split + kScriptSeparator.size();
  TScriptRun run;
  if (!run.Load(data, documentSize)) return 0;
  TScript script(data + scriptStart, size - scriptStart);
  std::string escaped;
  try {
    run.Run(script);
    run.CheckAfterwards();
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception& e) {
    escaped = Utf8Encode(e.Message());
  } catch (const std::exception& e) {
    escaped = e.what();
  }
  if (!escaped.empty() && !run.PageRefused() && Checks().Exceptions) {
    std::fprintf(stderr, "exception out of an edit: %s\n", escaped.c_str());
    ZqFuzzCheckFailed("no exception out of an edit", __FILE__, __LINE__);
  }
  return 0;
}
