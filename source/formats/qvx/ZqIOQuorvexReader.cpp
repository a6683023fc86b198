// The reader of the tagged format: tags and text into the loaded body and
// the other blocks, with maps from the numbers of the file (runs, styles,
// pairs, sections) to what was made for them.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/qvx/ZqIOQuorvex.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Parse resets the number maps and hands over to ReadInput, which pulls characters one at a time
// and sends tags to ClosedTag, OpeningTag or ClosingTag, and text to the current paragraph.
// Definitions fill maps indexed by the file's numbers, and later runs and paragraphs look
// themselves up there, so a definition has to come before its first use. FCurrentParagraph, FDepth
// and FFlattened together track the place in the paragraph tree, and must be reset or restored
// together whenever the work block changes. Text that arrives without a current paragraph is
// mostly dropped. Structural errors are reported through Problem and reading goes on.
const char16_t* const kKindNames[] = {u"body", u"header", u"footer", u"unused", u"loadedbody",
                                      u"deleted"};


// The padding sign "=" is not counted here, so it is dropped like a line end and the collected
// text holds data characters alone.
bool IsBase64(int32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// The paragraph type of a tag name, -1 for none.
int32_t ParTypeOf(const UnicodeString& lowercaseName) {
  // The index in the tag name table is itself the type value, which OpeningTag casts to the
  // paragraph type, so the table's order must match the enumeration.
  for (int32_t i = 0; i < ZqQuorvexParTagCount; ++i) {
    if (lowercaseName == ZqQuorvexParTagNames[i]) return i;
  }
  return -1;
}

}  // namespace

TQUORVEXReader::TQUORVEXReader(TZqRTFDataCollectionBase* Owner)
    : TZqCustomTextReader(Owner), FObjectData(std::make_unique<TMemoryStream>()) {}

TQUORVEXReader::~TQUORVEXReader() = default;

bool TQUORVEXReader::AcceptsContent(const AnsiString& Sample) {
  // The search is case-sensitive and finds the mark anywhere in the sample, not just at its start.
  return std::string_view(Sample).find("<!Quorvex_Format") != std::string_view::npos;
}

bool TQUORVEXReader::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"QVX") || SameText(Name, u"QUORVEX") ||
         SameText(Name, ClassNameOfClass());
}

void TQUORVEXReader::Problem(const UnicodeString& text) {
  // The message is kept in the problem list and also sent out as a status message; reading is not
  // stopped.
  FProblems->Add(text);
  FRTFDataCollection->StatusMsg(1, text);
}

int32_t TQUORVEXReader::Number(const TZqCustomHTMLTag& tag, const UnicodeString& name,
                               int32_t fallback) {
  const int32_t i = tag.ParamIndex(name);
  if (i < 0) return fallback;
  const UnicodeString text = tag.ParamStringValue(i);
  // Numbers of more digits than any valid one are out of range, whatever
  // an integer conversion would make of them.
  if (text.size() > 9) return fallback;
  const int32_t value = tag.ParamValue(i, fallback);
  // A value of -1 passes this check and comes back as -1 even when the fallback is another number,
  // so callers that use the result as an index test for negative values themselves.
  if (value < -1 || value > kZqQuorvexMaxNumber) return fallback;
  return value;
}

bool TQUORVEXReader::StyleParam(const TZqCustomHTMLTag& tag, AnsiString& text,
                                bool& abbreviated) const {
  // "wsty" wins when a tag carries both forms. Without either, text and abbreviated stay as the
  // caller set them.
  if (tag.HasParam(u"wsty")) {
    text = tag.NormalizedParamString(u"wsty", u"", false);
    abbreviated = true;
    return true;
  }
  if (tag.HasParam(u"zqsty")) {
    text = tag.NormalizedParamString(u"zqsty", u"", false);
    abbreviated = false;
    return true;
  }
  return false;
}

namespace {

// A raw parameter: its text with only numeric references decoded.
UnicodeString RawText(const TZqCustomHTMLTag& tag, const UnicodeString& name) {
  // Named entities and lone "&" signs stay as they are here; a value without "&#" is returned
  // without a scan.
  const UnicodeString value = tag.ParamString(name, u"");
  if (value.find(u"&#") == UnicodeString::npos) return value;
  UnicodeString out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'&' && i + 2 < value.size() && value[i + 1] == u'#') {
      size_t j = i + 2;
      uint32_t code = 0;
      // At most eight digits are taken, so code cannot overflow 32 bits. A longer number has a
      // digit where the semicolon is expected and stays plain text.
      while (j < value.size() && j < i + 10 && value[j] >= u'0' && value[j] <= u'9') {
        code = code * 10 + (value[j] - u'0');
        ++j;
      }
      // At least one digit and the closing semicolon are needed. In "&#65;" the digits end at
      // index 4, "A" is appended, and i moves to the semicolon, which the loop then steps over.
      if (j > i + 2 && j < value.size() && value[j] == u';') {
        // Values above the Unicode range and single surrogate halves become the replacement
        // character, so the result gets no broken pair from a reference.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        AppendCodePoint(out, static_cast<char32_t>(code));
        i = j;
        continue;
      }
    }
    out.push_back(value[i]);
  }
  return out;
}

// A raw parameter as an attribute string.
AnsiString RawParam(const TZqCustomHTMLTag& tag, const UnicodeString& name, bool) {
  return ZqTextToStyleString(RawText(tag, name));
}

UnicodeString TextParam(const TZqCustomHTMLTag& tag, const UnicodeString& name) {
  return ZqStyleStringToText(std::string_view(tag.NormalizedParamString(name, u"", false)));
}

}  // namespace

int32_t TQUORVEXReader::MapSection(int32_t loadid) {
  // The first entry with the file's number wins; a number that was never defined gives -1, and the
  // caller then starts no section.
  for (TSectionMap& m : FSectionMap) {
    if (m.loadid != loadid) continue;
    // A negative newid marks a section kept back by a load of the body alone. It is created on the
    // first paragraph that refers to it, and the stored id makes later references share the one
    // section.
    if (m.newid < 0) {
      TZqRTFSectionProps* section = FRTFDataCollection->AddSectionProps();
      if (section == nullptr) return -1;
      section->ASetZqSS(m.zqcss);
      m.newid = section->SectionID();
    }
    return m.newid;
  }
  return -1;
}

// =================================================================== parse

TZqRTFDataBlock* TQUORVEXReader::Parse(TStream& Stream) {
  TZqRTFDataBlock* result = TZqCustomTextReader::Parse(Stream);
  // Every number starts out mapped to attribute index 0, so a reference to a run the file never
  // defined gives that index instead of failing. The maps grow when a definition has a higher
  // number.
  FCharAttrNr.assign(1000, 0);
  FParStyleNr.assign(1000, nullptr);
  FObjectMap.assign(1000, TObjectMap{});
  FObjectMapCount = 0;
  FSectionMap.clear();
  FPendingObject = nullptr;
  FPendingPar = nullptr;
  FBase64.clear();
  FBase64Mode = false;
  FSkipMode = false;
  FMergeFieldTag = 0;
  FDepth = 0;
  FFlattened = 0;
  FInFoot = false;
  FUtf8Need = 0;
  FBlocksWithPars.clear();
  try {
    uint32_t ignored = FAttrInterface->IgnoredAttr();
    if ((FLoadOptions & loIgnoreFontSize) != 0 || FOptIgnoreFontSize) {
      // Attribute n is held in bit n-1 of the mask. The bits are added to those already ignored,
      // so settings made earlier stay in force.
      ignored |= 1u << (ZqAT_CharFontSize - 1);
    }
    if ((FLoadOptions & loIgnoreFonts) != 0 || FOptIgnoreFonts) ignored |= 1u << (ZqAT_CharFont - 1);
    FAttrInterface->SetIgnoredAttr(ignored);
    // Paragraphs that stand outside any element tag go to the body, so it has to be the work block
    // before the first tag is read.
    SelectWorkBlock(zqIsBody, zqraOnAllPages, u"");
    ReadInput();
    FinishReading();
  } catch (...) {
    // The error flag is set and the maps are emptied before the exception goes on to the caller.
    // FParStyleNr and FObjectMap hold plain pointers to things owned elsewhere, which must not
    // outlive the read.
    FReadingError = true;
    FCharAttrNr.clear();
    FParStyleNr.clear();
    FObjectMap.clear();
    FSectionMap.clear();
    throw;
  }
  FCharAttrNr.clear();
  FParStyleNr.clear();
  FObjectMap.clear();
  FSectionMap.clear();
  return result;
}

void TQUORVEXReader::AppendCode(int32_t code) {
  // Characters outside a paragraph or in a skipped element are dropped here, so the callers that
  // pass codes need not check.
  if (FCurrentParagraph == nullptr || FSkipMode) return;
  // A four-byte UTF-8 sequence can yield up to 0x1FFFFF, beyond the last Unicode character, so the
  // limit is checked here for references and text alike.
  if (code > 0x10FFFF) code = 0xFFFD;
  if (code > 0xFFFF) {
    // For U+1F600 the remainder is 0xF600; its upper part 0x3D gives 0xD83D and its lower ten bits
    // 0x200 give 0xDE00.
    code -= 0x10000;
    const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (code >> 10)),
                              static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
    AppendWideString(std::u16string_view(pair, 2));
    return;
  }
  AppendWideChar(static_cast<char16_t>(code));
}

void TQUORVEXReader::AppendTextByte(uint8_t byte) {
  // Without the UTF-8 option each byte is one character of code page 1252. Control characters,
  // line ends among them, are dropped in both modes.
  if (!FOptUTF8) {
    if (byte > 31) AppendAnsiChar(byte, 1252);
    return;
  }
  // UTF-8 text: sequences are put together; a broken one gives U+FFFD.
  if (byte < 0x80) {
    // An ASCII byte in the middle of a sequence means the sequence was cut short: one replacement
    // character stands for it, and the byte itself is still taken.
    if (FUtf8Need > 0) AppendCode(0xFFFD);
    FUtf8Need = 0;
    if (byte > 31) AppendWideChar(byte);
    return;
  }
  if ((byte & 0xC0) == 0x80) {
    if (FUtf8Need == 0) {
      AppendCode(0xFFFD);
      return;
    }
    // Each following byte adds six bits. For C3 A9 the lead byte leaves 3, and 3 * 64 + 0x29 gives
    // 0xE9, appended when FUtf8Need reaches 0.
    FUtf8Code = (FUtf8Code << 6) | (byte & 0x3F);
    if (--FUtf8Need == 0) AppendCode(static_cast<int32_t>(FUtf8Code));
    return;
  }
  // A new lead byte before the old sequence is complete gives up the old one, which leaves one
  // replacement character.
  if (FUtf8Need > 0) AppendCode(0xFFFD);
  if ((byte & 0xE0) == 0xC0) {
    FUtf8Code = byte & 0x1F;
    FUtf8Need = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    FUtf8Code = byte & 0x0F;
    FUtf8Need = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    FUtf8Code = byte & 0x07;
    FUtf8Need = 3;
  } else {
    // Bytes from 0xF8 up start no valid sequence; the count is cleared so that the next byte is
    // judged afresh.
    FUtf8Need = 0;
    AppendCode(0xFFFD);
  }
}

void TQUORVEXReader::ReadInput() {
  for (;;) {
    int32_t c = NextChar();
    // A zero byte ends the input just as the real end does.
    if (c < 1) break;
    if (FBase64Mode) {
      if (IsBase64(c)) {
        FBase64.push_back(static_cast<char>(c));
        // The first character came through NextChar; the rest of the run is then taken in bulk
        // from the raw bytes, which is done only while FOptUnicode is off. Otherwise the data is
        // collected here character by character.
        if (!FOptUnicode) TakeBase64Run();
      } else if (c == '<') {
        const int32_t d = NextChar();
        if (d == '/') {
          // Both characters are given back so that the closing tag is parsed by the normal path
          // below, which leads to FinishPendingObject. A "<" without a slash is passed over as a
          // separator.
          StepBack(2);
          FBase64Mode = false;
        } else if (d >= 0) {
          StepBack(1);
        }
      }
      continue;
    }
    if (c == '<') {
      TZqCustomHTMLTag tag(*this);
      // A "<" that starts no tag is text.
      if (tag.Typ() == zqXMLUndefined) {
        AppendTextByte('<');
        continue;
      }
      // "dix" is handled as "div" from here on.
      if (tag.LowercaseName() == u"dix") tag.SetName(u"div");
      // In a skipped header or footer all tags are dropped until the closing element tag. That one
      // still goes through ClosingTag, which selects the body again.
      if (FSkipMode) {
        if (tag.Typ() == zqXMLClosingTag && tag.NameEqual(u"element")) {
          FSkipMode = false;
          ClosingTag(tag);
        }
        continue;
      }
      HandleTag(tag);
      continue;
    }
    if (c == '&') {
      int32_t d = NextChar();
      if (d < 1) break;
      if (d == '#') {
        // The semicolon after a numeric reference is optional: it is swallowed when present, and
        // any other character goes back to be read as text or tag.
        const int32_t code = ReadNumber();
        if (code > 0) AppendCode(code);
        d = NextChar();
        if (d >= 0 && d != ';') StepBack(1);
        continue;
      }
      // A named entity: looked up after each character; names longer
      // than any entity stay text.
      std::string name;
      bool matched = false;
      for (;;) {
        if (d == ';' || d <= 32 || name.size() >= 32) break;
        name.push_back(static_cast<char>(d));
        // The lookup runs after each added character, so the shortest known name wins and the
        // semicolon is not needed. Without a hook nothing matches and the reference stays text.
        const int32_t code = ZqEntityHook != nullptr ? ZqEntityHook(name) : 0;
        if (code >= 1) {
          AppendCode(code);
          matched = true;
          const int32_t e = NextChar();
          if (e >= 0 && e != ';') StepBack(1);
          break;
        }
        d = NextChar();
      }
      if (matched) continue;
      // An unknown name is written out as it stood. In "a & b" the name is empty, "&" is appended,
      // and the blank that ended it is read again.
      if (!FSkipMode && FCurrentParagraph != nullptr) {
        AppendTextByte('&');
        for (const char ch : name) AppendTextByte(static_cast<uint8_t>(ch));
      }
      if (d < 1) break;
      // The character that ended the name is read again as text or tag.
      StepBack(1);
      continue;
    }
    if (FSkipMode || FCurrentParagraph == nullptr) continue;
    // The fast path skips the normal append calls, so it is taken only when none of them has
    // anything pending: no open UTF-8 sequence, hyphen, buffered character or whitespace skipping,
    // and no text marked as deleted.
    if (c >= 32 && c < 127 && FUtf8Need == 0 && !FLastWasHyphen && FScippedChar == 0 &&
        FWBuffer.empty() && !FSkipWhiteSpace && !FLoadAsDeletedText) {
      AppendPlainRun(c);
      continue;
    }
    AppendTextByte(static_cast<uint8_t>(c));
  }
}

void TQUORVEXReader::TakeBase64Run() {
  // An object's data runs to megabytes: the bytes at hand are taken up to
  // the next tag (or a zero byte, which ends the input) at once, line ends
  // and other separators left out.
  for (;;) {
    const std::string_view bytes = AvailableBytes().substr(0, 256 * 1024);
    // When nothing is at hand the loop in ReadInput goes on with NextChar, and the next data
    // character leads back here.
    if (bytes.empty()) return;
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != '<' && bytes[n] != '\0') ++n;
    for (size_t i = 0; i < n;) {
      size_t end = i;
      while (end < n && IsBase64(static_cast<uint8_t>(bytes[end]))) ++end;
      FBase64.append(bytes.data() + i, end - i);
      // The character at end is a separator and is stepped over. For "QUJD", a line break and
      // "REVG", two pieces of four characters are appended and the break is left out.
      i = end + 1;
    }
    SkipAvailable(n);
    DecodeBase64Groups();
    // Stopping short of the window's end means a "<" or zero byte was met. It has not been
    // skipped, so ReadInput sees it next and decides what it means.
    if (n < bytes.size()) return;
  }
}

void TQUORVEXReader::DecodeBase64Groups() {
  // Whole groups of four characters are decoded as the data comes, so that
  // the text is never held whole beside its bytes.
  constexpr size_t kKeep = 64 * 1024;
  // Short data is left alone here and decoded in one go by FinishPendingObject.
  if (FBase64.size() < kKeep) return;
  // With 65538 characters, 65536 are decoded and two stay in front of the data to come. Cutting at
  // a multiple of four keeps the groups aligned across calls; any other cut would garble
  // everything after it.
  const size_t whole = FBase64.size() / 4 * 4;
  ZqBase64DecodeStream(std::string_view(FBase64).substr(0, whole), *FObjectData);
  FBase64.erase(0, whole);
}

void TQUORVEXReader::AppendPlainRun(int32_t first) {
  // A run of plain characters shares its attributes: they are looked up
  // once and the characters appended directly.
  TParagraph* par = FCurrentParagraph;
  // The mask keeps the lower 24 bits of the attribute word, the same part that ReadRun stores in
  // its map.
  const uint32_t word = FAttrInterface->GetCharAttr() & 0xFFFFFFu;
  int32_t c = first;
  for (;;) {
    // Room is added by half the present length plus 64, so that a long paragraph is not
    // reallocated for every few characters.
    if (par->CharMax < par->CharCount + 8) {
      par->SetCapacity(par->CharCount + par->CharCount / 2 + 64);
    }
    par->AppendChar(static_cast<char16_t>(c), word);
    c = NextChar();
    if (c < 32 || c >= 127 || c == '<' || c == '&') break;
  }
  // The character that ended the run belongs to ReadInput and is given back; at the end of the
  // input there is none to return.
  if (c >= 0) StepBack(1);
}

void TQUORVEXReader::HandleTag(TZqCustomHTMLTag& tag) {
  switch (tag.Typ()) {
    case zqXMLClosedTag:
      ClosedTag(tag);
      break;
    case zqXMLOpeningTag:
      OpeningTag(tag);
      break;
    case zqXMLClosingTag:
      ClosingTag(tag);
      break;
    default:
      break;
  }
}

// ============================================================ closed tags

void TQUORVEXReader::ClosedTag(TZqCustomHTMLTag& tag) {
  const UnicodeString& name = tag.LowercaseName();
  // True means that page sizes are to be ignored, not that they are wanted.
  const bool pageSize = (FLoadOptions & loIgnorePageSize) != 0;
  if (name == u"c") {
    const int32_t nr = Number(tag, u"nr", -1);
    // An unknown run number leaves the attributes in effect unchanged.
    if (nr >= 0 && nr < static_cast<int32_t>(FCharAttrNr.size())) {
      FAttrInterface->SetCharAttr(static_cast<uint32_t>(FCharAttrNr[static_cast<size_t>(nr)]));
    }
  } else if (name == u"hy") {
    FLastWasHyphen = true;
  } else if (name == u"cs") {
    ReadRun(tag);
  } else if (name == u"begin") {
    // An object that fails to load is passed over, and the text around it is still read.
    try {
      ReadBegin(tag);
    } catch (const Exception&) {
    }
  } else if (name == u"end") {
    ReadEnd(tag);
  } else if (name == u"txtobj") {
    if (FCurrentParagraph == nullptr) return;
    try {
      ReadClosedObject(tag);
    } catch (const Exception&) {
    }
  } else if (name == u"pstyle") {
    if (!FOptOnlyBody) ReadParStyle(tag);
  } else if (name == u"nstyle") {
    if (!FOptNoNumStyles && (FLoadOptions & loIgnoreNumberDefs) == 0) ReadNumberStyle(tag);
  } else if (name == u"variable") {
    ReadVariable(tag, false);
  } else if (name == u"newsection") {
    // An empty current paragraph is used as the start of the section; one with content gets a new
    // paragraph behind it first.
    if (FCurrentParagraph == nullptr) {
      OpenParagraph();
    } else if (!FCurrentParagraph->IsEmpty()) {
      AppendParagraph(100);
      if (FCurrentParagraph != nullptr && FCurrentParagraph->ParentPar() == nullptr) {
        // AppendParagraph was called directly here, so the record that OpenParagraph relies on has
        // to be brought up to date. Otherwise the next top-level paragraph would go in before this
        // one.
        if (TParagraph** last = LastTopLevel()) *last = FCurrentParagraph;
      }
    }
    TParagraph* par = FCurrentParagraph;
    if (par == nullptr) return;
    // The page break is on unless the tag turns it off, and a paragraph with none before it gets
    // no break.
    if (!FOptNoPageBreaks && tag.ParamValue(u"pagebreak", 1) == 1 && par->PrevPar() != nullptr) {
      par->prop.Include(paprNewPage);
    }
    // From here on a global page format in the file goes to this section instead of the document's
    // header.
    FCurrentSectionProps = par->StartNewSection(false);
    par->prop.Include(paprCanRemoveInAppend);
  } else if (name == u"globalpageformat") {
    if (FOptNoPageInfo || FLoadBodyOnly || pageSize) return;
    const AnsiString text = RawParam(tag, u"zqcss", FOptUTF8);
    if (FCurrentSectionProps != nullptr) {
      FCurrentSectionProps->ASetZqSS(text);
    } else {
      FRTFDataCollection->Header().ASetZqSS(text);
    }
  } else if (name == u"standardfont") {
    if (FClipboardOperation || FOptNoDefaultFont) return;
    AnsiString text = RawParam(tag, u"zqcss", FOptUTF8);
    // Old writers put the size behind a "$" after the font name.
    const size_t dollar = text.find('$');
    // The size is what stands between the character after the last colon and the final "$". So
    // "CharFont:'Arial$x:y11$'" becomes "CharFont:'Arial';CharFontSize:11". Strings without that
    // shape are used unchanged.
    if (dollar != std::string::npos && text.size() >= 2 && text[text.size() - 2] == '$') {
      const size_t colon = text.rfind(':');
      if (colon != std::string::npos && colon > dollar && colon + 2 <= text.size() - 2) {
        text = text.substr(0, dollar) + "';CharFontSize:" +
               text.substr(colon + 2, text.size() - 2 - (colon + 2));
      }
    }
    if (TZqOwnedCharAttrInterface* attr = FRTFDataCollection->ANSITextAttr()) {
      attr->ASetZqSS(std::string_view(text), false, false);
    }
  } else if (name == u"sectionpageformat") {
    if (pageSize || FOptNoPageInfo) return;
    if (FLoadBodyOnly) {
      // Text pasted or inserted: a section break in it brings its section
      // along; the sections no paragraph of it starts stay out.
      FSectionMap.push_back({Number(tag, u"id", -1), -1, RawParam(tag, u"zqcss", FOptUTF8)});
      return;
    }
    TZqRTFSectionProps* section = FRTFDataCollection->AddSectionProps();
    if (section == nullptr) return;
    section->ASetZqSS(RawParam(tag, u"zqcss", FOptUTF8));
    // The section exists already, so the entry carries its real id and needs no stored properties.
    FSectionMap.push_back({Number(tag, u"id", -1), section->SectionID(), {}});
  } else if (name == u"quorvex_format" || name == u"!quorvex_format") {
    LoadingQuorvexVersion = tag.ParamValue(u"V", 0);
  }
}

void TQUORVEXReader::ReadRun(TZqCustomHTMLTag& tag) {
  AnsiString text;
  bool abbreviated = false;
  if (StyleParam(tag, text, abbreviated)) {
    // The reader's own attribute interface serves to build the run, so after a definition the
    // attributes in effect are those of that run.
    FAttrInterface->ASetZqSS(std::string_view(text), false, abbreviated);
  } else {
    FAttrInterface->Clear();
  }
  const int32_t base = Number(tag, u"base", 0);
  // Number 0 stands for no style. The style must already have been read, as its slot is empty
  // otherwise.
  if (base > 0 && base < static_cast<int32_t>(FParStyleNr.size()) &&
      (FLoadOptions & loNoCharStyles) == 0) {
    if (TZqTextStyle* style = FParStyleNr[static_cast<size_t>(base)]) {
      if (FRTFProps->ParStyles() != nullptr) {
        const int32_t id = FRTFProps->ParStyles()->GetID(style);
        if (id > 0) FAttrInterface->WriteValue(ZqAT_CharStyleSheet, id);
      }
    }
  }
  const int32_t nr = Number(tag, u"nr", -1);
  // Without a usable number the attributes are set but nothing can refer to them later.
  if (nr < 0) return;
  if (nr >= static_cast<int32_t>(FCharAttrNr.size())) FCharAttrNr.resize(static_cast<size_t>(nr) + 512, 0);
  // What is stored is the attribute index of this document, which the "c" tag puts back into
  // effect by the file's number.
  FCharAttrNr[static_cast<size_t>(nr)] = static_cast<int32_t>(FAttrInterface->GetCharAttr() & 0xFFFFFF);
}

void TQUORVEXReader::ReadParStyle(TZqCustomHTMLTag& tag) {
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  if (styles == nullptr) return;
  const int32_t nr = Number(tag, u"nr", -1);
  if (nr < 0) return;
  if (nr >= static_cast<int32_t>(FParStyleNr.size())) FParStyleNr.resize(static_cast<size_t>(nr) + 100, nullptr);
  const UnicodeString name = TextParam(tag, u"name");
  // Styles are matched by name, so a style the document already has is used instead of adding a
  // second one.
  TZqRTFStyleElement* element = styles->GetStyle(name);
  const bool existed = element != nullptr;
  const bool ignoreSheet = FOptNoStyles || (FLoadOptions & loIgnoreStylesheet) != 0;
  if (!existed && !ignoreSheet && (FLoadOptions & loIgnoreUnknownStyles) == 0) {
    element = styles->Add(name, 0xFFFFFFFFu);
  }
  // The slot is filled before the returns below, so paragraphs can still refer to an existing
  // style when its definition in the file is ignored. A style not taken over leaves nullptr, which
  // is later read as no style.
  FParStyleNr[static_cast<size_t>(nr)] = element != nullptr ? element->GetTextStyle() : nullptr;
  if (element == nullptr || ignoreSheet) return;
  if (existed && (FLoadOptions & loDontOverwriteExistingStyles) != 0) return;
  TZqTextStyle* store = element->GetTextStyle();
  AnsiString text;
  bool abbreviated = false;
  if (StyleParam(tag, text, abbreviated)) {
    store->ASetZqSS(std::string_view(text), false, abbreviated, true, element);
  }
  int32_t reference = Number(tag, u"NSTY", -1);
  // The tag's own "NSTY" comes first, then a number inside the style string. Either is a number of
  // the file and must be turned into the document's number before it is stored.
  if (reference < 0 && !store->AGet(ZqAT_NumberStyle, reference)) reference = 0;
  if (reference > 0) store->ASet(ZqAT_NumberStyle, GetMappedNumber(reference));
  const int32_t base = Number(tag, u"base", -1);
  if (base >= 0 && base < static_cast<int32_t>(FParStyleNr.size())) {
    TZqTextStyle* baseStore = FParStyleNr[static_cast<size_t>(base)];
    // A style named as its own base, or a base not read yet, gives id 0, so a style cannot become
    // its own direct parent.
    const int32_t id = baseStore != nullptr && baseStore != store ? styles->GetID(baseStore) : 0;
    store->ASetBaseStyle(id);
  }
  if (tag.ParamValue(u"default", 0) > 0) element->SetIsDefault(true);
  const UnicodeString next = TextParam(tag, u"next");
  if (!next.empty()) element->SetNextStyleName(next);
}

void TQUORVEXReader::ReadNumberStyle(TZqCustomHTMLTag& tag) {
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return;
  const int32_t nid = Number(tag, u"nid", -1);
  // "nid" is preferred to "id" when it is at least 1; a style without a positive number is left
  // out, since nothing could refer to it.
  const int32_t nr = nid >= 1 ? nid : Number(tag, u"id", -1);
  if (nr <= 0) return;
  // The style keeps its number when the document has no style of that
  // number, so that a document read into an empty one keeps its numbers.
  TZqRTFNumberingStyle* style = numbers->GetStyle(nr) == nullptr
                                    ? numbers->_Add(nr)
                                    : dynamic_cast<TZqRTFNumberingStyle*>(numbers->Add(u"", 0));
  if (style == nullptr) return;
  AnsiString text;
  bool abbreviated = false;
  if (StyleParam(tag, text, abbreviated) && style->GetTextStyle() != nullptr) {
    style->GetTextStyle()->ASetZqSS(std::string_view(text), false, abbreviated, true);
  }
  // "ngroup" takes the place of "group" whenever it is present, even if its value is not valid and
  // falls back to 0.
  style->SetGroup(tag.HasParam(u"ngroup") ? Number(tag, u"ngroup", 0) : Number(tag, u"group", 0));
  style->SetLevelInGroup(Number(tag, u"level", 0));
  style->SetName(TextParam(tag, u"name"));
  if (tag.ParamValue(u"abstract", 0) > 0) style->SetIsAbstract(true);
  // The two numbers differ when the file's number was taken in the document. The pair is recorded
  // so that references in paragraphs and styles can be translated.
  AddNumberMap(nr, style->Number(), style);
}

// ================================================================ objects

TZqTextObj* TQUORVEXReader::NewObject(TZqCustomHTMLTag& tag, const UnicodeString& chParam) {
  if (FCurrentParagraph == nullptr) return nullptr;
  auto obj = std::make_unique<TZqTextObj>();
  obj->ASetZqSS(tag.NormalizedParamString(u"zqsty", u"", false));
  int32_t ch = tag.ParamValue(chParam, 1);
  // Character values outside one byte become 1 before the conversion from code page 1252.
  if (ch < 0 || ch > 255) ch = 1;
  // The character is of code page 1252.
  const std::string byte(1, static_cast<char>(ch));
  const UnicodeString wide = CodePageToUnicode(1252, byte);
  const char16_t objectChar = wide.empty() ? u'\1' : wide[0];
  const uint32_t word = FAttrInterface->GetCharAttr() & 0xFFFFFFu;
  // The paragraph takes ownership on insertion. The plain pointer kept here is good only as long
  // as the object's character stays in the paragraph.
  TZqTextObj* made = obj.get();
  FCurrentParagraph->Insert(FCurrentParagraph->CharCount, std::move(obj), objectChar, word);
  return made;
}

void TQUORVEXReader::ReadBegin(TZqCustomHTMLTag& tag) {
  TZqTextObj* obj = NewObject(tag, u"ch");
  if (obj == nullptr) return;
  TZqTextObjModes mode = obj->Mode();
  // The modes are forced, whatever the attribute string said, because the tag itself states that
  // this is the opening half of a pair.
  mode.Include(zqobjUsedPairwise);
  mode.Include(zqobjIsOpening);
  mode.Exclude(zqobjIsClosing);
  obj->SetMode(mode);
  obj->SetStyleName(RawText(tag, u"class"));
  const UnicodeString style = TextParam(tag, u"style");
  if (!style.empty()) {
    obj->MakeStyle(true);
    obj->Style()->ASetZqSS(ZqTextToStyleString(style), false, false, true);
  }
  if (tag.HasParam(u"params")) obj->SetParams(TextParam(tag, u"params"));
  // The map is filled up to FObjectMapCount, not to its size; the slots behind the count are spare
  // room.
  if (static_cast<int32_t>(FObjectMap.size()) <= FObjectMapCount) {
    FObjectMap.resize(FObjectMap.size() + 1000);
  }
  TObjectMap& entry = FObjectMap[static_cast<size_t>(FObjectMapCount)];
  // An entry is made even for a merge field that is dropped. Its Obj stays nullptr, which tells
  // ReadEnd to drop the closing half as well.
  entry = TObjectMap{Number(tag, u"Tag", 0), 0, nullptr};
  if (FOptNoMergeFields && obj->ObjType() == zqobjMergeField) {
    // NewObject put the object at the end of the paragraph, so the last character is the one to
    // remove; obj must not be used after this.
    FCurrentParagraph->DeleteChar(FCurrentParagraph->CharCount - 1);
  } else {
    // The object gets a new tag of this document, and the file's tag serves only to find the pair
    // again.
    entry.IsTag = obj->NewTag();
    entry.Obj = obj;
  }
  ++FObjectMapCount;
}

void TQUORVEXReader::ReadEnd(TZqCustomHTMLTag& tag) {
  const int32_t t = Number(tag, u"Tag", 0);
  if (FObjectMapCount <= 0) return;
  TObjectMap& last = FObjectMap[static_cast<size_t>(FObjectMapCount - 1)];
  // The innermost open pair was dropped on reading its start, so its end goes too.
  if (last.Obj == nullptr && last.LoadTag == t) {
    --FObjectMapCount;
    return;
  }
  // The search runs from the innermost entry outwards, so when a tag number occurs twice the later
  // opening is matched first.
  for (int32_t i = FObjectMapCount - 1; i >= 0; --i) {
    TObjectMap& entry = FObjectMap[static_cast<size_t>(i)];
    if (entry.LoadTag != t) continue;
    if (entry.Obj != nullptr) {
      if (FCurrentParagraph == nullptr) OpenParagraph();
      if (FCurrentParagraph == nullptr) return;
      TZqTextObj* opening = entry.Obj;
      auto obj = std::make_unique<TZqTextObj>();
      // Type, name and source are copied from the opening object, as the end tag is read here for
      // nothing but its tag number and character.
      obj->_SetObjType(opening->ObjType());
      TZqTextObjModes mode = opening->Mode();
      mode.Exclude(zqobjIsOpening);
      mode.Include(zqobjUsedPairwise);
      mode.Include(zqobjIsClosing);
      obj->SetMode(mode);
      obj->SetName(opening->Name());
      obj->SetSource(opening->Source());
      obj->SetTag(entry.IsTag);
      int32_t ch = tag.ParamValue(u"ch", 1);
      if (ch < 0 || ch > 255) ch = 1;
      const uint32_t word = FAttrInterface->GetCharAttr() & 0xFFFFFFu;
      FCurrentParagraph->Insert(FCurrentParagraph->CharCount, std::move(obj),
                                static_cast<char16_t>(ch), word);
    }
    // The count shrinks only for the innermost entry. With begin 5, begin 6, end 5, end 6, the
    // first end leaves the count at 2 so that entry 6 can still be found, and the second brings it
    // to 1.
    if (i == FObjectMapCount - 1) --FObjectMapCount;
    return;
  }
}

void TQUORVEXReader::ReadClosedObject(TZqCustomHTMLTag& tag) {
  TZqTextObj* obj = NewObject(tag, u"ch");
  if (obj == nullptr) return;
  obj->SetStyleName(RawText(tag, u"class"));
  const UnicodeString style = TextParam(tag, u"style");
  if (!style.empty()) {
    obj->MakeStyle(true);
    obj->Style()->ASetZqSS(ZqTextToStyleString(style), false, false, true);
  }
  const UnicodeString extra = TextParam(tag, u"extra");
  if (!extra.empty()) {
    obj->MakeExtra(true);
    obj->Extra()->SetText(extra);
  }
  const int32_t t = Number(tag, u"Tag", 0);
  // Unlike in ReadBegin the pairing modes are not forced here but taken as the object has them,
  // and a tag of 0 or less makes no pair.
  if (!obj->Mode().Contains(zqobjUsedPairwise) || t <= 0) return;
  if (obj->Mode().Contains(zqobjIsOpening)) {
    if (static_cast<int32_t>(FObjectMap.size()) <= FObjectMapCount) {
      FObjectMap.resize(FObjectMap.size() + 1000);
    }
    FObjectMap[static_cast<size_t>(FObjectMapCount++)] = TObjectMap{t, obj->NewTag(), obj};
  } else if (obj->Mode().Contains(zqobjIsClosing)) {
    for (int32_t i = FObjectMapCount - 1; i >= 0; --i) {
      if (FObjectMap[static_cast<size_t>(i)].LoadTag == t) {
        // The closing object takes the new tag given to its opening half. The entry stays in the
        // map, and without a match the object keeps the tag it has.
        obj->SetTag(FObjectMap[static_cast<size_t>(i)].IsTag);
        break;
      }
    }
  }
}

void TQUORVEXReader::ReadOpeningObject(TZqCustomHTMLTag& tag) {
  // Data left from an object whose closing tag never came is thrown away, so that it cannot run
  // into this one.
  FObjectData->Clear();
  FBase64.clear();
  FPendingObject = nullptr;
  FPendingPar = nullptr;
  if (FCurrentParagraph == nullptr) OpenParagraph();
  TZqTextObj* obj = NewObject(tag, u"anchor");
  if (obj == nullptr) return;
  const int32_t ch = tag.ParamValue(u"ch", -1);
  // NewObject has set a character from "anchor" or the default 1; "ch" replaces it when no anchor
  // was given.
  if (ch >= 1 && ch <= 255 && !tag.HasParam(u"anchor")) {
    const UnicodeString wide = CodePageToUnicode(1252, std::string(1, static_cast<char>(ch)));
    if (!wide.empty()) FCurrentParagraph->CharItem[static_cast<size_t>(FCurrentParagraph->CharCount - 1)] = wide[0];
  }
  FPendingObject = obj;
  FPendingPar = FCurrentParagraph;
  FPendingData = tag.ParamString(u"data", u"");
  FPendingType = tag.ParamString(u"type", u"");
  if (WideLowerCase(FPendingData).find(u"-embedded") != UnicodeString::npos) {
    // Embedded data is raw bytes directly behind the tag. It has to be copied now by its stated
    // size, since a "<" among the bytes would otherwise be parsed as a tag.
    const int32_t size = tag.ParamValue(u"size", 0);
    if (size > 0) CopyBytesTo(*FObjectData, size, false);
  } else {
    FBase64Mode = true;
  }
}

void TQUORVEXReader::FinishPendingObject(TZqCustomHTMLTag&) {
  TZqTextObj* obj = FPendingObject;
  TParagraph* par = FPendingPar;
  // The pending state is cleared before anything can fail, so a second closing tag finds no object
  // and does nothing.
  FPendingObject = nullptr;
  FPendingPar = nullptr;
  FBase64Mode = false;
  if (obj == nullptr || par == nullptr) return;
  const UnicodeString data = WideLowerCase(FPendingData);
  // The comparison covers the first twelve characters, so "zqvcl-binary-embedded" is accepted too.
  // For other kinds the data is discarded and the object stays.
  if (data.compare(0, 12, u"zqvcl-binary") == 0) {
    if (FOptNoImages || (FLoadOptions & loIgnoreGraphics) != 0 ||
        (FLoadOptions & loIgnoreQuorvexObjects) != 0) {
      // The object's character is the last one of its paragraph.
      if (par->CharCount > 0 && par->GetObjectRef(par->CharCount - 1) == obj) {
        par->DeleteChar(par->CharCount - 1);
      }
    } else {
      TZqObject* loaded = nullptr;
      try {
        if (data.find(u"embedded") != UnicodeString::npos) {
          // Copying or decoding left the stream at its end, so it is rewound before loading.
          FObjectData->SetPosition(0);
          loaded = obj->LoadVCLBinary(FPendingType, FObjectData.get());
        } else {
          // Whole groups of large data are in the stream already, and this adds what was still
          // waiting. The bytes join up because the earlier cuts fell on group boundaries.
          ZqBase64DecodeStream(std::string_view(FBase64), *FObjectData);
          FBase64.clear();
          FObjectData->SetPosition(0);
          loaded = obj->LoadVCLDecoded(FPendingType, FObjectData.get());
        }
      } catch (const Exception&) {
        loaded = nullptr;
      }
      // An object that names a stream has its content requested by that name, with the load path
      // passed along.
      if (loaded != nullptr && !loaded->StreamName().empty()) {
        FRTFDataCollection->RequestHTTPImage(this, FLoadPath, loaded->StreamName(), obj);
      }
      AddProcessedImage(obj);
    }
  }
  FObjectData->Clear();
  FBase64.clear();
}

// ========================================================== opening tags

TParagraph** TQUORVEXReader::LastTopLevel() {
  // Each block has its own record, so reading a footnote or header in between does not disturb
  // where the body goes on.
  if (FWorkRTFData == nullptr) return nullptr;
  for (auto& [block, par] : FBlocksWithPars) {
    if (block == FWorkRTFData) return &par;
  }
  // The address returned points into the vector and is no longer valid once another block is added
  // or one is erased, so it must be used at once and not kept.
  FBlocksWithPars.emplace_back(FWorkRTFData, nullptr);
  return &FBlocksWithPars.back().second;
}

TParagraph* TQUORVEXReader::OpenParagraph() {
  if (FCurrentParagraph != nullptr && FDepth >= kZqQuorvexMaxNesting) {
    // At the cap the paragraph becomes a sibling; its end tag leaves no
    // level.
    ++FFlattened;
    // Starting from the parent puts the new paragraph beside the current one. FDepth stays at the
    // cap, and FFlattened notes that one end tag must not leave a level.
    TParagraph* parent = FCurrentParagraph->ParentPar();
    FCurrentParagraph = parent;
    --FParLevel;
    TParagraph* par = AppendChildParagraph(100);
    return par;
  }
  const bool nested = FCurrentParagraph != nullptr;
  TParagraph* par = nullptr;
  // The record is consulted for top-level paragraphs only; nested ones go below the current
  // paragraph.
  TParagraph** last = nested ? nullptr : LastTopLevel();
  if (last != nullptr && *last != nullptr) {
    // A block that already holds paragraphs of this read gets one more
    // behind the last it got, even when that one is empty.
    FCurrentParagraph = *last;
    par = AppendParagraph(100);
  } else {
    par = AppendChildParagraph(100);
  }
  if (last != nullptr && par != nullptr) *last = par;
  if (par != nullptr) par->SetLoadedCharAttr(0);
  // A top-level paragraph has depth 0, so FDepth counts the levels below it.
  if (nested) ++FDepth;
  return par;
}

void TQUORVEXReader::CloseParagraph() {
  // End tags of flattened paragraphs are used up first. Without this each would leave a real
  // level, and the following text would land too high in the tree.
  if (FFlattened > 0) {
    --FFlattened;
    return;
  }
  if (FCurrentParagraph == nullptr) return;
  if (FCurrentParagraph->ParentPar() != nullptr) {
    LeaveChildLevel();
    if (FDepth > 0) --FDepth;
  } else {
    // After a top-level paragraph there is no current one, so the line breaks and blanks between
    // paragraph tags do not become text.
    FCurrentParagraph = nullptr;
    FDepth = 0;
  }
}

void TQUORVEXReader::RowCheck() {
  if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() == zqIsTableRow) return;
  if (FCurrentParagraph != nullptr) {
    // The current place is inside a cell that was not closed: levels are left up to the row, and
    // the new cell is then opened there.
    if (TParagraph* row = FCurrentParagraph->ParentRow()) {
      while (FCurrentParagraph != row && FCurrentParagraph != nullptr) CloseParagraph();
      FFlattened = 0;
      FCurrentParagraph = row;
      Problem(u"QUORVEX READER: </TD> missing");
      return;
    }
  }
  Problem(u"QUORVEX READER: <TR> missing");
  // A cell without any table gets a table and a row made for it; inside a table, only the row.
  // Below another kind of paragraph nothing is made, and the cell opens there.
  if (FCurrentParagraph == nullptr) {
    if (OpenParagraph() != nullptr) FCurrentParagraph->SetParagraphType(zqIsTable);
  }
  if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() == zqIsTable) {
    if (OpenParagraph() != nullptr) FCurrentParagraph->SetParagraphType(zqIsTableRow);
  }
}

void TQUORVEXReader::ApplyParagraphParams(TParagraph* par, TZqCustomHTMLTag& tag) {
  // Attributes of the text before must not run on into this paragraph.
  FAttrInterface->Clear();
  const int32_t cs = Number(tag, u"cs", 0);
  if (cs > 0 && cs < static_cast<int32_t>(FCharAttrNr.size())) {
    par->SetLoadedCharAttr(static_cast<uint32_t>(FCharAttrNr[static_cast<size_t>(cs)]));
  }
  const int32_t mode = tag.ParamValue(u"mode", 0);
  // Each bit set in "mode" turns on one flag; bits without an entry in the table are ignored, and
  // no flag is cleared here.
  for (const TZqQuorvexModeBit& m : std::span(ZqQuorvexModeBits, static_cast<size_t>(ZqQuorvexModeBitCount))) {
    if ((mode & m.bit) == 0) continue;
    if (m.flag == paprNewPage && FOptNoPageBreaks) continue;
    par->prop.Include(m.flag);
  }
  const int32_t section = Number(tag, u"section", -1);
  if (section >= 0) {
    // In a load of the body alone this call is what creates the section. The id stored is the
    // document's, not the file's.
    const int32_t id = MapSection(section);
    if (id >= 0) {
      par->prop.Include(paprNewSection);
      par->SectionID = id;
    }
  }
  AnsiString text;
  bool abbreviated = false;
  if (StyleParam(tag, text, abbreviated)) par->ASetZqSS(std::string_view(text), false, abbreviated, true);
  int32_t reference = Number(tag, u"NSTY", -1);
  if (reference < 0 && !par->AGet(ZqAT_NumberStyle, reference)) reference = 0;
  if (reference > 0) par->ASet(ZqAT_NumberStyle, GetMappedNumber(reference));
  int32_t width = 0;
  // A negative box width is removed rather than kept.
  if (par->AGet(ZqAT_BoxWidth, width) && width < 0) par->ADel(ZqAT_BoxWidth);
  if (FOptIgnoreKeepN) par->ADel(ZqAT_ParKeepN);
  if (!FOptNoStyles && !FOptBaseText) {
    const int32_t base = Number(tag, u"base", -1);
    if (base >= 0 && base < static_cast<int32_t>(FParStyleNr.size())) {
      TZqTextStyle* store = FParStyleNr[static_cast<size_t>(base)];
      // The style is found again by its store; a number whose style was not taken over gives id 0.
      const int32_t id = store != nullptr && FRTFProps->ParStyles() != nullptr
                             ? FRTFProps->ParStyles()->GetID(store)
                             : 0;
      par->ASetBaseStyle(id);
    }
  }
  par->SetName(TextParam(tag, u"name"));
  const UnicodeString cls = RawText(tag, u"class");
  if (!cls.empty()) par->SetABaseStyleName(cls);
}

void TQUORVEXReader::ReadElement(TZqCustomHTMLTag& tag) {
  const int32_t section = Number(tag, u"section", 0);
  const UnicodeString kindName = WideLowerCase(tag.ParamString(u"kind", u""));
  // The names stand in the order of the kind values. 6 lies behind the last of them, marks an
  // unknown name, and is still passed on to the block selection.
  int32_t kind = 6;
  for (int32_t i = 0; i < 6; ++i) {
    if (kindName == kKindNames[i]) kind = i;
  }
  // Text loaded alone (a paste) leaves the document's headers and footers
  // alone, but takes those of a section it starts itself.
  bool ownSection = false;
  for (const TSectionMap& m : FSectionMap) {
    // A section counts as started by the pasted text once one of its paragraphs has given it an
    // id, so paragraphs must come before the headers and footers of their section.
    ownSection = ownSection || (section > 0 && m.loadid == section && m.newid >= 0);
  }
  if ((kind == zqIsHeader || kind == zqIsFooter) &&
      ((FLoadBodyOnly && !ownSection) || (FLoadOptions & loIgnoreHeaderFooter) != 0 ||
       FOptOnlyBody)) {
    FSkipMode = true;
    return;
  }
  FCurrentParagraph = nullptr;
  FDepth = 0;
  FFlattened = 0;
  bool selected = false;
  try {
    selected = SelectBlockFromTag(tag, static_cast<TZqPagePropertyKind>(kind), u"", section);
  } catch (const Exception&) {
    selected = false;
  }
  // The error is reported, and the content that follows goes to whatever work block is set.
  if (!selected) Problem(u"Wrong parameters for <Element>");
  // The block selected may have been emptied: paragraphs made in it
  // before are gone.
  for (auto it = FBlocksWithPars.begin(); it != FBlocksWithPars.end(); ++it) {
    // Keeping the old pointer would make OpenParagraph append behind a paragraph that may no
    // longer exist.
    if (it->first == FWorkRTFData) {
      FBlocksWithPars.erase(it);
      break;
    }
  }
  FCurrentParagraph = nullptr;
  FDepth = 0;
  for (const TSectionMap& m : FSectionMap) {
    if (m.loadid == section && m.newid >= 0 && FWorkRTFData != nullptr) {
      // The block is tied to the id the section got in this document; the number in the file may
      // differ.
      FWorkRTFData->SetUsedForSectionID(m.newid);
      break;
    }
  }
}

void TQUORVEXReader::ReadFootnote(TZqCustomHTMLTag& tag) {
  if (FCurrentParagraph == nullptr) return;
  TZqTextObj* obj = AppendTextObject(zqobjFootnote, u"", false, false, u"");
  if (obj == nullptr) return;
  const AnsiString text = tag.NormalizedParamString(u"zqsty", u"", false);
  if (!text.empty()) obj->ASetZqSS(text);
  // The type is set again after the attribute string, so that the object is a footnote whatever
  // the string brought along.
  obj->_SetObjType(zqobjFootnote);
  // The object in the text and the block with the note's content share this unique name, which
  // links the two.
  const UnicodeString name = FRTFDataCollection->UniqueName(zqIsFootnote, u"FOOT_");
  obj->SetName(name);
  TZqRTFDataBlock* block = FRTFDataCollection->Append(zqIsFootnote, zqraOnAllPages, name);
  // The place in the text is kept until the closing "foot" tag. There is one set of fields and not
  // a stack, so the state of one note is held at a time.
  FFootSavedAttr = FAttrInterface->GetCharAttr();
  FFootSavedPar = FCurrentParagraph;
  FFootSavedBlock = FWorkRTFData;
  FFootSavedDepth = FDepth;
  FFootSavedFlattened = FFlattened;
  FFootSavedLevel = FParLevel;
  FInFoot = true;
  SetWorkBlock(block);
  // The note starts as a tree of its own: its first paragraph is at top level, and depth and
  // flattening count from zero.
  FCurrentParagraph = nullptr;
  FParLevel = 0;
  FDepth = 0;
  FFlattened = 0;
}

void TQUORVEXReader::ReadVariable(TZqCustomHTMLTag& tag, bool withData) {
  if (FOptNoVariables || (FLoadOptions & loDontLoadRTFVariables) != 0) return;
  TZqRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables();
  if (vars == nullptr) return;
  const UnicodeString name = TextParam(tag, u"name");
  const UnicodeString data = WideLowerCase(tag.ParamString(u"data", u""));
  // The Base64 text directly behind the tag is read to the stream here, ahead of the main loop,
  // which would take it as text.
  if (withData && data == u"binary") {
    TMemoryStream* stream = vars->AddStream(name);
    if (stream != nullptr) {
      stream->Clear();
      ReadBase64To(*stream);
    }
    return;
  }
  if (FOptDontAddRTFVariables || FClipboardOperation ||
      (FLoadOptions & loDontAddRTFVariables) != 0) {
    // With these options variables written as a single closed tag are left out, while those with
    // an opening tag are still read.
    if (!withData) return;
  }
  // A closed tag has its value in "text" whatever "data" says; an opening tag needs "ansi" for
  // that.
  if (data == u"ansi" || !withData) vars->AddString(name, TextParam(tag, u"text"), false);
}

void TQUORVEXReader::OpeningTag(TZqCustomHTMLTag& tag) {
  const UnicodeString& name = tag.LowercaseName();
  if (name == u"element") {
    ReadElement(tag);
  } else if (name == u"foot") {
    ReadFootnote(tag);
  } else if (name == u"template") {
    if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() == zqIsTable) {
      // The opening tag just marks the table. The rows that follow are read as ordinary children,
      // and the closing tag moves them to the template.
      FCurrentParagraph->prop.Include(paprGridTable);
    }
  } else if (name == u"th" || name == u"td") {
    // This makes sure the current paragraph is a row, where possible, before the cell is opened
    // below it.
    RowCheck();
    TParagraph* par = OpenParagraph();
    if (par == nullptr) return;
    par->_DefaultHeight = 10;
    par->prop.Include(paprIsTable);
    if (name == u"th") par->prop.Include(paprIsHeader);
    ApplyParagraphParams(par, tag);
  } else if (name == u"mergefield") {
    if (FOptNoMergeFields) return;
    if (FCurrentParagraph == nullptr) OpenParagraph();
    TZqTextObj* obj = AppendTextObject(zqobjMergeField, TextParam(tag, u"name"), false, true,
                                       TextParam(tag, u"command"));
    // The tag is kept so that the closing mark can be given the same one, which makes the two a
    // pair.
    if (obj != nullptr) FMergeFieldTag = obj->NewTag();
  } else if (name == u"txtobj") {
    try {
      ReadOpeningObject(tag);
    } catch (const Exception&) {
      // ReadOpeningObject turns on the Base64 mode as its last step, so after an exception the
      // reader is still in normal text mode.
      FPendingObject = nullptr;
      FPendingPar = nullptr;
    }
  } else if (name == u"variable") {
    ReadVariable(tag, true);
  } else {
    const int32_t type = ParTypeOf(name);
    // Unknown tags are ignored, but the text inside them is still read into the current paragraph.
    if (type < 0 || type == zqIsTableTemplateList) return;
    TParagraph* par = OpenParagraph();
    if (par == nullptr) return;
    par->_DefaultHeight = 10;
    par->SetParagraphType(static_cast<TZqParagraphType>(type));
    ApplyParagraphParams(par, tag);
  }
}

// ========================================================== closing tags

void TQUORVEXReader::ClosingTag(TZqCustomHTMLTag& tag) {
  const UnicodeString& name = tag.LowercaseName();
  if (name == u"table") {
    if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() != zqIsTable) {
      // Cells and rows left open are closed up to the nearest table first. Without an enclosing
      // table the tag has no effect.
      if (TParagraph* table = FCurrentParagraph->ParentTable()) {
        while (FCurrentParagraph != nullptr && FCurrentParagraph != table) CloseParagraph();
        FFlattened = 0;
      }
    }
    if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() == zqIsTable) {
      CloseParagraph();
    }
  } else if (name == u"numberstyles") {
    // This runs when the list is complete, after ReadNumberStyle has recorded the number of each
    // style it took.
    MergeNumberStyles();
  } else if (name == u"td" || name == u"th") {
    // The cell was opened as a sibling at the nesting cap, so its end leaves no level.
    if (FFlattened > 0) {
      --FFlattened;
      return;
    }
    // Leaving up to the row also closes paragraphs inside the cell whose end tags are missing. The
    // row stays current, ready for the next cell.
    TParagraph* row = FCurrentParagraph != nullptr ? FCurrentParagraph->ParentRow() : nullptr;
    if (row == nullptr) {
      Problem(u"QUORVEX READER: <TD> missing");
      return;
    }
    while (FCurrentParagraph != nullptr && FCurrentParagraph != row) CloseParagraph();
  } else if (name == u"template") {
    if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() == zqIsTable) {
      // All children the table has at this point go to the template, so rows read after the tag
      // are the table's real content.
      FCurrentParagraph->MoveChildrenToTemplate();
    }
  } else if (name == u"mergefield") {
    if (FOptNoMergeFields) return;
    if (FCurrentParagraph == nullptr) return;
    if (TZqTextObj* obj = AppendTextObject(zqobjMergeField, u"", true, true, u"")) {
      obj->SetTag(FMergeFieldTag);
    }
    FMergeFieldTag = 0;
  } else if (name == u"txtobj") {
    FinishPendingObject(tag);
  } else if (name == u"element") {
    FSkipMode = false;
    // Reading returns to the body. The next paragraph is opened behind the last one made there,
    // which LastTopLevel still knows.
    SelectWorkBlock(zqIsBody, zqraOnAllPages, u"");
    FCurrentParagraph = nullptr;
    FDepth = 0;
    FFlattened = 0;
  } else if (name == u"foot") {
    // A closing tag without an open note must not restore old values.
    if (!FInFoot) return;
    FInFoot = false;
    // Back to the body, in the paragraph that holds the note, with the
    // attributes in effect before it.
    if (FFootSavedBlock != nullptr) {
      SetWorkBlock(FFootSavedBlock);
    } else {
      SelectWorkBlock(zqIsBody, zqraOnAllPages, u"");
    }
    // Place and level are put back after the block is selected, so that they hold whatever the
    // selection does to them.
    FCurrentParagraph = FFootSavedPar;
    FDepth = FFootSavedDepth;
    FFlattened = FFootSavedFlattened;
    FParLevel = FFootSavedLevel;
    FAttrInterface->SetCharAttr(FFootSavedAttr);
  } else if (ParTypeOf(name) >= 0) {
    // The name is not compared with the open paragraph: any paragraph end tag closes the current
    // one.
    CloseParagraph();
  }
}
