/*
 * Keeps an owning list of named text styles, finds them by name, class or number, and reads and
 * writes them as style sheets. Paragraphs refer to a style by number while sheets refer to it by
 * name, so a reload has to translate between the two. Loading runs from LoadFromFile to SetZqCSS,
 * which adds styles line by line, links bases by name, then renumbers and reformats the
 * paragraphs. Elements call back into their collection, also when destroyed, so the collection
 * must outlive them.
 */
#include "source/model/ZqRTFStyleCollection.h"

#include <algorithm>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextScan.h"
#include "source/model/ZqTextStyle.h"

// SetCSS throws as long as no reader has been installed here.
TZqCSSStyleSheetHook ZqCSSStyleSheetHook;

namespace {

constexpr size_t kMaxCSSClassLength = 255;
// Copies of base styles nest at most this deep.
constexpr int32_t kMaxCopyDepth = 32;

// Removes one dot at most, so ".note" and "note" end up under the same search key.
UnicodeString WithoutLeadingDot(const UnicodeString& s) {
  return !s.empty() && s[0] == u'.' ? s.substr(1) : s;
}

// Bytes of a style-sheet file without byte-order mark: UTF-8 when they are
// well-formed UTF-8, else the system code page (older files hold names in
// the code page and style strings in UTF-8, so each part is decided alone).
UnicodeString DecodeSheetBytes(std::string_view bytes) {
  const UnicodeString utf8 = Utf8Decode(bytes);
  // The round trip is the test for well-formed UTF-8: a lone byte E9 does not come back unchanged
  // and is therefore read in the system code page. Pure ASCII passes and reads the same either
  // way.
  if (Utf8Encode(utf8) == bytes) return utf8;
  return CodePageToUnicode(CP_ACP, bytes);
}

// A style name for a style-sheet file: the system code page when it holds
// the name, else UTF-8, so that no character is lost.
std::string EncodeSheetName(const UnicodeString& name) {
  bool usedDefault = false;
  std::string bytes = UnicodeToCodePage(CP_ACP, name, &usedDefault);
  return usedDefault ? Utf8Encode(name) : bytes;
}

}  // namespace

// ------------------------------------------------------------ one style

TZqRTFStyleElement::TZqRTFStyleElement(TZqRTFStyleCollection* collection)
    : FCollection(collection),
      FARTFProps(collection->RTFProps()),
      FTextStyle(std::make_unique<TZqTextStyle>(collection->RTFProps())) {
  // The kind follows from the owner: a style created for the number style collection of its props
  // is a number style from the start. Without props the kind keeps its initial value.
  if (FARTFProps != nullptr &&
      static_cast<TZqRTFStyleCollection*>(FARTFProps->NumberStyles()) == collection) {
    FKind = zqIsNumberStyle;
  }
}

// Clears the collection's selection if it points here. An element held outside the list after
// TakeOut does this too, so it must not outlive its collection.
TZqRTFStyleElement::~TZqRTFStyleElement() { FCollection->ForgetElement(this); }

TZqTextStyle* TZqRTFStyleElement::GetTextStyle() const { return FTextStyle.get(); }

UnicodeString TZqRTFStyleElement::Name() const { return FTextStyle->Name(); }

// Besides the real name this prepares the keys FindStyle compares. The text before the first blank
// becomes the lower-case name without leading dot, the rest the upper-case class: ".Note Big"
// gives "note" and "BIG", while FFullName keeps ".Note Big".
void TZqRTFStyleElement::SetName(const UnicodeString& name) {
  FTextStyle->SetName(name);
  FFullName = name;
  const size_t blank = name.find(u' ');
  FLowercaseName = WithoutLeadingDot(WideLowerCase(name.substr(0, blank)));
  FLowercaseNameLen = static_cast<int32_t>(FLowercaseName.size());
  // A name without a blank must drop the class left by an earlier name.
  FCSSClassName.clear();
  if (blank != UnicodeString::npos) {
    FCSSClassName = WideUpperCase(name.substr(blank + 1, kMaxCSSClassLength));
  }
}

UnicodeString TZqRTFStyleElement::NameNoSpace() const {
  UnicodeString name = Name();
  std::replace(name.begin(), name.end(), u' ', u'_');
  return name;
}

UnicodeString TZqRTFStyleElement::DisplayName() const {
  return Name() + u"=" + FTextStyle->StyleString();
}

// The attribute holds a number that stands for the text of the name, so it is turned back into
// text here. Without the attribute the result is empty.
UnicodeString TZqRTFStyleElement::NextStyleName() const {
  int32_t number;
  if (!FTextStyle->AGet(ZqAT_NextStyleName, number)) return UnicodeString();
  return FTextStyle->ANumberToString(number);
}

void TZqRTFStyleElement::SetNextStyleName(const UnicodeString& name) {
  if (name.empty()) {
    FTextStyle->ADel(ZqAT_NextStyleName);
  } else {
    FTextStyle->ASet(ZqAT_NextStyleName, FTextStyle->AStringToNumber(name));
  }
}

// The default is one number kept by the collection, not a flag in the style, so at most one style
// number can be the default and making another style the default releases the former one.
bool TZqRTFStyleElement::IsDefault() const { return FCollection->FDefaultID == FStyleID; }

void TZqRTFStyleElement::SetIsDefault(bool value) {
  if (value) {
    FCollection->FDefaultID = FStyleID;
  } else if (IsDefault()) {
    FCollection->FDefaultID = -1;
  }
}

UnicodeString TZqRTFStyleElement::Description() const { return FTextStyle->ZqATCaption(); }

void TZqRTFStyleElement::SetDescription(const UnicodeString& text) {
  FTextStyle->SetZqATCaption(text);
}

// Removes from the paragraphs of this style the attributes that the style defines itself, so that
// the style's values can show again. The result counts the paragraphs that use the style, also
// when both flags are false and nothing is changed.
int32_t TZqRTFStyleElement::OverwritePar(bool ClearParAttr, bool ClearCharAttr) {
  TZqRTFProps* props = FCollection->RTFProps();
  if (props == nullptr) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < props->AttachedRTFDataCount(); ++i) {
    for (TParagraph* par = props->AttachedRTFData(i)->FirstPar(); par != nullptr;
         par = par->globalnext()) {
      if (par->BaseStyleNr() != FStyleID) continue;
      ++count;
      if (ClearParAttr) par->ADelAllDefinedIn(FTextStyle.get());
      if (ClearCharAttr) par->ADelAllCharAttrDefinedIn(FTextStyle.get(), false, nullptr);
    }
  }
  return count;
}

void TZqRTFStyleElement::SetTextStyle(const TZqTextStyle* style) {
  if (style == nullptr || style == FTextStyle.get()) return;
  // The style keeps its own name whatever the source is called.
  const UnicodeString name = FTextStyle->Name();
  // Assign can bring the source's name along, which is why the name was saved before and is
  // compared afterwards.
  FTextStyle->Assign(style);
  if (FTextStyle->Name() != name) FTextStyle->SetName(name);
}

void TZqRTFStyleElement::Assign(const TZqRTFStyleElement* source) {
  if (source != nullptr) SetTextStyle(source->GetTextStyle());
}

// Copies the bookkeeping around the text style, including the prepared search keys, without going
// through SetName. FStyleID is left out on purpose of the callers' numbering: a local style
// updated from another collection keeps the number its paragraphs use.
void TZqRTFStyleElement::CopyFields(const TZqRTFStyleElement& source) {
  FLock = source.FLock;
  FKind = source.FKind;
  FGroup = source.FGroup;
  FLevelInGroup = source.FLevelInGroup;
  FUsed = source.FUsed;
  FCSSClassName = source.FCSSClassName;
  FFullName = source.FFullName;
  FLowercaseName = source.FLowercaseName;
  FLowercaseNameLen = source.FLowercaseNameLen;
  FUsedBy = source.FUsedBy;
}

// ------------------------------------------------------------ collection

TZqRTFStyleCollection::TZqRTFStyleCollection(TZqRTFProps* props) : FStyleRTFProps(props) {}

TZqRTFStyleCollection::~TZqRTFStyleCollection() {
  FLockMode.Clear();
  // The elements' destructors still call ForgetElement while the list is cleared, so this happens
  // in the destructor body, where the other members are alive.
  FSelectedStyle = nullptr;
  FItems.clear();
}

std::unique_ptr<TZqRTFStyleElement> TZqRTFStyleCollection::CreateElement() {
  return std::make_unique<TZqRTFStyleElement>(this);
}

// Appends without checking for a duplicate name or number and without telling the views. The
// caller supplies a free number and sets the name afterwards.
TZqRTFStyleElement* TZqRTFStyleCollection::AppendElement(int32_t styleID, uint32_t usedByMask) {
  std::unique_ptr<TZqRTFStyleElement> element = CreateElement();
  element->FStyleID = styleID;
  element->FUsedBy = usedByMask;
  FItems.push_back(std::move(element));
  return FItems.back().get();
}

void TZqRTFStyleCollection::ForgetElement(const TZqRTFStyleElement* element) {
  if (FSelectedStyle == element) FSelectedStyle = nullptr;
}

// Returns the existing style when the name is found, else a new one with the next number; either
// way it becomes the selected style. An empty name is not found by FindStyle, so such a call
// appends a new unnamed style.
TZqRTFStyleElement* TZqRTFStyleCollection::Add(const UnicodeString& styleName,
                                               uint32_t usedByMask) {
  const UnicodeString name = Trim(styleName);
  // Cleared before the search, so that an outdated note of a missing name cannot lead to a second
  // style of that name.
  FNotAvailableStyles.Clear();
  TZqRTFStyleElement* element = FindStyle(name, UnicodeString(), usedByMask);
  if (element == nullptr) {
    element = AppendElement(++FStyleNr, usedByMask);
    element->SetName(name);
    FCurrID = element->FStyleID;
    FCurrGroup = 0;
    // The search above noted the name as missing; it exists now.
    FNotAvailableStyles.Clear();
    if (!FQuietAdd && FStyleRTFProps != nullptr) FStyleRTFProps->BroadcastToEngines(zqnStyleAdded);
  }
  FSelectedStyle = element;
  return element;
}

// The returned text style belongs to its element and lives only as long as that element stays
// alive.
TZqTextStyle* TZqRTFStyleCollection::AddStyle(const UnicodeString& styleName, uint32_t usedByMask) {
  // The same as Add, but the views are not told.
  const bool was = FQuietAdd;
  FQuietAdd = true;
  TZqRTFStyleElement* element;
  try {
    element = Add(styleName, usedByMask);
  } catch (...) {
    // The flag must be restored on an exception too, or later calls of Add would stay silent.
    FQuietAdd = was;
    throw;
  }
  FQuietAdd = was;
  return element->GetTextStyle();
}

// Returns the number the style has in this collection, or 0 for null. A style already belonging
// here is not copied, and one whose name exists here is left as it is and only its number is used.
int32_t TZqRTFStyleCollection::AddCopy(const TZqRTFStyleElement* sourceStyle) {
  // Copies of base styles are made first; a chain that loops back on
  // itself stops at the first style met again.
  std::vector<const TZqRTFStyleElement*> pending;
  for (const TZqRTFStyleElement* s = sourceStyle;
       s != nullptr && s->Collection() != this && pending.size() < kMaxCopyDepth &&
       std::find(pending.begin(), pending.end(), s) == pending.end();
       s = s->GetTextStyle()->ABaseStyleElement()) {
    pending.push_back(s);
  }
  if (sourceStyle == nullptr) return 0;
  if (sourceStyle->Collection() == this) return sourceStyle->StyleID();
  int32_t number = 0;
  // The chain was gathered from the style towards its bases and is walked backwards. For A based
  // on B based on C, pending holds A, B, C and the copies are made as C, B, A, so the last number
  // is that of A, which is the result.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    const TZqRTFStyleElement* source = *it;
    if (TZqRTFStyleElement* existing = GetStyle(source->Name())) {
      number = existing->StyleID();
      continue;
    }
    // The number comes from this collection's own counter, since the source's number may already
    // be taken here.
    TZqRTFStyleElement* copy = Add(source->Name(), ZqStyleUsedByAll);
    copy->Assign(source);
    copy->FLock = source->FLock;
    copy->FKind = source->FKind;
    copy->FGroup = source->FGroup;
    copy->FLevelInGroup = source->FLevelInGroup;
    if (source->IsDefault()) copy->SetIsDefault(true);
    number = copy->StyleID();
  }
  return number;
}

void TZqRTFStyleCollection::DeleteItem(TZqRTFStyleElement* item) {
  auto found = std::find_if(FItems.begin(), FItems.end(),
                            [item](const auto& element) { return element.get() == item; });
  if (found == FItems.end()) return;
  // Must come before the erase, which destroys the item. The selection needs no such step, because
  // the destructor clears it through ForgetElement. The caller's pointer is invalid afterwards.
  if (item->IsDefault()) FDefaultID = -1;
  FItems.erase(found);
}

// Hands the element to the caller alive, with its number, so that PutBack can restore it. The
// default mark is dropped here, so a caller who wants it back must ask IsDefault beforehand. If
// the item is not in the list, the result is null and index stays unchanged.
std::unique_ptr<TZqRTFStyleElement> TZqRTFStyleCollection::TakeOut(TZqRTFStyleElement* item,
                                                                   int32_t& index) {
  auto found = std::find_if(FItems.begin(), FItems.end(),
                            [item](const auto& element) { return element.get() == item; });
  if (found == FItems.end()) return nullptr;
  index = static_cast<int32_t>(found - FItems.begin());
  if (item->IsDefault()) FDefaultID = -1;
  // The element is not destroyed here, so its destructor cannot clear the selection.
  ForgetElement(item);
  std::unique_ptr<TZqRTFStyleElement> taken = std::move(*found);
  FItems.erase(found);
  return taken;
}

TZqRTFStyleElement* TZqRTFStyleCollection::PutBack(std::unique_ptr<TZqRTFStyleElement> item,
                                                   int32_t index, bool isDefault) {
  // An element of another collection is refused, since its back pointer would lead to the wrong
  // owner. It was passed by value, so a refused element is destroyed.
  if (item == nullptr || item->FCollection != this) return nullptr;
  TZqRTFStyleElement* element = item.get();
  // The list may have shrunk since the element was taken out: index 7 with 3 styles left becomes
  // 3, which appends.
  index = std::clamp(index, 0, Count());
  FItems.insert(FItems.begin() + index, std::move(item));
  if (isDefault) FDefaultID = element->FStyleID;
  // A name noted as missing is there again.
  FNotAvailableStyles.Clear();
  return element;
}

void TZqRTFStyleCollection::Set_OptimizedSearch(bool on) {
  FOptimizedSearch = on;
  if (!on) FNotAvailableStyles.Clear();
}

// Finds a style by name and optional class and records its number and group as current, or 0 for
// both after a failed search. The name decides the way: with a blank it is compared as a whole,
// otherwise by the prepared keys, limited to styles sharing a bit with usedByMask.
TZqRTFStyleElement* TZqRTFStyleCollection::FindStyle(const UnicodeString& styleName,
                                                     const UnicodeString& styleClass,
                                                     uint32_t usedByMask) {
  const UnicodeString notFoundKey = styleName + u"&" + styleClass;
  // With optimized search on, a name that failed before is answered without walking the list. Add
  // and PutBack clear these notes because they can make a missing name available.
  if (FOptimizedSearch && FNotAvailableStyles.IndexOf(notFoundKey) >= 0) return nullptr;
  TZqRTFStyleElement* found = nullptr;
  if (!styleName.empty()) {
    if (styleName.find(u' ') != UnicodeString::npos) {
      for (const auto& item : FItems) {
        // A name with a blank already contains its class, so neither styleClass nor usedByMask
        // takes part and the first match wins.
        if (SameText(item->FFullName, styleName)) {
          found = item.get();
          break;
        }
      }
    } else {
      const UnicodeString lowerName = WideLowerCase(styleName);
      const UnicodeString lowerClass = WideLowerCase(styleClass);
      const UnicodeString base = WithoutLeadingDot(lowerName);
      // The styles named key: the first one when firstMatch, the first one
      // whose class equals the wanted class exactly when classOnly, else the
      // last one without a class.
      auto search = [&](const UnicodeString& key, bool firstMatch,
                        bool classOnly) -> TZqRTFStyleElement* {
        TZqRTFStyleElement* lastPlain = nullptr;
        for (const auto& item : FItems) {
          if ((item->FUsedBy & usedByMask) == 0) continue;
          // Comparing the lengths first rejects most unequal names without looking at their
          // characters.
          if (item->FLowercaseNameLen != static_cast<int32_t>(key.size()) ||
              item->FLowercaseName != key) {
            continue;
          }
          if (firstMatch) return item.get();
          if (classOnly && item->FCSSClassName == styleClass) return item.get();
          if (item->FCSSClassName.empty()) lastPlain = item.get();
        }
        return lastPlain;
      };
      if (!styleClass.empty()) {
        // For name "p" with class "note" the keys tried are "note.p", then "p.note", and finally
        // plain "p" below. The first two cover styles whose class is written into the name with a
        // dot.
        found = search(lowerClass + u"." + base, true, false);
        if (found == nullptr) found = search(base + u"." + lowerClass, false, true);
      } else {
        found = search(base, false, false);
      }
      // In the last try a style whose separate class matches is preferred, and a style without
      // class serves as fallback.
      if (found == nullptr) found = search(lowerName, false, true);
    }
  }
  if (found == nullptr && FOptimizedSearch) FNotAvailableStyles.Add(notFoundKey);
  FCurrID = found ? found->FStyleID : 0;
  FCurrGroup = found ? found->FGroup : 0;
  return found;
}

TZqTextStyle* TZqRTFStyleCollection::FindTextStyle(const UnicodeString& styleName,
                                                   const UnicodeString& styleClass,
                                                   uint32_t usedByMask) {
  TZqRTFStyleElement* element = FindStyle(styleName, styleClass, usedByMask);
  return element ? element->GetTextStyle() : nullptr;
}

// A plain walk over the list that leaves the current number and the position cache alone;
// GetTextStyle is the cached way.
TZqRTFStyleElement* TZqRTFStyleCollection::GetStyle(int32_t styleNr) const {
  for (const auto& item : FItems) {
    if (item->FStyleID == styleNr) return item.get();
  }
  return nullptr;
}

// Compares the name held by the text style without regard to case and returns the first match.
// Unlike FindStyle it knows no classes, masks or notes of missing names.
TZqRTFStyleElement* TZqRTFStyleCollection::GetStyle(const UnicodeString& styleName) const {
  for (const auto& item : FItems) {
    if (SameText(item->Name(), styleName)) return item.get();
  }
  return nullptr;
}

UnicodeString TZqRTFStyleCollection::GetStyleName(int32_t styleNr) const {
  TZqRTFStyleElement* element = GetStyle(styleNr);
  return element ? element->Name() : UnicodeString();
}

int32_t TZqRTFStyleCollection::GetID(const TZqTextStyle* style) const {
  if (style == nullptr) return 0;
  for (const auto& item : FItems) {
    if (item->GetTextStyle() == style) return item->FStyleID;
  }
  return 0;
}

// The result 0 stands for no style, the same value that paragraphs without a style carry.
int32_t TZqRTFStyleCollection::GetID(const UnicodeString& styleName) const {
  if (styleName.empty()) return 0;
  TZqRTFStyleElement* element = GetStyle(styleName);
  return element ? element->FStyleID : 0;
}

// Remembers for each slot the list position found last. The position is only a hint, checked
// against the number before use, so inserting or removing styles need not update the cache.
TZqTextStyle* TZqRTFStyleCollection::GetTextStyle(int32_t styleNr) {
  // The unsigned cast keeps the slot in range for a negative number as well.
  int32_t& found = FFoundStyleI[static_cast<uint32_t>(styleNr) % kFoundStyleSlots];
  if (found >= 0 && found < Count() && FItems[found]->FStyleID == styleNr) {
    return FItems[found]->GetTextStyle();
  }
  for (int32_t i = 0; i < Count(); ++i) {
    if (FItems[i]->FStyleID == styleNr) {
      found = i;
      return FItems[i]->GetTextStyle();
    }
  }
  return nullptr;
}

// Picks the member of the style's group that has the wanted level. A style outside a group, or a
// group without that level, gives the style itself; only an unknown number gives null.
TZqTextStyle* TZqRTFStyleCollection::GetTextStyleGroup(int32_t styleNr, int32_t levelNr) {
  TZqRTFStyleElement* element = GetStyle(styleNr);
  if (element == nullptr) return nullptr;
  if (element->FGroup > 0) {
    for (const auto& item : FItems) {
      if (item->FGroup == element->FGroup && item->FLevelInGroup == levelNr) {
        return item->GetTextStyle();
      }
    }
  }
  return element->GetTextStyle();
}

// Fills the slot for each level with the first style found for it, and leaves null where there is
// none. The size of the span sets the limit: with 9 entries, levels 0 to 8 are taken. Group 0
// accepts styles of all groups.
void TZqRTFStyleCollection::GetOutlineLevelStyles(int32_t group,
                                                  std::span<TZqRTFStyleElement*> levels) const {
  std::fill(levels.begin(), levels.end(), nullptr);
  for (const auto& item : FItems) {
    TZqTextStyle* style = item->GetTextStyle();
    // A style without a level counts as level 0 and so can take the first slot.
    const int32_t level = style->AGetDef(ZqAT_NumberLevel, 0);
    if (level < 0 || level >= static_cast<int32_t>(levels.size())) continue;
    if (group != 0 && style->AGetDef(ZqAT_Number_Group, 0) != group) continue;
    if (levels[level] == nullptr) levels[level] = item.get();
  }
}

TZqRTFStyleElement* TZqRTFStyleCollection::FindEqual(const TZqRTFStyleElement* likeThisStyle,
                                                     int32_t maxIndex) {
  // Every style takes part, whatever maxIndex says.
  (void)maxIndex;
  if (likeThisStyle == nullptr) return nullptr;
  for (const auto& item : FItems) {
    // The style itself is skipped, as it may be part of this list and would equal itself.
    if (item.get() != likeThisStyle &&
        item->GetTextStyle()->AIsEqual(likeThisStyle->GetTextStyle())) {
      return item.get();
    }
  }
  return nullptr;
}

// Tells whether first could be based on styleNr without closing a loop. If A is based on B, asking
// for B with A's number walks from A to B, meets first and reports a circular reference. Number 0,
// meaning no base, is fine.
TWCheckStyleIntegrityResult TZqRTFStyleCollection::CheckStyleIntegrity(const TZqTextStyle* first,
                                                                       int32_t styleNr) const {
  if (styleNr == 0) return zqStyleOk;
  TZqRTFStyleElement* element = GetStyle(styleNr);
  if (element == nullptr) return zqStyleUnknown;
  std::vector<const TZqRTFStyleElement*> passed;
  while (element != nullptr) {
    if (element->GetTextStyle() == first) return zqStyleCircularReference;
    // Catches a loop further up that does not include first; without this check the walk would not
    // end.
    if (std::find(passed.begin(), passed.end(), element) != passed.end()) {
      return zqStyleCircularReference;
    }
    passed.push_back(element);
    const int32_t next = element->GetTextStyle()->BaseStyleNr();
    if (next <= 0) break;
    // An unknown number higher in the chain just ends the walk; only an unknown styleNr itself is
    // reported.
    element = GetStyle(next);
  }
  return zqStyleOk;
}

void TZqRTFStyleCollection::Clear() {
  if (FLockMode.Contains(zqNeverClearStyles)) return;
  FItems.clear();
  // Add increments before use, so the first style added after clearing gets number 101.
  FStyleNr = 100;
  FSelectedStyle = nullptr;
  FNotAvailableStyles.Clear();
  // Position 0 is harmless in an empty list, since GetTextStyle checks the range and the number
  // first.
  std::fill(std::begin(FFoundStyleI), std::end(FFoundStyleI), 0);
  FDefaultID = -1;
}

void TZqRTFStyleCollection::ClearStyles(uint32_t usedByMask) {
  if (FLockMode.Contains(zqNeverClearStyles)) return;
  // Runs backwards, so that erasing does not shift the positions still to be visited.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TZqRTFStyleElement* item = FItems[i].get();
    // One shared bit is enough for removal: a style with FUsedBy 3 goes when the mask is 1. Styles
    // locked with zqClearDoesNotDelete stay.
    if (item->FLock.Contains(zqClearDoesNotDelete) || (item->FUsedBy & usedByMask) == 0) continue;
    if (item->IsDefault()) FDefaultID = -1;
    FItems.erase(FItems.begin() + i);
  }
}

TZqRTFStyleElement* TZqRTFStyleCollection::Items(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[index].get();
}

// Takes over the attributes only; the style at index keeps its name and number. An index out of
// range does nothing.
void TZqRTFStyleCollection::SetItem(int32_t index, const TZqRTFStyleElement* source) {
  if (TZqRTFStyleElement* item = Items(index)) item->Assign(source);
}

void TZqRTFStyleCollection::AssignNamesTo(TStrings& list) const {
  list.BeginUpdate();
  list.Clear();
  for (const auto& item : FItems) {
    const UnicodeString name = item->Name();
    if (!name.empty()) list.Add(name);
  }
  list.EndUpdate();
}

// Fills the list for a style chooser and returns the position of thisName, or -1 if it is not
// there. With addDefault three fixed entries come first, so the style names start at position 3.
int32_t TZqRTFStyleCollection::GetStringList(TStrings& list, bool addDefault,
                                             const UnicodeString& thisName) const {
  list.BeginUpdate();
  list.Clear();
  if (addDefault) {
    list.Add(GetVCLString(meUndefinedStyle));
    list.Add(GetVCLString(meEditCurrStyle));
    list.Add(GetVCLString(meCreateNewStyle));
  }
  // The names are sorted in a list of their own, so that the fixed entries stay on top.
  TStringList names;
  for (const auto& item : FItems) names.Add(item->Name());
  names.Sort();
  list.AddStrings(names);
  list.EndUpdate();
  if (addDefault && thisName.empty()) return 0;
  // Searching from the end lets a style win over a fixed entry that happens to have the same text.
  for (int32_t i = list.Count() - 1; i >= 0; --i) {
    if (SameText(list.Strings(i), thisName)) return i;
  }
  return -1;
}

void TZqRTFStyleCollection::Assign(const TZqRTFStyleCollection* source) {
  FNotAvailableStyles.Clear();
  if (source == nullptr || source == this) return;
  // A collection that may not be cleared keeps its set of styles: those with a matching name are
  // updated, and names found only in the source are not added.
  if (FLockMode.Contains(zqNeverClearStyles)) {
    for (const auto& sourceItem : source->FItems) {
      TZqRTFStyleElement* local = GetStyle(sourceItem->Name());
      if (local == nullptr) continue;
      local->CopyFields(*sourceItem);
      local->Assign(sourceItem.get());
    }
    return;
  }
  Clear();
  // First the styles with their attributes, then (when all exist) the
  // links between them by name.
  for (const auto& sourceItem : source->FItems) {
    // Keeping the source's numbers lets the position cache and the number counter be taken over as
    // well.
    TZqRTFStyleElement* copy = AppendElement(sourceItem->FStyleID, sourceItem->FUsedBy);
    copy->SetName(sourceItem->Name());
    copy->CopyFields(*sourceItem);
    copy->Assign(sourceItem.get());
    // The links are removed for now, because their targets may come later in the list.
    copy->GetTextStyle()->ASetBaseStyle(0);
    copy->GetTextStyle()->ADel(ZqAT_NextStyleName);
  }
  for (size_t i = 0; i < source->FItems.size(); ++i) {
    TZqTextStyle* sourceStyle = source->FItems[i]->GetTextStyle();
    // Both lists run in parallel here, as the copies were appended to an empty list in the
    // source's order.
    TZqRTFStyleElement* copy = FItems[i].get();
    const UnicodeString baseName = sourceStyle->ABaseStyleName();
    if (!baseName.empty()) {
      copy->GetTextStyle()->SetABaseStyleName(baseName);
      // The mark for a missing base goes only when the base was found and the source did not carry
      // the mark itself.
      if (copy->GetTextStyle()->BaseStyleNr() != 0 &&
          !sourceStyle->AHasAttrib(ZqAT_MissingBaseStyle)) {
        copy->GetTextStyle()->ADel(ZqAT_MissingBaseStyle);
      }
    }
    // Passed on as text, since the number behind the name is translated by each text style itself.
    copy->SetNextStyleName(source->FItems[i]->NextStyleName());
  }
  // Continues the source's numbering, so that the next style added does not get a number copied
  // above.
  FStyleNr = source->FStyleNr;
  FCurrID = source->FCurrID;
  FCurrGroup = source->FCurrGroup;
  std::copy(std::begin(source->FFoundStyleI), std::end(source->FFoundStyleI), FFoundStyleI);
  FSelectedStyle = nullptr;
}

// ----------------------------------------------------------- style sheet

UnicodeString TZqRTFStyleCollection::StyleSheetLine(TZqRTFStyleElement& element) {
  TZqTextStyle* style = element.GetTextStyle();
  // Numbering styles are written under a generated name: number 7 in group 2 at level 1 starts
  // with "OutSty2_7=LevelInGroup:1;", and number 5 without a group with "NumSty_5=".
  if (auto* numbering = dynamic_cast<TZqRTFNumberingStyle*>(&element)) {
    UnicodeString line = numbering->Group() < 1 ? u"NumSty_" + IntToStr(numbering->StyleID())
                                                : u"OutSty" + IntToStr(numbering->Group()) + u"_" +
                                                      IntToStr(numbering->StyleID());
    line += u"=";
    if (numbering->Group() >= 1)
      line += u"LevelInGroup:" + IntToStr(numbering->LevelInGroup()) + u";";
    return line + ZqStyleStringToText(style->AGetZqSS(false, true, false, false, false));
  }
  // An empty result tells the callers to leave out an unnamed style.
  if (element.Name().empty()) return UnicodeString();
  UnicodeString line = element.Name() + u"=";
  if (element.IsDefault()) line += u"Default:1;";
  if (element.FLock.Contains(zqClearDoesNotDelete)) line += u"NoClear:1;";
  if (element.FLock.Contains(zqLoadDoesNotOverride)) line += u"NoOverride:1;";
  return line + ZqStyleStringToText(style->AGetZqSSEx(false, true, true, true, false, false));
}

UnicodeString TZqRTFStyleCollection::GetZqCSS() {
  UnicodeString text;
  for (const auto& item : FItems) {
    const UnicodeString line = StyleSheetLine(*item);
    if (line.empty()) continue;
    if (!text.empty()) text += u"\r\n";
    text += line;
  }
  return text;
}

void TZqRTFStyleCollection::SetZqCSS(const UnicodeString& allStyles, bool merge,
                                     uint32_t usedByMask) {
  TStringList lines;
  lines.SetText(allStyles);
  SetZqCSS(lines, merge, usedByMask);
}

void TZqRTFStyleCollection::SetZqCSS(const TStrings& lines, bool merge, uint32_t usedByMask) {
  // Paragraphs keep their styles by name across a reload.
  std::vector<std::pair<int32_t, UnicodeString>> formerNames;
  // Clear restarts the numbers, so after a full reload a paragraph's number may belong to another
  // style. The old pairs of number and name must be gathered before that. Number style collections
  // do not take part.
  const bool renumber = !merge && dynamic_cast<TZqRTFNumberStyleCollection*>(this) == nullptr;
  if (renumber) {
    for (const auto& item : FItems) formerNames.emplace_back(item->FStyleID, item->Name());
  }
  if (!merge) Clear();
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const UnicodeString line = lines.Strings(i);
    const size_t eq = line.find(u'=');
    // Lines without an equals sign are ignored. The split is at the first one, so later ones
    // belong to the style string.
    if (eq == UnicodeString::npos) continue;
    const UnicodeString name = line.substr(0, eq);
    TZqRTFStyleElement* element = nullptr;
    if (merge) {
      element = FindStyle(name, UnicodeString(), ZqStyleUsedByAll);
      if (element != nullptr) {
        // When merging, the sheet's definition replaces the old attributes instead of adding to
        // them, while the element and its number remain, so paragraphs keep their link.
        element->GetTextStyle()->Clear();
        element->FUsedBy |= usedByMask;
      }
    }
    if (element == nullptr) element = Add(name, usedByMask);
    element->GetTextStyle()->ASetZqSS(ZqTextToStyleString(std::u16string_view(line).substr(eq + 1)),
                                      false, false, false, element);
  }
  // Only now are the sheet's styles all present, so a style may stand before its base in the
  // sheet.
  LinkMissingBaseStyles();
  if (FStyleRTFProps == nullptr) return;
  if (renumber) RenumberParagraphs(formerNames);
  for (int32_t i = 0; i < FStyleRTFProps->AttachedRTFDataCount(); ++i) {
    FStyleRTFProps->AttachedRTFData(i)->ReformatAll(true);
  }
}

// Translates the style number of each paragraph through the old name to the new number: if "Quote"
// was 103 and is now 101, its paragraphs get 101. Needs FStyleRTFProps to be set.
void TZqRTFStyleCollection::RenumberParagraphs(
    const std::vector<std::pair<int32_t, UnicodeString>>& formerNames) {
  int32_t lastFormer = 0;
  int32_t lastNew = 0;
  for (int32_t c = 0; c < FStyleRTFProps->AttachedRTFDataCount(); ++c) {
    TZqRTFDataCollectionBase* container = FStyleRTFProps->AttachedRTFData(c);
    for (int32_t b = 0; b < container->Count(); ++b) {
      for (TParagraph* par = container->GetItem(b)->_FFirstPar(); par != nullptr;
           par = par->globalnext()) {
        const int32_t former = par->BaseStyleNr();
        if (former <= 0) continue;
        // Neighbouring paragraphs often share a style, so the last translation is reused. The
        // start value 0 cannot match, as numbers up to 0 were skipped.
        if (former != lastFormer) {
          lastFormer = former;
          // If the former style is unknown or its name no longer exists, the paragraph ends up
          // with 0, that is, without a style.
          lastNew = 0;
          for (const auto& [number, name] : formerNames) {
            if (number == former) {
              lastNew = GetID(name);
              break;
            }
          }
        }
        par->ASetBaseStyle(lastNew);
      }
    }
  }
}

// Turns base names that could not be resolved into real links. They are looked up among the
// paragraph styles of the props if there are any, else in this collection.
void TZqRTFStyleCollection::LinkMissingBaseStyles() {
  TZqRTFStyleCollection* parStyles =
      FStyleRTFProps != nullptr && FStyleRTFProps->ParStyles() != nullptr
          ? FStyleRTFProps->ParStyles()
          : this;
  for (const auto& item : FItems) {
    TZqTextStyle* style = item->GetTextStyle();
    int32_t number;
    if (!style->AGet(ZqAT_MissingBaseStyle, number)) continue;
    TZqRTFStyleElement* base =
        parStyles->FindStyle(style->ANumberToString(number), UnicodeString(), ZqStyleUsedByAll);
    // A base that leads back to the style is refused: chains stay free of
    // loops whatever the sheet says.
    if (base == nullptr || parStyles->CheckStyleIntegrity(style, base->StyleID()) != zqStyleOk) {
      // The mark stays on the style, so a later call can try again once the base exists.
      continue;
    }
    style->ASetBaseStyle(base->StyleID());
    style->ADel(ZqAT_MissingBaseStyle);
  }
}

// Writes one line per named style, the name and the style string encoded separately. LoadFromFile
// decodes the two parts separately to match.
void TZqRTFStyleCollection::SaveToFile(const UnicodeString& fileName) {
  std::string bytes;
  for (const auto& item : FItems) {
    const UnicodeString line = StyleSheetLine(*item);
    if (line.empty()) continue;
    const size_t eq = line.find(u'=');
    if (!bytes.empty()) bytes += "\r\n";
    bytes += EncodeSheetName(line.substr(0, eq)) + "=" +
             ZqTextToStyleString(std::u16string_view(line).substr(eq + 1));
  }
  // The file is created only after the text is complete, so an exception while building it leaves
  // an existing file as it was.
  TFileStream file(fileName, fmCreate);
  if (!bytes.empty()) file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TZqRTFStyleCollection::LoadFromFile(const UnicodeString& fileName, bool merge,
                                         uint32_t usedByMask) {
  std::string bytes;
  {
    // The inner block closes the file before the styles are applied.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    bytes.resize(static_cast<size_t>(file.Size()));
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  TStringList lines;
  // With a byte-order mark the encoding holds for the whole file and the list can decode it.
  // Otherwise the lines must be split as bytes, because name and style string may differ in
  // encoding.
  if (ZqStartsWithByteOrderMark(bytes)) {
    TStringStream stream(bytes);
    lines.LoadFromStream(stream);
  } else {
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find_first_of("\r\n", start);
      if (end == std::string::npos) end = bytes.size();
      const std::string_view line = std::string_view(bytes).substr(start, end - start);
      const size_t eq = line.find('=');
      if (eq == std::string_view::npos) {
        lines.Add(DecodeSheetBytes(line));
      } else {
        lines.Add(DecodeSheetBytes(line.substr(0, eq)) + u"=" +
                  DecodeSheetBytes(line.substr(eq + 1)));
      }
      start = end + 1;
      // Treats CR followed by LF as one line end, while a single CR or LF also ends a line. Blank
      // lines that remain are harmless, since SetZqCSS skips lines without an equals sign.
      if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() &&
          bytes[start] == '\n') {
        ++start;
      }
    }
  }
  SetZqCSS(lines, merge, usedByMask);
}

// ------------------------------------------------------------------- CSS

void TZqRTFStyleCollection::GetCSSStringList(TStrings& list) {
  list.BeginUpdate();
  list.Clear();
  for (const auto& item : FItems) {
    // A style without a name has nothing to serve as selector.
    if (item->Name().empty()) continue;
    // Blanks in the name become underscores, because a blank would separate two selectors in CSS:
    // "Body Text" is written as "Body_Text{...}".
    list.Add(item->NameNoSpace() + u"{" +
             item->GetTextStyle()->AGet_CSS(true, true, false, false, true, false, 0) + u"}");
  }
  list.EndUpdate();
}

UnicodeString TZqRTFStyleCollection::GetCSS() {
  TStringList list;
  GetCSSStringList(list);
  UnicodeString text;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (i > 0) text += u"\r\n";
    text += list.Strings(i);
  }
  return text;
}

int32_t TZqRTFStyleCollection::SetCSS(const UnicodeString& cssString, bool merge,
                                      uint32_t usedByMask) {
  (void)usedByMask;  // the reader adds its styles for every user
  if (!ZqCSSStyleSheetHook) throw Exception("CSS Support not available");
  // The first argument is the reverse of merge, and the reader's result is passed on unchanged.
  return ZqCSSStyleSheetHook(!merge, FStyleRTFProps, cssString);
}
