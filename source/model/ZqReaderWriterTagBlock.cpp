// The block an element tag of a markup read selects.
#include <array>
#include <string>

#include "platform/rtl/strutils.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqReaderWriter.h"

namespace {

// The range names in the order of TZqPagePropertyRange.
constexpr std::array<const char16_t*, 10> kRangeNames = {
    u"OnAllPages",    u"OnOddPages", u"OnEvenPages",
    u"OnFirstPage",   u"OnLastPage", u"NotOnFirstAndLastPages",
    u"NotOnLastPage", u"Named",      u"Ignored",
    u"NotOnFirstPage"};

// Character references ("&amp;", "&#65;") decoded; unknown ones stay as written.
UnicodeString DecodeEntities(const UnicodeString& text) {
  UnicodeString result;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'&') {
      const size_t end = text.find(u';', i + 1);
      // Without a semicolon the rest of the text is tried as the name.
      const size_t stop = end == UnicodeString::npos ? text.size() : end;
      std::string name;
      bool plain = true;
      for (size_t k = i + 1; k < stop && plain; ++k) {
        // A character beyond ASCII rules the name out, as the narrowing below would change it.
        if (text[k] > 127) plain = false;
        name.push_back(static_cast<char>(text[k]));
      }
      const int32_t code = plain && !name.empty() ? EntityNameToCode(name) : 0;
      if (code > 0) {
        AppendEntityChar(result, code);
        // Continues after the semicolon, which belongs to the reference. When a name is not known,
        // just the ampersand is copied, so a later reference in the same stretch is still found.
        i = end == UnicodeString::npos ? stop : end + 1;
        continue;
      }
    }
    result.push_back(c);
    ++i;
  }
  return result;
}

}  // namespace

// Makes the block for a tag the work block. A name passed in fixes the range to zqraNamed and the
// tag's range and name are not read. The result is false when the tag gives a range that is not in
// kRangeNames; a block is selected even then, with zqraIgnored.
bool TZqCustomTextReader::SelectBlockFromTag(const TZqCustomHTMLTag& tag, TZqPagePropertyKind kind,
                                             const UnicodeString& name, int32_t newblock) {
  bool known = true;
  TZqPagePropertyRange range = zqraNamed;
  UnicodeString blockName = name;
  if (name.empty()) {
    const UnicodeString given = tag.ParamStringValue(tag.ParamIndex(u"range"));
    // A tag without a range applies to all pages.
    range = zqraOnAllPages;
    if (!given.empty()) {
      range = zqraIgnored;
      known = false;
      for (size_t i = 0; i < kRangeNames.size(); ++i) {
        if (SameText(given, kRangeNames[i])) {
          // The index is the enum value, so "OnLastPage" at index 4 needs the enum value 4.
          // Reordering either list breaks this.
          range = static_cast<TZqPagePropertyRange>(i);
          known = true;
          break;
        }
      }
    }
    blockName = DecodeEntities(tag.ParamStringValue(tag.ParamIndex(u"name")));
  }

  const int32_t section = FCurrentSectionProps != nullptr ? FCurrentSectionProps->SectionID() : 0;
  // Inside a numbered section a new block is appended whatever newblock says, and it is tied to
  // that section.
  if (section > 0) {
    TZqRTFDataBlock* block = FRTFDataCollection->Append(kind, range, blockName);
    block->SetUsedForSectionID(section);
    SetWorkBlock(block);
  } else if (newblock != 0) {
    SetWorkBlock(FRTFDataCollection->Append(kind, range, blockName));
  } else {
    SelectWorkBlock(kind, range, blockName);
  }
  // The attribute can only switch the protection on; a zero or absent value leaves the block as it
  // was.
  if (FWorkRTFData != nullptr && tag.ParamValue(tag.ParamIndex(u"readonly"), 0) != 0) {
    FWorkRTFData->SetReadonly(true);
  }
  return known;
}
