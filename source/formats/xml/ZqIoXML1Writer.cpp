// The writer of the XML document format. Paragraph starts reopen the
// inline objects that run across paragraphs and paragraph, cell and object
// boundaries close the run's elements, so the output nests properly. The
// document is only read: saving changes nothing in it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/xml/ZqIoXML1.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

// ================================================================ font map

namespace {
// Null until ZqSetXMLFontMap is called. While it is null, StartRun writes font names even when
// OptUseFontID is on. Nothing here deletes the map, so it stays with whoever set it.
TZqXMLFontMap* gFontMap = nullptr;
}  // namespace

// Looks the name up and appends it when it is new, all under one lock, so two threads asking for
// the same new name get the same index. The index is the position in FNames; names go in at the
// end, so an append moves no index already handed out. The comparison is exact: "Arial" and
// "arial" get two entries.
int32_t TZqXMLFontMap::IndexOf(const UnicodeString& name) {
  std::lock_guard<std::mutex> lock(FLock);
  for (size_t i = 0; i < FNames.size(); ++i) {
    if (FNames[i] == name) return static_cast<int32_t>(i);
  }
  FNames.push_back(name);
  // Set on an append only; a lookup that finds its name leaves the flag as it was.
  FChanged = true;
  return static_cast<int32_t>(FNames.size() - 1);
}

// The inverse of IndexOf. An index below 0 or past the end returns false and leaves the caller's
// name untouched.
bool TZqXMLFontMap::NameOf(int32_t index, UnicodeString& name) {
  std::lock_guard<std::mutex> lock(FLock);
  if (index < 0 || static_cast<size_t>(index) >= FNames.size()) return false;
  name = FNames[static_cast<size_t>(index)];
  return true;
}

int32_t TZqXMLFontMap::Count() {
  std::lock_guard<std::mutex> lock(FLock);
  return static_cast<int32_t>(FNames.size());
}

TZqXMLFontMap* ZqXMLFontMap() { return gFontMap; }
void ZqSetXMLFontMap(TZqXMLFontMap* map) { gFontMap = map; }

// ================================================================= helpers

namespace {

// Element names of the character style bits; nil for bits without one.
const char16_t* const kStyleTags[15] = {u"strong", u"em",    u"u",       u"s",      u"sup",
                                        u"sub",    u"hidden", u"upper",  u"caps",   u"lower",
                                        u"noproof", nullptr,  nullptr,   u"prot",   nullptr};

// Accepts exactly two characters, h1 to h9 in either case. A style called "h10" or "h0" is no
// heading and becomes a class name in ParElementOpen.
bool IsHeadingName(std::u16string_view n) {
  return n.size() == 2 && (n[0] == u'h' || n[0] == u'H') && n[1] >= u'1' && n[1] <= u'9';
}

bool IsPName(std::u16string_view n) { return n.size() == 1 && (n[0] == u'p' || n[0] == u'P'); }

// Characters XML 1.0 allows.
bool XMLAllowed(uint32_t c) {
  if (c < 0x20) return c == 9 || c == 10 || c == 13;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// Writes a decimal character reference: code 160 becomes "&#160;".
void AppendNumber(UnicodeString& out, uint32_t code) {
  out += u"&#";
  for (char c : std::to_string(code)) out.push_back(static_cast<char16_t>(c));
  out.push_back(u';');
}

// The items of a comma list of name=value pairs; values may be quoted
// (then commas inside belong to the value).
std::vector<std::pair<UnicodeString, UnicodeString>> ParseItems(const UnicodeString& text) {
  // Names are trimmed, values are kept as they stand. The text href="a,b", class=x gives ("href",
  // "a,b") and ("class", "x"), and an item without "=" gives its name with an empty value. A name
  // can come out empty, as in "=5", so callers test for that before they write it.
  std::vector<std::pair<UnicodeString, UnicodeString>> items;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == u',' || text[i] == u' ')) ++i;
    // Trailing commas or blanks end the loop here; without this test they would add a pair with an
    // empty name.
    if (i >= text.size()) break;
    UnicodeString name;
    while (i < text.size() && text[i] != u'=' && text[i] != u',') name.push_back(text[i++]);
    UnicodeString value;
    if (i < text.size() && text[i] == u'=') {
      ++i;
      if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
        const char16_t q = text[i++];
        while (i < text.size() && text[i] != q) value.push_back(text[i++]);
        // Steps over the closing quote, if there is one. Whatever stands between it and the next
        // comma is then dropped, so it cannot run into the next item's name.
        if (i < text.size()) ++i;
        while (i < text.size() && text[i] != u',') ++i;
      } else {
        while (i < text.size() && text[i] != u',') value.push_back(text[i++]);
      }
    }
    items.emplace_back(Trim(name), value);
  }
  return items;
}

bool IsNameStart(char16_t c) {
  // Every unit from 0xC0 up passes, surrogate halves among them; IsXMLName turns those away
  // itself. A colon is not accepted, so a prefixed name does not count as a valid one.
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0xC0;
}

bool IsNameChar(char16_t c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// A paragraph's own attributes as their text, less the numbering, which
// travels as list elements.
UnicodeString OwnProps(TParagraph* par) {
  // Copies the "key:value;" segments verbatim and leaves out the numbering ones.
  // "NumberStyle:3;BorderFlags:15;" comes back as "BorderFlags:15;", which is the exact form
  // WriteCell compares with. Quotes are followed so that a semicolon inside a quoted value does
  // not end the segment.
  const UnicodeString text = par->StyleString();
  UnicodeString out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && text[i] != u':' && text[i] != u';') ++i;
    const UnicodeString key = Trim(text.substr(start, i - start));
    if (i < text.size() && text[i] == u':') {
      ++i;
      while (i < text.size() && text[i] == u' ') ++i;
      if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
        // Quoted: up to the closing quote; a doubled quote stands for one.
        const char16_t q = text[i++];
        while (i < text.size()) {
          if (text[i] == q) {
            if (i + 1 < text.size() && text[i + 1] == q) {
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          ++i;
        }
      }
      while (i < text.size() && text[i] != u';') ++i;
    }
    // Takes the semicolon into the segment, so that the copied pieces stay separated when they are
    // joined.
    if (i < text.size()) ++i;
    if (key.empty() || key == u"NumberStyle" || key == u"NumberLevel") continue;
    out += text.substr(start, i - start);
  }
  return out;
}

}  // namespace

// Tells whether a name taken from the document can stand as an element or attribute name. Such
// names are written without escaping, so callers test them here first and then skip them or use a
// fixed name such as "item" or "span".
bool TZqTextWriterXML::IsXMLName(std::u16string_view name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (char16_t c : name) {
    if (!IsNameChar(c) || (c >= 0xD800 && c <= 0xDFFF)) return false;
  }
  return true;
}

UnicodeString TZqTextWriterXML::EscapeValue(std::u16string_view text) const {
  UnicodeString out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // Joins a surrogate pair into one code: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
    // written as "&#128512;" without FOptUnicode. A half without its partner is not joined and is
    // then dropped by XMLAllowed, as references to surrogates are not well-formed.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    if (!XMLAllowed(c)) continue;
    switch (c) {
      case u'&':
        out += u"&amp;";
        continue;
      case u'<':
        out += u"&lt;";
        continue;
      case u'>':
        out += u"&gt;";
        continue;
      case u'"':
        out += u"&quot;";
        continue;
      default:
        break;
    }
    // White space in attribute values is normalised by XML readers: kept as
    // references.
    const bool plain = c >= 32 && c < 127;
    // Codes 127 to 159 go out as references even with FOptUnicode; from 160 up the option decides.
    // A tab has passed XMLAllowed but is not plain, so it becomes "&#9;".
    if (plain || (FOptUnicode && c >= 160)) {
      AppendCodePoint(out, static_cast<char32_t>(c));
    } else {
      AppendNumber(out, c);
    }
  }
  return out;
}

// Builds the attribute in a string, for tags that are put together first and perhaps kept for
// reopening; WriteAttr sends it straight to the output. The writer is passed in because its
// options steer EscapeValue. An empty value is written as name="", so callers that want no
// attribute test beforehand. The name is not escaped: it has to be a literal or have passed
// IsXMLName.
void TZqTextWriterXML::AppendAttr(UnicodeString& out, std::u16string_view name,
                                  const UnicodeString& value, const TZqTextWriterXML& w) {
  out.push_back(u' ');
  out += name;
  out += u"=\"";
  out += w.EscapeValue(value);
  out.push_back(u'"');
}

bool TZqTextWriterXML::WriteAttr(std::string_view name, std::u16string_view value) {
  return WriteString(' ') && WriteString(name) && WriteString(std::string_view("=\"")) &&
         WriteString(std::u16string_view(EscapeValue(value))) && WriteString('"');
}

// ================================================================== class

TZqTextWriterXML::TZqTextWriterXML(TZqRTFDataCollectionBase* Owner)
    : TZqCustomTextWriter(Owner), FCharAttr(std::make_unique<TZqStoredCharAttrInterface>(Owner)) {
  FNewLine = true;
  FNeedEndPar = false;
  FNeedEndParInSelections = true;
  FNeedWriteCell = true;
  FDontSeparateTables = false;
  WriterModes |= zqzqMarkCharAttr;
}

TZqTextWriterXML::~TZqTextWriterXML() = default;

bool TZqTextWriterXML::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"XML") || SameText(Name, u"XXML") || SameText(Name, ClassNameOfClass());
}

void TZqTextWriterXML::SetOptions(const UnicodeString& optstr) {
  // An empty option text resets OptUseFontID alone and leaves the other four as they were. Any
  // other text sets all five, so an option that is not named is switched off. The comma is part of
  // each search, so "-unicode," is not found in a longer word that merely begins the same way.
  const UnicodeString text = PreparedOptions(optstr);
  if (text.empty()) {
    OptUseFontID = false;
  } else {
    OptUseFontID = text.find(u"-usefontid,") != UnicodeString::npos;
    OptUsePTag = text.find(u"-useptag,") != UnicodeString::npos;
    OptNoTextTag = text.find(u"-notexttag,") != UnicodeString::npos;
    FOptUnicode = text.find(u"-unicode,") != UnicodeString::npos;
    OptWriteListType = text.find(u"-writelisttype,") != UnicodeString::npos;
  }
  TZqCustomTextWriter::SetOptions(optstr);
}

// =========================================================== header, footer

bool TZqTextWriterXML::WriteHeader() {
  // Clears what an earlier save with this writer may have left: open objects, lists, fields and
  // half a surrogate pair. It comes before the FOptOnlyBody test because a save of the body alone
  // needs the fresh state just as much.
  FOpenObjects.clear();
  FListLevels.clear();
  FListBase.clear();
  FStyleTagIds.fill(0);
  FRunOpen = false;
  FRunTagId = 0;
  FOpenParCount = 0;
  FListItem = false;
  FNewLine = true;
  FFootnoteDepth = 0;
  FPendingHigh = 0;
  FOpenFields = 0;
  FSkippedFields.clear();
  // Without the header no <body> is opened; WriteFooter tests the same option before it writes
  // </body>, so the option must not change during a save.
  if (FOptOnlyBody) return true;
  WriteString(std::string_view("<?xml version=\"1.0\"?><body>"));
  WritePageFormats();
  return true;
}

void TZqTextWriterXML::WritePageFormats() {
  if ((FStoreOptions & soNoPageFormatInRTF) != 0 || FOptNoPageInfo) return;
  // The page format of the document (of its first section), then each
  // section's, which paragraphs that start a section name by number. A
  // document of one section in the default page format writes none.
  const AnsiString page = FRTFDataCollection->Header().AGetZqSS();
  // The default is taken from a freshly built TTextHeader, so the test follows that type's
  // defaults. With one or more section properties the page format is written even if it is the
  // default one.
  if (FRTFDataCollection->SectionPropertyCount() == 0 && page == TTextHeader().AGetZqSS()) return;
  WriteString(std::string_view("<pageformat"));
  WriteAttr("props", ZqStyleStringToText(std::string_view(page)));
  WriteString(std::string_view("/>"));
  for (int32_t i = 0; i < FRTFDataCollection->SectionPropertyCount(); ++i) {
    TZqRTFSectionProps* section = FRTFDataCollection->GetSectionProperty(i);
    if (section == nullptr) continue;
    WriteString(std::string_view("<section"));
    // BreakAttrs writes the paragraph's SectionID as its section attribute, and this id is what
    // that number refers to.
    WriteAttr("id", IntToStr(section->SectionID()));
    WriteAttr("props", ZqStyleStringToText(std::string_view(section->AGetZqSS())));
    WriteString(std::string_view("/>"));
  }
}

UnicodeString TZqTextWriterXML::BreakAttrs(const TParagraph* par) const {
  // Each piece starts with a blank, so the result can be put directly behind a tag name or another
  // attribute. The section number is left out under the same two options that make
  // WritePageFormats write nothing, as it would then point to no section element. The values are
  // numbers and need no escaping.
  UnicodeString out;
  if (par->prop.Contains(paprNewPage) && !FOptNoPageBreaks) out += u" pagebreak=\"1\"";
  if (par->prop.Contains(paprNewSection) && par->SectionID != 0 && !FOptNoPageInfo &&
      (FStoreOptions & soNoPageFormatInRTF) == 0) {
    out += u" section=\"" + IntToStr(par->SectionID) + u"\"";
  }
  return out;
}

bool TZqTextWriterXML::WriteFooter() {
  // Closes from the inside out: the run, other tags still open, inline objects with the latest
  // first, then lists, and the body last. Another order would cross the elements.
  CloseRun();
  if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
  while (!FOpenObjects.empty()) {
    WriteString(std::u16string_view(FOpenObjects.back().Close));
    FOpenObjects.pop_back();
  }
  PopListLevelsTo(0);
  if (FOptOnlyBody) return true;
  return WriteString(std::string_view("</body>"));
}

// ================================================================= runs

void TZqTextWriterXML::CloseRun() {
  // FRunTagId is the id of the run's outermost element, so closing down to the one before it takes
  // the style elements inside along. It is 0 when the run wrote no element at all, which happens
  // with OptNoTextTag and no styles; then only the flags are reset.
  if (FRunTagId > 0) CloseXMLTags(FRunTagId - 1);
  FRunTagId = 0;
  FRunOpen = false;
}

bool TZqTextWriterXML::CloseCharAttrTags() {
  CloseRun();
  // -1 matches no attribute index, so the next character counts as a change of attribute even if
  // it has the same index as the last one.
  last_charattr_index = -1;
  return true;
}

void TZqTextWriterXML::StartRun(int32_t CharAttrIndex) {
  // Works out the font, size and styles that are really in force and compares those, not the
  // index. Two indexes that differ only in something this format does not write therefore share
  // one element. Font and size fall back to the default text attribute and then to Arial and 11. A
  // negative index is taken as 0.
  FCharAttr->SetCharAttr(static_cast<uint32_t>(std::max(CharAttrIndex, 0)));
  UnicodeString font;
  if (!FCharAttr->GetFontName(font) || font.empty()) {
    TZqOwnedCharAttrInterface* def = FRTFDataCollection->ANSITextAttr();
    if (def == nullptr || !def->GetFontName(font) || font.empty()) font = u"Arial";
  }
  float size = 0;
  if (!FCharAttr->GetFontSize(size) || size <= 0) {
    TZqOwnedCharAttrInterface* def = FRTFDataCollection->ANSITextAttr();
    if (def == nullptr || !def->GetFontSize(size) || size <= 0) size = 11;
  }
  uint16_t styles = 0;
  if (!FCharAttr->GetStyles(styles)) styles = 0;
  // A run that would write what the open one wrote goes on in it.
  if (FRunOpen && font == FRunFont && size == FRunSize && styles == FRunStyles) return;
  CloseRun();
  FRunFont = font;
  FRunSize = size;
  FRunStyles = styles;
  if (!OptNoTextTag) {
    std::vector<UnicodeString> params;
    if (!FOptIgnoreFonts) {
      // Ids are used only when a map has been set. IndexOf adds a font it does not know, so saving
      // can make the map grow. Without a map the name itself is written, and the output stays
      // readable on its own.
      TZqXMLFontMap* map = OptUseFontID ? ZqXMLFontMap() : nullptr;
      if (map != nullptr) {
        params.push_back(u"fontid=\"" + IntToStr(map->IndexOf(font)) + u"\"");
      } else {
        params.push_back(u"font=\"" + EscapeValue(font) + u"\"");
      }
      char text[48];
      // Two decimals: 11 is written as "11.00". Even the largest float needs 42 characters in this
      // form, which fits the buffer.
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(size));
      params.push_back(u"size=\"" + Utf8Decode(text) + u"\"");
    }
    FRunTagId = WriteXMLTag(u"text", params);
  }
  {
    // Style elements nest in bit order with the lowest bit outermost: styles 5 (bits 0 and 2) give
    // <strong><u>. Bits 11, 12 and 14 have no element and are passed over.
    for (int bit = 0; bit < 15; ++bit) {
      if ((styles & (1u << bit)) == 0 || kStyleTags[bit] == nullptr) continue;
      const int32_t id = WriteXMLTag(kStyleTags[bit], {});
      FStyleTagIds[static_cast<size_t>(bit)] = id;
      // With no text element the first style element becomes the run's outermost one. CloseRun
      // needs its id to close the whole run.
      if (OptNoTextTag && FRunTagId == 0) FRunTagId = id;
    }
  }
  FRunOpen = true;
}

void TZqTextWriterXML::EnsureRun() {
  // Covers characters that arrive with no run open, for example after an object closed it. The
  // attribute comes from the paragraph at the current writing position, with its low 24 bits as
  // the index. Without a paragraph, without attributes or outside its characters, index 0 is used.
  if (FRunOpen) return;
  int32_t index = 0;
  if (WritingPar != nullptr && WritingPar->HasAttr() && WritingPosInPar >= 0 &&
      WritingPosInPar < WritingPar->CharCount) {
    index = static_cast<int32_t>(WritingPar->CharAttr[static_cast<size_t>(WritingPosInPar)] &
                                 0xFFFFFF);
  }
  StartRun(index);
}

bool TZqTextWriterXML::MarkCharAttr(bool start, int32_t CharAttrIndex, int32_t pos,
                                    TParagraph* par) {
  // End marks are ignored: a run stays open until StartRun finds other values or a paragraph, cell
  // or object boundary closes it. That lets neighbouring stretches with equal values merge into
  // one element.
  if (!start || par == nullptr) return true;
  const TZqParagraphType type = par->ParagraphType();
  // Tables and rows hold their content in child paragraphs. A run opened here would put a text
  // element directly inside a table or row.
  if (type == zqIsTable || type == zqIsTableRow) return true;
  if (pos >= par->CharCount) return true;
  if (par->IsCharObject(pos)) {
    TZqTextObj* obj = par->GetObjectRef(pos);
    // Start and end tags of inline objects close the run themselves in WriteObject. Opening one
    // just before them would leave an empty element in front of each tag.
    if (obj != nullptr && !obj->IsCharacterObject() &&
        (obj->IsStartTag() || obj->IsEndTag())) {
      return true;
    }
  }
  StartRun(CharAttrIndex);
  return true;
}

// ============================================================== characters

bool TZqTextWriterXML::WriteCodePoint(uint32_t code) {
  // An unsigned 32-bit number has at most ten digits, so with "&#", ";" and the final zero 14 of
  // the 16 characters are used at most.
  char text[16];
  const int n = std::snprintf(text, sizeof text, "&#%u;", code);
  return WriteString(std::string_view(text, static_cast<size_t>(n)));
}

bool TZqTextWriterXML::WriteChar(char16_t aChar) {
  // The run has to be open before any text goes out, and before a high surrogate is held back, so
  // that the character lands inside the right elements.
  EnsureRun();
  // A high surrogate is held until the next call, because a reference needs the whole code: D834
  // and then DD1E give 0x10000 + 0xD000 + 0x11E = 0x1D11E, written as "&#119070;". If no low half
  // follows, the held one is dropped and the new character is treated as usual. Paragraph
  // boundaries clear it as well.
  if (FPendingHigh != 0) {
    const char16_t high = FPendingHigh;
    FPendingHigh = 0;
    if (aChar >= 0xDC00 && aChar <= 0xDFFF) {
      if (FOptUnicode) return WriteWideChar(high) && WriteWideChar(aChar);
      return WriteCodePoint(0x10000 + ((uint32_t(high) - 0xD800) << 10) + (aChar - 0xDC00));
    }
  }
  if (aChar >= 0xD800 && aChar <= 0xDBFF) {
    FPendingHigh = aChar;
    return true;
  }
  switch (aChar) {
    case 10:
      return WriteString(std::string_view("<br/>"));
    case u'<':
      return WriteString(std::string_view("&lt;"));
    case u'>':
      return WriteString(std::string_view("&gt;"));
    case u'&':
      return WriteString(std::string_view("&amp;"));
    // XML readers turn a bare carriage return into a line feed, so it goes out as a reference to
    // survive reading.
    case 13:
      return WriteString(std::string_view("&#13;"));
    default:
      break;
  }
  // Drops control characters XML does not allow and a low surrogate without its high half. It
  // reports success, so such a character does not stop the save.
  if (!XMLAllowed(aChar)) return true;
  if (aChar >= 32 && aChar < 127) return WriteString(static_cast<char>(aChar));
  if (FOptUnicode && (aChar == 9 || aChar >= 160)) return WriteWideChar(aChar);
  // In element text a tab can stand as itself; in attribute values EscapeValue has to write it as
  // a reference.
  if (aChar == 9) return WriteString('\t');
  return WriteCodePoint(aChar);
}

// ============================================================ lists

void TZqTextWriterXML::PopListLevel() {
  // The closing text was stored when the level was opened, so it fits the opening tag whatever
  // kind of list it was.
  if (FListLevels.empty()) return;
  WriteString(std::string_view(FListLevels.back().Close));
  FListLevels.pop_back();
}

void TZqTextWriterXML::PopListLevelsTo(size_t depth) {
  while (FListLevels.size() > depth) PopListLevel();
}

void TZqTextWriterXML::OpenListLevel(int32_t numberStyle, int32_t level) {
  // 24, which gives a bulleted list, stays in place when the number style is not found or holds no
  // number mode.
  int32_t kind = 24;
  if (TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles()) {
    if (TZqRTFNumberingStyle* style = numbers->FindNumberStyle(numberStyle, level)) {
      int32_t mode = 0;
      if (style->GetTextStyle() != nullptr && style->GetTextStyle()->AGet(ZqAT_NumberMode, mode)) {
        kind = mode;
      }
    }
  }
  TListLevel entry;
  entry.Level = level;
  entry.Style = numberStyle;
  // The two branches sort the kinds differently. Without OptWriteListType kinds 1 to 5 become <ol>
  // and the others <ul>. With it only 19 and 24 become <ul>, and every other kind becomes <ol>,
  // with type "1" unless it is 2 to 5. Kind 7, say, is a plain <ul> in the first case and <ol
  // type="1"> in the second.
  if (!OptWriteListType) {
    if (kind >= 1 && kind <= 5) {
      WriteString(std::string_view("<ol>\r\n"));
      entry.Close = "</ol>\r\n";
    } else {
      WriteString(std::string_view("<ul>\r\n"));
      entry.Close = "</ul>\r\n";
    }
  } else {
    const char* type = nullptr;
    switch (kind) {
      case 2:
        type = "I";
        break;
      case 3:
        type = "i";
        break;
      case 4:
        type = "A";
        break;
      case 5:
        type = "a";
        break;
      default:
        break;
    }
    if (kind == 19 || kind == 24) {
      WriteString(std::string_view("<ul"));
      WriteAttr("style", kind == 19 ? u"list-style-type:circle;" : u"list-style-type:bullet;");
      WriteString('>');
      entry.Close = kind == 19 ? "</ul>" : "</ul>\r\n";
    } else {
      WriteString(std::string_view("<ol"));
      WriteAttr("type", Utf8Decode(type != nullptr ? type : "1"));
      WriteString('>');
      entry.Close = "</ol>";
    }
  }
  FListLevels.push_back(std::move(entry));
}

// ============================================================ paragraphs

UnicodeString TZqTextWriterXML::ParElementOpen(TParagraph* par, bool& heading,
                                               UnicodeString& tagPart) const {
  // Splits the style name at its first dot. "H1.intro" gives <h1 class="intro"> and "p.note" gives
  // <p class="note">. When the part before the dot is neither a heading nor p, the whole name
  // becomes the class: "Quote.x" gives <div class="Quote.x">, or <p> with OptUsePTag. An empty
  // style name gives no class.
  const UnicodeString style = par->ABaseStyleName();
  UnicodeString classPart;
  bool hasClass = false;
  const size_t dot = style.find(u'.');
  if (dot != UnicodeString::npos) {
    tagPart = style.substr(0, dot);
    classPart = style.substr(dot + 1);
    hasClass = true;
  } else {
    tagPart = style;
  }
  heading = IsHeadingName(tagPart) || IsPName(tagPart);
  UnicodeString out;
  if (heading) {
    // The caller gets the lower-case name back and builds the closing tag from it, so both tags
    // agree in case, as XML requires.
    tagPart = LowerCase(tagPart);
    out = u"<" + tagPart;
    if (hasClass) AppendAttr(out, u"class", classPart, *this);
  } else {
    out = OptUsePTag ? u"<p" : u"<div";
    if (!style.empty()) AppendAttr(out, u"class", style, *this);
  }
  out += BreakAttrs(par);
  out.push_back(u'>');
  return out;
}

void TZqTextWriterXML::WriteOpenObjectsOpening() {
  // Outermost first, the order in which the objects were opened; WriteOpenObjectsClosing goes the
  // other way. Neither changes FOpenObjects, so a link closed at the end of one paragraph is
  // opened again with the same text at the start of the next.
  for (const TOpenObject& o : FOpenObjects) WriteString(std::u16string_view(o.Open));
}

void TZqTextWriterXML::WriteOpenObjectsClosing() {
  for (auto it = FOpenObjects.rbegin(); it != FOpenObjects.rend(); ++it) {
    WriteString(std::u16string_view(it->Close));
  }
}

bool TZqTextWriterXML::WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                                           TZqTextStyle*) {
  // Closes whatever run is still open before the new element starts, and forgets the last
  // attribute index so that the paragraph's first character opens a run of its own.
  CloseRun();
  if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
  last_charattr_index = -1;
  FPendingHigh = 0;
  if (ParagraphType == zqIsSTDPar) {
    ++FOpenParCount;
    int32_t numberStyle = 0;
    int32_t level = 0;
    // A missing or negative number style counts as 0, which means no list.
    if (!par->AGet(ZqAT_NumberStyle, numberStyle) || numberStyle < 0) numberStyle = 0;
    if (!par->AGet(ZqAT_NumberLevel, level)) level = 0;
    // Lists that were open when the current cell or footnote began lie below this mark and must
    // stay open, since their closing tags belong outside of it.
    const size_t base = FListBase.empty() ? 0 : FListBase.back();
    while (FListLevels.size() > base && FListLevels.back().Style != numberStyle) PopListLevel();
    // The loop above has closed the lists of other styles, so at most one list stands open above
    // the base. With paragraphs of style 3, 3, 5 and 0 the first opens a list, the second goes on
    // in it, the third closes it and opens another, and the fourth closes that one.
    if (numberStyle > 0 && (FListLevels.size() <= base || FListLevels.back().Style != numberStyle)) {
      OpenListLevel(numberStyle, level);
    }
    if (numberStyle > 0) {
      WriteString(std::string_view("<li>"));
      FListItem = true;
    } else {
      FListItem = false;
    }
    bool heading = false;
    UnicodeString tagPart;
    WriteString(std::u16string_view(ParElementOpen(par, heading, tagPart)));
  } else if (ParagraphType == zqIsTextBoxPar && bWritingCompleteText) {
    // A text box takes two elements: WriteParagraphEnd closes <ctrl>, and WriteLevelEnd closes the
    // named element once the content in between is written. WriteLevelEnd works the name out again
    // in the same way, so the fallback "item" has to be the same in both places.
    ++FOpenParCount;
    UnicodeString name = par->Name();
    if (!IsXMLName(name)) name = u"item";
    UnicodeString out = u"<" + name;
    UnicodeString parName;
    if (par->AGetStringProp(ZqAT_PAR_NAME, parName) && !parName.empty()) {
      AppendAttr(out, u"Name", parName, *this);
    }
    const UnicodeString style = par->ABaseStyleName();
    if (!style.empty()) AppendAttr(out, u"Class", style, *this);
    if (par->CharCount > 0) {
      UnicodeString text;
      for (int32_t i = 0; i < par->CharCount; ++i) {
        // Objects have no character to put into an attribute and are left out of the text.
        if (!par->IsCharObject(i)) text.push_back(par->CharItem[static_cast<size_t>(i)]);
      }
      AppendAttr(out, u"text", text, *this);
    }
    out += u"><ctrl>";
    WriteString(std::u16string_view(out));
  }
  FNewLine = false;
  // Comes after the paragraph's own tag, so that the reopened objects lie inside it and
  // WriteParagraphEnd can close them before the paragraph.
  WriteOpenObjectsOpening();
  FRunOpen = false;
  FRunTagId = 0;
  return true;
}

bool TZqTextWriterXML::WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool) {
  CloseRun();
  if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
  FPendingHigh = 0;
  WriteOpenObjectsClosing();
  // A count of 0 means that no paragraph element is waiting for its end, so no closing tag may be
  // written.
  if (FOpenParCount > 0) {
    --FOpenParCount;
    if (ParagraphType == zqIsTextBoxPar) {
      WriteString(std::string_view("</ctrl>"));
    } else if (ParagraphType == zqIsTable) {
      WriteString(std::string_view("</table>"));
    } else if (ParagraphType == zqIsTableRow) {
      WriteString(std::string_view("</tr>"));
    } else {
      bool heading = false;
      UnicodeString tagPart;
      // Called only for heading and tagPart; the returned opening tag is dropped. It gives the
      // same answer as at the start because the paragraph's style has not changed in between.
      ParElementOpen(par, heading, tagPart);
      if (heading) {
        WriteString(std::u16string_view(u"</" + tagPart + u">"));
      } else if (ParagraphType == zqIsSTDPar) {
        WriteString(std::string_view(OptUsePTag ? "</p>" : "</div>"));
      }
    }
  }
  // The list item was opened before the paragraph element, so it is closed after it. The list
  // itself stays open for the next paragraph, which decides whether to go on in it.
  if (FListItem) {
    WriteString(std::string_view("</li>"));
    FListItem = false;
  }
  FNewLine = true;
  return true;
}

bool TZqTextWriterXML::WriteLevelEnd(TParagraph* par) {
  if (par == nullptr || par->ParagraphType() != zqIsTextBoxPar || !bWritingCompleteText) {
    return true;
  }
  // Lists begun inside the box have to end before its element does.
  PopListLevelsTo(FListBase.empty() ? 0 : FListBase.back());
  UnicodeString name = par->Name();
  if (!IsXMLName(name)) name = u"item";
  return WriteString(std::u16string_view(u"</" + name + u">"));
}

// ================================================================ tables

bool TZqTextWriterXML::WriteTable(TParagraph* par, TZqTextStyle*, bool start) {
  CloseRun();
  if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
  if (!start) return WriteString(std::string_view("</table>"));
  WriteString(std::string_view("<table"));
  if (!par->Name().empty()) WriteAttr("id", par->Name());
  UnicodeString caption;
  UnicodeString command;
  UnicodeString name;
  par->AGetStringProp(ZqAT_ParCaption, caption);
  par->AGetStringProp(ZqAT_PAR_COMMAND, command);
  // One caption attribute: the reader takes it as the command.
  if (!command.empty()) {
    WriteAttr("caption", command);
  } else if (!caption.empty()) {
    WriteAttr("caption", caption);
  }
  if (par->AGetStringProp(ZqAT_PAR_NAME, name) && !name.empty()) WriteAttr("name", name);
  const UnicodeString style = par->ABaseStyleName();
  if (!style.empty()) WriteAttr("class", style);
  // The first cell of the first row stands for the whole table: if it has border flags, the table
  // gets border="1". WriteCell makes the same test to decide which cells must state their borders,
  // so the two have to stay alike.
  TParagraph* firstCell = par->ChildPar() != nullptr ? par->ChildPar()->ChildPar() : nullptr;
  int32_t flags = 0;
  if (firstCell != nullptr && firstCell->AGet(ZqAT_BorderFlags, flags) && flags != 0) {
    WriteString(std::string_view(" border=\"1\""));
  }
  WriteString(std::u16string_view(BreakAttrs(par)));
  // Widths, borders and the rest of what the table holds.
  const UnicodeString props = OwnProps(par);
  if (!props.empty()) WriteAttr("props", props);
  return WriteString('>');
}

namespace {
// The result is also the index into the two arrays below. -1 stands for no row and differs from
// every real section, so the first row of a table opens a section and the last one closes it. A
// row flagged as both header and footer counts as header.
int RowSection(const TParagraph* row) {
  if (row == nullptr) return -1;
  if (row->prop.Contains(paprIsHeader)) return 1;
  if (row->prop.Contains(paprIsFooter)) return 2;
  return 0;
}
const char* const kSectionOpen[] = {"<tbody>", "<thead>", "<tfoot>"};
const char* const kSectionClose[] = {"</tbody>", "</thead>", "</tfoot>"};
}  // namespace

bool TZqTextWriterXML::WriteRow(TParagraph* par, TZqTextStyle*, bool start, bool) {
  CloseRun();
  if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
  const int section = RowSection(par);
  if (start) {
    // A section opens where the row before is of another kind and closes where the row after is.
    // One header row and two body rows give <thead>, a row, </thead>, <tbody>, two rows, </tbody>.
    if (RowSection(par->PrevPar()) != section) WriteString(std::string_view(kSectionOpen[section]));
    WriteString(std::string_view("<tr"));
    if (par->prop.Contains(paprRightToLeft)) WriteAttr("dir", u"rtl");
    const UnicodeString props = OwnProps(par);
    if (!props.empty()) WriteAttr("props", props);
    return WriteString('>');
  }
  WriteString(std::string_view("</tr>"));
  if (RowSection(par->NextPar()) != section) WriteString(std::string_view(kSectionClose[section]));
  return true;
}

bool TZqTextWriterXML::WriteCell(TParagraph* par, TZqTextStyle*, bool start) {
  const bool th = par->ABaseStyleName() == u"th";
  if (start) {
    CloseRun();
    if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
    // Remembers how many lists are open around the cell. Paragraphs in it leave those alone, and
    // the end of the cell closes only what was opened above this mark. Cells can nest, hence a
    // stack.
    FListBase.push_back(FListLevels.size());
    last_charattr_index = -1;
    FRunOpen = false;
    WriteString(std::string_view(th ? "<th" : "<td"));
    UnicodeString merge;
    // The flags go into one attribute, separated by blanks and in this fixed order, for example
    // merge="col rowfirst".
    for (const auto& [flag, word] : {std::pair{paprColMerge, u"col"}, std::pair{paprColMergeFirst, u"colfirst"},
                                     std::pair{paprRowMerge, u"row"}, std::pair{paprRowMergeFirst, u"rowfirst"}}) {
      if (!par->prop.Contains(flag)) continue;
      if (!merge.empty()) merge.push_back(u' ');
      merge += word;
    }
    if (!merge.empty()) WriteAttr("merge", merge);
    // A cell's own attributes (its width and borders among them). In a
    // table of border="1" a cell without them is read with four borders:
    // a cell with other borders says so, be it with an empty attribute.
    const UnicodeString props = OwnProps(par);
    TParagraph* table = par->ParentPar() != nullptr ? par->ParentPar()->ParentPar() : nullptr;
    TParagraph* firstCell =
        table != nullptr && table->ChildPar() != nullptr ? table->ChildPar()->ChildPar() : nullptr;
    int32_t flags = 0;
    const bool tableBorder =
        firstCell != nullptr && firstCell->AGet(ZqAT_BorderFlags, flags) && flags != 0;
    // In a bordered table "BorderFlags:15;" alone is what the reader assumes, so it is left out,
    // while a cell without attributes gets props="". The whole text is compared, so a cell with a
    // width besides these borders is written in full. In a table without border only a non-empty
    // text is written.
    if (tableBorder ? props != u"BorderFlags:15;" : !props.empty()) WriteAttr("props", props);
    return WriteString('>');
  }
  CloseRun();
  if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
  WriteOpenObjectsClosing();
  // The item has to be closed before the lists opened in the cell, which end just below.
  if (FListItem) {
    WriteString(std::string_view("</li>"));
    FListItem = false;
  }
  if (!FListBase.empty()) {
    PopListLevelsTo(FListBase.back());
    FListBase.pop_back();
  }
  return WriteString(std::string_view(th ? "</th>" : "</td>"));
}

// ================================================================ objects

bool TZqTextWriterXML::WriteFootnote(TZqTextObj* txtobj) {
  TZqRTFDataBlock* block = nullptr;
  // The note's text lives in a data block of its own, found by name without regard to case; the
  // first match is taken. Without one nothing is written, and the save goes on.
  for (int32_t i = 0; i < FRTFDataCollection->Count(); ++i) {
    TZqRTFDataBlock* b = FRTFDataCollection->GetItem(i);
    if (b != nullptr && b->Kind() == zqIsFootnote && SameText(b->Name(), txtobj->Name())) {
      block = b;
      break;
    }
  }
  // A note inside a note is not walked again: its reference would lead
  // back into the note being written.
  if (block == nullptr || FFootnoteDepth > 0) return true;
  CloseRun();
  if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
  WriteString(std::string_view("<footnote>"));
  const bool savedItem = FListItem;
  const int32_t savedOpenPars = FOpenParCount;
  std::vector<TOpenObject> savedObjects;
  // The objects open around the note are set aside, not closed: their tags stay open outside
  // <footnote>. If they were left in the list, every paragraph of the note would open them again.
  savedObjects.swap(FOpenObjects);
  ++FFootnoteDepth;
  FListBase.push_back(FListLevels.size());
  const TWalkState walk = EnterBlock(block);
  // Puts the walk and the writer's state back to where the reference stands. It runs on both ways
  // out, so an exception during the note does not leave the writer inside the note's block.
  auto restore = [&]() {
    LeaveBlock(walk);
    last_charattr_index = -1;
    FListItem = savedItem;
    FOpenParCount = savedOpenPars;
    FOpenObjects.swap(savedObjects);
    --FFootnoteDepth;
    if (!FListBase.empty()) FListBase.pop_back();
  };
  FListItem = false;
  // Starts from 0 so that the paragraph ends in the note answer only to its own starts; the count
  // of the surrounding text returns with restore.
  FOpenParCount = 0;
  try {
    WriteParagraphs();
    // What the note opened must end before </footnote>: the run, inline objects without an end in
    // the note, and lists above the mark set on entry.
    CloseRun();
    if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
    while (!FOpenObjects.empty()) {
      WriteString(std::u16string_view(FOpenObjects.back().Close));
      FOpenObjects.pop_back();
    }
    PopListLevelsTo(FListBase.back());
  } catch (...) {
    restore();
    throw;
  }
  restore();
  FRunOpen = false;
  return WriteString(std::string_view("</footnote>"));
}

void TZqTextWriterXML::WriteImage(TZqTextObj* txtobj) {
  TZqObject* obj = txtobj->ObjRef();
  // The class name is tested before the cast. Annotations are written even with FOptNoImages,
  // since that option is looked at only afterwards.
  if (obj != nullptr && obj->ClassName() == TZqOAnnotation::kClassName) {
    auto* ann = static_cast<TZqOAnnotation*>(obj);
    UnicodeString out = u"<ann";
    AppendAttr(out, u"text", ann->Caption(), *this);
    if (!txtobj->Name().empty()) AppendAttr(out, u"name", txtobj->Name(), *this);
    out += u"/>";
    WriteString(std::u16string_view(out));
    return;
  }
  if (FOptNoImages) return;
  // The container is asked in any case and may keep the image out; the
  // name is the image's own file or stream name, else where it was saved.
  bool dontSave = false;
  UnicodeString saved;
  SaveImageObject(txtobj, dontSave, saved);
  // Recorded even when the container keeps the image out, so it comes before the test of dontSave.
  AddProcessedImage(txtobj);
  if (dontSave) return;
  UnicodeString name;
  if (obj != nullptr) {
    name = obj->FileName();
    if (name.empty()) name = obj->StreamName();
  }
  if (name.empty()) name = saved;
  if (name.empty()) return;
  const int32_t res = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  // Sizes are in 1440ths of an inch: at 96 dots per inch a width of 2880 becomes 192 pixels. The
  // 64-bit product cannot overflow before the division.
  const int64_t w = int64_t{txtobj->Width()} * res / 1440;
  const int64_t h = int64_t{txtobj->Height()} * res / 1440;
  UnicodeString out = u"<object class=\"image\"";
  AppendAttr(out, u"src", name, *this);
  out += u" width=\"" + IntToStr(w) + u"\" height=\"" + IntToStr(h) + u"\"/>";
  WriteString(std::u16string_view(out));
  FRTFDataCollection->DoAfterImageSaving(this, txtobj);
}

bool TZqTextWriterXML::WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) {
  if (txtobj == nullptr) return true;
  // A character object goes out as text through WriteChar and so gets the same escaping and run as
  // ordinary characters.
  if (txtobj->IsCharacterObject()) return WriteChar(txtobj->ObjectCharacter());
  const TZqTextObjType type = txtobj->ObjType();
  const bool opening = txtobj->Mode().Contains(zqobjUsedPairwise) &&
                       txtobj->Mode().Contains(zqobjIsOpening);
  const bool closing = txtobj->Mode().Contains(zqobjUsedPairwise) &&
                       txtobj->Mode().Contains(zqobjIsClosing);
  // An object's tag must not fall inside a text element, which would then overlap with it, so the
  // run is closed first. The next character opens a new one.
  auto newRun = [this]() {
    CloseRun();
    last_charattr_index = -1;
  };
  if (closing && type == zqobjMergeField) {
    // The end of a field written inside another one was left out with
    // its start: fields do not nest in the format.
    auto skipped = std::find(FSkippedFields.begin(), FSkippedFields.end(), txtobj->Tag());
    if (skipped != FSkippedFields.end()) {
      FSkippedFields.erase(skipped);
      return true;
    }
    if (FOpenFields > 0) --FOpenFields;
    newRun();
    int32_t index = 0;
    TParagraph* host = txtobj->GetStartTag(par, index);
    // For a field that runs from one div paragraph into the next, the start wrote an extra <div>
    // inside <field>. The tags then come as <div><field><div>, </div>, <div>, and here
    // </div></field>. The first paragraph's end closed the extra element, this closes the current
    // paragraph's, and the current paragraph's own end tag closes the outermost one.
    if (host != nullptr && host != par) WriteString(std::string_view(OptUsePTag ? "</p>" : "</div>"));
    return WriteString(std::string_view("</field>"));
  }
  if (closing) {
    newRun();
    // Searches from the innermost object for the matching tag and closes everything opened after
    // it as well: ending <a> in <a><span> writes </span></a>. The objects closed along are dropped
    // from the list, so their own ends find no match later and write nothing.
    for (size_t i = FOpenObjects.size(); i-- > 0;) {
      if (FOpenObjects[i].Tag != txtobj->Tag()) continue;
      while (FOpenObjects.size() > i) {
        WriteString(std::u16string_view(FOpenObjects.back().Close));
        FOpenObjects.pop_back();
      }
      break;
    }
    return true;
  }
  if (opening && (type == zqobjHyperlink || type == zqobjBookmark)) {
    newRun();
    UnicodeString open = u"<a";
    UnicodeString source = txtobj->Source();
    bool hasClass = false;
    bool hasTitle = false;
    if (!txtobj->Params().empty()) {
      for (const auto& [name, value] : ParseItems(txtobj->Params())) {
        if (name.empty() || !IsXMLName(name)) continue;
        const UnicodeString lower = LowerCase(name);
        // An href among the parameters replaces the object's source. It is written once further
        // down, as a repeated attribute would make the document malformed.
        if (lower == u"href") {
          source = value;
          continue;
        }
        if (lower == u"class") hasClass = true;
        if (lower == u"title") hasTitle = true;
        // Left out here because rel, target and the data- attributes are written below from the
        // object's extra properties.
        if (lower == u"rel" || lower == u"target" || lower.starts_with(u"data-")) continue;
        AppendAttr(open, name, value, *this);
      }
      if (!hasClass && !txtobj->StyleName().empty()) {
        AppendAttr(open, u"class", txtobj->StyleName(), *this);
      }
    } else {
      if (type == zqobjBookmark) AppendAttr(open, u"name", txtobj->Name(), *this);
      if (!txtobj->StyleName().empty()) AppendAttr(open, u"class", txtobj->StyleName(), *this);
    }
    // A link's name travels as its title.
    if (type == zqobjHyperlink && !hasTitle && !txtobj->Name().empty()) {
      AppendAttr(open, u"title", txtobj->Name(), *this);
    }
    if (!source.empty()) AppendAttr(open, u"href", source, *this);
    const UnicodeString rel = txtobj->GetExtraProp(u"rel");
    if (!rel.empty()) AppendAttr(open, u"rel", rel, *this);
    const UnicodeString target = txtobj->GetExtraProp(u"target");
    if (!target.empty()) AppendAttr(open, u"target", target, *this);
    if (TStringList* extra = txtobj->Extra()) {
      for (int32_t i = 0; i < extra->Count(); ++i) {
        const UnicodeString item = extra->Strings(i);
        const size_t eq = item.find(u'=');
        const UnicodeString name = item.substr(0, eq);
        // Of the extra items only data- attributes with a valid name go out. An item without "="
        // is all name and gets an empty value.
        if (!LowerCase(name).starts_with(u"data-") || !IsXMLName(name)) continue;
        AppendAttr(open, name, eq == UnicodeString::npos ? UnicodeString() : item.substr(eq + 1),
                   *this);
      }
    }
    open.push_back(u'>');
    WriteString(std::u16string_view(open));
    // The full opening tag is kept with its attributes, so that the following paragraphs can
    // repeat it word for word until the object's end is met.
    FOpenObjects.push_back({txtobj, open, u"</a>", txtobj->Tag()});
    return true;
  }
  if (opening && type == zqobjSPANStyle) {
    newRun();
    UnicodeString name = txtobj->Name();
    if (name.empty() || !IsXMLName(name)) name = u"span";
    UnicodeString open = u"<" + name;
    if (!txtobj->Source().empty()) {
      bool hasClass = false;
      for (const auto& [item, value] : ParseItems(txtobj->Source())) {
        if (item.empty() || !IsXMLName(item)) continue;
        if (SameText(item, u"class")) hasClass = true;
        AppendAttr(open, item, value, *this);
      }
      if (!hasClass && !txtobj->StyleName().empty()) {
        AppendAttr(open, u"class", txtobj->StyleName(), *this);
      }
    } else {
      AppendAttr(open, u"class", txtobj->StyleName(), *this);
    }
    open.push_back(u'>');
    WriteString(std::u16string_view(open));
    FOpenObjects.push_back({txtobj, open, u"</" + name + u">", txtobj->Tag()});
    return true;
  }
  if (type == zqobjTextObject) {
    if (txtobj->Name() == u"SYMBOL") {
      newRun();
      UnicodeString out = u"<symbol";
      AppendAttr(out, u"name", txtobj->Source(), *this);
      out += u"/>";
      return WriteString(std::u16string_view(out));
    }
    if (closing) return true;
    newRun();
    UnicodeString out = u"<obj";
    AppendAttr(out, u"guid", txtobj->Name(), *this);
    if (!txtobj->Params().empty()) AppendAttr(out, u"text", txtobj->Params(), *this);
    out += u"/>";
    return WriteString(std::u16string_view(out));
  }
  if (type == zqobjMergeField) {
    if (!opening) return true;
    if (FOpenFields > 0) {
      // Remembers the tag of the inner field so that its end, met later, can be recognised and
      // left out too. The text inside it is still written, as part of the outer field.
      FSkippedFields.push_back(txtobj->Tag());
      return true;
    }
    ++FOpenFields;
    newRun();
    UnicodeString out = u"<field";
    if (!txtobj->Name().empty()) AppendAttr(out, u"name", txtobj->Name(), *this);
    if (!txtobj->Source().empty()) AppendAttr(out, u"format", txtobj->Source(), *this);
    out.push_back(u'>');
    WriteString(std::u16string_view(out));
    int32_t index = 0;
    TParagraph* host = txtobj->GetEndTag(par, index);
    // The field ends in another paragraph, so its content gets an element of the paragraph's style
    // inside <field>; the closing branch above relies on this one having been written.
    if (host != nullptr && host != par) {
      UnicodeString div = OptUsePTag ? u"<p" : u"<div";
      const UnicodeString style = par->ABaseStyleName();
      if (!style.empty()) AppendAttr(div, u"class", style, *this);
      div.push_back(u'>');
      WriteString(std::u16string_view(div));
    }
    return true;
  }
  if (type == zqobjFootnote) {
    const bool ok = WriteFootnote(txtobj);
    last_charattr_index = -1;
    return ok;
  }
  if (type == zqobjHorizontalLine) {
    newRun();
    UnicodeString out = u"<hzline";
    if (!txtobj->Name().empty()) AppendAttr(out, u"name", txtobj->Name(), *this);
    out += u"/>";
    return WriteString(std::u16string_view(out));
  }
  if (type == zqobjImage) {
    newRun();
    WriteImage(txtobj);
    return true;
  }
  (void)posinpar;
  // Object types without a form in this format leave no trace in the output and do not stop the
  // save.
  return true;
}

// ================================================================ start-up

void ZqIoXML1Startup() {
  // Registers the reader along with the writer. Without a global environment nothing happens.
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterReader({ZqReaderWriterClassOf<TZqTextReaderXML>()});
    env->RegisterWriter({ZqReaderWriterClassOf<TZqTextWriterXML>()});
  }
}

void ZqIoXML1Shutdown() {
  // Takes back both registrations of ZqIoXML1Startup, and does nothing if the environment is
  // already gone.
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterReader({ZqReaderWriterClassOf<TZqTextReaderXML>()});
    env->UnRegisterWriter({ZqReaderWriterClassOf<TZqTextWriterXML>()});
  }
}
