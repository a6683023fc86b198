// The RTF scanner: control words and their parameters, escapes, Unicode
// and hex characters, ignorable destinations, binary data, the group stack
// and the routing of characters to the current destination.
#include <algorithm>
#include <cstring>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/formats/rtf/ZqRTFKeywords.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"

namespace {

// Windows-1252 for the bytes 0x80 to 0x9F; its five undefined positions
// pass unchanged.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Plain characters waiting for the paragraph at most.
constexpr size_t kMaxRunLength = 1 << 16;

// Numbers beyond this read as this: a parameter never wraps.
constexpr int64_t kMaxParameter = 2147483647;

bool IsLetter(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Destinations whose characters are collected as text of the reader.
bool CollectsString(TZqRDS d) {
  switch (d) {
    case rdsAnyString:
    case rdsAnySVString:
    case rdsFieldParams:
    case rdsParName:
    case rdsCellName:
    case rdsCellCommand:
    case rdsZqTable:
    case rdsStyleSheet:
    case rdsListName:
    case rdsPNTextA:
    case rdsPNTextB:
    case rdsInfoItem:
    case rdsInfoItemName:
    case rdsFootnote:
    case rdsBookmark:
    case rdsMergePar:
    case rdsMergeVar:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ===================================================================== loop

void TZqRTFReader::ScanPlainText() {
  // Text in memory goes into the run byte by byte without the scanner
  // while nothing but plain 7-bit characters comes.
  const uint8_t* p = FMemoryStreamP;
  int64_t pos = FMemoryStreamPos;
  const int64_t end = FMemoryStreamLen;
  // The run is flushed now and then, so a huge paragraph is not held twice.
  const int64_t stop = std::min<int64_t>(end, pos + static_cast<int64_t>(kMaxRunLength));
  while (pos < stop) {
    const uint8_t b = p[pos];
    if (b >= 0x80 || b == '\\' || b == '{' || b == '}') break;
    if (b >= 32 || b == 9) {
      FRun.push_back(static_cast<char16_t>(b));
    } else if (b != 10 && b != 13) {
      break;
    }
    ++pos;
  }
  FMemoryStreamPos = pos;
}

void TZqRTFReader::MainLoop() {
  FFastPath = true;
  for (;;) {
    try {
      if (!ScanStep()) return;
    } catch (const EAssertionFailed&) {
      throw;  // a fault of this program, not of the file
    } catch (const Exception& e) {
      // What the file caused is reported, and the reading goes on behind it.
      Problem(e.Message() + u" at " + IntToStr(GetReadPosition()));
    }
  }
}

bool TZqRTFReader::ScanStep() {
  if (FMemoryStreamP != nullptr && !FOptUnicode && FStack->FDestination == rdsNorm &&
      !FRun.empty()) {
    ScanPlainText();
  }
  int32_t c = NextChar();
  if (c < 0) {
    FlushRun();
    return false;
  }
  if (FFastPath) {
    if (c == '\\' || c == '{' || c == '}') {
      FFastPath = false;
    } else if (FStack->FDestination == rdsSkip) {
      return true;
    } else if (FStack->FDestination == rdsPicture || FStack->FDestination == rdszqextradata) {
      // Hexadecimal data goes straight into the picture or object.
      if (TakesHexData()) ReadHexData(c);
      return true;
    }
  }
  if (c == '\\' || c == '{' || c == '}') FlushRun();
  if (c == '\\') {
    const int32_t e = NextChar();
    if (e < 0) return false;
    switch (e) {
      case '\\':
      case '{':
      case '}':
        OutputChar(e, false);
        break;
      case '~':
        OutputChar(0xA0, false);
        break;
      case 10:
      case 13:
        // A backslash before a line end, CR or LF, ends the line alike.
        OutputChar(10, false);
        break;
      case 9:
        OutputChar(9, false);
        break;
      case '_':
        OutputChar('-', false);
        break;
      case '-':
        // The optional hyphen marks the character after it.
        FLastWasHyphen = true;
        break;
      case '\'': {
        uint8_t value = 0;
        if (ReadHexByte(value)) {
          OutputChar(value, true);
        } else {
          // Not a hex escape: the apostrophe is text, and so is what follows.
          OutputChar('\'', true);
        }
        break;
      }
      case '*':
        if (!ReadIgnorableDestination()) return false;
        break;
      default: {
        bool hasNumber = false;
        int32_t number = 0;
        if (!ReadControlWord(e, hasNumber, number)) return false;
        DispatchWord(false, hasNumber, number);
      }
    }
    return true;
  }
  if (c == '{') {
    PushGroup();
    FFastPath = true;
    // "{*\word": a writer that lost the backslash of "\*" still means an
    // ignorable destination, not a star in the text.
    // In memory one look at the next byte settles it without the scanner.
    if (FMemoryStreamP != nullptr && !FOptUnicode &&
        (FMemoryStreamPos >= FMemoryStreamLen || FMemoryStreamP[FMemoryStreamPos] != '*')) {
      return true;
    }
    const int32_t star = NextChar();
    if (star == '*') {
      const int32_t next = NextChar();
      if (next == '\\') {
        StepBack(1);
        FFastPath = false;
        return ReadIgnorableDestination();
      }
      StepBack(next < 0 ? 1 : 2);
    } else if (star >= 0) {
      StepBack(1);
    }
    return true;
  }
  if (c == '}') {
    // A font entry without its ";" ends with its group.
    if (FStack->FDestination == rdsFontTbl && FFontTbl.aktnr >= 0) EndFontEntry();
    if (!PopGroup()) return false;
    FFastPath = true;
    return true;
  }
  if (c >= 32 || c == 9) OutputChar(c, true);
  return true;
}

bool TZqRTFReader::ReadIgnorableDestination() {
  // Its word when this reader knows it, else the whole group is skipped.
  int32_t d = NextChar();
  while (d >= 0 && d <= 32) d = NextChar();
  if (d < 0) return false;
  if (d != '\\') {
    StepBack(1);
    ReadDestination(2, 0);
    return true;
  }
  bool hasNumber = false;
  int32_t number = 0;
  const int32_t w = NextChar();
  if (w < 0 || !ReadControlWord(w, hasNumber, number)) return false;
  DispatchWord(true, hasNumber, number);
  return true;
}

bool TZqRTFReader::ReadControlWordAhead(int32_t c, bool& hasNumber, int32_t& number) {
  const std::string_view bytes = AvailableBytes();
  const char* p = bytes.data();
  const size_t n = bytes.size();
  // The letters go into the word lower-cased as they are found (only
  // letters map into 'a'..'z' with the case bit set).
  const size_t limit = std::min(n, static_cast<size_t>(kMaxControlWordLength - 1));
  size_t q = 0;
  for (; q < limit; ++q) {
    const auto l = static_cast<uint8_t>(p[q] | 0x20);
    if (static_cast<uint8_t>(l - 'a') >= 26) break;
    FWord[q + 1] = static_cast<char>(l);
  }
  // Long words and words that reach the end of the bytes at hand are read
  // byte by byte.
  if (q >= n || q + 1 >= static_cast<size_t>(kMaxControlWordLength)) return false;
  size_t digitsAt = q;
  int64_t value = 0;
  const bool negative = p[q] == '-';
  const bool withNumber = negative || (p[q] >= '0' && p[q] <= '9');
  if (withNumber) {
    if (negative) ++q;
    while (q < n && p[q] >= '0' && p[q] <= '9') {
      value = std::min<int64_t>(value * 10 + (p[q] - '0'), kMaxParameter);
      ++q;
    }
    if (q >= n) return false;
  }
  FWord[0] = static_cast<char>(c | 0x20);
  FWordLength = static_cast<int32_t>(digitsAt + 1);
  if (withNumber) {
    number = static_cast<int32_t>(negative ? -value : value);
    hasNumber = true;
  }
  // The delimiter is taken; a blank or control character goes with the
  // word, anything else is read again.
  const bool keepDelimiter = static_cast<uint8_t>(p[q]) > 32;
  SkipAvailable(q + 1);
  if (keepDelimiter) StepBack(1);
  return true;
}

bool TZqRTFReader::ReadControlWord(int32_t c, bool& hasNumber, int32_t& number) {
  FWordLength = 0;
  hasNumber = false;
  number = 0;
  FFastPath = true;
  if (!FOptUnicode && IsLetter(c) && ReadControlWordAhead(c, hasNumber, number)) return true;
  while (IsLetter(c)) {
    FWord[FWordLength++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    c = NextChar();
    // A word ends at its 61st letter; the character after it is lost.
    if (FWordLength == kMaxControlWordLength) return true;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    bool negative = false;
    if (c == '-') {
      negative = true;
      c = NextChar();
    }
    int64_t value = 0;
    while (c >= '0' && c <= '9') {
      value = std::min<int64_t>(value * 10 + (c - '0'), kMaxParameter);
      c = NextChar();
    }
    number = static_cast<int32_t>(negative ? -value : value);
    hasNumber = true;
    if (c < 0) return true;
    // A blank or control character delimits the number and goes with it.
    if (c > 32) StepBack(1);
    return true;
  }
  if (c < 0) return false;
  if (c > 32) StepBack(1);
  return true;
}

void TZqRTFReader::DispatchWord(bool ignorable, bool hasNumber, int32_t number) {
  const std::string_view word(FWord, static_cast<size_t>(FWordLength));
  if (word == "u") {
    ReadUnicodeChar(number);
    return;
  }
  const TZqRTFTagParams* tag = ZqFindRTFKeyword(word);
  if (ignorable) {
    if (tag != nullptr && tag->TagAction == zqrtfDestination) {
      if (FStack->FDestination != rdsSkip) {
        ReadDestination(tag->ActionID, tag->Parameter(hasNumber, number));
      }
    } else if (tag != nullptr && tag->ActionID == 501 && tag->TagAction == zqrtfProperty) {
      ReadProperty(tag->ActionID, tag->Parameter(hasNumber, number), false);
    } else {
      ReadDestination(2, tag != nullptr ? tag->Parameter(hasNumber, number) : number);
    }
    return;
  }
  if (tag == nullptr) return;
  switch (tag->TagAction) {
    case zqrtfProperty:
      ReadProperty(tag->ActionID, tag->Parameter(hasNumber, number), false);
      break;
    case zqrtfSectDefault:
      ReadProperty(tag->ActionID, tag->Parameter(hasNumber, number), true);
      break;
    case zqrtfDestination:
      if (FStack->FDestination != rdsSkip) {
        ReadDestination(tag->ActionID, tag->Parameter(hasNumber, number));
      }
      break;
    case zqrtfChar:
      OutputChar(tag->ActionID, false);
      break;
    default:
      break;
  }
}

void TZqRTFReader::ReadUnicodeChar(int32_t number) {
  OutputChar(static_cast<int32_t>(static_cast<uint32_t>(number) & 0xFFFFu), false);
  SkipUnicodeFallback();
}

void TZqRTFReader::SkipUnicodeFallback() {
  int32_t left = FUNICharCount;
  while (left > 0) {
    const int32_t c = NextChar();
    if (c < 0) return;
    if (c >= 1 && c <= 31) continue;
    if (c == '{' || c == '}') {
      StepBack(1);
      return;
    }
    if (c == '\\') {
      const int32_t d = NextChar();
      if (d == '\'') {
        // A hex escape counts as one fallback character.
        if (NextChar() < 0 || NextChar() < 0) return;
        --left;
        continue;
      }
      // Any other control word ends the fallback and is read normally.
      StepBack(d < 0 ? 1 : 2);
      return;
    }
    --left;
  }
}

void TZqRTFReader::ReadBinary(int32_t count) {
  // Only what the input holds is passed over; nothing is reserved ahead.
  if (ReadPictureBinary(count)) return;
  if (count <= 0) return;
  if (FMemoryStreamP != nullptr) {
    FMemoryStreamPos += std::min<int64_t>(count, FMemoryStreamLen - FMemoryStreamPos);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (NextChar() < 0) return;
  }
}

// ================================================================ characters

void TZqRTFReader::OutputChar(int32_t c, bool eightBit) {
  const TZqRDS d = FStack->FDestination;
  if (FWaitForInsertPoint && d != rdsFieldParams && ServeInsertPoint(c)) return;
  if (DocumentChar(c, eightBit)) return;
  switch (d) {
    case rdsNorm:
      FLastOldInsertPoint = nullptr;
      AppendTextChar(c, eightBit, true);
      return;
    case rdsSkip:
    case rdszqobjdata:
    case rdsPicture:
    case rdsFontTbl:
    case rdsColorTable:
    case rdsLevelText:
    case rdsFieldStringBuilder:
    case rdszqextradata:
    case rdsZqBinDataHex:
    case rdsPicName:
    case rdsPicSource:
    case rdsParPic:
    case rdsffname:
    case rdsffdeftext:
    case rdsffformat:
      return;
    case rdsShpinst:
    case rdsShprslt:
    case rdsShpText:
    case rdsShpSP:
    case rdsShpSN:
    case rdsShpSV:
      ReadShapeTextChar(static_cast<char16_t>(c));
      return;
    default:
      break;
  }
  if (CollectsString(d)) {
    char16_t ch = static_cast<char16_t>(c);
    if (eightBit && c >= 0x80) {
      const char b = static_cast<char>(c);
      char16_t wide[2] = {};
      if (MultiByteToWideChar(static_cast<uint32_t>(FCurrentCodePage), 0, &b, 1, wide, 2) == 1) {
        ch = wide[0];
      }
    }
    if (ch >= 32 || ch == 9 || ch == 10) FCurrentString.push_back(ch);
    return;
  }
  if (d == rdsFormattedText) {
    if (c >= 32 || c == 9) BufferWideChar(static_cast<char16_t>(c));
    return;
  }
  if (c >= 1) AppendTextChar(c, eightBit, false);
}

bool TZqRTFReader::NeedsPrepare() const {
  return FCurrentParagraph == nullptr || FNeedStackAssign || FNewSectionPending ||
         FNeedPagenrRestart || (FNeedNewPageNextTime && FCurrentParagraph->CharCount == 0) ||
         FNeedOutlineLevel >= 0 || FNeedNumberStart != 0 || TableNeedsPrepare() ||
         !FDelayedTxtObj.empty();
}

void TZqRTFReader::FlushRun() {
  if (FRun.empty()) return;
  TParagraph* par = FCurrentParagraph;
  if (par != nullptr) {
    const auto n = static_cast<int32_t>(FRun.size());
    // Grown by half again at least, like single characters, when the run
    // and the place behind the text do not fit.
    if (par->CharMax < par->CharCount + n + 1) {
      par->SetCapacity(par->CharCount + par->CharCount / 2 + n + 64);
    }
    const uint32_t word = FAttrInterface->GetCharAttr() & 0xFFFFFFu;
    if (FWorkRTFData != nullptr && FWorkRTFData->ActivateUNDO()) {
      par->Append(FRun, word);
    } else {
      par->InsertQuickly(par->CharCount, FRun, word);
    }
  }
  FRun.clear();
}

void TZqRTFReader::AppendTextChar(int32_t c, bool eightBit, bool mapWindows1252) {
  // Codes below 32 mark embedded objects in paragraph text: only the tab
  // and the line break are characters.
  if (c < 32 && c != 9 && c != 10) return;
  if (NeedsPrepare()) {
    FlushRun();
    PrepareParagraph();
    LeaveTableOrRow();
  }
  const int32_t page = FCurrentCodePage;
  const bool plain = FWBuffer.empty() && !FSkipWhiteSpace && FScippedChar == 0 && !FLastWasHyphen &&
                     !FLoadAsDeletedText && !LastWasLead && FUtf8Bytes.empty() &&
                     FCurrentParagraph != nullptr;
  if (plain && c < 0x80) {
    FRun.push_back(static_cast<char16_t>(c));
    if (FRun.size() >= kMaxRunLength) FlushRun();
    return;
  }
  FlushRun();
  if (page == static_cast<int32_t>(CP_UTF8) && eightBit && c >= 0x80 && c <= 0xFF) {
    AppendUtf8Byte(static_cast<uint8_t>(c));
    return;
  }
  if (!FUtf8Bytes.empty()) {
    // A character cut short by what is no part of it.
    FUtf8Bytes.clear();
    AppendWideChar(0xFFFD);
  }
  // Bytes of code page 1252; a "\u" character is Unicode already (U+0080
  // is not the euro sign).
  if (page == 1252 && c >= 0x80 && c <= 0x9F && eightBit && mapWindows1252) {
    AppendWideChar(kWindows1252High[c - 0x80]);
  } else if (!eightBit || page == 1252 || c > 255 || (c < 0x80 && !LastWasLead)) {
    // A lead byte of a double-byte page that no trail byte followed is lost.
    LastWasLead = false;
    AppendWideChar(static_cast<char16_t>(c));
  } else {
    AppendAnsiChar(static_cast<uint8_t>(c), page);
  }
}

void TZqRTFReader::AppendUtf8Byte(uint8_t byte) {
  const auto expected = [](uint8_t lead) -> size_t {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
  };
  const bool continuation = (byte & 0xC0) == 0x80;
  if (!FUtf8Bytes.empty() && !continuation) {
    FUtf8Bytes.clear();
    AppendWideChar(0xFFFD);
  }
  if (FUtf8Bytes.empty()) {
    if (expected(byte) == 0) {
      AppendWideChar(0xFFFD);
      return;
    }
    FUtf8Bytes.push_back(static_cast<char>(byte));
    return;
  }
  FUtf8Bytes.push_back(static_cast<char>(byte));
  if (FUtf8Bytes.size() < expected(static_cast<uint8_t>(FUtf8Bytes[0]))) return;
  char16_t wide[4] = {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, FUtf8Bytes.data(),
                                    static_cast<int>(FUtf8Bytes.size()), wide, 4);
  FUtf8Bytes.clear();
  if (n <= 0) {
    AppendWideChar(0xFFFD);
    return;
  }
  for (int i = 0; i < n; ++i) AppendWideChar(wide[i]);
}

// ==================================================================== groups

void TZqRTFReader::PushGroup() {
  auto entry = std::make_unique<TZqRTFReaderStack>(FRTFProps);
  TZqRTFReaderStack* outer = FStack;
  if (outer != nullptr) {
    outer->CharAttr = FAttrInterface->CA();
    outer->CharAttrDefaultFont = FDefaultFontNr;
    if (!FNeedStackAssign && FCurrentParagraph != nullptr && !IsTableOrRow(FCurrentParagraph) &&
        outer->FDestination == rdsNorm) {
      outer->ACopy(FCurrentParagraph, 17, 255);
      outer->ADel(ZqAT_ParProtected);
      outer->TabstopAssign(FCurrentParagraph);
    }
    entry->FDestination = outer->FDestination;
    entry->AllIgnore = outer->AllIgnore;
    entry->FInTROWD = outer->FInTROWD;
    entry->InTable = outer->InTable;
    entry->InNestCell = outer->InNestCell;
    entry->InField = outer->InField;
    entry->IsRTLPar = outer->IsRTLPar;
    entry->InStyleDef = outer->InStyleDef;
    // Skipped groups need no attributes: their text never shows.
    if (outer->FDestination != rdsSkip) {
      entry->ACopy(outer, 17, 255);
      entry->TabstopAssign(outer);
    }
    entry->ASetBaseStyle(outer->BaseStyleNr());
    entry->ParNrStyle = outer->ParNrStyle;
    entry->FIgnoreNextImg = outer->FIgnoreNextImg;
    entry->FUNICharCount = outer->FUNICharCount;
    outer->FHasDefaultSectionBreak = false;
  }
  entry->FCurrentCodePage = FCurrentCodePage;
  entry->CharAttr = FAttrInterface->CA();
  entry->CharAttrDefaultFont = FDefaultFontNr;
  entry->FPrevious = outer;
  FStack = entry.get();
  FGroups.push_back(std::move(entry));
  DocumentGroupOpened(FStack);
}

bool TZqRTFReader::PopGroup() {
  TZqRTFReaderStack* ending = FStack;
  TZqRTFReaderStack* outer = ending->FPrevious;
  if (outer == nullptr) return false;
  // A section break pending in the group starts a paragraph, unless the
  // document ends here. Before the first paragraph it waits for that one,
  // which starts the section.
  if (ending->FHasDefaultSectionBreak && outer->FPrevious != nullptr &&
      FCurrentParagraph != nullptr && FCurrentParagraph->CharCount > 0) {
    PrepareParagraph();
    NewParagraph();
  }
  if (ending->ShapeGroup && !outer->ShapeGroup) ShapeGroupEnd();
  const TZqRDS closed = ending->FDestination;
  if (closed != outer->FDestination || (closed == rdsField && ending->FFieldINST != nullptr)) {
    DestinationEnd(ending, outer);
  }
  // A field whose own group went on in another destination (its result,
  // or a destination word without a group) ends with that group all the
  // same; one whose instruction shares its group was made by it.
  if (ending->FFieldINST != nullptr && closed != rdsField && closed != rdsFieldStringBuilder) {
    EndFieldGroup(ending, outer);
  }
  DocumentGroupClosing(ending);
  FStack = outer;
  if (closed != rdsFieldStringBuilder) {
    FAttrInterface->SetCA(outer->CharAttr);
    FCurrentCodePage = outer->FCurrentCodePage;
    // A default font the group brought (its font table's \deff entry) is
    // the font of the text around it too, where that had the default font
    // before, or none.
    const TZqCharAttr& ca = outer->CharAttr;
    if (outer->CharAttrDefaultFont != FDefaultFontNr && FDefaultFontNr >= 0 && !FOptIgnoreFonts &&
        (!ca.Has(ZqAT_CharFont) || ca.Value(ZqAT_CharFont) == outer->CharAttrDefaultFont)) {
      FAttrInterface->WriteValue(ZqAT_CharFont, FStartCharAttrs.Value(ZqAT_CharFont));
      if (FStartCharAttrs.Has(ZqAT_CharCharset)) {
        FAttrInterface->WriteValue(ZqAT_CharCharset, FStartCharAttrs.Value(ZqAT_CharCharset));
      } else {
        FAttrInterface->DeleteValue(ZqAT_CharCharset);
      }
    }
  }
  FUNICharCount = outer->FUNICharCount;
  if (closed != rdsParName && closed != rdsCellName && closed != rdsCellCommand &&
      closed != rdsZqTable && closed != rdsPNDef && closed != rdsSkip &&
      FCurrentParagraph != nullptr) {
    FNeedStackAssign = true;
  }
  FGroups.pop_back();
  // Without start tags, text after the closing brace of the document is read.
  return outer->FPrevious != nullptr || (FLoadOptions & loNoRTFStartTags) != 0;
}

void TZqRTFReader::FreeGroups() {
  // Innermost first, one at a time: a deep file never recurses here.
  while (!FGroups.empty()) FGroups.pop_back();
  FStack = nullptr;
}
