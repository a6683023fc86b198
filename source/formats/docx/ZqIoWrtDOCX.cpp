// The DOCX writer: element output and escaping, the package with its
// parts, content types and relationships, and the unit start-up.
#include "source/formats/docx/ZqIoWrtDOCX.h"

#include <algorithm>
#include <cstdio>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqDataSetAdapter.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

// It ends without a line break, so a caller that wants one adds "\r\n" itself, as the property and
// settings parts do.
constexpr const char* kXMLDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
// The Relationships element stays open here: entries are appended after it, and CloseOutput adds
// the closing tag when it puts the lists together.
constexpr const char* kRelationshipsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Whether XML 1.0 allows a character (a whole code point).
bool XmlAllowed(uint32_t c) {
  // Of the control characters, XML 1.0 takes just tab, line feed and carriage return; the others
  // are not allowed even as numeric references.
  if (c < 0x20) return c == 9 || c == 10 || c == 13;
  // DOCXEscape joins surrogate pairs beforehand, so a surrogate that arrives here has no partner
  // and stands for no character.
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// Markup characters become entities first, then characters XML forbids are dropped, and the rest
// goes out as a numeric reference or as UTF-8. For U+00E9, keepHigh false gives "&#233;" and
// keepHigh true gives the bytes C3 A9. With keepHigh false the output is pure ASCII.
void AppendEscaped(std::string& out, uint32_t c, bool keepHigh) {
  switch (c) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '"':
      out += "&quot;";
      return;
    case '\'':
      out += "&apos;";
      return;
    default:
      break;
  }
  // The character vanishes without an error or a substitute, since one forbidden character would
  // make the whole part unreadable to an XML parser.
  if (!XmlAllowed(c)) return;
  if (c >= 128 && !keepHigh) {
    out += "&#" + std::to_string(c) + ";";
    return;
  }
  AppendUtf8CodePoint(out, c);
}

// The result begins with a space, so attributes can be strung together: "val" and "720" give `
// w:val="720"`. The value is inserted as it is, so text has to be escaped by the caller.
std::string Quoted(std::string_view attr, std::string_view value) {
  std::string out = " w:";
  out += attr;
  out += "=\"";
  out += value;
  out += '"';
  return out;
}

}  // namespace

// ================================================================ escaping

std::string DOCXEscape(std::u16string_view Text, bool KeepHigh) {
  std::string out;
  out.reserve(Text.size() + 8);
  for (size_t i = 0; i < Text.size(); ++i) {
    uint32_t c = Text[i];
    // A high surrogate at the end of the text, or one with no low surrogate after it, is not
    // joined; it reaches AppendEscaped alone and is dropped there.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
      // written as "&#128512;" when KeepHigh is false.
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    }
    AppendEscaped(out, c, KeepHigh);
  }
  return out;
}

// Each byte is taken as one code point from 0 to 255, so UTF-8 input would come out as several
// separate characters.
std::string DOCXEscape(std::string_view Latin1Text, bool KeepHigh) {
  std::string out;
  out.reserve(Latin1Text.size() + 8);
  // The cast stops sign extension: where char is signed, byte E9 would otherwise become
  // 0xFFFFFFE9, which lies beyond the last code point and would be dropped.
  for (const char ch : Latin1Text) AppendEscaped(out, static_cast<uint8_t>(ch), KeepHigh);
  return out;
}

// ============================================================ element output

void TZqDOCXWriterOut::Clear() {
  // The tag stack is emptied along with the bytes. If old entries stayed, the next CloseWTag would
  // be checked against elements whose text is gone.
  TMemoryStream::Clear();
  WTagDepth = -1;
}

// A stream tied to a writer sends its bytes through that writer, so they keep their order with the
// writer's own text and land in whatever stream BindOutput chose last. That is how
// FTempDocumentStream can be used to write into a header or note part. An untied stream fills its
// own memory.
void TZqDOCXWriterOut::Out(std::string_view Bytes) {
  if (Bytes.empty()) return;
  if (aWriter != nullptr) {
    aWriter->WriteString(Bytes);
  } else {
    Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  }
}

void TZqDOCXWriterOut::OpenWTag(TZqDOCXItemType Item, std::string_view Params) {
  // WTagDepth is the index of the innermost open element, -1 for none, so the next free slot is
  // one above it. The check comes before any change, leaving stack and output as they were when it
  // throws.
  if (WTagDepth + 1 >= kMaxDepth) throw Exception("Tag nesting too deep");
  WTags[++WTagDepth] = Item;
  std::string s = "<w:";
  s += DOCXItemName[Item];
  if (!Params.empty()) {
    if (Params.front() != ' ') s += ' ';
    s += Params;
  }
  s += '>';
  Out(s);
}

// Elements must be closed in the reverse order of opening. A wrong order throws before anything is
// written, so it cannot produce crossed tags in the part.
void TZqDOCXWriterOut::CloseWTag(TZqDOCXItemType Item) {
  if (WTagDepth < 0) throw Exception("No tag is open");
  if (WTags[WTagDepth] != Item) {
    throw Exception("Tag mismatch, expected " + DOCXItemName[WTags[WTagDepth]] + ", got " +
                    DOCXItemName[Item]);
  }
  --WTagDepth;
  Out("</w:" + DOCXItemName[Item] + ">");
}

// Looks through the whole stack, so an element counts as open even when others have been opened
// inside it.
bool TZqDOCXWriterOut::HasOpenTag(TZqDOCXItemType Item) const {
  for (int32_t i = 0; i <= WTagDepth; ++i) {
    if (WTags[i] == Item) return true;
  }
  return false;
}

// A number needs no escaping. For example defaultTabStop with "val" and 720 becomes
// `<w:defaultTabStop w:val="720"/>`.
void TZqDOCXWriterOut::WriteProperty(TZqDOCXItemType Item, std::string_view Attr, int64_t Value) {
  WriteEmpty(Item, Quoted(Attr, std::to_string(Value)));
}

// The type dxa means twentieths of a point, so 1440 is one inch. The value is not converted and
// must already be in that unit.
void TZqDOCXWriterOut::WritePropertyDXA(TZqDOCXItemType Item, std::string_view Attr,
                                        int64_t Value) {
  WriteEmpty(Item, Quoted(Attr, std::to_string(Value)) + " w:type=\"dxa\"");
}

void TZqDOCXWriterOut::WriteProperty(TZqDOCXItemType Item, std::string_view Attr,
                                     std::u16string_view Text) {
  WriteEmpty(Item, Quoted(Attr, DOCXEscape(Text)));
}

// Text is read as Latin-1, byte by byte, through the narrow DOCXEscape; anything outside that
// range needs the UTF-16 WriteProperty.
void TZqDOCXWriterOut::WritePropertyA(TZqDOCXItemType Item, std::string_view Attr,
                                      std::string_view Text) {
  WriteEmpty(Item, Quoted(Attr, DOCXEscape(Text)));
}

// Writes a self-closing element and leaves the tag stack alone, so no CloseWTag may follow. Params
// go out unescaped, with a separating space added if they do not start with one.
void TZqDOCXWriterOut::WriteEmpty(TZqDOCXItemType Item, std::string_view Params) {
  std::string s = "<w:";
  s += DOCXItemName[Item];
  if (!Params.empty()) {
    if (Params.front() != ' ') s += ' ';
    s += Params;
  }
  s += "/>";
  Out(s);
}

// The bytes go out raw, which is what the part frames need; tags written this way are unknown to
// the tag stack and must be closed by hand.
void TZqDOCXWriterOut::WriteString(std::string_view Bytes) { Out(Bytes); }

// Converts to UTF-8 without escaping, so "<" and "&" in the text act as markup. Document text
// belongs in WriteTranslatedString.
void TZqDOCXWriterOut::WriteString(std::u16string_view Text) {
  Out(Utf8Encode(UnicodeString(Text)));
}

void TZqDOCXWriterOut::WriteTranslatedString(std::u16string_view Text) { Out(DOCXEscape(Text)); }

void TZqDOCXWriterOut::WriteTranslatedString(std::string_view Latin1Text) {
  Out(DOCXEscape(Latin1Text));
}

// Two lower-case digits per character, so "A" becomes "41". A code above 255 would not fit two
// digits and throws; as the digits are gathered first, nothing has been written by then.
void TZqDOCXWriterOut::WriteHexString(std::u16string_view Text) {
  static const char* const kHex = "0123456789abcdef";
  std::string s;
  s.reserve(Text.size() * 2);
  for (const char16_t c : Text) {
    if (c > 255) throw ERangeError("Character code out of range");
    s += kHex[c >> 4];
    s += kHex[c & 15];
  }
  Out(s);
}

void TZqDOCXWriterOut::WriteHexString(std::string_view Bytes) {
  static const char* const kHex = "0123456789abcdef";
  std::string s;
  s.reserve(Bytes.size() * 2);
  for (const char ch : Bytes) {
    // The unsigned value keeps both table indexes within 0 to 15; a negative char would index in
    // front of the table.
    const auto c = static_cast<uint8_t>(ch);
    s += kHex[c >> 4];
    s += kHex[c & 15];
  }
  Out(s);
}

// Returns what has reached this stream's memory. For a stream tied to a writer, bytes still in the
// writer's buffer are missing until BindOutput flushes them.
std::string TZqDOCXWriterOut::Text() const {
  return std::string(reinterpret_cast<const char*>(Memory()), static_cast<size_t>(Size()));
}

// ============================================================ the writer

TZqDOCXWriter::TZqDOCXWriter(TZqRTFDataCollectionBase* Owner) : TZqCustomTextWriter(Owner) {}

TZqDOCXWriter::~TZqDOCXWriter() = default;

// Matches either the short format name or the class name, without regard to case. The global
// switch is tested first and turns down both.
bool TZqDOCXWriter::AcceptsFormatName(const UnicodeString& Name) {
  if (ZqDOCXDisabled) return false;
  return SameText(Name, u"DOCX") || SameText(Name, ClassNameOfClass());
}

// An option is found by its leading dash and trailing comma, so a longer option that starts alike
// does not match. The text from PreparedOptions therefore has to be lower case with a comma after
// the last option too. Flags are only switched on here; a later call without the option leaves
// them set.
void TZqDOCXWriter::SetOptions(const UnicodeString& optstr) {
  TZqCustomTextWriter::SetOptions(optstr);
  const UnicodeString text = PreparedOptions(optstr);
  if (text.empty()) return;
  auto has = [&text](std::u16string_view option) {
    return text.find(option) != UnicodeString::npos;
  };
  if (has(u"-lockfields,")) FOptLockFields = true;
  if (has(u"-dontwritezqatstrings,")) FOptDontWriteZQATStrings = true;
  if (has(u"-activatetrackchanges,")) FOptActivateTrackChanges = true;
}

// The buffer is flushed first because its bytes belong to the old target. Binding the stream that
// is already bound is useful as well: it forces pending bytes into the stream before its contents
// are read.
void TZqDOCXWriter::BindOutput(TStream* Stream) {
  WriteBufferFlush();
  fpOut = Stream;
}

// Writing leaves the position at the end, so the stream is rewound before it is added. The name is
// the full path inside the package; emptying the stream for reuse is left to the caller.
void TZqDOCXWriter::StoreMember(const std::string& Name, TMemoryStream& Stream) {
  Stream.SetPosition(0);
  FDocXContainer->AddFromStream(Utf8Decode(Name), Stream);
}

void TZqDOCXWriter::StoreMember(const std::string& Name, const std::string& Bytes) {
  TMemoryStream s;
  s.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // The local stream dies when this method returns, so the container has to take the bytes during
  // the call.
  StoreMember(Name, s);
}

// Headers and footers get their name from a pattern filled with the range name and the block's ID,
// which keeps blocks of the same range apart. All footnotes share one part and all endnotes
// another, so the block plays no role for them.
std::string TZqDOCXWriter::ElementPartName(TZqRTFDataBlock* Block, TZqDOCXPropType Type) const {
  if (Type == zqdocx_FootnoteXML) return FWritingEndnotes ? "endnotes.xml" : DOCXParts[Type].FileName;
  char buf[160];
  std::snprintf(buf, sizeof buf, DOCXParts[Type].FileName, DOCXRangeName[Block->Range()],
                static_cast<int>(Block->ID()));
  return buf;
}

// Built from the block's ID alone, so a reference and the relationship line agree whichever is
// written first. The prefix "eId" keeps these ids apart from the "rId" numbers given out in
// CloseOutput.
std::string TZqDOCXWriter::ElementRelationId(TZqRTFDataBlock* Block) {
  return "eId" + std::to_string(Block->ID());
}

// Resets everything kept per document, so one writer object can write several documents in turn.
// It opens the package on the target stream but points the text output at a temporary stream, from
// which CloseOutput later stores the main part.
void TZqDOCXWriter::OpenOutput(TStream& Stream) {
  // Tested before anything is opened or reset, so a missing ZIP class leaves the writer and the
  // stream untouched.
  if (ZqIoZIPInterfaceClass == nullptr) throw Exception("DOCX support requires ZIP Support");
  TZqCustomTextWriter::OpenOutput(Stream);
  FPackageStream = &Stream;
  bWriteSubTexts = true;
  FCurrentSectionID = -1;
  FCurrent_col_count = 1;
  FCurrent_col_distance = 720;
  FCurrentSectionStartKind = 0;
  FCustomNameID = 1000000;
  FUsedStyles.clear();
  FStyleIDs.clear();
  FStyleIDsGiven.clear();
  FHasNumbering = false;
  FElementContentTypes.clear();
  // Only this stream is tied to the writer; the other two collect bytes in their own memory.
  FTempDocumentStream = std::make_unique<TZqDOCXWriterOut>(this);
  FElementDocumentStream = std::make_unique<TZqDOCXWriterOut>();
  FTempStyleStream = std::make_unique<TZqDOCXWriterOut>();
  FDocXContainer.reset(ZqIoZIPInterfaceClass());
  FDocXContainer->OpenWrite(Stream);
  FDocumentRelations.clear();
  FHeaderFooterRelations.clear();
  FFootnotes.clear();
  FEndnotes.clear();
  FWritingEndnotes = false;
  FComments.clear();
  FImageIDList.clear();
  FHeaderFooterTargetList.clear();
  FBookmarkNames.clear();
  FFootnoteID = 0;
  FImageID = 0;
  FDocumentPath = "word/";
  // The walk calls the table, row and cell hooks, and ends every
  // paragraph.
  FNeedEndPar = true;
  FDontSeparateTables = false;
  FNeedWriteCell = true;
  FRunOpen = false;
  FGridStack.clear();
  // The opening line takes index 0 of each list. Ids formed from the list size therefore start at
  // 1, and joining the lines yields the head first.
  FDocumentRelations.push_back({kRelationshipsHead, nullptr});
  FHeaderFooterRelations.push_back({kRelationshipsHead, nullptr});
  WriteStylesStart();
  FUsedNumberGroups.clear();
  FUsedNumberStyles = 0;
  FRestarts.clear();
  FRestartNums.clear();
  if (TZqRTFNumberStyleCollection* numbering =
          FRTFProps != nullptr ? FRTFProps->NumberStyles() : nullptr) {
    // The marks sit in the document's number styles and outlast a save, so those of an earlier run
    // must go before this one sets its own.
    for (int32_t i = 0; i < numbering->Count(); ++i) numbering->Items(i)->SetUsed(false);
  }
  // One bit per block kind, added to the bits already set. Footnote blocks are written later by
  // WriteFootnotesContent, from the list of notes.
  DontSaveElements |= (1u << zqIsFootnote) | (1u << zqIsLoadedBody) | (1u << zqIsOwnerSelected);
  CollectBookmarkNames();
  // From here text goes to the temporary stream; the package stream itself belongs to the
  // container, and loose text in it would damage the ZIP file.
  BindOutput(FTempDocumentStream.get());
}

// Writes the XML declaration and the root element that fit the kind of block; a null block counts
// as the body. WritePartEnd writes the matching end, so the two switches must be changed together.
void TZqDOCXWriter::WritePartStart(TZqRTFDataBlock* Block) {
  // Built once, on first use, and shared by all the roots. The mc prefix has to be in the list
  // because the Ignorable attribute uses it, and zq because that attribute names it.
  static const std::string kNamespaces = [] {
    std::string ns;
    const std::pair<const char*, const char*> list[] = {
        {"w", DOCXNamespace[zqdoc_prefix_w]},
        {"r", DOCXNamespace[zqdoc_prefix_r]},
        {"mc", DOCXNamespace[zqdoc_prefix_mc]},
        {"v", DOCXNamespace[zqdoc_prefix_v]},
        {"o", DOCXNamespace[zqdoc_prefix_o]},
        {"wp", DOCXNamespace[zqdoc_prefix_wp]},
        {"w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
        {"wps", DOCXNamespace[zqdoc_prefix_wps]},
        {"zq", DOCXOwnNamespace}};
    for (const auto& [prefix, uri] : list) {
      ns += "xmlns:";
      ns += prefix;
      ns += "=\"";
      ns += uri;
      ns += "\" ";
    }
    // Other programs skip the elements of the system's own namespace.
    return ns + "mc:Ignorable=\"zq\" ";
  }();
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  const TZqPagePropertyKind kind = Block != nullptr ? Block->Kind() : zqIsBody;
  switch (kind) {
    case zqIsHeader:
    case zqIsFooter:
      out.WriteString(kXMLDeclaration);
      out.WriteString(std::string(kind == zqIsHeader ? "<w:hdr " : "<w:ftr ") + kNamespaces + " >");
      return;
    case zqIsFootnote: {
      const std::string note = FWritingEndnotes ? "endnote" : "footnote";
      // Notes of one kind share a part, so the root and the separator note are written with the
      // first note only. The separator has id -1, which cannot clash with real notes, numbered
      // from 1. WriteElementEnd closes the root.
      if (FFootnoteID <= 1) {
        out.WriteString(kXMLDeclaration);
        out.WriteString("<w:" + note + "s " + kNamespaces + " >");
        out.WriteString("<w:" + note +
                        " w:type=\"continuationSeparator\" w:id=\"-1\"><w:p><w:r>"
                        "<w:continuationSeparator/></w:r></w:p></w:" + note + ">");
      }
      out.WriteString("<w:" + note + " w:id=\"" + std::to_string(FFootnoteID) + "\" >");
      return;
    }
    case zqIsBody:
    case zqIsLoadedBody:
      out.WriteString(kXMLDeclaration);
      out.WriteString("<w:document " + kNamespaces + " ><w:body>");
      return;
    default:
      return;
  }
}

// Ends the frame that WritePartStart opened, after closing whatever is left on the tag stack from
// the inside out.
void TZqDOCXWriter::WritePartEnd(TZqRTFDataBlock* Block) {
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  // Elements a hook left open end with the part, which stays well-formed.
  while (out.WTagDepth >= 0) out.CloseWTag(out.WTags[out.WTagDepth]);
  const TZqPagePropertyKind kind = Block != nullptr ? Block->Kind() : zqIsBody;
  switch (kind) {
    case zqIsHeader:
      out.WriteString("</w:hdr>");
      return;
    case zqIsFooter:
      out.WriteString("</w:ftr>");
      return;
    case zqIsFootnote:
      // Just the single note ends here; the element around all notes stays open for the next one.
      out.WriteString(FWritingEndnotes ? "</w:endnote>" : "</w:footnote>");
      return;
    case zqIsBody:
    case zqIsLoadedBody:
      // The properties of the last section are the final child of the body, so they have to come
      // before its closing tag.
      WriteLastSection();
      out.WriteString("</w:body></w:document>");
      return;
    default:
      return;
  }
}

// Puts the part's frame around the inherited text walk. FFramedBlock names the block being framed
// and gets its former value back on both ways out, so that a nested call does not disturb the
// outer one.
void TZqDOCXWriter::WriteMainText() {
  TZqRTFDataBlock* const block = FRTFData;
  TZqRTFDataBlock* const keep = FFramedBlock;
  FFramedBlock = block;
  WritePartStart(block);
  try {
    TZqCustomTextWriter::WriteMainText();
  } catch (...) {
    // The part stays well-formed as far as it goes: open elements are
    // closed before the framing lines.
    FRunOpen = false;
    // A second failure while closing is swallowed, so that the caller receives the original
    // exception.
    try {
      WritePartEnd(block);
    } catch (...) {
    }
    FFramedBlock = keep;
    throw;
  }
  WritePartEnd(block);
  FFramedBlock = keep;
}

// Prepares a separate part for a header, footer or note: name, relationship, content type and
// output stream. The result tells whether the block gets such a part; it is false for null and for
// other kinds.
bool TZqDOCXWriter::WriteElementStart(TZqRTFDataBlock* Block) {
  if (Block == nullptr) return false;
  TZqDOCXPropType type;
  switch (Block->Kind()) {
    case zqIsHeader:
      type = zqdocx_HeaderXML;
      break;
    case zqIsFooter:
      type = zqdocx_FooterXML;
      break;
    case zqIsFootnote:
      type = zqdocx_FootnoteXML;
      break;
    default:
      return false;
  }
  // Second and later notes continue in the part that the first one set up. Clearing the stream
  // here would lose the earlier notes, and registering again would duplicate the relationship.
  if (type == zqdocx_FootnoteXML && FFootnoteID > 1) return true;
  FElementDocumentStream->Clear();
  FElementPropType = type;
  FElementDocumentStreamName = ElementPartName(Block, type);
  const std::string id = ElementRelationId(Block);
  const std::string relationType =
      FWritingEndnotes && type == zqdocx_FootnoteXML
          ? std::string("http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes")
          : std::string(DOCXParts[type].RelationType);
  FDocumentRelations.push_back({"<Relationship Id=\"" + id + "\" Type=\"" + relationType +
                                    "\" Target=\"" + FElementDocumentStreamName + "\" />",
                                nullptr});
  // Content types come from three places: headers, footers and endnotes are registered here, while
  // the footnote part is registered in CloseOutput once WritePartContent reports footnotes.
  if (type != zqdocx_FootnoteXML) {
    FElementContentTypes += "<Override PartName=\"/word/" + FElementDocumentStreamName +
                            "\" ContentType=\"" + DOCXParts[type].ContentType + "\"/>";
  } else if (FWritingEndnotes) {
    FElementContentTypes +=
        "<Override PartName=\"/word/endnotes.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml\"/>";
  }
  // CloseOutput stores one relationship file per name in this list, so a name must not appear
  // twice.
  if (std::find(FHeaderFooterTargetList.begin(), FHeaderFooterTargetList.end(),
                FElementDocumentStreamName) == FHeaderFooterTargetList.end()) {
    FHeaderFooterTargetList.push_back(FElementDocumentStreamName);
  }
  BindOutput(FElementDocumentStream.get());
  return true;
}

// Finishes and stores the part begun by WriteElementStart, then sends output back to the temporary
// stream. Blocks of other kinds just get the inherited ending.
bool TZqDOCXWriter::WriteElementEnd(TZqRTFDataBlock* Block) {
  const bool result = TZqCustomTextWriter::WriteElementEnd(Block);
  if (Block == nullptr) return result;
  const TZqPagePropertyKind kind = Block->Kind();
  if (kind != zqIsHeader && kind != zqIsFooter && kind != zqIsFootnote) return result;
  if (kind == zqIsFootnote) {
    const size_t count = FWritingEndnotes ? FEndnotes.size() : FFootnotes.size();
    // The part ends with the last note. With three notes, ids 1 and 2 return here and id 3 goes on
    // to close and store it. The size is read afresh, so a note added during the walk postpones
    // the end.
    if (FFootnoteID < static_cast<int32_t>(count)) return result;
    FTempDocumentStream->WriteString(FWritingEndnotes ? "</w:endnotes>" : "</w:footnotes>");
  }
  // The stream is bound already; the call is made for its flush, without which the tail of the
  // part would still sit in the buffer when it is stored.
  BindOutput(FElementDocumentStream.get());
  StoreMember(FDocumentPath + FElementDocumentStreamName, *FElementDocumentStream);
  FElementDocumentStream->Clear();
  if (std::find(FHeaderFooterTargetList.begin(), FHeaderFooterTargetList.end(),
                FElementDocumentStreamName) == FHeaderFooterTargetList.end()) {
    FHeaderFooterTargetList.push_back(FElementDocumentStreamName);
  }
  BindOutput(FTempDocumentStream.get());
  return result;
}

// =============================================================== the parts

void TZqDOCXWriter::WriteFootnotesContent() {
  // The local name hides the member of the same name and stands for the endnotes while those are
  // being written. Being a reference, it also shows notes that are added during the loop.
  const std::vector<TZqRTFDataBlock*>& FFootnotes = FWritingEndnotes ? FEndnotes : this->FFootnotes;
  for (size_t i = 0; i < FFootnotes.size(); ++i) {
    // The pointer is copied out because writing the note may add to the list and move its storage.
    TZqRTFDataBlock* block = FFootnotes[i];
    // Position in the list plus one; WritePartStart writes this number as the note's w:id, so the
    // list order must not change once notes are referenced.
    FFootnoteID = static_cast<int32_t>(i) + 1;
    const TWalkState state = EnterBlock(block);
    try {
      if (WriteElementStart(block)) {
        try {
          WriteMainText();
        } catch (...) {
          // If the text of the last note fails, the part is still closed and stored before the
          // error is passed on.
          if (FFootnoteID == static_cast<int32_t>(FFootnotes.size())) WriteElementEnd(block);
          throw;
        }
        WriteElementEnd(block);
      }
    } catch (...) {
      LeaveBlock(state);
      throw;
    }
    LeaveBlock(state);
  }
}

namespace {

// The document variables of the properties [From, To) that the document
// holds, each as its element.
void WriteDocProperties(TZqDOCXWriterOut& out, TZqRTFExtraDataCollection* vars, int From,
                        int To) {
  // A document without variables gets a property part with no entries from the table.
  if (vars == nullptr) return;
  for (int i = From; i < To; ++i) {
    const TZqDOCXDocProperty& p = DOCXDocProperties[i];
    // A variable that is absent, or not held as text, is left out altogether instead of giving an
    // empty element. Element names go out exactly as the table has them, so any prefix in them
    // must be declared by the root the caller wrote.
    if (vars->Find(Utf8Decode(p.Variable), zqxText) == nullptr) continue;
    out.WriteString(std::string("<") + p.Element + ">");
    out.WriteTranslatedString(vars->GetString(Utf8Decode(p.Variable)));
    out.WriteString(std::string("</") + p.Element + ">");
  }
}

}  // namespace

void TZqDOCXWriter::WriteAppProperties() {
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.WriteString(std::string(kXMLDeclaration) + "\r\n");
  out.WriteString(
      "<Properties "
      "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">");
  out.WriteString("<Application>Quorvex</Application><AppVersion>1.0000</AppVersion>");
  // The range is half open: entries 8 and 9 go here, 0 to 7 into the core properties.
  WriteDocProperties(out, FRTFDataCollection->RTFVariables(), ZqDOCXCorePropertyCount, 10);
  out.WriteString("</Properties>");
}

void TZqDOCXWriter::WriteCoreProperties() {
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.WriteString(std::string(kXMLDeclaration) + "\r\n");
  out.WriteString(
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
  WriteDocProperties(out, FRTFDataCollection->RTFVariables(), 0, ZqDOCXCorePropertyCount);
  out.WriteString("</cp:coreProperties>");
}

// The order of the elements is fixed by the schema: trackRevisions, then defaultTabStop, then
// evenAndOddHeaders. A new setting has to be put in at its schema position.
void TZqDOCXWriter::WriteSettings() {
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.WriteString(std::string(kXMLDeclaration) + "\r\n");
  out.WriteString(std::string("<w:settings xmlns:mc=\"") + DOCXNamespace[zqdoc_prefix_mc] +
                  "\" xmlns:w=\"" + DOCXNamespace[zqdoc_prefix_w] + "\">");
  if (FOptActivateTrackChanges) out.WriteEmpty(zqdocx_trackRevisions);
  out.WriteProperty(zqdocx_defaultTabStop, "val", FRTFDataCollection->Header().DefaultTabstop());
  // Even-page headers and footers count only where the settings say so.
  for (int32_t i = 0; i < FRTFDataCollection->Count(); ++i) {
    const TZqRTFDataBlock* b = FRTFDataCollection->GetItem(i);
    if (b != nullptr && (b->Kind() == zqIsHeader || b->Kind() == zqIsFooter) &&
        b->Range() == zqraOnEvenPages) {
      out.WriteEmpty(zqdocx_evenAndOddHeaders);
      // The element may occur once, so the first even-page header or footer settles it.
      break;
    }
  }
  out.WriteString("</w:settings>");
}

// Fills FTempDocumentStream with a part and tells CloseOutput whether to register it. For the main
// document there is nothing to write, because the walk has already left its text in that stream.
bool TZqDOCXWriter::WritePartContent(TZqDOCXPropType Part) {
  switch (Part) {
    case zqdocx_DocumentXML:
      return true;
    case zqdocx_FootnoteXML:
      if (!FFootnotes.empty()) {
        FWritingEndnotes = false;
        WriteFootnotesContent();
      }
      // Endnotes, which the notes just written may also have referenced,
      // go to a part of their own.
      if (!FEndnotes.empty()) {
        BindOutput(FTempDocumentStream.get());
        FWritingEndnotes = true;
        FFootnoteID = 0;
        WriteFootnotesContent();
        FWritingEndnotes = false;
      }
      // Endnotes alone give false: their part was stored and registered while they were written,
      // so CloseOutput must not announce a footnote part that does not exist.
      return !FFootnotes.empty();
    case zqdocx_NumberingXML:
      return WriteNumberingPart();
    case zqdocx_AppPropertiesXML:
      WriteAppProperties();
      return true;
    case zqdocx_CorePropertiesXML:
      WriteCoreProperties();
      return true;
    case zqdocx_SettingsXML:
      WriteSettings();
      return true;
    case zqdocx_StylesXML:
      return WriteStylesPart();
    default:
      return false;
  }
}

// Builds the part as a string and stores it. A comment's id is its index in FComments, so the
// order must stay as it was when the ids were used. It adds to both the content types and the
// document relationships, hence must run before either is stored.
void TZqDOCXWriter::WriteCommentsPart(std::string& ContentTypes) {
  if (FComments.empty()) return;
  std::string part = std::string(kXMLDeclaration) + "<w:comments xmlns:w=\"" +
                     DOCXNamespace[zqdoc_prefix_w] + "\">";
  for (size_t id = 0; id < FComments.size(); ++id) {
    const auto& [author, text] = FComments[id];
    part += "<w:comment w:id=\"" + std::to_string(id) + "\" w:author=\"" + DOCXEscape(author) +
            "\">";
    // A paragraph per line; the first holds the comment's mark.
    size_t start = 0;
    bool first = true;
    // Runs once even for empty text, so each comment has a paragraph for its mark. "a\r\nb" is cut
    // at index 2 into "a\r", which loses its carriage return, and then "b" from index 3: two
    // paragraphs.
    for (;;) {
      size_t end = text.find(u'\n', start);
      const bool last = end == UnicodeString::npos;
      if (last) end = text.size();
      UnicodeString line = text.substr(start, end - start);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      part += "<w:p>";
      if (first) part += "<w:r><w:annotationRef/></w:r>";
      if (!line.empty()) {
        // Without xml:space="preserve", spaces at the start and end of the line would be lost on
        // reading.
        part += "<w:r><w:t xml:space=\"preserve\">" + DOCXEscape(line) + "</w:t></w:r>";
      }
      part += "</w:p>";
      first = false;
      if (last) break;
      start = end + 1;
    }
    part += "</w:comment>";
  }
  part += "</w:comments>";
  StoreMember(FDocumentPath + "comments.xml", part);
  ContentTypes +=
      "<Override PartName=\"/word/comments.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/>";
  // The list size is taken before the line is added. As the list only grows here, a number used
  // for one line is not given to a later one.
  FDocumentRelations.push_back(
      {"<Relationship Id=\"rId" + std::to_string(FDocumentRelations.size()) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "comments\" Target=\"comments.xml\"/>",
       nullptr});
}

// Runs after the walk: writes the remaining parts, then the content types and relationships
// gathered on the way, and closes the package. The two gathered texts come last because nearly
// each earlier step can add to them.
void TZqDOCXWriter::CloseOutput(TStream& Stream) {
  // Shared by all ways out. The container is not included because it still has to be closed after
  // the streams are gone.
  auto freeAll = [this] {
    FTempDocumentStream.reset();
    FElementDocumentStream.reset();
    FTempStyleStream.reset();
    FDocumentRelations.clear();
    FHeaderFooterRelations.clear();
    FFootnotes.clear();
    FEndnotes.clear();
    FWritingEndnotes = false;
    FComments.clear();
    FImageIDList.clear();
    FHeaderFooterTargetList.clear();
    FBookmarkNames.clear();
    FRunOpen = false;
    FGridStack.clear();
  };
  // Reached when opening did not get far enough to create the container and the temporary stream;
  // there is no package to finish, just state to drop.
  if (FDocXContainer == nullptr || FTempDocumentStream == nullptr) {
    // The output may point at one of the streams about to be freed, so it is detached first.
    fpOut = nullptr;
    freeAll();
    TZqCustomTextWriter::CloseOutput(Stream);
    return;
  }
  try {
    // The default type for "xml" is that of the main document, so any other XML part depends on
    // its own Override entry.
    std::string types =
        "<?xml version=\"1.0\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    // Runs in parallel with imageTypes: the same index gives the extension and its type, so
    // entries must be added to both. The list grows below as further picture kinds turn up.
    std::vector<std::string> extensions = {"gif", "jpg", "png", "bmp", "emf"};
    const char* const imageTypes[] = {"image/gif", "image/jpeg", "image/png", "image/bmp",
                                      "image/emf"};
    for (size_t i = 0; i < extensions.size(); ++i) {
      types +=
          "<Default Extension=\"" + extensions[i] + "\" ContentType=\"" + imageTypes[i] + "\"/>";
    }
    std::string packageRels = kRelationshipsHead;
    int32_t counter = 0;
    // The main document must come first: its text is already in FTempDocumentStream, which is
    // cleared after each round.
    const TZqDOCXPropType order[] = {zqdocx_DocumentXML,       zqdocx_HeaderXML,
                                     zqdocx_FooterXML,         zqdocx_FootnoteXML,
                                     zqdocx_NumberingXML,      zqdocx_AppPropertiesXML,
                                     zqdocx_CorePropertiesXML, zqdocx_SettingsXML,
                                     zqdocx_StylesXML,         zqdocx_stylesWithEffectsXML};
    for (const TZqDOCXPropType part : order) {
      // Headers and footers have been stored one by one in WriteElementEnd, so there is no single
      // part to write for them here.
      if (part == zqdocx_HeaderXML || part == zqdocx_FooterXML ||
          part == zqdocx_stylesWithEffectsXML) {
        continue;
      }
      BindOutput(FTempDocumentStream.get());
      const bool content = WritePartContent(part);
      // Flushes the buffer so that the stream holds the complete part when it is stored, and takes
      // the output back should the notes have left another stream bound.
      BindOutput(FTempDocumentStream.get());
      if (content) {
        const std::string name = DOCXParts[part].FileName;
        // The footnotes were already stored by WriteElementEnd; just their content type is still
        // due.
        if (part != zqdocx_FootnoteXML) StoreMember(FDocumentPath + name, *FTempDocumentStream);
        types += "<Override PartName=\"/word/" + name + "\" ContentType=\"" +
                 DOCXParts[part].ContentType + "\"/>";
        if (part == zqdocx_DocumentXML || part == zqdocx_AppPropertiesXML ||
            part == zqdocx_CorePropertiesXML) {
          // Targets in this list are relative to the package root and so carry "word/". The three
          // parts get rId0, rId1 and rId2, counted separately from the document's own
          // relationships.
          packageRels += "<Relationship Id=\"rId" + std::to_string(counter++) + "\" Type=\"" +
                         DOCXParts[part].RelationType + "\" Target=\"word/" + name + "\"/>";
        } else if (part != zqdocx_FootnoteXML) {
          // These targets are relative to the word folder, so the bare file name is enough. The
          // same line, with the same id, goes into the list shared by headers, footers and notes.
          const std::string line = "<Relationship Id=\"rId" +
                                   std::to_string(FDocumentRelations.size()) + "\" Type=\"" +
                                   DOCXParts[part].RelationType + "\" Target=\"" + name + "\"/>";
          FDocumentRelations.push_back({line, nullptr});
          FHeaderFooterRelations.push_back({line, nullptr});
        }
      }
      // Leaves an empty stream and an empty tag stack for the next part.
      FTempDocumentStream->Clear();
    }
    fpOut = nullptr;
    WriteCommentsPart(types);
    // Pictures of other kinds than the fixed ones get their own default.
    for (int32_t i = 0; i < FDocXContainer->FileCount(); ++i) {
      const std::string member = Utf8Encode(FDocXContainer->Filename(i));
      const size_t dot = member.rfind('.');
      // The nine characters compared are "word/img/". A member elsewhere, or one without a dot,
      // needs no picture type.
      if (member.compare(0, 9, "word/img/") != 0 || dot == std::string::npos) continue;
      const std::string ext = member.substr(dot + 1);
      // Skips the fixed kinds and those already added, because an extension may have just one
      // Default entry. Two ".tiff" pictures give a single image/tiff line.
      if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) continue;
      extensions.push_back(ext);
      const std::string mime = ext == "jpeg"                   ? "image/jpeg"
                               : ext == "tif" || ext == "tiff" ? "image/tiff"
                               : ext == "wmf"                  ? "image/x-wmf"
                               : ext == "svg"                  ? "image/svg+xml"
                                                               : "image/" + ext;
      types += "<Default Extension=\"" + DOCXEscape(ext) + "\" ContentType=\"" + DOCXEscape(mime) +
               "\"/>";
    }
    types += FElementContentTypes + "</Types>";
    // The package format prescribes this member name at the root.
    StoreMember("[Content_Types].xml", types);
    packageRels += "</Relationships>";
    StoreMember("_rels/.rels", packageRels);
    auto joined = [](const std::vector<TZqDOCXRelationLine>& lines) {
      std::string text;
      // The first entry is the opening head, so joining the lines and adding the closing tag gives
      // a complete document.
      for (const TZqDOCXRelationLine& l : lines) text += l.Line + "\r\n";
      return text + "</Relationships>\r\n";
    };
    StoreMember("word/_rels/document.xml.rels", joined(FDocumentRelations));
    const std::string shared = joined(FHeaderFooterRelations);
    // A part's relationships are looked up in "_rels" beside it, under its file name plus ".rels".
    // Each header, footer and note part therefore gets its own copy of the shared list.
    for (const std::string& name : FHeaderFooterTargetList) {
      StoreMember("word/_rels/" + name + ".rels", shared);
    }
  } catch (...) {
    // Pending bytes are discarded and the output detached before the streams are freed; a later
    // flush would otherwise write into freed memory.
    fpOut = nullptr;
    FWriteBufferLen = 0;
    freeAll();
    // An error on closing is swallowed here so that the rethrow below reports the one that started
    // it.
    try {
      FDocXContainer->Close();
    } catch (...) {
    }
    FDocXContainer.reset();
    TZqCustomTextWriter::CloseOutput(Stream);
    throw;
  }
  // The part streams can go before the container closes, because StoreMember has handed over their
  // bytes by now.
  freeAll();
  FDocXContainer->Close();
  FDocXContainer.reset();
  fpOut = nullptr;
  FWriteBufferLen = 0;
  TZqCustomTextWriter::CloseOutput(Stream);
}

// ================================================================ start-up

void ZqIoWrtDOCXStartup() {
  // Without a global environment there is nowhere to register, and start-up simply does nothing.
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterWriter({ZqReaderWriterClassOf<TZqDOCXWriter>()});
  }
}

void ZqIoWrtDOCXShutdown() {
  // The environment may already be gone at shut-down, in which case there is nothing to unregister
  // from.
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterWriter({ZqReaderWriterClassOf<TZqDOCXWriter>()});
  }
}
