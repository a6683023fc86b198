// The DOCX reader: the package walk, the part scanner, the element stack
// and the tag class, and the unit's start-up.
#include "source/formats/docx/ZqIOReadDOCX.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqDataSetAdapter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

// ============================================================ read state

TZqDOCXReadState::TZqDOCXReadState() {
  // The conventional prefixes, in force until the part declares others: DefineXMLNamespace then
  // replaces the entry. Each text ends in its colon, so a name is matched by comparing its first
  // characters. Entries left empty here are passed over by both prefix loops.
  FPrefix[zqdoc_prefix_r] = u"r:";
  FPrefix[zqdoc_prefix_w] = u"w:";
  FPrefix[zqdoc_prefix_v] = u"v:";
  FPrefix[zqdoc_prefix_wp] = u"wp:";
  FPrefix[zqdoc_prefix_a] = u"a:";
  FPrefix[zqdoc_prefix_pic] = u"pic:";
}

// Opens a level for an element. Each Push needs its Pop, also for elements whose content is
// skipped, or the levels no longer fit the nesting of the part.
void TZqDOCXReadState::Push(TZqDOCXItemType Type, const UnicodeString& Name, int64_t Position,
                            TZqDOCXPrefix Prefix) {
  // Once the arrays are full, deeper elements are just counted. FOverflow must return to zero
  // before the arrays are used again, so a Pop undoes exactly the Push it belongs to.
  if (FTagStateIndex >= kLevels - 1 || FOverflow > 0) {
    ++FOverflow;
    return;
  }
  ++FTagStateIndex;
  const auto i = static_cast<size_t>(FTagStateIndex);
  FTagState[i] = Type;
  FTagPrefix[i] = Prefix;
  FPosition[i] = Position;
  // The name is kept for unknown elements alone, since LevelName rebuilds a known one from its
  // type. Clearing the other case removes what an earlier element left at this depth.
  if (Type == zqdocx_UNDEFINED) {
    FTagStateNames[i] = Name;
  } else {
    FTagStateNames[i].clear();
  }
  // A level inside a skipped one is skipped too. The assignment also resets the flag an earlier
  // element may have left at this depth.
  FSkip[i] = FTagStateIndex > 0 && FSkip[i - 1];
}

void TZqDOCXReadState::Pop() {
  // Levels beyond the arrays were only counted, so they are closed by counting down, before any
  // stored level is touched.
  if (FOverflow > 0) {
    --FOverflow;
    return;
  }
  // A closing tag with nothing open changes nothing, so the index never falls below -1.
  if (FTagStateIndex < 0) return;
  if (FIgnoreIndex == FTagStateIndex && FIgnoreIndex > 0) FIgnoreIndex = -1;
  if (FIgnoreIndex == FTagStateIndex) FIgnoreIndex = -1;
  --FTagStateIndex;
}

TZqDOCXItemType TZqDOCXReadState::Current() const {
  return FTagStateIndex >= 0 ? FTagState[static_cast<size_t>(FTagStateIndex)] : zqdocx_UNDEFINED;
}

// The parent of the current element. An unknown parent and no parent at all both give
// zqdocx_UNDEFINED; LastName tells them apart, since it is empty without a parent.
TZqDOCXItemType TZqDOCXReadState::Last() const {
  return FTagStateIndex >= 1 ? FTagState[static_cast<size_t>(FTagStateIndex - 1)]
                             : zqdocx_UNDEFINED;
}

// Gives a level's name with its prefix. A known element gets "w:" whatever prefix the part uses,
// an unknown one the prefix held in FPrefix. Only negative indexes are caught here; an index must
// not lie above FTagStateIndex.
UnicodeString TZqDOCXReadState::LevelName(int32_t Index) const {
  if (Index < 0) return UnicodeString();
  const auto i = static_cast<size_t>(Index);
  if (FTagState[i] != zqdocx_UNDEFINED) return u"w:" + Utf8Decode(DOCXItemName[FTagState[i]]);
  const TZqDOCXPrefix p = FTagPrefix[i];
  return (p < zqdoc_prefix_undefined ? FPrefix[p] : UnicodeString()) + FTagStateNames[i];
}

UnicodeString TZqDOCXReadState::CurrentName() const { return LevelName(FTagStateIndex); }
UnicodeString TZqDOCXReadState::LastName() const { return LevelName(FTagStateIndex - 1); }

// The search starts at the current level, so an element counts as being inside itself while its
// own tags are handled.
bool TZqDOCXReadState::Inside(TZqDOCXItemType Type) const {
  for (int32_t i = FTagStateIndex; i >= 0; --i) {
    if (FTagState[static_cast<size_t>(i)] == Type) return true;
  }
  return false;
}

// Looks at unknown elements only. A known type is never found here by its name and must be asked
// for with Inside.
bool TZqDOCXReadState::InsideNamed(const UnicodeString& Name) const {
  for (int32_t i = FTagStateIndex; i >= 0; --i) {
    if (FTagState[static_cast<size_t>(i)] == zqdocx_UNDEFINED && LevelName(i) == Name) return true;
  }
  return false;
}

// Marks the current level itself. Levels pushed below it take the mark over in Push, and it ends
// when the level is popped.
void TZqDOCXReadState::Skip() {
  if (FTagStateIndex >= 0) FSkip[static_cast<size_t>(FTagStateIndex)] = true;
}

// Unlike Skip, this leaves the current level active and hides only what lies deeper, so the
// element's own end tag is still handled. There is one index, so a second call replaces the first;
// Pop clears it with its level.
void TZqDOCXReadState::IgnoreLevel() {
  if (FTagStateIndex >= 0) FIgnoreIndex = FTagStateIndex;
}

bool TZqDOCXReadState::Skipped() const {
  if (FOverflow > 0) return true;
  if (FTagStateIndex < 0) return false;
  // With the ignored level at 3, level 3 itself is still handled while levels 4 and deeper are
  // skipped.
  if (FIgnoreIndex >= 1 && FIgnoreIndex < FTagStateIndex) return true;
  if (FIgnoreIndex == 0 && FTagStateIndex > 0) return true;
  return FSkip[static_cast<size_t>(FTagStateIndex)];
}

// ==================================================================== tag

// The shared reader's tag, telling the part's state of the namespaces it
// declares.
class TZqDOCXHTMLTag::TGeneralTag : public TZqCustomHTMLTag {
public:
  // State may be null; the tag then behaves as the shared one and records no prefixes.
  explicit TGeneralTag(TZqDOCXReadState* State) : FState(State) {}

protected:
  // Keeps the prefix table in step with the part's own declarations. A part that binds the main
  // namespace to "x" gets "x:" as its entry, and Val and the element lookup follow. Pop does not
  // undo it, so a declaration holds until another one replaces it or the part ends.
  void DefineXMLNamespace(const UnicodeString& prefix, const UnicodeString& uri) override {
    TZqCustomHTMLTag::DefineXMLNamespace(prefix, uri);
    if (FState == nullptr) return;
    if (uri == Utf8Decode(DOCXOwnNamespace)) {
      FState->FOwnPrefix = prefix + u":";
      return;
    }
    // DOCXNamespace and TZqDOCXPrefix must keep the same order: the index found here is the one
    // that ReadCreate and TakeName cast to a prefix.
    for (int32_t i = 0; i < 9; ++i) {
      if (uri == Utf8Decode(DOCXNamespace[i])) {
        FState->FPrefix[i] = prefix + u":";
        return;
      }
    }
  }

private:
  TZqDOCXReadState* FState;
};

// Constructor and destructor are defined here and not in the header, because TGeneralTag is
// complete only in this unit and destroying the held tag needs the complete type.
TZqDOCXHTMLTag::TZqDOCXHTMLTag() = default;
TZqDOCXHTMLTag::~TZqDOCXHTMLTag() = default;

namespace {

// Tag and parameter names this long or longer are left to the shared
// reader, which cuts them.
constexpr size_t kPlainNameLimit = 48;

inline bool IsQuoteUnit(char16_t c) { return c == u'"' || c == u'\''; }

// Whether a parameter name kept in lower case (plain ASCII) is Prefix and
// Name together, case ignored.
bool SamePlainName(std::u16string_view Lower, std::u16string_view Prefix, std::u16string_view Name) {
  if (Lower.size() != Prefix.size() + Name.size()) return false;
  size_t at = 0;
  for (const std::u16string_view part : {Prefix, Name}) {
    for (char16_t c : part) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      if (c != Lower[at++]) return false;
    }
  }
  return true;
}

bool AllAscii(std::u16string_view Text) {
  for (const char16_t c : Text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

// Reads one tag, whose "<" is already taken, in one of two ways. ReadPlain handles the common form
// out of the buffer; anything else goes to the shared reader. The accessors below choose by
// FUseGeneral, so callers see no difference.
void TZqDOCXHTMLTag::ReadCreate(TZqCustomTextReader& Reader, TZqDOCXReadState* State) {
  // ScanPart reads every tag into the same object, so whatever the last tag set must be reset
  // before this one is read.
  FCurrentState = State;
  FPrefix = zqdoc_prefix_undefined;
  FWTag = zqdocx_UNDEFINED;
  FUseGeneral = false;
  FParamCount = 0;
  // A failed ReadPlain has taken no bytes from the reader, so the shared reader starts at the same
  // place. Parameters it had already stored are hidden by FUseGeneral.
  if (State != nullptr && ReadPlain(Reader)) return;
  FUseGeneral = true;
  FGeneral = std::make_unique<TGeneralTag>(State);
  FGeneral->ReadCreate(Reader);
  FTyp = FGeneral->Typ();
  if (State == nullptr) return;
  const UnicodeString& name = FGeneral->Name();
  for (int32_t i = 0; i < 9; ++i) {
    const UnicodeString& p = State->FPrefix[i];
    // The name must be longer than the prefix, so a bare "w:" keeps its text. The first prefix
    // that fits wins.
    if (!p.empty() && name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
      FGeneral->SetName(name.substr(p.size()));
      FPrefix = static_cast<TZqDOCXPrefix>(i);
      break;
    }
  }
  // Only names in the w namespace are looked up. Elements of other namespaces stay
  // zqdocx_UNDEFINED and are told apart by prefix and name.
  if (FPrefix == zqdoc_prefix_w) FWTag = ElementType(FGeneral->Name());
}

// The plain tags are those the shared reader reads the same way without
// any of its repairs: a name of ASCII bytes ended by a blank, "/>" or
// ">", then parameters of the form name="value" or name='value' apart
// from blanks around "=", and the end "/>" or ">", all of it in memory.
// Namespace declarations are left to the shared reader too.
bool TZqDOCXHTMLTag::ReadPlain(TZqCustomTextReader& Reader) {
  // The scan below looks at single bytes, which would not work on UTF-16 text.
  if (Reader.FOptUnicode) return false;
  // Only what is already in memory can be seen. A tag that runs past the end of these bytes makes
  // the function return false and is left to the shared reader.
  const std::string_view bytes = Reader.AvailableBytes();
  const size_t size = bytes.size();
  auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  auto blank = [](uint8_t b) { return b > 0 && b <= 32; };
  // A colon belongs to a parameter name only when the reader expects prefixes, as it does once
  // ParsePackage has set fXMLExpectPrefix.
  const bool prefixes = Reader.fXMLExpectPrefix;
  auto nameChar = [&](uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-' || (b == ':' && prefixes);
  };
  size_t i = 0;
  TZqCustomHTMLTagTyp typ = zqXMLOpeningTag;
  if (size > 0 && at(0) == '/') {
    typ = zqXMLClosingTag;
    i = 1;
  } else if (size > 0 && (at(0) == '!' || at(0) == '?')) {
    return false;
  }
  const size_t nameStart = i;
  // A name longer than the limit goes to the shared reader anyway: stop
  // there, so that text without a tag end is not scanned to its end at
  // every "<".
  while (i < size && i - nameStart < kPlainNameLimit) {
    const uint8_t b = at(i);
    // The name ends at any of these bytes, but only "/", ">" and a blank are accepted as an end
    // further down. The others make the function give up.
    if (b <= 32 || b == '!' || b == '/' || b == '>' || b == '\\' || b >= 0x80) break;
    ++i;
  }
  const size_t nameEnd = i;
  // Reaching the end of the buffered bytes is no end of the name: the rest may not be loaded yet.
  if (nameEnd == nameStart || nameEnd - nameStart >= kPlainNameLimit || i >= size) return false;
  const uint8_t stop = at(i);
  if (stop == '/') {
    if (i + 1 >= size || at(i + 1) != '>') return false;
    typ = zqXMLClosedTag;
    i += 2;
  } else if (stop == '>') {
    ++i;
  } else if (blank(stop)) {
    // The parameters.
    FText.clear();
    // Each round takes one parameter or meets the end of the tag. Every return of false in here
    // comes before SkipAvailable, so giving up halfway costs nothing but time.
    for (;;) {
      while (i < size && blank(at(i))) ++i;
      if (i >= size) return false;
      const uint8_t b = at(i);
      if (b == '>') {
        ++i;
        break;
      }
      if (b == '/') {
        if (i + 1 >= size || at(i + 1) != '>') return false;
        typ = zqXMLClosedTag;
        i += 2;
        break;
      }
      const size_t pnameStart = i;
      while (i < size && nameChar(at(i))) ++i;
      const size_t pnameLength = i - pnameStart;
      if (pnameLength == 0 || pnameLength >= kPlainNameLimit) return false;
      // Declarations must reach TGeneralTag, whose DefineXMLNamespace fills the prefix table. Read
      // here, they would be kept as ordinary parameters and the part's own prefixes would go
      // unnoticed.
      if (prefixes && pnameLength > 6 && bytes.compare(pnameStart, 6, "xmlns:") == 0) return false;
      while (i < size && blank(at(i))) ++i;
      if (i >= size || at(i) != '=') return false;
      ++i;
      while (i < size && blank(at(i))) ++i;
      if (i >= size || (at(i) != '"' && at(i) != '\'')) return false;
      // The value ends at the same quote that opened it, so the other kind may stand inside it.
      const size_t close = bytes.find(static_cast<char>(at(i)), i + 1);
      if (close == std::string_view::npos) return false;
      const size_t valueStart = i;
      // Only ASCII may be widened byte by byte. A value with other bytes needs decoding and goes
      // to the shared reader.
      for (size_t k = valueStart + 1; k < close; ++k) {
        if (at(k) >= 0x80) return false;
      }
      i = close + 1;
      // Name and value go into the text the tag keeps.
      if (FParamCount == FParams.size()) FParams.emplace_back();
      // FParams only grows. Entries from FParamCount on belong to earlier tags and are reused, so
      // loops must stop at FParamCount and not at FParams.size().
      TParam& param = FParams[FParamCount++];
      const size_t textAt = FText.size();
      // Places are kept as offsets because FText may move when it grows. For w:val="12" as the
      // first parameter the name lies at 0 with length 5 and the value at 5 with length 4, quotes
      // included; the next name then starts at 9.
      param.NameAt = static_cast<uint32_t>(textAt);
      param.NameLength = static_cast<uint32_t>(pnameLength);
      param.ValueAt = static_cast<uint32_t>(textAt + pnameLength);
      param.ValueLength = static_cast<uint32_t>(i - valueStart);
      FText.resize(textAt + pnameLength + param.ValueLength);
      char16_t* out = FText.data() + textAt;
      for (size_t k = pnameStart; k < pnameStart + pnameLength; ++k) {
        const uint8_t c = at(k);
        *out++ = static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      }
      // The quotes are copied along with the value, so Strings returns them; ParamText takes them
      // off.
      for (size_t k = valueStart; k < i; ++k) *out++ = static_cast<char16_t>(at(k));
    }
  } else {
    return false;
  }
  FTyp = typ;
  // Type and name are set only now that the whole tag is known to be plain, so ReadCreate's
  // defaults are still in place when the shared reader has to take over.
  TakeName(bytes.substr(nameStart, nameEnd - nameStart), FCurrentState);
  // The one place where bytes are consumed. The count covers everything up to and including the
  // ">".
  Reader.SkipAvailable(i);
  return true;
}

// Splits a name into prefix and local name: "w:rPr" gives zqdoc_prefix_w, the name "rPr" and the
// lower-case name "rpr". State must not be null, and Name must be ASCII, since its bytes are
// widened one by one.
void TZqDOCXHTMLTag::TakeName(std::string_view Name, TZqDOCXReadState* State) {
  for (int32_t p = 0; p < 9; ++p) {
    const UnicodeString& prefix = State->FPrefix[p];
    // Comparing the first character rules out most prefixes before the loop below runs. As in
    // ReadCreate, nothing but the prefix is no match.
    if (prefix.empty() || Name.size() <= prefix.size() ||
        prefix[0] != static_cast<char16_t>(static_cast<uint8_t>(Name[0]))) {
      continue;
    }
    bool same = true;
    for (size_t k = 0; k < prefix.size() && same; ++k) {
      same = prefix[k] == static_cast<char16_t>(static_cast<uint8_t>(Name[k]));
    }
    if (same) {
      Name.remove_prefix(prefix.size());
      FPrefix = static_cast<TZqDOCXPrefix>(p);
      break;
    }
  }
  FName.resize(Name.size());
  FNameLowercase.resize(Name.size());
  for (size_t k = 0; k < Name.size(); ++k) {
    const auto c = static_cast<uint8_t>(Name[k]);
    FName[k] = static_cast<char16_t>(c);
    FNameLowercase[k] = static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  if (FPrefix == zqdoc_prefix_w) FWTag = ElementType(FName);
}

// Puts a small cache in front of DOCXItemType. Each slot holds one name and its type, and a name
// that hashes to a slot in use replaces what was there.
TZqDOCXItemType TZqDOCXHTMLTag::ElementType(std::u16string_view Name) {
  constexpr size_t kSlotName = sizeof(TTypeSlot::Name) / sizeof(char16_t);
  // An empty name would match a slot of length 0, and a longer one does not fit the slot's array;
  // both are looked up directly.
  if (Name.empty() || Name.size() > kSlotName) return DOCXItemType(Name);
  uint32_t hash = 2166136261u;
  for (const char16_t c : Name) hash = (hash ^ c) * 16777619u;
  // The high bits are folded into the low ones before the remainder is taken, so they too help to
  // spread the names over the slots.
  TTypeSlot& slot = FTypeCache[(hash ^ (hash >> 15)) % std::size(FTypeCache)];
  // The full name is compared, so two names sharing a slot can cost another lookup but never give
  // a wrong type.
  if (slot.Length == Name.size() && std::u16string_view(slot.Name, slot.Length) == Name) return slot.Type;
  slot.Type = DOCXItemType(Name);
  std::copy(Name.begin(), Name.end(), slot.Name);
  slot.Length = static_cast<uint8_t>(Name.size());
  return slot.Type;
}

// The reference points into this tag and is overtaken by the next ReadCreate; a caller that needs
// the name longer must copy it.
const UnicodeString& TZqDOCXHTMLTag::Name() const { return FUseGeneral ? FGeneral->Name() : FName; }

const UnicodeString& TZqDOCXHTMLTag::LowercaseName() const {
  return FUseGeneral ? FGeneral->LowercaseName() : FNameLowercase;
}

int32_t TZqDOCXHTMLTag::Count() const {
  return FUseGeneral ? FGeneral->Count() : static_cast<int32_t>(FParamCount);
}

// The raw value: for a plain tag it still has its quotes. An index out of range gives an empty
// text there.
UnicodeString TZqDOCXHTMLTag::Strings(int32_t Index) const {
  if (FUseGeneral) return FGeneral->Strings(Index);
  if (Index < 0 || static_cast<size_t>(Index) >= FParamCount) return UnicodeString();
  const TParam& p = FParams[static_cast<size_t>(Index)];
  return FText.substr(p.ValueAt, p.ValueLength);
}

int32_t TZqDOCXHTMLTag::ParamIndex(const UnicodeString& ParamName) const {
  return ParamIndex(std::u16string_view(), ParamName);
}

// Finds a parameter by its name in two pieces, so callers need not join prefix and name first.
// Case is ignored, the first of several equal names wins, and -1 means there is none.
int32_t TZqDOCXHTMLTag::ParamIndex(std::u16string_view Prefix, std::u16string_view ParamName) const {
  if (FUseGeneral) return FGeneral->ParamIndex(Prefix, ParamName);
  if (!AllAscii(Prefix) || !AllAscii(ParamName)) {
    // Other letters may lower to plain ones.
    UnicodeString full(Prefix);
    full.append(ParamName);
    const UnicodeString lower = WideLowerCase(full);
    for (size_t i = 0; i < FParamCount; ++i) {
      const TParam& p = FParams[i];
      if (std::u16string_view(FText).substr(p.NameAt, p.NameLength) == lower) {
        return static_cast<int32_t>(i);
      }
    }
    return -1;
  }
  for (size_t i = 0; i < FParamCount; ++i) {
    const TParam& p = FParams[i];
    if (SamePlainName(std::u16string_view(FText).substr(p.NameAt, p.NameLength), Prefix, ParamName)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// Gives a value without its quotes and, for a plain tag, without copying it. The view points into
// Scratch or into FText, so it holds only while Scratch is unchanged and the tag has not been read
// anew.
std::u16string_view TZqDOCXHTMLTag::ParamText(int32_t Index, UnicodeString& Scratch) const {
  if (Index < 0 || Index >= Count()) return {};
  std::u16string_view value;
  if (FUseGeneral) {
    Scratch = FGeneral->Strings(Index);
    value = Scratch;
  } else {
    const TParam& p = FParams[static_cast<size_t>(Index)];
    value = std::u16string_view(FText).substr(p.ValueAt, p.ValueLength);
  }
  if (!value.empty() && IsQuoteUnit(value.front())) value.remove_prefix(1);
  // Tested again for emptiness, because a value of a single quote character is used up by the line
  // above.
  if (!value.empty() && IsQuoteUnit(value.back())) value.remove_suffix(1);
  return value;
}

UnicodeString TZqDOCXHTMLTag::ParamString(const UnicodeString& ParamName,
                                          const UnicodeString& DefaultValue) const {
  if (FUseGeneral) return FGeneral->ParamString(ParamName, DefaultValue);
  // The default stands for a missing parameter only. One that is present but empty gives an empty
  // text.
  const int32_t i = ParamIndex(ParamName);
  if (i < 0) return DefaultValue;
  UnicodeString scratch;
  return UnicodeString(ParamText(i, scratch));
}

int32_t TZqDOCXHTMLTag::ParamStringInArray(const UnicodeString& ParamName,
                                           const std::vector<UnicodeString>& Strings,
                                           bool ExceptionIfNotFound, int32_t Offset) const {
  if (FUseGeneral) return FGeneral->ParamStringInArray(ParamName, Strings, ExceptionIfNotFound, Offset);
  // The matching rules live in the shared tag, so a plain tag is rebuilt as one, values with their
  // quotes, and asked. This costs a copy of all parameters per call.
  TZqCustomHTMLTag copy(FName, FTyp);
  for (size_t i = 0; i < FParamCount; ++i) {
    const TParam& p = FParams[i];
    copy.AddParam(FText.substr(p.NameAt, p.NameLength), FText.substr(p.ValueAt, p.ValueLength));
  }
  return copy.ParamStringInArray(ParamName, Strings, ExceptionIfNotFound, Offset);
}

// ================================================================= reader

TZqDOCXReader::TZqDOCXReader(TZqRTFDataCollectionBase* Owner) : TZqCustomTextReader(Owner) {}

TZqDOCXReader::~TZqDOCXReader() = default;

bool TZqDOCXReader::AcceptsFormatName(const UnicodeString& Name) {
  // With the format disabled the reader answers to no name, so it is not chosen even when asked
  // for by its class name.
  if (ZqDOCXDisabled) return false;
  return SameText(Name, u"DOCX") || SameText(Name, ClassNameOfClass());
}

namespace {

// Keeps the closing slash, so a file name can be appended as it is: "/word/document.xml" gives
// "/word/" here and "document.xml" from FileOf. Without a slash the folder is empty.
UnicodeString FolderOf(const UnicodeString& path) {
  const size_t slash = path.rfind(u'/');
  return slash == UnicodeString::npos ? UnicodeString() : path.substr(0, slash + 1);
}

UnicodeString FileOf(const UnicodeString& path) {
  const size_t slash = path.rfind(u'/');
  return slash == UnicodeString::npos ? path : path.substr(slash + 1);
}

// A target inside the package, relative to folder: ".." steps up, "/"
// starts at the package root; a target that leaves the package or names
// another scheme gives an empty path.
UnicodeString ResolveTarget(const UnicodeString& folder, const UnicodeString& target) {
  // Any colon counts as a scheme, so a target such as "mailto:x" gives an empty path too.
  if (target.empty() || target.find(u"://") != UnicodeString::npos ||
      target.find(u':') != UnicodeString::npos) {
    return UnicodeString();
  }
  UnicodeString whole = target.front() == u'/' ? target : folder + target;
  std::vector<UnicodeString> parts;
  size_t start = 0;
  // Runs while start <= size so that the last piece is handled as well; the step past the end then
  // stops the loop. From "/word/" and "../media/image1.png" the part "word" is pushed and popped
  // again, which leaves "/media/image1.png".
  while (start <= whole.size()) {
    size_t end = whole.find(u'/', start);
    if (end == UnicodeString::npos) end = whole.size();
    const UnicodeString part = whole.substr(start, end - start);
    if (part == u"..") {
      // Stepping above the package root ends with an empty path, which callers treat as a part
      // that is not there.
      if (parts.empty()) return UnicodeString();
      parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  UnicodeString out;
  for (const UnicodeString& p : parts) out += u"/" + p;
  return out;
}

// Frees what a parse made on every exit.
struct TParseCleanup {
  TZqDOCXReader& R;
  ~TParseCleanup() {
    if (R.FDocXContainer) {
      // A destructor must not let an exception out: while another one is unwinding the stack, that
      // would end the program.
      try {
        R.FDocXContainer->Close();
      } catch (...) {
      }
    }
    if (R.FXMLInterface) R.FXMLInterface->Finalize();
    if (R.FXMLInterfaceProps) R.FXMLInterfaceProps->Finalize();
    R.FDocXContainer.reset();
    R.FXMLInterface.reset();
    R.FXMLInterfaceProps.reset();
    R.FTempDocumentStream.reset();
    R.FStyleIDToElement.clear();
    R.FAbstractNumberStyles.clear();
    R.FNumberStyles.clear();
    R.DefaultParAttr.reset();
    R.DefaultAttr.reset();
    R.ForgetStylesAndLinks();
    // These are only forgotten, not freed: the blocks belong to the data collection, which removes
    // them through DeleteRTFData.
    R.FootnoteRTFBlock = nullptr;
    R.EndnoteRTFBlock = nullptr;
    R.CommentRTFBlock = nullptr;
    R.FCommentAuthors.clear();
    R.FOptUnicode = false;
  }
};

}  // namespace

TZqRTFDataBlock* TZqDOCXReader::Parse(TStream& Stream) {
  // 1. The adapters.
  if (ZqIoZIPInterfaceClass == nullptr) throw Exception("DOCX support requires ZIP Support");
  // Both adapters are checked before anything is changed, because ParsePackage calls them as
  // factories without testing them.
  if (ZqIoXMLInterfaceClass == nullptr) throw Exception("DOCX support requires XML Support");
  // A load that fails takes back the styles and lists it added, so the
  // document stays as it was.
  TZqRTFStyleCollection* parStyles = FRTFProps->ParStyles();
  TZqRTFNumberStyleCollection* numStyles = FRTFProps->NumberStyles();
  // The counts are enough to undo a load, since the catch block deletes from the end until they
  // are reached again. This relies on new styles and lists being appended.
  const int32_t parStyleCount = parStyles != nullptr ? parStyles->Count() : 0;
  const int32_t numStyleCount = numStyles != nullptr ? numStyles->Count() : 0;
  // The page layout too: the sections and settings of a failed load leave
  // it as it was.
  TTextHeader layout(nullptr);
  layout.Assign(&FRTFDataCollection->Header());
  // And the sections: those this load adds go again.
  std::vector<int32_t> sectionIds;
  // Sections are remembered by ID and not by count, so the undo removes just those whose ID was
  // not there before.
  for (int32_t i = 0; i < FRTFDataCollection->SectionPropertyCount(); ++i) {
    sectionIds.push_back(FRTFDataCollection->GetSectionProperty(i)->SectionID());
  }
  FHeaderBlocks.clear();
  try {
    TZqRTFDataBlock* loaded = ParsePackage(Stream);
    FHeaderBlocks.clear();
    return loaded;
  } catch (...) {
    FHeaderBlocks.clear();
    // A failure while restoring the layout must not take the place of the error that ended the
    // load, nor keep the steps after it from running.
    try {
      FRTFDataCollection->Header().Assign(&layout);
    } catch (...) {
    }
    // Runs backwards, because deleting a section moves those behind it to lower indexes.
    for (int32_t i = FRTFDataCollection->SectionPropertyCount() - 1; i >= 0; --i) {
      const int32_t id = FRTFDataCollection->GetSectionProperty(i)->SectionID();
      if (std::find(sectionIds.begin(), sectionIds.end(), id) == sectionIds.end()) {
        FRTFDataCollection->DeleteSectionProps(id);
      }
    }
    if (parStyles != nullptr) {
      while (parStyles->Count() > parStyleCount) parStyles->DeleteItem(parStyles->Items(parStyles->Count() - 1));
    }
    if (numStyles != nullptr) {
      while (numStyles->Count() > numStyleCount) numStyles->DeleteItem(numStyles->Items(numStyles->Count() - 1));
    }
    // Passes on the original exception once the document has been put back.
    throw;
  }
}

TZqRTFDataBlock* TZqDOCXReader::ParsePackage(TStream& Stream) {
  // Comes first, so that every return and every exception below passes through it, even when only
  // some of the members have been made.
  TParseCleanup cleanup{*this};
  // 2. What the parse works with.
  FEvenAndOddHeaders = false;
  DefaultParAttr = std::make_unique<TZqTextStyle>(FRTFProps);
  DefaultAttr = std::make_unique<TZqStoredCharAttrInterface>(FRTFProps);
  DefaultAttr->SetCA(TZqCharAttr{});
  FTempDocumentStream = std::make_unique<TMemoryStream>();
  FXMLInterface.reset(ZqIoXMLInterfaceClass());
  FXMLInterface->Initialize();
  FXMLInterfaceProps.reset(ZqIoXMLInterfaceClass());
  FXMLInterfaceProps->Initialize();
  FDocXContainer.reset(ZqIoZIPInterfaceClass());
  TZqRTFDataBlock* loaded = TZqCustomTextReader::Parse(Stream);
  FStartCA = FAttrInterface->CA();
  // The package is read from where the input began, which need not be position 0. This has to
  // happen before the first ReadPart, which sets ReadBufferInitPos to 0 for the extracted parts.
  Stream.SetPosition(ReadBufferInitPos);
  FDocXContainer->OpenRead(Stream);
  // From here on the tag readers take a colon as part of a parameter name; without it "w:val"
  // would not be read as one name.
  fXMLExpectPrefix = true;
  FHasReportGroups = false;
  FBasedOn.clear();
  FNextStyles.clear();
  FStyleNamesRead.clear();

  // 3-4. Part names, from the content types where they are given.
  UnicodeString mainPart = u"/word/document.xml";
  UnicodeString stylesPart, numberingPart, footnotesPart, settingsPart, appPart, corePart;
  UnicodeString themePart, endnotesPart, commentsPart;
  if (FXMLInterface->LoadFromString(FDocXContainer->ExtractToString(u"[Content_Types].xml"))) {
    // Looks up the part declared with a content type. Whatever is missing leaves the variable as
    // it was, so the main part keeps its default path.
    auto overrideFor = [this](const char* contentType, UnicodeString& part) {
      const UnicodeString ct = Utf8Decode(contentType);
      const UnicodeString contentTypeName = u"ContentType";
      // The XML interface keeps its position between calls, so every search has to start from the
      // root again.
      if (!FXMLInterface->NavigateTo(zqxmlFromRoot, u"Types", u"", nullptr)) return;
      if (!FXMLInterface->NavigateTo(zqxmlInner, u"Override", ct, &contentTypeName)) return;
      const UnicodeString partName = u"PartName";
      const UnicodeString name = FXMLInterface->ReadValue(&partName);
      if (!name.empty()) part = name;
    };
    // What the main part's relationships say about the styles comes later and replaces the path
    // found here.
    overrideFor(DOCXParts[zqdocx_DocumentXML].ContentType, mainPart);
    overrideFor(DOCXParts[zqdocx_StylesXML].ContentType, stylesPart);
    overrideFor(DOCXParts[zqdocx_AppPropertiesXML].ContentType, appPart);
    overrideFor(DOCXParts[zqdocx_CorePropertiesXML].ContentType, corePart);
  }
  // ResolveTarget gives paths with a leading slash, so the main part's path gets the same form
  // before its folder is taken from it.
  if (!mainPart.empty() && mainPart.front() != u'/') mainPart = u"/" + mainPart;

  // 5. The main part's relationships.
  const UnicodeString folder = FolderOf(mainPart);
  // Entries have the form "id=path". A header or footer is read in step 13 only if its entry has a
  // data block attached as its object by then.
  TStringList relations;
  auto readRelationships = [this](const UnicodeString& partPath, auto&& each) {
    // The relationships of a part lie beside it: for "/word/document.xml" they are in
    // "/word/_rels/document.xml.rels".
    const UnicodeString relsPath = FolderOf(partPath) + u"_rels/" + FileOf(partPath) + u".rels";
    if (!FXMLInterface->LoadFromString(FDocXContainer->ExtractToString(relsPath))) return;
    if (!FXMLInterface->NavigateTo(zqxmlFromRoot, u"Relationships", u"", nullptr)) return;
    if (!FXMLInterface->NavigateTo(zqxmlInner, u"Relationship", u"", nullptr)) return;
    const UnicodeString typeName = u"Type", idName = u"Id", targetName = u"Target",
                        modeName = u"TargetMode";
    // Limits the number of rounds, so the loop ends even if the sibling search keeps succeeding.
    int32_t guard = 0;
    do {
      // External targets are never opened here; those of links and of
      // linked pictures are kept.
      if (SameText(FXMLInterface->ReadValue(&modeName), u"External")) {
        const UnicodeString type = FXMLInterface->ReadValue(&typeName);
        // The type is compared by its ending, so the namespace in front of it does not matter. The
        // lengths are those of the endings: 10 for "/hyperlink", 6 for "/image".
        if (type.size() > 10 && type.compare(type.size() - 10, 10, u"/hyperlink") == 0) {
          FHyperlinkTargets[FXMLInterface->ReadValue(&idName)] = FXMLInterface->ReadValue(&targetName);
        } else if (type.size() > 6 && type.compare(type.size() - 6, 6, u"/image") == 0) {
          FLinkedImageTargets[FXMLInterface->ReadValue(&idName)] =
              FXMLInterface->ReadValue(&targetName);
        }
        // In a do-while loop this goes to the condition, so the next sibling is still looked for.
        continue;
      }
      each(FXMLInterface->ReadValue(&typeName), FXMLInterface->ReadValue(&idName),
           FXMLInterface->ReadValue(&targetName));
    } while (++guard < 100000 &&
             FXMLInterface->NavigateTo(zqxmlSibling, u"Relationship", u"", nullptr));
  };
  readRelationships(mainPart, [&](const UnicodeString& type, const UnicodeString& id,
                                  const UnicodeString& target) {
    const UnicodeString path = ResolveTarget(folder, target);
    auto is = [&type](TZqDOCXPropType p) { return type == Utf8Decode(DOCXParts[p].RelationType); };
    if (is(zqdocx_StylesXML)) {
      stylesPart = path;
    } else if (is(zqdocx_NumberingXML)) {
      numberingPart = path;
    } else if (is(zqdocx_FootnoteXML)) {
      footnotesPart = path;
    } else if (is(zqdocx_SettingsXML)) {
      settingsPart = path;
    } else if (is(zqdocx_stylesWithEffectsXML)) {
      // recognised, not read
    } else if (type.size() > 9 && type.compare(type.size() - 9, 9, u"/endnotes") == 0) {
      endnotesPart = path;
    } else if (type.size() > 9 && type.compare(type.size() - 9, 9, u"/comments") == 0) {
      commentsPart = path;
    } else if (type.size() > 6 && type.compare(type.size() - 6, 6, u"/theme") == 0) {
      themePart = path;
    } else {
      // What has no role of its own stays available by its id, images and headers among them. A
      // target that did not resolve leaves "id=", whose empty path step 13 passes over.
      relations.Add(id + u"=" + path);
    }
  });

  // 6. Numbering styles read before stay apart from this load's lists.
  if (TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles()) {
    for (int32_t i = 0; i < numbers->Count(); ++i) numbers->Items(i)->DOCXListNumber = -1;
  }

  // Loads a part into the one shared stream. Each call overwrites the last part, so a part must be
  // read to its end before the next is extracted. An unnamed, missing or empty part gives false.
  auto extract = [this](const UnicodeString& path) -> bool {
    FTempDocumentStream->Clear();
    if (path.empty()) return false;
    if (!FDocXContainer->ExtractToStream(path, *FTempDocumentStream)) return false;
    FTempDocumentStream->SetPosition(0);
    return FTempDocumentStream->Size() > 0;
  };

  // The theme's fonts, which styles and runs name by their role.
  if (!themePart.empty()) ReadThemeFonts(FDocXContainer->ExtractToString(themePart));

  // 7-8. Numbering and styles.
  if (extract(numberingPart)) ReadPart(*FTempDocumentStream, nullptr, kPartNumbering, &relations);
  FTempDocumentStream->Clear();
  if (extract(stylesPart)) {
    ReadPart(*FTempDocumentStream, nullptr, kPartStyles, &relations);
    // Has to wait for the whole part, since a style may be based on one that is defined further
    // down.
    ResolveBaseStyles();
  }
  FTempDocumentStream->Clear();
  // 9. Footnotes, collected in one block until the main part took them.
  FootnoteRTFBlock = nullptr;
  // Must be done before step 11, because the main part takes its notes out of this block as it
  // meets the references. The same goes for endnotes and comments.
  if (extract(footnotesPart)) {
    FootnoteRTFBlock = FRTFDataCollection->Get(zqIsDeleted, zqraNamed, u"AllFootnotes");
    FootnoteRTFBlock->Clear(false);
    ReadPart(*FTempDocumentStream, FootnoteRTFBlock, kPartMain, &relations);
  }
  FTempDocumentStream->Clear();
  // Endnotes the same way; each referenced one becomes a note block whose
  // name tells it is an endnote.
  EndnoteRTFBlock = nullptr;
  if (extract(endnotesPart)) {
    EndnoteRTFBlock = FRTFDataCollection->Get(zqIsDeleted, zqraNamed, u"AllEndnotes");
    EndnoteRTFBlock->Clear(false);
    ReadPart(*FTempDocumentStream, EndnoteRTFBlock, kPartMain, &relations);
  }
  FTempDocumentStream->Clear();
  // Comments the same way.
  CommentRTFBlock = nullptr;
  FCommentAuthors.clear();
  if (extract(commentsPart)) {
    CommentRTFBlock = FRTFDataCollection->Get(zqIsDeleted, zqraNamed, u"AllComments");
    CommentRTFBlock->Clear(false);
    ReadPart(*FTempDocumentStream, CommentRTFBlock, kPartMain, &relations);
  }
  FTempDocumentStream->Clear();
  // 10. Settings.
  if (extract(settingsPart)) ReadPart(*FTempDocumentStream, nullptr, kPartMain, &relations);
  FTempDocumentStream->Clear();

  // 11. The main part.
  bool haveMain = false;
  if (extract(mainPart)) {
    haveMain = true;
    // Report groups are the body's: the first paragraph of the load is
    // the main part's.
    FFirstLoadedFirstPar = nullptr;
    try {
      ReadPart(*FTempDocumentStream, loaded, kPartMain, &relations);
    } catch (const Exception&) {
      // The position is taken first, for the message. The collecting blocks are then removed here,
      // because the undo in Parse covers layout, sections, styles and lists but not data blocks.
      const int64_t at = GetReadPosition();
      if (FootnoteRTFBlock != nullptr) FRTFDataCollection->DeleteRTFData(FootnoteRTFBlock);
      FootnoteRTFBlock = nullptr;
      if (EndnoteRTFBlock != nullptr) FRTFDataCollection->DeleteRTFData(EndnoteRTFBlock);
      EndnoteRTFBlock = nullptr;
      if (CommentRTFBlock != nullptr) FRTFDataCollection->DeleteRTFData(CommentRTFBlock);
      CommentRTFBlock = nullptr;
      throw Exception(u"DOCX Reading error at " + IntToStr(at));
    }
    if (FHasReportGroups) {
      // Report groups are built on top of a body that is already loaded. A failure there is noted
      // in FProblems and does not cost the user the document.
      try {
        BuildReportGroups();
      } catch (const Exception& e) {
        FProblems->Add(e.Message());
      }
    }
  }
  FTempDocumentStream->Clear();
  // 12. Every footnote referenced has its own block now.
  if (FootnoteRTFBlock != nullptr) FRTFDataCollection->DeleteRTFData(FootnoteRTFBlock);
  FootnoteRTFBlock = nullptr;
  if (EndnoteRTFBlock != nullptr) FRTFDataCollection->DeleteRTFData(EndnoteRTFBlock);
  EndnoteRTFBlock = nullptr;
  if (CommentRTFBlock != nullptr) FRTFDataCollection->DeleteRTFData(CommentRTFBlock);
  CommentRTFBlock = nullptr;

  // 13. Headers and footers, once per reference.
  if (haveMain) {
    TStringList partRelations;
    for (int32_t i = 0; i < relations.Count(); ++i) {
      // Entries without an object, such as images, give null here and are passed over. Only parts
      // with a block waiting for their content are read.
      auto* block = dynamic_cast<TZqRTFDataBlock*>(relations.Objects(i));
      const UnicodeString entry = relations.Strings(i);
      if (block == nullptr || entry.empty()) continue;
      const size_t eq = entry.find(u'=');
      const UnicodeString path = eq == UnicodeString::npos ? UnicodeString() : entry.substr(eq + 1);
      if (path.empty()) continue;
      // Relationship ids are valid within one part only, so a header's "rId1" is not the main
      // part's. Each header therefore gets a list of its own.
      partRelations.Clear();
      const UnicodeString partFolder = FolderOf(path);
      readRelationships(path, [&](const UnicodeString&, const UnicodeString& id,
                                  const UnicodeString& target) {
        partRelations.Add(id + u"=" + ResolveTarget(partFolder, target));
      });
      if (!extract(path)) continue;
      block->Clear(false);
      ReadPart(*FTempDocumentStream, block, kPartHeaderFooter, &partRelations);
      FTempDocumentStream->Clear();
    }
  }

  // 14. Document properties become variables.
  auto readProperties = [this](const UnicodeString& path, const UnicodeString& root) {
    if (path.empty()) return;
    if (!FXMLInterfaceProps->LoadFromString(FDocXContainer->ExtractToString(path))) return;
    if (!FXMLInterfaceProps->NavigateTo(zqxmlFromRoot, root, u"", nullptr)) return;
    if (!FXMLInterfaceProps->NavigateTo(zqxmlFirstChild, u"", u"", nullptr)) return;
    TZqRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables();
    int32_t guard = 0;
    do {
      const UnicodeString name = FXMLInterfaceProps->ReadName();
      // The search goes on after a match, so one element can fill several variables if the table
      // names it more than once.
      for (const TZqDOCXDocProperty& p : DOCXDocProperties) {
        if (vars != nullptr && name == Utf8Decode(p.Element)) {
          vars->AddString(Utf8Decode(p.Variable), FXMLInterfaceProps->ReadValue(nullptr), false);
        }
      }
    } while (++guard < 100000 && FXMLInterfaceProps->NavigateTo(zqxmlNextElement, u"", u"", nullptr));
  };
  if (!FOptNoVariables) {
    readProperties(appPart, u"Properties");
    readProperties(corePart, u"cp:coreProperties");
  }

  // A package without a readable main part is no exception: the block from the shared Parse is
  // removed and the caller gets null.
  if (!haveMain) {
    FRTFDataCollection->DeleteRTFData(loaded);
    FRTFData = nullptr;
    return nullptr;
  }
  return loaded;
}

// ================================================================ theme

namespace {

// The typeface of the first latin element after the start of the element
// named Scheme ("majorFont", "minorFont").
UnicodeString ThemeTypeface(const UnicodeString& text, const char16_t* Scheme) {
  const size_t at = text.find(Scheme);
  if (at == UnicodeString::npos) return UnicodeString();
  // Both scheme names have nine letters, so the search starts behind the one just found. In
  // "<a:majorFont>" it thereby misses the opening tag's own "Font>" and stops at the closing tag.
  const size_t end = text.find(u"Font>", at + 9);
  const size_t latin = text.find(u"latin ", at);
  // A latin element behind the closing tag belongs to another font group and must not be taken for
  // this one.
  if (latin == UnicodeString::npos || (end != UnicodeString::npos && latin > end)) return {};
  const size_t close = text.find(u'>', latin);
  const size_t face = text.find(u"typeface=", latin);
  if (face == UnicodeString::npos || (close != UnicodeString::npos && face > close)) return {};
  // "typeface=" has nine characters, so the quote stands at face + 9 and the name starts at face +
  // 10.
  if (face + 10 > text.size()) return UnicodeString();
  const char16_t quote = text[face + 9];
  if (quote != u'"' && quote != u'\'') return UnicodeString();
  const size_t stop = text.find(quote, face + 10);
  // A name without a closing quote or longer than 200 characters is treated as no name.
  if (stop == UnicodeString::npos || stop - face - 10 > 200) return UnicodeString();
  return text.substr(face + 10, stop - face - 10);
}

// The value of a text of hexadecimal digits; false for an empty text or
// one with another character.
bool HexNumber(const UnicodeString& text, uint32_t& value) {
  if (text.empty()) return false;
  uint32_t v = 0;
  for (char16_t ch : text) {
    uint32_t d;
    if (ch >= u'0' && ch <= u'9') d = ch - u'0';
    else if (ch >= u'a' && ch <= u'f') d = ch - u'a' + 10;
    else if (ch >= u'A' && ch <= u'F') d = ch - u'A' + 10;
    else return false;
    // There is no check for overflow, so callers limit the length: six digits for a colour, two
    // for a tint or shade. "FF" gives 15 * 16 + 15 = 255. On failure value is left unchanged.
    v = v * 16 + d;
  }
  value = v;
  return true;
}

// The colour of a scheme colour element (<a:accent1>...</a:accent1>) of
// the colour scheme: an RGB value, or the last colour of a system colour.
bool ThemeSchemeColor(const UnicodeString& scheme, const UnicodeString& name, uint32_t& rgb) {
  // Finds the opening tag first with any prefix, then without one. The ">" in the search text
  // keeps "accent1" from matching a longer name.
  size_t at = scheme.find(u":" + name + u">");
  if (at == UnicodeString::npos) at = scheme.find(u"<" + name + u">");
  if (at == UnicodeString::npos) return false;
  // The search for the closing tag starts after the opening one: one character before the name,
  // the name, and ">". For "dk1" that is at + 5.
  const size_t end = scheme.find(name + u">", at + name.size() + 2);
  const UnicodeString inner =
      scheme.substr(at, end == UnicodeString::npos ? UnicodeString::npos : end - at);
  auto attribute = [&inner](const char16_t* element, const char16_t* attr) -> UnicodeString {
    const size_t e = inner.find(element);
    if (e == UnicodeString::npos) return UnicodeString();
    const size_t close = inner.find(u'>', e);
    const UnicodeString a = UnicodeString(attr) + u"=";
    const size_t v = inner.find(a, e);
    if (v == UnicodeString::npos || (close != UnicodeString::npos && v > close)) return {};
    const size_t q = v + a.size();
    if (q >= inner.size() || (inner[q] != u'"' && inner[q] != u'\'')) return UnicodeString();
    const size_t stop = inner.find(inner[q], q + 1);
    if (stop == UnicodeString::npos) return UnicodeString();
    return inner.substr(q + 1, stop - q - 1);
  };
  UnicodeString hex = attribute(u"srgbClr", u"val");
  // A system colour has no RGB value of its own in the file, so the colour last seen for it is
  // used.
  if (hex.empty()) hex = attribute(u"sysClr", u"lastClr");
  // Anything but six digits is refused, and rgb then stays as it was.
  return hex.size() == 6 && HexNumber(hex, rgb);
}

}  // namespace

// Drops what is carried from part to part within a load. ResetPartState leaves most of it alone,
// because the body needs what the styles and the relationships have filled in.
void TZqDOCXReader::ForgetStylesAndLinks() {
  FStyleRuns.clear();
  FHyperlinkTargets.clear();
  FLinkedImageTargets.clear();
  FStartOverrides.clear();
  FTableStyles.clear();
  FTableUses.clear();
  FStyleRunAttr.reset();
  FDefaultParStyle.clear();
  FParStyleRun = TZqCharAttr{};
  FThemeMajorFont.clear();
  FThemeMinorFont.clear();
  FThemeColors.clear();
}

void TZqDOCXReader::ReadThemeFonts(const UnicodeString& Text) {
  FThemeMajorFont = ThemeTypeface(Text, u"majorFont");
  FThemeMinorFont = ThemeTypeface(Text, u"minorFont");
  FThemeColors.clear();
  const size_t start = Text.find(u"clrScheme");
  if (start == UnicodeString::npos) return;
  // Starts behind the nine letters of the opening "clrScheme", whose tag may carry attributes.
  // Without a closing tag the rest of the text is taken.
  const size_t stop = Text.find(u"clrScheme>", start + 9);
  const UnicodeString scheme =
      Text.substr(start, stop == UnicodeString::npos ? UnicodeString::npos : stop - start);
  for (const char16_t* name : {u"dk1", u"lt1", u"dk2", u"lt2", u"accent1", u"accent2", u"accent3",
                               u"accent4", u"accent5", u"accent6", u"hlink", u"folHlink"}) {
    uint32_t rgb = 0;
    // Colours that cannot be read get no entry, and ColorValue then falls back to the plain
    // attribute.
    if (ThemeSchemeColor(scheme, name, rgb)) FThemeColors[name] = rgb;
  }
}

// Gives a colour as text. An explicit value wins; a missing one or "auto" lets the theme decide.
// If the theme name is absent or unknown, that missing value or "auto" is returned as it stands,
// and otherwise six upper-case hexadecimal digits.
UnicodeString TZqDOCXReader::ColorValue(TZqDOCXHTMLTag* Tag, const char16_t* Name,
                                        const char16_t* ThemeName, const char16_t* TintName,
                                        const char16_t* ShadeName) const {
  const UnicodeString v = Val(Tag, Name);
  if (!v.empty() && v != u"auto") return v;
  // The names of the theme colours and the scheme colours they stand for
  // (text and background are the dark and light colours).
  static const std::pair<const char16_t*, const char16_t*> kSchemeOf[] = {
      {u"dark1", u"dk1"},       {u"text1", u"dk1"},         {u"light1", u"lt1"},
      {u"background1", u"lt1"}, {u"dark2", u"dk2"},         {u"text2", u"dk2"},
      {u"light2", u"lt2"},      {u"background2", u"lt2"},   {u"accent1", u"accent1"},
      {u"accent2", u"accent2"}, {u"accent3", u"accent3"},   {u"accent4", u"accent4"},
      {u"accent5", u"accent5"}, {u"accent6", u"accent6"},   {u"hyperlink", u"hlink"},
      {u"followedHyperlink", u"folHlink"}};
  const UnicodeString theme = Val(Tag, ThemeName);
  if (theme.empty()) return v;
  auto scheme = FThemeColors.end();
  for (const auto& [word, key] : kSchemeOf) {
    if (theme == word) scheme = FThemeColors.find(key);
  }
  if (scheme == FThemeColors.end()) return v;
  uint32_t rgb = scheme->second;
  // A tint takes the colour towards white, a shade towards black, by a
  // hexadecimal fraction of 255.
  auto fraction = [&](const char16_t* name) -> int32_t {
    const UnicodeString f = Val(Tag, name);
    uint32_t n = 0;
    if (f.size() > 2 || !HexNumber(f, n)) return -1;
    return static_cast<int32_t>(n);
  };
  const int32_t tint = fraction(TintName);
  const int32_t shade = fraction(ShadeName);
  uint32_t out = 0;
  for (int32_t shift : {16, 8, 0}) {
    int32_t ch = static_cast<int32_t>((rgb >> shift) & 0xFF);
    // A channel of 64 with tint "80" (128) becomes 255 - 191 * 128 / 255 = 255 - 95 = 160. With
    // shade "80" it becomes 64 * 128 / 255 = 32. If both are given, the shade works on the tinted
    // value.
    if (tint >= 0) ch = 255 - (255 - ch) * tint / 255;
    if (shade >= 0) ch = ch * shade / 255;
    out |= static_cast<uint32_t>(std::clamp(ch, 0, 255)) << shift;
  }
  static const char16_t kHex[] = u"0123456789ABCDEF";
  UnicodeString hex;
  // Six digits of four bits each, from bit 20 down to bit 0, so leading zeros are kept.
  for (int32_t shift = 20; shift >= 0; shift -= 4) hex.push_back(kHex[(out >> shift) & 0xF]);
  return hex;
}

// ================================================================ scanner

void TZqDOCXReader::ResetPartState() {
  // These point into the block read before, which may be gone by now, so nothing of them may reach
  // the next part.
  FDropCapFramePar = FDropCapPar = nullptr;
  FDropCapFrameValue = FDropCapValue = 0;
  FDropCapJoined = false;
  FTextAccepted = false;
  FRunClosed = false;
  FSectionBreak = false;
  FFirstCellPar = false;
  FCollecting = false;
  FFieldText.clear();
  FStyleKind = 0;
  FStyleID.clear();
  FStyleNext.clear();
  FStyleBasedOn.clear();
  FVMLShapeStyle.clear();
  FVMLShapeIsRule = false;
  FVMLTextBoxes.clear();
  FAbstractNumID.clear();
  FMultiLevel = false;
  FOutlineGroup = 0;
  // -1 means that none has been read yet; 0 cannot serve for that, since it is a valid level.
  FIlvl = -1;
  FNumID = -1;
  FCurrentNum = -1;
  FOverrideLevel = -1;
  FCurTableStyle = nullptr;
  FCurTableCond = nullptr;
  FTableUses.clear();
  FTableGrids.clear();
  FRowColumns.clear();
  FOpenLinks.clear();
  FNumStyle = nullptr;
  // Until a part brings a section of its own, section settings go to the document's header, which
  // is why Parse keeps a copy of it.
  FCurSection = &FRTFDataCollection->Header();
  FSectionStartPar = nullptr;
  FSectionKindPending = false;
  FSectionPending = false;
  FTitlePage = false;
  FFirstPageReferences.clear();
  FOtherPageReferences[0] = FOtherPageReferences[1] = false;
  FDefaultReferences[0].clear();
  FDefaultReferences[1].clear();
  FBreakKind = 0;
  FSimpleField = nullptr;
  FOpenFields.clear();
  FBookmarks.clear();
  FOpenLinks.clear();
  FPropBookmark = false;
  FImage = nullptr;
  FInBlipFill = false;
  FSimplePos = false;
  FTextBoxExtent = 0;
  FWpsChoices = 0;
  FCollectDrawingText = false;
  FDrawingText.clear();
  FTextBoxes.clear();
  FTextBoxObjects.clear();
  FTableStack.clear();
}

// Reads one part from start to end. Block takes the text; it is null for numbering, styles and
// settings, whose tags fill collections instead. Parts are read one after another, never nested,
// because FState and the part fields exist only once.
bool TZqDOCXReader::ReadPart(TStream& Part, TZqRTFDataBlock* Block, int32_t PartType,
                             TStringList* Relations) {
  // 1. A fresh start on the part. Outside a parse (a part read on its own)
  // the document defaults are empty.
  if (!DefaultParAttr) DefaultParAttr = std::make_unique<TZqTextStyle>(FRTFProps);
  if (!DefaultAttr) {
    DefaultAttr = std::make_unique<TZqStoredCharAttrInterface>(FRTFProps);
    DefaultAttr->SetCA(TZqCharAttr{});
    FStartCA = FAttrInterface->CA();
  }
  Part.SetPosition(0);
  ReadBufferInitPos = 0;
  FOptUnicode = false;
  AttachInputStream(Part);
  SetWorkBlock(Block);
  FScratch = std::make_unique<TZqTextStyle>(FRTFProps);
  if (!FStyleRunAttr) {
    FStyleRunAttr = std::make_unique<TZqStoredCharAttrInterface>(FRTFProps);
    FStyleRunAttr->SetCA(TZqCharAttr{});
  }
  // Every part starts with an empty stack and the conventional prefixes, so the declarations of
  // one part do not reach the next.
  TZqDOCXReadState state;
  state.XMLRelations = Relations;
  FState = &state;
  FPartType = PartType;
  FUTF8 = false;
  FNowUTF8 = false;
  ResetPartState();
  // Declared after state and so destroyed before it: FState is null again before the object it
  // points to goes, also when the scan throws.
  struct TStateReset {
    TZqDOCXReader& R;
    ~TStateReset() {
      R.FState = nullptr;
      R.FOptUnicode = false;
      R.FNowUTF8 = false;
    }
  } reset{*this};
  // 2. UTF-16 with its byte-order mark.
  const int32_t b1 = ReadByte();
  const int32_t b2 = b1 >= 0 ? ReadByte() : -1;
  if (b1 == 0xFF && b2 == 0xFE) {
    FOptUnicode = true;
  } else {
    StepBack((b1 >= 0 ? 1 : 0) + (b2 >= 0 ? 1 : 0));
  }
  // 3. The scan.
  ScanPart();
  // 4.
  FlushBufferedChars();
  FinishReading();
  if (FCurrentParagraph != nullptr) FCurrentParagraph->Optimize();
  return true;
}

// Writes a code point as UTF-16. 0x1F600 less 0x10000 is 0xF600, which gives the pair D83D and
// DE00. Zero is dropped, and values above the Unicode range become U+FFFD.
void TZqDOCXReader::OutputCodePoint(uint32_t Code) {
  if (Code == 0) return;
  if (Code > 0x10FFFF) Code = 0xFFFD;
  if (Code > 0xFFFF) {
    Code -= 0x10000;
    Output(static_cast<char16_t>(0xD800 + (Code >> 10)));
    Output(static_cast<char16_t>(0xDC00 + (Code & 0x3FF)));
    return;
  }
  Output(static_cast<char16_t>(Code));
}

// Sends a character to the first taker in this order: field text, drawing text, the run's own
// mark, the paragraph. Without a taker it is dropped, which is how the white space between tags
// disappears.
void TZqDOCXReader::Output(char16_t Ch) {
  if (FCollecting) {
    FFieldText.push_back(Ch);
  } else if (FCollectDrawingText) {
    FDrawingText.push_back(Ch);
  } else if (FTextAccepted && FCurrentParagraph != nullptr) {
    if (FOwnMarkRun == 2) {
      FOwnMark.push_back(Ch);
    } else {
      AppendWideChar(Ch);
    }
  }
}

namespace {
constexpr size_t kMaxEntityName = 32;
}

void TZqDOCXReader::ScanPart() {
  // One tag read again and again keeps its storage.
  TZqDOCXHTMLTag tag;
  for (;;) {
    // Plain ASCII text up to the next tag or reference is taken in one
    // piece: as a run into the paragraph, or dropped where no text is
    // accepted, just as character by character.
    if (!FOptUnicode) {
      const std::string_view bytes = AvailableBytes();
      size_t n = 0;
      while (n < bytes.size()) {
        const auto b = static_cast<uint8_t>(bytes[n]);
        // References, zero bytes and anything beyond ASCII need the handling further down, so the
        // run ends before them.
        if (b == '<' || b == '&' || b == 0 || b >= 0x80) break;
        ++n;
      }
      if (n > 0) {
        const bool collected = FCollecting || FCollectDrawingText;
        if (collected || (FTextAccepted && FCurrentParagraph != nullptr)) {
          // Taken as one run only where Output would have appended every character to the
          // paragraph. In the other cases Output chooses the target itself.
          if (!collected && FOwnMarkRun != 2) {
            FTextRun.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            AppendWideRun(FTextRun);
          } else {
            for (size_t i = 0; i < n; ++i) Output(static_cast<char16_t>(bytes[i]));
          }
        }
        // The bytes are skipped even when the text was dropped; otherwise the loop would find the
        // same run for ever.
        SkipAvailable(n);
        continue;
      }
    }
    int32_t c = NextChar();
    if (c < 0) break;
    if (c == '<') {
      tag.ReadCreate(*this, FState);
      // The shared reader found no tag here, so the "<" was ordinary text and is written as such.
      if (tag.Typ() == zqXMLUndefined) {
        Output(u'<');
        continue;
      }
      HandleTag(tag);
      continue;
    }
    if (c == '&') {
      int32_t d = NextChar();
      if (d == '#') {
        // A character reference, decimal or hexadecimal.
        uint32_t value = 0;
        bool hex = false;
        int32_t e = NextChar();
        if (e == 'x' || e == 'X') {
          hex = true;
          e = NextChar();
        }
        int32_t digits = 0;
        for (;; e = NextChar()) {
          int32_t v = -1;
          if (e >= '0' && e <= '9') v = e - '0';
          else if (hex && e >= 'a' && e <= 'f') v = e - 'a' + 10;
          else if (hex && e >= 'A' && e <= 'F') v = e - 'A' + 10;
          if (v < 0) break;
          // The value stops growing once it is past the Unicode range, so any number of digits
          // fits 32 bits. OutputCodePoint then turns it into U+FFFD.
          if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<uint32_t>(v);
          ++digits;
        }
        // A missing semicolon is tolerated: the character that ended the digits goes back and is
        // read as text or as the next tag.
        if (e != ';' && e >= 0) StepBack(1);
        if (digits > 0 && value > 0) OutputCodePoint(value);
        continue;
      }
      // A named entity: looked up after every character.
      std::u16string name;
      bool done = false;
      for (int32_t e = d;; e = NextChar()) {
        if (e == 13 || e == 10) continue;
        // No entity was recognised, so the text is kept as it stood. The stopping character goes
        // back as well, so an unknown "&foo;" comes out whole, its semicolon as the next
        // character.
        if (e < 0 || e == ';' || e == '<' || e <= 32 || name.size() >= kMaxEntityName) {
          Output(u'&');
          for (char16_t ch : name) Output(ch);
          if (e >= 0) StepBack(1);
          break;
        }
        name.push_back(static_cast<char16_t>(e));
        // A soft hyphen writes no character here; it only sets the flag.
        if (SameText(name, u"shy")) {
          FLastWasHyphen = true;
          done = true;
        } else if (ZqEntityHook != nullptr) {
          // Asked after every added character, so the shortest name the hook knows wins and the
          // semicolon may be missing.
          const int32_t code = ZqEntityHook(Utf8Encode(name));
          if (code > 0) {
            OutputCodePoint(static_cast<uint32_t>(code));
            done = true;
          }
        }
        if (done) {
          const int32_t f = NextChar();
          if (f != ';' && f >= 0) StepBack(1);
          break;
        }
      }
      continue;
    }
    // Puts a UTF-8 sequence together. C3 A9 has one byte to follow: 3 shifted by 6 is 192, plus
    // 0x29 gives 0xE9. A lead byte of no known form has none to follow and passes with its own
    // value.
    if (c > 127 && !FOptUnicode && (FUTF8 || FOptUTF8)) {
      int32_t need = 0;
      uint32_t code = static_cast<uint32_t>(c);
      if ((c & 0xE0) == 0xC0) {
        need = 1;
        code = static_cast<uint32_t>(c & 0x1F);
      } else if ((c & 0xF0) == 0xE0) {
        need = 2;
        code = static_cast<uint32_t>(c & 0x0F);
      } else if ((c & 0xF8) == 0xF0) {
        need = 3;
        code = static_cast<uint32_t>(c & 0x07);
      }
      bool broken = false;
      for (; need > 0; --need) {
        const int32_t n = NextChar();
        if (n < 0) {
          broken = true;
          break;
        }
        if ((n & 0xC0) != 0x80) {
          // The byte that breaks the sequence is read again: it may be
          // the "<" of the next tag.
          StepBack(1);
          broken = true;
          break;
        }
        code = (code << 6) | static_cast<uint32_t>(n & 0x3F);
      }
      // An incomplete sequence leaves its lead byte as a character.
      OutputCodePoint(broken ? static_cast<uint32_t>(c) : code);
      continue;
    }
    Output(static_cast<char16_t>(c));
  }
}

// Drives the handlers. The text handlers are asked first, and what they do not take goes to the
// object handlers. Both find the nesting in FState, so the order of Push, handler and Pop matters.
void TZqDOCXReader::HandleTag(TZqDOCXHTMLTag& Tag) {
  switch (Tag.Typ()) {
    case zqXMLOpeningTag:
      // Pushed before the handlers run, so that they see their own element as the current level,
      // and before the test for skipping, so that its closing tag finds a level to pop.
      FState->Push(Tag.FWTag, Tag.Name(), GetReadPosition(), Tag.FPrefix);
      if (FState->Skipped()) return;
      if (!TextStartTag(Tag)) ObjectStartTag(Tag);
      return;
    case zqXMLClosingTag:
      if (!FState->Skipped()) {
        if (!TextEndTag(Tag)) ObjectEndTag(Tag);
      }
      // Must come before Pop, while Depth still counts the element that is closing. Levels that
      // were only counted have no depth of their own, hence the test.
      if (!FVMLTextBoxes.empty() && FState->Overflow() == 0) CloseVMLTextBoxes(FState->Depth());
      FState->Pop();
      return;
    default:
      break;
  }
  if (FState->Skipped()) return;
  if (Tag.Typ() == zqXMLParams) {
    UnicodeString name = Tag.LowercaseName();
    if (!name.empty() && name.front() == u'?') name.erase(0, 1);
    if (name == u"xml") {
      // Only a declaration naming utf-8 sets this flag, which together with FOptUTF8 decides
      // whether ScanPart decodes sequences.
      FUTF8 = SameText(Tag.ParamString(u"encoding", u""), u"utf-8");
      FNowUTF8 = FUTF8;
    }
    return;
  }
  if (Tag.Typ() == zqXMLClosedTag) {
    if (EndsAtOnce(Tag.FWTag)) {
      // <w:p/> is <w:p></w:p>: the element opens and closes, so that what
      // its end does (leaving a footnote's paragraph level, closing a cell
      // or a section) is not lost.
      FState->Push(Tag.FWTag, Tag.Name(), GetReadPosition(), Tag.FPrefix);
      if (!FState->Skipped() && !TextStartTag(Tag)) ObjectStartTag(Tag);
      // Skipped is asked again, because the start handler may have marked this very level.
      if (!FState->Skipped() && !TextEndTag(Tag)) ObjectEndTag(Tag);
      FState->Pop();
      return;
    }
    // An empty element of this kind is not pushed, so for these handlers the current level is its
    // parent.
    if (!TextEmptyTag(Tag)) ObjectEmptyTag(Tag);
  }
}

// Elements that hold others and whose start and end both act; written
// empty they still do both. Empty rows and tables stay unread: a row
// without cells or a table without rows is no structure to lay out.
bool TZqDOCXReader::EndsAtOnce(TZqDOCXItemType Type) {
  switch (Type) {
    case zqdocx_p:
    case zqdocx_r:
    case zqdocx_tc:
    case zqdocx_sectPr:
    case zqdocx_footnote:
    case zqdocx_lvl:
      return true;
    default:
      return false;
  }
}

// ===================================================================== unit

void ZqIOReadDOCXStartup() {
  // The environment may be missing, in which case the reader is not registered; the file format is
  // announced either way.
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterReader({ZqReaderWriterClassOf<TZqDOCXReader>()});
  }
  ZqAnnounceCustomFileFormat(u"DOCX Files (*.DOCX)|*.DOCX", "docx");
}

void ZqIOReadDOCXShutdown() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterReader({ZqReaderWriterClassOf<TZqDOCXReader>()});
  }
}

// ============================================================ attributes

namespace {

// Attribute values keep their entity and character references; this
// decodes the five XML entities and numeric references.
UnicodeString DecodeXMLValue(const UnicodeString& value) {
  if (value.find(u'&') == UnicodeString::npos) return value;
  UnicodeString out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != u'&') {
      out.push_back(value[i]);
      continue;
    }
    const size_t semi = value.find(u';', i);
    // A semicolon further away than this does not belong to the "&". The longest useful numeric
    // form, "&#x10FFFF;", has it 9 characters on.
    if (semi == UnicodeString::npos || semi - i > 12) {
      out.push_back(value[i]);
      continue;
    }
    const UnicodeString name = value.substr(i + 1, semi - i - 1);
    uint32_t code = 0;
    if (name == u"amp") code = '&';
    else if (name == u"lt") code = '<';
    else if (name == u"gt") code = '>';
    else if (name == u"quot") code = '"';
    else if (name == u"apos") code = '\'';
    else if (name.size() > 1 && name[0] == u'#') {
      const bool hex = name[1] == u'x' || name[1] == u'X';
      for (size_t k = hex ? 2 : 1; k < name.size(); ++k) {
        const char16_t ch = name[k];
        int v = -1;
        if (ch >= u'0' && ch <= u'9') v = ch - u'0';
        else if (hex && ch >= u'a' && ch <= u'f') v = ch - u'a' + 10;
        else if (hex && ch >= u'A' && ch <= u'F') v = ch - u'A' + 10;
        if (v < 0) {
          code = 0;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        // Stops before the number can overflow; the test below then refuses it.
        if (code > 0x10FFFF) break;
      }
    }
    // What cannot be decoded stays as written: the "&" is copied and the loop goes on with the
    // characters after it. "&#x;" ends here too, since without digits the code is still 0.
    if (code == 0 || code > 0x10FFFF) {
      out.push_back(value[i]);
      continue;
    }
    if (code > 0xFFFF) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    // Continues behind the semicolon, so decoded text is not decoded again: "&amp;lt;" becomes
    // "&lt;" and not "<".
    i = semi;
  }
  return out;
}

}  // namespace

UnicodeString TZqDOCXReader::W(const char16_t* Name) const {
  return UnicodeString(WPrefix()) + Name;
}

// The part's own prefix for the main namespace, so that attributes are found under whatever prefix
// it declared. Without a state it is "w:". The view points into FState and must not be kept beyond
// the call that uses it.
std::u16string_view TZqDOCXReader::WPrefix() const {
  return FState != nullptr ? std::u16string_view(FState->FPrefix[zqdoc_prefix_w])
                           : std::u16string_view(u"w:");
}

// The value of a prefixed attribute with its references decoded. Def is returned for a missing
// attribute only; an empty one gives an empty text.
UnicodeString TZqDOCXReader::Val(TZqDOCXHTMLTag* Tag, const char16_t* Name,
                                 const UnicodeString& Def) const {
  const int32_t i = Tag->ParamIndex(WPrefix(), Name);
  if (i < 0) return Def;
  if (i >= Tag->Count()) return DecodeXMLValue(Def);
  UnicodeString scratch;
  const std::u16string_view text = Tag->ParamText(i, scratch);
  if (text.find(u'&') == std::u16string_view::npos) return UnicodeString(text);
  return DecodeXMLValue(UnicodeString(text));
}

// For attributes written without a prefix. A missing one and an empty one look the same here.
UnicodeString TZqDOCXReader::PlainVal(TZqDOCXHTMLTag* Tag, const char16_t* Name) const {
  return DecodeXMLValue(Tag->ParamString(Name, u""));
}

// Reads a whole number with an optional sign: "-240" gives -240, while "", "12.5" and "12pt" give
// Def.
int32_t TZqDOCXReader::IntVal(TZqDOCXHTMLTag* Tag, const char16_t* Name, int32_t Def) const {
  const int32_t at = Tag->ParamIndex(WPrefix(), Name);
  if (at < 0) return Def;
  UnicodeString scratch;
  const std::u16string_view text = Tag->ParamText(at, scratch);
  // Whole numbers only; out of range or no number gives the default.
  int64_t value = 0;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i >= text.size()) return Def;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return Def;
    value = value * 10 + (text[i] - u'0');
    // Tested after every digit, so the 64-bit value cannot overflow however long the text is. The
    // limit applies before the sign, so -2147483648 gives Def as well.
    if (value > 2147483647LL) return Def;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

bool TZqDOCXReader::HasVal(TZqDOCXHTMLTag* Tag, const char16_t* Name) const {
  return Tag->ParamIndex(WPrefix(), Name) >= 0;
}

// An on/off property counts as on merely by being there, so <w:b/> is on. "0", "false" and "off"
// turn it off, compared with case; any other value leaves it on.
bool TZqDOCXReader::IsOn(TZqDOCXHTMLTag& Tag) const {
  if (!HasVal(&Tag, u"val")) return true;
  const UnicodeString v = Val(&Tag, u"val");
  return v != u"0" && v != u"false" && v != u"off";
}
