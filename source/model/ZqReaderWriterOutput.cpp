// The writer base: the order in which a document is written, the blocks
// beside the body, and the buffered output layer.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

// Writes a document as a stream of bytes through one small shared buffer. WriteText opens the
// output, writes the header, the blocks beside the body, the main text, those blocks again as far
// as they are still unwritten, and then the footer. Text and markup helpers encode their
// characters and end in Put or fill FWriteBuffer themselves, and WriteBufferFlush hands the buffer
// to fpOut. FRTFData, the range fields and the table level describe the block being written, so
// code that moves to another block must put them back. OpenOutput has to come before writing and
// CloseOutput after it.
TZqCustomTextWriter::TZqCustomTextWriter(TZqRTFDataCollectionBase* Owner)
    : TQuorvexReaderWriter(Owner) {}

TZqCustomTextWriter::~TZqCustomTextWriter() = default;

// ============================================================ writing order

void TZqCustomTextWriter::OpenOutput(TStream& Stream) {
  fpOut = &Stream;
  FWriteBufferLen = 0;
}

// The result of this last flush is not returned, so a caller that wants to know whether the tail
// was written must flush first, as WriteText does.
void TZqCustomTextWriter::CloseOutput(TStream&) {
  WriteBufferFlush();
  fpOut = nullptr;
}

// A null spar selects the whole block: writing starts at its first paragraph, and a null par_e
// means that no end paragraph is set. With a spar the four positions are taken as given and
// bWritingCompleteText is false.
void TZqCustomTextWriter::SetRangeOf(TZqRTFDataBlock* Block, TParagraph* spar, TParagraph* epar,
                                     int32_t spos, int32_t epos) {
  rtfdataobj = Block;
  if (spar != nullptr) {
    par_s = spar;
    posinpar_s = spos;
    par_e = epar;
    posinpar_e = epos;
    bWritingCompleteText = false;
  } else {
    par_s = Block != nullptr ? Block->_FFirstPar() : nullptr;
    posinpar_s = 0;
    par_e = nullptr;
    posinpar_e = 0;
    bWritingCompleteText = true;
  }
}

// Keeps the range in the single slot FSavedRange and widens the current one to the whole block. A
// second call before RestoreRange overwrites the first saved range.
void TZqCustomTextWriter::SaveRange() {
  FSavedRange = {par_s, par_e, posinpar_s, posinpar_e};
  SetRangeOf(rtfdataobj, nullptr, nullptr, 0, 0);
}

// Returns the walk state by value, so calls can nest as long as each caller hands its own copy
// back to LeaveBlock.
TZqCustomTextWriter::TWalkState TZqCustomTextWriter::EnterBlock(TZqRTFDataBlock* Block) {
  // The snapshot must be taken before SetRangeOf, which overwrites the range fields. The values
  // are matched to TWalkState by position, so their order has to follow the order of its fields.
  const TWalkState state{FRTFData,   rtfdataobj,      par_s,           par_e,    posinpar_s,
                         posinpar_e, bWritingCompleteText, WritingPar, WritingPosInPar,
                         WritingParStyle, runlevel,        FATableLevel,    last_charattr_index};
  SetRangeOf(Block, nullptr, nullptr, 0, 0);
  FRTFData = Block;
  // The entered block starts outside any table, whatever the depth of the place it was entered
  // from.
  FATableLevel = 0;
  return state;
}

void TZqCustomTextWriter::LeaveBlock(const TWalkState& State) {
  FRTFData = State.Data;
  rtfdataobj = State.Block;
  par_s = State.ParS;
  par_e = State.ParE;
  posinpar_s = State.PosS;
  posinpar_e = State.PosE;
  bWritingCompleteText = State.Complete;
  WritingPar = State.Par;
  WritingPosInPar = State.Pos;
  WritingParStyle = State.ParStyle;
  runlevel = State.RunLevel;
  FATableLevel = State.TableLevel;
  last_charattr_index = State.CharAttr;
}

void TZqCustomTextWriter::RestoreRange() {
  par_s = FSavedRange.par_s;
  par_e = FSavedRange.par_e;
  posinpar_s = FSavedRange.posinpar_s;
  posinpar_e = FSavedRange.posinpar_e;
}

namespace {

// Gathers what a writer writes to a file into blocks of 256 KB. The
// writer's own buffer holds 8 KB; handed to the system at that size, a
// large document takes thousands of calls, which cost more than the
// writing itself where system calls are dear. Moves of the position,
// reads and size queries first hand over what was gathered; a failed
// hand-over makes every later write fail.
class TGatheredFileOutput : public TStream {
public:
  explicit TGatheredFileOutput(TStream& target)
      : FTarget(target), FBuffer(std::make_unique<uint8_t[]>(kSize)) {}
  // An exception must not leave a destructor, so a failure here goes unreported. Call Flush
  // beforehand to learn the outcome.
  ~TGatheredFileOutput() override {
    try {
      Flush();
    } catch (...) {
    }
  }

  // An empty buffer still reports an earlier failure, because FFailed is never reset.
  bool Flush() {
    if (FLength == 0) return !FFailed;
    const int64_t count = FLength;
    // Cleared before the write, so that bytes are not handed over a second time if the target
    // throws and the destructor flushes again.
    FLength = 0;
    if (FTarget.Write(FBuffer.get(), count) != count) FFailed = true;
    return !FFailed;
  }

  int64_t Read(void* buffer, int64_t count) override {
    return Flush() ? FTarget.Read(buffer, count) : 0;
  }
  int64_t Write(const void* buffer, int64_t count) override {
    if (count <= 0 || FFailed) return 0;
    // Data that would overflow the buffer first pushes out what was gathered, which keeps the
    // bytes in order. A piece of 256 KB or more then bypasses the buffer; a smaller one starts
    // filling it anew.
    if (FLength + count > kSize) {
      if (!Flush()) return 0;
      if (count >= kSize) return FTarget.Write(buffer, count);
    }
    std::memcpy(FBuffer.get() + FLength, buffer, static_cast<size_t>(count));
    FLength += count;
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    // Asking for the position needs no hand-over: with the target at 1000 and 200 bytes gathered
    // the answer is 1200. A negative result from the target is passed on unchanged.
    if (offset == 0 && origin == soCurrent) {
      const int64_t at = FTarget.Seek(0, soCurrent);
      return at < 0 ? at : at + FLength;
    }
    // The gathered bytes belong at the old position, so they must go out before the target moves.
    Flush();
    return FTarget.Seek(offset, origin);
  }
  int64_t Size() override {
    Flush();
    return FTarget.Size();
  }
  void SetSize(int64_t size) override {
    Flush();
    FTarget.SetSize(size);
  }

private:
  static constexpr int64_t kSize = int64_t(256) << 10;
  TStream& FTarget;
  std::unique_ptr<uint8_t[]> FBuffer;
  int64_t FLength = 0;
  bool FFailed = false;
};

}  // namespace

// Returns true when no step reported an error. The parameters run end before start, unlike those
// of SetRangeOf, so check the order at each call.
bool TZqCustomTextWriter::WriteText(TStream& Stream, TZqRTFDataBlock* RTFData, int32_t epos,
                                    int32_t spos, TParagraph* epar, TParagraph* spar) {
  if (dynamic_cast<TFileStream*>(&Stream) != nullptr) {
    TGatheredFileOutput gathered(Stream);
    // The wrapper is not a TFileStream, so this inner call goes past the branch and does the
    // writing. The qualified name keeps an override from being entered a second time.
    const bool written =
        TZqCustomTextWriter::WriteText(gathered, RTFData, epos, spos, epar, spar);
    // Flush stands first so that it runs even after a failed write, and so that its own failure
    // reaches the result.
    return gathered.Flush() && written;
  }
  OpenOutput(Stream);
  try {
    FError = false;
    FWrittenXMLTags.clear();
    FCurrentStyle->AClear();
    FRTFData = RTFData;
    PrepareWriting();
    FRTFData = nullptr;
    // The main block counts as written from the start; otherwise WriteElements would find it in
    // the collection and write it again.
    FWrittenElements.assign(1, RTFData);
    FWrittenBody = false;
    // A selection taken from a block other than the body, such as a header, is written without the
    // blocks beside it.
    if (WriteOnlySelection && RTFData != nullptr && RTFData->Kind() != zqIsBody) {
      Fwriteheaderfooter = false;
    }
    FRTFData = RTFData;
    SetRangeOf(RTFData, spar, epar, spos, epos);
    if (WriteHeader()) {
      // First pass over the blocks beside the body. One whose WriteElementStart returns false
      // stays out of FWrittenElements and is offered again after the body, when FWrittenBody is
      // true.
      if (!WriteOnlySelection || Fwriteheaderfooter) WriteElements(FGlobalSectionID);
      // WriteElements leaves the range on the last block it visited, so block and range are set
      // again before the main text.
      FRTFData = RTFData;
      SetRangeOf(RTFData, spar, epar, spos, epos);
      WriteMainText();
      FWrittenBody = true;
      if (!WriteOnlySelection || Fwriteheaderfooter) WriteElements(FGlobalSectionID);
      if (!WriteFooter()) FError = true;
    } else {
      FError = true;
    }
    // Flushed here because CloseOutput would drop the result.
    if (!WriteBufferFlush()) FError = true;
  } catch (...) {
    // The list holds plain pointers to blocks and the output pointer refers to the caller's
    // stream, so neither is kept when the exception goes on.
    FWrittenElements.clear();
    CloseOutput(Stream);
    throw;
  }
  FWrittenElements.clear();
  CloseOutput(Stream);
  return !FError;
}

// Works in two steps: it collects the blocks still to be written, then writes them grouped by
// kind. A negative SectionID takes blocks of all sections.
void TZqCustomTextWriter::WriteElements(int32_t SectionID) {
  std::vector<TZqRTFDataBlock*> blocks;
  const int32_t count = FRTFDataCollection->Count();
  for (int32_t i = 0; i < count; ++i) {
    TZqRTFDataBlock* block = FRTFDataCollection->GetItem(i);
    if (block == nullptr) continue;
    // DontSaveElements holds one bit for each kind: kind 3 is left out when the bit of value 8 is
    // set.
    if ((DontSaveElements & (1u << block->Kind())) != 0) continue;
    if (SectionID >= 0 && block->UsedForSectionID() != SectionID) continue;
    if (std::find(FWrittenElements.begin(), FWrittenElements.end(), block) !=
        FWrittenElements.end()) {
      continue;
    }
    blocks.push_back(block);
  }
  // Blocks of one kind keep the container's order.
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](TZqRTFDataBlock* a, TZqRTFDataBlock* b) { return a->Kind() < b->Kind(); });
  TZqRTFDataBlock* const keepData = FRTFData;
  for (size_t i = 0; i < blocks.size(); ++i) {
    TZqRTFDataBlock* block = blocks[i];
    FRTFData = block;
    SetRangeOf(block, nullptr, nullptr, 0, 0);
    const int32_t tableLevel = FATableLevel;
    FATableLevel = 0;
    if (WriteElementStart(block)) {
      // Recorded before the text is written, so a nested or later pass does not write the block
      // again.
      FWrittenElements.push_back(block);
      try {
        WriteMainText();
      } catch (...) {
        // The element was opened, so it is closed even when its text throws, and the table level
        // goes back to that of the surroundings.
        WriteElementEnd(block);
        FATableLevel = tableLevel;
        throw;
      }
      if (!WriteElementEnd(block)) FError = true;
    }
    FATableLevel = tableLevel;
    // The sorting puts equal kinds side by side, so a change of kind or the end of the list marks
    // the last block of a group. The group is ended even if its blocks declined to start.
    if (i + 1 == blocks.size() || blocks[i + 1]->Kind() != block->Kind()) {
      WriteElementKindEnd(block);
    }
  }
  FRTFData = keepData;
}

// Writes the paragraphs of the current range and then closes the XML tags still open, so none
// reaches into what follows the block. Errors are gathered in FError instead of being returned.
void TZqCustomTextWriter::WriteMainText() {
  FATableLevel = 0;
  if (!WriteParagraphs()) FError = true;
  if (!FWrittenXMLTags.empty()) CloseXMLTags(0);
  FATableLevel = 0;
}

// ============================================================ image saving

namespace {

bool IsPathDelimiter(char16_t c) { return c == u'/' || c == u'\\'; }

// The folder part of a path, with its final delimiter.
UnicodeString FolderOf(const UnicodeString& path) {
  // Walks back to just after the last delimiter: "a/b.png" gives "a/", and a bare "b.png" gives an
  // empty folder.
  size_t i = path.size();
  while (i > 0 && !IsPathDelimiter(path[i - 1])) --i;
  return path.substr(0, i);
}

UnicodeString NameOf(const UnicodeString& path) { return path.substr(FolderOf(path).size()); }

UnicodeString WithoutExtension(const UnicodeString& name) {
  const size_t dot = name.rfind(u'.');
  // A dot in first place belongs to the name, so ".png" stays whole, while "a.b.png" becomes
  // "a.b".
  return dot == UnicodeString::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

// Leaves in FileName the reference the caller is to write for the image, or an empty string when
// there is none. DontSave is passed on to the container, which can set it.
void TZqCustomTextWriter::SaveImageObject(TZqTextObj* TextObject, bool& DontSave,
                                          UnicodeString& FileName) {
  FileName.clear();
  if (TextObject == nullptr) return;
  TZqObject* obj = TextObject->ObjRef();
  // 1. Mail and web archives keep the image as an embedded data item.
  if (UseImageElements && obj != nullptr) {
    TZqTextReaderWriterEmbeddedData* item = AddEmbeddedData();
    UnicodeString saved;
    try {
      obj->SaveToFile(u"", u"image" + IntToStr(static_cast<int64_t>(EmbeddedImageElements().size())),
                      saved, item->FData.get(), true, u"");
    } catch (const Exception&) {
      // A failed save leaves no name, which makes the next step empty the data item, so no
      // half-written image stays in it. The item itself remains in the list.
      saved.clear();
    }
    if (saved.empty()) item->FData->Clear();
    item->FFileName = saved;
    item->FLocation = obj->LocationURL();
    // The image's own location wins as the reference; the item's FCid is used when there is none.
    FileName = !item->FLocation.empty() ? item->FLocation : item->FCid;
    return;
  }
  // 2. The container may name the image or keep it out.
  FRTFDataCollection->PrepareImageforSaving(this, TextObject, DontSave, FileName);
  if (DontSave || obj == nullptr) return;
  // 3. A file is written only where the caller asked for files: an image
  // folder, an attachment list, or a listing of the images; never into an
  // unknown folder.
  const bool isImage = TextObject->ObjType() == zqobjImage;
  const bool attachments = isImage && FRTFDataCollection->UseAttachmentList;
  const bool listed = DefImgPath && ListImages;
  // Without an attachment list, a listing or an image folder no file is written, and FileName
  // keeps what the container put there.
  if (!attachments && !listed && FImgPath.empty()) return;
  const UnicodeString& attachPath = FRTFDataCollection->UseAttachmentPath;
  UnicodeString folder;
  UnicodeString saved;
  // 4. Where the file goes.
  if ((attachPath.empty() && FilenameAndPath.empty()) || (DefImgPath && FImgPath != u"\\")) {
    UnicodeString target = FImgPath;
    // A leading backslash means a path relative to the document's folder: "\img\" with the
    // document "C:\docs\a.htm" gives "C:\docs\img\".
    if (!target.empty() && target[0] == u'\\' && !FilenameAndPath.empty()) {
      target = FolderOf(FilenameAndPath) + target.substr(1);
    }
    // The fallbacks go from FSavePath to the document's folder and then to the attachment folder.
    // If all are empty there is no place to write, and the method ends without a file.
    if (target.empty()) target = FSavePath;
    if (target.empty() && !FilenameAndPath.empty()) target = FolderOf(FilenameAndPath);
    if (target.empty() && !attachPath.empty()) target = FolderOf(attachPath);
    if (target.empty()) return;
    folder = FolderOf(target);
    // What follows the last delimiter of target is passed as the name, so "C:\docs\img\pic" means
    // folder "C:\docs\img\" and name "pic", while a final delimiter gives an empty name.
    obj->SaveToFile(folder, NameOf(target), saved, nullptr, true, u"_%.4d");
  } else {
    const UnicodeString base = !attachPath.empty() ? attachPath : FilenameAndPath;
    folder = FolderOf(base);
    // The files are named after the document: for "C:\docs\a.htm" the name pattern is "a_%.4d".
    obj->SaveToFile(folder, u"", saved, nullptr, true, WithoutExtension(NameOf(base)) + u"_%.4d");
  }
  FileName = saved;
  if (FRTFDataCollection->UseAttachmentList && !saved.empty()) {
    // The list gets the name as saved, before FileName is shortened below.
    FRTFDataCollection->AttachmentList.Add(saved);
  }
  // A file inside the folder is referred to relative to it. The cut keeps the folder's final
  // delimiter: "C:\docs\a_0001.png" in "C:\docs\" becomes ".\a_0001.png", held to 255 characters.
  if (!folder.empty() && FileName.size() > folder.size() &&
      FileName.compare(0, folder.size(), folder) == 0) {
    FileName = (u"." + FileName.substr(folder.size() - 1)).substr(0, 255);
  }
  // 5. Images listed for the container.
  if (ListImages) {
    UnicodeString name = saved;
    // When no file name came back, the listing falls back on the object's stream name and then its
    // file name; with none of them the image is not listed.
    if (name.empty()) name = obj->StreamName();
    if (name.empty()) name = obj->FileName();
    if (!name.empty()) FRTFDataCollection->ListAttachedImages(this, TextObject, name);
    // With a listing the reference is the bare file name, without any folder.
    FileName = NameOf(FileName);
  }
}

bool TZqCustomTextWriter::WriteObject(TZqTextObj* txtobj, TParagraph*, int32_t) {
  // A character kept as an object (a dash, a bullet) is text all the same.
  if (txtobj != nullptr && txtobj->IsCharacterObject()) return WriteChar(txtobj->ObjectCharacter());
  // A field is its result in plain text: the one the file stored, or the
  // one last shown. Symbols, footnote numbers and form fields keep no
  // result text of their own there.
  if (txtobj != nullptr && txtobj->ObjType() == zqobjTextObject && !txtobj->IsStartTag() &&
      !txtobj->IsEndTag() && !txtobj->Params().empty() && !txtobj->NameIs(u"SYMBOL") &&
      !txtobj->NameIs(u"FORMCHECKBOX") && !txtobj->NameIs(u"FORMEDITFIELD")) {
    const UnicodeString& result = txtobj->Params();
    const auto count = static_cast<int32_t>(result.size());
    // WriteCharRun returns how many characters it got through, so anything short of count is a
    // failure.
    return WriteCharRun(result.data(), count) == count;
  }
  // A page reference is the page it shows, or the result the file stored.
  if (txtobj != nullptr && txtobj->ObjType() == zqobjReference && !txtobj->Source().empty()) {
    const UnicodeString& result = txtobj->Source();
    const auto count = static_cast<int32_t>(result.size());
    return WriteCharRun(result.data(), count) == count;
  }
  // Objects without a text form are skipped, and that counts as success so that the paragraph goes
  // on.
  return true;
}

// Both ends are inclusive and clipped to the paragraph: for 10 characters, -1 to 20 writes
// positions 0 to 9. An empty range succeeds without writing.
bool TZqCustomTextWriter::WriteParText(TParagraph* par, int32_t pos_from, int32_t pos_to, int32_t) {
  for (int32_t pos = std::max(pos_from, 0); pos <= pos_to && pos < par->CharCount; ++pos) {
    if (!WriteChar(par->CharItem[static_cast<size_t>(pos)])) return false;
  }
  return true;
}

// ============================================================== characters

namespace {

// UTF-8 bytes of one code point.
int EncodeUtf8(uint32_t cp, char* out) {
  // The caller provides room for four bytes and keeps surrogates out, since they are not checked
  // here. U+20AC takes the three-byte branch and gives E2 82 AC.
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Encodes one UTF-16 unit as UTF-8 or in the output code page. A true result does not mean that
// bytes were written, as a high surrogate is merely kept in FPendingHigh until the next call.
bool TZqCustomTextWriter::WriteChar(char16_t aChar) {
  if (FWriteBufferLen >= kBufferSize - 4 && !WriteBufferFlush()) return false;
  // A surrogate pair is one character: its high half waits for the low one.
  if (FPendingHigh != 0) {
    const char16_t high = FPendingHigh;
    // Must be cleared before the recursive call for the question mark below, which would otherwise
    // find the same pending half again and never end.
    FPendingHigh = 0;
    if (IsLowSurrogate(aChar)) {
      if (FOptUTF8) {
        char bytes[4];
        // Joins the ten payload bits of each half: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        const uint32_t cp = 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (aChar - 0xDC00);
        return Put(bytes, EncodeUtf8(cp, bytes));
      }
      const char16_t pair[2] = {high, aChar};
      char bytes[10];
      // Both halves are converted in one call, because neither is a character alone. A negative
      // code page setting stands for 1252 here.
      const int n =
          WideCharToMultiByte(FOptCodePage < 0 ? 1252 : static_cast<uint32_t>(FOptCodePage), 0,
                              pair, 2, bytes, sizeof bytes, "?", nullptr);
      return Put(bytes, n);
    }
    // A high half with no partner becomes a question mark, and the current character is then
    // handled as usual.
    if (!WriteChar(u'?')) return false;
  }
  if (IsHighSurrogate(aChar)) {
    FPendingHigh = aChar;
    return true;
  }
  if (FOptUTF8) {
    char bytes[4];
    // A low half that arrives without a high one is not valid in UTF-8, so U+FFFD is written for
    // it.
    return Put(bytes, EncodeUtf8(IsLowSurrogate(aChar) ? 0xFFFD : aChar, bytes));
  }
  // Values below 256 go out as the byte of the same value, without a conversion call. That
  // includes 128 to 159, which therefore act as codes of the 8-bit page.
  if (aChar < 256 && (FOptCodePage == 1252 || FOptCodePage < 0)) {
    const char b = static_cast<char>(aChar);
    return Put(&b, 1);
  }
  char bytes[10];
  const int n = WideCharToMultiByte(static_cast<uint32_t>(FOptCodePage), 0, &aChar, 1, bytes,
                                    sizeof bytes, "?", nullptr);
  return Put(bytes, n);
}

int32_t TZqCustomTextWriter::WriteCharRun(const char16_t* Chars, int32_t Count) {
  return WriteCharRunFrom(Chars, Count, 0, WritingPosInPar);
}

// Start is the paragraph position of Chars[0], not of Chars[From]: with Start 10 and From 3 the
// first character written has position 13. The position is set before each WriteChar, and the
// result is the index of the character that failed, or Count.
int32_t TZqCustomTextWriter::WriteCharRunFrom(const char16_t* Chars, int32_t Count, int32_t From,
                                              int32_t Start) {
  for (int32_t i = From; i < Count; ++i) {
    WritingPosInPar = Start + i;
    if (!WriteChar(Chars[i])) return i;
  }
  return Count;
}

// The fast form of WriteCharRun: it encodes straight into FWriteBuffer and leaves to WriteChar the
// characters it cannot encode itself. It returns the number of characters dealt with, like the
// slow form.
int32_t TZqCustomTextWriter::EncodedCharRun(const char16_t* Chars, int32_t Count) {
  const bool utf8 = FOptUTF8;
  // The fast loop handles UTF-8 and the 1252 page, with no half pair waiting. It also writes to
  // the buffer without going through Put, so a locked writer has to take the slow path, where Put
  // discards the bytes.
  if ((!utf8 && FOptCodePage != 1252 && FOptCodePage >= 0) || FPendingHigh != 0 ||
      LockWriting > 0) {
    return TZqCustomTextWriter::WriteCharRun(Chars, Count);
  }
  const int32_t start = WritingPosInPar;
  int32_t i = 0;
  while (i < Count) {
    // Leaves at least 8 free bytes, so the loops below always have room to start and the outer
    // loop moves forward.
    if (FWriteBufferLen > kBufferSize - 8 && !WriteBufferFlush()) {
      WritingPosInPar = start + i;
      return i;
    }
    uint8_t* out = FWriteBuffer + FWriteBufferLen;
    // A character started below this limit can take up to three bytes and still end inside the
    // buffer.
    uint8_t* const limit = FWriteBuffer + kBufferSize - 3;
    if (utf8) {
      for (; i < Count && out < limit; ++i) {
        const char16_t c = Chars[i];
        if (c < 0x80) {
          *out++ = static_cast<uint8_t>(c);
        } else if (c < 0x800) {
          *out++ = static_cast<uint8_t>(0xC0 | (c >> 6));
          *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
          *out++ = static_cast<uint8_t>(0xE0 | (c >> 12));
          *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
          *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else {
          // Surrogates need the pairing logic of WriteChar.
          break;
        }
      }
    } else {
      for (; i < Count && out < limit && Chars[i] < 256; ++i) *out++ = static_cast<uint8_t>(Chars[i]);
    }
    FWriteBufferLen = static_cast<int32_t>(out - FWriteBuffer);
    // Room left and characters left together mean that the loop stopped at a character it does not
    // handle. If the room ran out instead, the next round flushes and goes on.
    if (i < Count && out < limit) {
      // A surrogate, or a character beyond the 8-bit page.
      WritingPosInPar = start + i;
      if (!WriteChar(Chars[i])) return i;
      ++i;
      // The rest of a run with a surrogate pair goes character by character.
      if (FPendingHigh != 0) return WriteCharRunFrom(Chars, Count, i, start);
    }
  }
  // Leaves the position on the last character of the run, where the slow path would leave it.
  WritingPosInPar = start + Count - 1;
  return Count;
}

// The two-byte counterpart of EncodedCharRun: units are copied in the chosen byte order, surrogate
// halves included, so pairs need no joining.
int32_t TZqCustomTextWriter::WideCharRun(const char16_t* Chars, int32_t Count) {
  if (LockWriting > 0) return TZqCustomTextWriter::WriteCharRun(Chars, Count);
  const int32_t start = WritingPosInPar;
  // Index of the low byte within each unit: U+20AC is stored as AC 20 in little-endian order and
  // as 20 AC otherwise.
  const int low = LittleEndian ? 0 : 1;
  int32_t i = 0;
  while (i < Count) {
    if (FWriteBufferLen > kBufferSize - 8 && !WriteBufferFlush()) {
      WritingPosInPar = start + i;
      return i;
    }
    uint8_t* out = FWriteBuffer + FWriteBufferLen;
    // One byte short of the end, so a unit started below the limit has room for both its bytes.
    uint8_t* const limit = FWriteBuffer + kBufferSize - 1;
    for (; i < Count && out < limit; ++i, out += 2) {
      const char16_t c = Chars[i];
      if (c >= 128 && c <= 159) break;
      out[low] = static_cast<uint8_t>(c & 0xFF);
      out[1 - low] = static_cast<uint8_t>(c >> 8);
    }
    FWriteBufferLen = static_cast<int32_t>(out - FWriteBuffer);
    if (i < Count && out < limit) {
      // The C1 range is taken for the 8-bit page's characters there.
      WritingPosInPar = start + i;
      if (!WriteChar(Chars[i])) return i;
      ++i;
    }
  }
  WritingPosInPar = start + Count - 1;
  return Count;
}

// ============================================================== output layer

bool TZqCustomTextWriter::WriteBufferFlush() {
  if (FWriteBufferLen == 0) return true;
  if (fpOut == nullptr) {
    // With no output open the buffered bytes are dropped and the call fails; an empty buffer
    // succeeds in either case.
    FWriteBufferLen = 0;
    return false;
  }
  const int64_t count = FWriteBufferLen;
  // Reset before the write, so that a short write or an exception does not leave the same bytes to
  // be sent twice.
  FWriteBufferLen = 0;
  return fpOut->Write(FWriteBuffer, count) == count;
}

bool TZqCustomTextWriter::Put(const void* Bytes, int32_t Count) {
  // While LockWriting is above zero the bytes are discarded and success is reported, so callers
  // run on as if they had written.
  if (LockWriting > 0 || Count <= 0) return true;
  if (FWriteBufferLen + Count > kBufferSize) {
    if (!WriteBufferFlush()) return false;
    // The buffer has just been flushed, so a block as large as the buffer can go straight to the
    // stream without overtaking earlier bytes.
    if (Count >= kBufferSize) {
      return fpOut != nullptr && fpOut->Write(Bytes, Count) == Count;
    }
  }
  std::memcpy(FWriteBuffer + FWriteBufferLen, Bytes, static_cast<size_t>(Count));
  FWriteBufferLen += Count;
  return true;
}

// Flushes first, as the stream's position does not count bytes that are still buffered. Without an
// open output the result is 0.
int64_t TZqCustomTextWriter::GetWritePosition() {
  WriteBufferFlush();
  return fpOut != nullptr ? fpOut->Position() : 0;
}

// Buffered bytes are dropped, not written. A caller that needs them has to flush beforehand, which
// GetWritePosition does.
void TZqCustomTextWriter::SetWritePosition(int64_t pos) {
  FWriteBufferLen = 0;
  if (fpOut != nullptr) fpOut->SetPosition(pos);
}

bool TZqCustomTextWriter::WriteString(char Code) {
  if (LockWriting > 0) return true;
  // The cast to an unsigned byte prevents sign extension: where char is signed, the byte E9 would
  // otherwise become FFE9 instead of 00E9.
  if (FOptUnicode) return WriteWideChar(static_cast<uint8_t>(Code));
  if (FWriteBufferLen > kBufferSize - 5 && !WriteBufferFlush()) return false;
  return Put(&Code, 1);
}

bool TZqCustomTextWriter::WriteString(std::string_view Text) {
  if (LockWriting > 0) return true;
  if (FOptUnicode) {
    for (const char c : Text) {
      if (!WriteWideChar(static_cast<uint8_t>(c))) return false;
    }
    return true;
  }
  const auto size = static_cast<int64_t>(Text.size());
  // True when the text fits exactly or with room to spare. If it does not, the buffer is flushed,
  // texts up to 4096 bytes are buffered anew and longer ones go straight to the stream.
  if (FWriteBufferLen + size < kBufferSize + 1) return Put(Text.data(), static_cast<int32_t>(size));
  if (!WriteBufferFlush()) return false;
  if (size < 4097) return Put(Text.data(), static_cast<int32_t>(size));
  return fpOut != nullptr && fpOut->Write(Text.data(), size) == size;
}

bool TZqCustomTextWriter::WriteString(std::u16string_view Text) {
  if (LockWriting > 0) return true;
  if (FOptUnicode) {
    for (const char16_t c : Text) {
      if (!WriteWideChar(c)) return false;
    }
    return true;
  }
  // Outside Unicode output the text is converted to the system's ANSI code page, not to
  // FOptCodePage. The converted temporary lives until the call returns, so the view of it stays
  // valid.
  return WriteString(std::string_view(UnicodeToCodePage(GetACP(), Text)));
}

bool TZqCustomTextWriter::WriteWideChar(char16_t ch) {
  if (LockWriting > 0) return true;
  if (FWriteBufferLen >= kBufferSize - 4 && !WriteBufferFlush()) return false;
  // Codes 128 to 159 are read as characters of page 1252, so 128 is written as U+20AC. If the
  // conversion fails, ch keeps its value.
  if (ch >= 128 && ch <= 159) {
    const char b = static_cast<char>(ch);
    char16_t wide = ch;
    if (MultiByteToWideChar(1252, 0, &b, 1, &wide, 1) == 1) ch = wide;
  }
  uint8_t bytes[2];
  if (LittleEndian) {
    bytes[0] = static_cast<uint8_t>(ch & 0xFF);
    bytes[1] = static_cast<uint8_t>(ch >> 8);
  } else {
    bytes[0] = static_cast<uint8_t>(ch >> 8);
    bytes[1] = static_cast<uint8_t>(ch & 0xFF);
  }
  return Put(bytes, 2);
}

bool TZqCustomTextWriter::WriteInteger(int32_t Value) {
  // Numbers follow nearly every control word: formatted without the
  // printf machinery, the same digits as "%d".
  char digits[16];
  // The longest value, -2147483648, has 11 characters and fits. No final zero is written, so the
  // length comes from end.ptr.
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, Value);
  return WriteString(std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
}

// Writes a word with its number directly behind it: "fs" and 24 give "fs24".
bool TZqCustomTextWriter::WriteStringAndValue(std::string_view Text, int32_t Value) {
  bool ok = false;
  char line[64];
  // Words of up to 48 characters leave 16 for the number, enough for any 32-bit value.
  if (Text.size() <= sizeof line - 16) {
    // Word and number in one piece: the same bytes with one trip through
    // the output layer.
    if (!Text.empty()) std::memcpy(line, Text.data(), Text.size());
    const std::to_chars_result end = std::to_chars(line + Text.size(), line + sizeof line, Value);
    ok = WriteString(std::string_view(line, static_cast<size_t>(end.ptr - line)));
  } else {
    ok = WriteString(Text) && WriteInteger(Value);
  }
  // Set even when writing failed. It records that the output ended in a number, to which a
  // following digit would otherwise attach itself.
  FNeedSpace = true;
  return ok;
}

bool TZqCustomTextWriter::WriteFloat(double Value) {
  // NaN and infinity have no numeric form in the output and are written as 0.00.
  if (!std::isfinite(Value)) Value = 0;
  char text[64];
  int n = std::snprintf(text, sizeof text, "%.2f", Value);
  // At most 10 significant digits: larger values lose their fraction.
  int digits = 0;
  for (int i = 0; i < n; ++i) digits += text[i] >= '0' && text[i] <= '9';
  // 12345678.25 has 10 digits and stays as it is; 123456789.25 has 11 and is written as 123456789.
  if (digits > 10) n = std::snprintf(text, sizeof text, "%.0f", Value);
  return WriteString(std::string_view(text, static_cast<size_t>(n)));
}

// Percent signs are turned into a reference here, since WriteHTMLChar lets them pass unchanged.
bool TZqCustomTextWriter::WriteHTMLString(std::u16string_view Text) {
  for (const char16_t c : Text) {
    const bool ok = c == u'%' ? WriteString(std::string_view("&#37;")) : WriteHTMLChar(c);
    if (!ok) return false;
  }
  return true;
}

// The order of the tests matters: the three markup characters are escaped in every mode, and after
// that Unicode output takes the character as it is, quotes included. The later tests serve the
// 8-bit and UTF-8 modes.
bool TZqCustomTextWriter::WriteHTMLChar(char16_t ch) {
  if (FWriteBufferLen >= kBufferSize - 10 && !WriteBufferFlush()) return false;
  auto reference = [this](uint32_t code) {
    return WriteString(std::string_view("&#")) && WriteInteger(static_cast<int32_t>(code)) &&
           WriteString(';');
  };
  if (ch == u'<') return WriteString(std::string_view("&lt;"));
  if (ch == u'>') return WriteString(std::string_view("&gt;"));
  if (ch == u'&') return WriteString(std::string_view("&amp;"));
  if (FOptUnicode) return WriteWideChar(ch);
  // UTF-8 can hold the character itself, so the named and numeric references below are not needed
  // for it.
  if (FOptUTF8 && ch > 127) return WriteChar(ch);
  if (ch == 163) return WriteString(std::string_view("&pound;"));
  if (ch == 160) return WriteString(std::string_view("&nbsp;"));
  if (ch >= 128 && ch <= 255) {
    const char b = static_cast<char>(ch);
    char16_t wide = ch;
    // The reference must give the Unicode number, not the byte: 128 becomes 8364, written as
    // "&#8364;", while 233 stays 233. Should the conversion fail, the original value is used.
    MultiByteToWideChar(1252, 0, &b, 1, &wide, 1);
    return reference(wide);
  }
  if (ch == u'"' || ch == u'\'' || ch < 32 || ch > 255) return reference(ch);
  return WriteString(static_cast<char>(ch));
}

// The form for single bytes. Here 160 is tested ahead of the Unicode mode, so it becomes "&nbsp;"
// there too, and other bytes above 127 pass without a reference.
bool TZqCustomTextWriter::WriteHTMLChar8(uint8_t ch) {
  if (ch == '&') return WriteString(std::string_view("&amp;"));
  if (ch == '<') return WriteString(std::string_view("&lt;"));
  if (ch == '>') return WriteString(std::string_view("&gt;"));
  if (ch == 160) return WriteString(std::string_view("&nbsp;"));
  if (FOptUnicode) return WriteWideChar(ch);
  if (ch < 32 || ch == '"' || ch == '\'') {
    return WriteString(std::string_view("&#")) && WriteInteger(ch) && WriteString(';');
  }
  return WriteString(static_cast<char>(ch));
}

// Parameters are written as they stand, so they must arrive complete with name, quotes and
// escapes. The result is the new depth: if it is 3, CloseXMLTags(2) closes this tag again.
int32_t TZqCustomTextWriter::WriteXMLTag(const UnicodeString& Name,
                                         const std::vector<UnicodeString>& Params) {
  WriteString('<');
  WriteString(std::u16string_view(Name));
  for (const UnicodeString& param : Params) {
    WriteString(' ');
    WriteString(std::u16string_view(param));
  }
  WriteString('>');
  FWrittenXMLTags.push_back(Name);
  return static_cast<int32_t>(FWrittenXMLTags.size());
}

// Count is the number of tags to leave open, not the number to close; 0 or less closes them all,
// innermost first. Returns the depth that remains.
int32_t TZqCustomTextWriter::CloseXMLTags(int32_t Count) {
  Count = std::max(Count, 0);
  while (static_cast<int32_t>(FWrittenXMLTags.size()) > Count) {
    const UnicodeString name = FWrittenXMLTags.back();
    // Removed before its end tag is written, so a tag whose writing fails still counts as closed.
    FWrittenXMLTags.pop_back();
    if (!(WriteString(std::string_view("</")) && WriteString(std::u16string_view(name)) &&
          WriteString('>'))) {
      break;
    }
  }
  return static_cast<int32_t>(FWrittenXMLTags.size());
}

// Encodes the whole stream from its start, wherever it stood, and puts its position back
// afterwards.
bool TZqCustomTextWriter::WriteBase64Encoded(TStream& Stream) {
  const int64_t keep = Stream.Position();
  Stream.SetPosition(0);
  std::vector<uint8_t> data(64 * 1024 * 3);
  char out[4];
  uint8_t group[3];
  // The open group lives outside the read loop, so a read that ends in the middle of three bytes
  // is continued by the next one.
  int inGroup = 0;
  int groups = 0;
  bool ok = true;
  auto emit = [&](int bytes) {
    if (FWriteBufferLen > kBufferSize - 7 && !WriteBufferFlush()) return false;
    // Packs three bytes into 24 bits, with zeros for absent ones, and cuts them into four 6-bit
    // indices: 4D 61 6E gives 19, 22, 5 and 46.
    const uint32_t v = (uint32_t(group[0]) << 16) | (uint32_t(bytes > 1 ? group[1] : 0) << 8) |
                       uint32_t(bytes > 2 ? group[2] : 0);
    out[0] = ZqBase64Alphabet[(v >> 18) & 63];
    out[1] = ZqBase64Alphabet[(v >> 12) & 63];
    out[2] = ZqBase64Alphabet[(v >> 6) & 63];
    out[3] = ZqBase64Alphabet[v & 63];
    // A short last group is written with as many characters as it needs
    // (two for one byte, three for two), without padding.
    if (!WriteString(std::string_view(out, static_cast<size_t>(bytes + 1)))) return false;
    // A line break follows every 30 groups, which is 120 characters.
    if (++groups == 30) {
      groups = 0;
      if (!WriteString(std::string_view("\r\n"))) return false;
    }
    return true;
  };
  for (;;) {
    const int64_t n = Stream.Read(data.data(), static_cast<int64_t>(data.size()));
    if (n <= 0) break;
    for (int64_t i = 0; i < n && ok; ++i) {
      group[inGroup++] = data[static_cast<size_t>(i)];
      if (inGroup == 3) {
        ok = emit(3);
        inGroup = 0;
      }
    }
    if (!ok) break;
  }
  if (ok && inGroup > 0) ok = emit(inGroup);
  Stream.SetPosition(keep);
  return ok;
}

// Writes two lowercase digits for each byte from Offset to the end, without line breaks: 3F
// becomes "3f". A negative Offset counts as 0, and the stream's position is restored.
bool TZqCustomTextWriter::WriteHexEncoded(TStream& Stream, int64_t Offset) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const int64_t keep = Stream.Position();
  Stream.SetPosition(std::max<int64_t>(Offset, 0));
  std::vector<uint8_t> chunk(4096);
  std::string text;
  bool ok = true;
  for (;;) {
    const int64_t n = Stream.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
    if (n <= 0) break;
    text.clear();
    for (int64_t i = 0; i < n; ++i) {
      text.push_back(kDigits[chunk[static_cast<size_t>(i)] >> 4]);
      text.push_back(kDigits[chunk[static_cast<size_t>(i)] & 15]);
    }
    if (!WriteString(std::string_view(text))) {
      ok = false;
      break;
    }
  }
  Stream.SetPosition(keep);
  return ok;
}

// Copies the stream from Offset to its end through WriteString, so LockWriting applies here as
// well. The position the caller had is put back after a failed write too.
bool TZqCustomTextWriter::WriteStream(TStream& Stream, bool AsHex, int64_t Offset) {
  if (AsHex) return WriteHexEncoded(Stream, Offset);
  const int64_t keep = Stream.Position();
  Stream.SetPosition(std::max<int64_t>(Offset, 0));
  std::vector<uint8_t> chunk(64 * 1024);
  bool ok = true;
  for (;;) {
    const int64_t n = Stream.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
    if (n <= 0) break;
    if (!WriteString(std::string_view(reinterpret_cast<const char*>(chunk.data()),
                                      static_cast<size_t>(n)))) {
      ok = false;
      break;
    }
  }
  Stream.SetPosition(keep);
  return ok;
}

// Wraps the memory in a stream so that both output forms can share WriteStream, at the price of a
// copy. Null or empty input succeeds without writing.
bool TZqCustomTextWriter::WriteBuffer(const void* Buffer, int64_t Size, bool AsHex) {
  if (Buffer == nullptr || Size <= 0) return true;
  TMemoryStream copy;
  copy.WriteBuffer(Buffer, Size);
  // The offset 0 matters: after the copy the stream stands at its end, and WriteStream moves it
  // back to the start.
  return WriteStream(copy, AsHex, 0);
}
