// The merge of one text block: walks the block's merge fields, asks the
// application for each through the contents record and puts the answer
// between the field's tags.
#include "source/engine/ZqRTFEngineMerge.h"

#include "platform/rtl/strutils.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

// ============================================================ the contents

TZqMMInsertTextContents::TZqMMInsertTextContents(TZqRTFDataCollectionBase* aDataCollection)
    : TComponent(nullptr), FDataCollection(aDataCollection) {}

TZqMMInsertTextContents::~TZqMMInsertTextContents() { TZqMMInsertTextContents::Clear(); }

void TZqMMInsertTextContents::Clear() {
  FReplaceMode = zqconNoChange;
  FStringValue.clear();
  FWideStringValue.clear();
  FName.clear();
  FCommand.clear();
  FDisplayName.clear();
  FMergePar = nullptr;
  FStartInspObject = nullptr;
  FEndInspObject = nullptr;
  FFormat = 0;
}

TZqTextObjType TZqMMInsertTextContents::ObjType() const {
  return FStartInspObject != nullptr ? FStartInspObject->ObjType() : static_cast<TZqTextObjType>(0);
}

void TZqMMInsertTextContents::SetObjType(TZqTextObjType value) {
  if (FStartInspObject != nullptr) FStartInspObject->_SetObjType(value);
  if (FEndInspObject != nullptr) FEndInspObject->_SetObjType(value);
}

AnsiString TZqMMInsertTextContents::StringValue() const {
  UnicodeString wide;
  if (FReplaceMode == zqconStringValue) return FStringValue;
  wide = FReplaceMode == zqconWideStringValue ? FWideStringValue : OldText();
  AnsiString result;
  result.reserve(wide.size());
  for (const char16_t ch : wide) result.push_back(ch < 256 ? static_cast<char>(ch) : '?');
  return result;
}

void TZqMMInsertTextContents::SetStringValue(const AnsiString& value) {
  FStringValue = value;
  FReplaceMode = zqconStringValue;
  FModified = true;
}

UnicodeString TZqMMInsertTextContents::WideStringValue() const {
  if (FReplaceMode == zqconStringValue) {
    UnicodeString result;
    result.reserve(FStringValue.size());
    for (const char ch : FStringValue) result.push_back(static_cast<unsigned char>(ch));
    return result;
  }
  if (FReplaceMode == zqconWideStringValue) return FWideStringValue;
  return OldText();
}

void TZqMMInsertTextContents::SetWideStringValue(const UnicodeString& value) {
  FWideStringValue = value;
  FReplaceMode = zqconWideStringValue;
  FModified = true;
}

UnicodeString TZqMMInsertTextContents::OldText() const {
  return FStartInspObject != nullptr ? FStartInspObject->EmbeddedText() : UnicodeString();
}

void TZqMMInsertTextContents::SetName(const UnicodeString& value) { FName = TrimRight(value); }

UnicodeString TZqMMInsertTextContents::FieldnamePart() const {
  const size_t dot = FName.find(u'.');
  return UpperCase(dot == UnicodeString::npos ? FName : FName.substr(dot + 1));
}

UnicodeString TZqMMInsertTextContents::DatasetnamePart() const {
  const size_t dot = FName.find(u'.');
  return dot == UnicodeString::npos ? UnicodeString() : UpperCase(FName.substr(0, dot));
}

bool TZqMMInsertTextContents::DatasetIs(const UnicodeString& aName) const {
  const size_t dot = FName.find(u'.');
  const UnicodeString part = dot == UnicodeString::npos ? UnicodeString() : FName.substr(0, dot);
  return SameText(aName, part);
}

char16_t TZqMMInsertTextContents::c() const {
  if (FStartInspObject != nullptr && FStartInspObject->Params().size() == 1) {
    return FStartInspObject->Params()[0];
  }
  return u'\u00AB';
}

void TZqMMInsertTextContents::Abort() {
  if (FDataCollection != nullptr) FDataCollection->RTFEngineParams.AbortMerge = true;
}

// ================================================================ the walk

namespace {

// The text that replaces the field's content, false when it stays.
bool ReplacementText(const TZqMMInsertTextContents& contents, UnicodeString& text) {
  if (contents.Readonly() || contents.IsNull() == zqFieldIsNull) return false;
  switch (contents.ReplaceMode()) {
    case zqconStringValue:
    case zqconWideStringValue:
      text = contents.WideStringValue();
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TZqRTFDataBlockEd::MergeText(TObject* SenderForCallBack,
                                  const TZqMailMergeGetTextEvent& CallBack, bool Readonly,
                                  const UnicodeString& FieldName, const UnicodeString& FieldCommand,
                                  TParagraph* StartPar, TParagraph* LastPar,
                                  const TZqMMInsertTextContentsClass& ContentsClass,
                                  TZqTextObjType MergeObjType, const TZqMergeTextOptions& Options) {
  TZqRTFDataCollectionBase* doc = RTFData();
  _MergeDeletedDestPar = false;
  TQuorvexBasicEnviroment* env = RTFProps() != nullptr ? RTFProps()->Enviroment() : nullptr;
  const bool envAssigned = env != nullptr && static_cast<bool>(env->FOnMailMergeGetText);
  if ((!envAssigned && !CallBack) || Empty() || doc == nullptr) return false;

  std::unique_ptr<TZqMMInsertTextContents> contents =
      ContentsClass ? ContentsClass(doc) : std::make_unique<TZqMMInsertTextContents>(doc);
  if (!contents) return false;
  contents->FDataBlock = this;
  if (doc->Cursor() != nullptr) doc->Cursor()->HideSelection();

  TParagraph* par = StartPar != nullptr ? StartPar : FirstPar();
  // A single paragraph with children: the walk covers its whole subtree.
  TParagraph* last = LastPar;
  if (StartPar != nullptr && StartPar == LastPar && StartPar->HasChildren()) {
    last = StartPar->LastInnerChild();
  }

  bool changed = false;
  for (; par != nullptr; par = par->Next()) {
    for (int32_t pos = 0; pos < par->CharCount; ++pos) {
      TZqTextObj* obj = par->GetObjectRef(pos);
      if (obj == nullptr || obj->ObjType() != MergeObjType || !obj->IsStartTag()) continue;
      if (Options.Contains(zqrequireMergeFlag) && !obj->Mode().Contains(zqobjUseForMailmerge)) {
        continue;
      }
      if (!FieldName.empty() && !obj->CompareName(FieldName)) continue;
      if (!FieldCommand.empty() && !obj->CompareSource(FieldCommand)) continue;
      int32_t endPos = 0;
      TParagraph* endPar = obj->GetEndTag(nullptr, endPos);
      if (endPar == nullptr) continue;  // no partner in the block: skipped

      contents->Clear();
      contents->FMergeParPos = pos;
      contents->FStartInspObject = obj;
      contents->FEndInspObject = endPar->GetObjectRef(endPos);
      contents->SetName(obj->Name());
      contents->FCommand = obj->Source();
      contents->FIsNull = zqFieldDefault;
      contents->FMergePar = par;
      contents->FFormat = obj->IParam();
      contents->FReadonly = Readonly;
      contents->FModified = false;

      const UnicodeString inspname = obj->Name();
      TZqTextObjModes locked = obj->Mode();
      locked.Include(zqobjLockEmbeddedText);
      obj->SetMode(locked);
      auto unlock = [&] {
        TZqTextObjModes mode = obj->Mode();
        mode.Exclude(zqobjLockEmbeddedText);
        obj->SetMode(mode);
      };
      try {
        if (envAssigned) {
          // The environment's handler answers with the text alone.
          const UnicodeString before = contents->WideStringValue();
          UnicodeString text = before;
          env->FOnMailMergeGetText(SenderForCallBack, inspname, text);
          if (text != before) contents->SetWideStringValue(text);
        }
        if (CallBack) CallBack(SenderForCallBack, inspname, contents.get());
      } catch (...) {
        unlock();
        throw;
      }
      unlock();
      contents->FMergePar = nullptr;
      if (doc->RTFEngineParams.AbortMerge) return changed;

      if (UnicodeString text; ReplacementText(*contents, text)) {
        obj->SetEmbeddedText(text);
        changed = true;
      }
    }
    if (par == last) break;
  }
  return changed;
}
