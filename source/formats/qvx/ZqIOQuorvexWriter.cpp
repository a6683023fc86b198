// The writer of the tagged format: file header (page formats, default font,
// sections, variables, number styles, style sheet), blocks as elements,
// paragraphs as nested tags, runs as numbered definitions, objects with
// their data as Base64 text.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/formats/qvx/ZqIOQuorvex.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFReportHooks.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

// Writes a document as tagged text by filling in the steps of the base writer's walk: header, then
// blocks, paragraphs, characters and objects. Style and run definitions are elements of their own,
// written the first time something refers to them, so a method fetches the number before it opens
// the tag that uses it. FStyleNumbers and FRunNumbers remember what is already defined.
// FBasisNumberIDGroup, found while the number styles are written, changes how later style strings
// name their numbering. FOpenObjects holds paired objects whose end is still due, and is emptied
// before an element closes.
const char16_t* const ZqQuorvexParTagNames[] = {
    u"div",   u"p",      u"li",     u"code",   u"tag",    u"com",    u"table",
    u"tr",    u"alevel", u"blevel", u"clevel", u"group",  u"header", u"data",
    u"footer", u"ol",    u"parbox", u"trgrop", u"template"};
// ParTagName uses the numeric value of the paragraph type as the index into this list, so the
// order of the names must follow TZqParagraphType. A type outside the list is written as "div".
const int32_t ZqQuorvexParTagCount =
    static_cast<int32_t>(sizeof(ZqQuorvexParTagNames) / sizeof(ZqQuorvexParTagNames[0]));

// Maps paragraph flags to the bits of the "mode" number. The bits are spelled out here, so the
// file does not depend on the values of the flags themselves. A paragraph with paprColMerge and
// paprIsHeader is written as mode=10, from 2 + 8.
const TZqQuorvexModeBit ZqQuorvexModeBits[] = {
    {1, paprIsPositioned},   {2, paprColMerge},         {4, paprRowMerge},
    {8, paprIsHeader},       {16, paprIsFooter},        {32, paprReadFromHTML},
    {64, paprNewPage},       {128, paprPagenrRestart},  {256, paprInActive},
    {512, paprIsCollapsed},  {1024, paprRightToLeft},   {2048, paprNewColumn},
    {4096, paprHidden},      {8192, paprGridTable},     {16384, paprGridDataRow},
    {32768, paprGridDataRowNeedData}, {65536, paprIsCellLabel},
    // The first cells of merges, without which a merge reads back as a
    // merge into nothing.
    {131072, paprColMergeFirst},       {262144, paprRowMergeFirst}};
const int32_t ZqQuorvexModeBitCount =
    static_cast<int32_t>(sizeof(ZqQuorvexModeBits) / sizeof(ZqQuorvexModeBits[0]));

namespace {

// WriteElementStart indexes this list directly with the kind of the block, so the order has to
// follow TZqPagePropertyKind.
const char* const kKindNames[] = {"Body",       "Header",  "Footer",       "Unused",
                                  "LoadedBody", "Deleted", "OwnerSelected"};
// Indexed by the range of the block. WriteElementStart compares the range with
// ZqPagePropertyRangeCount first and writes "Ignored" beyond it, so the list needs an entry for
// every value below that count.
const char* const kRangeNames[] = {"OnAllPages",  "OnOddPages",  "OnEvenPages",
                                   "OnFirstPage", "OnLastPage",  "NotOnFirstAndLastPages",
                                   "NotOnLastPage", "Named",     "Ignored",
                                   "NotOnFirstPage"};


// Paragraphs of these types enclose others, so their end tag has to wait for the end of the level:
// WriteParagraphEnd skips them and WriteLevelEnd writes it.
bool IsLevelType(TZqParagraphType type) {
  return type == zqIsXMLTopLevel || type == zqIsXMLSubLevel || type == zqIsReportGroup ||
         type == zqIsTextBoxPar;
}

// Cuts each UTF-16 unit down to one byte, which is right for plain ASCII only. It is meant for the
// fixed tag names that ParTagName returns, not for text of the document.
std::string Ascii(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

}  // namespace

// FCharAttr is one reusable reader of character attributes, which RunNumber points at a different
// index for every new run. A negative FBasisNumberIDGroup means that no numbering group has been
// met yet.
TQUORVEXWriter::TQUORVEXWriter(TZqRTFDataCollectionBase* Owner)
    : TZqCustomTextWriter(Owner), FCharAttr(std::make_unique<TZqStoredCharAttrInterface>(Owner)) {
  FDontSeparateTables = true;
  FSupportTableTemplate = true;
  FBasisNumberIDGroup = -1;
}

TQUORVEXWriter::~TQUORVEXWriter() = default;

bool TQUORVEXWriter::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"QUORVEX") || SameText(Name, u"QVX") ||
         SameText(Name, ClassNameOfClass());
}

void TQUORVEXWriter::SetOptions(const UnicodeString& optstr) {
  const UnicodeString text = PreparedOptions(optstr);
  // The search includes the dash and the closing comma, so an option counts only as a whole word
  // and not as the beginning of a longer one.
  FOptAppreviated = text.find(u"-abbreviated,") != UnicodeString::npos;
  FOptNoSectionData = text.find(u"-nosectiondata,") != UnicodeString::npos;
  // With empty options this setting keeps its former value, while the two above become false.
  if (!text.empty()) FOptAllNumberstyles = text.find(u"-allnumberstyles,") != UnicodeString::npos;
  TZqCustomTextWriter::SetOptions(optstr);
}

// ============================================================== parameters

bool TQUORVEXWriter::WriteNumberParam(std::string_view name, int32_t value) {
  // Every parameter brings its own leading space, so callers write the tag name without one behind
  // it. The chain stops at the first write that fails.
  return WriteString(" ") && WriteString(name) && WriteString("=") && WriteInteger(value);
}

bool TQUORVEXWriter::WriteTextParam(std::string_view name, const UnicodeString& text) {
  return WriteString(" ") && WriteString(name) && WriteString("=\"") && WriteEscaped(text) &&
         WriteString("\"");
}

bool TQUORVEXWriter::WriteRawParam(std::string_view name, const UnicodeString& text) {
  // The value is taken as it stands up to its closing quote: a text with a
  // double quote goes between single quotes, so the quote cannot end it.
  // Characters outside the plain range and "&" are numeric references, so
  // the value is the same whatever encoding the reader assumes.
  char quote = '"';
  UnicodeString value = text;
  if (value.find(u'"') != UnicodeString::npos) {
    if (value.find(u'\'') == UnicodeString::npos) {
      quote = '\'';
    } else {
      // The text holds both kinds of quotes, so neither can enclose it unchanged. Its double
      // quotes become single ones and the value stays between double quotes: a"b'c is written as
      // "a'b'c".
      std::replace(value.begin(), value.end(), u'"', u'\'');
    }
  }
  std::string out;
  out.reserve(value.size() + 8);
  for (size_t i = 0; i < value.size(); ++i) {
    uint32_t c = value[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
        value[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point, and the extra step of i skips the second half.
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as &#128512;.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(value[i + 1]) - 0xDC00);
      ++i;
    }
    if (c == '&' || c < 32 || c > 126) {
      out += "&#" + std::to_string(c) + ";";
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  const char q[2] = {quote, 0};
  return WriteString(" ") && WriteString(name) && WriteString("=") && WriteString(q) &&
         WriteString(std::string_view(out)) && WriteString(q);
}

bool TQUORVEXWriter::WriteBracketParam(std::string_view name, const AnsiString& styleString) {
  // Decoded first, so that characters of the string pass as characters
  // (entities or UTF-8 with "-utf8,"), never as single bytes.
  return WriteString(" ") && WriteString(name) && WriteString("=[[") &&
         WriteEscaped(ZqStyleStringToText(std::string_view(styleString))) && WriteString("]]");
}

// Changes the reference in the store that is passed in, which is the document's own style or
// paragraph, and leaves it changed. It must run before StoreString, which reads that reference.
// References of zero or less, and those without a matching style, stay as they are.
void TQUORVEXWriter::NormaliseNumberReference(TZqTextStyle* store) {
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  int32_t reference = 0;
  if (numbers == nullptr || !store->AGet(ZqAT_NumberStyle, reference) || reference <= 0) return;
  // A reference to an outline group's style is written as the style that
  // numbers the group's first level.
  const TZqRTFNumberingStyle* found = numbers->FindNumberStyle(reference, 0);
  if (found != nullptr && found->Number() != reference) {
    store->ASet(ZqAT_NumberStyle, found->Number());
  }
}

// Returns the style string, but may also write a parameter, so it has to be called while a tag is
// open and before the string itself is written. Once a numbering group is known, the real
// reference goes out as NSTY and the string names the group's basis instead. With basis 3 and
// reference 5 the output has NSTY=5, the string carries 3, and the store ends with 5 again.
AnsiString TQUORVEXWriter::StoreString(TZqTextStyle* store, bool names) {
  int32_t reference = 0;
  const bool swap = FBasisNumberIDGroup > 0 && store->AGet(ZqAT_NumberStyle, reference) &&
                    reference > 0;
  if (swap) {
    WriteNumberParam("NSTY", reference);
    store->ASet(ZqAT_NumberStyle, FBasisNumberIDGroup);
  }
  AnsiString text = store->AGetZqSS(names, true, true, false, FOptAppreviated);
  if (swap) store->ASet(ZqAT_NumberStyle, reference);
  return text;
}

// ================================================================== header

bool TQUORVEXWriter::WriteHeader() {
  // The basis of an earlier document must not reach this one. WriteNumberStyles sets it anew, and
  // if that step is skipped it stays at -1 and StoreString writes no NSTY.
  FBasisNumberIDGroup = -1;
  FOpenObjects.clear();
  if (!WriteString("<!Quorvex_Format V=800/>\r\n")) return false;
  if (!FOptNoPageInfo && (FStoreOptions & soNoPageFormatInRTF) == 0) {
    WriteString("<GlobalPageFormat");
    WriteRawParam("zqcss", ZqStyleStringToText(std::string_view(FRTFDataCollection->Header().AGetZqSS())));
    WriteString("/>");
  }
  if (!FOptNoDefaultFont) {
    TZqOwnedCharAttrInterface* attr = FRTFDataCollection->ANSITextAttr();
    AnsiString font = attr != nullptr ? attr->AGetZqSS(false, false) : AnsiString();
    int32_t value = 0;
    // The font name and size are added only where the collection's attributes lack them, so the
    // reader finds both in any case. The size is stored in hundredths and rounded: 10.5 would
    // become 1050.
    if (attr == nullptr || !attr->ReadValue(ZqAT_CharFont, value)) {
      font += "CharFont:'" + std::string(ZqTextToStyleString(ZqDefaultFontName)) + "';";
    }
    if (attr == nullptr || !attr->ReadValue(ZqAT_CharFontSize, value)) {
      font += "CharFontSize:" + std::to_string(std::lround(ZqDefaultFontSize * 100)) + ";";
    }
    WriteString("<StandardFont");
    WriteRawParam("zqcss", ZqStyleStringToText(std::string_view(font)));
    WriteString("/>");
  }
  // The id written here is the section number that paragraphs starting a section repeat in their
  // "section" parameter, which is how the two are matched.
  if ((FStoreOptions & soNoPageFormatInRTF) == 0 && !FOptNoSectionData && !FOptNoPageInfo) {
    for (int32_t i = 0; i < FRTFDataCollection->SectionPropertyCount(); ++i) {
      TZqRTFSectionProps* section = FRTFDataCollection->GetSectionProperty(i);
      if (section == nullptr) continue;
      WriteString("\r\n<SectionPageFormat");
      WriteNumberParam("id", section->SectionID());
      WriteRawParam("zqcss", ZqStyleStringToText(std::string_view(section->AGetZqSS())));
      WriteString("/>");
    }
  }
  WriteVariables();
  // Number styles must come before the style sheet: they set FBasisNumberIDGroup, and WriteStyle
  // depends on it through StoreString.
  if (!FOptNoNumStyles && !FOptBaseText) WriteNumberStyles();
  if (!FOptNoStyles && !FOptBaseText) WriteStyleSheet();
  return true;
}

void TQUORVEXWriter::WriteVariables() {
  TZqRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables();
  if (vars == nullptr || vars->Count() == 0 || FOptNoVariables ||
      (FStoreOptions & soNoRTFVariables) != 0) {
    return;
  }
  // Variables belong to the whole document, so they are written with the body and left out when a
  // text box or another single block is saved.
  if (FRTFData == nullptr || FRTFData->Kind() != zqIsBody) return;
  WriteString("\r\n<variables>");
  for (int32_t i = 0; i < vars->Count(); ++i) {
    TZqRTFExtraDataItem* item = vars->GetItem(i);
    WriteString("\r\n<variable");
    WriteTextParam("name", item->Name());
    if (item->Mode() != zqxText) {
      WriteTextParam("data", u"binary");
      WriteString(">\r\n<!--");
      // Rewound so that the encoding starts with the first byte, wherever the last user of the
      // stream left it.
      item->data().SetPosition(0);
      WriteBase64Encoded(item->data());
      WriteString("--></variable>");
    } else {
      WriteTextParam("data", u"ansi");
      WriteTextParam("text", item->text());
      WriteString("/>");
    }
  }
  WriteString("</variables>");
}

void TQUORVEXWriter::WriteNumberStyles() {
  WriteString("\r\n<numberstyles>");
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  for (int32_t i = 0; numbers != nullptr && i < numbers->Count(); ++i) {
    TZqRTFNumberingStyle* style = numbers->Items(i);
    if (style == nullptr) continue;
    WriteString("<nstyle");
    // An abstract style has no id that text could refer to: it is written with id=-1, and its
    // number travels in "nid".
    if (style->IsAbstract()) {
      WriteNumberParam("id", -1);
      WriteString(" abstract=1");
      WriteNumberParam("nid", style->Number());
    } else {
      WriteNumberParam("id", style->Number());
    }
    // "group" merely says that the style belongs to a group. A group number above 1 is added as
    // "ngroup", so group 3 is written as group=1 with ngroup=3.
    if (style->Group() == 1) {
      WriteNumberParam("group", 1);
    } else if (style->Group() > 1) {
      WriteNumberParam("group", 1);
      WriteString(" ");
      WriteNumberParam("ngroup", style->Group());
    }
    if (style->LevelInGroup() != 0) WriteNumberParam("level", style->LevelInGroup());
    if (!style->Name().empty()) WriteTextParam("name", style->Name());
    TZqTextStyle* store = style->GetTextStyle();
    WriteBracketParam("zqsty", store != nullptr ? store->AGetZqSS(false, true, true, false, false)
                                                : AnsiString());
    WriteString("/>\r\n");
    // The first style that has both a positive group and a positive number becomes the basis.
    // Later ones do not replace it, so the references in one document share the same basis.
    if (FBasisNumberIDGroup < 0 && style->Group() > 0 && style->Number() > 0) {
      FBasisNumberIDGroup = style->Number();
    }
  }
  WriteString("</numberstyles>");
}

void TQUORVEXWriter::WriteStyleSheet() {
  WriteString("\r\n<stylesheet>");
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  // The order is that of the collection, except that a style's base is pulled in front of it. When
  // the loop reaches such a base, WriteStyle finds its number and writes nothing.
  for (int32_t i = 0; styles != nullptr && i < styles->Count(); ++i) WriteStyle(styles->Items(i));
  WriteString("</stylesheet>");
}

// Returns the number under which the style is defined in the output, writing the definition on the
// first call. Zero means there is nothing to refer to, and callers then leave out the "base"
// parameter.
int32_t TQUORVEXWriter::WriteStyle(TZqRTFStyleElement* style, int32_t depth) {
  if (style == nullptr) return 0;
  if (auto it = FStyleNumbers.find(style); it != FStyleNumbers.end()) return it->second;
  TZqTextStyle* store = style->GetTextStyle();
  if (store == nullptr) return 0;
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  int32_t base = 0;
  const int32_t baseNr = store->BaseStyleNr();
  // A base is written first; a chain of bases that loops ends at the style
  // seen a second time.
  if (baseNr != 0 && baseNr != style->StyleID() && styles != nullptr && depth < 64) {
    // The zero marks the style as being in progress. If A is based on B and B on A, then A is
    // marked, B asks for A and gets 0, B is written as number 1 without a base, and A follows as
    // number 2 with base=1.
    FStyleNumbers[style] = 0;
    base = WriteStyle(styles->GetStyle(baseNr), depth + 1);
    FStyleNumbers.erase(style);
  }
  // The number is taken after the base has been written, so a base has a lower number than the
  // styles built on it and a reader meets it first.
  const int32_t nr = ++FSavedStyles;
  FStyleNumbers[style] = nr;
  NormaliseNumberReference(store);
  WriteString("<pstyle");
  if (!style->Name().empty()) WriteTextParam("name", style->Name());
  WriteNumberParam("nr", nr);
  if (base > 0) WriteNumberParam("base", base);
  if (style->IsDefault()) WriteString(" default=1");
  if (!style->NextStyleName().empty()) WriteTextParam("next", style->NextStyleName());
  // The base travels as its number, so the string carries no names.
  const int32_t keptBase = store->BaseStyleNr();
  // The base is taken out of the document's own style just for building the string, so it has to
  // be put back on the normal path and on an exception alike.
  if (keptBase != 0) store->ASetBaseStyle(0);
  AnsiString text;
  try {
    text = StoreString(store, false);
  } catch (...) {
    if (keptBase != 0) store->ASetBaseStyle(keptBase);
    throw;
  }
  if (keptBase != 0) store->ASetBaseStyle(keptBase);
  WriteBracketParam(FOptAppreviated ? "wsty" : "zqsty", text);
  WriteString("/>\r\n");
  return nr;
}

// Turns an attribute index into the number of a run definition, counted from 1 in order of first
// use. The first call for an index writes a whole "<cs" element, so it must not happen while
// another tag is open.
int32_t TQUORVEXWriter::RunNumber(int32_t CharAttrIndex) {
  if (auto it = FRunNumbers.find(CharAttrIndex); it != FRunNumbers.end()) return it->second;
  FCharAttr->SetCharAttr(static_cast<uint32_t>(CharAttrIndex));
  int32_t base = 0;
  int32_t sheet = 0;
  if (FCharAttr->ReadValue(ZqAT_CharStyleSheet, sheet) && sheet > 0 && FRTFProps->ParStyles()) {
    base = WriteStyle(FRTFProps->ParStyles()->GetStyle(sheet));
    // Selects the index again, so that what follows reads the attributes of this run whatever the
    // writing of the style has done.
    FCharAttr->SetCharAttr(static_cast<uint32_t>(CharAttrIndex));
  }
  FSavedCharStyles.push_back(CharAttrIndex);
  const auto nr = static_cast<int32_t>(FSavedCharStyles.size());
  FRunNumbers[CharAttrIndex] = nr;
  WriteString("<cs");
  WriteNumberParam("nr", nr);
  if (base > 0) WriteNumberParam("base", base);
  // The protection bit is taken out of the value and out of the mask. Each is written back only if
  // it was present, so no new attribute appears in the run.
  if (FOptNoafsProtected) {
    const int32_t bit = ZqStyleBit(afsProtected);
    int32_t on = 0;
    int32_t mask = 0;
    if (FCharAttr->ReadValue(ZqAT_CharStyleON, on)) FCharAttr->WriteValue(ZqAT_CharStyleON, on & ~bit);
    if (FCharAttr->ReadValue(ZqAT_CharStyleMask, mask)) {
      FCharAttr->WriteValue(ZqAT_CharStyleMask, mask & ~bit);
    }
  }
  const AnsiString text = FCharAttr->AGetZqSSNoCharSheets(FOptAppreviated);
  // A run without attributes of its own still gets its definition, just without a string, because
  // the number has been handed out and text will refer to it.
  if (!text.empty()) WriteBracketParam(FOptAppreviated ? "wsty" : "zqsty", text);
  WriteString("/>");
  return nr;
}

// ================================================================= blocks

bool TQUORVEXWriter::WriteElementStart(TZqRTFDataBlock* Block) {
  // A block other than the body (a text box, a stored block) is written
  // alone: the body and the other blocks are no part of it, and the body
  // may hold the object that is being saved.
  if (!FWrittenElements.empty() && FWrittenElements.front() != nullptr &&
      FWrittenElements.front()->Kind() != zqIsBody) {
    return false;
  }
  const TZqPagePropertyKind kind = Block->Kind();
  // Footnote blocks are not elements of their own: WriteFootnote puts their text inside the
  // paragraph that holds the note.
  if (kind == zqIsFootnote || kind == zqIsLoadedBody || kind == zqIsDeleted) return false;
  if (kind == zqIsOwnerSelected && Block->Range() == zqraNamed) return false;
  if (FOptOnlyBody && kind != zqIsBody) return false;
  WriteString("<element");
  if (Block->UsedForSectionID() != 0) WriteNumberParam("section", Block->UsedForSectionID());
  if (!Block->Name().empty()) WriteTextParam("name", Block->Name());
  if (Block->Readonly()) WriteString(" readonly=1");
  WriteString(" kind=\"");
  WriteString(kKindNames[kind]);
  WriteString("\" Range=\"");
  WriteString(Block->Range() < ZqPagePropertyRangeCount ? kRangeNames[Block->Range()] : "Ignored");
  WriteString("\">\r\n");
  return true;
}

// Ends the pairs that are still open, the last opened first: after tags 5 and 7 it writes the end
// of 7, then of 5. A failed write does not stop the loop but is kept in the result. The list is
// emptied, so a second call writes nothing.
bool TQUORVEXWriter::WriteCloseOpenObjects() {
  bool ok = true;
  for (auto it = FOpenObjects.rbegin(); it != FOpenObjects.rend(); ++it) {
    ok = WriteString("<END") && WriteNumberParam("Tag", static_cast<int32_t>((*it)->Tag())) &&
         WriteString("/>") && ok;
  }
  FOpenObjects.clear();
  return ok;
}

bool TQUORVEXWriter::WriteElementEnd(TZqRTFDataBlock*) {
  // The open pairs must end before the element does, so that no pair reaches from one block into
  // the next.
  const bool closed = WriteCloseOpenObjects();
  return WriteString("</element>\r\n") && closed;
}

bool TQUORVEXWriter::WriteFooter() {
  const bool closed = WriteCloseOpenObjects();
  // A selection of the body that starts a section carries the section's
  // own headers and footers: pasted, the section comes with them.
  if (WriteOnlySelection && !Fwriteheaderfooter && FRTFData != nullptr &&
      FRTFData->Kind() == zqIsBody && par_s != nullptr) {
    std::vector<int32_t> sections;
    for (TParagraph* p = par_s; p != nullptr; p = p->Next()) {
      if (p->prop.Contains(paprNewSection) && p->SectionID > 0) sections.push_back(p->SectionID);
      // Tested after the section has been noted, so the last paragraph of the selection counts
      // too. Without par_e the loop runs to the end of the chain.
      if (p == par_e) break;
    }
    for (int32_t section : sections) WriteElements(section);
  }
  return TZqCustomTextWriter::WriteFooter() && closed;
}

// ============================================================= paragraphs

const char16_t* TQUORVEXWriter::ParTagName(TParagraph* par, TZqParagraphType type) const {
  if (type == zqIsTableTemplateList) return u"template";
  // Cells are recognised by their flag and not by their type, so this test comes before the lookup
  // in the list. Tables and rows are excluded, because they keep their own names even when they
  // carry the flag.
  if (par->prop.Contains(paprIsTable) && type != zqIsTable && type != zqIsTableRow) {
    if ((FStoreOptions & soWriteCellsAsParagraphs) != 0) return u"div";
    return par->prop.Contains(paprIsHeader) ? u"th" : u"td";
  }
  const auto index = static_cast<int32_t>(type);
  return index >= 0 && index < ZqQuorvexParTagCount ? ZqQuorvexParTagNames[index] : u"div";
}

bool TQUORVEXWriter::WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                                         TZqTextStyle*) {
  // Forgets the current run, so that the first characters of the paragraph name theirs again
  // instead of relying on the paragraph before.
  last_charattr_index = -1;
  if (ParagraphType == zqIsTableTemplateList) return WriteString("<template>");
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  const int32_t baseNr = par->BaseStyleNr();
  TZqRTFStyleElement* baseStyle =
      baseNr != 0 && styles != nullptr ? styles->GetStyle(baseNr) : nullptr;
  int32_t base = 0;
  // The style and the run may each write a complete definition, so both numbers are fetched before
  // the "<" of the paragraph goes out. Done later, the definition would land inside the
  // paragraph's tag.
  if (!FOptNoStyles && !FOptBaseText && baseStyle != nullptr) base = WriteStyle(baseStyle);
  int32_t run = 0;
  // The lower 24 bits hold the attribute index, and zero there means the paragraph has no run of
  // its own.
  if ((par->LoadedCharAttr() & 0xFFFFFF) != 0) {
    run = RunNumber(static_cast<int32_t>(par->LoadedCharAttr() & 0xFFFFFF));
  }
  bool ok = WriteString("<") && WriteString(Ascii(ParTagName(par, ParagraphType)));
  if (run > 0) WriteNumberParam("cs", run);
  int32_t mode = 0;
  for (const TZqQuorvexModeBit& m : std::span(ZqQuorvexModeBits, static_cast<size_t>(ZqQuorvexModeBitCount))) {
    if (m.flag == paprNewPage && FOptNoPageBreaks) continue;
    if (par->prop.Contains(m.flag)) mode |= m.bit;
  }
  if (mode != 0) WriteNumberParam("mode", mode);
  if (par->prop.Contains(paprNewSection) && par->SectionID != 0) {
    WriteNumberParam("section", par->SectionID);
  }
  if (!par->Name().empty()) WriteTextParam("name", par->Name());
  // With FOptBaseText no style sheet is written, so a number would point at nothing and the style
  // is given by its name instead.
  if (FOptBaseText && baseStyle != nullptr) {
    WriteRawParam("class", baseStyle->Name());
  } else if (base > 0) {
    WriteNumberParam("base", base);
  }
  NormaliseNumberReference(par);
  // The band object holds the current values, while the string is built from the paragraph's
  // properties. They are brought up to date first, and only where they differ, so an unchanged
  // paragraph is not touched.
  if (ParagraphType >= zqIsReportGroup && ParagraphType <= zqIsReportFooterBand) {
    if (TCustomParagraphObj* band = ZqGetParBand(par)) {
      const UnicodeString text = band->AsString();
      UnicodeString stored;
      if (!par->AGetStringProp(ZqAT_BANDPAR_STR, stored) || stored != text) {
        par->ASetStringProp(ZqAT_BANDPAR_STR, text);
      }
      // The band's variables go with it in their own attribute.
      const UnicodeString variables = band->ExtraAsString();
      if (variables.empty()) {
        par->ADel(ZqAT_BANDPAR_2);
      } else if (!par->AGetStringProp(ZqAT_BANDPAR_2, stored) || stored != variables) {
        par->ASetStringProp(ZqAT_BANDPAR_2, variables);
      }
    }
  }
  // The base travels as its number, so the string carries no names.
  const AnsiString text = StoreString(par, false);
  if (!text.empty()) WriteBracketParam(FOptAppreviated ? "wsty" : "zqsty", text);
  return WriteString(">") && ok;
}

bool TQUORVEXWriter::WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool) {
  // The counterpart of the test in WriteLevelEnd: for a given type one of the two methods writes
  // the end tag and the other does nothing, so it appears once.
  if (IsLevelType(ParagraphType)) return true;
  return WriteString("</") && WriteString(Ascii(ParTagName(par, ParagraphType))) &&
         WriteString(">\r\n");
}

bool TQUORVEXWriter::WriteLevelEnd(TParagraph* par) {
  const TZqParagraphType type = par->ParagraphType();
  if (!IsLevelType(type)) return true;
  return WriteString("</") && WriteString(Ascii(ParTagName(par, type))) && WriteString(">\r\n");
}

bool TQUORVEXWriter::UpdateCharAttr(int32_t CharAttrIndex) {
  // Fetched before "<c" is written, because a run used for the first time puts its "<cs"
  // definition into the output here.
  const int32_t nr = RunNumber(CharAttrIndex);
  return WriteString("<c") && WriteNumberParam("nr", nr) && WriteString("/>");
}

bool TQUORVEXWriter::WriteHyphen() { return WriteString("<hy/>"); }

// There is no one-byte form, so with UTF-8 the code must be above 127, which the callers see to.
// U+20AC becomes the bytes E2 82 AC, or &#8364; without UTF-8.
bool TQUORVEXWriter::WriteCodePoint(uint32_t code) {
  if (!FOptUTF8) {
    return WriteString(std::string_view("&#")) && WriteInteger(static_cast<int32_t>(code)) &&
           WriteString(';');
  }
  char bytes[4];
  int n = 0;
  if (code < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
  } else if (code < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (code >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
  return WriteString(std::string_view(bytes, static_cast<size_t>(n)));
}

// Characters arrive one at a time, so the first half of a pair is kept in FHighSurrogate and the
// call reports success without writing. The next call joins the two.
bool TQUORVEXWriter::WriteChar(char16_t aChar) {
  // A character beyond the basic plane is one reference (or one UTF-8
  // sequence), never two references to halves, which read back as nothing.
  if (FHighSurrogate != 0) {
    const char16_t high = FHighSurrogate;
    FHighSurrogate = 0;
    if (aChar >= 0xDC00 && aChar <= 0xDFFF) {
      return WriteCodePoint(0x10000 + ((static_cast<uint32_t>(high) - 0xD800) << 10) +
                            (static_cast<uint32_t>(aChar) - 0xDC00));
    }
    // The half kept from the last call has no partner and is replaced by U+FFFD. The present
    // character is still to be written, so the method goes on.
    if (!WriteCodePoint(0xFFFD)) return false;
  }
  if (aChar >= 0xD800 && aChar <= 0xDBFF) {
    FHighSurrogate = aChar;
    return true;
  }
  if (aChar >= 0xDC00 && aChar <= 0xDFFF) return WriteCodePoint(0xFFFD);
  if (FOptUTF8 && aChar > 127) return WriteCodePoint(aChar);
  return WriteHTMLChar(aChar);
}

// For parameter values, where the whole text is at hand: it looks ahead for the second half of a
// pair and leaves FHighSurrogate alone, so a parameter cannot disturb the characters of the
// running text.
bool TQUORVEXWriter::WriteEscaped(std::u16string_view Text) {
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    bool ok = true;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF) {
      ok = WriteCodePoint(0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                          (static_cast<uint32_t>(Text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      ok = WriteCodePoint(0xFFFD);
    } else if (c == u'%') {
      ok = WriteString(std::string_view("&#37;"));
    } else if (FOptUTF8 && c > 127) {
      ok = WriteCodePoint(c);
    } else {
      ok = WriteHTMLChar(c);
    }
    if (!ok) return false;
  }
  return true;
}

// Returns how many characters were written; after a failure that is the index of the first one not
// written. For a<b the plain a goes out as a string, < passes through WriteChar, and b is a string
// again.
int32_t TQUORVEXWriter::WriteCharRun(const char16_t* Chars, int32_t Count) {
  int32_t i = 0;
  while (i < Count) {
    // Plain characters go out as one string.
    int32_t j = i;
    while (j < Count && Chars[j] >= 32 && Chars[j] < 127 && Chars[j] != u'<' && Chars[j] != u'>' &&
           Chars[j] != u'&' && Chars[j] != u'"' && Chars[j] != u'\'' && j - i < 4096) {
      ++j;
    }
    if (j > i) {
      std::string run(static_cast<size_t>(j - i), ' ');
      for (int32_t k = i; k < j; ++k) run[static_cast<size_t>(k - i)] = static_cast<char>(Chars[k]);
      if (!WriteString(std::string_view(run))) return i;
      i = j;
      continue;
    }
    if (!WriteChar(Chars[i])) return i;
    ++i;
  }
  return Count;
}

// ================================================================ objects

bool TQUORVEXWriter::WriteFootnote(TZqTextObj* txtobj) {
  TZqRTFDataBlock* block = nullptr;
  for (int32_t i = 0; i < FRTFDataCollection->Count(); ++i) {
    TZqRTFDataBlock* b = FRTFDataCollection->GetItem(i);
    if (b != nullptr && b->Kind() == zqIsFootnote && b->Range() == zqraOnAllPages &&
        SameText(b->Name(), txtobj->Name())) {
      block = b;
      break;
    }
  }
  // Nothing has been written up to here, so a note without a matching block leaves no half-open
  // tag behind.
  if (block == nullptr) return false;
  WriteString("<foot");
  WriteBracketParam("zqsty", txtobj->AGetZqSS(false));
  WriteString(">");
  // The note's paragraphs are walked in place; the walk of the paragraph
  // that holds the note goes on where it was.
  const TWalkState walk = EnterBlock(block);
  // Used on the normal path and on an exception. The note has switched runs in between, so the
  // current run is forgotten and the text after the note names its own again.
  auto restore = [&]() {
    LeaveBlock(walk);
    last_charattr_index = -1;
  };
  try {
    WriteParagraphs();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return WriteString("</foot>");
}

bool TQUORVEXWriter::WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) {
  if (txtobj == nullptr) return true;
  if (txtobj->ObjType() == zqobjImage) {
    if (FOptNoImages) return true;
    bool dontSave = false;
    UnicodeString fileName;
    SaveImageObject(txtobj, dontSave, fileName);
    AddProcessedImage(txtobj);
    if (dontSave) return true;
  }
  if (!txtobj->StyleName().empty() && !FOptNoStyles && !FOptBaseText && FRTFProps->ParStyles()) {
    WriteStyle(FRTFProps->ParStyles()->GetStyle(txtobj->StyleName()));
  }
  // A footnote without text in Source has its text in a block and is written as "<foot". One with
  // a Source goes on as an ordinary object.
  if (txtobj->ObjType() == zqobjFootnote && txtobj->Source().empty()) return WriteFootnote(txtobj);
  const TZqTextObjModes& mode = txtobj->Mode();
  const auto tag = static_cast<int32_t>(txtobj->Tag());
  if (mode.Contains(zqobjUsedPairwise) && mode.Contains(zqobjIsOpening)) {
    WriteString("<begin");
    WriteNumberParam("Tag", tag);
    FOpenObjects.push_back(txtobj);
  } else if (mode.Contains(zqobjUsedPairwise) && mode.Contains(zqobjIsClosing)) {
    // Searched from the end, so with equal tags the pair opened last is closed first. A closing
    // object whose opening was not written, for example at the edge of a selection, is dropped.
    auto it = std::find_if(FOpenObjects.rbegin(), FOpenObjects.rend(),
                           [tag](TZqTextObj* o) { return static_cast<int32_t>(o->Tag()) == tag; });
    if (it == FOpenObjects.rend()) return true;
    // Erasing needs a forward iterator, and base() of a reverse iterator points one element behind
    // it. Stepping on by one first makes it point at the element that was found.
    FOpenObjects.erase(std::next(it).base());
    WriteString("<end");
    WriteNumberParam("Tag", tag);
  } else {
    WriteString("<txtobj");
  }
  if (!txtobj->StyleName().empty()) WriteRawParam("class", txtobj->StyleName());
  if (TZqTextStyle* own = txtobj->Style()) {
    const AnsiString text = own->AGetZqSS(false, true, true, false, false);
    if (!text.empty()) WriteTextParam("style", ZqStyleStringToText(std::string_view(text)));
  }
  WriteBracketParam("zqsty", txtobj->AGetZqSS(false));
  // The character code at the object's place in the paragraph, or 1 when there is no paragraph or
  // the position lies outside it.
  const int32_t ch =
      par != nullptr && posinpar >= 0 && posinpar < par->CharCount
          ? static_cast<int32_t>(par->CharItem[static_cast<size_t>(posinpar)])
          : 1;
  WriteNumberParam("ch", ch);
  TZqObject* obj = txtobj->ObjRef();
  if (obj == nullptr) {
    const bool ok = WriteString("/>\r\n");
    if (txtobj->ObjType() == zqobjImage) FRTFDataCollection->DoAfterImageSaving(this, txtobj);
    return ok;
  }
  // Objects whose data holds text (text boxes) write with writers of their
  // own; a box that holds itself ends at a depth no document reaches.
  static thread_local int32_t nesting = 0;
  // The counter is shared by all writers of the thread, because each nested box brings a writer of
  // its own. At the limit the object is closed without its data.
  if (nesting >= 32) return WriteString("/>\r\n");
  TMemoryStream data;
  ++nesting;
  try {
    // The data is gathered in memory first, which keeps the output of a nested writer apart from
    // this one until it is encoded as Base64.
    obj->SaveVCL(data, this);
  } catch (...) {
    --nesting;
    throw;
  }
  --nesting;
  data.SetPosition(0);
  WriteTextParam("data", u"zqvcl-binary");
  WriteTextParam("type", obj->ClassName());
  WriteString(">\r\n<!--");
  WriteBase64Encoded(data);
  const bool ok = WriteString("-->\r\n</txtobj>");
  if (txtobj->ObjType() == zqobjImage) FRTFDataCollection->DoAfterImageSaving(this, txtobj);
  return ok;
}

// Makes the format known to the global environment, reader and writer together. Without an
// environment it does nothing.
void ZqIOQuorvexStartup() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterReader({ZqReaderWriterClassOf<TQUORVEXReader>()});
    env->RegisterWriter({ZqReaderWriterClassOf<TQUORVEXWriter>()});
  }
}
