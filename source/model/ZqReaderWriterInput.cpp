// The reader base: input through memory or an 8 KB read-ahead buffer,
// building paragraphs in the work block, and appending characters.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/graphics/graphic.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextScan.h"

// Feeds bytes from a stream to a format reader and turns the decoded text into paragraphs of the
// current work block. Parse attaches the stream and clears the read state. A work block must then
// be chosen before paragraphs can be made. Input comes straight from the memory of a memory stream
// or through the read buffer, and the step-back and look-ahead methods work on either source.
// Decoded characters pass through the code page methods to AppendWideChar or AppendWideRun, which
// share the pending space, the hyphen mark and the attributes held by FAttrInterface.
// FinishReading hands the stream back at the place reached.
TZqCustomTextReader::TZqCustomTextReader(TZqRTFDataCollectionBase* Owner)
    : TQuorvexReaderWriter(Owner), ReadBuffer(std::make_unique<uint8_t[]>(kReadBufferSize)) {}

TZqCustomTextReader::~TZqCustomTextReader() = default;

void TZqCustomTextReader::SetOptions(const UnicodeString& optstr) {
  // The added comma lets an option at the very end match too, and each search includes the comma
  // so that a longer option name with the same beginning does not count. "-WaitForFragment"
  // becomes "-waitforfragment," and is found.
  const UnicodeString text = LowerCase(optstr) + u",";
  FOptWaitForFragment = text.find(u"-waitforfragment,") != UnicodeString::npos;
  FOptIgnoreUnknownFonts = text.find(u"-ignoreunkownfonts,") != UnicodeString::npos;
  TQuorvexReaderWriter::SetOptions(optstr);
}

void TZqCustomTextReader::SetDefaultImage(std::unique_ptr<TGraphic> image) {
  DefaultImage = std::move(image);
}

// Prepares a read and returns the block appended for the body; no content is read here.
// FWorkRTFData stays null until SelectWorkBlock or SetWorkBlock is called, and until then
// AppendParagraph returns null.
TZqRTFDataBlock* TZqCustomTextReader::Parse(TStream& Stream) {
  FNextParNeedsPageBreak = false;
  FReadingError = false;
  FProblems->Clear();
  FWorkRTFData = nullptr;
  if (FStartAttr != nullptr) FAttrInterface->SetCA(FStartAttr->CA());
  // Set after the start attributes, so a start character attribute other than 0 has the last word.
  if (FStartCharAttr != 0) FAttrInterface->SetCharAttr(FStartCharAttr);
  FRTFData = FRTFDataCollection->Append(zqIsLoadedBody, zqraIgnored, u"");
  FCurrentParagraph = nullptr;
  // Null means that no paragraph has been made yet: the next one appended is remembered here and
  // reported through FirstParagraphCreated.
  FFirstLoadedFirstPar = nullptr;
  FParLevel = 0;
  AttachInputStream(Stream);
  return FRTFData;
}

TParagraph* TZqCustomTextReader::CurrentParagraph() {
  // Makes a paragraph with room for 100 characters on first use. The result is still null when
  // there is no work block, so callers must check it.
  if (FCurrentParagraph == nullptr) AppendParagraph(100);
  return FCurrentParagraph;
}

// ===================================================================== input

void TZqCustomTextReader::AttachInputStream(TStream& Stream) {
  ReadBufferLen = 0;
  ReadBufferPos = 0;
  ReadBufferStart = ReadBufferInitPos;
  fpin = &Stream;
  FDataSize = Stream.Size();
  // A memory stream with data is read in place, starting at ReadBufferInitPos clamped to its size
  // and not at the stream's own position. An empty one takes the buffered way like other streams.
  // FMemoryStreamP being non-null is what the other input methods test to tell the two apart.
  FMemoryStream = dynamic_cast<TMemoryStream*>(&Stream);
  if (FMemoryStream != nullptr && FMemoryStream->Size() > 0) {
    FMemoryStreamP = FMemoryStream->Memory();
    FMemoryStreamLen = FMemoryStream->Size();
    FMemoryStreamPos = std::clamp<int64_t>(ReadBufferStart, 0, FMemoryStreamLen);
  } else {
    FMemoryStream = nullptr;
    FMemoryStreamP = nullptr;
    FMemoryStreamLen = 0;
    FMemoryStreamPos = 0;
  }
}

int32_t TZqCustomTextReader::ReadBufferedByte() {
  // Returns the next byte as 0 to 255, or -1 at the end. The int32_t result keeps a 0xFF byte
  // apart from the end of input.
  if (FMemoryStreamP != nullptr) {
    return FMemoryStreamPos < FMemoryStreamLen ? FMemoryStreamP[FMemoryStreamPos++] : -1;
  }
  if (ReadBufferPos >= ReadBufferLen) {
    if (fpin == nullptr) return -1;
    // Taken before the read moves the stream, so that ReadBufferStart + ReadBufferPos is the
    // absolute position of the next byte. StepBack, GetReadPosition and FinishReading count on
    // this.
    ReadBufferStart = fpin->Position();
    const int64_t n = fpin->Read(ReadBuffer.get(), kReadBufferSize);
    ReadBufferPos = 0;
    ReadBufferLen = n > 0 ? static_cast<int32_t>(n) : 0;
    if (ReadBufferLen == 0) return -1;
  }
  return ReadBuffer[ReadBufferPos++];
}

int32_t TZqCustomTextReader::ReadByteSlow() {
  const int32_t c = ReadBufferedByte();
  // Shifts the history of the last three bytes. At the end of input the caller gets -1, while
  // CurrChar becomes 255 through the cast, so the end must be detected by the return value.
  if (!FDontUseHistory) {
    LastLastChar = LastChar;
    LastChar = CurrChar;
    CurrChar = static_cast<uint8_t>(c);
  }
  return c;
}

// Low byte first: 34 12 in the input gives 0x1234. If the input ends after one byte, that byte has
// been consumed and the result is -1.
int32_t TZqCustomTextReader::ReadWordLE() {
  const int32_t lo = ReadByte();
  if (lo < 0) return -1;
  const int32_t hi = ReadByte();
  if (hi < 0) return -1;
  return lo | (hi << 8);
}

int32_t TZqCustomTextReader::ReadWordBE() {
  const int32_t hi = ReadByte();
  if (hi < 0) return -1;
  const int32_t lo = ReadByte();
  if (lo < 0) return -1;
  return lo | (hi << 8);
}

void TZqCustomTextReader::StepBack(int32_t n) {
  // n counts characters, which are two bytes each under FOptUnicode. The byte history in CurrChar
  // and its companions is not rolled back.
  int64_t bytes = static_cast<int64_t>(n) * (FOptUnicode ? 2 : 1);
  if (bytes <= 0) return;
  if (FMemoryStreamP != nullptr) {
    FMemoryStreamPos = std::max<int64_t>(FMemoryStreamPos - bytes, 0);
    return;
  }
  // Moves within the buffer as far as it reaches; only the rest needs the stream. With a buffer
  // loaded at 8192 and one byte taken, going back 3 bytes uses that one and sets the stream to
  // 8190.
  while (bytes > 0 && ReadBufferPos > 0) {
    --ReadBufferPos;
    --bytes;
  }
  if (bytes > 0 && fpin != nullptr) {
    fpin->SetPosition(std::max<int64_t>(ReadBufferStart - bytes, 0));
    // Emptying the buffer forces the next read to refill from the new stream position; otherwise
    // the old bytes would be served again.
    ReadBufferLen = 0;
    ReadBufferPos = 0;
  }
}

int64_t TZqCustomTextReader::GetReadPosition() const {
  if (FMemoryStreamP != nullptr) return FMemoryStreamPos;
  // With an empty buffer nothing is read ahead, so the stream's own position is the answer.
  if (ReadBufferLen == 0) return fpin != nullptr ? fpin->Position() : 0;
  return ReadBufferStart + ReadBufferPos;
}

int32_t TZqCustomTextReader::ReadNumber() {
  int32_t sign = 1;
  int32_t c = NextChar();
  // Each minus flips the sign, so "--5" gives 5. Without any digit the result is 0, and the signs
  // stay consumed.
  while (c == '-') {
    sign = -sign;
    c = NextChar();
  }
  int32_t value = 0;
  int32_t digits = 0;
  while (c >= '0' && c <= '9') {
    // Nine digits at most enter the value, which keeps it within 32 bits. Further digits are
    // consumed but dropped: "1234567890" gives 123456789.
    if (digits < 9) value = value * 10 + (c - '0');
    ++digits;
    c = NextChar();
  }
  // The character that ended the number belongs to the caller. At the end of input nothing was
  // taken, so nothing goes back.
  if (c >= 0) StepBack(1);
  return sign * value;
}

// Returns the text in front of ch and consumes ch as well. If a line end or the end of input comes
// first, everything read is put back and the result is empty. An empty result also comes from ch
// standing right at the start, but then ch is consumed.
AnsiString TZqCustomTextReader::ReadUntilChar(char ch) {
  AnsiString text;
  int32_t read = 0;
  for (;;) {
    const int32_t c = NextChar();
    if (c < 0 || c == 10 || c == 13) {
      // read does not yet count the line end just taken, hence the extra one; the end of input
      // took no character.
      StepBack(c < 0 ? read : read + 1);
      return {};
    }
    ++read;
    if (c == static_cast<uint8_t>(ch)) return text;
    text.push_back(static_cast<char>(c));
  }
}

bool TZqCustomTextReader::LookAheadContains(std::string_view text, int32_t n) {
  std::string seen;
  int32_t read = 0;
  // The bound is inclusive, so up to n + 1 characters are examined. They are raised to upper case
  // and text is not, so text has to be passed in upper case. The read position is the same
  // afterwards.
  for (int32_t i = 0; i <= n; ++i) {
    const int32_t c = NextChar();
    if (c < 0) break;
    ++read;
    char ch = static_cast<char>(c);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    seen.push_back(ch);
  }
  StepBack(read);
  return seen.find(text) != std::string::npos;
}

namespace {

int32_t HexValue(int32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBase64Char(int32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

// Reads two hex digits in either case: "4F" gives 4 * 16 + 15 = 79. On failure value is untouched
// and the characters taken are put back, including a valid first digit when the second is none.
bool TZqCustomTextReader::ReadHexByte(uint8_t& value) {
  const int32_t first = NextChar();
  const int32_t high = HexValue(first);
  if (high < 0) {
    if (first >= 0) StepBack(1);
    return false;
  }
  const int32_t second = NextChar();
  const int32_t low = HexValue(second);
  if (low < 0) {
    StepBack(second >= 0 ? 2 : 1);
    return false;
  }
  value = static_cast<uint8_t>(high * 16 + low);
  return true;
}

bool TZqCustomTextReader::CopyBytesTo(TStream& Stream, int64_t count, bool skip) {
  // With skip set the method returns before it reads or writes, so the input position does not
  // move.
  if (skip) return false;
  if (FMemoryStreamP != nullptr) {
    // The clamp limits the copy to what is left and turns a negative count into 0. A short copy
    // still returns true.
    const int64_t n = std::clamp<int64_t>(count, 0, FMemoryStreamLen - FMemoryStreamPos);
    if (n > 0) Stream.WriteBuffer(FMemoryStreamP + FMemoryStreamPos, n);
    FMemoryStreamPos += n;
    return true;
  }
  for (int64_t i = 0; i < count; ++i) {
    const int32_t c = NextChar();
    if (c < 0) break;
    const uint8_t b = static_cast<uint8_t>(c);
    Stream.WriteBuffer(&b, 1);
  }
  return true;
}

int64_t TZqCustomTextReader::ReadBase64To(TStream& Stream) {
  // Skips an opening comment mark, collects the data, then skips the closing mark. In
  // "<!--QUI=-->" the loops pass "<!--", collect "QUI=" and pass "-->". Blanks and line ends
  // inside the data are collected too and handed to the decoder.
  int32_t c = NextChar();
  while (c == ' ' || c == '!' || c == '-' || c == '<' || (c >= 0 && c < 32)) c = NextChar();
  // Old files pad the last group with "=": it belongs to the data.
  std::string text;
  while (c >= 0 && (c <= 32 || IsBase64Char(c) || c == '=')) {
    text.push_back(static_cast<char>(c));
    c = NextChar();
  }
  while (c >= 0 && (c <= 32 || c == '>' || c == '-')) c = NextChar();
  // The first character behind the closing mark is part of what follows and must be read again.
  if (c >= 0) StepBack(1);
  return ZqBase64DecodeStream(text, Stream);
}

bool TZqCustomTextReader::SkipUTF8BOM() {
  static constexpr int32_t kBom[3] = {0xEF, 0xBB, 0xBF};
  int32_t read = 0;
  for (const int32_t expected : kBom) {
    const int32_t c = ReadByte();
    if (c >= 0) ++read;
    if (c != expected) {
      // read counts bytes while StepBack counts characters, so under FOptUnicode the number is
      // halved, rounding up. One byte read at position 0 gives one character, two bytes, and
      // StepBack stops at 0.
      StepBack(FOptUnicode ? (read + 1) / 2 : read);
      return false;
    }
  }
  return true;
}

// Gives a view of the bytes that can be taken without another stream read, and consumes none of
// them. It is empty only at the end of input. A view into the read buffer holds until the next
// refill, so use it before reading on, then call SkipAvailable.
std::string_view TZqCustomTextReader::AvailableBytes() {
  if (FMemoryStreamP != nullptr) {
    return {reinterpret_cast<const char*>(FMemoryStreamP) + FMemoryStreamPos,
            static_cast<size_t>(FMemoryStreamLen - FMemoryStreamPos)};
  }
  if (ReadBufferPos >= ReadBufferLen) {
    // Reading one byte refills the buffer; the decrement gives that byte back, so the view begins
    // with it.
    if (ReadBufferedByte() < 0) return {};
    --ReadBufferPos;
  }
  return {reinterpret_cast<const char*>(ReadBuffer.get()) + ReadBufferPos,
          static_cast<size_t>(ReadBufferLen - ReadBufferPos)};
}

void TZqCustomTextReader::SkipAvailable(size_t n) {
  // n must not exceed the size of the view from AvailableBytes, as the positions are moved without
  // a check.
  if (n == 0) return;
  const uint8_t* at = nullptr;
  if (FMemoryStreamP != nullptr) {
    at = FMemoryStreamP + FMemoryStreamPos;
    FMemoryStreamPos += static_cast<int64_t>(n);
  } else {
    at = ReadBuffer.get() + ReadBufferPos;
    ReadBufferPos += static_cast<int32_t>(n);
  }
  if (FDontUseHistory) return;
  // The last three bytes taken, as ReadByte keeps them.
  const uint8_t* end = at + n;
  // Rebuilds the history as if the bytes had been read singly. With A, B, C remembered, taking D
  // and E leaves C, D, E; three or more bytes replace all of it.
  if (n >= 3) {
    LastLastChar = end[-3];
    LastChar = end[-2];
  } else if (n == 2) {
    LastLastChar = CurrChar;
    LastChar = end[-2];
  } else {
    LastLastChar = LastChar;
    LastChar = CurrChar;
  }
  CurrChar = end[-1];
}

void TZqCustomTextReader::FinishReading() {
  if (FMemoryStreamP != nullptr || fpin == nullptr) return;
  // The buffer has read ahead of what was used, so the stream is set back for whoever reads it
  // next. A buffer loaded at 8192 with 100 bytes taken puts it at 8292.
  if (ReadBufferPos > 0) fpin->SetPosition(ReadBufferStart + ReadBufferPos);
  ReadBufferLen = 0;
  ReadBufferPos = 0;
}

// ================================================================== building

bool TZqCustomTextReader::SelectWorkBlock(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                                          const UnicodeString& Name) {
  // The body goes to the block made by Parse; other kinds get a block from the collection, emptied
  // so that the read replaces its content. Under FLoadBodyOnly they get none: the result is false,
  // and text appended afterwards has no paragraph to go to and is dropped.
  if (Kind == zqIsBody) {
    FWorkRTFData = FRTFData;
  } else if (FLoadBodyOnly) {
    FWorkRTFData = nullptr;
  } else {
    FWorkRTFData = FRTFDataCollection->Get(Kind, Range, Name);
    if (FWorkRTFData != nullptr) FWorkRTFData->Clear(false);
  }
  // The current paragraph belongs to the former block. Kept, it would make NewParagraph insert
  // next to it instead of starting in the new block.
  FCurrentParagraph = nullptr;
  FParLevel = 0;
  return FWorkRTFData != nullptr;
}

bool TZqCustomTextReader::SetWorkBlock(TZqRTFDataBlock* block) {
  FWorkRTFData = block;
  FCurrentParagraph = nullptr;
  FParLevel = 0;
  return block != nullptr;
}

namespace {
// TParagraph::AppendChar grows the arrays once fewer than five free places
// remain behind the last character; a paragraph made with room for n
// characters gets that much more, so that n appended characters never
// reallocate them.
constexpr int32_t kAppendHeadroom = 4;
}  // namespace

// Needs a work block, which its callers check. The current paragraph decides the place; without
// one, the block's empty first paragraph is reused, or the last paragraph serves as the anchor. A
// capacity of 0 leaves the paragraph's size alone.
TParagraph* TZqCustomTextReader::NewParagraph(int32_t capacity) {
  TParagraph* par = nullptr;
  if (FCurrentParagraph != nullptr) {
    par = FWorkRTFData->InsertParEx(FCurrentParagraph, false);
  } else if (FWorkRTFData->Empty()) {
    // A new block holds one empty paragraph: the first line goes into it.
    par = FWorkRTFData->FirstPar();
  } else {
    par = FWorkRTFData->InsertParEx(FWorkRTFData->LastPar(), false);
  }
  if (capacity > 0) par->SetCapacity(capacity + kAppendHeadroom);
  return par;
}

TParagraph* TZqCustomTextReader::AppendParagraph(int32_t capacity) {
  if (FWorkRTFData == nullptr) return nullptr;
  if (TParagraph* current = FCurrentParagraph) {
    // The former paragraph is complete at this point, so its storage and its structure can be
    // dealt with before the new one takes over.
    current->Optimize();
    // A table row directly below a paragraph that is not a table is reported and marked for
    // repair; reading goes on.
    if (current->ParagraphType() != zqIsTable && current->ChildPar() != nullptr &&
        current->ChildPar()->ParagraphType() == zqIsTableRow) {
      FRTFDataCollection->StatusMsg(20, u"Table Nesting Problem");
      FNeedTableRepair = true;
    }
  }
  TParagraph* par = NewParagraph(capacity);
  FCurrentParagraph = par;
  par->SetLoadedCharAttr(FAttrInterface->GetCharAttr());
  if (FNextParNeedsPageBreak) {
    // A page break asked for earlier is used up by the first paragraph made here, so the next one
    // does not get it again.
    par->prop.Include(paprNewPage);
    FNextParNeedsPageBreak = false;
  }
  if (FOptInheritParAttr) {
    TZqRTFDataCursor* cursor = FRTFDataCollection->Cursor();
    if (cursor != nullptr && cursor->active_paragraph != nullptr) {
      par->ACopy(cursor->active_paragraph, 0, 255);
    }
  }
  // The pending space, the hyphen mark and a held lead byte refer to the text just before them and
  // must not leak into the new paragraph. Whitespace collapsed at the end of a paragraph is lost
  // this way.
  FScippedChar = 0;
  FLastWasHyphen = false;
  LastWasLead = false;
  if (FFirstLoadedFirstPar == nullptr) {
    FFirstLoadedFirstPar = par;
    FirstParagraphCreated(par);
  }
  return par;
}

TParagraph* TZqCustomTextReader::AppendChildParagraph(int32_t capacity) {
  return AppendChildParagraph(capacity, nullptr);
}

TParagraph* TZqCustomTextReader::AppendChildParagraph(int32_t capacity,
                                                      const TParagraph* knownLast) {
  if (FWorkRTFData == nullptr) return nullptr;
  TParagraph* par = nullptr;
  // The new paragraph becomes a child of the current one, one level deeper. Without a current
  // paragraph it is made at the top and FParLevel stays as it is. A pending page break is not used
  // here; it waits for AppendParagraph.
  if (FCurrentParagraph != nullptr) {
    FCurrentParagraph->Optimize();
    par = FWorkRTFData->InsertChildPar(FCurrentParagraph, zqIsSTDPar, knownLast);
    if (capacity > 0) par->SetCapacity(capacity + kAppendHeadroom);
    ++FParLevel;
  } else {
    par = NewParagraph(capacity);
  }
  FCurrentParagraph = par;
  FScippedChar = 0;
  FLastWasHyphen = false;
  LastWasLead = false;
  if (FFirstLoadedFirstPar == nullptr) {
    FFirstLoadedFirstPar = par;
    FirstParagraphCreated(par);
  }
  return par;
}

TParagraph* TZqCustomTextReader::AppendTemplateParagraph() {
  if (FWorkRTFData == nullptr || FCurrentParagraph == nullptr) return nullptr;
  auto* par = new TParagraph(FRTFProps, FWorkRTFData);
  // The new paragraph goes to the end of the current one's template chain and becomes current
  // itself. A second call straight after therefore hangs its paragraph on the first template, not
  // beside it.
  if (FCurrentParagraph->TemplatePar() == nullptr) {
    FCurrentParagraph->SetTemplatePar(par);
  } else {
    TParagraph* last = FCurrentParagraph->TemplatePar();
    while (last->NextPar() != nullptr) last = last->NextPar();
    last->SetNextPar(par);
  }
  FCurrentParagraph = par;
  return par;
}

bool TZqCustomTextReader::LeaveChildLevel() {
  // At the top level nothing changes and the result is false, so FParLevel only drops when a
  // parent was really entered.
  if (FCurrentParagraph == nullptr || FCurrentParagraph->ParentPar() == nullptr) return false;
  FCurrentParagraph = FCurrentParagraph->ParentPar();
  --FParLevel;
  return true;
}

// Turns the flat list of start marks, content and end marks into nested groups. For S A E B, A and
// what follows move below S; at E the mark is deleted and B becomes the paragraph after S. The
// open stack pairs each end with the innermost start. A start without an end keeps the rest of its
// list as children.
void TZqCustomTextReader::BuildReportGroups() {
  std::vector<TParagraph*> open;
  TParagraph* p = FFirstLoadedFirstPar;
  while (p != nullptr) {
    if (p->ParagraphType() == zqIsReportGroup && p->prop.Contains(paprIsMergeCommandStart)) {
      // The child link is about to take the group's content, so children already there would have
      // to be overwritten.
      if (p->ChildPar() != nullptr) throw Exception("Group contains sub paragraph");
      open.push_back(p);
      TParagraph* first = p->NextPar();
      if (first != nullptr) {
        first->UnlinkParagraphList();
        p->SetChildPar(first);
      }
      p = first;
      continue;
    }
    if (p->ParagraphType() == zqIsReportGroup && p->prop.Contains(paprIsMergeCommandEnd)) {
      // Fetched first because p may be unlinked and deleted below.
      TParagraph* next = p->NextPar();
      p->ADel(ZqAT_ParProtected);
      if (p->CharCount > 0 || p->HasChildren()) {
        // An end written on a paragraph that holds text (not by our
        // writers) keeps the text, with its objects and the halves of
        // its fields, as the group's last paragraph.
        p->prop.Exclude(paprIsMergeCommandEnd);
        p->SetParagraphType(zqIsSTDPar);
        p->ADel(ZqAT_BANDPAR_STR);
        p->ADel(ZqAT_BANDPAR_2);
        p->_DefaultHeight = 0;
      } else {
        // Both fields may point to the mark about to be deleted and would be left dangling.
        if (FCurrentParagraph == p) FCurrentParagraph = nullptr;
        if (FFirstLoadedFirstPar == p) FFirstLoadedFirstPar = next;
        delete p->UnlinkParagraph();
      }
      if (!open.empty()) {
        // What follows the end mark is still in the group's child list; it is cut off there and
        // put behind the group itself. An end without an open group skips this.
        TParagraph* group = open.back();
        open.pop_back();
        if (next != nullptr) {
          next->UnlinkParagraphList();
          group->SetNextPar(next);
        }
      }
      p = next;
      continue;
    }
    p = p->NextPar();
  }
}

TZqTextObj* TZqCustomTextReader::AppendTextObject(TZqTextObjType type, UnicodeString name,
                                                  bool closing, bool paired,
                                                  const UnicodeString& source) {
  if (FWorkRTFData == nullptr || FCurrentParagraph == nullptr) return nullptr;
  // A field name in quotes loses them: "City" with its quotes becomes City. A closing quote is
  // removed only when there was an opening one.
  if (type == zqobjMergeField && !name.empty() && name.front() == u'"') {
    name.erase(0, 1);
    if (!name.empty() && name.back() == u'"') name.pop_back();
  }
  const uint32_t word = FAttrInterface->GetCharAttr() & 0xFFFFFFu;
  // The pending space came before the object in the input, so it has to be written first.
  if (FScippedChar != 0) {
    FCurrentParagraph->AppendChar(FScippedChar, word);
    FScippedChar = 0;
  }
  auto obj = std::make_unique<TZqTextObj>();
  obj->SetName(name);
  obj->SetSource(source);
  obj->_SetObjType(type);
  // The render mode applies to one object only and is reset once used.
  if (FObjectRenderMode != 0) {
    obj->SetRenderMode(TZqTextObj::_IntToRenderMode(FObjectRenderMode));
    FObjectRenderMode = 0;
  }
  TZqTextObjModes mode;
  // The character that stands for the object in the text: 1 for a single object, 2 for the opening
  // and 3 for the closing one of a pair. closing has no effect unless paired is set.
  char16_t objectChar = 1;
  if (paired) {
    mode.Include(zqobjUsedPairwise);
    mode.Include(closing ? zqobjIsClosing : zqobjIsOpening);
    objectChar = closing ? 3 : 2;
  }
  obj->SetMode(mode);
  // Ownership moves into the paragraph on the next line; the raw pointer is taken before that and
  // returned without ownership.
  TZqTextObj* made = obj.get();
  FCurrentParagraph->Insert(FCurrentParagraph->CharCount, std::move(obj), objectChar, word);
  return made;
}

// ================================================================ characters

void TZqCustomTextReader::AppendWideChar(char16_t ch) {
  // Buffered characters came earlier and must go in first. FlushBufferedChars calls back into this
  // method, but it empties FWBuffer beforehand, so the recursion stops there.
  if (!FWBuffer.empty()) FlushBufferedChars();
  TParagraph* par = FCurrentParagraph;
  if (par == nullptr) return;
  if (FSkipWhiteSpace && (ch == 9 || ch == 10 || ch == 13 || ch == 32)) {
    // Whitespace is only noted, and one space is written when the next character arrives. A tab
    // and two blanks between "a" and "b" thus give "a b".
    FScippedChar = 32;
    return;
  }
  uint32_t word = FAttrInterface->GetCharAttr() & 0xFFFFFFu;
  if (FLoadAsDeletedText) word |= ZqCharFlagDeleted;
  if (FScippedChar != 0) {
    par->AppendChar(FScippedChar, word);
    FScippedChar = 0;
  }
  if (FLastWasHyphen) {
    FLastWasHyphen = false;
    word |= ZqCharFlagHyphen;
  }
  // Code 0 adds no character, but it has already sent out a pending space and used up the hyphen
  // mark. For the growth below: at 100 characters with room for fewer than 108, the new capacity
  // is 100 + 50 + 64 = 214.
  if (ch != 0) {
    // Grow by half again, so long paragraphs do not copy their arrays at
    // every few characters.
    if (par->CharMax < par->CharCount + 8)
      par->SetCapacity(par->CharCount + par->CharCount / 2 + 64);
    par->AppendChar(ch, word);
  }
}

void TZqCustomTextReader::AppendWideString(std::u16string_view text) {
  for (const char16_t ch : text) AppendWideChar(ch);
}

void TZqCustomTextReader::AppendWideRun(std::u16string_view text) {
  if (!FWBuffer.empty()) FlushBufferedChars();
  TParagraph* par = FCurrentParagraph;
  if (par == nullptr || text.empty()) return;
  // Code 0 ends up nowhere: the scanners that make runs stop in front of
  // it, so that it goes character by character.
  assert(!ZqHasZeroUnit(text));
  // Collapsing whitespace needs a decision at each character, so the run takes the slower way.
  if (FSkipWhiteSpace) {
    AppendWideString(text);
    return;
  }
  // A paragraph that a run begins gets the run's size: plain-text lines
  // come in one run, and a paragraph made to their size never shrinks.
  if (par->CharCount == 0 && par->CharMax < static_cast<int32_t>(text.size()) + 1) {
    par->SetCapacity(static_cast<int32_t>(text.size()) + kAppendHeadroom);
  }
  if (FLastWasHyphen) {
    // The mark belongs to the first character only.
    AppendWideChar(text.front());
    text.remove_prefix(1);
    if (text.empty()) return;
  }
  // One attribute word serves the whole run, so the attributes must not change within it.
  uint32_t word = FAttrInterface->GetCharAttr() & 0xFFFFFFu;
  if (FLoadAsDeletedText) word |= ZqCharFlagDeleted;
  if (FScippedChar != 0) {
    par->AppendChar(FScippedChar, word);
    FScippedChar = 0;
  }
  par->AppendChars(text, word);
}

void TZqCustomTextReader::BufferWideChar(char16_t ch) {
  // The attribute is stored along with the character, so a change before the flush does not affect
  // text already buffered.
  FWBuffer.push_back(ch);
  FWBufferAttr.push_back(FAttrInterface->GetCharAttr());
}

void TZqCustomTextReader::FlushBufferedChars() {
  if (FWBuffer.empty()) return;
  // Each character is replayed under its own attribute; the one in force now is put back at the
  // end, so the caller sees no change.
  const uint32_t current = FAttrInterface->GetCharAttr();
  std::vector<char16_t> chars;
  std::vector<uint32_t> attrs;
  chars.swap(FWBuffer);
  attrs.swap(FWBufferAttr);
  for (size_t i = 0; i < chars.size(); ++i) {
    FAttrInterface->SetCharAttr(attrs[i]);
    AppendWideChar(chars[i]);
  }
  FAttrInterface->SetCharAttr(current);
}

void TZqCustomTextReader::AppendConverted(const char* bytes, int count, int32_t CodePage) {
  char16_t wide[4];
  // The buffer takes four units, enough for the one or two bytes passed by the callers here. If
  // the conversion yields nothing, nothing is appended.
  const int n = MultiByteToWideChar(static_cast<uint32_t>(CodePage), 0, bytes, count, wide, 4);
  for (int i = 0; i < n; ++i) AppendWideChar(wide[i]);
}

namespace {

bool IsDoubleBytePage(int32_t page) {
  // The Windows pages and the Mac pages of East Asia.
  return page == 932 || page == 936 || page == 949 || page == 950 || page == 10001 ||
         page == 10002 || page == 10003 || page == 10008;
}

}  // namespace

void TZqCustomTextReader::AppendAnsiChar(uint8_t byte, int32_t CodePage) {
  // Code page 0 stands for the system's ANSI page.
  if (CodePage == 0) CodePage = static_cast<int32_t>(GetACP());
  if (!IsDoubleBytePage(CodePage)) {
    if (byte < 0x80) {
      AppendWideChar(byte);
    } else {
      const char b = static_cast<char>(byte);
      AppendConverted(&b, 1, CodePage);
    }
    return;
  }
  // The second byte of a pair completes the character whatever its value. On page 932, 0x82 is
  // held back in FLastChar, and a following 0xA0 is converted together with it as one character.
  // The two bytes may arrive in separate calls.
  if (LastWasLead) {
    const char pair[2] = {static_cast<char>(FLastChar), static_cast<char>(byte)};
    LastWasLead = false;
    AppendConverted(pair, 2, CodePage);
    return;
  }
  bool lead = false;
  // In this mode a byte above 32 counts as a lead byte without asking the code page; blanks and
  // controls stand alone.
  if (FAlwaysDBCS) {
    if (byte <= 32) {
      AppendWideChar(byte);
      return;
    }
    lead = true;
  } else if (CodePage == 932) {
    // 0x80, 0xA0 and 0xFD..0xFF are characters of their own: taken for
    // lead bytes they would swallow the character after them.
    lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  } else if (CodePage == 936) {
    lead = byte >= 0x81 && byte <= 0xFE;
  } else {
    lead = IsDBCSLeadByteEx(static_cast<uint32_t>(CodePage), byte);
  }
  if (lead) {
    LastWasLead = true;
    FLastChar = byte;
    return;
  }
  const char b = static_cast<char>(byte);
  AppendConverted(&b, 1, CodePage);
}

void TZqCustomTextReader::AppendAnsiRun(std::string_view bytes, int32_t CodePage) {
  AppendAnsiBytes(bytes, CodePage, false);
}

const char16_t* TZqCustomTextReader::AnsiHighHalf(int32_t CodePage) {
  // Holds the table of one code page and rebuilds its 128 entries when another is asked for. An
  // entry of 0 marks a byte that does not convert to exactly one unit, and callers must convert it
  // separately. The returned pointer sees the new contents after such a rebuild.
  if (FAnsiHighPage != CodePage) {
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char byte = static_cast<char>(b);
      char16_t wide[4];
      const int n = MultiByteToWideChar(static_cast<uint32_t>(CodePage), 0, &byte, 1, wide, 4);
      FAnsiHigh[static_cast<size_t>(b - 0x80)] = n == 1 ? wide[0] : 0;
    }
    FAnsiHighPage = CodePage;
  }
  return FAnsiHigh.data();
}

size_t TZqCustomTextReader::AppendAnsiBytes(std::string_view bytes, int32_t CodePage,
                                            bool TextOnly) {
  // Returns how many bytes were taken, which is fewer than given only when TextOnly meets a
  // control byte; that byte is left for the caller.
  if (CodePage == 0) CodePage = static_cast<int32_t>(GetACP());
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  auto isControl = [TextOnly](uint8_t b) { return TextOnly && ZqIsTextControl(b); };
  if (IsDoubleBytePage(CodePage) || LastWasLead) {
    // A backslash behind a lead byte is its trail byte, not a control.
    size_t i = 0;
    for (; i < n && (!isControl(p[i]) || (LastWasLead && p[i] == 92)); ++i) {
      AppendAnsiChar(p[i], CodePage);
    }
    return i;
  }
  // Stretches of 7-bit bytes are widened sixteen at a time, and bytes of
  // 0x80 and above that stand for one character each are looked up in the
  // code page's table; the text goes into the paragraph in one piece. A
  // byte the table has no single character for goes through its code page
  // alone.
  const char16_t* high = AnsiHighHalf(CodePage);
  // Each byte yields at most one unit in this buffer, so n places are enough. The buffer is kept
  // between calls and does not shrink.
  if (FRunScratch.size() < n) FRunScratch.resize(n);
  char16_t* out = FRunScratch.data();
  size_t taken = 0;
  const auto flush = [&] {
    if (taken > 0) AppendWideRun({out, taken});
    taken = 0;
  };
  const TZqTextStops stops = TextOnly ? TZqTextStops::LineEndsAndBackslash : TZqTextStops::None;
  size_t i = 0;
  while (i < n) {
    // On page 1252 with TextOnly, the bytes of "café\par" go like this: three letters are widened,
    // 0xE9 comes from the table, the backslash ends the loop, and the flush appends four units in
    // one run. The result is 4.
    const size_t k = ZqWidenSevenBit(p + i, n - i, stops, out + taken);
    i += k;
    taken += k;
    if (i == n) break;
    const uint8_t b = p[i];
    if (b >= 0x80 && high[b - 0x80] != 0) {
      out[taken++] = high[b - 0x80];
      ++i;
      continue;
    }
    if (isControl(b)) break;
    // The collected text stands in front of this byte and must reach the paragraph before it.
    flush();
    AppendAnsiChar(b, CodePage);
    ++i;
  }
  flush();
  return i;
}

void TZqCustomTextReader::AppendAnsiCode(int32_t code, int32_t CodePage) {
  // Codes outside 0 to 255 are ignored.
  if (code < 0 || code > 255) return;
  if (CodePage == 0) CodePage = static_cast<int32_t>(GetACP());
  // Unlike AppendAnsiChar, the first byte of a pair is judged by the system's lead byte table on
  // all the double-byte pages. Once a lead byte is held, or under FAlwaysDBCS, AppendAnsiChar
  // takes over and completes the pair.
  if (IsDoubleBytePage(CodePage) && !LastWasLead && !FAlwaysDBCS) {
    const uint8_t byte = static_cast<uint8_t>(code);
    if (IsDBCSLeadByteEx(static_cast<uint32_t>(CodePage), byte)) {
      LastWasLead = true;
      FLastChar = byte;
      return;
    }
    const char b = static_cast<char>(byte);
    AppendConverted(&b, 1, CodePage);
    return;
  }
  AppendAnsiChar(static_cast<uint8_t>(code), CodePage);
}

void TZqCustomTextReader::AppendAnsiString(std::string_view text) {
  // The cast to uint8_t matters: where char is signed, a byte of 0x80 or above would arrive as a
  // negative code and be ignored.
  for (const char c : text) AppendAnsiCode(static_cast<uint8_t>(c), FOptCodePage);
}
