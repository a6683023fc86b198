// The high-level editor's file dialogs: open, insert, save, save as and
// insert picture. The dialogs start on the entry of the filter that fits
// the editor's format, and the format string of each load and save is
// made from the editor's format and the name the user chose.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "platform/qt/file_dialogs.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

// Where the name part of a path starts.
size_t NameStart(const UnicodeString& path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == UnicodeString::npos ? 0 : slash + 1;
}

// The extension with its dot ("" without one).
UnicodeString ExtOf(const UnicodeString& path) {
  const size_t start = NameStart(path);
  const size_t dot = path.rfind(u'.');
  if (dot == UnicodeString::npos || dot < start) return UnicodeString();
  return path.substr(dot);
}

UnicodeString NameOf(const UnicodeString& path) { return path.substr(NameStart(path)); }

// The folder with its separator ("" for a bare name).
UnicodeString FolderOf(const UnicodeString& path) { return path.substr(0, NameStart(path)); }

bool StartsWith(const UnicodeString& text, const UnicodeString& start) {
  return !start.empty() && text.compare(0, start.size(), start) == 0;
}

// The custom format's extension as stored, and with a leading dot.
UnicodeString StoredCustomExt() {
  const AnsiString stored = ZqCustomFileFormatExt();
  return UnicodeString(stored.begin(), stored.end());
}

UnicodeString CustomExt() {
  UnicodeString ext = StoredCustomExt();
  if (!ext.empty() && ext.front() != u'.') ext.insert(0, u".");
  return ext;
}

// The extension consists of dots and digits only (none at all included).
bool DotsAndDigits(const UnicodeString& ext) {
  return std::all_of(ext.begin(), ext.end(),
                     [](char16_t c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

// While a load or insert dialog is open further loads are refused; the
// editor's Enabled state is as before afterwards.
class TIOLock {
public:
  TIOLock(TWinControl* editor, bool& locked)
      : FEditor(editor), FLocked(locked), FEnabled(editor->Enabled()) {
    FLocked = true;
  }
  ~TIOLock() {
    FLocked = false;
    FEditor->SetEnabled(FEnabled);
  }
  TIOLock(const TIOLock&) = delete;
  TIOLock& operator=(const TIOLock&) = delete;

private:
  TWinControl* FEditor;
  bool& FLocked;
  bool FEnabled;
};

class TScopeEnd {
public:
  explicit TScopeEnd(std::function<void()> action) : FAction(std::move(action)) {}
  ~TScopeEnd() { FAction(); }
  TScopeEnd(const TScopeEnd&) = delete;
  TScopeEnd& operator=(const TScopeEnd&) = delete;

private:
  std::function<void()> FAction;
};

// The step of Save and Save As that writes the file: the whole text,
// whatever the cursor edits. The writer starts from the shown text; a view
// that shows the header or note being edited in place of the body shows
// the body while the file is written. The cursor is never moved for a
// save, so the user goes on typing, with the same selection, in the text
// he was editing.
bool SaveWholeText(TZqCustomRichText& editor, const UnicodeString& FileName,
                   const UnicodeString& FormatName) {
  TZqRTFEngineBasis& engine = *editor.Memo();
  TZqRTFDataBlock* shown = engine.HasData() ? engine.DisplayedText() : nullptr;
  TZqRTFDataBlock* body = shown != nullptr ? engine.Body() : nullptr;
  const bool showBody = body != nullptr && shown != body;
  if (showBody) engine.SetDisplayedText(body);
  TScopeEnd showBack([&] {
    if (showBody) engine.SetDisplayedText(shown);
  });
  return editor.SaveToFile(FileName, false, FormatName);
}

}  // namespace

UnicodeString TZqCustomRichText::WorkingFormat(bool ForSaving) {
  if (!FDefaultIOFormat.empty()) return FDefaultIOFormat;
  return ForSaving ? TextSaveFormat() : TextLoadFormat();
}

int32_t TZqCustomRichText::FilterIndexForExt(const UnicodeString& Filter,
                                             const UnicodeString& FileName) {
  const UnicodeString ext = UpperCase(ExtOf(FileName.empty() ? LastFileName() : FileName));
  const UnicodeString wanted = u"*" + ext;
  const UnicodeString text = Filter + u"|";
  int32_t index = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t first = text.find(u'|', start);
    if (first == UnicodeString::npos) break;
    size_t second = text.find(u'|', first + 1);
    if (second == UnicodeString::npos) second = text.size();
    ++index;
    const UnicodeString pair = UpperCase(text.substr(start, second - start));
    if (pair.find(wanted) != UnicodeString::npos) return index;
    start = second + 1;
  }
  return 0;
}

bool TZqCustomRichText::Load(const UnicodeString& InitPath, const UnicodeString& Filter) {
  return LoadEx(InitPath, Filter, true);
}

bool TZqCustomRichText::RunOpenDialog(const UnicodeString& InitPath, const UnicodeString& Filter,
                                      bool Insert, UnicodeString& FileName) {
  TOpenDialog dialog(this);
  TIOLock lock(this, FIOLocked);
  dialog.InitialDir = !InitPath.empty() ? InitPath : FInitialDir;
  dialog.Filter = !Filter.empty() ? Filter : GetVCLString(meFilter);
  const UnicodeString F = WorkingFormat(false);
  int32_t index = 0;
  if (Insert) {
    // The entry of the format's own extension, wherever a custom entry
    // put it.
    if (SameText(F, u"HTML")) {
      index = FilterIndexForExt(dialog.Filter, u"a.HTM");
    } else if (SameText(F, u"ANSI")) {
      index = FilterIndexForExt(dialog.Filter, u"a.TXT");
    } else if (SameText(F, u"QUORVEX")) {
      index = FilterIndexForExt(dialog.Filter, u"a.QVX");
    } else {
      index = FilterIndexForExt(dialog.Filter, dialog.FileName);
    }
  } else if (StartsWith(F, u"HTML")) {
    index = FilterIndexForExt(dialog.Filter, u"a.HTM");
  } else if (StartsWith(F, u"ANSI")) {
    index = FilterIndexForExt(dialog.Filter, u"a.TXT");
  } else if (StartsWith(F, u"QUORVEX")) {
    index = FilterIndexForExt(dialog.Filter, u"a.QVX");
  } else if (StartsWith(F, u"RTF")) {
    index = FilterIndexForExt(dialog.Filter, u"a.RTF");
  } else if (ZqCustomFileFormat() && StartsWith(F, StoredCustomExt())) {
    index = FilterIndexForExt(dialog.Filter, u"a." + StoredCustomExt());
  } else {
    index = FilterIndexForExt(dialog.Filter, dialog.FileName);
  }
  if (index > 0) dialog.FilterIndex = index;
  dialog.Options = {ofHideReadOnly, ofNoChangeDir, ofNoReadOnlyReturn, ofEnableSizing};
  if (!dialog.Execute()) return false;
  FileName = dialog.FileName;
  return true;
}

UnicodeString TZqCustomRichText::DialogLoadFormat() {
  // The reader is chosen by content and extension; the editor's options
  // stay in force.
  const UnicodeString F = WorkingFormat(false);
  const size_t dash = F.find(u'-');
  return dash == UnicodeString::npos ? UnicodeString() : u"AUTO" + F.substr(dash);
}

bool TZqCustomRichText::LoadEx(const UnicodeString& InitPath, const UnicodeString& Filter,
                               bool UseConvDLLIfAvailable) {
  // No converter is built: the flag has nothing to choose.
  (void)UseConvDLLIfAvailable;
  FLoadTriedFileName.clear();
  if (SecurityOptions().Contains(zqSecNoLoadDialog)) return false;
  SetWorkOnText(zqIsBody);
  if (Readonly() || FIOLocked || !Changing()) return false;
  // Changed text is saved, dropped or kept before the dialog offers
  // another file.
  if (!CanReplace()) return false;
  UnicodeString fileName;
  if (!RunOpenDialog(InitPath, Filter, false, fileName)) return false;
  return LoadChosenFile(fileName);
}

bool TZqCustomRichText::LoadNamedFile(const UnicodeString& FileName) {
  FLoadTriedFileName.clear();
  if (SecurityOptions().Contains(zqSecNoLoadDialog)) return false;
  SetWorkOnText(zqIsBody);
  if (Readonly() || FIOLocked || !Changing()) return false;
  if (!CanReplace()) return false;
  return LoadChosenFile(FileName);
}

bool TZqCustomRichText::LoadChosenFile(const UnicodeString& fileName) {
  FLoadTriedFileName = fileName;
  // A file that turns out unreadable, or is read but cannot be laid out,
  // must not leave the user with nothing: the text it was to replace is
  // kept aside and comes back, with its file name, folder and modified
  // mark, so that a save never writes over the file that failed.
  TMemoryStream kept;
  const bool keep = !IsEmpty();
  const bool wasModified = Modified();
  const UnicodeString oldName = LastFileName();
  const UnicodeString oldFolder = FLastLoadFilePath;
  if (keep) SaveToStream(kept, u"QUORVEX");
  // The undo steps go with the text only once the file is in: the text
  // that comes back from a refused load keeps them.
  TZqRTFDataCollectionBase* data = RTFData();
  data->UndoLock(true);
  bool locked = true;
  TScopeEnd unlock([data, &locked] {
    if (locked) data->UndoLock(false);
  });
  auto restore = [&] {
    FLastLoadFilePath = oldFolder;
    SetLastFileName(oldName);
    if (keep) {
      kept.SetPosition(0);
      LoadFromStream(kept, u"QUORVEX", true);
    } else {
      ClearEx(false, false, false);
    }
    SetModified(wasModified);
  };
  bool loaded = false;
  try {
    loaded = LoadFromFile(fileName, true, DialogLoadFormat());
    // The text read is laid out before it counts as opened: a file whose
    // pages cannot be laid out is refused as one that cannot be read.
    if (loaded) ReformatAll(false, false);
  } catch (...) {
    restore();
    throw;
  }
  if (!loaded) restore();
  data->UndoLock(false);
  locked = false;
  if (loaded) {
    UndoClear();
    SetLastFileName(fileName);
  }
  return loaded;
}

bool TZqCustomRichText::Insert(const UnicodeString& InitPath, const UnicodeString& Filter) {
  if (SecurityOptions().Contains(zqSecNoLoadDialog)) return false;
  SetWorkOnText(zqIsBody);
  if (Readonly() || FIOLocked || !Changing()) return false;
  UnicodeString fileName;
  if (!RunOpenDialog(InitPath, Filter, true, fileName)) return false;
  const bool loaded = LoadFromFile(fileName, false, DialogLoadFormat());
  if (loaded) SetLastFileName(fileName);
  return loaded;
}

bool TZqCustomRichText::LoadWithConverter(const UnicodeString& FileName) {
  (void)FileName;
  if (FIOLocked) return false;
  SetWorkOnText(zqIsBody);
  // Asked as for every load; no converter is built, so nothing loads.
  Changing();
  return false;
}

bool TZqCustomRichText::Save(const UnicodeString& InitPath, const UnicodeString& Filter) {
  const UnicodeString name = LastFileName();
  if (name.empty()) return SaveAs(InitPath, Filter);
  const bool saved = SaveWholeText(*this, name, UnicodeString());
  if (saved) SetModified(false);
  return saved;
}

UnicodeString TZqCustomRichText::UntitledFolder() const {
  return !FLastSaveFilePath.empty() ? FLastSaveFilePath : FLastLoadFilePath;
}

UnicodeString TZqCustomRichText::ProposedFileName(const UnicodeString& Ext) {
  const UnicodeString last = LastFileName();
  if (!last.empty()) return last.substr(0, last.size() - ExtOf(last).size()) + Ext;
  const UnicodeString folder = UntitledFolder();
  return (folder.empty() ? UnicodeString() : folder + u"/") + u"Untitled" + Ext;
}

bool TZqCustomRichText::SaveAs(const UnicodeString& InitPath, const UnicodeString& Filter) {
  if (SecurityOptions().Contains(zqSecNoSaveDialog)) return false;
  TSaveDialog dialog(this);
  dialog.Filter = !Filter.empty() ? Filter : GetVCLString(meFilter);
  dialog.Options += TOpenOptions{ofOverwritePrompt, ofNoChangeDir, ofEnableSizing};
  dialog.InitialDir = !InitPath.empty() ? InitPath : FInitialDir;
  const UnicodeString last = LastFileName();
  dialog.FileName = !dialog.InitialDir.empty() ? NameOf(last) : last;
  // A text without a file is offered an untitled name in the folder last
  // saved to, else last loaded from; never the name of a file it no longer
  // shows.
  const bool untitled = last.empty();
  if (untitled) {
    if (dialog.InitialDir.empty()) dialog.InitialDir = UntitledFolder();
    dialog.FileName = u"Untitled.rtf";
  }

  UnicodeString F = WorkingFormat(true);
  const bool custom = ZqCustomFileFormat();
  const UnicodeString customExt = CustomExt();
  const UnicodeString& filter = dialog.Filter;
  const int32_t htmIndex = FilterIndexForExt(filter, u"a.HTM");
  const int32_t txtIndex = FilterIndexForExt(filter, u"a.TXT");
  const int32_t qvxIndex = FilterIndexForExt(filter, u"a.QVX");
  const int32_t rtfIndex = FilterIndexForExt(filter, u"a.RTF");
  const int32_t customIndex = custom ? FilterIndexForExt(filter, u"a" + customExt) : 0;
  int32_t index = 0;
  if (StartsWith(F, u"HTML")) {
    index = htmIndex;
    dialog.DefaultExt = u".HTM";
  } else if (StartsWith(F, u"ANSI")) {
    index = txtIndex;
    dialog.DefaultExt = u".TXT";
  } else if (StartsWith(F, u"QUORVEX")) {
    index = qvxIndex;
    dialog.DefaultExt = u".QVX";
  } else if (StartsWith(F, u"RTF")) {
    index = rtfIndex;
    dialog.DefaultExt = u".RTF";
  } else if (custom && StartsWith(F, StoredCustomExt())) {
    index = customIndex;
    dialog.DefaultExt = customExt;
  } else {
    index = FilterIndexForExt(filter, dialog.FileName);
  }
  if (untitled && !dialog.DefaultExt.empty()) {
    dialog.FileName = u"Untitled" + LowerCase(dialog.DefaultExt);
  }
  if (index > 0) dialog.FilterIndex = index;
  if (!dialog.Execute()) return false;

  UnicodeString fileName = dialog.FileName;
  const int32_t chosen = dialog.FilterIndex;
  const UnicodeString E = UpperCase(ExtOf(fileName));
  if (DotsAndDigits(E)) {
    // A name without a real extension gets the chosen entry's, in lower
    // case as the desktop writes extensions.
    if (chosen == htmIndex) {
      fileName += u".htm";
    } else if (chosen == txtIndex) {
      fileName += u".txt";
    } else if (chosen == qvxIndex) {
      fileName += u".qvx";
    } else if (custom && chosen == customIndex) {
      fileName += LowerCase(customExt);
    } else {
      fileName += u".rtf";
    }
  } else {
    static const char16_t* const kKnown[] = {u".HTM", u".HTML", u".QVX", u".RTF", u".DOC", u".TXT",
                                             u".XML", u".MSG",  u".MHT", u".EML", u".MIME"};
    bool known = std::any_of(std::begin(kKnown), std::end(kKnown),
                             [&](const char16_t* k) { return SameText(E, k); });
    if (custom && SameText(E, customExt)) known = true;
    if (!known) {
      // The entry chosen names the writer; the old format name becomes an
      // option word no writer knows, its options stay in force.
      UnicodeString N = u"AUTO";
      if (chosen == htmIndex) {
        N = u"HTML";
      } else if (chosen == txtIndex) {
        N = u"ANSI";
      } else if (chosen == qvxIndex) {
        N = u"QVX";
      } else if (custom && chosen == customIndex) {
        N = UpperCase(customExt.substr(1));
      }
      F = N + u"-__" + F;
    }
  }
  const bool saved = SaveWholeText(*this, fileName, F);
  if (saved) {
    SetLastFileName(fileName);
    SetModified(false);
  }
  return saved;
}

// ================================================================ pictures

TZqObject* TZqCustomRichText::PlaceGraphic(const UnicodeString& FileName, bool InsertLink,
                                           const TZqTextObjModes& ObjectModes) {
  std::unique_ptr<TZqObject> owned = CreateObjectForFile(this, FileName, InsertLink);
  if (!owned) return nullptr;
  owned->SetWriteRTFMode(wobAutomatic);
  TZqObjectEnv* objects = TextObjects();
  if (objects == nullptr) return nullptr;
  const int32_t x = GetXPositionTw();
  TZqObject* object = owned.get();
  const int32_t width = object->WidthTW();
  const int32_t height = object->HeightTW();
  // The environment takes the object over, also when it fails.
  TZqTextObj* text = objects->Insert(static_cast<TObject*>(owned.release()), width, height);
  FInsertedObj = text;
  if (text == nullptr) return nullptr;
  const TZqTextObjModes placement{
      zqobjRelativeToParagraph, zqobjRelativeToPage, zqobjPositionAtRight, zqobjPositionAtCenter,
      zqobjPositionInMargin,    zqobjLockedPos,      zqobjSizingDisabled,  zqobjSizingAspectRatio};
  text->SetMode(text->Mode() + (ObjectModes * placement));
  if (ObjectModes.Contains(zqobjRelativeToParagraph)) {
    text->SetRelX(x);
    int32_t top = 0;
    if (ParagraphTopTw(top)) text->SetRelY(std::max(0, GetYPositionTw() - top));
  } else if (ObjectModes.Contains(zqobjRelativeToPage)) {
    text->SetRelX(x);
    text->SetRelY(GetYPositionTw());
  }
  return object;
}

bool TZqCustomRichText::ParagraphTopTw(int32_t& Top) {
  TZqRTFDataCursor* cursor = TextCursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return false;
  int32_t page = 0;
  int32_t x = 0;
  int32_t y = 0;
  if (!FMemo->GetXYPositionAtRTFTW(FMemo->DisplayedText(), cursor->active_paragraph, 0, page, x, y,
                                   false)) {
    return false;
  }
  Top = y;
  return true;
}

TZqObject* TZqCustomRichText::InsertGraphicDialog(const UnicodeString& filter, bool InsertLink,
                                                  const TZqTextObjModes& ObjectModes,
                                                  const UnicodeString& path) {
  FInsertedObj = nullptr;
  if (Readonly() || !Changing()) return nullptr;
  TOpenDialog dialog(this);
  dialog.InitialDir = !path.empty()                 ? path
                      : !FInitialGraphicDir.empty() ? FInitialGraphicDir
                                                    : FInitialDir;
  dialog.Filter = !filter.empty() ? filter
                                  : GetVCLString(ZqExtendedPictureFormats ? meObjGraphicFilterExt
                                                                          : meObjGraphicFilter);
  dialog.Options = {ofNoChangeDir, ofEnableSizing};
  if (!dialog.Execute()) return nullptr;
  SetInitialGraphicDir(FolderOf(dialog.FileName));
  TZqObject* result = PlaceGraphic(dialog.FileName, InsertLink, ObjectModes);
  if (result != nullptr) ChangeApplied();
  return result;
}

TZqObject* TZqCustomRichText::InsertGraphic(const UnicodeString& filename, bool InsertLink,
                                            const TZqTextObjModes& ObjectModes) {
  FInsertedObj = nullptr;
  if (Readonly() || !Changing() || filename.empty()) return nullptr;
  // Insertion and a refused link's removal are one step for undo.
  StartUndolevel();
  TScopeEnd endUndo([this] { EndUndolevel(); });
  TZqObject* result = PlaceGraphic(filename, InsertLink, ObjectModes);
  if (result != nullptr && InsertLink && FInsertedObj != nullptr) {
    // A linked picture is asked for like one a document links to; when
    // nothing came, the text stays as it was.
    TZqTextObj* text = FInsertedObj;
    bool ok = false;
    DoRequestHTTPImage(RTFData(), nullptr, FolderOf(filename), NameOf(filename), text, ok);
    if (!ok) {
      RemoveInsertedObject(text);
      FInsertedObj = nullptr;
      result = nullptr;
    }
  }
  if (result != nullptr) ChangeApplied();
  return result;
}

void TZqCustomRichText::RemoveInsertedObject(TZqTextObj* Text) {
  TParagraph* par = Text->ParentPar();
  if (par == nullptr) return;
  const int32_t pos = Text->ParentPosInPar();
  if (pos < 0) return;
  TZqRTFDataCursor* cursor = TextCursor();
  par->DeleteChar(pos);
  if (cursor != nullptr && cursor->active_paragraph == par && cursor->active_posinpar > pos) {
    cursor->active_posinpar = pos;
  }
  par->IncludeProp(paprMustInit);
  DelayedReformat();
}
