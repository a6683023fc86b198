// The reader of the XML document format, and of loosely written documents
// in the same vocabulary. It scans the input itself and reads each tag
// with the markup tag reader. End tags close the newest open element of
// their name, and the elements opened inside it that were left open;
// an end tag of a name that is not open is dropped.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/common/ZqLinkedPictures.h"
#include "source/formats/xml/ZqIoXML1.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Pairs an element name with the character style it switches on. OpeningTag and CloseElement both
// find their row through StyleTagOf, so a row added to the table works for the start and the end
// tag alike.
struct TStyleTag {
  const char16_t* name;
  TOneWrtStyle bit;
};
// Names are compared exactly with the tag's lower-case name, so an entry with a capital letter
// would not match. Two names may share one bit, as b and strong do.
constexpr TStyleTag kStyleTags[] = {
    {u"b", afsBold},          {u"i", afsItalic},        {u"strong", afsBold},
    {u"em", afsItalic},       {u"u", afsUnderline},     {u"s", afsStrikeOut},
    {u"sup", afsSuper},       {u"sub", afsSub},         {u"hidden", afsHidden},
    {u"upper", afsUppercaseStyle}, {u"caps", afsSmallCaps}, {u"lower", afsLowercaseStyle},
    {u"noproof", afsNoProof}, {u"prot", afsProtected}};

// The pointer leads into the constant table and stays valid for the whole run. Null means the name
// is no style element, and the callers then go on to treat it as an inline object.
const TStyleTag* StyleTagOf(const UnicodeString& name) {
  for (const TStyleTag& t : kStyleTags) {
    if (name == t.name) return &t;
  }
  return nullptr;
}

// Exactly two characters, h1 to h9; "h0", "h10" and "hr" fail. NewPar relies on this range when it
// turns the second character into the outline level.
bool IsHeading(const UnicodeString& n) {
  return n.size() == 2 && n[0] == u'h' && n[1] >= u'1' && n[1] <= u'9';
}

// StartCell gives a cell no paragraph type of its own, only the paprIsTable flag, so a cell is
// known by that flag together with a row as its parent.
bool IsCell(const TParagraph* par) {
  return par != nullptr && par->prop.Contains(paprIsTable) && par->ParentPar() != nullptr &&
         par->ParentPar()->ParagraphType() == zqIsTableRow;
}

// The test made before text or inline objects are appended: it fails for null, which is the state
// between two paragraphs, and for tables and rows, whose content belongs in cells.
bool TakesText(const TParagraph* par) {
  return par != nullptr &&
         (par->ParagraphType() == zqIsSTDPar || par->ParagraphType() == zqIsTextBoxPar);
}

// Elements whose character content must not reach the document. OpeningTag and CloseElement count
// them in FHeadDepth, so a title inside a head keeps the text suppressed until both have ended.
bool IsHeadName(const UnicodeString& n) {
  return n == u"head" || n == u"title" || n == u"style" || n == u"script";
}

// Decodes character references in an attribute value.
UnicodeString DecodeReferences(const UnicodeString& value) {
  if (value.find(u'&') == UnicodeString::npos) return value;
  UnicodeString out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'&') {
      const size_t end = value.find(u';', i + 1);
      // The name must have 1 to 32 characters before the semicolon. If not, the ampersand is
      // copied as it stands and scanning goes on right behind it. For "a&amp;b", i is 1 and end is
      // 5, so the name has 5 - 1 - 1 = 3 characters.
      if (end != UnicodeString::npos && end - i - 1 <= 32 && end > i + 1) {
        std::string name;
        bool ascii = true;
        for (size_t k = i + 1; k < end; ++k) {
          // The cast below cuts a character to eight bits, so a name with anything above 127 could
          // turn into a different, known name. The flag keeps such a name from being looked up.
          if (value[k] > 127) ascii = false;
          name.push_back(static_cast<char>(value[k]));
        }
        const int32_t code = ascii ? EntityNameToCode(name) : 0;
        if (code >= 1) {
          AppendCodePoint(out, static_cast<char32_t>(code));
          // Moves to the semicolon; the loop's own increment then steps past it. An unknown name
          // does not get here, and its text is copied character by character.
          i = end;
          continue;
        }
      }
    }
    out.push_back(value[i]);
  }
  return out;
}

}  // namespace

TZqTextReaderXML::TZqTextReaderXML(TZqRTFDataCollectionBase* Owner) : TZqCustomTextReader(Owner) {}

TZqTextReaderXML::~TZqTextReaderXML() = default;

bool TZqTextReaderXML::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"XML") || SameText(Name, u"XXML") || SameText(Name, ClassNameOfClass());
}

// The option can only switch FOptUnicode on; its absence leaves the field as it was. The base
// class gets the untouched string for the options it knows.
void TZqTextReaderXML::SetOptions(const UnicodeString& optstr) {
  const UnicodeString text = PreparedOptions(optstr);
  if (text.find(u"-unicode,") != UnicodeString::npos) FOptUnicode = true;
  TZqCustomTextReader::SetOptions(optstr);
}

UnicodeString TZqTextReaderXML::Attr(const TZqCustomHTMLTag& tag, const UnicodeString& name,
                                     const UnicodeString& def) const {
  // The default stands in for a missing attribute only. One that is present but empty gives its
  // own empty value, which callers such as ReadText tell apart with HasParam.
  const int32_t i = tag.ParamIndex(name);
  if (i < 0) return def;
  return DecodeReferences(tag.ParamStringValue(i));
}

// A fingerprint of the attributes, used by OpenInline to tell whether an element repeats the one
// closed before it. Order and spelling count, and values stay undecoded, which does no harm
// because both sides of the comparison are built here.
std::u16string TZqTextReaderXML::Signature(const TZqCustomHTMLTag& tag) {
  std::u16string out;
  for (int32_t i = 0; i < tag.ParamCount(); ++i) {
    out += tag.ParamName(i);
    out.push_back(u'=');
    out += tag.ParamStringValue(i);
    out.push_back(u'\n');
  }
  return out;
}

// Builds a list such as rel="x",target="y" from the attributes not named in except. Attributes
// without a name are left out as well.
UnicodeString TZqTextReaderXML::ItemList(const TZqCustomHTMLTag& tag,
                                         std::initializer_list<std::u16string_view> except) const {
  UnicodeString out;
  for (int32_t i = 0; i < tag.ParamCount(); ++i) {
    const UnicodeString name = tag.ParamName(i);
    if (name.empty()) continue;
    if (std::find(except.begin(), except.end(), std::u16string_view(name)) != except.end()) {
      continue;
    }
    UnicodeString value = DecodeReferences(tag.ParamStringValue(i));
    // Double quotes delimit the values in the list, so those inside a value become single quotes;
    // otherwise a value could end early when the list is split again.
    std::replace(value.begin(), value.end(), u'"', u'\'');
    if (!out.empty()) out.push_back(u',');
    out += name + u"=\"" + value + u"\"";
  }
  return out;
}

// =================================================================== parse

TZqRTFDataBlock* TZqTextReaderXML::Parse(TStream& Stream) {
  TZqRTFDataBlock* result = TZqCustomTextReader::Parse(Stream);
  // One reader may parse several streams, so all state of the previous run is dropped before
  // scanning. Stack entries, open objects and the reopen record hold raw pointers to paragraphs
  // and objects of the earlier document.
  FStack.clear();
  FOpenObjects.clear();
  FPreviousPar = nullptr;
  FPrevOpenTag.clear();
  FRefMode = false;
  FRefName.clear();
  FRowSection = 0;
  FTableBorder = false;
  FListLevel = 0;
  FListStyles.clear();
  FBullets = false;
  FBulletStyle = 0;
  FPendingListItem = false;
  FOpenMergeField = nullptr;
  FReopen = TReopen{};
  FClosedInPar.clear();
  FFootSaved.clear();
  FSeenBody = false;
  FHeadDepth = 0;
  FSectionMap.clear();
  try {
    if (TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles()) {
      numbers->InitGroupArray(-1);
    }
    SetWorkBlock(result);
    if (!FOptUnicode) {
      // Looks for the UTF-8 byte order mark. After the end of input no further byte is asked for,
      // and each missing one counts as -1.
      const int32_t b0 = ReadByte();
      const int32_t b1 = b0 < 0 ? -1 : ReadByte();
      const int32_t b2 = b1 < 0 ? -1 : ReadByte();
      if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) {
        FNowUTF8 = true;
      } else {
        // Gives back just the bytes that were really read: a two-byte input leaves b2 at -1 and
        // steps back by 2. Without this the first characters of a document with no mark would be
        // lost.
        StepBack((b0 >= 0) + (b1 >= 0) + (b2 >= 0));
      }
    }
    Scan();
    FinishReading();
  } catch (...) {
    // The stacks are emptied before the exception goes on, so the reader keeps no pointers into a
    // document that the caller may discard.
    FReadingError = true;
    FStack.clear();
    FOpenObjects.clear();
    throw;
  }
  FStack.clear();
  FOpenObjects.clear();
  return result;
}

void TZqTextReaderXML::Scan() {
  for (;;) {
    int32_t c = NextChar();
    if (c < 0) break;
    if (c == 0) continue;
    // Tested for every character and not once at the start, because a meta tag read halfway
    // through can switch FNowUTF8 on. Bytes from there on are then decoded here.
    if (!FOptUnicode && c >= 0x80 && (FOptUTF8 || FNowUTF8)) {
      int32_t need = 0;
      uint32_t code = 0;
      if ((c & 0xE0) == 0xC0) {
        need = 1;
        code = static_cast<uint32_t>(c & 0x1F);
      } else if ((c & 0xF0) == 0xE0) {
        need = 2;
        code = static_cast<uint32_t>(c & 0x0F);
      } else if ((c & 0xF8) == 0xF0) {
        need = 3;
        code = static_cast<uint32_t>(c & 0x07);
      } else {
        // A continuation byte without a lead byte, or a byte of 0xF8 and above, cannot start a
        // sequence. It becomes one replacement character and scanning resumes at the next byte.
        Character(0xFFFD);
        continue;
      }
      const int32_t total = need;
      bool broken = false;
      while (need > 0) {
        const int32_t d = NextChar();
        if (d < 0) {
          broken = true;
          break;
        }
        if ((d & 0xC0) != 0x80) {
          // The byte that broke the sequence is read again on its own.
          StepBack(1);
          broken = true;
          break;
        }
        // Each continuation byte adds six bits. For E2 82 AC the lead byte gives 0x02, then 0x82,
        // then 0x20AC, the euro sign.
        code = (code << 6) | static_cast<uint32_t>(d & 0x3F);
        --need;
      }
      // The smallest code that needs the given number of continuation bytes, indexed by total. C0
      // AF decodes to 0x2F with one continuation byte, which is below 0x80, so this overlong form
      // is replaced. Surrogates and codes past 0x10FFFF are replaced too.
      static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
      if (broken || code < kMinimum[total] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;
      }
      Character(static_cast<int32_t>(code));
      continue;
    }
    Character(c);
  }
}

// Takes one decoded character and sends it one of three ways: into a pending reference while
// FRefMode is set, into a whole tag that is read from the input at once, or on to Text.
void TZqTextReaderXML::Character(int32_t c) {
  if (c == '&') {
    FRefMode = true;
    FRefName.clear();
    return;
  }
  if (c == '<') {
    TZqXMLTag tag;
    // Reads the rest of the tag straight from this reader, so the next character Scan sees is the
    // one after the tag. If no tag could be made of it, the bracket itself counts as text.
    tag.ReadCreate(*this);
    if (tag.Typ() == zqXMLUndefined) {
      Text('<');
      return;
    }
    HandleTag(tag);
    return;
  }
  if (FRefMode) {
    // A reference ends at a semicolon, at a space or control character, or at a second number
    // sign. In "&#65#66;" the sign after 65 ends the first reference and begins the second.
    if (c == ';' || c <= 32 || (c == '#' && FRefName.size() >= 2)) {
      EndReference(c);
      return;
    }
    if (FRefName.size() >= 32 || c > 127) {
      // No reference is that long or holds such a character: plain text.
      const std::string name = FRefName;
      FRefMode = false;
      Text('&');
      for (char ch : name) Text(static_cast<uint8_t>(ch));
      Text(c);
      return;
    }
    FRefName.push_back(static_cast<char>(c));
    return;
  }
  Text(c);
}

// Resolves the collected name, or puts the literal text back if it is unknown: "&foo;" comes out
// as the same five characters. An ending number sign is not written there, since it opens the next
// reference below.
void TZqTextReaderXML::EndReference(int32_t ending) {
  const std::string name = FRefName;
  FRefMode = false;
  const int32_t code = name.empty() ? 0 : EntityNameToCode(name);
  if (code >= 1) {
    if (TakesText(FCurrentParagraph)) {
      // Goes past Text on purpose of the stream's meaning: a line feed given as a reference is
      // appended as such, while Text would turn one found in the markup into a space. Something
      // now follows the last closed object, so it can no longer be continued.
      AppendCode(code);
      FReopen = TReopen{};
    }
  } else {
    Text('&');
    for (char ch : name) Text(static_cast<uint8_t>(ch));
    if (ending != '#') Text(ending);
  }
  if (ending == '#') {
    FRefMode = true;
    FRefName = "#";
  }
}

// Appends one code point as UTF-16. Zero, lone surrogates and codes above 0x10FFFF become U+FFFD,
// so they do not reach the paragraph.
void TZqTextReaderXML::AppendCode(int32_t code) {
  if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code > 0xFFFF) {
    // Splits the code into a surrogate pair. U+1F600 leaves 0xF600; its upper ten bits are 0x3D,
    // giving D83D, and its lower ten are 0x200, giving DE00. The high half must be appended first.
    code -= 0x10000;
    AppendWideChar(static_cast<char16_t>(0xD800 + (code >> 10)));
    AppendWideChar(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    return;
  }
  AppendWideChar(static_cast<char16_t>(code));
}

// Only the innermost open element decides, so a p inside a body allows text although the body does
// not. With no element open, text is refused.
bool TZqTextReaderXML::TextAllowed() const { return !FStack.empty() && FStack.back().TextAllowed; }

bool TZqTextReaderXML::InHead() const { return FHeadDepth > 0; }

void TZqTextReaderXML::Text(int32_t c) {
  // Carriage returns are dropped before anything else, so a CR LF pair counts as a single line
  // end.
  if (c == 13) return;
  if (!TextAllowed() || InHead()) return;
  const bool space = c == 10 || c == 32 || c == 9;
  if (FCurrentParagraph == nullptr) {
    // Text of a loosely written document directly inside an element that
    // allows text (a list item, a caption) starts a paragraph of its own.
    if (space || !FSeenBody) return;
    TZqXMLTag div(u"div", zqXMLOpeningTag);
    // No stack entry is made for this paragraph, as no tag opened it. NewPar also applies a
    // pending list item, so text written straight into an li still gets its number or bullet.
    NewPar(u"div", div);
  }
  TParagraph* par = FCurrentParagraph;
  if (!TakesText(par)) return;
  if (c == 10) {
    // A line end in the markup separates words.
    if (par->CharCount == 0) return;
    const char16_t last = par->CharItem[static_cast<size_t>(par->CharCount - 1)];
    if (last == u' ' || last == u'\t') return;
    c = ' ';
  }
  // A character is about to be appended, so an object closed in the previous paragraph cannot go
  // on here. The early returns above come first, so line ends between a p tag and the link in it
  // do not break the continuation.
  FReopen = TReopen{};
  if (FOptUnicode || c < 0x80 || FOptUTF8 || FNowUTF8) {
    AppendCode(c);
  } else if (c < 256) {
    // A single byte from 0x80 to 0xFF in a document that is neither Unicode nor UTF-8 needs a code
    // page: the one set by an option or a meta tag, or else 1252.
    AppendAnsiChar(static_cast<uint8_t>(c), HasOptCodePage ? FOptCodePage : 1252);
  } else {
    AppendCode(c);
  }
}

// ================================================================= tags

void TZqTextReaderXML::HandleTag(TZqXMLTag& tag) {
  switch (tag.Typ()) {
    case zqXMLOpeningTag:
      OpeningTag(tag);
      break;
    case zqXMLClosingTag:
      ClosingTag(tag);
      break;
    case zqXMLClosedTag:
      ClosedTag(tag);
      break;
    default:
      break;
  }
}

// Changes the current paragraph and its nesting level together. The level is the number of
// parents: 0 for a top paragraph or null, 1 for a row of a top table, 2 for its cells. Setting
// FCurrentParagraph alone would leave FParLevel stale.
void TZqTextReaderXML::SetCurrent(TParagraph* par) {
  FCurrentParagraph = par;
  int32_t level = 0;
  for (TParagraph* p = par != nullptr ? par->ParentPar() : nullptr; p != nullptr;
       p = p->ParentPar()) {
    ++level;
  }
  FParLevel = level;
}

// Goes back to the attributes the reading started with, or to none, so that character formatting
// does not run from one paragraph or cell into the next.
void TZqTextReaderXML::ResetCharAttr() {
  FAttrInterface->Clear();
  if (FStartAttr != nullptr) FAttrInterface->SetCA(FStartAttr->CA());
}

// Appends a paragraph and leaves it current. After an end tag no paragraph is current, so the one
// closed last serves as the place to go on from. With asChild the new paragraph goes behind the
// last child of the current one.
TParagraph* TZqTextReaderXML::NewParagraph(bool asChild) {
  if (FCurrentParagraph == nullptr && FPreviousPar != nullptr) SetCurrent(FPreviousPar);
  TParagraph* cur = FCurrentParagraph;
  if (asChild && cur != nullptr) {
    if (cur->ChildPar() == nullptr) {
      AppendChildParagraph(100);
    } else {
      // The last child is made current before appending, so that the new paragraph joins the end
      // of the children and document order is kept.
      TParagraph* last = cur->ChildPar();
      while (last->NextPar() != nullptr) last = last->NextPar();
      SetCurrent(last);
      AppendParagraph(100);
    }
  } else {
    AppendParagraph(100);
  }
  return FCurrentParagraph;
}

// Turns the class attribute into a paragraph style and creates the style if there is none of that
// name. div, p and table use the bare class; other elements put their name in front, so class "x"
// on a td gives "td.x".
void TZqTextReaderXML::ReadNewParProps(TParagraph* Paragraph, TZqCustomHTMLTag& Tag) {
  if (Paragraph == nullptr || !Tag.HasParam(u"class")) return;
  UnicodeString name = Attr(Tag, u"class");
  const UnicodeString& tagName = Tag.LowercaseName();
  if (tagName != u"div" && tagName != u"table" && tagName != u"p") name = tagName + u"." + name;
  if (name.empty()) return;
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  if (styles == nullptr) return;
  int32_t id = styles->GetID(name);
  if (id <= 0) {
    styles->AddStyle(name, ZqStyleUsedByAll);
    id = styles->GetID(name);
  }
  if (id > 0) Paragraph->ASetBaseStyle(id);
}

namespace {
// The same find-or-create step as in ReadNewParProps, for a name that is used as given, such as
// "h1" or "th".
void SetStyleByName(TZqRTFProps* props, TParagraph* par, const UnicodeString& name) {
  TZqRTFStyleCollection* styles = props->ParStyles();
  if (styles == nullptr || name.empty()) return;
  int32_t id = styles->GetID(name);
  if (id <= 0) {
    styles->AddStyle(name, ZqStyleUsedByAll);
    id = styles->GetID(name);
  }
  if (id > 0) par->ASetBaseStyle(id);
}
}  // namespace

TParagraph* TZqTextReaderXML::NewPar(const UnicodeString& name, TZqCustomHTMLTag& tag) {
  if (FCurrentParagraph == nullptr && FPreviousPar != nullptr) SetCurrent(FPreviousPar);
  TParagraph* cur = FCurrentParagraph;
  // A paragraph cannot be placed directly in a row or table. A current table is still fine if the
  // nearest cell, table or row on the stack is a cell: a table nested in that cell has just ended,
  // and the new paragraph follows it. It is also fine after a table outside any other, when the
  // search finds nothing.
  if (cur != nullptr && (cur->ParagraphType() == zqIsTableRow ||
                         (cur->ParagraphType() == zqIsTable && !FStack.empty() &&
                          EnclosingOfType(cur, zqIsTable) != nullptr && [&] {
                            for (auto it = FStack.rbegin(); it != FStack.rend(); ++it) {
                              if (it->Name == u"td" || it->Name == u"th") return false;
                              if (it->Name == u"table" || it->Name == u"tr") return true;
                            }
                            return false;
                          }()))) {
    throw EXMLError(u"<" + name + u"> must be in <td>");
  }
  // Cells and text boxes hold their further paragraphs as children; after any other paragraph the
  // new one follows as a sibling.
  const bool child = cur != nullptr && (IsCell(cur) || cur->ParagraphType() == zqIsTextBoxPar);
  TParagraph* par = NewParagraph(child);
  if (par == nullptr) return nullptr;
  ResetCharAttr();
  if (name == u"item") {
    par->SetParagraphType(zqIsTextBoxPar);
    par->ADel(ZqAT_ParIsOutline);
    ReadNewParProps(par, tag);
    const UnicodeString parName = Attr(tag, u"Name");
    if (!parName.empty()) par->ASetStringProp(ZqAT_PAR_NAME, parName);
    SetStyleByName(FRTFProps, par, Attr(tag, u"Class"));
    // The item's text travels in its attribute; text inside the control
    // element is not read.
    const UnicodeString text = Attr(tag, u"text");
    if (!text.empty()) AppendWideString(text);
  } else if (IsHeading(name)) {
    // The heading's own style comes first, so a class attribute, read afterwards, can replace it:
    // h2 with class "big" ends with the base style "h2.big".
    SetStyleByName(FRTFProps, par, name);
    par->ASet(ZqAT_ParIsOutline, name[1] - u'0');
    ReadNewParProps(par, tag);
  } else {
    par->ADel(ZqAT_ParIsOutline);
    ReadNewParProps(par, tag);
    // A number is applied only to plain paragraphs; a heading or control item inside an li does
    // not take it.
    if (FPendingListItem) ApplyListItem();
  }
  return par;
}

void TZqTextReaderXML::ApplyListItem() {
  TParagraph* par = FCurrentParagraph;
  // Cleared before the early returns, so one li numbers at most one paragraph. Later paragraphs of
  // the same item stay without a number.
  FPendingListItem = false;
  if (par == nullptr) return;
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return;
  if (FBullets) {
    // The bullet style is added on first use and then shared by all bullet items of this parse.
    // Numbered lists differ here: StartList adds a style for each of them.
    if (FBulletStyle == 0) {
      FBulletStyle = numbers->AddNumberStyle(
          zq_bullet, UnicodeString(1, ZqOutlineBulletDefault.BulletChar), u"",
          ZqOutlineBulletDefault.FontName, 360, 0, false, 0, 0);
    }
    par->ASet(ZqAT_NumberStyle, FBulletStyle);
    par->ASet(ZqAT_NumberLevel, 0);
  } else if (FListLevel >= 1 && FListLevel <= static_cast<int32_t>(FListStyles.size())) {
    par->ASet(ZqAT_NumberStyle, FListStyles[static_cast<size_t>(FListLevel - 1)]);
    par->ASet(ZqAT_NumberLevel, 0);
  }
}

TParagraph* TZqTextReaderXML::EnclosingOfType(TParagraph* par, TZqParagraphType type) const {
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p->ParagraphType() == type) return p;
  }
  return nullptr;
}

// Opens a numbered list one level deeper. Letter case matters in the type attribute, "A" and "a"
// being different number styles, and an unknown or missing type means plain numbers.
void TZqTextReaderXML::StartList(TZqXMLTag& tag) {
  ++FListLevel;
  FBullets = false;
  const UnicodeString type = Attr(tag, u"type");
  TZqNumberStyle kind = zq_1;
  if (type == u"A") {
    kind = zq_lg_a;
  } else if (type == u"a") {
    kind = zq_a;
  } else if (type == u"I") {
    kind = zq_lg_i;
  } else if (type == u"i") {
    kind = zq_i;
  } else if (type == u"bullet" || type == u"disk" || type == u"square") {
    kind = zq_bullet;
  } else if (type == u"circle") {
    kind = zq_circle;
  }
  int32_t style = 0;
  if (TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles()) {
    style = numbers->AddNumberStyle(kind, u"", u".", u"", 360, 0, false, 0, 0);
  }
  // Exactly one style is kept for each open level, so the last slot belongs to this list.
  // CloseElement shortens the vector again, and items that follow find the outer list's style.
  FListStyles.resize(static_cast<size_t>(FListLevel));
  FListStyles.back() = style;
}

void TZqTextReaderXML::StartTable(TZqXMLTag& tag) {
  if (FCurrentParagraph == nullptr && FPreviousPar != nullptr) SetCurrent(FPreviousPar);
  TParagraph* cur = FCurrentParagraph;
  if (cur != nullptr && cur->ParagraphType() == zqIsTableRow) {
    throw EXMLError("<table> not allowed in <tr>");
  }
  if (cur != nullptr && cur->ParagraphType() == zqIsTable) {
    // The tag being opened is not on the stack yet, so the search sees only outer elements. A cell
    // found first means a further table inside that cell; a table found first means this one
    // stands outside any cell. Finding neither means the earlier table has ended.
    for (auto it = FStack.rbegin(); it != FStack.rend(); ++it) {
      if (it->Name == u"td" || it->Name == u"th") break;
      if (it->Name == u"table") throw EXMLError("<table> not allowed in <table>");
    }
  }
  const bool child = cur != nullptr && (IsCell(cur) || cur->ParagraphType() == zqIsTextBoxPar);
  TParagraph* table = NewParagraph(child);
  if (table == nullptr) return;
  table->SetParagraphType(zqIsTable);
  ReadNewParProps(table, tag);
  if (tag.HasParam(u"id")) table->SetName(Attr(tag, u"id"));
  if (tag.HasParam(u"name")) table->ASetStringProp(ZqAT_PAR_NAME, Attr(tag, u"name"));
  if (tag.HasParam(u"caption")) table->ASetStringProp(ZqAT_PAR_COMMAND, Attr(tag, u"caption"));
  // Kept for the cells that follow: StartCell gives them default borders while this is set. Only
  // the exact value "1" counts.
  FTableBorder = Attr(tag, u"border") == u"1";
  ReadProps(table, tag);
  ReadBreaks(table, tag);
}

void TZqTextReaderXML::ReadProps(TParagraph* par, TZqCustomHTMLTag& tag) {
  if (par == nullptr || !tag.HasParam(u"props")) return;
  const UnicodeString props = Attr(tag, u"props");
  if (props.empty()) return;
  par->ASetZqSS(std::string_view(ZqTextToStyleString(props)), true, false, true);
  // The numbering travels as list elements, never in the attributes.
  par->ADel(ZqAT_NumberStyle);
  par->ADel(ZqAT_NumberLevel);
  // A negative box width from the input is removed, so the paragraph falls back to having no width
  // of its own.
  int32_t width = 0;
  if (par->AGet(ZqAT_BoxWidth, width) && width < 0) par->ADel(ZqAT_BoxWidth);
}

// Applies a page break and a section start. The section number in the tag is the document's own
// and is mapped through FSectionMap to the one assigned on creation, so the section tag must come
// before the paragraphs that refer to it; an unknown number is ignored.
void TZqTextReaderXML::ReadBreaks(TParagraph* par, TZqCustomHTMLTag& tag) {
  if (par == nullptr) return;
  if (!FOptNoPageBreaks && tag.HasParam(u"pagebreak") && Attr(tag, u"pagebreak") == u"1") {
    par->prop.Include(paprNewPage);
  }
  if (!tag.HasParam(u"section")) return;
  const int32_t id = tag.ParamValue(u"section", -1);
  for (const auto& [loaded, made] : FSectionMap) {
    if (loaded != id) continue;
    par->SetSectionStart(made);
    break;
  }
}

// Page properties go to the document header, or for a section to a new set of section properties.
// Nothing is read when the load options leave page information out; FSectionMap then stays empty
// and ReadBreaks finds no section.
void TZqTextReaderXML::ReadPageFormat(TZqXMLTag& tag, bool section) {
  if (FLoadBodyOnly || FOptNoPageInfo || (FLoadOptions & loIgnorePageSize) != 0) return;
  const AnsiString props = ZqTextToStyleString(Attr(tag, u"props"));
  if (!section) {
    FRTFDataCollection->Header().ASetZqSS(props);
    return;
  }
  const int32_t id = tag.ParamValue(u"id", -1);
  if (id <= 0) return;
  // The first definition of a section number counts; a repeated one is ignored and adds no second
  // set of properties.
  for (const auto& entry : FSectionMap) {
    if (entry.first == id) return;
  }
  // Only as many sections as a document could mean.
  if (FSectionMap.size() >= 10000) return;
  TZqRTFSectionProps* made = FRTFDataCollection->AddSectionProps();
  if (made == nullptr) return;
  made->ASetZqSS(props);
  FSectionMap.emplace_back(id, made->SectionID());
}

// Relies on the table being current, which holds after the table tag and again after each end of a
// row, because CloseElement steps from the row back to its parent.
void TZqTextReaderXML::StartRow(TZqXMLTag& tag) {
  TParagraph* table = FCurrentParagraph;
  if (table == nullptr || table->ParagraphType() != zqIsTable) {
    throw EXMLError("<tr> must be in <table>");
  }
  if (table->ChildPar() == nullptr) {
    AppendChildParagraph(0);
  } else {
    TParagraph* last = table->ChildPar();
    while (last->NextPar() != nullptr) last = last->NextPar();
    SetCurrent(last);
    AppendParagraph(0);
  }
  TParagraph* row = FCurrentParagraph;
  row->SetParagraphType(zqIsTableRow);
  ReadNewParProps(row, tag);
  ReadProps(row, tag);
  // FRowSection is 1 inside thead and 2 inside tfoot, set by OpeningTag and put back to 0 at the
  // section's end.
  if (FRowSection == 1) row->prop.Include(paprIsHeader);
  if (FRowSection == 2) row->prop.Include(paprIsFooter);
  if (SameText(Trim(Attr(tag, u"dir")), u"rtl")) row->prop.Include(paprRightToLeft);
}

// Appends a cell behind the existing ones of the current row and leaves it current, so text can
// follow directly without a paragraph element.
void TZqTextReaderXML::StartCell(TZqXMLTag& tag) {
  TParagraph* row = FCurrentParagraph;
  if (row == nullptr || row->ParagraphType() != zqIsTableRow) {
    throw EXMLError("<td> must be in <tr>");
  }
  if (row->ChildPar() == nullptr) {
    AppendChildParagraph(100);
  } else {
    TParagraph* last = row->ChildPar();
    while (last->NextPar() != nullptr) last = last->NextPar();
    SetCurrent(last);
    AppendParagraph(100);
  }
  TParagraph* cell = FCurrentParagraph;
  cell->prop.Include(paprIsTable);
  ReadNewParProps(cell, tag);
  // A cell with attributes of its own has the borders they say.
  if (!tag.HasParam(u"style") && !tag.HasParam(u"props") && FTableBorder) {
    cell->ASet(ZqAT_BorderFlags, 15);
  }
  ReadProps(cell, tag);
  // Blanks on both sides let whole words be matched: "col rowfirst" sets paprColMerge and
  // paprRowMergeFirst, while "colfirst" alone does not match " col ".
  const UnicodeString merge = u" " + Attr(tag, u"merge") + u" ";
  for (const auto& [flag, word] : {std::pair{paprColMerge, u" col "}, std::pair{paprColMergeFirst, u" colfirst "},
                                   std::pair{paprRowMerge, u" row "}, std::pair{paprRowMergeFirst, u" rowfirst "}}) {
    if (merge.find(word) != UnicodeString::npos) cell->prop.Include(flag);
  }
  // The general header style is used only where neither the class nor the properties have given
  // the cell a base style.
  if (tag.LowercaseName() == u"th" && cell->BaseStyleNr() == 0) {
    SetStyleByName(FRTFProps, cell, u"th");
  }
  ResetCharAttr();
}

// OpeningTag must push the element's entry before this call, as the last line marks that entry
// active. On an early return the mark stays off, and the end tag then does not try to leave a
// footnote that was never entered.
void TZqTextReaderXML::StartFootnote() {
  if (!TakesText(FCurrentParagraph)) return;
  const UnicodeString name = FRTFDataCollection->UniqueName(zqIsFootnote, u"FOOT_");
  // The reference goes into the body paragraph first; once SetWorkBlock has switched to the
  // footnote's block, appending would go there. Both share the unique name.
  TZqTextObj* ref = AppendTextObject(zqobjFootnote, name, false, false, u"");
  if (ref == nullptr) return;
  TZqRTFDataBlock* block = FRTFDataCollection->Append(zqIsFootnote, zqraOnAllPages, name);
  if (block == nullptr) return;
  // The whole reading position is put on a stack, so that EndFootnote can go on in the body
  // paragraph right after the reference. FPreviousPar is cleared so that the note's paragraphs do
  // not attach to the body.
  FFootSaved.push_back({FWorkRTFData, FCurrentParagraph, FPreviousPar, FParLevel});
  SetWorkBlock(block);
  FPreviousPar = nullptr;
  FStack.back().Active = true;
}

void TZqTextReaderXML::EndFootnote() {
  if (FFootSaved.empty()) return;
  // A copy, because the pop below destroys the entry. The fields are then set directly, as the
  // level was saved along with its paragraph and need not be counted again.
  const TFootSaved saved = FFootSaved.back();
  FFootSaved.pop_back();
  FWorkRTFData = saved.Block;
  FCurrentParagraph = saved.Current;
  FPreviousPar = saved.Previous;
  FParLevel = saved.Level;
}

// Applies font and size to the attributes for the text that follows. A value equal to the
// document's default is not written but put back to the starting attributes, so default text
// carries no explicit font or size. Without a default in the document, Arial and 11 count as such.
void TZqTextReaderXML::ReadText(TZqXMLTag& tag) {
  TZqOwnedCharAttrInterface* start = FStartAttr;
  auto defaultFont = [&]() {
    UnicodeString font;
    TZqOwnedCharAttrInterface* def = FRTFDataCollection->ANSITextAttr();
    if (def == nullptr || !def->GetFontName(font) || font.empty()) font = u"Arial";
    return font;
  };
  auto defaultSize = [&]() {
    float size = 0;
    TZqOwnedCharAttrInterface* def = FRTFDataCollection->ANSITextAttr();
    if (def == nullptr || !def->GetFontSize(size) || size <= 0) size = 11;
    return size;
  };
  auto restoreFont = [&]() {
    UnicodeString font;
    if (start != nullptr && start->GetFontName(font) && !font.empty()) {
      FAttrInterface->SetFontName(font);
    } else {
      FAttrInterface->DeleteValue(ZqAT_CharFont);
    }
  };
  auto restoreSize = [&]() {
    float size = 0;
    if (start != nullptr && start->GetFontSize(size) && size > 0) {
      FAttrInterface->SetFontSize(size);
    } else {
      FAttrInterface->DeleteValue(ZqAT_CharFontSize);
    }
  };
  UnicodeString font;
  bool hasFont = false;
  if (tag.HasParam(u"fontid")) {
    TZqXMLFontMap* map = ZqXMLFontMap();
    if (map == nullptr) throw EXMLError("Need FontMap!");
    const UnicodeString text = Attr(tag, u"fontid");
    int32_t id = -1;
    // Nine digits at most, 999999999, always fit the 32-bit number, so the conversion cannot
    // overflow.
    bool digits = !text.empty() && text.size() <= 9;
    for (char16_t ch : text) digits = digits && ch >= u'0' && ch <= u'9';
    if (digits) id = static_cast<int32_t>(std::stol(Utf8Encode(text)));
    // An empty number or one that begins with a minus sign leaves the current font alone. Other
    // text that is no number counts as given and ends up as Arial.
    if (!text.empty() && (text[0] != u'-')) {
      hasFont = true;
      // A number past the map's list stands for the default font.
      if (id < 0 || !map->NameOf(id, font)) font = u"Arial";
    }
  } else if (tag.HasParam(u"font")) {
    font = Attr(tag, u"font");
    hasFont = true;
  }
  if (hasFont) {
    if (font.empty() || font == defaultFont()) {
      restoreFont();
    } else {
      FAttrInterface->SetFontName(font);
    }
  }
  if (tag.HasParam(u"size")) {
    const std::string text = Utf8Encode(Trim(Attr(tag, u"size")));
    char* end = nullptr;
    const double value = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    // The whole text must be a finite number. For "12pt" the conversion stops at the p, so the tag
    // is refused with an exception, as are an empty value and infinity.
    if (text.empty() || end == nullptr || *end != 0 || !std::isfinite(value)) {
      throw EConvertError(u"'" + Utf8Decode(text) + u"' is not a valid floating point value");
    }
    // Sizes are held within 1 to 1638: 0.5 becomes 1 and 2000 becomes 1638. The comparison with
    // the default allows a small difference because the values are floating point.
    const float size = static_cast<float>(std::clamp(value, 1.0, 1638.0));
    if (std::fabs(size - defaultSize()) < 0.001f) {
      restoreSize();
    } else {
      FAttrInterface->SetFontSize(size);
    }
  }
}

void TZqTextReaderXML::ReadMeta(TZqXMLTag& tag) {
  const UnicodeString content = LowerCase(Attr(tag, u"content"));
  // Finds the character set within a content value: for "text/html; charset=utf-8" the seven
  // letters of the word and the equals sign are skipped, leaving "utf-8". The separate charset
  // attribute is asked only if content does not mention one.
  size_t at = content.find(u"charset");
  UnicodeString charset;
  if (at != UnicodeString::npos) {
    at += 7;
    while (at < content.size() && (content[at] == u' ' || content[at] == u'=')) ++at;
    charset = content.substr(at);
  } else if (tag.HasParam(u"charset")) {
    charset = LowerCase(Trim(Attr(tag, u"charset")));
  } else {
    return;
  }
  if (charset.starts_with(u"utf8") || charset.starts_with(u"utf-8")) {
    FNowUTF8 = true;
    return;
  }
  const std::string name = Utf8Encode(charset);
  static constexpr struct {
    const char* name;
    int32_t page;
  } kPages[] = {{"iso-8859-1", 1252}, {"iso-8859-2", 28592}, {"windows-1250", 1250},
                {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
                {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256},
                {"windows-1257", 1257}, {"windows-1258", 1258}, {"koi8-r", 20866},
                {"shift_jis", 932}, {"gb2312", 936}, {"big5", 950}, {"euc-kr", 949}};
  for (const auto& p : kPages) {
    if (name.starts_with(p.name)) {
      // Takes effect for the bytes read from here on, as Text looks at the code page for each
      // character. A name that is not in the table leaves the setting unchanged.
      FOptCodePage = p.page;
      HasOptCodePage = true;
      return;
    }
  }
}

// ========================================================= inline objects

TZqTextObj* TZqTextReaderXML::OpenInline(TZqXMLTag& tag, const UnicodeString& elementName) {
  // A null result leaves the stack entry without an object, and its end tag then has nothing to
  // close.
  if (!TakesText(FCurrentParagraph)) return nullptr;
  const std::u16string signature = Signature(tag);
  // An object the writer closed at the end of the previous paragraph and
  // opens again at the start of this one goes on.
  if (FReopen.Armed && FReopen.Par != FCurrentParagraph && FCurrentParagraph->CharCount == 0) {
    for (size_t i = 0; i < FReopen.Items.size(); ++i) {
      TReopenItem& item = FReopen.Items[i];
      if (item.Open.Name != elementName || item.Open.Signature != signature) continue;
      TParagraph* par = FReopen.Par;
      // Only objects at the very end of the earlier paragraph are searched. Removing the end mark
      // there makes the first start mark open again, so a link that runs over two paragraphs stays
      // one object with one start and one end.
      for (int32_t pos = par->CharCount - 1; pos >= 0 && par->IsCharObject(pos); --pos) {
        if (par->GetObjectRef(pos) != item.Closing) continue;
        par->DeleteChar(pos);
        FOpenObjects.push_back(item.Open);
        // The item lies in the vector that is shortened on the next line, so the object pointer is
        // taken out first.
        TZqTextObj* obj = item.Open.Obj;
        FReopen.Items.erase(FReopen.Items.begin() + static_cast<std::ptrdiff_t>(i));
        return obj;
      }
    }
  }
  TZqTextObj* obj = nullptr;
  // Both span and a come here with an empty element name, so the tag name tells them apart. For an
  // a, href decides before name: with both it is a hyperlink, with name alone a bookmark.
  if (elementName.empty() && tag.LowercaseName() == u"a") {
    const bool href = tag.HasParam(u"href");
    const bool named = tag.HasParam(u"name");
    const UnicodeString params = ItemList(tag, {u"name", u"href", u"class"});
    if (href) {
      obj = AppendTextObject(zqobjHyperlink, Attr(tag, u"title"), false, true, Attr(tag, u"href"));
    } else if (named) {
      obj = AppendTextObject(zqobjBookmark, Attr(tag, u"name"), false, true, u"");
    } else {
      obj = AppendTextObject(zqobjHyperlink, u"", false, true, u"");
    }
    if (obj == nullptr) return nullptr;
    obj->SetParams(params);
    for (int32_t i = 0; i < tag.ParamCount(); ++i) {
      const UnicodeString name = tag.ParamName(i);
      if (name == u"rel" || name == u"target" || name.starts_with(u"data-")) {
        obj->SetExtraProp(name, DecodeReferences(tag.ParamStringValue(i)));
      }
    }
  } else {
    obj = AppendTextObject(zqobjSPANStyle, elementName, false, true,
                           ItemList(tag, {u"style", u"class"}));
    if (obj == nullptr) return nullptr;
  }
  obj->SetStyleName(Attr(tag, u"class"));
  // Gives the start mark the number that the end mark later copies through SetTag, which is how
  // the two halves are paired. FOpenObjects remembers the object until its end tag comes.
  obj->NewTag();
  FOpenObjects.push_back({obj, elementName, signature});
  return obj;
}

void TZqTextReaderXML::CloseObject(TZqTextObj* opening) {
  auto it = std::find_if(FOpenObjects.begin(), FOpenObjects.end(),
                         [&](const TOpenObj& o) { return o.Obj == opening; });
  if (it == FOpenObjects.end()) return;
  // A copy, since erasing the entry invalidates the iterator, and the data is needed again for
  // FClosedInPar below.
  const TOpenObj open = *it;
  FOpenObjects.erase(it);
  TParagraph* saved = FCurrentParagraph;
  // The element may end after its paragraph has; no paragraph is current then, and the end mark
  // goes into the one closed last. The current paragraph is put back afterwards, so the detour
  // does not change where reading goes on.
  if (!TakesText(FCurrentParagraph)) SetCurrent(FPreviousPar);
  TZqTextObj* closing = nullptr;
  if (TakesText(FCurrentParagraph)) {
    closing = AppendTextObject(opening->ObjType(), opening->Name(), true, true, opening->Source());
  }
  TParagraph* host = FCurrentParagraph;
  if (saved != FCurrentParagraph) SetCurrent(saved);
  if (closing == nullptr) {
    // No paragraph can take the end: the object goes, rather than stay
    // open without one.
    TParagraph* par = opening->ParentPar();
    const int32_t pos = opening->ParentPosInPar();
    if (par != nullptr && pos >= 0 && pos < par->CharCount) par->DeleteChar(pos);
    return;
  }
  closing->SetTag(opening->Tag());
  closing->SetStyleName(opening->StyleName());
  // Noted for the end of the paragraph: CloseElement then checks whether this mark is still at the
  // very end, and if so lets the object continue in the next paragraph.
  FClosedInPar.push_back({closing, host, open});
}

void TZqTextReaderXML::OpenField(TZqXMLTag& tag, bool closed) {
  // Fields do not nest: a field still open ends where the next begins.
  if (FOpenMergeField != nullptr) CloseField(tag.LowercaseName());
  if (!TakesText(FCurrentParagraph)) return;
  // The name attribute wins over guid, even if it is empty, because only its presence is tested.
  const UnicodeString name = tag.HasParam(u"name") ? Attr(tag, u"name") : Attr(tag, u"guid");
  const UnicodeString source = Attr(tag, u"format");
  TZqTextObj* obj = AppendTextObject(zqobjMergeField, name, false, true, source);
  if (obj == nullptr) return;
  obj->NewTag();
  if (closed) {
    // A closed tag has no content to come, so start mark, text and end mark are written at once
    // and FOpenMergeField stays null. Without a text attribute the word "field" is shown.
    AppendWideString(Attr(tag, u"text", u"field"));
    TZqTextObj* end = AppendTextObject(zqobjMergeField, name, true, true, source);
    if (end != nullptr) end->SetTag(obj->Tag());
    return;
  }
  const UnicodeString text = Attr(tag, u"text");
  if (!text.empty()) AppendWideString(text);
  FOpenMergeField = obj;
}

void TZqTextReaderXML::CloseField(const UnicodeString& name) {
  TZqTextObj* open = FOpenMergeField;
  // Cleared before anything can return, so the same field is not closed twice. The end mark finds
  // its paragraph in the same way as in CloseObject.
  FOpenMergeField = nullptr;
  (void)name;
  if (open == nullptr) return;
  TParagraph* saved = FCurrentParagraph;
  if (!TakesText(FCurrentParagraph)) SetCurrent(FPreviousPar);
  TZqTextObj* end = nullptr;
  if (TakesText(FCurrentParagraph)) {
    end = AppendTextObject(zqobjMergeField, open->Name(), true, true, open->Source());
  }
  if (saved != FCurrentParagraph) SetCurrent(saved);
  if (end == nullptr) {
    TParagraph* par = open->ParentPar();
    const int32_t pos = open->ParentPosInPar();
    // No paragraph can take the end: the field goes rather than stay open.
    if (par != nullptr && pos >= 0 && pos < par->CharCount) par->DeleteChar(pos);
    return;
  }
  end->SetTag(open->Tag());
}

void TZqTextReaderXML::ReadImage(TZqXMLTag& tag) {
  if (!SameText(Attr(tag, u"class"), u"image") || FOptNoImages) return;
  if (!TakesText(FCurrentParagraph)) return;
  const UnicodeString src = Attr(tag, u"src");
  // Only names below the folder of the file are read; others are left
  // out, and a picture that is not there stays as its placeholder.
  const bool safe = !src.empty() && src.find(u"..") == UnicodeString::npos && src[0] != u'/' &&
                    src[0] != u'\\' && src.find(u':') == UnicodeString::npos;
  if (!safe) return;
  TZqTextObj* obj = AppendTextObject(zqobjImage, u"", false, false, src);
  if (obj == nullptr) return;
  bool loaded = false;
  // A picture that cannot be loaded must not stop the reading of the document, so the exception
  // counts as not loaded.
  try {
    loaded = FRTFDataCollection->RequestHTTPImage(this, FLoadPath, src, obj) &&
             obj->ObjRef() != nullptr;
  } catch (const Exception&) {
    loaded = false;
  }
  if (loaded) AddProcessedImage(obj);
  const int32_t res = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  auto twips = [&](const char16_t* name) {
    // Pixels become twips, 1440 to the inch: at 96 pixels per inch, 100 pixels give 100 * 1440 /
    // 96 = 1500. A missing or negative value gives -1, and the size is then not set; values are
    // capped at 100000 pixels.
    const int32_t px = std::clamp(tag.ParamValue(UnicodeString(name), -1), -1, 100000);
    return px < 0 ? -1 : static_cast<int32_t>(int64_t{px} * 1440 / res);
  };
  const int32_t w = twips(u"width");
  const int32_t h = twips(u"height");
  if (w >= 0) obj->SetWidth(w);
  if (h >= 0) obj->SetHeight(h);
  if (!loaded) ZqKeepMissingPicture(obj, src);
}

void TZqTextReaderXML::ReadAnnotation(TZqXMLTag& tag) {
  if (!TakesText(FCurrentParagraph)) return;
  TZqTextObj* obj = AppendTextObject(zqobjImage, Attr(tag, u"name"), false, false, u"");
  if (obj == nullptr) return;
  // Owned here until the hand-over at the end, so the annotation is freed if setting its caption
  // throws.
  auto ann = std::make_unique<TZqOAnnotation>(FRTFDataCollection);
  ann->SetCaption(Attr(tag, u"text"));
  obj->SetObjRef(ann.release());
}

// ========================================================= opening tags

void TZqTextReaderXML::OpeningTag(TZqXMLTag& tag) {
  const UnicodeString name = tag.LowercaseName();
  TStackEntry entry;
  entry.Name = name;
  if (FStack.size() >= kMaxDepth) {
    // Too deep to mean anything: a container of the text around it.
    entry.TextAllowed = TextAllowed();
    entry.Inert = true;
    FStack.push_back(std::move(entry));
    return;
  }
  bool text = true;
  if (name == u"thead" || name == u"tfoot" || name == u"tbody") {
    FRowSection = name == u"thead" ? 1 : name == u"tfoot" ? 2 : 0;
    text = false;
  } else if (name == u"text") {
    ReadText(tag);
  } else if (name == u"div" || name == u"p") {
    // The first p or div in a cell uses the cell's own paragraph. In a td holding two p elements,
    // the first reuses the cell; its end tag leaves the cell as FPreviousPar, and the second p
    // becomes a child of it.
    if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() == zqIsSTDPar &&
        (FPrevOpenTag == u"field" || FPrevOpenTag == u"td" || FPrevOpenTag == u"th")) {
      ResetCharAttr();
      entry.Par = FCurrentParagraph;
    } else {
      entry.Par = NewPar(name, tag);
    }
    ReadBreaks(entry.Par, tag);
  } else if (name == u"item" || IsHeading(name)) {
    entry.Par = NewPar(name, tag);
    ReadBreaks(entry.Par, tag);
  } else if (name == u"ctrl" || name == u"body" || name == u"html") {
    if (name == u"body") FSeenBody = true;
    text = false;
  } else if (IsHeadName(name)) {
    ++FHeadDepth;
    text = false;
  } else if (name == u"footnote") {
    // Pushed ahead of the common push at the end, because StartFootnote marks the top entry. Text
    // directly in the footnote element is refused; it needs a paragraph element inside.
    FStack.push_back(std::move(entry));
    FStack.back().TextAllowed = false;
    FPrevOpenTag = name;
    StartFootnote();
    return;
  } else if (name == u"table") {
    StartTable(tag);
    // Kept so that the end tag can return to this table, wherever reading stands by then.
    entry.Par = FCurrentParagraph;
    text = false;
  } else if (name == u"tr") {
    StartRow(tag);
    entry.Par = FCurrentParagraph;
    text = false;
  } else if (name == u"td" || name == u"th") {
    StartCell(tag);
    entry.Par = FCurrentParagraph;
  } else if (name == u"span" || name == u"a") {
    entry.Obj = OpenInline(tag, u"");
  } else if (name == u"ol") {
    StartList(tag);
    text = false;
  } else if (name == u"ul") {
    FBullets = true;
    text = false;
  } else if (name == u"li") {
    // The number waits for the next paragraph, as none may exist yet. A cell is already a
    // paragraph that takes text, so it gets the number at once.
    FPendingListItem = true;
    if (IsCell(FCurrentParagraph)) ApplyListItem();
  } else if (name == u"field" && TextAllowed()) {
    OpenField(tag, false);
    // Only the element that really opened a field may close it; after a failed start the end tag
    // does nothing.
    entry.Active = FOpenMergeField != nullptr;
  } else if (name == u"obj" && TextAllowed()) {
    if (TZqTextObj* obj = AppendTextObject(zqobjTextObject, Attr(tag, u"guid"), false, false,
                                           u"")) {
      obj->SetParams(Attr(tag, u"text"));
    }
  } else if (const TStyleTag* style = StyleTagOf(name)) {
    // Sets the bit in the mask and in the value together, which marks the style as defined and
    // switched on. CloseElement takes it out of both.
    const int32_t bit = ZqStyleBit(style->bit);
    FAttrInterface->SetCharStyles(bit, bit);
  } else {
    // Elements of no known name are kept as a style object under that name, not dropped.
    entry.Obj = OpenInline(tag, name);
  }
  entry.TextAllowed = text;
  FPrevOpenTag = name;
  FStack.push_back(std::move(entry));
}

// ========================================================= closing tags

void TZqTextReaderXML::ClosingTag(TZqXMLTag& tag) {
  const UnicodeString name = tag.LowercaseName();
  // index is one more than the position of the newest entry with this name. With html, body, p and
  // b open, an end tag for p gives 3; b ends first, then p, and two entries remain.
  size_t index = FStack.size();
  while (index > 0 && FStack[index - 1].Name != name) --index;
  // An end tag of no open element, "a" and "field" among them, is dropped.
  if (index == 0) return;
  // Elements left open inside this one end with it.
  while (FStack.size() >= index) {
    // Taken off the stack before it is closed, so that code run from CloseElement sees only the
    // elements still open.
    TStackEntry entry = std::move(FStack.back());
    FStack.pop_back();
    CloseElement(entry);
  }
}

void TZqTextReaderXML::CloseElement(TStackEntry& entry) {
  if (entry.Inert) return;
  const UnicodeString& name = entry.Name;
  if (name == u"thead" || name == u"tfoot" || name == u"tbody") {
    FRowSection = 0;
  } else if (name == u"text") {
    // Returns to the starting font and size, or removes the values if there were none, and does
    // not use any value of an enclosing element.
    UnicodeString font;
    if (FStartAttr != nullptr && FStartAttr->GetFontName(font) && !font.empty()) {
      FAttrInterface->SetFontName(font);
    } else {
      FAttrInterface->DeleteValue(ZqAT_CharFont);
    }
    float size = 0;
    if (FStartAttr != nullptr && FStartAttr->GetFontSize(size) && size > 0) {
      FAttrInterface->SetFontSize(size);
    } else {
      FAttrInterface->DeleteValue(ZqAT_CharFontSize);
    }
  } else if (name == u"p" || name == u"div" || name == u"item" || IsHeading(name)) {
    TParagraph* par = entry.Par != nullptr ? entry.Par : FCurrentParagraph;
    // Remembered as the place after which the next paragraph is appended, while no paragraph is
    // current. Blank text between two paragraphs is then ignored.
    if (par != nullptr) FPreviousPar = par;
    SetCurrent(nullptr);
    FPendingListItem = false;
    // Objects closed at the very end of the paragraph may go on in the
    // next one.
    FReopen = TReopen{};
    if (par != nullptr) {
      for (const TClosed& closed : FClosedInPar) {
        if (closed.Par != par) continue;
        bool trailing = false;
        // Walks back from the end over end marks only. With a link as the last thing in the
        // paragraph its mark is found and the link may go on; with a full stop after it the last
        // character is no object and the loop ends at once.
        for (int32_t pos = par->CharCount - 1; pos >= 0 && par->IsCharObject(pos); --pos) {
          TZqTextObj* obj = par->GetObjectRef(pos);
          if (obj == nullptr || !obj->IsEndTag()) break;
          if (obj == closed.Closing) {
            trailing = true;
            break;
          }
        }
        if (trailing) FReopen.Items.push_back({closed.Closing, closed.Open});
      }
      FReopen.Par = par;
      FReopen.Armed = !FReopen.Items.empty();
    }
    FClosedInPar.clear();
  } else if (name == u"ol") {
    if (FListLevel > 0) --FListLevel;
    FListStyles.resize(static_cast<size_t>(FListLevel));
  } else if (name == u"ul") {
    FBullets = false;
  } else if (name == u"table") {
    // The table becomes current again, so that what follows it is appended beside it and not
    // inside its last row.
    if (entry.Par != nullptr) SetCurrent(entry.Par);
  } else if (name == u"tr") {
    if (entry.Par != nullptr && entry.Par->ParentPar() != nullptr) SetCurrent(entry.Par->ParentPar());
  } else if (name == u"td" || name == u"th") {
    // Steps from the cell up to its row, where StartCell expects to be. FPreviousPar is cleared
    // because it may still point to a paragraph within the finished cell.
    if (entry.Par != nullptr && entry.Par->ParentPar() != nullptr) {
      SetCurrent(entry.Par->ParentPar());
      FPreviousPar = nullptr;
    }
  } else if (name == u"field") {
    if (entry.Active) CloseField(name);
  } else if (name == u"footnote") {
    if (entry.Active) EndFootnote();
  } else if (IsHeadName(name)) {
    if (FHeadDepth > 0) --FHeadDepth;
  } else if (const TStyleTag* style = StyleTagOf(name)) {
    const int32_t bit = ZqStyleBit(style->bit);
    int32_t mask = 0;
    int32_t on = 0;
    FAttrInterface->ReadValue(ZqAT_CharStyleMask, mask);
    FAttrInterface->ReadValue(ZqAT_CharStyleON, on);
    // Only this style is taken out, so closing b inside i leaves italic on. When no style is left,
    // both values are deleted, so the text carries no empty style entry.
    mask &= ~bit;
    on &= ~bit;
    if (mask == 0) {
      FAttrInterface->DeleteValue(ZqAT_CharStyleMask);
      FAttrInterface->DeleteValue(ZqAT_CharStyleON);
    } else {
      FAttrInterface->WriteValue(ZqAT_CharStyleMask, mask);
      FAttrInterface->WriteValue(ZqAT_CharStyleON, on);
    }
  } else if (entry.Obj != nullptr) {
    CloseObject(entry.Obj);
  }
}

// ========================================================= closed tags

void TZqTextReaderXML::ClosedTag(TZqXMLTag& tag) {
  // Closed tags have no content, so they neither go on the stack nor change FPrevOpenTag. The
  // first three groups are handled before the text check because they stand where text is refused,
  // in the head, the body or a row.
  const UnicodeString name = tag.LowercaseName();
  if (name == u"meta") {
    ReadMeta(tag);
    return;
  }
  if (name == u"pageformat" || name == u"section") {
    ReadPageFormat(tag, name == u"section");
    return;
  }
  if (name == u"td" || name == u"th") {
    StartCell(tag);
    TParagraph* cell = FCurrentParagraph;
    // An empty cell has no end tag to leave it, so the row is made current again here for the next
    // cell.
    if (cell != nullptr && cell->ParentPar() != nullptr) SetCurrent(cell->ParentPar());
    return;
  }
  if (!TextAllowed() || InHead()) return;
  if (name == u"br") {
    if (TakesText(FCurrentParagraph)) {
      // A line break is a line feed within the paragraph. It is appended directly, since Text
      // would turn it into a space, and it also ends the chance to continue an object from the
      // previous paragraph.
      AppendWideChar(10);
      FReopen = TReopen{};
    }
  } else if (name == u"symbol") {
    AppendTextObject(zqobjTextObject, u"SYMBOL", false, false, Attr(tag, u"name"));
  } else if (name == u"ann") {
    ReadAnnotation(tag);
  } else if (name == u"hzline") {
    if (TakesText(FCurrentParagraph)) {
      AppendTextObject(zqobjHorizontalLine, Attr(tag, u"name"), false, false, u"");
    }
  } else if (name == u"obj") {
    if (TakesText(FCurrentParagraph)) {
      if (TZqTextObj* obj = AppendTextObject(zqobjTextObject, Attr(tag, u"guid"), false, false,
                                             u"")) {
        obj->SetParams(Attr(tag, u"text"));
      }
    }
  } else if (name == u"field") {
    OpenField(tag, true);
  } else if (name == u"object") {
    ReadImage(tag);
  }
}
