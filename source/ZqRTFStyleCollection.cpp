/*
 * Owns the named styles of a document and finds them by number, by name with an optional class, or
 * by their attribute store. Add searches first and appends an element only when nothing matches,
 * taking the next number from FStyleNr. SetName prepares the strings that FindStyle compares, and
 * FindStyle and Add leave the number and group of their result in FCurrID and FCurrGroup. Elements
 * belong to the list, so callers hold borrowed pointers that end with Clear.
 */
#include "source/ZqRTFStyleCollection.h"

#include <algorithm>

#include "platform/rtl/strutils.h"
#include "source/ZqRTFNumberStyleCollection.h"
#include "source/ZqRTFProps.h"
#include "source/ZqTextStyle.h"

namespace {

constexpr size_t kMaxCSSClassLength = 255;

UnicodeString WithoutLeadingDot(const UnicodeString& s) {
  return !s.empty() && s[0] == u'.' ? s.substr(1) : s;
}

}  // namespace

TZqRTFStyleElement::TZqRTFStyleElement(TZqRTFStyleCollection* collection)
    : FCollection(collection),
      FARTFProps(collection->RTFProps()),
      FTextStyle(std::make_unique<TZqTextStyle>(collection->RTFProps())) {
  // The kind depends on the properties already naming this collection as their number styles;
  // otherwise the element starts as zqIsParStyle.
  if (FARTFProps != nullptr &&
      static_cast<TZqRTFStyleCollection*>(FARTFProps->NumberStyles()) == collection)
    FKind = zqIsNumberStyle;
}

TZqRTFStyleElement::~TZqRTFStyleElement() = default;

TZqTextStyle* TZqRTFStyleElement::GetTextStyle() const { return FTextStyle.get(); }

UnicodeString TZqRTFStyleElement::Name() const { return FTextStyle->Name(); }

// The name .Heading Wide gives the lower-case name heading and the class WIDE; without a blank the
// class is empty. FindStyle compares these strings, so a rename has to pass through here to be
// found.
void TZqRTFStyleElement::SetName(const UnicodeString& name) {
  FTextStyle->SetName(name);
  FFullName = name;
  const size_t blank = name.find(u' ');
  FLowercaseName = WithoutLeadingDot(WideLowerCase(name.substr(0, blank)));
  FCSSClassName.clear();
  if (blank != UnicodeString::npos) {
    FCSSClassName = WideUpperCase(name.substr(blank + 1, kMaxCSSClassLength));
  }
}

TZqRTFStyleCollection::TZqRTFStyleCollection(TZqRTFProps* props) : FStyleRTFProps(props) {}

TZqRTFStyleCollection::~TZqRTFStyleCollection() = default;

std::unique_ptr<TZqRTFStyleElement> TZqRTFStyleCollection::CreateElement() {
  return std::make_unique<TZqRTFStyleElement>(this);
}

// Neither looks for a duplicate number nor moves FStyleNr, which is left to the callers. The
// pointer stays good as the list grows, because the vector holds owning pointers and not the
// elements.
TZqRTFStyleElement* TZqRTFStyleCollection::AppendElement(int32_t styleID, uint32_t usedByMask) {
  std::unique_ptr<TZqRTFStyleElement> element = CreateElement();
  element->FStyleID = styleID;
  element->FUsedBy = usedByMask;
  FItems.push_back(std::move(element));
  return FItems.back().get();
}

TZqRTFStyleElement* TZqRTFStyleCollection::Add(const UnicodeString& styleName,
                                               uint32_t usedByMask) {
  const UnicodeString name = Trim(styleName);
  // For a name without a blank, a style that shares no usage bit with usedByMask is not found, so
  // a second one of that name is made. An empty name makes a new style each time.
  TZqRTFStyleElement* element = FindStyle(name, UnicodeString(), usedByMask);
  if (element == nullptr) {
    element = AppendElement(++FStyleNr, usedByMask);
    element->SetName(name);
    FCurrID = element->FStyleID;
    FCurrGroup = 0;
  }
  FSelectedStyle = element;
  return element;
}

TZqTextStyle* TZqRTFStyleCollection::AddStyle(const UnicodeString& styleName, uint32_t usedByMask) {
  return Add(styleName, usedByMask)->GetTextStyle();
}

TZqRTFStyleElement* TZqRTFStyleCollection::FindStyle(const UnicodeString& styleName,
                                                     const UnicodeString& styleClass,
                                                     uint32_t usedByMask) {
  TZqRTFStyleElement* found = nullptr;
  if (!styleName.empty()) {
    // A name with a blank is compared whole and without regard to case; class and usage bits play
    // no part.
    if (styleName.find(u' ') != UnicodeString::npos) {
      for (const auto& item : FItems) {
        if (SameText(item->FFullName, styleName)) {
          found = item.get();
          break;
        }
      }
    } else {
      const UnicodeString lowerName = WideLowerCase(styleName);
      const UnicodeString lowerClass = WideLowerCase(styleClass);
      const UnicodeString base = WithoutLeadingDot(lowerName);
      // The styles named key: the first one whose class equals the wanted
      // class exactly when classOnly, else the last one without a class.
      auto search = [&](const UnicodeString& key, bool firstMatch,
                        bool classOnly) -> TZqRTFStyleElement* {
        TZqRTFStyleElement* lastPlain = nullptr;
        for (const auto& item : FItems) {
          if ((item->FUsedBy & usedByMask) == 0) continue;
          if (item->FLowercaseName.size() != key.size() || item->FLowercaseName != key) continue;
          if (firstMatch) return item.get();
          if (classOnly && item->FCSSClassName == styleClass) return item.get();
          if (item->FCSSClassName.empty()) lastPlain = item.get();
        }
        return lastPlain;
      };
      // For name P and class Note the key note.p is tried first, then p.note, and after both fail
      // the plain name p.
      if (!styleClass.empty()) {
        found = search(lowerClass + u"." + base, true, false);
        if (found == nullptr) found = search(base + u"." + lowerClass, false, true);
      } else {
        found = search(base, false, false);
      }
      if (found == nullptr) found = search(lowerName, false, true);
    }
  }
  // A failed search sets both to 0 and so wipes the result of the one before.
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

TZqRTFStyleElement* TZqRTFStyleCollection::GetStyle(int32_t styleNr) const {
  for (const auto& item : FItems) {
    if (item->FStyleID == styleNr) return item.get();
  }
  return nullptr;
}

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

int32_t TZqRTFStyleCollection::GetID(const UnicodeString& styleName) const {
  if (styleName.empty()) return 0;
  TZqRTFStyleElement* element = GetStyle(styleName);
  return element ? element->FStyleID : 0;
}

// Keeps the index and not a pointer, and checks range and number again, so an index that no longer
// fits falls through to the scan.
TZqTextStyle* TZqRTFStyleCollection::GetTextStyle(int32_t styleNr) {
  // Paragraph loops ask for the same style again and again.
  if (styleNr == FLastStyleNr && FLastStyleI >= 0 && FLastStyleI < Count() &&
      FItems[FLastStyleI]->FStyleID == styleNr) {
    return FItems[FLastStyleI]->GetTextStyle();
  }
  for (int32_t i = 0; i < Count(); ++i) {
    if (FItems[i]->FStyleID == styleNr) {
      FLastStyleNr = styleNr;
      FLastStyleI = i;
      return FItems[i]->GetTextStyle();
    }
  }
  return nullptr;
}

// Follows the base styles from styleNr. If first is the store of 101 and 102 is based on 101,
// asking for 102 meets first at the second step and answers circular. A missing style further up
// the chain ends the walk as zqStyleOk.
TWCheckStyleIntegrityResult TZqRTFStyleCollection::CheckStyleIntegrity(const TZqTextStyle* first,
                                                                       int32_t styleNr) const {
  if (styleNr == 0) return zqStyleOk;
  TZqRTFStyleElement* element = GetStyle(styleNr);
  if (element == nullptr) return zqStyleUnknown;
  std::vector<const TZqRTFStyleElement*> passed;
  while (element != nullptr) {
    if (element->GetTextStyle() == first) return zqStyleCircularReference;
    // Catches a loop among the bases that does not pass through first and would otherwise never
    // end.
    if (std::find(passed.begin(), passed.end(), element) != passed.end()) {
      return zqStyleCircularReference;
    }
    passed.push_back(element);
    const int32_t next = element->GetTextStyle()->BaseStyleNr();
    if (next <= 0) break;
    element = GetStyle(next);
  }
  return zqStyleOk;
}

void TZqRTFStyleCollection::Clear() {
  FItems.clear();
  // Numbering starts over, so the next number taken from the counter is 101.
  FStyleNr = 100;
  FSelectedStyle = nullptr;
  FLastStyleI = -1;
}

TZqRTFStyleElement* TZqRTFStyleCollection::Items(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[index].get();
}
