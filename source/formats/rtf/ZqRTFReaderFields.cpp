// Fields, form fields, bookmarks and footnotes of the RTF reader: the
// instruction of a field decides which text objects (single, or opening
// and closing halves that share a tag) stand for it and whether its result
// stays text or becomes the object's parameters.
#include <algorithm>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/common/ZqFieldCodes.h"
#include "source/formats/common/ZqLinkedPictures.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == 9 || c == 10 || c == 13; }

// The words of an instruction: blanks separate them, double quotes keep
// blanks inside one word (the quotes stay).
std::vector<UnicodeString> Words(const UnicodeString& text) {
  std::vector<UnicodeString> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    const size_t start = i;
    if (text[i] == u'"') {
      const size_t close = text.find(u'"', i + 1);
      i = close == UnicodeString::npos ? text.size() : close + 1;
    } else {
      while (i < text.size() && !IsBlank(text[i])) ++i;
    }
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

UnicodeString Dequote(UnicodeString text) {
  text = Trim(text);
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
    text = text.substr(1, text.size() - 2);
  } else if (!text.empty() && text.front() == u'"') {
    text.erase(0, 1);
  }
  return text;
}

// The first word of an instruction and the trimmed rest after it. The
// field word ends at a blank, and also where a quoted argument or a switch
// follows it without one ("HYPERLINK\"url\"", "PAGE\\* MERGEFORMAT").
void SplitInstruction(const UnicodeString& text, UnicodeString& first, UnicodeString& rest) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const size_t start = i;
  while (i < text.size() && !IsBlank(text[i]) &&
         (i == start || (text[i] != u'"' && text[i] != u'\\'))) {
    ++i;
  }
  first = text.substr(start, i - start);
  rest = Trim(text.substr(i));
}

UnicodeString Upper(const UnicodeString& text) { return UpperCase(std::u16string_view(text)); }

// What follows the first word (quoted or not) of a text, trimmed: the
// source of a merge field after its name.
UnicodeString AfterFirstWord(const UnicodeString& text) {
  const std::vector<UnicodeString> words = Words(text);
  if (words.empty()) return UnicodeString();
  const size_t at = text.find(words.front());
  return at == UnicodeString::npos ? UnicodeString() : Trim(text.substr(at + words.front().size()));
}

// The name of a merge field and the source that follows it. A name in
// quotation marks may hold blanks, and quotation marks and backslashes
// escaped by a backslash; a lone backslash stays as it is.
void MergeFieldNameAndSource(const UnicodeString& rest, UnicodeString& name,
                             UnicodeString& source) {
  name.clear();
  size_t i = 0;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  if (i < rest.size() && rest[i] == u'"') {
    for (++i; i < rest.size(); ++i) {
      if (rest[i] == u'"') {
        ++i;
        break;
      }
      if (rest[i] == u'\\' && i + 1 < rest.size() &&
          (rest[i + 1] == u'"' || rest[i + 1] == u'\\')) {
        ++i;
      }
      name += rest[i];
    }
  } else {
    while (i < rest.size() && !IsBlank(rest[i])) name += rest[i++];
  }
  source = Trim(rest.substr(i));
}

// Whether the object is still one of the paragraph's: paragraphs can be
// rebuilt between the two halves of a field, and a kept pointer must not
// be followed then.
bool HoldsObject(TParagraph* par, const TZqTextObj* obj) {
  if (par == nullptr || obj == nullptr) return false;
  // From the end: the object is nearly always among the last characters.
  for (int32_t i = par->CharCount - 1; i >= 0; --i) {
    if (par->IsCharObject(i) && par->GetObjectRef(i) == obj) return true;
  }
  return false;
}

}  // namespace

// ================================================================ helpers

TZqRTFFieldCollector* TZqRTFReader::NearestCollector() const {
  for (TZqRTFReaderStack* g = FStack; g != nullptr; g = g->FPrevious) {
    if (g->FFieldINST != nullptr) return g->FFieldINST.get();
  }
  return nullptr;
}

void TZqRTFReader::PrepareForObject() {
  FlushRun();
  FlushHeldText();
  PrepareParagraph();
  LeaveTableOrRow();
  FlushHeldText();
  // Bookmarks that waited while the reader stood on a table go in before
  // the object, where its text goes.
  if (!FDelayedTxtObj.empty()) FlushDelayedObjects();
}

TZqTextObj* TZqRTFReader::AppendPairHalf(TZqTextObjType type, const UnicodeString& name,
                                         bool closing, const UnicodeString& source, intptr_t tag) {
  TZqTextObj* obj = AppendTextObject(type, name, closing, true, source);
  if (obj == nullptr) return nullptr;
  if (tag != 0) {
    obj->SetTag(tag);
  } else {
    obj->NewTag();
  }
  return obj;
}

void TZqRTFReader::ApplyObjectFlags(TZqTextObj* obj, int32_t frame, int32_t mode) {
  if (obj == nullptr) return;
  if (frame != 0) {
    TZqTextObjFrames f = obj->Frame();
    if (frame & 1) f.Include(zqframeFine);
    if (frame & 2) f.Include(zqframe1pt);
    if (frame & 4) f.Include(zqframe2pt);
    if (frame & 8) f.Include(zqframeShadow);
    obj->SetFrame(f);
  }
  if (mode != 0) {
    TZqTextObjModes m = obj->Mode();
    static constexpr TZqTextObjMode kModes[8] = {
        zqobjObjectUnderText,   zqobjPositionAtRight,
        zqobjPositionAtCenter,  zqobjPositionInMargin,
        zqobjLockedPos,         zqobjSizingDisabled,
        zqobjSizingAspectRatio, zqobjReadSourceFromEmbeddedText};
    for (int bit = 0; bit < 8; ++bit) {
      if (mode & (1 << bit)) m.Include(kModes[bit]);
    }
    obj->SetMode(m);
  }
}

void TZqRTFReader::ApplyFieldParams(TZqTextObj* obj, bool alsoOpening) {
  if (obj != nullptr) {
    if (FFieldIParam != 0 && obj->IParam() == 0) obj->SetIParam(FFieldIParam);
    if (alsoOpening && FFieldIParam != 0) {
      if (TZqTextObj* opening = obj->StartTag()) {
        if (opening->IParam() == 0) opening->SetIParam(FFieldIParam);
      }
    }
    ApplyObjectFlags(obj, FFieldFrameParam, FFieldModeParam);
  }
  FFieldIParam = FFieldFrameParam = FFieldModeParam = 0;
  FCurrFieldName.clear();
  FCurrFieldText.clear();
  FCurrFieldFormat.clear();
}

// ================================================================ fields

void TZqRTFReader::StartField(int32_t Value) {
  if (FStack->FFieldINST != nullptr) {
    // Two fields in one group: the first one ends where the second
    // begins (its opening half must not stay alone), and the second is
    // read with a fresh collector.
    Problem(u"Fields are nested on same level");
    if (FStringBuilder == FStack->FFieldINST.get()) FStringBuilder = nullptr;
    EndField(FStack);
  }
  FCurrFieldName.clear();
  FCurrentString.clear();
  FStack->FFieldINST = std::make_unique<TZqRTFFieldCollector>();
  FStack->FFieldINST->FieldType = Value == 2 ? 2 : 1;
  FStack->InField = true;
}

void TZqRTFReader::EndInstruction(TZqRTFReaderStack* ending) {
  TZqRTFFieldCollector* own = ending->FFieldINST.get();
  TZqRTFFieldCollector* c = own != nullptr ? own : FStringBuilder;
  if (c == nullptr) return;
  UnicodeString first, rest;
  SplitInstruction(c->Instruction, first, rest);
  const UnicodeString word = Upper(first);
  const bool outerOwns = ending->FPrevious != nullptr && ending->FPrevious->FFieldINST.get() == c;
  if (word == u"MERGEFIELD" && (own != nullptr || outerOwns)) {
    FWaitForInsertPoint = true;
    return;
  }
  if (own != nullptr) {
    // \field and its instruction in one group: nothing but the object.
    PrepareForObject();
    AppendTextObject(zqobjTextObject, first, false, false, rest);
    return;
  }
  if (FOptReadQVX4Fields && !outerOwns && !first.empty()) {
    PrepareForObject();
    TZqTextObj* opening = AppendPairHalf(zqobjMergeField, first, false, c->Instruction, 0);
    AppendWideString(c->Instruction);
    if (opening != nullptr)
      AppendPairHalf(zqobjMergeField, first, true, c->Instruction, opening->Tag());
  }
}

bool TZqRTFReader::ServeInsertPoint(int32_t c) {
  if (FStack->FDestination != rdsField) return false;
  TZqRTFFieldCollector* col = NearestCollector();
  if (col == nullptr || col->Tag != 0) return false;
  UnicodeString first, rest;
  SplitInstruction(col->Instruction, first, rest);
  // Only a merge field's own text opens it; a field nested in it without
  // a word of its own would never close what opened here.
  if (Upper(first) != u"MERGEFIELD") return false;
  FWaitForInsertPoint = false;
  UnicodeString name, source;
  MergeFieldNameAndSource(rest, name, source);
  if (!HoldsObject(FCurrentParagraph, FLastOldInsertPoint)) FLastOldInsertPoint = nullptr;
  if (FLastOldInsertPoint != nullptr && FLastOldInsertPoint->Name() == name) {
    TZqTextObjModes m = FLastOldInsertPoint->Mode();
    m.Include(zqobjWithinEditable);
    FLastOldInsertPoint->SetMode(m);
    FLastOldInsertPoint = nullptr;
    FIgnoreNextField = true;
    return true;
  }
  if (FOptNoMergeFields) return false;
  PrepareForObject();
  TZqTextObj* obj = AppendPairHalf(zqobjMergeField, name, false, source, 0);
  if (obj == nullptr) return false;
  obj->SetParams(UnicodeString(1, static_cast<char16_t>(c)));
  col->Tag = obj->Tag();
  col->OpenedIn = FCurrentParagraph;
  col->OpenedBlock = FWorkRTFData;
  col->OpeningName = obj->Name();
  col->Source = source;
  FLastOldInsertPoint = obj;
  return true;
}

void TZqRTFReader::StartFieldResult() {
  TZqRTFFieldCollector* c = NearestCollector();
  FWaitForInsertPoint = false;
  UnicodeString first, rest;
  SplitInstruction(c->Instruction, first, rest);
  const UnicodeString word = Upper(first);
  const std::vector<UnicodeString> words = Words(rest);
  const UnicodeString next = words.empty() ? UnicodeString() : Dequote(words.front());
  const bool hiEdit = FOptHiEditFields && FWrittenByGenerator.empty();
  TZqRDS d = rdsNorm;
  auto opening = [&](TZqTextObjType type, const UnicodeString& name, const UnicodeString& source,
                     const UnicodeString& params, bool editable) {
    PrepareForObject();
    TZqTextObj* obj = AppendPairHalf(type, name, false, source, 0);
    if (obj == nullptr) return static_cast<TZqTextObj*>(nullptr);
    obj->SetParams(params);
    if (editable) {
      TZqTextObjModes m = obj->Mode();
      m.Include(zqobjWithinEditable);
      obj->SetMode(m);
    }
    c->Tag = obj->Tag();
    c->OpenedIn = FCurrentParagraph;
    c->OpenedBlock = FWorkRTFData;
    c->OpeningName = name;
    c->Source = source;
    return obj;
  };
  if (word == u"PAGE" || word == u"NEXTPAGE" || word == u"PRIORPAGE" || word == u"PARNUM" ||
      word == u"NUMPAGES" || word == u"DATE" || word == u"TIME" || word == u"SYMBOL") {
    d = rdsFldrSlt;
  } else if (word == u"PAGEREF") {
    FCurrentString.clear();
    d = rdsFldrSlt;
  } else if (word == u"HYPERLINK") {
    // The address is the first parameter, or the one after a switch such
    // as \l (a place in this document).
    int32_t cparam = 0;
    UnicodeString address;
    size_t i = 0;
    if (i < words.size() && words[i].size() == 2 && words[i][0] == u'\\') {
      cparam = words[i][1] + 1000;
      ++i;
    }
    if (i < words.size()) address = Dequote(words[i]);
    PrepareForObject();
    if (TZqTextObj* obj = AppendPairHalf(zqobjHyperlink, FCurrFieldName, false, address, 0)) {
      obj->SetCParam(cparam);
      c->Tag = obj->Tag();
      c->OpenedIn = FCurrentParagraph;
      c->OpenedBlock = FWorkRTFData;
      c->OpeningName = FCurrFieldName;
      c->Source = address;
      c->CParam = cparam;
    }
    d = rdsNorm;
  } else if (hiEdit) {
    if (!FOptNoMergeFields) {
      opening(zqobjMergeField, c->Instruction, rest, FCurrentString, false);
      c->OpenedHiEdit = true;
    }
    d = rdsNorm;
  } else if (word == u"MERGEFIELD") {
    if (!FOptNoMergeFields) {
      UnicodeString name, source;
      MergeFieldNameAndSource(rest, name, source);
      opening(zqobjMergeField, name, source, FCurrentString, c->FieldType == 2);
    }
    d = rdsNorm;
  } else if (word == u"FORMTEXT") {
    if (!FOptNoMergeFields) {
      c->FieldType = 2;
      const UnicodeString name = FCurrFieldName.empty() ? next : FCurrFieldName;
      const UnicodeString params = FCurrFieldText.empty() ? FCurrentString : FCurrFieldText;
      opening(zqobjMergeField, name, AfterFirstWord(rest), params, true);
      FCurrFieldName.clear();
      FCurrFieldText.clear();
      FCurrFieldFormat.clear();
    }
    d = rdsNorm;
  } else if (word == u"TOC") {
    if (!FOptNoMergeFields) {
      opening(zqobjMergeField, u"__TOC__", TOCSourceOf(rest), UnicodeString(), false);
    }
    d = rdsNorm;
  } else if (word == u"INCLUDEPICTURE") {
    PrepareForObject();
    d = rdsFldrSlt;
    if (TZqTextObj* obj = AppendIncludedPicture(rest)) {
      if (obj->ObjRefRaw() != nullptr || FCurrentParagraph == nullptr) {
        c->FToObject = obj;
      } else {
        // Not loaded (not beside the file, or pasted): the picture the
        // result holds is the image, and keeps the included name.
        c->PictureFromResult = true;
        c->IncludedSource = obj->Source();
        c->IncludedSwitches = rest;
        FPictureName = obj->Name();
        FPictureSource = c->IncludedSource;
        FCurrentParagraph->DeleteChar(FCurrentParagraph->CharCount - 1);
        d = rdsNorm;
      }
    }
    FCurrentString.clear();
  } else if (!first.empty()) {
    PrepareForObject();
    c->FToObject = AppendTextObject(zqobjTextObject, first, false, false, rest);
    FCurrentString.clear();
    d = rdsFldrSlt;
  }
  FStack->FDestination = d;
}

void TZqRTFReader::EndField(TZqRTFReaderStack* ending) {
  FWaitForInsertPoint = false;
  TZqRTFFieldCollector* c = ending->FFieldINST.get();
  if (c == nullptr) return;
  const UnicodeString collected = FCurrentString;
  FCurrentString.clear();
  if (c->FToObject != nullptr) {
    if (HoldsObject(FCurrentParagraph, c->FToObject)) c->FToObject->SetParams(collected);
    ApplyFieldParams(c->FToObject, false);
    return;
  }
  if (c->PictureFromResult) {
    TZqTextObj* made = nullptr;
    if (FPictureSource == c->IncludedSource && !c->IncludedSource.empty()) {
      // The result held no picture: the image keeps its source without data.
      PrepareForObject();
      made = AppendTextObject(zqobjImage, FPictureName, false, false, c->IncludedSource);
      if (made != nullptr) {
        ApplyIncludePictureSwitches(made, c->IncludedSwitches);
        ZqKeepMissingPicture(made, UnicodeString());
      }
    }
    FPictureName.clear();
    FPictureSource.clear();
    ApplyFieldParams(made, false);
    return;
  }
  UnicodeString first, rest;
  SplitInstruction(c->Instruction, first, rest);
  const UnicodeString word = Upper(first);
  // Links open as links in this mode too, and so they close. A generator
  // named after the field opened changes nothing for it.
  const bool hiEdit = c->OpenedHiEdit || (FOptHiEditFields && FWrittenByGenerator.empty());
  if (hiEdit && c->Tag != 0 && word != u"HYPERLINK") {
    ApplyFieldParams(AppendFieldClose(c, zqobjMergeField, c->OpeningName, c->Source), true);
    return;
  }
  TZqTextObj* made = nullptr;
  if (word == u"PAGE" || word == u"NEXTPAGE" || word == u"PRIORPAGE" || word == u"PARNUM" ||
      word == u"NUMPAGES" || word == u"DATE" || word == u"TIME") {
    PrepareForObject();
    made = AppendTextObject(zqobjTextObject, word, false, false, rest);
    if (made != nullptr) made->SetParams(collected);
  } else if (word == u"SYMBOL") {
    PrepareForObject();
    made = AppendTextObject(zqobjTextObject, u"SYMBOL", false, false, rest);
  } else if (word == u"FORMCHECKBOX") {
    PrepareForObject();
    made = AppendTextObject(zqobjTextObject, u"FORMCHECKBOX", false, false, u"\u00E0");
  } else if (word == u"HYPERLINK") {
    if (!c->Instruction.empty() && c->Tag != 0) {
      made = AppendFieldClose(c, zqobjHyperlink, c->OpeningName, c->Source);
      if (made != nullptr) made->SetCParam(c->CParam);
    }
  } else if (word == u"TOC") {
    const UnicodeString source = TOCSourceOf(rest);
    if (c->Tag != 0 && !FOptNoMergeFields) {
      made = AppendFieldClose(c, zqobjMergeField, u"__TOC__", source);
    }
  } else if (word == u"PAGEREF") {
    UnicodeString target = rest;
    const size_t slash = target.find(u'\\');
    if (slash != UnicodeString::npos) target = target.substr(0, slash);
    PrepareForObject();
    made = AppendTextObject(zqobjReference, Dequote(target), false, false, collected);
  } else if (word == u"MERGEFIELD" || word == u"FORMTEXT") {
    // The second half of a field written as its name twice adds nothing,
    // unless its result opened a field of its own, which closes here.
    const bool secondHalf = FIgnoreNextField && c->Tag == 0;
    FIgnoreNextField = false;
    if (!secondHalf) {
      const bool form = c->FieldType == 2 || word == u"FORMTEXT";
      UnicodeString name, source;
      if (c->Tag != 0) {
        name = c->OpeningName;
        source = c->Source;
      } else {
        MergeFieldNameAndSource(rest, name, source);
      }
      PrepareForObject();
      if (c->Tag == 0 && !FOptNoMergeFields) {
        if (TZqTextObj* open = AppendPairHalf(zqobjMergeField, name, false, source, 0)) {
          c->Tag = open->Tag();
        }
      }
      TParagraph* par = FCurrentParagraph;
      if (!HoldsObject(par, FLastOldInsertPoint)) FLastOldInsertPoint = nullptr;
      if (FLastOldInsertPoint != nullptr && par != nullptr && par->CharCount > 0 &&
          !par->IsCharObject(par->CharCount - 1)) {
        // The closing delimiter of a merge field written as «name».
        const UnicodeString& open = FLastOldInsertPoint->Params();
        const char16_t last = par->CharItem[static_cast<size_t>(par->CharCount - 1)];
        if ((open == u"\u00AB" && last == u'\u00BB') || (open == u"<" && last == u'>') ||
            (open == u"[" && last == u']')) {
          par->DeleteChar(par->CharCount - 1);
        }
      }
      if (!FOptNoMergeFields && c->Tag != 0) {
        made = AppendFieldClose(c, zqobjMergeField, name, source);
        if (made != nullptr && form) {
          TZqTextObjModes m = made->Mode();
          m.Include(zqobjWithinEditable);
          made->SetMode(m);
        }
      }
    }
  } else if (word == u"QUORVEXOBJ") {
    PrepareForObject();
    if (FZqTextObjCloseTag != 0) {
      for (auto it = FTextObjList.rbegin(); it != FTextObjList.rend(); ++it) {
        if (it->first != FZqTextObjCloseTag) continue;
        TZqTextObj* open = it->second;
        // Only an opening half that its paragraph of this block still holds.
        bool present = false;
        // Backwards from here: the opening half is usually close by.
        for (TParagraph* p = FCurrentParagraph; p != nullptr && !present; p = p->prev()) {
          present = HoldsObject(p, open);
        }
        if (!present) {
          FTextObjList.erase(std::next(it).base());
          break;
        }
        TZqTextObjModes m = open->Mode();
        m.Include(zqobjUsedPairwise);
        m.Include(zqobjIsOpening);
        open->SetMode(m);
        if (TParagraph* host = open->ParentPar()) {
          const int32_t pos = open->ParentPosInPar();
          if (pos >= 0 && pos < host->CharCount) host->CharItem[static_cast<size_t>(pos)] = 2;
        }
        const intptr_t tag = open->NewTag();
        made = AppendPairHalf(open->ObjType(), open->Name(), true, UnicodeString(), tag);
        FTextObjList.erase(std::next(it).base());
        break;
      }
    } else {
      made = AppendTextObject(zqobjCustom, UnicodeString(), false, false, UnicodeString());
      if (made != nullptr) {
        made->ASetZqSS(Utf8Encode(rest));
        if (FZqTextObjOpenTag != 0) FTextObjList.emplace_back(FZqTextObjOpenTag, made);
      }
    }
    FZqTextObjOpenTag = FZqTextObjCloseTag = 0;
  } else if (word == u"INCLUDEPICTURE") {
    // A name and source read before the field were the link's: the next
    // picture read does not take them.
    FPictureName.clear();
    FPictureSource.clear();
    if (FIgnoreNextPict) {
      FIgnoreNextPict = false;
    } else {
      PrepareForObject();
      made = AppendIncludedPicture(rest);
      if (made != nullptr) {
        if (made->ObjRefRaw() != nullptr) {
          AddProcessedImage(made);
        } else {
          ZqKeepMissingPicture(made, UnicodeString());
        }
      }
    }
  } else if (!first.empty()) {
    PrepareForObject();
    made = AppendTextObject(zqobjTextObject, first, false, false, UnicodeString());
    if (made != nullptr) made->ASetZqSS(Utf8Encode(rest));
  }
  ApplyFieldParams(made, true);
}

TZqTextObj* TZqRTFReader::AppendFieldClose(const TZqRTFFieldCollector* c, TZqTextObjType type,
                                           const UnicodeString& name,
                                           const UnicodeString& source) {
  PrepareForObject();
  auto lastPlainFrom = [](TParagraph* p) {
    while (p != nullptr && (p->ParagraphType() != zqIsSTDPar || p->HasChildren())) {
      p = p->PrevPar();
    }
    return p;
  };
  // A field does not reach out of the text it began in either (the body,
  // a header, a footnote): one that ends in another closes where its own
  // text stands now, at the place a block read inside it interrupted it,
  // or at the end of a block that was left already.
  TParagraph* cur = FCurrentParagraph;
  if (c->OpenedBlock != nullptr && FWorkRTFData != nullptr && c->OpenedBlock != FWorkRTFData) {
    TParagraph* storyEnd = nullptr;
    for (TZqRTFReaderStack* g = FStack; g != nullptr && storyEnd == nullptr; g = g->FPrevious) {
      for (TZqRTFReaderStack* s = g; s != nullptr && storyEnd == nullptr; s = s->OuterBlock.get()) {
        if (s->FStartedBlock && s->RestoreRTFData == c->OpenedBlock) {
          storyEnd = s->RestoreCurrentPar;
        }
      }
    }
    if (storyEnd == nullptr && FRTFDataCollection != nullptr &&
        FRTFDataCollection->IndexOfBlock(c->OpenedBlock) >= 0) {
      storyEnd = c->OpenedBlock->LastPar();
    }
    if (storyEnd != nullptr &&
        (storyEnd->ParagraphType() != zqIsSTDPar || storyEnd->HasChildren())) {
      storyEnd = lastPlainFrom(storyEnd);
    }
    if (storyEnd != nullptr) cur = storyEnd;
  }
  TParagraph* target = cur;
  // A field does not reach out of the table cell it began in (a cell is
  // a group of its own when written): when the text has left that cell,
  // the field closes at the end of the cell's last paragraph.
  auto cellOf = [](TParagraph* p) {
    while (p != nullptr &&
           (p->ParentPar() == nullptr || p->ParentPar()->ParagraphType() != zqIsTableRow)) {
      p = p->ParentPar();
    }
    return p;
  };
  TParagraph* const cell = cellOf(c->OpenedIn);
  bool inside = cell == nullptr;
  for (TParagraph* p = cur; p != nullptr && !inside; p = p->ParentPar()) inside = p == cell;
  if (cell != nullptr && cur != nullptr && !inside) {
    // A nested table that ends the cell is passed over, back to the
    // cell's own text when no paragraph comes before it.
    TParagraph* last = cell->HasChildren() ? lastPlainFrom(cell->LastChild()) : nullptr;
    if (last == nullptr && cell->ParagraphType() == zqIsSTDPar) last = cell;
    if (last != nullptr) target = last;
  } else if (c->OpenedIn != nullptr && cur != nullptr && cellOf(cur) != cell) {
    // The other way round: a field that began before a table does not
    // reach into it either; it closes at the end of the last paragraph
    // before the table, on the level it began on. A table nested in the
    // cell the field began in comes after the cell's own text.
    TParagraph* table = cur;
    while (table != nullptr && table->ParentPar() != c->OpenedIn->ParentPar() &&
           table->ParentPar() != c->OpenedIn) {
      table = table->ParentPar();
    }
    TParagraph* last = lastPlainFrom(table != nullptr ? table->PrevPar() : nullptr);
    if (last == nullptr && table != nullptr && table->ParentPar() == c->OpenedIn) {
      last = c->OpenedIn;
    }
    if (last != nullptr) target = last;
  }
  if (target == FCurrentParagraph) return AppendPairHalf(type, name, true, source, c->Tag);
  TParagraph* const here = FCurrentParagraph;
  FCurrentParagraph = target;
  TZqTextObj* made = nullptr;
  try {
    made = AppendPairHalf(type, name, true, source, c->Tag);
  } catch (...) {
    FCurrentParagraph = here;
    throw;
  }
  FCurrentParagraph = here;
  return made;
}

void TZqRTFReader::EndFieldGroup(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer) {
  // Like the end of a field's destination: what it adds belongs to the
  // text around it.
  FStack = outer;
  try {
    EndField(ending);
  } catch (...) {
    FStack = ending;
    throw;
  }
  FStack = ending;
}

// ============================================================= bookmarks

void TZqRTFReader::EndBookmark(bool start) {
  const UnicodeString name = Dequote(FCurrentString);
  FCurrentString.clear();
  TParagraph* par = FCurrentParagraph;
  const bool inText =
      FWorkRTFData != nullptr && FReadingStyle == nullptr && par != nullptr &&
      par->ParagraphType() == zqIsSTDPar &&
      (!FStack->InTable || par->ParentPar() != nullptr || par->prop.Contains(paprIsTable));
  auto listedTag = [&](bool remove) -> intptr_t {
    for (auto it = FBookmarkList.rbegin(); it != FBookmarkList.rend(); ++it) {
      if (it->first == name) {
        const intptr_t tag = it->second;
        if (remove) FBookmarkList.erase(std::next(it).base());
        return tag;
      }
    }
    return 0;
  };
  if (!inText) {
    // Waits for the next paragraph made.
    intptr_t tag = 0;
    if (start) {
      TZqTextObj scratch;
      tag = scratch.NewTag();
      FBookmarkList.emplace_back(name, tag);
    } else {
      tag = listedTag(true);
      // One bookmark at a time: an end that closes nothing open is
      // dropped, as it is in the text.
      if (tag == 0 && FOptSingleLevelBookmarks) return;
    }
    FDelayedTxtObj.push_back({start, name, tag});
    return;
  }
  PrepareForObject();
  if (FOptSingleLevelBookmarks) {
    if (start) EndOpenBookmark();
    // An end of a bookmark that the next start closed already is done.
    if (!start && (FLastOpenBookmark.empty() || FLastOpenBookmark != name)) return;
  }
  if (start) {
    if (TZqTextObj* obj = AppendPairHalf(zqobjBookmark, name, false, UnicodeString(), 0)) {
      FLastOpenBookmark = name;
      FLastOpenBookmarkTag = obj->Tag();
      FBookmarkList.emplace_back(name, obj->Tag());
    }
    return;
  }
  // An end without its start still closes: it has no partner.
  AppendPairHalf(zqobjBookmark, name, true, UnicodeString(), listedTag(true));
  FLastOpenBookmark.clear();
  FLastOpenBookmarkTag = 0;
}

void TZqRTFReader::EndOpenBookmark() {
  if (FLastOpenBookmark.empty()) return;
  // One bookmark at a time: the open one ends here, or at the end of the
  // paragraph before when this one has no text yet.
  TParagraph* keep = FCurrentParagraph;
  TParagraph* prev = keep->PrevPar();
  if (keep->CharCount == 0 && prev != nullptr && prev->ParagraphType() == zqIsSTDPar) {
    FCurrentParagraph = prev;
  }
  const UnicodeString open = FLastOpenBookmark;
  const intptr_t tag = FLastOpenBookmarkTag;
  FLastOpenBookmark.clear();
  FLastOpenBookmarkTag = 0;
  for (auto it = FBookmarkList.begin(); it != FBookmarkList.end(); ++it) {
    if (it->first == open && it->second == tag) {
      FBookmarkList.erase(it);
      break;
    }
  }
  try {
    AppendPairHalf(zqobjBookmark, open, true, UnicodeString(), tag);
  } catch (...) {
    FCurrentParagraph = keep;
    throw;
  }
  FCurrentParagraph = keep;
}

void TZqRTFReader::FlushDelayedObjects() {
  // A table or row holds no text of its own, and no writer writes what it
  // would hold: waiting bookmarks wait on for the paragraph where text goes
  // (the next cell's, or one after the table).
  if (FCurrentParagraph == nullptr || IsTableOrRow(FCurrentParagraph)) return;
  std::vector<TDelayedBookmark> waiting;
  waiting.swap(FDelayedTxtObj);
  FlushRun();
  for (const TDelayedBookmark& b : waiting) {
    if (!FOptSingleLevelBookmarks) {
      AppendPairHalf(zqobjBookmark, b.name, !b.start, UnicodeString(), b.tag);
      continue;
    }
    // One bookmark at a time, in the order they came, as in the text: a
    // start ends the open one; an end closes only the open one.
    if (b.start) {
      EndOpenBookmark();
      if (AppendPairHalf(zqobjBookmark, b.name, false, UnicodeString(), b.tag) != nullptr) {
        FLastOpenBookmark = b.name;
        FLastOpenBookmarkTag = b.tag;
      }
    } else if (!FLastOpenBookmark.empty() && FLastOpenBookmark == b.name) {
      AppendPairHalf(zqobjBookmark, b.name, true, UnicodeString(), FLastOpenBookmarkTag);
      FLastOpenBookmark.clear();
      FLastOpenBookmarkTag = 0;
    }
  }
}

// ============================================================= footnotes

void TZqRTFReader::EndFootnote() {
  UnicodeString text = FCurrentString;
  FCurrentString.clear();
  while (!text.empty() && (text.back() == 10 || text.back() == ' ')) text.pop_back();
  while (!text.empty() && (text.front() == 10 || text.front() == ' ')) text.erase(0, 1);
  if (FCurrentParagraph == nullptr || FWorkRTFData == nullptr) return;
  // The footnote goes where text would go: never into a table or row.
  PrepareForObject();
  TParagraph* par = FCurrentParagraph;
  if (par == nullptr) return;
  const UnicodeString mark = TakeFootnoteMark(par);
  if (TZqTextObj* obj = AppendTextObject(zqobjFootnote, u"", false, false, text)) {
    obj->SetParams(mark);
  }
}

UnicodeString TZqRTFReader::TakeFootnoteMark(TParagraph* par) {
  UnicodeString mark;
  const int32_t n = par->CharCount;
  if (n > 0 && !par->IsCharObject(n - 1)) {
    // Only the footnote's own mark goes: the "#" of \chftn, or a raised
    // character right before the footnote. Other text stays.
    const char16_t last = par->CharItem[static_cast<size_t>(n - 1)];
    bool isMark = FChftnPar == par && FChftnPos == n - 1 && last == u'#';
    if (!isMark) {
      TZqCharAttr ca;
      FRTFProps->Attributes()->GetCharAttr(par->CharAttr[static_cast<size_t>(n - 1)] & 0xFFFFFF,
                                           ca);
      const bool super =
          ca.Has(ZqAT_CharStyleON) && (ca.Value(ZqAT_CharStyleON) & ZqStyleBit(afsSuper)) != 0;
      const bool raised = ca.Has(ZqAT_CharLevel) && ca.Value(ZqAT_CharLevel) > 0 &&
                          ca.Value(ZqAT_CharLevel) < 32768;
      isMark = super || raised;
    }
    if (isMark) {
      par->DeleteChar(n - 1);
      if (last > 32) mark = UnicodeString(1, last);
    }
  }
  FChftnPar = nullptr;
  FChftnPos = -1;
  return mark;
}
