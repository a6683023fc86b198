// Report bands and band variables: their texts, formulas, elements,
// selection groups and the lookup of a paragraph's band.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/merge/ZqRTEReportEvalScope.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFReportHooks.h"

namespace {

// Keeps the data of report bands and converts it to and from the texts held in paragraph
// attributes. ZqReportBand is the way in: it finds a paragraph's TZqBand, or builds one from those
// texts and attaches it, so later calls share one object. A band owns its variables, whose values
// change through added elements or through formulas run by the merge's eval engine. Parent groups,
// paths and linked selection follow the paragraphs, so a band without a paragraph sees only
// itself. ZqRTEReportStartup sets the hook that offers the same lookup to the model.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Bytes as two upper-case hexadecimal digits each.
UnicodeString BytesToHex(std::string_view bytes) {
  UnicodeString out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Unsigned first: a plain char may be negative above 127, and the shift would then give an
    // index outside the table.
    const auto b = static_cast<uint8_t>(c);
    out += static_cast<char16_t>(kHexDigits[b >> 4]);
    out += static_cast<char16_t>(kHexDigits[b & 15]);
  }
  return out;
}

// A text in the process's 8-bit code page, as hexadecimal digits.
UnicodeString AnsiHex(const UnicodeString& text) {
  return BytesToHex(UnicodeToCodePage(CP_ACP, text));
}

UnicodeString Utf8Hex(const UnicodeString& text) { return BytesToHex(Utf8Encode(text)); }

int HexDigitValue(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Hexadecimal pairs back into bytes, high digit first. A character that is
// no digit counts as the digit before it (0 at the start); a last character
// without partner is dropped.
template <typename CharT>
std::string HexToBytes(std::basic_string_view<CharT> field) {
  std::string out;
  out.reserve(field.size() / 2);
  // Shared by both halves and carried from pair to pair: "4G" reads as 4 and 4 again, the byte
  // 0x44.
  int last = 0;
  auto digit = [&last](CharT c) {
    const int v = HexDigitValue(static_cast<uint32_t>(static_cast<std::make_unsigned_t<CharT>>(c)));
    if (v >= 0) last = v;
    return last;
  };
  for (size_t i = 0; i + 1 < field.size(); i += 2) {
    const int high = digit(field[i]);
    const int low = digit(field[i + 1]);
    out += static_cast<char>((high << 4) | low);
  }
  return out;
}

// A number field: its decimal digits, each "-" flipping the sign, anything
// else skipped. A number past the 32-bit range stays at the range's end.
int32_t ReadNumberField(std::u16string_view field) {
  // One more than the largest int32_t, since the negative side reaches that far; a positive result
  // is cut to kLimit - 1 at the end.
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t magnitude = 0;
  bool negative = false;
  for (const char16_t c : field) {
    if (c >= u'0' && c <= u'9') {
      // Clamping at each digit keeps the 64-bit product from overflowing, however long the field
      // is. "12-3" gives -123, as the sign may stand anywhere.
      magnitude = std::min(magnitude * 10 + (c - u'0'), kLimit);
    } else if (c == u'-') {
      negative = !negative;
    }
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(std::min(magnitude, kLimit - 1));
}

// The fields of a text separated by Sep; a text ending in Sep has no empty
// field after it.
template <typename CharT>
std::vector<std::basic_string_view<CharT>> SplitFields(std::basic_string_view<CharT> text,
                                                       CharT Sep) {
  std::vector<std::basic_string_view<CharT>> fields;
  size_t start = 0;
  // "a;;b;" gives "a", "" and "b": empty fields in the middle keep their place, so later indexes
  // stay right. The views point into text, which must outlive them.
  while (start < text.size()) {
    const size_t end = text.find(Sep, start);
    if (end == std::basic_string_view<CharT>::npos) {
      fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// These numbers are part of the stored text and must not follow changes of the enum. 1 is not
// written, but TZqBand::SetAsString reads it as data too.
int32_t StoredKind(TZqMrgStyle style) {
  switch (style) {
    case zqmGroup:
      return 0;
    case zqmData:
      return 2;
    case zqmHeader:
      return 3;
    case zqmFooter:
      return 4;
    case zqmSection:
      return 5;
  }
  return 0;
}

// A range test, so it depends on the group value coming first and the footer band value last in
// the enum.
bool IsReportType(const TParagraph* par) {
  return par->ParagraphType() >= zqIsReportGroup && par->ParagraphType() <= zqIsReportFooterBand;
}

// The first paragraph of the text that par belongs to, in document order.
TParagraph* FirstParOfText(TParagraph* par) {
  if (TZqRTFDataBlock* block = par->RTFDataBlock()) {
    if (TParagraph* first = block->FirstPar()) return first;
  }
  // Without a block, or with an empty one, the start is found by climbing to the outermost
  // paragraph and taking its first sibling.
  TParagraph* top = par;
  while (top->ParentPar() != nullptr) top = top->ParentPar();
  return top->FirstSibling();
}

// The hook wants the base class as return type, so ZqReportBand cannot be hooked in directly.
TCustomParagraphObj* BandLookup(TParagraph* Par) { return ZqReportBand(Par); }

}  // namespace

// ============================================================ variables

TZqBandVar::TZqBandVar(TComponent* aOwner) : TComponent(aOwner) {}

TZqBandVar::~TZqBandVar() = default;

bool TZqBandVar::HasCurrencyFormat() const {
  return Format.size() >= 4 && SameText(std::u16string_view(Format).substr(0, 4), u"CUR=");
}

double TZqBandVar::FormatValue(double aValue) const {
  if (!HasCurrencyFormat()) return aValue;
  // Rounds to two decimals with ties to the even digit: 0.125 becomes 12.5, then 12, then 0.12.
  return EvalRoundHalfEven(aValue * 100) / 100;
}

UnicodeString TZqBandVar::Text() const {
  // An assigned text wins over the number, even if FValue changes later.
  if (FTextAssigned) return FText;
  const TZqEvalFormatSettings& settings = EvalDefaultFormatSettings();
  if (HasCurrencyFormat()) {
    UnicodeString text = EvalFloatToCurrency(FValue, 10, 2, settings);
    // The character at index 4 is skipped and at most ten after it are appended: "CUR=| EUR" puts
    // " EUR" behind the amount.
    if (Format.size() > 5) text += Format.substr(5, 10);
    return text;
  }
  return EvalFloatToStr(FValue, settings);
}

void TZqBandVar::SetText(const UnicodeString& aText) {
  // An empty text counts as none, so Text() goes back to showing the number.
  FTextAssigned = !aText.empty();
  FText = aText;
}

void TZqBandVar::ElementsAdd(const UnicodeString& aText, double aValue, TColor aColor) {
  auto element = std::make_unique<TZqBandVarEle>();
  element->Text = aText;
  element->Value = FormatValue(aValue);
  element->Color = aColor;
  // The sum takes the rounded value, so it matches the elements as shown: with a "CUR=" format,
  // twice 0.125 adds up to 0.24 and not 0.25.
  FValue += element->Value;
  FElements.push_back(std::move(element));
}

UnicodeString TZqBandVar::ElementsGet(int32_t Index, double& aValue, TColor& aColor) const {
  // Both outputs are set here too, so a caller never reads them uninitialised.
  if (Index < 0 || Index >= ElementsCount()) {
    aValue = 0;
    aColor = 0;
    return UnicodeString();
  }
  const TZqBandVarEle& element = *FElements[static_cast<size_t>(Index)];
  aValue = element.Value;
  aColor = element.Color;
  return element.Text;
}

// Resets the number and the assigned text along with the elements; formulas, title and format stay
// for the next run.
void TZqBandVar::ElementsClear() {
  FElements.clear();
  FValue = 0;
  SetText(UnicodeString());
}

// Elements are cloned, so the two variables share none. FVarName is not among the copied fields:
// the target keeps its own.
void TZqBandVar::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TZqBandVar*>(Source);
  if (source == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  if (source == this) return;
  FValue = source->FValue;
  StartFormula = source->StartFormula;
  LoopFormula = source->LoopFormula;
  GetTextFormula = source->GetTextFormula;
  Title = source->Title;
  Format = source->Format;
  Description = source->Description;
  ParStyle = source->ParStyle;
  Mode = source->Mode;
  WidthTW = source->WidthTW;
  FText = source->FText;
  FTextAssigned = source->FTextAssigned;
  FElements.clear();
  for (const auto& element : source->FElements) {
    FElements.push_back(std::make_unique<TZqBandVarEle>(*element));
  }
}

// Eleven fields in a fixed order that SetAsString reads by index, so a new one belongs at the end.
// Hexadecimal digits keep ";" and "," out of the contents, which lets ExtraAsString join variables
// with commas. Elements and an assigned text are not written.
UnicodeString TZqBandVar::AsString() const {
  UnicodeString out;
  auto field = [&out](const UnicodeString& hex) {
    out += hex;
    out += u';';
  };
  field(Utf8Hex(FVarName));
  field(Utf8Hex(IntToStr(Mode)));
  field(Utf8Hex(IntToStr(WidthTW)));
  // The number text is plain ASCII, the same in every 8-bit code page.
  field(AnsiHex(FloatToStr(FValue)));
  field(Utf8Hex(Title));
  field(Utf8Hex(Description));
  field(Utf8Hex(StartFormula));
  field(Utf8Hex(LoopFormula));
  field(Utf8Hex(GetTextFormula));
  field(Utf8Hex(ParStyle));
  field(Utf8Hex(Format));
  return out;
}

void TZqBandVar::SetAsString(const UnicodeString& aText) {
  // The fields are views into this string, so it has to stay alive until the last one is read.
  const std::string bytes = UnicodeToCodePage(CP_ACP, aText);
  const std::vector<std::string_view> fields = SplitFields<char>(bytes, ';');
  auto raw = [&fields](size_t index) {
    // A text with fewer fields is accepted: what is absent reads as empty, and as 0 for the
    // numbers.
    return index < fields.size() ? HexToBytes<char>(fields[index]) : std::string();
  };
  auto text = [&raw](size_t index) { return Utf8Decode(raw(index)); };
  FVarName = text(0);
  Mode = StrToIntDef(text(1), 0);
  WidthTW = StrToIntDef(text(2), 0);
  double value = 0;
  if (!TryStrToFloat(CodePageToUnicode(CP_ACP, raw(3)), value)) value = 0;
  FValue = value;
  Title = text(4);
  Description = text(5);
  StartFormula = text(6);
  LoopFormula = text(7);
  GetTextFormula = text(8);
  ParStyle = text(9);
  Format = text(10);
}

// The first run starts from 0 with StartFormula and goes on to LoopFormula; with NotFirstRun set,
// only LoopFormula runs, on top of the value reached so far. FCurrentGroup is set just for the
// length of the call.
void TZqBandVar::RunFormulas(TZqBand* Band, TZqSuperMerge* Merge, bool NotFirstRun) {
  FCurrentGroup = Band;
  if (!NotFirstRun) {
    FValue = 0;
    if (!StartFormula.empty()) RunFormula(Merge, StartFormula);
  }
  if (!LoopFormula.empty()) RunFormula(Merge, LoopFormula);
  FCurrentGroup = nullptr;
}

void TZqBandVar::RunFormula(TZqSuperMerge* Merge, const UnicodeString& F) {
  TZqCustomEvalEngine* engine = Merge != nullptr ? Merge->EvalEngine() : nullptr;
  if (engine == nullptr) return;
  TMergeEvalScope scope(engine, Merge);
  engine->FDestinationObj = this;
  const std::u16string_view f(F);
  try {
    // With a value of 10, "+=2.5" gives 12.5 and "=2.5" gives 2.5; a text of neither form is
    // executed as a script. The operand is evaluated before SetValue, so an exception there leaves
    // the number alone.
    if (f.size() >= 2 && f[1] == u'=' &&
        (f[0] == u'-' || f[0] == u'+' || f[0] == u'*' || f[0] == u'/')) {
      const double operand = engine->EvaluateAsFloat(F.substr(2));
      switch (f[0]) {
        case u'-':
          SetValue(FValue - operand);
          break;
        case u'+':
          SetValue(FValue + operand);
          break;
        case u'*':
          SetValue(FValue * operand);
          break;
        default:
          SetValue(FValue / operand);
          break;
      }
    } else if (!f.empty() && f[0] == u'=') {
      SetValue(engine->EvaluateAsFloat(F.substr(1)));
    } else {
      engine->Execute(F);
    }
  } catch (const std::exception&) {
    // A failing formula leaves the value as it was; the run goes on.
  }
}

// ================================================================ bands

TZqBand::TZqBand(int32_t Typ)
    : TCustomParagraphObj(Typ), FBandOptions(std::make_unique<TStringList>()) {}

TZqBand::~TZqBand() = default;

std::unique_ptr<TCustomParagraphObj> TZqBand::NewInstance() const {
  return std::make_unique<TZqBand>(ParagraphObjTyp());
}

// Goes through the stored texts, so the variables arrive without their elements and assigned
// texts. The band options are in neither text and are copied on their own.
std::unique_ptr<TCustomParagraphObj> TZqBand::CreateCopy() const {
  auto copy = std::make_unique<TZqBand>(ParagraphObjTyp());
  copy->SetPosition(Position());
  copy->SetAsString(AsString());
  copy->FStyle = FStyle;
  copy->SetExtraAsString(ExtraAsString());
  copy->SetBandOptions(FBandOptions.get());
  return copy;
}

void TZqBand::SetBandOptions(const TStrings* Lines) {
  if (Lines == nullptr) {
    FBandOptions->Clear();
    return;
  }
  // Guards against assigning the list to itself.
  if (Lines == FBandOptions.get()) return;
  FBandOptions->Assign(Lines);
}

// Carries over just what AsString holds; variables and band options of this band stay.
void TZqBand::Assign(const TZqBand* Source) {
  if (Source == nullptr || Source == this) return;
  SetAsString(Source->AsString());
}

// Sixteen fields, 0 to 15, whose order SetAsString relies on. The names and codes are written as
// hexadecimal, so a ";" inside them cannot split a field.
UnicodeString TZqBand::AsString() const {
  UnicodeString out;
  out.reserve(64);
  out += IntToStr(StoredKind(FStyle));
  out += u';';
  out += IntToStr(Tag);
  out += u';';
  out += IntToStr(static_cast<int32_t>(FShowOnPage));
  out += u';';
  // Only the low four bits are stored, and the reader masks the same way: a mask of 5 is written
  // as "5" and sets bits 0 and 2 again.
  out += IntToStr(static_cast<int64_t>(Cond.ToMask() & 15));
  out += u';';
  out += IntToStr(static_cast<int64_t>(Options.ToMask() & 15));
  for (const UnicodeString* text : {&Name, &Alias, &StartCode, &PrepareCode, &FinishCode,
                                    &DisplayName, &DisplayAlias, &Bookmark}) {
    out += u';';
    out += AnsiHex(*text);
  }
  out += u';';
  out += IntToStr(GroupRadioNr);
  out += u';';
  out += IntToStr(GroupSiblingNr);
  out += u';';
  out += FSelected ? u'1' : u'0';
  return out;
}

void TZqBand::SetAsString(const UnicodeString& aText) {
  const std::vector<std::u16string_view> fields = SplitFields<char16_t>(aText, u';');
  auto field = [&fields](size_t index) {
    return index < fields.size() ? fields[index] : std::u16string_view();
  };
  auto number = [&field](size_t index) { return ReadNumberField(field(index)); };
  auto text = [&field](size_t index) {
    return CodePageToUnicode(CP_ACP, HexToBytes<char16_t>(field(index)));
  };
  // An empty first field reads as 0 and makes a group, while an unknown number keeps the style the
  // band has. "2;7" gives a data band with Tag 7 and all other fields 0 or empty.
  switch (number(0)) {
    case 0:
      FStyle = zqmGroup;
      break;
    case 1:
    case 2:
      FStyle = zqmData;
      break;
    case 3:
      FStyle = zqmHeader;
      break;
    case 4:
      FStyle = zqmFooter;
      break;
    case 5:
      FStyle = zqmSection;
      break;
    default:
      break;
  }
  Tag = number(1);
  // The pages tables are indexed by this value: anything unknown shows on
  // all pages.
  const int32_t show = number(2);
  FShowOnPage =
      show >= zqmShowAll && show <= zqmHide ? static_cast<TZqMergeShowOptions>(show) : zqmShowAll;
  Cond = TZqMergeConditions::FromMask(static_cast<uint32_t>(number(3)) & 15);
  Options = TZqMergeOptions::FromMask(static_cast<uint32_t>(number(4)) & 15);
  Name = text(5);
  Alias = text(6);
  StartCode = text(7);
  PrepareCode = text(8);
  FinishCode = text(9);
  DisplayName = text(10);
  DisplayAlias = text(11);
  Bookmark = text(12);
  GroupRadioNr = number(13);
  GroupSiblingNr = number(14);
  FSelected = number(15) != 0;
}

UnicodeString TZqBand::ExtraAsString() const {
  UnicodeString out;
  for (size_t i = 0; i < FVars.size(); ++i) {
    if (i > 0) out += u',';
    out += FVars[i]->AsString();
  }
  return out;
}

// Appends to the variables already there; call VarClear first to replace them. An empty text adds
// none, but each comma starts another variable, even with nothing after it.
void TZqBand::SetExtraAsString(const UnicodeString& aText) {
  if (aText.empty()) return;
  const std::u16string_view text(aText);
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(u',', start);
    const size_t end = comma == std::u16string_view::npos ? text.size() : comma;
    VarAdd()->SetAsString(UnicodeString(text.substr(start, end - start)));
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
}

void TZqBand::VarClear() { FVars.clear(); }

void TZqBand::VarClearAllValues() {
  for (const auto& var : FVars) var->ElementsClear();
}

TZqBandVar* TZqBand::VarAdd() {
  FVars.push_back(std::make_unique<TZqBandVar>(nullptr));
  return FVars.back().get();
}

// The pointer stays owned by the band and ends with VarDel or VarClear; an index out of range
// gives null.
TZqBandVar* TZqBand::VarGet(int32_t Index) const {
  if (Index < 0 || Index >= VarCount()) return nullptr;
  return FVars[static_cast<size_t>(Index)].get();
}

void TZqBand::VarDel(int32_t Index) {
  if (Index < 0 || Index >= VarCount()) return;
  FVars.erase(FVars.begin() + Index);
}

int32_t TZqBand::VarFind(const UnicodeString& VarName) const {
  // Searched from the end, so of two variables with the same name the one added last is found.
  // Case is ignored.
  for (int32_t i = VarCount() - 1; i >= 0; --i) {
    if (WideCompareText(FVars[static_cast<size_t>(i)]->Name(), VarName) == 0) return i;
  }
  return -1;
}

TZqBandVar* TZqBand::VarFindRec(TZqSuperMerge* SuperMerge, const UnicodeString& VarName) {
  (void)SuperMerge;
  // The band's own variables come first, then those of each enclosing group outwards, so an inner
  // name hides an outer one.
  for (TZqBand* band = this; band != nullptr; band = band->GetParentGroup()) {
    const int32_t index = band->VarFind(VarName);
    if (index >= 0) return band->VarGet(index);
  }
  return nullptr;
}

TZqBand* TZqBand::GetParentGroup() const {
  const TParagraph* par = ParentPar();
  if (par == nullptr) return nullptr;
  // Starts above the band's own paragraph, so a group never finds itself; parents of other types
  // are stepped over.
  for (TParagraph* p = par->ParentPar(); p != nullptr; p = p->ParentPar()) {
    if (p->ParagraphType() == zqIsReportGroup) return ZqReportBand(p);
  }
  return nullptr;
}

UnicodeString TZqBand::GetPath() const {
  auto word = [](const TZqBand* band) {
    return band->Name.empty() ? UnicodeString(ZqMrgStyleWords[band->FStyle]) : band->Name;
  };
  UnicodeString path = word(this);
  for (const TZqBand* group = GetParentGroup(); group != nullptr; group = group->GetParentGroup()) {
    // Each group goes in front: band Item in group Order in group Customer gives
    // "Customer/Order/Item". A band without a name shows the word of its style.
    path = word(group) + u"/" + path;
  }
  return path;
}

void TZqBand::SetSelected(bool Value) { DoSetSelected(Value, false); }

// Bands with the same GroupSiblingNr take on Value; others with the same GroupRadioNr are turned
// off. 0 means no group in both cases. FromPropagation marks a call made for a radio partner: it
// passes the change to that partner's siblings but starts no further radio round.
void TZqBand::DoSetSelected(bool Value, bool FromPropagation) {
  if (Value == FSelected) return;
  // Set before the walk, so a nested call that meets a band already in the wanted state returns at
  // once.
  FSelected = Value;
  TParagraph* own = ParentPar();
  if (own == nullptr) return;
  if (GroupSiblingNr == 0 && (GroupRadioNr == 0 || FromPropagation)) return;
  for (TParagraph* p = FirstParOfText(own); p != nullptr; p = p->Next()) {
    if (p == own || !IsReportType(p)) continue;
    // This creates and attaches the band object if the paragraph has none yet.
    TZqBand* other = ZqReportBand(p);
    if (other == nullptr || other == this) continue;
    // Tested before the radio number, so a band sharing both numbers follows Value and is not
    // turned off.
    if (GroupSiblingNr != 0 && other->GroupSiblingNr == GroupSiblingNr) {
      other->FSelected = Value;
    } else if (!FromPropagation && GroupRadioNr != 0 && other->GroupRadioNr == GroupRadioNr) {
      if (other->GroupSiblingNr != 0) {
        // Selecting A with radio 1 turns off B with radio 1 and sibling 2, and through this call
        // also C, which has only sibling 2.
        other->DoSetSelected(false, true);
      } else {
        other->FSelected = false;
      }
    }
  }
}

// =============================================================== lookup

TZqBand* ZqReportBand(TParagraph* Par) {
  if (Par == nullptr) return nullptr;
  TZqBand* band = nullptr;
  if (TCustomParagraphObj* obj = Par->ParagraphObjFind(ZqBandParagraphObjType)) {
    band = dynamic_cast<TZqBand*>(obj);
    // An object of this type number but of another class is left alone, and the paragraph counts
    // as having no band.
    if (band == nullptr) return nullptr;
  } else {
    auto made = std::make_unique<TZqBand>(ZqBandParagraphObjType);
    // The attributes are read only while the object is made; from then on the object holds the
    // data, and later changes to the attributes do not reach it.
    const UnicodeString text = Par->ANumberToString(Par->AGetDef(ZqAT_BANDPAR_STR, 0));
    if (!text.empty()) {
      made->SetAsString(text);
    } else {
      made->SetShowOnPage(zqmShowAll);
    }
    const UnicodeString vars = Par->ANumberToString(Par->AGetDef(ZqAT_BANDPAR_2, 0));
    if (!vars.empty()) made->SetExtraAsString(vars);
    // Ownership passes to the paragraph here, so callers must not delete the result.
    band = made.release();
    Par->ParagraphObjAdd(band);
  }
  // The paragraph's type overrules the stored kind on each call, so a paragraph turned from header
  // to footer gets the right style at its next lookup.
  switch (Par->ParagraphType()) {
    case zqIsReportHeaderBand:
      band->SetStyle(zqmHeader);
      break;
    case zqIsReportFooterBand:
      band->SetStyle(zqmFooter);
      break;
    case zqIsReportDataBand:
      band->SetStyle(zqmData);
      break;
    case zqIsReportGroup:
      band->SetStyle((Par->AGetDef(ZqAT_ParFlags, 0) & 0x1000) != 0 ? zqmSection : zqmGroup);
      break;
    default:
      break;
  }
  return band;
}

void ZqRTEReportStartup() { ZqGetParBandHook = &BandLookup; }

void ZqRTEReportShutdown() {
  // Cleared only if it is still this lookup, so a hook set by someone else in between survives.
  if (ZqGetParBandHook == &BandLookup) ZqGetParBandHook = nullptr;
}
