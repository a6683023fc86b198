// The merge of one text block: walks the block's merge fields, asks the
// environment and the caller for each through the contents record and puts
// the answer between the field's tags: plain or formatted text, an embedded
// object or the parameters of a check box.
#include "source/engine/ZqRTFEngineMerge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"

namespace {

// The low 24 bits of a character's attribute value are the index that the merge replaces or
// compares; the upper 8 bits belong to the single character and have to survive a change of index.
constexpr uint32_t kAttrIndexMask = 0x00FFFFFF;
constexpr char16_t kGuillemet = u'\u00AB';

UnicodeString Widen(const AnsiString& text) {
  UnicodeString result;
  result.reserve(text.size());
  // The cast to unsigned char prevents sign extension: byte 0xE4 becomes U+00E4 and not U+FFE4.
  for (const char ch : text) result.push_back(static_cast<unsigned char>(ch));
  return result;
}

// The text in the process code page; what it cannot hold becomes "?".
AnsiString ToSystemCodePage(const UnicodeString& text) {
  try {
    return UnicodeToCodePage(GetACP(), text);
  } catch (const Exception&) {
    // The fallback works without any code page, so each code unit from 128 on turns into "?", and
    // a surrogate pair gives two of them.
    AnsiString result;
    result.reserve(text.size());
    for (const char16_t ch : text) result.push_back(ch < 128 ? static_cast<char>(ch) : '?');
    return result;
  }
}

bool StartsWithNoCase(const AnsiString& text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         SameText(std::string_view(text).substr(0, prefix.size()), prefix);
}


// Removes a text object's embedded-text lock on every exit.
class TEmbeddedTextLock {
public:
  // The mode set is read, changed and written back, so the other modes stay as they were. The
  // object must outlive the lock, because the destructor writes to it again.
  explicit TEmbeddedTextLock(TZqTextObj* obj) : FObj(obj) {
    TZqTextObjModes mode = FObj->Mode();
    mode.Include(zqobjLockEmbeddedText);
    FObj->SetMode(mode);
  }
  ~TEmbeddedTextLock() { Release(); }
  TEmbeddedTextLock(const TEmbeddedTextLock&) = delete;
  TEmbeddedTextLock& operator=(const TEmbeddedTextLock&) = delete;
  void Release() {
    if (FObj == nullptr) return;
    TZqTextObjModes mode = FObj->Mode();
    mode.Exclude(zqobjLockEmbeddedText);
    FObj->SetMode(mode);
    // Forgetting the object turns a second Release, such as the one from the destructor, into a
    // no-op.
    FObj = nullptr;
  }

private:
  TZqTextObj* FObj;
};

// Keeps the cursor from being moved by other edits until released.
class TCursorLock {
public:
  // Construction does not lock yet. MergeText first has to select the field and place the cursor,
  // then calls Lock; the guard already exists by then, so the flag is cleared on each way out.
  explicit TCursorLock(TZqRTFDataCursor* cursor) : FCursor(cursor) {}
  ~TCursorLock() { Release(); }
  TCursorLock(const TCursorLock&) = delete;
  TCursorLock& operator=(const TCursorLock&) = delete;
  void Lock() {
    if (FCursor != nullptr) FCursor->SetNoManualChange(true);
  }
  void Release() {
    if (FCursor != nullptr) FCursor->SetNoManualChange(false);
  }

private:
  TZqRTFDataCursor* FCursor;
};

// Sets the two fields directly, without a range check and without touching the selection; callers
// pass a position that is valid in par.
void PlaceCursor(TZqRTFDataCursor* cursor, TParagraph* par, int32_t pos) {
  cursor->active_paragraph = par;
  cursor->active_posinpar = pos;
}

// The first paragraph after par's subtree in tree order.
TParagraph* AfterSubtree(TParagraph* par) {
  TParagraph* last = par->LastInnerChild();
  return (last != nullptr ? last : par)->Next();
}

}  // namespace

// ============================================================ the contents

TZqMMInsertTextContents::TZqMMInsertTextContents(TZqRTFDataCollectionBase* aDataCollection)
    : TComponent(nullptr),
      FDataCollection(aDataCollection),
      FMergeAttr(std::make_unique<TZqStoredCharAttrInterface>(aDataCollection)) {}

TZqMMInsertTextContents::~TZqMMInsertTextContents() {
  TZqMMInsertTextContents::Clear();
  FMergeAttr.reset();
}

// ReleaseObj has to run first, because it compares FObj with FCurrentObject, which is reset
// further down. The attribute, the null state and the hyperlink are not reset here; MergeText sets
// them for each field it finds.
void TZqMMInsertTextContents::Clear() {
  ReleaseObj();
  FReplaceMode = zqconNoChange;
  FStream.reset();
  FStringValue.clear();
  FWideStringValue.clear();
  FName.clear();
  FCommand.clear();
  FDisplayName.clear();
  FMergePar = nullptr;
  FCurrentObject = nullptr;
  FCurrentTxtObject = nullptr;
  FStartInspObject = nullptr;
  FEndInspObject = nullptr;
  Options = {};
  FFormat = 0;
}

// Decides by ownership. The field's own object and an object listed by a document are only
// forgotten, and so is anything that is not a TZqObject; only an embedded object without an owner
// is deleted.
void TZqMMInsertTextContents::ReleaseObj() {
  TObject* obj = FObj;
  FObj = nullptr;
  // An embedded object that no document lists belongs to nobody else.
  if (auto* zqobj = dynamic_cast<TZqObject*>(obj);
      zqobj != nullptr && zqobj != FCurrentObject && zqobj->OwnedBy() == nullptr) {
    delete zqobj;
  }
}

TZqTextObjType TZqMMInsertTextContents::ObjType() const {
  return FStartInspObject != nullptr ? FStartInspObject->ObjType() : static_cast<TZqTextObjType>(0);
}

// Both ends change together, since a closing object is recognised as the partner by its type as
// well as its tag.
void TZqMMInsertTextContents::SetObjType(TZqTextObjType value) {
  if (FStartInspObject != nullptr) FStartInspObject->_SetObjType(value);
  if (FEndInspObject != nullptr) FEndInspObject->_SetObjType(value);
}

// Takes over an object that has no owner: it is deleted by the next ReleaseObj unless a document
// lists it by then. Setting the same object again keeps it alive, and null withdraws the answer.
void TZqMMInsertTextContents::SetObj(TObject* value) {
  if (value != FObj) ReleaseObj();
  FObj = value;
  FReplaceMode = value != nullptr ? zqconObject : zqconNoChange;
  FModified = true;
}

// Until a text has been set, this gives the field's present text, so a handler can read the old
// value and write the new one through the same property.
AnsiString TZqMMInsertTextContents::StringValue() const {
  if (FReplaceMode == zqconStringValue) return FStringValue;
  return ToSystemCodePage(FReplaceMode == zqconWideStringValue ? FWideStringValue : OldText());
}

void TZqMMInsertTextContents::SetStringValue(const AnsiString& value) {
  FStringValue = value;
  // For a check box the text is meant as parameters, not as content. The option is included just
  // before the field's own question, so an answer to a condition is still stored as a plain
  // string.
  FReplaceMode = Options.Contains(mmHandleFORMCHECKBOX) ? zqconObjectParams : zqconStringValue;
  FModified = true;
}

void TZqMMInsertTextContents::SetCurrencyValue(double value) {
  // Written without the locale: "." always, no thousands separator, and
  // the general form past 10 significant digits.
  char buffer[64];
  std::to_chars_result done{};
  // Below 1e10 in magnitude there are two decimals, so 1234.5 becomes "1234.50"; 1e10 itself
  // becomes "1e+10". Infinity and NaN take the general form too, and the longest result stays far
  // below 64 characters.
  if (std::isfinite(value) && std::fabs(value) < 1e10) {
    done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  } else {
    done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
  }
  // A failed conversion yields an empty string rather than unset buffer contents.
  FStringValue.assign(buffer, done.ec == std::errc() ? done.ptr : buffer);
  FReplaceMode = zqconStringValue;
  FModified = true;
}

UnicodeString TZqMMInsertTextContents::WideStringValue() const {
  if (FReplaceMode == zqconStringValue) return Widen(FStringValue);
  if (FReplaceMode == zqconWideStringValue) return FWideStringValue;
  return OldText();
}

void TZqMMInsertTextContents::SetWideStringValue(const UnicodeString& value) {
  FWideStringValue = value;
  FReplaceMode = zqconWideStringValue;
  FModified = true;
}

UnicodeString TZqMMInsertTextContents::OldText() const {
  // A check box has no embedded text to offer, so its parameters stand for the old value.
  if (Options.Contains(mmHandleFORMCHECKBOX)) {
    return FCurrentTxtObject != nullptr ? FCurrentTxtObject->Params() : UnicodeString();
  }
  return FStartInspObject != nullptr ? FStartInspObject->EmbeddedText() : UnicodeString();
}

AnsiString TZqMMInsertTextContents::OldFormattedText() const {
  if (FDataCollection == nullptr || FStartInspObject == nullptr) return AnsiString();
  TZqRTFDataCursor* cursor = FDataCollection->Cursor();
  // The old content is read through the cursor's selection, which MergeText lays over the field
  // before it asks. Without a selection the result is empty.
  if (cursor == nullptr || !cursor->IsSelected()) return AnsiString();
  TMemoryStream stream;
  FDataCollection->SaveSelectionToStream(FDataBlock, stream, u"RTF", UnicodeString(), 0, 0);
  const auto* bytes = reinterpret_cast<const char*>(stream.Memory());
  return bytes != nullptr ? AnsiString(bytes, static_cast<size_t>(stream.Size())) : AnsiString();
}

void TZqMMInsertTextContents::SetName(const UnicodeString& value) { FName = TrimRight(value); }

UnicodeString TZqMMInsertTextContents::FieldnamePart() const {
  const size_t dot = FName.find(u'.');
  // The name splits at the first dot only: "Orders.Item.No" gives the field "ITEM.NO" and, in
  // DatasetnamePart, the dataset "ORDERS". Without a dot the whole name is the field and the
  // dataset is empty.
  return UpperCase(dot == UnicodeString::npos ? FName : FName.substr(dot + 1));
}

UnicodeString TZqMMInsertTextContents::DatasetnamePart() const {
  const size_t dot = FName.find(u'.');
  return dot == UnicodeString::npos ? UnicodeString() : UpperCase(FName.substr(0, dot));
}

bool TZqMMInsertTextContents::DatasetIs(const UnicodeString& aName) const {
  const size_t dot = FName.find(u'.');
  // A name without a dot has an empty dataset part, so it matches only an empty aName.
  const UnicodeString part = dot == UnicodeString::npos ? UnicodeString() : FName.substr(0, dot);
  return SameText(aName, part);
}

char16_t TZqMMInsertTextContents::c() const {
  // The opening object's parameter counts only when it is exactly one code unit long; otherwise
  // the guillemet is used.
  if (FStartInspObject != nullptr && FStartInspObject->Params().size() == 1) {
    return FStartInspObject->Params()[0];
  }
  return kGuillemet;
}

void TZqMMInsertTextContents::LoadTextFromStream(TStream& Stream) {
  if (!FStream) FStream = std::make_unique<TMemoryStream>();
  FStream->Clear();
  // The text is taken from the start of the given stream, whatever its position, and copied, so
  // the caller may free that stream straight afterwards.
  Stream.SetPosition(0);
  FStream->CopyFrom(Stream, 0);
  FStream->SetPosition(0);
  FReplaceMode = zqconStream;
  FModified = true;
}

bool TZqMMInsertTextContents::LoadTextFromFile(const UnicodeString& FileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(Utf8Encode(FileName)), ec)) {
    return false;
  }
  // The file is read into a new stream first, so an exception while loading leaves an earlier
  // answer untouched. A missing file or a directory was turned away above without any change.
  auto loaded = std::make_unique<TMemoryStream>();
  loaded->LoadFromFile(FileName);
  FStream = std::move(loaded);
  FReplaceMode = zqconStream;
  FModified = true;
  return true;
}

void TZqMMInsertTextContents::Abort() {
  // Only sets a flag on the document. MergeText tests it after the handlers have returned, leaves
  // the current field unreplaced and ends the walk; it does not clear the flag itself.
  if (FDataCollection != nullptr) FDataCollection->RTFEngineParams.AbortMerge = true;
}

void TZqMMInsertTextContents::SetBoolean(bool value, TZqMMBooleanConversion mode) {
  if (mode != zqcvFormCheckbox) return;
  // An existing check box is switched in place and no replacement text is set. Otherwise a new
  // FORMCHECKBOX object is inserted at the cursor with "1" or "0" as its parameters.
  if (FCurrentTxtObject != nullptr && FCurrentTxtObject->IsFORMCHECKBOX()) {
    ZqSetCheckboxValue(FCurrentTxtObject, value);
  } else {
    InputTextFieldName(u"FORMCHECKBOX", UnicodeString(), value ? u"1" : u"0");
  }
  FModified = true;
}

bool TZqMMInsertTextContents::GetBoolean(TZqMMBooleanConversion mode) const {
  if (mode != zqcvFormCheckbox || FCurrentTxtObject == nullptr) return false;
  return ZqGetCheckboxValue(FCurrentTxtObject, true);
}

// Inserts a text object at the cursor, which during a question stands right behind the field's
// opening object, and returns it, or null when there is no cursor or paragraph. It takes the merge
// attribute, so it looks like the field around it.
TZqTextObj* TZqMMInsertTextContents::InputTextFieldName(const UnicodeString& FieldName,
                                                        const UnicodeString& FieldMask,
                                                        const UnicodeString& FieldParams) {
  TZqRTFDataCursor* cursor = FDataCollection != nullptr ? FDataCollection->Cursor() : nullptr;
  if (cursor == nullptr) return nullptr;
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return nullptr;
  const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  TZqTextObj* obj =
      par->InsertNewObject(pos, zqobjTextObject, false, false, FMergeAttr->GetCharAttr());
  if (obj == nullptr) return nullptr;
  // The field's content stays selected behind the new object.
  if (cursor->block_s_par == par && cursor->block_s_posinpar >= pos) ++cursor->block_s_posinpar;
  if (cursor->block_e_par == par && cursor->block_e_posinpar >= pos) ++cursor->block_e_posinpar;
  obj->SetName(FieldName);
  obj->SetSource(FieldMask);
  if (!FieldParams.empty()) obj->SetParams(FieldParams);
  PlaceCursor(cursor, par, pos + 1);
  FModified = true;
  return obj;
}

// Loads into the field's own picture when it has one, else into a new object that replaces the
// field's content. A negative size has a different meaning in each case.
bool TZqMMInsertTextContents::LoadImageFromFile(const UnicodeString& FileName, int32_t w,
                                                int32_t h) {
  if (FDataCollection == nullptr) return false;
  if (FCurrentTxtObject != nullptr && FCurrentTxtObject->IsImage()) {
    TZqTextObj* image = FCurrentTxtObject;
    // Two values below -1 are minimum sizes: with -3000 and -2000 and a picture of 2000 by 2500, w
    // becomes 3000, while h stays negative and gets the present 2500 below. A single -1 keeps that
    // dimension.
    if (w < -1 && h < -1) {
      if (image->Width() < -w) w = -w;
      if (image->Height() < -h) h = -h;
    }
    if (w < 0) w = image->Width();
    if (h < 0) h = image->Height();
    const bool ok = image->LoadObjFromFile(FileName, FDataCollection);
    TZqObject* obj = image->ObjRef();
    if (ok && obj != nullptr) {
      obj->ScaleWH(w, h, true);
      // The text object's size is read back from the scaled object, since scaling may end at other
      // values than those asked for.
      image->SetWidth(obj->WidthTW());
      image->SetHeight(obj->HeightTW());
    } else if (obj != nullptr) {
      obj->Clear();
    }
    // The field keeps its own object, now holding the new picture.
    FCurrentObject = obj;
    // FObj equal to FCurrentObject is the sign by which Replace knows that the picture is already
    // in place and that nothing must be deleted or inserted.
    FObj = obj;
    FReplaceMode = obj != nullptr ? zqconObject : zqconNoChange;
    FModified = true;
    Options.Exclude(mmDeleteUntilFieldEnd);
    return ok;
  }
  TZqTextObj loader;
  loader.SetDataCollection(FDataCollection);
  if (!loader.LoadObjFromFile(FileName, FDataCollection) || loader.ObjRef() == nullptr) {
    return false;
  }
  TZqObject* obj = loader.ObjRef();
  // With no picture in the field there is no old size to keep, so a negative value takes the
  // loaded contents' own size.
  if (w < 0) w = obj->ContentsWidth();
  if (h < 0) h = obj->ContentsHeight();
  obj->ScaleWH(std::abs(w), std::abs(h), true);
  SetObj(obj);
  Options.Exclude(mmDeleteUntilFieldEnd);
  return true;
}

bool TZqMMInsertTextContents::LoadImageFromStream(TStream& ImageData, const UnicodeString& FileExt,
                                                  int32_t w, int32_t h) {
  if (FDataCollection == nullptr) return false;
  if (FCurrentTxtObject != nullptr && FCurrentTxtObject->IsImage()) {
    TZqTextObj* image = FCurrentTxtObject;
    // Any negative size keeps the field's present one; the minimum sizes of LoadImageFromFile do
    // not apply here.
    if (w < 0) w = image->Width();
    if (h < 0) h = image->Height();
    const bool ok = image->LoadObjFromStream(FileExt, &ImageData, FDataCollection);
    TZqObject* obj = image->ObjRef();
    if (ok && obj != nullptr) {
      obj->ScaleWH(w, h, true);
      image->SetWidth(obj->WidthTW());
      image->SetHeight(obj->HeightTW());
    } else if (obj != nullptr) {
      obj->Clear();
    }
    FCurrentObject = obj;
    return ok;
  }
  TZqTextObj loader;
  loader.SetDataCollection(FDataCollection);
  if (!loader.LoadObjFromStream(FileExt, &ImageData, FDataCollection) ||
      loader.ObjRef() == nullptr) {
    return false;
  }
  TZqObject* obj = loader.ObjRef();
  // Only the sign is dropped, so -300 scales to 300; the contents' own size is not consulted as it
  // is for a file.
  obj->ScaleWH(std::abs(w), std::abs(h), true);
  SetObj(obj);
  Options.Exclude(mmDeleteUntilFieldEnd);
  return true;
}

// ============================================================== helpers

void ZqMergeDeleteSelection(TZqRTFDataCursor* cursor) {
  if (!cursor->IsSelected()) return;
  // Both ends are fetched before clearing, because the selection no longer supplies them
  // afterwards. An empty selection, with the same paragraph and position at both ends, deletes
  // nothing.
  int32_t spos = 0;
  TParagraph* start = cursor->GetBlockStart(spos);
  int32_t epos = 0;
  TParagraph* end = cursor->GetBlockEnd(epos);
  if (start != nullptr && end != nullptr && (start != end || spos != epos)) {
    cursor->ClearSelection(false, true, true);
    // The cursor returns to the start of the deleted range, where the new content goes in, but
    // only if that paragraph still belongs to a block.
    if (start->RTFDataBlock() != nullptr) PlaceCursor(cursor, start, spos);
  }
  cursor->HideSelection();
}

// Returns unquoted text unchanged. In quoted text a doubled quote stands for one, and a single
// quote ends it: "a""b"c gives a"b. Without a closing quote everything up to the end is taken.
UnicodeString ZqMergeUnquote(const UnicodeString& text) {
  if (text.empty() || text[0] != u'"') return text;
  UnicodeString result;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == u'"') {
      if (i + 1 < text.size() && text[i + 1] == u'"') {
        result.push_back(u'"');
        ++i;
        continue;
      }
      break;
    }
    result.push_back(text[i]);
  }
  return result;
}

// Judges the answer that a handler has just left in Contents. A quoted value is compared as text
// without regard to case; the bare words null, zero and defined test the null state. Any other
// value fails, for both = and #.
bool CheckMergeCondition(const UnicodeString& Value, bool IsEqual,
                         const TZqMMInsertTextContents* Contents) {
  if (Contents == nullptr) return false;
  if (!Value.empty() && Value[0] == u'"') {
    const UnicodeString text = ZqMergeUnquote(Value);
    // An unanswered question equals no text, not even an empty one, so "=" fails and "#" passes.
    if (Contents->ReplaceMode() == zqconNoChange) return !IsEqual;
    return SameText(Contents->WideStringValue(), text) == IsEqual;
  }
  const TZqMMInsertTextContentsNull state = Contents->IsNull();
  if (Value == u"null") {
    // A field nobody knows counts as null. MergeText sets the state to unknown before it asks, so
    // "?Name=null" also passes when no handler reacts.
    const bool isNull = state == zqFieldIsUnknown || state == zqFieldIsNull;
    return isNull == IsEqual;
  }
  if (Value == u"zero") return (state == zqFieldIsZero) == IsEqual;
  if (Value == u"defined") return (state != zqFieldIsUnknown) == IsEqual;
  return false;
}

UnicodeString MergeTrimText(const UnicodeString& Text, const TZqMMInsertTextContents* Contents) {
  if (Contents == nullptr) return Text;
  const bool trim = Contents->Options.Contains(mmMergeTrim);
  const bool spaces = Contents->Options.Contains(mmMergeTrimSpaces);
  if (!trim && !spaces) return Text;
  size_t first = 0;
  size_t end = Text.size();
  if (trim) {
    while (end > 0 && Text[end - 1] <= 32) --end;
    while (first < end && Text[first] <= 32) ++first;
  }
  if (!spaces) return Text.substr(first, end - first);
  UnicodeString result;
  result.reserve(end - first);
  // A run of blanks shrinks to its first character, so "a", tab, space, "b" keeps the tab. Line
  // breaks are kept and end a run, so blanks on both sides of one survive as one each.
  bool inRun = false;
  for (size_t i = first; i < end; ++i) {
    const char16_t ch = Text[i];
    if (ch == u'\r' || ch == u'\n') {
      result.push_back(ch);
      inRun = false;
    } else if (ch <= 32) {
      if (!inRun) result.push_back(ch);
      inRun = true;
    } else {
      result.push_back(ch);
      inRun = false;
    }
  }
  return result;
}

// ================================================================ the walk

// One MergeText call: the block, its document and cursor, the contents and
// the position of the field being merged.
class TZqMergeWalk {
public:
  TZqMergeWalk(TZqRTFDataBlockEd* block, TZqRTFDataCollectionBase* doc,
               TZqMMInsertTextContents* contents)
      : FBlock(block), FDoc(doc), FCursor(doc->Cursor()), FContents(contents) {}

  // Replaces the selected field content by what the contents hold; true
  // when something was replaced. FieldPar is the opening object's
  // paragraph.
  bool Replace(TParagraph* FieldPar);
  // Loads formatted text at the cursor.
  void LoadFormatted(TStream& stream, const UnicodeString& format, TParagraph* FieldPar);

private:
  void InsertPlain(const UnicodeString& text);
  TZqTextObj* InsertHyperlink(bool closing, intptr_t tag);

  TZqRTFDataBlockEd* FBlock;
  TZqRTFDataCollectionBase* FDoc;
  TZqRTFDataCursor* FCursor;
  TZqMMInsertTextContents* FContents;
};

void TZqMergeWalk::InsertPlain(const UnicodeString& text) {
  TParagraph* par = FCursor->active_paragraph;
  if (par == nullptr || text.empty()) return;
  int32_t index = std::clamp(FCursor->active_posinpar, 0, par->CharCount);
  TParagraph* end = par->InsertEx(index, text, FContents->MergeAttr()->GetCharAttr());
  // The cursor follows to the paragraph that InsertEx returns, which need not be par; a closing
  // hyperlink inserted next then lands behind the text.
  PlaceCursor(FCursor, end, index);
}

// Inserts one end of a hyperlink pair at the cursor and steps behind it. The opening end goes in
// before the content; the closing end follows with the tag from the opening object's NewTag, which
// ties the two together. The tag argument is ignored for an opening end.
TZqTextObj* TZqMergeWalk::InsertHyperlink(bool closing, intptr_t tag) {
  TParagraph* par = FCursor->active_paragraph;
  if (par == nullptr) return nullptr;
  const int32_t pos = std::clamp(FCursor->active_posinpar, 0, par->CharCount);
  TZqTextObj* link = par->InsertNewObject(pos, zqobjHyperlink, true, closing,
                                          FContents->MergeAttr()->GetCharAttr());
  if (link == nullptr) return nullptr;
  link->SetSource(FContents->Hyperlink);
  link->SetName(FContents->HyperlinkName);
  if (closing) link->SetTag(tag);
  PlaceCursor(FCursor, par, pos + 1);
  return link;
}

void TZqMergeWalk::LoadFormatted(TStream& stream, const UnicodeString& format,
                                 TParagraph* FieldPar) {
  UnicodeString name = format;
  // Each option is appended with its own dash and comma, so "RTF" with the first two becomes
  // "RTF-ignorefonts,-ignorefontsize,".
  if (FContents->Options.Contains(mmIgnoreLoadedFonts)) name += u"-ignorefonts,";
  if (FContents->Options.Contains(mmIgnoreLoadedFontSize)) name += u"-ignorefontsize,";
  if (FContents->Options.Contains(mmIgnoreLoadedFontStyles)) name += u"-ignorefontstyle,";
  const uint32_t options = loIgnorePageSize | loIgnoreHeaderFooter | loDontLoadRTFVariables |
                           loIgnorePageMargins | loDontOverwriteExistingStyles;
  TZqOwnedCharAttrInterface* defaults = FDoc->DefaultAttr();
  // For the time of the load the document's default attribute is the field's, so that text without
  // formatting of its own can match the field. The old value must come back on every way out, or
  // later text in the document would get the field's look.
  const uint32_t savedDefault = defaults != nullptr ? defaults->GetCharAttr() : 0;
  if (defaults != nullptr) defaults->SetCharAttr(FContents->MergeAttr()->GetCharAttr());
  // DoMergeAfterLoadText reads this paragraph as the target for the loaded paragraph properties.
  // It is cleared by restore once the load is over.
  FContents->FMergePar = FieldPar;
  TZqRTFDataBlockEd* block = FBlock;
  const TZqIOAfterLoadWithReader afterLoad =
      [block](TZqRTFDataCollectionBase* RTFData, TStream* Stream, TZqCustomTextReader* Reader,
              bool OnlyBodyText, TZqRTFDataBlock*& LoadedText) {
        block->DoMergeAfterLoadText(RTFData, Stream, Reader, OnlyBodyText, LoadedText);
      };
  auto restore = [&] {
    FContents->FMergePar = nullptr;
    if (defaults != nullptr) defaults->SetCharAttr(savedDefault);
  };
  try {
    stream.SetPosition(0);
    FDoc->LoadFromStream(stream, true, name, true, nullptr, UnicodeString(), UnicodeString(),
                         UnicodeString(), options, loDoNotCreateSPANObjects, 0, FBlock, afterLoad,
                         FContents);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Puts the answer in place of the selected content. MergeText must have selected the field and
// placed the cursor first. The order is delete, opening hyperlink, new content, closing hyperlink,
// each step starting where the cursor was left by the one before.
bool TZqMergeWalk::Replace(TParagraph* FieldPar) {
  TZqMMInsertTextContents& c = *FContents;
  // Without an answer, or with a null one, the old content stays, since this returns before
  // anything is deleted.
  if (c.FReplaceMode == zqconNoChange || c.FIsNull == zqFieldIsNull) return false;

  if (c.FReplaceMode == zqconObjectParams) {
    // The check box takes the text as its parameters; the content stays.
    const UnicodeString params =
        c.FCodePage != 0 ? CodePageToWide(c.FCodePage, c.FStringValue) : Widen(c.FStringValue);
    if (c.FCurrentTxtObject != nullptr) {
      c.FCurrentTxtObject->SetParams(params);
      if (TParagraph* par = c.FCurrentTxtObject->ParentPar()) par->prop.Include(paprMustInit);
    } else {
      c.InputTextFieldName(u"FORMCHECKBOX", UnicodeString(), params);
    }
    return true;
  }

  if (auto* zqobj = dynamic_cast<TZqObject*>(c.FObj)) {
    if (zqobj == c.FCurrentObject) {
      // The picture went into the field's own object.
      c.FObj = nullptr;
      if (TZqTextObj* image = c.FCurrentTxtObject) {
        // The object's size or contents changed without an edit of the paragraph, so the paragraph
        // has to be marked for a new initialisation here.
        if (TParagraph* par = image->ParentPar()) par->prop.Include(paprMustInit);
      }
      return true;
    }
    ZqMergeDeleteSelection(FCursor);
    TZqTextObj* opening = c.Hyperlink.empty() ? nullptr : InsertHyperlink(false, 0);
    // The pointer is given up before the insertion, so a later Clear has no hold on an object that
    // now belongs to the text.
    c.FObj = nullptr;
    if (TZqTextObj* placed = FDoc->ObjectEnv()->Insert(zqobj, 0, 0)) {
      if (TParagraph* par = placed->ParentPar()) {
        const int32_t pos = par->PositionOfObject(placed);
        if (pos >= 0) {
          // Only the index is taken over: 0x12000005 with a merge index of 9 becomes 0x12000009.
          par->SetCharAttr(pos, (par->GetCharAttr(pos) & ~kAttrIndexMask) |
                                    (c.MergeAttr()->GetCharAttr() & kAttrIndexMask));
          // The closing hyperlink is inserted at the cursor, so the cursor has to stand behind the
          // object.
          PlaceCursor(FCursor, par, pos + 1);
        }
      }
    }
    if (opening != nullptr) InsertHyperlink(true, opening->NewTag());
    return true;
  }

  // The old content goes even when the new text turns out empty, so an empty string as the answer
  // empties the field and counts as a change.
  ZqMergeDeleteSelection(FCursor);
  TZqTextObj* opening = c.Hyperlink.empty() ? nullptr : InsertHyperlink(false, 0);
  switch (c.FReplaceMode) {
    case zqconStream:
      if (c.FStream) LoadFormatted(*c.FStream, u"AUTO", FieldPar);
      break;
    case zqconStringValue: {
      const bool asHTML = c.Options.Contains(mmMergeAsHTML);
      const bool asRTF = c.Options.Contains(mmMergeAsRTF);
      const bool asQVX = c.Options.Contains(mmMergeAsQUORVEX);
      // An explicit option decides the format, HTML before RTF before QUORVEX. Without one, the
      // start of the text may reveal formatted content, which is then loaded as AUTO; everything
      // else goes in as plain text.
      if (asHTML || asRTF || asQVX || StartsWithNoCase(c.FStringValue, "{\\rtf") ||
          StartsWithNoCase(c.FStringValue, "<html>") ||
          StartsWithNoCase(c.FStringValue, "<!Quorvex_Format")) {
        TMemoryStream stream;
        stream.Write(c.FStringValue.data(), static_cast<int64_t>(c.FStringValue.size()));
        LoadFormatted(stream,
                      asHTML  ? u"HTML"
                      : asRTF ? u"RTF"
                      : asQVX ? u"QUORVEX"
                              : u"AUTO",
                      FieldPar);
      } else {
        UnicodeString text = c.FWideStringValue;
        if (text.empty()) {
          text = c.FCodePage != 0 ? CodePageToWide(c.FCodePage, c.FStringValue)
                                  : Widen(c.FStringValue);
        }
        InsertPlain(MergeTrimText(text, &c));
      }
      break;
    }
    case zqconWideStringValue:
      InsertPlain(MergeTrimText(c.FWideStringValue, &c));
      break;
    default:
      break;
  }
  if (opening != nullptr) InsertHyperlink(true, opening->NewTag());
  return true;
}

namespace {

bool IsFieldStart(const TZqTextObj* obj, TZqTextObjType type, const TZqMergeTextOptions& options,
                  const UnicodeString& FieldName, const UnicodeString& FieldCommand) {
  if (obj == nullptr || obj->ObjType() != type || !obj->Mode().Contains(zqobjIsOpening)) {
    return false;
  }
  if (options.Contains(zqrequireMergeFlag) && !obj->Mode().Contains(zqobjUseForMailmerge)) {
    return false;
  }
  // An empty name or command places no restriction, so with both empty every opening object of the
  // type is accepted, subject to the merge flag.
  if (!FieldName.empty() && !obj->CompareName(FieldName)) return false;
  return FieldCommand.empty() || obj->CompareSource(FieldCommand);
}

bool IsPartner(const TZqTextObj* obj, TZqTextObjType type, intptr_t tag) {
  // The tag is what pairs the two ends, so the closing object of a nested field with another tag
  // is passed over.
  return obj != nullptr && obj->ObjType() == type && obj->Mode().Contains(zqobjIsClosing) &&
         obj->Tag() == tag;
}

// One step forward in text order (across paragraph ends); false at the end
// of the block.
bool StepForward(TParagraph*& par, int32_t& pos) {
  // From position 4 of a paragraph with 5 characters the step goes to position 0 of the next
  // paragraph that has any; empty ones are skipped. When false is returned, par and pos are
  // unchanged.
  if (pos + 1 < par->CharCount) {
    ++pos;
    return true;
  }
  for (TParagraph* next = par->Next(); next != nullptr; next = next->Next()) {
    if (next->CharCount > 0) {
      par = next;
      pos = 0;
      return true;
    }
  }
  return false;
}

// The condition lines ("?name=value", "?name#value") of a field.
struct TMergeCondition {
  UnicodeString Name;
  UnicodeString Value;
  bool IsEqual = true;
};

std::vector<TMergeCondition> ConditionsOf(const TZqTextObj* obj) {
  std::vector<TMergeCondition> result;
  const TStringList* extra = obj->Extra();
  if (extra == nullptr) return result;
  for (int32_t i = 0; i < extra->Count(); ++i) {
    const UnicodeString line = extra->Strings(i);
    if (line.empty() || line[0] != u'?') continue;
    // "=" is looked for first, and "#" counts only in a line without one. "?Qty#zero" gives the
    // name Qty, the value zero and IsEqual false. Lines without a separator or without a value are
    // dropped.
    size_t sep = line.find(u'=');
    bool equal = true;
    if (sep == UnicodeString::npos) {
      sep = line.find(u'#');
      equal = false;
    }
    if (sep == UnicodeString::npos) continue;
    TMergeCondition condition;
    condition.Name = Trim(line.substr(1, sep - 1));
    condition.Value = Trim(line.substr(sep + 1));
    condition.IsEqual = equal;
    if (!condition.Value.empty()) result.push_back(std::move(condition));
  }
  return result;
}

}  // namespace

// Walks the paragraphs from StartPar to LastPar, or the whole block without them, and handles each
// matching field in six steps. The result tells whether any field was changed. After the call
// _MergeDeletedDestPar says whether StartPar itself was deleted, in which case the caller's
// pointer must not be used again.
bool TZqRTFDataBlockEd::MergeText(TObject* SenderForCallBack,
                                  const TZqMailMergeGetTextEvent& CallBack, bool Readonly,
                                  const UnicodeString& FieldName, const UnicodeString& FieldCommand,
                                  TParagraph* StartPar, TParagraph* LastPar,
                                  const TZqMMInsertTextContentsClass& ContentsClass,
                                  TZqTextObjType MergeObjType, const TZqMergeTextOptions& Options) {
  auto* doc = dynamic_cast<TZqRTFDataCollection*>(RTFData());
  if (doc == nullptr) throw EInvalidCast(u"Invalid class typecast");
  _MergeDeletedDestPar = false;
  TQuorvexBasicEnviroment* env = RTFProps() != nullptr ? RTFProps()->Enviroment() : nullptr;
  const TZqEnviromentMailMergeGetTextEvent envEvent =
      env != nullptr ? env->FOnMailMergeGetText : TZqEnviromentMailMergeGetTextEvent();
  // Without anyone to ask, or in an empty block, the walk is skipped before any contents object is
  // created.
  if ((!envEvent && !CallBack) || Empty()) return false;

  std::unique_ptr<TZqMMInsertTextContents> contents =
      ContentsClass ? ContentsClass(doc) : std::make_unique<TZqMMInsertTextContents>(doc);
  if (!contents) return false;
  contents->FDataBlock = this;
  TZqRTFDataCursor* cursor = doc->Cursor();
  cursor->HideSelection();
  TZqMergeWalk walk(this, doc, contents.get());

  TParagraph* par = StartPar != nullptr ? StartPar : FirstPar();
  // The paragraph the walk does not reach any more (nil: the block's end).
  // A single paragraph with children is walked with its whole subtree.
  TParagraph* stop = nullptr;
  if (StartPar != nullptr && StartPar == LastPar && StartPar->HasChildren()) {
    stop = AfterSubtree(StartPar);
  } else if (LastPar != nullptr) {
    stop = LastPar->Next();
  }

  auto ask = [&](const UnicodeString& inspname) {
    // The environment is asked first, and the callback then sees its answer in the same contents
    // and may override it.
    if (envEvent) envEvent(SenderForCallBack, inspname, contents.get());
    if (CallBack) CallBack(SenderForCallBack, inspname, contents.get());
  };

  bool changed = false;
  int32_t pos = 0;
  while (par != nullptr && par != stop) {
    // A paragraph without objects cannot hold a field, so it is left at once instead of being
    // searched character by character.
    if (pos >= par->CharCount || par->ObjectTableCount() == 0) {
      par = par->Next();
      pos = 0;
      continue;
    }
    TZqTextObj* obj = par->GetObjectRef(pos);
    if (!IsFieldStart(obj, MergeObjType, Options, FieldName, FieldCommand)) {
      ++pos;
      continue;
    }

    // 1. The field's present state.
    contents->Clear();
    // The index of the opening object's character is the look that inserted text gets. The content
    // is compared with it below, and FOldIsPlain turns false at the first character that differs.
    contents->FFirstCharAttr = par->GetCharAttr(pos) & kAttrIndexMask;
    contents->FMergeAttr->SetCharAttr(contents->FFirstCharAttr);
    contents->FOldIsPlain = true;
    contents->FMergeParPos = pos;
    const intptr_t tag = obj->Tag();
    TParagraph* endPar = par;
    int32_t endPos = pos;
    bool found = false;
    // The search runs on to the end of the block and not just to stop, because a field may close
    // behind the last paragraph of the walk.
    while (StepForward(endPar, endPos)) {
      TZqTextObj* inner = endPar->GetObjectRef(endPos);
      if (inner == nullptr) {
        if ((endPar->GetCharAttr(endPos) & kAttrIndexMask) != contents->FFirstCharAttr) {
          contents->FOldIsPlain = false;
        }
        continue;
      }
      if (IsPartner(inner, MergeObjType, tag)) {
        found = true;
        break;
      }
      // The first object inside is taken, but one that carries an embedded object replaces it:
      // with a text object, picture A and picture B in the field, picture B is the current one.
      if (contents->FCurrentTxtObject == nullptr || inner->ObjRef() != nullptr) {
        contents->FCurrentTxtObject = inner;
        contents->FCurrentObject = inner->ObjRef();
      }
    }
    if (!found) {
      // An opening object without partner is no field.
      contents->FCurrentTxtObject = nullptr;
      contents->FCurrentObject = nullptr;
      ++pos;
      continue;
    }

    // 2. Select the content, lock the cursor and fill the contents.
    TCursorLock cursorLock(cursor);
    if (cursor->RTFData() != this) cursor->SetRTFData(this);
    cursor->HideSelection();
    // Both tags stay outside the selection: with the opening object at 4 and the closing one at 9,
    // it runs from 5 up to 9. Deleting the content therefore leaves the pair intact.
    cursor->SpeedSelectFromTo(par, pos + 1, endPar, endPos);
    PlaceCursor(cursor, par, pos + 1);
    cursorLock.Lock();
    contents->FStartInspObject = obj;
    contents->FEndInspObject = endPar->GetObjectRef(endPos);
    contents->SetName(obj->Name());
    contents->FCommand = obj->Source();
    contents->Hyperlink.clear();
    contents->HyperlinkName.clear();
    contents->FIsNull = zqFieldDefault;
    contents->FReplaceMode = zqconNoChange;
    contents->FMergePar = par;
    contents->FFormat = obj->IParam();
    contents->FModified = false;
    contents->FReadonly = Readonly;

    bool passed = true;
    {
      // The lock covers the questions only; it ends with this block, before the replacement
      // changes the text.
      TEmbeddedTextLock textLock(obj);
      // 3. Conditions: each asks the application for its own field.
      for (const TMergeCondition& condition : ConditionsOf(obj)) {
        contents->SetName(condition.Name);
        contents->FReplaceMode = zqconNoChange;
        // Unknown is the starting state here, unlike for the field itself, so that a condition on
        // a name nobody answers can be told from one that was answered.
        contents->FIsNull = zqFieldIsUnknown;
        ask(condition.Name);
        // All conditions have to pass; the first failure ends the questions.
        if (!CheckMergeCondition(condition.Value, condition.IsEqual, contents.get())) {
          passed = false;
          break;
        }
      }
      // The field's own question starts from a clean value: what was
      // answered for a condition does not go into the field.
      contents->ReleaseObj();
      contents->SetName(obj->Name());
      contents->FReplaceMode = zqconNoChange;
      contents->FIsNull = zqFieldDefault;
      contents->FStringValue.clear();
      contents->FWideStringValue.clear();
      contents->FStream.reset();
      contents->FModified = false;

      // 4. The field itself.
      contents->FReadonly = Readonly;
      if (contents->FCurrentTxtObject != nullptr && contents->FCurrentTxtObject->IsFORMCHECKBOX()) {
        contents->Options.Include(mmHandleFORMCHECKBOX);
      }
      // The field is asked for even after a failed condition, which only blocks the replacement
      // below.
      if (!doc->RTFEngineParams.AbortMerge) ask(obj->Name());
    }
    if (doc->RTFEngineParams.AbortMerge) {
      cursor->HideSelection();
      // The result covers the fields finished earlier. The current field keeps its content, and
      // the cursor lock is removed by its destructor.
      return changed;
    }

    // 5. Replacement between the two calls of the command handler.
    contents->FMergePar = nullptr;
    // Read after the question, so a handler can protect a single field by making the contents
    // read-only.
    const bool merging = !contents->FReadonly && passed;
    bool fieldChanged = false;
    if (merging) {
      // The hook runs once before the replacement, with false, and once after it, with true.
      // Either call can report a change of its own, even when Replace did nothing.
      if (MergeFieldCommandHook != nullptr &&
          MergeFieldCommandHook(this, false, contents.get(), cursor)) {
        fieldChanged = true;
      }
      if (walk.Replace(par)) fieldChanged = true;
      if (MergeFieldCommandHook != nullptr &&
          MergeFieldCommandHook(this, true, contents.get(), cursor)) {
        fieldChanged = true;
      }
    }
    changed = changed || fieldChanged;
    cursor->HideSelection();
    cursorLock.Release();

    // 6. Go on behind the field, deleting its objects when asked to.
    TParagraph* at = cursor->active_paragraph;
    int32_t atPos = cursor->active_posinpar;
    // The cursor normally stands behind the new content. If it has no paragraph or has left this
    // block, the walk resumes right behind the opening object instead.
    if (at == nullptr || at->RTFDataBlock() != this) {
      at = par;
      atPos = pos + 1;
    }
    // Only the two tags are deleted; the merged content between them stays in the text as ordinary
    // content.
    const bool deleteField = merging && contents->Options.Contains(mmDeleteThisField);
    if (deleteField) {
      TParagraph* openPar = obj->ParentPar();
      // The position is looked up again, because the replacement and the hook may have moved the
      // object since pos was taken.
      const int32_t openPos = openPar != nullptr ? openPar->PositionOfObject(obj) : -1;
      if (openPos >= 0) {
        openPar->DeleteChar(openPos);
        // Deleting the tag moves what follows down by one: with the tag at 4, a position of 9
        // becomes 8.
        if (at == openPar && atPos > openPos) --atPos;
        // A standard paragraph left with nothing in it is removed, provided another one follows.
        // Tables and paragraphs with children are kept.
        if (openPar->CharCount == 0 && !openPar->prop.Contains(paprIsTable) &&
            !openPar->HasChildren() && openPar->ParagraphType() == zqIsSTDPar) {
          TParagraph* next = openPar->Next();
          if (next != nullptr) {
            // The page break moves to the next paragraph, or it would vanish with this one. Every
            // pointer held on the paragraph, that is stop, the cursor, at and par, is moved on
            // before the deletion.
            if (openPar->prop.Contains(paprNewPage)) next->prop.Include(paprNewPage);
            if (openPar == StartPar) _MergeDeletedDestPar = true;
            if (openPar == stop) stop = next;
            if (cursor->active_paragraph == openPar) PlaceCursor(cursor, next, 0);
            if (at == openPar) {
              at = next;
              atPos = 0;
            }
            if (par == openPar) par = next;
            openPar->DeleteParagraph();
          }
        }
      }
    }
    // Forward to the closing partner, which may lie past the walk's end.
    TParagraph* q = at;
    int32_t qpos = atPos;
    bool atPartner = false;
    bool pastStop = q == stop;
    while (q != nullptr) {
      // Paragraphs passed on the way to the closing tag are marked for a new layout, but only when
      // this field changed.
      if (fieldChanged) {
        q->prop.Include(paprMustInit);
        q->prop.Include(paprMustReformat);
      }
      if (qpos < q->CharCount) {
        if (IsPartner(q->GetObjectRef(qpos), MergeObjType, tag)) {
          atPartner = true;
          break;
        }
        ++qpos;
        continue;
      }
      q = q->Next();
      qpos = 0;
      if (q != nullptr && q == stop) pastStop = true;
    }
    if (!atPartner) {
      // With no closing tag ahead, the walk goes on from the place behind the content, so the
      // fields that follow are still visited.
      par = at;
      pos = atPos;
      continue;
    }
    // The closing tag lies in or behind the stop paragraph. Without a new limit behind it, the
    // walk would already be past stop, never meet it and run to the end of the block.
    if (pastStop) stop = q->Next();
    if (!deleteField) {
      par = q;
      // Going on behind the closing tag means that objects inside the content, old or just
      // inserted, are not taken as fields of their own.
      pos = qpos + 1;
      continue;
    }
    q->DeleteChar(qpos);
    par = q;
    // After the deletion the next character sits at qpos, so nothing is added here.
    pos = qpos;
    TParagraph* prev = q->prev();
    if (q->CharCount == 0 && !q->prop.Contains(paprIsTable) && !q->HasChildren() &&
        q->ParagraphType() == zqIsSTDPar && prev != nullptr && prev->RTFDataBlock() == this) {
      if (q == StartPar) _MergeDeletedDestPar = true;
      if (q == stop) stop = q->Next();
      if (cursor->active_paragraph == q) PlaceCursor(cursor, prev, prev->CharCount);
      q->DeleteParagraph();
      par = prev;
      // The end of the previous paragraph is a finished position, so the loop's next turn moves on
      // to whatever followed the deleted paragraph.
      pos = prev->CharCount;
    }
  }
  return changed;
}

void TZqRTFDataBlockEd::DoMergeAfterLoadText(TZqRTFDataCollectionBase* RTFData, TStream* Stream,
                                             TZqCustomTextReader* Reader, bool OnlyBodyText,
                                             TZqRTFDataBlock*& LoadedText) {
  (void)RTFData;
  (void)Stream;
  (void)OnlyBodyText;
  // The contents travel with the reader as its parameter object. Another kind of object, or no
  // reader, leaves the loaded text as it is.
  auto* contents =
      dynamic_cast<TZqMMInsertTextContents*>(Reader != nullptr ? Reader->FParamObj : nullptr);
  if (contents == nullptr || LoadedText == nullptr) return;
  TParagraph* target = contents->MergePar();
  TParagraph* source = LoadedText->_FFirstPar();
  if (target == nullptr || source == nullptr) return;
  const TZqMailMergeContinueOptions& options = contents->Options;
  const bool borders = options.Contains(mmUseFirst_AlsoBorders);
  auto takeTabsAndStyle = [&] {
    if (!options.Contains(mmDontUseLoadedParTabs)) target->TabstopAssign(source);
    if (!options.Contains(mmDontUseLoadedParStyle) && source->BaseStyleNr() != 0) {
      target->ASetBaseStyle(source->BaseStyleNr());
    }
  };

  if (options.Contains(mmUseFirstLoadedParProps)) {
    if (borders) {
      target->ACopy(source, 1, ZqAT_ParKeepN);
    } else {
      // The target's own values in the range are deleted before the merge, so those the source
      // lacks do not stay behind.
      target->ADelAllFromTo(1, 59);
      target->AMerge(source, true, 1, 59);
    }
    takeTabsAndStyle();
  } else if (options.Contains(mmUseFirstLoadedParPropsAuto)) {
    // Only a paragraph that holds nothing but blanks before the field.
    const int32_t upTo = std::min(contents->MergeParPos(), target->CharCount - 1);
    bool blank = true;
    for (int32_t i = 0; i < upTo; ++i) {
      if (target->CharItem[i] >= 33) {
        blank = false;
        break;
      }
    }
    if (blank) {
      if (!options.Contains(mmDontUseLoadedParTabs)) target->TabstopAssign(source);
      // A target with borders of its own keeps them unless the option asks for the loaded ones;
      // the narrower range in the other branch serves that.
      if (borders || !target->AHasAttrib(ZqAT_BorderFlags)) {
        target->ADelAllFromTo(1, ZqAT_ParKeepN);
        target->AMerge(source, true, 1, ZqAT_ParKeepN);
      } else {
        target->ADelAllFromTo(1, 59);
        target->AMerge(source, true, 1, 59);
        int32_t value = 0;
        if (source->AGet(ZqAT_ParKeep, value)) target->ASet(ZqAT_ParKeep, 1);
        if (source->AGet(ZqAT_ParKeepN, value)) target->ASet(ZqAT_ParKeepN, 1);
      }
      if (!options.Contains(mmDontUseLoadedParStyle) && source->BaseStyleNr() != 0) {
        target->ASetBaseStyle(source->BaseStyleNr());
      }
    }
  }

  const bool parAttr = options.Contains(mmIgnoreNewParAttr);
  const bool charAttr = options.Contains(mmIgnoreNewCharAttr);
  if (!parAttr && !charAttr) return;
  // Paragraph attributes alone give the range 17 to 59, character attributes alone 1 to 17, and
  // both together 1 to 59.
  const int32_t from = parAttr && !charAttr ? 17 : 1;
  const int32_t to = charAttr && !parAttr ? 17 : 59;
  for (TParagraph* p = source; p != nullptr; p = p->Next()) {
    if (p->ParagraphType() != zqIsSTDPar) continue;
    p->ADelAllFromTo(from, to);
    // The loaded paragraph takes the target's values as they stand now, including any that the
    // first loaded paragraph has just given it.
    p->AMerge(target, true, from, to);
    if (options.Contains(mmDontUseLoadedParStyle)) p->ASetBaseStyle(target->BaseStyleNr());
    if (charAttr) {
      for (int32_t i = 0; i < p->CharCount; ++i) {
        // Each loaded character gets the field's index and keeps its own upper 8 bits.
        p->SetCharAttr(i, (p->GetCharAttr(i) & ~kAttrIndexMask) | contents->FFirstCharAttr);
      }
    }
  }
}
