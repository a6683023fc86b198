// The extended RTF reader: section columns as paragraph attributes,
// footnotes read into blocks of their own, text boxes, horizontal rules
// given as shapes, and the parameters of old drawing objects.
#include <algorithm>
#include <memory>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "source/formats/rtf/ZqIORTFPremium.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// Column counts and distances past these are not page layouts.
constexpr int32_t kMaxColumns = 100;
constexpr int32_t kMaxTwips = 8388607;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool TZqRTFReaderEx::AcceptsFormatName(const UnicodeString& Name) {
  return TZqRTFReader::AcceptsFormatName(Name) || SameText(Name, ClassNameOfClass());
}

TZqRTFDataBlock* TZqRTFReaderEx::Parse(TStream& Stream) {
  FPendingColCount = FPendingColX = FPendingColY = FPendingColFlags = 0;
  FCurrentColCount = 0;
  FDoProp = TZqRTFDoProp{};
  FHasDoProp = false;
  FLastTextBox = nullptr;
  FCreateObjectHere = false;
  FTextObjType = zqobjImage;
  FShapeHeight = 0;
  FMarkPar = nullptr;
  FMarkPos = -1;
  FPicPropGroup = nullptr;
  FReadObjectBlocks.clear();
  FOwnMarks.clear();
  struct TForget {
    TZqRTFReaderEx* reader;
    ~TForget() {
      reader->FLastTextBox = nullptr;
      reader->FReadObjectBlocks.clear();
      reader->FOwnMarks.clear();
      reader->FMarkPar = nullptr;
      reader->FPicPropGroup = nullptr;
    }
  } forget{this};
  return TZqRTFReader::Parse(Stream);
}

// ==================================================================== columns

void TZqRTFReaderEx::ApplyPendingColumns(TParagraph* par) {
  par->ASet(ZqAT_COLUMNS, FPendingColCount);
  if (FPendingColX > 0) par->ASet(ZqAT_COLUMN_X, FPendingColX);
  if (FPendingColY > 0) par->ASet(ZqAT_COLRES3, FPendingColY);
  if (FPendingColFlags > 0) par->ASet(ZqAT_COLFLAGS, FPendingColFlags);
  FCurrentColCount = FPendingColCount;
  FPendingColCount = FPendingColX = FPendingColY = FPendingColFlags = 0;
}

void TZqRTFReaderEx::ApplySectionBreak(TParagraph* par) {
  if (par != nullptr && !IsTableOrRow(par)) {
    if (FSectionBreakMode == 4) {
      par->prop.Include(paprNewColumn);
    } else if (FSectionBreakMode == 3 && FCurrentColCount > 0) {
      par->ASet(ZqAT_COLUMNS, 0);
      FCurrentColCount = 0;
    }
    if (FPendingColCount > 0) ApplyPendingColumns(par);
  }
  if (FSectionBreakMode >= 0) TZqRTFReader::ApplySectionBreak(par);
}

void TZqRTFReaderEx::AssignSectionToParagraph(TParagraph* par) {
  // A section that only changes the columns (no break, or a column break)
  // starts no section of the document. One that breaks the page stays a
  // section, whatever columns it brings.
  if (FSectionBreakMode == 4 || FSectionBreakMode < 0 ||
      (FPendingColCount > 0 && FSectionBreakMode == 3)) {
    return;
  }
  TZqRTFReader::AssignSectionToParagraph(par);
}

bool TZqRTFReaderEx::BeforeBodyText() const {
  const TParagraph* par = FCurrentParagraph;
  if (FWorkRTFData == nullptr || FWorkRTFData != FRTFData) return false;
  if (par == nullptr)
    return FWorkRTFData->_FFirstPar() == nullptr || FWorkRTFData->_FFirstPar()->CharCount == 0;
  return par->CharCount == 0 && par->PrevPar() == nullptr && par->ParentPar() == nullptr &&
         !IsTableOrRow(par);
}

void TZqRTFReaderEx::FirstParagraphCreated(TParagraph* par) {
  TZqRTFReader::FirstParagraphCreated(par);
  // Columns of the document's section defaults belong to the first
  // paragraph; they come with it as a section break without a break.
  if (FPendingColCount > 0 && !FSpecialText && !FNewSectionPending) {
    FNewSectionPending = true;
    FSectionBreakMode = -1;
  }
}

void TZqRTFReaderEx::NewParagraph() {
  TParagraph* const before = FCurrentParagraph;
  TZqRTFReader::NewParagraph();
  // A column setting belongs to the paragraph it was read for.
  FStack->ADelAllFromTo(ZqAT_COLUMNS, ZqAT_COLRES3);
  if (FCurrentParagraph != nullptr && FCurrentParagraph != before &&
      !IsTableOrRow(FCurrentParagraph)) {
    FCurrentParagraph->ADelAllFromTo(ZqAT_COLUMNS, ZqAT_COLRES3);
  }
}

// ================================================================== properties

void TZqRTFReaderEx::ReadDrawingWord(int32_t ActionID, int32_t Value) {
  if (!InShapeGroup()) return;
  const int32_t length = std::clamp(Value, -kMaxTwips, kMaxTwips);
  const int32_t color = std::clamp(Value, 0, 255);
  FHasDoProp = true;
  switch (ActionID) {
    case 1100:
      FDoProp.x = length;
      break;
    case 1101:
      FDoProp.y = length;
      break;
    case 1102:
      FDoProp.width = length;
      break;
    case 1103:
      FDoProp.height = length;
      break;
    case 1104:
      FDoProp.fillfg_r = color;
      break;
    case 1105:
      FDoProp.fillfg_g = color;
      break;
    case 1106:
      FDoProp.fillfg_b = color;
      break;
    case 1107:
      FDoProp.fillbg_r = color;
      break;
    case 1108:
      FDoProp.fillbg_g = color;
      break;
    case 1109:
      FDoProp.fillbg_b = color;
      break;
    case 1110:
      FDoProp.fillpat = std::clamp(Value, 0, 65535);
      break;
    case 1111:
      FDoProp.dplinew = std::clamp(Value, 0, kMaxTwips);
      break;
    case 1112:
      FDoProp.line_r = color;
      break;
    case 1113:
      FDoProp.line_g = color;
      break;
    case 1114:
      FDoProp.line_b = color;
      break;
    default:
      break;
  }
}

void TZqRTFReaderEx::ReadProperty(int32_t ActionID, int32_t Value, bool SectionDefault) {
  // The parameters of a drawing object come in the shape's result, which
  // is otherwise skipped.
  if (ActionID >= 1100 && ActionID <= 1114) {
    ReadDrawingWord(ActionID, Value);
    return;
  }
  const TZqRDS d = FStack->FDestination;
  if (d == rdsSkip) {
    TZqRTFReader::ReadProperty(ActionID, Value, SectionDefault);
    return;
  }
  switch (ActionID) {
    case 1013:
      FPendingColCount = std::clamp(Value, 1, kMaxColumns);
      // The first section's columns belong to the body's first paragraph,
      // also when headers were read before it (their paragraphs came
      // first) or a paragraph word made it before the section's words.
      if (!FSpecialText && !FNewSectionPending && BeforeBodyText()) {
        FNewSectionPending = true;
        FSectionBreakMode = -1;
      }
      return;
    case 1014:
      FPendingColX = std::clamp(Value, 0, kMaxTwips);
      return;
    case 1015:
      FPendingColY = std::clamp(Value, 0, kMaxTwips);
      return;
    case 1019:
      if (Value != 0) {
        FPendingColFlags |= 1;
      } else {
        FPendingColFlags &= ~1;
      }
      return;
    case 1020:
      FPendingColFlags = std::max(Value, 0);
      return;
    case 1021:
      // An object inside a shape's result is the result's: not read.
      if (d == rdsShprslt || FStack->FIgnoreNextImg) FStack->FDestination = rdsSkip;
      return;
    case 45:
      if ((d != rdsNorm && d != rdsField && d != rdsFormattedText) || FReadingStyle != nullptr) {
        break;
      }
      if (FWorkRTFData != nullptr && FWorkRTFData->Kind() == zqIsFootnote) {
        // The footnote's own number; a footnote that follows at once takes
        // it as its mark.
        PrepareForObject();
        AppendTextObject(zqobjTextObject, u"SYMBOL", false, false, u"FOOTNR");
        FMarkPar = FCurrentParagraph;
        FMarkPos = FCurrentParagraph != nullptr ? FCurrentParagraph->CharCount - 1 : -1;
        return;
      }
      // A placeholder for the number, which the footnote that follows takes.
      OutputChar('?', false);
      FlushRun();
      FMarkPar = FCurrentParagraph;
      FMarkPos = FCurrentParagraph != nullptr ? FCurrentParagraph->CharCount - 1 : -1;
      return;
    default:
      break;
  }
  TZqRTFReader::ReadProperty(ActionID, Value, SectionDefault);
}

// ================================================================ destinations

bool TZqRTFReaderEx::InShapeGroup() const {
  if (FShape.Reading) return true;
  for (const TZqRTFReaderStack* g = FStack; g != nullptr; g = g->FPrevious) {
    if (g->ShapeGroup) return true;
  }
  return false;
}

void TZqRTFReaderEx::ReadDestination(int32_t ActionID, int32_t Value) {
  if (!FStack->AllIgnore) {
    const TZqRDS d = FStack->FDestination;
    // Destinations whose text goes into paragraphs.
    const bool text = d == rdsNorm || d == rdsField || d == rdsFormattedText;
    if (ActionID == 27 && text && StartFootnoteBlock()) return;
    // The properties of a picture: read for a horizontal rule.
    if (ActionID == 7 && d == rdsPicture && FPicPropGroup == nullptr) {
      FPicPropGroup = FStack;
      FStack->FDestination = rdsShpSP;
      return;
    }
    // The text of a shape, inside its instructions or after them.
    if (ActionID == 62 && (text || d == rdsShpinst) && InShapeGroup() && !ShapeMadePicture() &&
        StartTextBox()) {
      return;
    }
  }
  TZqRTFReader::ReadDestination(ActionID, Value);
}

char16_t TZqRTFReaderEx::RemoveFootnoteMark(TParagraph* par) {
  const bool placeholder = FMarkPar == par;
  const int32_t markPos = FMarkPos;
  FMarkPar = nullptr;
  FMarkPos = -1;
  const int32_t n = par->CharCount;
  if (n == 0) return 0;
  if (par->IsCharObject(n - 1)) {
    // The number object of \chftn inside a footnote, right before a
    // footnote of its own.
    const TZqTextObj* last = par->GetObjectRef(n - 1);
    if (placeholder && markPos == n - 1 && last != nullptr && last->ObjType() == zqobjTextObject &&
        last->Name() == u"SYMBOL" && last->Source() == u"FOOTNR") {
      par->DeleteChar(n - 1);
    }
    return 0;
  }
  if (placeholder && markPos == n - 1 && par->CharItem[static_cast<size_t>(n - 1)] == u'?') {
    par->DeleteChar(n - 1);
    return 0;
  }
  // A typed reference number: raised digits right before the footnote.
  // Digits of the text (a year before the footnote) stay.
  auto raised = [&](int32_t i) { return IsRaisedChar(par, i); };
  int32_t i = n;
  while (i > 0 && !par->IsCharObject(i - 1) && IsDigit(par->CharItem[static_cast<size_t>(i - 1)]) &&
         raised(i - 1)) {
    --i;
  }
  if (i == n) return 0;
  const char16_t first = par->CharItem[static_cast<size_t>(i)];
  par->DeleteChars(i, n - i);
  return first;
}

bool TZqRTFReaderEx::IsRaisedChar(TParagraph* par, int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= par->CharAttr.size()) return false;
  TZqCharAttr ca;
  FRTFProps->Attributes()->GetCharAttr(par->CharAttr[static_cast<size_t>(i)] & 0xFFFFFF, ca);
  const bool super =
      ca.Has(ZqAT_CharStyleON) && (ca.Value(ZqAT_CharStyleON) & ZqStyleBit(afsSuper)) != 0;
  const bool level =
      ca.Has(ZqAT_CharLevel) && ca.Value(ZqAT_CharLevel) > 0 && ca.Value(ZqAT_CharLevel) < 32768;
  return super || level;
}

UnicodeString TZqRTFReaderEx::OwnMarkBefore(TParagraph* par) {
  auto raised = [&](int32_t i) { return IsRaisedChar(par, i); };
  // A mark is a few characters: a longer raised run is text.
  constexpr int32_t kMaxMark = 4;
  const int32_t n = par->CharCount;
  int32_t i = n;
  while (i > 0 && n - i < kMaxMark && !par->IsCharObject(i - 1) &&
         par->CharItem[static_cast<size_t>(i - 1)] > u' ' && raised(i - 1)) {
    --i;
  }
  if (i == n || (i > 0 && !par->IsCharObject(i - 1) && raised(i - 1) &&
                 par->CharItem[static_cast<size_t>(i - 1)] > u' ')) {
    return UnicodeString();
  }
  UnicodeString mark;
  for (int32_t k = i; k < n; ++k) mark += par->CharItem[static_cast<size_t>(k)];
  return mark;
}

UnicodeString TZqRTFReaderEx::TakeFootnoteMark(TParagraph* par) {
  // The placeholder of \chftn is the automatic number; raised digits are a
  // typed number, whose first digit the object keeps. A raised character
  // of another kind stays text, as before a footnote block.
  const int32_t n = par->CharCount;
  const bool text = n > 0 && !par->IsCharObject(n - 1);
  const char16_t last = text ? par->CharItem[static_cast<size_t>(n - 1)] : 0;
  if (FChftnPar == par && FChftnPos == n - 1 && last == u'#') {
    // \chftn where the plain reader read it (outside the text's own
    // destinations).
    FChftnPar = nullptr;
    FChftnPos = -1;
    par->DeleteChar(n - 1);
    return u"#";
  }
  FChftnPar = nullptr;
  FChftnPos = -1;
  const bool placeholder = FMarkPar == par && FMarkPos == n - 1 && last == u'?';
  const char16_t first = RemoveFootnoteMark(par);
  if (placeholder) return u"#";
  return first != 0 ? UnicodeString(1, first) : UnicodeString();
}

bool TZqRTFReaderEx::StartFootnoteBlock() {
  if (FWorkRTFData == nullptr || FReadingStyle != nullptr || FRTFDataCollection == nullptr) {
    return false;
  }
  PrepareForObject();
  TParagraph* par = FCurrentParagraph;
  if (par == nullptr) return false;
  const UnicodeString name = FRTFDataCollection->UniqueName(zqIsFootnote, u"FOOT_");
  const bool numbered = FMarkPar == par && FMarkPos == par->CharCount - 1;
  const char16_t first = RemoveFootnoteMark(par);
  // Without \chftn or a typed number, raised characters right before the
  // footnote are its own mark, shown instead of a number.
  const UnicodeString ownMark = numbered || first != 0 ? UnicodeString() : OwnMarkBefore(par);
  TZqTextObj* obj = AppendTextObject(zqobjFootnote, name, false, false, UnicodeString());
  if (obj == nullptr) return false;
  if (first != 0) obj->SetCParam(first);
  const size_t ownMarkAt = FOwnMarks.size();
  if (!ownMark.empty()) FOwnMarks.push_back({obj, nullptr, ownMark});
  // The reference takes the attributes of the text it follows, not those
  // of its raised mark: the writer raises the mark itself, and a raised
  // reference would be written as raised text before the footnote group.
  const int32_t at = par->CharCount - 1;
  if (at > 0 && static_cast<size_t>(at) < par->CharAttr.size()) {
    const uint32_t before = par->CharAttr[static_cast<size_t>(at - 1)] & 0xFFFFFFu;
    const uint32_t mine = par->CharAttr[static_cast<size_t>(at)];
    par->CharAttr.Set(static_cast<size_t>(at), (mine & ~0xFFFFFFu) | before);
  }
  TZqRTFDataBlock* const holder = FWorkRTFData;
  TZqRTFDataBlock* const block = FRTFDataCollection->Append(zqIsFootnote, zqraOnAllPages, name);
  if (block != nullptr) FReadObjectBlocks.emplace_back(block, holder);
  if (ownMarkAt < FOwnMarks.size()) FOwnMarks[ownMarkAt].Block = block;
  ReadIntoBlock(block);
  return true;
}

// A raised mark before a footnote is the footnote's own when its note
// begins with the same mark, as word processors write one; then it leaves
// the text and the reference shows it. Otherwise it stays text.
void TZqRTFReaderEx::TakeOwnMarks() {
  for (const TOwnMark& m : FOwnMarks) {
    TParagraph* note = m.Block != nullptr ? m.Block->_FFirstPar() : nullptr;
    TParagraph* par = m.Ref->ParentPar();
    if (note == nullptr || par == nullptr) continue;
    std::u16string head;
    for (int32_t i = 0; i < note->CharCount && head.size() < m.Mark.size(); ++i) {
      const char16_t c = note->CharItem[static_cast<size_t>(i)];
      if (note->IsCharObject(i) || (head.empty() && c == u' ')) continue;
      head += c;
    }
    if (head != m.Mark) continue;
    const int32_t at = m.Ref->ParentPosInPar();
    const auto len = static_cast<int32_t>(m.Mark.size());
    if (at < len) continue;
    bool same = true;
    for (int32_t k = 0; k < len && same; ++k) {
      same = !par->IsCharObject(at - len + k) &&
             par->CharItem[static_cast<size_t>(at - len + k)] == m.Mark[static_cast<size_t>(k)];
    }
    if (!same) continue;
    par->DeleteChars(at - len, len);
    m.Ref->SetExtraProp(ZqFootnoteMarkProp, m.Mark);
  }
  FOwnMarks.clear();
}

bool TZqRTFReaderEx::StartTextBox() {
  if (FWorkRTFData == nullptr || FReadingStyle != nullptr || FRTFDataCollection == nullptr) {
    return false;
  }
  PrepareForObject();
  if (FCurrentParagraph == nullptr) return false;
  const UnicodeString name = FRTFDataCollection->UniqueName(zqIsOwnerSelected, u"TXTBOX_");
  TZqTextObj* txt = AppendTextObject(zqobjImage, name, false, false, UnicodeString());
  if (txt == nullptr) return false;
  TZqTextObjModes mode;
  mode.Include(zqobjRelativeToParagraph);
  txt->SetMode(mode);
  ApplyShapePosition(txt);
  auto box = std::make_unique<TZqORTFTextBox>(FRTFDataCollection);
  box->Setobjname(name);
  box->SetWidthTW(txt->Width());
  box->SetHeightTW(txt->Height());
  if (fShapeParam->Count() > 0) box->SetShapeParam(fShapeParam.get());
  fShapeParam->Clear();
  FLastTextBox = box.get();
  txt->SetObjRef(box.release());
  FShape = TZqRTFShapeState{};
  FPictureSource.clear();
  TZqRTFDataBlock* const holder = FWorkRTFData;
  TZqRTFDataBlock* const block = FRTFDataCollection->Append(zqIsOwnerSelected, zqraNamed, name);
  if (block != nullptr) FReadObjectBlocks.emplace_back(block, holder);
  ReadIntoBlock(block);
  return true;
}

void TZqRTFReaderEx::SetAsideUnshownTextBlocks() {
  TakeOwnMarks();
  TZqRTFReader::SetAsideUnshownTextBlocks();
  if (FReadObjectBlocks.empty() || FRTFDataCollection == nullptr) return;
  // Only blocks the document still holds are looked at.
  std::vector<const TZqRTFDataBlock*> held;
  for (int32_t i = 0; i < FRTFDataCollection->Count(); ++i)
    held.push_back(FRTFDataCollection->GetItem(i));
  std::sort(held.begin(), held.end());
  auto holds = [&held](const TZqRTFDataBlock* b) {
    return std::binary_search(held.begin(), held.end(), b);
  };
  // In the order made, so that a block inside a block set aside follows
  // it.
  for (const auto& [block, holder] : FReadObjectBlocks) {
    if (!holds(block) || !holds(holder) || holder->Kind() != zqIsDeleted) continue;
    block->SetKind(zqIsDeleted);
    block->SetRange(zqraIgnored);
  }
  FReadObjectBlocks.clear();
}

void TZqRTFReaderEx::ReadIntoBlock(TZqRTFDataBlock* block) {
  // Without a block the group's text is skipped.
  if (block == nullptr) {
    FStack->FDestination = rdsSkip;
    return;
  }
  FStack->FDestination = rdsNorm;
  EnterBlock(block);
}

void TZqRTFReaderEx::ApplyShapePosition(TZqTextObj* obj) {
  TZqRTFReader::ApplyShapePosition(obj);
  if (obj != nullptr && !FPictureSource.empty()) obj->SetSource(FPictureSource);
}

void TZqRTFReaderEx::ShapePropertyEnd() {
  if (FPicPropGroup != nullptr) {
    FShapePropName.clear();
    FShapePropValue.clear();
    return;
  }
  TZqRTFReader::ShapePropertyEnd();
}

void TZqRTFReaderEx::DestinationEnd(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer) {
  if (ending == FPicPropGroup) {
    FPicPropGroup = nullptr;
    FShapePropName.clear();
    FShapePropValue.clear();
    return;
  }
  if (ending->FDestination == rdsShpSV) {
    const UnicodeString name = FShapePropName;
    if (SameText(name, u"fHorizRule")) {
      if (StrToIntDef(Trim(FCurrentString), 0) != 0) {
        FCreateObjectHere = true;
        FTextObjType = zqobjHorizontalLine;
      }
      FCurrentString.clear();
      return;
    }
    if (SameText(name, u"dxHeightHR")) {
      FShapeHeight = std::clamp(StrToIntDef(Trim(FCurrentString), 0), 0, kMaxTwips);
      FCurrentString.clear();
      return;
    }
  } else if (ending->FDestination == rdsPicture && FCreateObjectHere && !FOptNoImages) {
    // The picture only draws the rule: the rule is the object.
    FlushRun();
    PrepareForObject();
    if (TZqTextObj* obj =
            AppendTextObject(FTextObjType, UnicodeString(), false, false, UnicodeString())) {
      if (FShapeHeight > 0) obj->SetHeight(FShapeHeight);
    }
    if (FPicture) {
      FPicture->Clear();
      FPicture->pReading = false;
    }
    FPictureName.clear();
    FPictureSource.clear();
    FCreateObjectHere = false;
    FShapeHeight = 0;
    return;
  }
  TZqRTFReader::DestinationEnd(ending, outer);
}

void TZqRTFReaderEx::ShapeGroupEnd() {
  TZqRTFReader::ShapeGroupEnd();
  if (FLastTextBox != nullptr && FHasDoProp) FLastTextBox->ApplyDoParams(FDoProp);
  FDoProp = TZqRTFDoProp{};
  FHasDoProp = false;
  FLastTextBox = nullptr;
  // A rule given by a shape whose picture was not read (a shape's result
  // is skipped) is placed where the shape ends.
  if (FCreateObjectHere && !FOptNoImages && FWorkRTFData != nullptr && FReadingStyle == nullptr) {
    PrepareForObject();
    if (TZqTextObj* obj =
            AppendTextObject(FTextObjType, UnicodeString(), false, false, UnicodeString())) {
      if (FShapeHeight > 0) obj->SetHeight(FShapeHeight);
    }
  }
  FCreateObjectHere = false;
  FShapeHeight = 0;
}

// =================================================================== footnotes

void TZqRTFReaderEx::WorkBlockFinished() {
  TZqRTFReader::WorkBlockFinished();
  if (FWorkRTFData == nullptr || FWorkRTFData->Kind() != zqIsFootnote) return;
  TParagraph* par = FWorkRTFData->_FFirstPar();
  if (par == nullptr) return;
  // A typed number at the start of the footnote's text (raised digits of
  // one run after blanks) becomes the footnote's number object.
  const int32_t n = par->CharCount;
  int32_t start = 0;
  while (start < n && !par->IsCharObject(start) &&
         par->CharItem[static_cast<size_t>(start)] == u' ') {
    ++start;
  }
  if (start >= n || static_cast<size_t>(n) > par->CharAttr.size()) return;
  const uint32_t attr = par->CharAttr[static_cast<size_t>(start)] & 0xFFFFFF;
  int32_t end = start;
  while (end < n && !par->IsCharObject(end) && IsDigit(par->CharItem[static_cast<size_t>(end)]) &&
         (par->CharAttr[static_cast<size_t>(end)] & 0xFFFFFF) == attr) {
    ++end;
  }
  if (end == start) return;
  TZqCharAttr ca;
  FRTFProps->Attributes()->GetCharAttr(attr, ca);
  const bool super =
      ca.Has(ZqAT_CharStyleON) && (ca.Value(ZqAT_CharStyleON) & ZqStyleBit(afsSuper)) != 0;
  const bool level =
      ca.Has(ZqAT_CharLevel) && ca.Value(ZqAT_CharLevel) > 0 && ca.Value(ZqAT_CharLevel) < 32768;
  if (!super && !level) return;
  par->DeleteChars(start, end - start);
  auto obj = std::make_unique<TZqTextObj>();
  obj->SetName(u"SYMBOL");
  obj->SetSource(u"FOOTNR");
  obj->_SetObjType(zqobjTextObject);
  par->Insert(start, std::move(obj), 1, attr);
}
