// Copy, cut and paste through the clipboard in the editor's formats, the
// attribute clipboard and the insertion of outside data that drops share.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/png_codec.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/dialogs.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoTyping.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqPackedArray.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFSecurity.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"

namespace {

// Characters before which a pasted word gets no blank.
bool EndsWordBefore(char16_t c) {
  switch (c) {
    case 1: case 2: case 3: case u'\t': case u'\n': case u'\r': case u' ': case u'!':
    case u'(': case u')': case u'.': case u'/': case u':': case u'<': case u'>': case u'?':
    case u'\\': case 0x00A0:
      return true;
    default:
      return false;
  }
}

// Pasted last characters after which no blank is typed.
bool EndsWordAfter(char16_t c) {
  // This list is shorter than the one of EndsWordBefore. "(" pasted before "next" gives "(next",
  // but "end." gives "end. next", since a full stop is not listed here.
  switch (c) {
    case 1: case 2: case 3: case u'\t': case u'\n': case u'\r': case u' ': case u'(':
    case u')': case u':': case u'<': case u'>': case 0x00A0:
      return true;
    default:
      return false;
  }
}

// Bytes up to the first zero byte, never past size.
size_t ZeroEnd8(const uint8_t* data, size_t size) {
  // Without a zero byte the result is size, so a block that lacks its terminator is still read
  // within its bounds.
  size_t n = 0;
  while (n < size && data[n] != 0) ++n;
  return n;
}

// Bytes of the UTF-16 units up to the first zero unit, never past size.
size_t ZeroEnd16(const uint8_t* data, size_t size) {
  // Both bytes of a unit must be zero to end the text: 41 00 00 42 is two units and gives 4. A
  // single odd byte at the end is left out.
  size_t n = 0;
  while (n + 1 < size && (data[n] | data[n + 1]) != 0) n += 2;
  return n;
}

// The plain text of the last copy of a selection in this process and
// whether the selection ended inside a word ("F" of "First"): such a piece
// pasted back gets no blank after it.
struct TCopiedPiece {
  UnicodeString Text;
  bool EndsInWord = false;
};

TCopiedPiece& LastCopiedPiece() {
  // One record serves all editors of the process, so a piece copied in one of them is known when
  // it is pasted in another.
  static TCopiedPiece piece;
  return piece;
}

// The blocks of a text format as far as their zeros at the end, which only
// fill them.
size_t UsedSize(const uint8_t* bytes, size_t n) {
  while (n > 0 && bytes[n - 1] == 0) --n;
  return n;
}

// A print of a clipboard block of a format: the bytes up to the zeros that
// only fill them (0 for a block without any). A copy notes the prints of
// the blocks it wrote; a paste compares the print of what it got with them
// (the cut it may put back, the selection it may leave as it is).
uint64_t PrintOf(UINT format, const uint8_t* data, size_t size) {
  // The zeros are cut off first because the clipboard may report a block larger than the one
  // stored. The copied and the pasted bytes then still give the same print.
  size = UsedSize(data, size);
  if (size == 0) return 0;
  // The format is mixed in, so equal bytes under two formats have different prints. 0 is kept for
  // the empty block, and a hash that happens to be 0 is therefore raised to 1.
  const uint64_t hash = ZqHashBytes(ZqHashMix(0xC0B1, format), data, size);
  return hash != 0 ? hash : 1;
}

// The text of a CF_UNICODETEXT block, without carriage returns (the
// clipboard may give line ends either way).
UnicodeString PlainTextOf(const uint8_t* data, size_t size) {
  UnicodeString text;
  // Each unit is put together from two bytes, low byte first, so the data needs no alignment.
  // "a\r\nb" comes out as "a\nb".
  for (size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit == 0) break;
    if (unit != u'\r') text += unit;
  }
  return text;
}

// The selection as it stands: its place, its characters, their attribute
// entries and objects, the paragraphs' own attributes and the cells marked.
// It is read, not written, so an attached file in it costs nothing here.
uint64_t SelectionFingerprint(const TZqRTFDataCursor& cursor) {
  int32_t spos = 0, epos = 0;
  TParagraph* spar = cursor.GetBlockStart(spos);
  TParagraph* epar = cursor.GetBlockEnd(epos);
  // Addresses go into the hash, so a fingerprint means something only within this process and only
  // next to an unchanged _ModifiedTick.
  uint64_t h = ZqHashMix(0x5E1, reinterpret_cast<uintptr_t>(spar));
  h = ZqHashMix(ZqHashMix(h, static_cast<uint64_t>(spos)), static_cast<uint64_t>(epos));
  h = ZqHashMix(h, reinterpret_cast<uintptr_t>(epar));
  // The last paragraph is included: the walk ends after epar has been hashed, not on reaching it.
  for (TParagraph* p = spar; p != nullptr; p = p == epar ? nullptr : p->globalnext()) {
    h = ZqHashMix(h, reinterpret_cast<uintptr_t>(p));
    // The count fills the upper 32 bits and the style number the lower 32, so a change in one
    // cannot be hidden by a change in the other.
    h = ZqHashMix(h, static_cast<uint64_t>(p->CharCount) << 32 | static_cast<uint32_t>(p->BaseStyleNr()));
    h = ZqHashMix(h, p->prop.Contains(paprCellIsSelected) ? 1 : 0);
    for (int32_t i = 0; i < p->_AGetZqAT_Count(); ++i) {
      int32_t code = 0, value = 0;
      if (p->_AGetZqAT_GetValue(i, code, value)) {
        h = ZqHashMix(h, static_cast<uint64_t>(static_cast<uint32_t>(code)) << 32 |
                             static_cast<uint32_t>(value));
      }
    }
    // Only the selected characters count: the first paragraph starts at spos, the last ends at
    // epos, and those between are taken whole. The limits are clamped to the text, so an end
    // behind the paragraph reads nothing outside it.
    const int32_t from = p == spar ? std::max(spos, 0) : 0;
    const int32_t to = p == epar ? std::min(epos, p->CharCount) : p->CharCount;
    for (int32_t i = from; i < to; ++i) {
      h = ZqHashMix(h, static_cast<uint64_t>(p->CharItem[i]) << 32 | p->CharAttr[static_cast<size_t>(i)]);
      if (TZqTextObj* obj = p->GetObjectRef(i)) {
        h = ZqHashMix(h, reinterpret_cast<uintptr_t>(obj));
        // Both the text object and the object it refers to are hashed, along with the size, so an
        // exchanged or resized picture shows as a change.
        h = ZqHashMix(h, reinterpret_cast<uintptr_t>(obj->ObjRefRaw()));
        h = ZqHashMix(h, static_cast<uint64_t>(static_cast<uint32_t>(obj->Width())) << 32 |
                             static_cast<uint32_t>(obj->Height()));
      }
    }
  }
  return h;
}

// What the last copy of a selection in this process put on the clipboard
// and where it came from. The same blocks pasted over the same selection,
// unchanged since, change nothing: told without writing the selection
// again in every format.
struct TCopiedSelection {
  // This pointer is compared and never followed, so it does no harm once the editor it names is
  // gone.
  const TObject* Editor = nullptr;
  // The editor's _ModifiedTick at the time of the copy. A different value at the paste rules the
  // match out before any hashing.
  int32_t Tick = 0;
  uint64_t Selection = 0;
  struct TBlock {
    UINT Format = 0;
    uint64_t Print = 0;
  };
  // One entry for each block handed to the clipboard, holding its format and print.
  std::vector<TBlock> Blocks;
};

TCopiedSelection& LastCopiedSelection() {
  static TCopiedSelection copied;
  return copied;
}

// The clipboard-operation flag of the engine, set for one scope.
class TClipboardOpScope {
public:
  // The former value is put back instead of false. CopyToClipboardEx holds such a scope while
  // SaveClipboardFormats opens its own, and the end of the inner one must leave the flag set.
  explicit TClipboardOpScope(bool& flag) : FFlag(flag), FWas(flag) { FFlag = true; }
  ~TClipboardOpScope() { FFlag = FWas; }
  TClipboardOpScope(const TClipboardOpScope&) = delete;
  TClipboardOpScope& operator=(const TClipboardOpScope&) = delete;

private:
  bool& FFlag;
  bool FWas;
};

// Holds the clipboard open and closes it on every way out.
class TOpenClipboard {
public:
  // Opening can fail, for instance while another program holds the clipboard. Callers have to ask
  // IsOpen, and the destructor closes only what was opened here.
  explicit TOpenClipboard(HWND owner) : FOpen(OpenClipboard(owner)) {}
  ~TOpenClipboard() {
    if (FOpen) CloseClipboard();
  }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;
  bool IsOpen() const { return FOpen; }

private:
  bool FOpen;
};

std::vector<uint8_t> StreamBytes(TMemoryStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  const auto n = static_cast<size_t>(std::max<int64_t>(stream.Size(), 0));
  // The bytes are copied, so the stream can be cleared and filled with the next format afterwards.
  return p != nullptr ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

// A diagnostic dump in the temporary folder; the message tells where.
void DumpToTemp(HWND owner, const char* name, const void* data, size_t size) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::temp_directory_path(ec) / name;
  if (ec) return;
  {
    // The inner scope closes the file before the message appears, so it is complete when the user
    // goes to look at it. A dump of the same name is overwritten.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  MessageBox(owner, u"The file \"" + Utf8Decode(path.string()) + u"\" has been written!", u"",
             MB_OK);
}

// PNG bytes of the picture of an image object; empty when it has none.
std::vector<uint8_t> PngOfObject(TZqObject* obj) {
  if (obj == nullptr) return {};
  if (auto* image = dynamic_cast<TZqOCustomImage*>(obj)) {
    // Bytes that are stored as PNG already are given out unchanged, without decoding and encoding
    // them again.
    if (SameText(image->CurrentExt(), u"PNG") && image->DataPtr() != nullptr &&
        image->DataLen() > 8) {
      return std::vector<uint8_t>(image->DataPtr(),
                                  image->DataPtr() + static_cast<size_t>(image->DataLen()));
    }
  }
  TGraphic* graphic = obj->Graphic();
  if (graphic == nullptr || graphic->Empty()) return {};
  if (auto* png = dynamic_cast<TPNGImage*>(graphic)) return png->SaveToBytes();
  // The last resort draws the raster into a new PNG of 8 bits a channel. COLOR_RGB has no alpha
  // channel, so transparency does not survive this way.
  const TBitmap* raster = graphic->RasterImage();
  if (raster == nullptr || raster->Empty()) return {};
  TPNGImage png;
  png.CreateBlank(COLOR_RGB, 8, raster->Width(), raster->Height());
  png.CopyFromBitmap(*raster);
  return png.SaveToBytes();
}

}  // namespace

// =============================================================== copy

bool TZqCustomRtfEdit::SaveClipboardFormats(bool CompleteText, TZqClipboardFormatSet& Formats) {
  // The set is emptied before the first test, so a caller that gets false finds no formats of an
  // earlier call in it.
  Formats.clear();
  if (!FMemo->HasData()) return false;
  if (ZqSecurityModeActive(FSecurityOptions, zqSecDontAllowCopy)) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // A complete save works without a cursor. The picture part below uses the cursor only when
  // CompleteText is false, and then this test has shown that it exists.
  if (!CompleteText && (cursor == nullptr || !cursor->IsSelected())) return false;
  TClipboardOpScope op(FMemo->_InClipboardOP);

  // The options are appended to the writer's name, as in "RTF-noimages,". Each one ends in a comma
  // so that the next can follow directly.
  UnicodeString options = FTextSaveFormatClipboard;
  if (FClipboardOptions.Contains(zqcoDontPasteGraphics)) options += u"-noimages,";
  if (FClipboardOptions.Contains(zqcoDontCopyProtectedAttribute)) options += u"-noafsProtected,";
  if (FClipboardOptions.Contains(zqcoAlwaysCopyImagesEmbedded)) options += u"-alwaysembed,";

  TMemoryStream stream;
  // One fresh save in a format; false when no writer takes the name or the
  // writer failed (that format is left out).
  auto save = [&](const UnicodeString& name) {
    // All formats share this one stream, so a block has to be copied out of it before the next
    // save.
    stream.Clear();
    if (FMemo->GetWriterClass(name) == nullptr) return false;
    try {
      return CompleteText ? SaveToStream(stream, name + options)
                          : SaveSelectionToStream(stream, name + options);
    } catch (const Exception&) {
      return false;
    }
  };
  auto zeros = [&](int n) {
    static constexpr uint8_t kZeros[4] = {0, 0, 0, 0};
    // The zeros go behind the saved text wherever the writer left the position. n must not be
    // above 4, the size of the array.
    stream.SetPosition(stream.Size());
    stream.WriteBuffer(kZeros, n);
  };
  // The block of a text format: the stream and one zero more.
  auto textBlock = [&](UINT format, size_t extra) -> TZqClipboardFormatData {
    TZqClipboardFormatData data{format, StreamBytes(stream)};
    data.Bytes.resize(data.Bytes.size() + extra, 0);
    return data;
  };

  // In this mode the private block takes the place of all other formats, pictures included, and
  // the function returns before any of them is written.
  if (ZqSecurityModeActive(FSecurityOptions, zqSecOnlyInternalClipboard)) {
    if (save(u"QUORVEX")) {
      zeros(4);
      const auto length = static_cast<uint32_t>(stream.Size());
      if (length >= 5) {
        // The block holds the length in 4 bytes, low byte first, then the enciphered text and one
        // zero. A save of 10 bytes gets 4 zeros, so length is 14, the block has 19 bytes and
        // starts with 14 0 0 0. LoadPasteData takes the same layout apart, so the two must change
        // together.
        std::vector<uint8_t> block(size_t{length} + 5, 0);
        for (int i = 0; i < 4; ++i) block[static_cast<size_t>(i)] = uint8_t(length >> (8 * i));
        std::memcpy(block.data() + 4, stream.Memory(), length);
        ZqInternalClipboardCipher(block.data() + 4, static_cast<int32_t>(length));
        Formats.push_back({FormatQVXSec, std::move(block)});
      }
    }
    return !Formats.empty();
  }

  TZqClipboardFormatData html, rtf, ansi, unicode, qvx;
  if (FClipboardOptions.Contains(zqcoAlsoCopyHTML) && save(u"HTML")) {
    zeros(4);
    // The 4 zeros are in the stream by now, so a size above 4 means that the writer gave at least
    // one byte. An empty save measures exactly 4 and is left out.
    if (stream.Size() > 4) html = textBlock(FormatHTM, 1);
  }
  if (!FClipboardOptions.Contains(zqcoDontCopyRTF) && save(u"RTF")) {
    zeros(4);
    if (stream.Size() > 4) rtf = textBlock(FormatRTF, 1);
  }
  if (!FClipboardOptions.Contains(zqcoDontCopyANSI) && save(u"ANSI")) {
    zeros(4);
    if (stream.Size() > 4) ansi = textBlock(CF_TEXT, 1);
  }
  if (!FClipboardOptions.Contains(zqcoDontCopyUNICODE) && save(u"UNICODE")) {
    // No zeros were added to this stream, so any size above 0 counts. The 2 extra bytes form the
    // zero unit that ends UTF-16 text.
    if (stream.Size() > 0) unicode = textBlock(CF_UNICODETEXT, 2);
  }
  if (!FClipboardOptions.Contains(zqcoDontCopyQUORVEX) && save(u"QUORVEX")) {
    zeros(4);
    if (stream.Size() > 4) qvx = textBlock(FormatQVX, 1);
  }
  // The order matters: the clipboard lists its formats as they were set, and a program that takes
  // the first one it knows gets the richer text before the plain one. A format that was not saved
  // still has Format 0 and is passed over.
  for (TZqClipboardFormatData* data : {&qvx, &rtf, &html, &ansi, &unicode}) {
    if (data->Format != 0) Formats.push_back(std::move(*data));
  }

  // A lone selected picture goes as a picture too.
  if (!CompleteText && FormatPNG != 0) {
    int32_t spos = 0, epos = 0;
    TParagraph* spar = cursor->GetBlockStart(spos);
    TParagraph* epar = cursor->GetBlockEnd(epos);
    // The selection must be exactly one character in one paragraph, such as 4 to 5, and that
    // character must be an image object.
    if (spar != nullptr && spar == epar && epos == spos + 1) {
      TZqTextObj* txt = spar->GetObjectRef(spos);
      if (txt != nullptr && txt->ObjType() == zqobjImage) {
        std::vector<uint8_t> png = PngOfObject(txt->ObjRef());
        if (!png.empty()) Formats.push_back({FormatPNG, std::move(png)});
      }
    }
  }
  return !Formats.empty();
}

// Copies; answers whether something was put on the clipboard.
static bool CopyFormatsToClipboard(TZqCustomRtfEdit& edit, const TZqClipboardFormatSet& formats) {
  TOpenClipboard clipboard(&edit);
  if (!clipboard.IsOpen()) return false;
  // Emptying makes this window the owner of the clipboard, which has to happen before blocks are
  // set.
  EmptyClipboard();
  bool any = false;
  for (const TZqClipboardFormatData& data : formats) {
    // SetClipboardData asks for movable memory. A block that cannot be allocated is left out and
    // the other formats are still tried.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, data.Bytes.size());
    if (block == nullptr) continue;
    if (!data.Bytes.empty()) std::memcpy(GlobalLock(block), data.Bytes.data(), data.Bytes.size());
    GlobalUnlock(block);
    // Once it is accepted the block belongs to the system and must not be freed here. Only a
    // refused one is still ours to free.
    if (SetClipboardData(data.Format, block) == nullptr) {
      GlobalFree(block);
    } else {
      any = true;
    }
  }
  return any;
}

void TZqCustomRtfEdit::CopyToClipboard(bool CompleteText) { CopyToClipboardEx(CompleteText); }

// The result is true only when a block reached the clipboard. CutToClipboard relies on this to
// decide whether the text may be deleted.
bool TZqCustomRtfEdit::CopyToClipboardEx(bool CompleteText) {
  if (!FMemo->HasData()) return false;
  if (ZqSecurityModeActive(FSecurityOptions, zqSecDontAllowCopy)) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool selected = cursor != nullptr && cursor->IsSelected();
  bool allow = true;
  if (FInCutToClipboard && BeforeCutEvent) {
    BeforeCutEvent(this, allow);
  } else {
    // CutToClipboard has made this test for protected text itself. A cut without a BeforeCutEvent
    // handler also comes through this branch.
    if (FClipboardOptions.Contains(zqcoDontCopyProtectedText) && selected &&
        cursor->IsSelectionProtected()) {
      return false;
    }
    if (BeforeCopyEvent) BeforeCopyEvent(this, allow);
  }
  if (!allow) return false;

  bool copied = false;
  bool privateOnly = false;
  {
    TClipboardOpScope op(FMemo->_InClipboardOP);
    if (selected || CompleteText) {
      privateOnly = ZqSecurityModeActive(FSecurityOptions, zqSecOnlyInternalClipboard);
      TZqClipboardFormatSet formats;
      SaveClipboardFormats(CompleteText, formats);
      copied = CopyFormatsToClipboard(*this, formats);
      // One print of each block written serves the cut's notes and the
      // selection's own copy alike.
      std::vector<uint64_t> prints;
      if (copied) {
        for (const TZqClipboardFormatData& data : formats) {
          // prints runs parallel to formats, one entry for each at the same index, which the loop
          // that fills Blocks below depends on.
          prints.push_back(PrintOf(data.Format, data.Bytes.data(), data.Bytes.size()));
        }
      }
      // The prints of an earlier cut are dropped on each copy that gets here, and new ones are
      // kept only while a cut is running.
      FCutPrints.clear();
      if (FInCutToClipboard) FCutPrints = prints;
      TCopiedPiece& piece = LastCopiedPiece();
      // Both records are cleared even when the copy failed, because they must not describe
      // contents that the clipboard no longer holds.
      piece = {};
      TCopiedSelection& copiedSelection = LastCopiedSelection();
      copiedSelection = {};
      // A copy of the complete text has no selection behind it to recognise later, so both records
      // stay empty.
      if (copied && !CompleteText) {
        copiedSelection.Editor = this;
        copiedSelection.Tick = _ModifiedTick;
        copiedSelection.Selection = SelectionFingerprint(*cursor);
        for (size_t i = 0; i < formats.size(); ++i) {
          copiedSelection.Blocks.push_back({formats[i].Format, prints[i]});
        }
        for (const TZqClipboardFormatData& data : formats) {
          if (data.Format == CF_UNICODETEXT)
            piece.Text = PlainTextOf(data.Bytes.data(), data.Bytes.size());
        }
        int32_t epos = 0;
        TParagraph* epar = cursor->GetBlockEnd(epos);
        // The character right behind the selection decides. After copying "F" of "First" it is
        // "i", so the piece ends inside a word; after the whole word followed by a blank, or at
        // the end of the paragraph, it does not.
        piece.EndsInWord = epar != nullptr && epos >= 0 && epos < epar->CharCount &&
                           !EndsWordBefore(epar->CharItem[epos]);
      }
      if (FDebugMode.Contains(zqClipSaveDebug)) {
        for (const TZqClipboardFormatData& data : formats) {
          const size_t n = ZeroEnd8(data.Bytes.data(), data.Bytes.size());
          if (data.Format == FormatRTF) DumpToTemp(this, "clpbrd.rtf", data.Bytes.data(), n);
          if (data.Format == FormatQVX) DumpToTemp(this, "clpbrd.qvx", data.Bytes.data(), n);
        }
      }
    }
    // The event also comes when nothing was copied. Its second argument tells a cut from a copy.
    if (AfterCopyToClipboard) AfterCopyToClipboard(this, FInCutToClipboard);
  }
  if (!privateOnly) StartUpdate(5, 0);
  return copied;
}

void TZqCustomRtfEdit::CutToClipboard() {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || !cursor->IsSelected()) return;
  if (FClipboardOptions.Contains(zqcoDontCopyProtectedText) && cursor->IsSelectionProtected()) {
    return;
  }
  bool allow = true;
  if (BeforeCutEvent) BeforeCutEvent(this, allow);
  if (!allow) return;
  // A cut takes selected cells too, where a plain deletion refuses a part
  // of a table. The text goes only when the copy put it on the clipboard.
  FInCutToClipboard = true;
  try {
    // CopyToClipboardEx fills FCutPrints because FInCutToClipboard is set. ClearSelection must
    // have run before NoteCutCopy, since the prints are attached to the notes that the deletion
    // leaves at the cursor.
    if (CopyToClipboardEx(false) && ClearSelection(false, false)) {
      // The deletion's notes belong to this copy: pasted back at once, it
      // gives back what the cut took, where it took it.
      FMemo->Cursor()->NoteCutCopy(std::move(FCutPrints));
    }
  } catch (...) {
    // The flag must not outlive a failed cut, or the next plain copy would be treated as one.
    FInCutToClipboard = false;
    FCutPrints.clear();
    throw;
  }
  FInCutToClipboard = false;
  // The vector may have been moved from, so it is brought back to a known empty state.
  FCutPrints.clear();
}

// ==================================================== primary selection

void TZqCustomRtfEdit::OfferSelectionAsPrimary() {
  if (FNowDestroy || !FMemo->HasData() || !PrimarySelectionSupported()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || !cursor->IsSelected()) return;
  // Any program can read the primary selection, so a mode that forbids copying or keeps it
  // internal rules out the offer altogether.
  if (ZqSecurityModeActive(FSecurityOptions, zqSecDontAllowCopy) ||
      ZqSecurityModeActive(FSecurityOptions, zqSecOnlyInternalClipboard)) {
    return;
  }
  // The formats a copy writes, in its order; the text once.
  std::vector<UINT> formats;
  if (!FClipboardOptions.Contains(zqcoDontCopyQUORVEX)) formats.push_back(FormatQVX);
  if (!FClipboardOptions.Contains(zqcoDontCopyRTF)) formats.push_back(FormatRTF);
  if (FClipboardOptions.Contains(zqcoAlsoCopyHTML)) formats.push_back(FormatHTM);
  // ANSI text is offered only where Unicode is switched off, so plain text does not appear twice.
  if (!FClipboardOptions.Contains(zqcoDontCopyUNICODE)) {
    formats.push_back(CF_UNICODETEXT);
  } else if (!FClipboardOptions.Contains(zqcoDontCopyANSI)) {
    formats.push_back(CF_TEXT);
  }
  // Only the list of formats is fixed now. The callback writes the selection when a program asks
  // for it, so selecting text costs no saving, and the security test inside SaveClipboardFormats
  // applies at that moment too.
  OfferPrimarySelection(this, formats, [this](UINT format) -> std::vector<uint8_t> {
    // Whatever is selected when the selection is read.
    TZqClipboardFormatSet written;
    if (FNowDestroy || !SaveClipboardFormats(false, written)) return {};
    for (TZqClipboardFormatData& data : written) {
      // SaveClipboardFormats writes all of its formats and the one asked for is picked out. The
      // bytes may be moved because the set is dropped right after.
      if (data.Format == format) return std::move(data.Bytes);
    }
    return {};
  });
}

void TZqCustomRtfEdit::PastePrimarySelectionAt(int32_t X, int32_t Y) {
  if (!FMemo->HasData() || Readonly()) return;
  // The selection is read before the cursor moves: it may be this
  // editor's own.
  if (!BeginPrimarySelectionRead()) return;
  struct TEndRead {
    // The destructor ends the read on each way out, including the early return for a point outside
    // the pages.
    ~TEndRead() { EndPrimarySelectionRead(); }
  } endRead;
  // The text goes in at the pointer; the selection stays in the text.
  HideSelection();
  if (CalcMousePageAtXY(X, Y, false) < 0) return;
  // (A point beside the text leaves the cursor where it was.)
  FMemo->MoveCursor(FMousePage, FMouseX, FMouseY, BodyOnlyEditing());
  if (FCaret != nullptr) FCaret->UpdatePos();
  PasteFromClipboard(zqPasteStandard);
}

// These are the names that SaveClipboardFormats gives its writers and LoadPasteData its readers.
// Other formats, the private block and PNG among them, give an empty string.
UnicodeString TZqCustomRtfEdit::ClipbrdFormatName(UINT cfFormat) const {
  if (cfFormat == 0) return {};
  if (cfFormat == FormatRTF) return u"RTF";
  if (cfFormat == FormatQVX) return u"QUORVEX";
  if (cfFormat == FormatHTM) return u"HTML";
  if (cfFormat == CF_TEXT) return u"ANSI";
  if (cfFormat == CF_UNICODETEXT) return u"UNICODE";
  return {};
}

// ============================================================== paste

UnicodeString TZqCustomRtfEdit::PasteOptions() {
  // The string is appended to the reader's name in LoadPasteData, so each option starts with a
  // minus and ends in a comma.
  UnicodeString options = FTextLoadFormatClipboard;
  options += u"-WaitForFragment,";
  if (FClipboardOptions.Contains(zqcoDontPasteGraphics)) options += u"-noimages,";
  if (!FClipboardOptions.Contains(zqcoAlsoPasteRTFVariables)) options += u"-novariables,";
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // Inside a merge field two more limits can apply, one for images and one for fields within the
  // field.
  if (cursor != nullptr && cursor->active_paragraph != nullptr &&
      FMemo->OpenCodeAt(cursor->active_paragraph, cursor->active_posinpar,
                        TZqTextObjTypes{zqobjMergeField}) != nullptr) {
    if (EditOptionsEx2().Contains(zqDontAllowDragImagesInFields)) options += u"-noimages,";
    if (!EditOptionsEx2().Contains(zqEnableDragFieldsInFields)) options += u"-nomergefields,";
  }
  if (!FClipboardOptions.Contains(zqcoPasteAsNestedTable)) options += u"-dontnesttable,";
  if (FClipboardOptions.Contains(zqcoDontPasteFonts)) options += u"-ignorefonts,";
  if (FClipboardOptions.Contains(zqcoDontPasteFontSizes)) options += u"-ignorefontsize,";
  options += u"-clipboardoperation,";
  return options;
}

bool TZqCustomRtfEdit::InsertClipboardData(UINT Format, const void* Data, size_t Size,
                                           TZqPasteTextMode Mode) {
  if (!FMemo->HasData() || Data == nullptr || Size == 0) return false;
  TClipboardOpScope op(FMemo->_InClipboardOP);
  // DoBeforePasteText reads the mode from this member in the middle of the load, so it has to be
  // set before and put back afterwards, also after a throw.
  const TZqPasteTextMode was = FCurrentPasteMode;
  FCurrentPasteMode = Mode;
  bool loaded = false;
  try {
    loaded = LoadPasteData(Format, Data, Size, PasteOptions(), Mode, nullptr);
  } catch (...) {
    FCurrentPasteMode = was;
    throw;
  }
  FCurrentPasteMode = was;
  return loaded;
}

bool TZqCustomRtfEdit::InsertMimeData(const std::string& MimeType, const void* Data, size_t Size,
                                      TZqPasteTextMode Mode) {
  if (Data == nullptr || Size == 0) return false;
  // The type without its parameters (";charset=...").
  std::string type = MimeType.substr(0, MimeType.find(';'));
  // Only ASCII capitals are lowered, by adding 32, so "Text/HTML" matches "text/html".
  for (char& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  while (!type.empty() && type.back() == ' ') type.pop_back();
  if (type == "text/plain") {
    const auto* bytes = static_cast<const uint8_t*>(Data);
    // Plain text is read as UTF-8 up to its first zero. The charset parameter was cut off above
    // and is not looked at.
    const UnicodeString text =
        Utf8Decode(std::string(reinterpret_cast<const char*>(bytes), ZeroEnd8(bytes, Size)));
    if (text.empty()) return false;
    // The size is in bytes: "ab" gives 4. No zero unit is counted, which is fine because ZeroEnd16
    // also stops at the size.
    return InsertClipboardData(CF_UNICODETEXT, text.data(), text.size() * sizeof(char16_t), Mode);
  }
  UINT format = 0;
  if (type == "text/rtf" || type == "application/rtf") format = FormatRTF;
  else if (type == "text/html") format = FormatHTM;
  else if (type == "application/x-zq-qvx") format = FormatQVX;
  else if (type == "application/x-zq-qvx-private") format = FormatQVXSec;
  if (format == 0) return false;
  return InsertClipboardData(format, Data, Size, Mode);
}

// Pastes and drops meet here. Each format's branch turns the bytes into a stream and a reader
// name, or answers false, and the common part below loads the stream at the cursor.
bool TZqCustomRtfEdit::LoadPasteData(UINT Format, const void* Data, size_t Size,
                                     UnicodeString Options, TZqPasteTextMode Mode,
                                     std::unique_ptr<TGraphic> DefaultImage) {
  if (Data == nullptr || Size == 0 || Format == 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(Data);
  UnicodeString name;
  TMemoryStream stream;
  if (Format == FormatQVXSec) {
    // The size test has to come before the four length bytes are read.
    if (FClipboardOptions.Contains(zqcoDontPasteQVX) || Size < 4) return false;
    // The length is unsigned and must leave room for the four bytes that
    // hold it; the deciphered text must end in its four zero bytes.
    const uint32_t length = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                            uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    // At least one byte must stand before the four zeros, and the text must fit behind the length
    // field: a block of 19 bytes with length 14 passes, as 14 is not above 15. The last test keeps
    // the cast to int32_t from going negative.
    if (length < 5 || length > Size - 4 || length > 0x7FFFFFFFu) return false;
    std::vector<uint8_t> text(bytes + 4, bytes + 4 + length);
    ZqInternalClipboardCipher(text.data(), static_cast<int32_t>(length));
    // SaveClipboardFormats enciphered these zeros with the text. If they do not come back as
    // zeros, the block was not made that way or was damaged, and it is refused.
    if (text[length - 1] != 0 || text[length - 2] != 0 || text[length - 3] != 0 ||
        text[length - 4] != 0) {
      return false;
    }
    const size_t n = ZeroEnd8(text.data(), length);
    if (n == 0) return false;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(n));
    name = u"QUORVEX";
  } else if (Format == FormatQVX) {
    if (FClipboardOptions.Contains(zqcoDontPasteQVX)) return false;
    // The zeros at the end belong to the clipboard block and not to the text, so the reader does
    // not get them.
    const size_t n = ZeroEnd8(bytes, Size);
    if (n == 0) return false;
    stream.WriteBuffer(bytes, static_cast<int64_t>(n));
    name = u"QUORVEX";
  } else if (Format == FormatHTM) {
    if (FClipboardOptions.Contains(zqcoDontPasteHTML)) return false;
    // Some programs of this desktop leave HTML as UTF-16 with its mark:
    // the reader gets it as UTF-8.
    if (Size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
      const bool little = bytes[0] == 0xFF;
      UnicodeString text;
      // Reading starts behind the two bytes of the mark. The mark FF FE means low byte first: "<"
      // is then 3C 00, and 00 3C after FE FF.
      for (size_t i = 2; i + 1 < Size; i += 2) {
        const auto unit = static_cast<char16_t>(little ? bytes[i] | bytes[i + 1] << 8
                                                       : bytes[i] << 8 | bytes[i + 1]);
        if (unit == 0) break;
        text += unit;
      }
      const std::string utf8 = Utf8Encode(text);
      if (utf8.empty()) return false;
      stream.WriteBuffer(utf8.data(), static_cast<int64_t>(utf8.size()));
    } else {
      const size_t n = ZeroEnd8(bytes, Size);
      if (n == 0) return false;
      stream.WriteBuffer(bytes, static_cast<int64_t>(n));
    }
    name = u"HTML";
    Options += u"-IgnoreSpan,-UTF8,";
  } else if (Format == FormatRTF) {
    if (FClipboardOptions.Contains(zqcoDontPasteRTF)) return false;
    const size_t n = ZeroEnd8(bytes, Size);
    if (n == 0) return false;
    stream.WriteBuffer(bytes, static_cast<int64_t>(n));
    name = u"RTF";
  } else if (Format == CF_UNICODETEXT) {
    if (FClipboardOptions.Contains(zqcoDontPasteUNICODE)) return false;
    const size_t n = ZeroEnd16(bytes, Size);
    if (n == 0) return false;
    stream.WriteBuffer(bytes, static_cast<int64_t>(n));
    name = u"UNICODE";
    // The option is named for the opposite case: when it is not set, the text inherits the
    // paragraph's attributes.
    if (!FClipboardOptions.Contains(zqcoPastedANSIDoesNotInheritParAttr))
      Options += u"-inheritparattr,";
  } else if (Format == CF_TEXT) {
    if (FClipboardOptions.Contains(zqcoDontPasteANSI)) return false;
    const size_t n = ZeroEnd8(bytes, Size);
    if (n == 0) return false;
    stream.WriteBuffer(bytes, static_cast<int64_t>(n));
    name = u"ANSI";
    if (!FClipboardOptions.Contains(zqcoPastedANSIDoesNotInheritParAttr))
      Options += u"-inheritparattr,";
  } else {
    return false;
  }
  const UnicodeString format = name + Options;
  // The reader class may be chosen by looking into the stream, so it is rewound here and again
  // before the load.
  stream.SetPosition(0);
  TZqReaderWriterClass cls = FMemo->GetReaderClass(stream, format);
  // Nothing in the text has changed up to this point, so data that finds no reader leaves the
  // document and its selection as they were.
  if (cls == nullptr) return false;
  std::unique_ptr<TZqCustomTextReader> reader = ZqCreateReader(cls, FMemo->RTFData());
  if (reader == nullptr) return false;
  reader->SetOptions(format);
  // The picture is handed over for HTML alone. In the other formats it is freed with the
  // parameter.
  if (Format == FormatHTM && DefaultImage) reader->SetDefaultImage(std::move(DefaultImage));

  // The load step.
  if (FDebugMode.Contains(zqClipDebug))
    DumpToTemp(this, "clpbrd.txt", stream.Memory(), static_cast<size_t>(stream.Size()));
  stream.SetPosition(0);
  if (!CheckHasBody()) return false;
  const bool insert =
      !FClipboardOptions.Contains(zqcoDoNotUseInsertMode) && Mode != zqPasteCompleteDocument;
  // An insertion is one undo step: the replaced selection, the text and
  // the blank typed after it. (A paste that replaces the whole text
  // leaves no paragraph to record.)
  std::optional<TZqEditUndoStep> undoStep;
  // The step lives until the function returns, so it also covers the typing of the blank or of the
  // input string near the end.
  if (insert) undoStep.emplace(this);
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // The selection goes before the next character is looked at, because the blank depends on what
  // stands behind the cursor after the deletion.
  if (cursor->IsSelected()) ClearSelection(false, false);
  bool appendBlank = false;
  if (!FClipboardOptions.Contains(zqcoDontAutoAppendSpace) && !FPasteEndsInWord) {
    TParagraph* par = cursor->active_paragraph;
    const int32_t pos = cursor->active_posinpar;
    if (par != nullptr && pos >= 0 && pos < par->CharCount) {
      // Pasting before "world" finds "w" and asks for a blank. At the end of a paragraph there is
      // no next character and none is asked for.
      appendBlank = !EndsWordBefore(par->CharItem[pos]);
    }
  }
  FPendingPasteInput.reset();
  // Only the copy of the cut that left the cursor's notes is put back by
  // them; the notes hold for this load alone.
  cursor->SetPastedPrint(PrintOf(Format, bytes, Size));
  struct TEndPastedPrint {
    TZqRTFDataCursor* Cursor;
    ~TEndPastedPrint() { Cursor->SetPastedPrint(0); }
  } endPastedPrint{cursor};
  // The option is changed for this load only, and the saved value is put back after a normal end
  // as well as after a throw.
  const uint32_t htmlOptions = FMemo->FLoadHTMLOptions;
  // A fragment without a body (as web browsers leave it) is all text.
  bool hasBody = true;
  if (Format == FormatHTM) {
    const auto* text = reinterpret_cast<const char*>(stream.Memory());
    std::string lower(text, static_cast<size_t>(stream.Size()));
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // The search runs in a lowered copy, so "<BODY" is found too, while the stream keeps its own
    // case.
    hasBody = lower.find("<body") != std::string::npos;
  }
  if (hasBody) FMemo->FLoadHTMLOptions |= loIgnoreTextOutsideOfBodyTag;
  bool ok = false;
  try {
    // The callback runs once the reader has made its text and before that text joins the document.
    // DoBeforePasteText may take the text away by setting the pointer to null, so the images are
    // looked at only afterwards and only if it is still there.
    ok = FMemo->LoadFromStream(
        stream, insert, format, false, reader.get(),
        [this](TZqRTFDataCollectionBase* RTFData, TStream* Stream, TZqCustomTextReader* Reader,
               bool OnlyBodyText, TZqRTFDataBlock*& LoadedText) {
          DoBeforePasteText(RTFData, Stream, Reader, OnlyBodyText, LoadedText);
          if (LoadedText != nullptr && BeforePasteImage) ApplyBeforePasteImage(*Reader, LoadedText);
        });
  } catch (...) {
    FMemo->FLoadHTMLOptions = htmlOptions;
    FPendingPasteInput.reset();
    throw;
  }
  FMemo->FLoadHTMLOptions = htmlOptions;
  // DoBeforePasteText removed the loaded text and left its characters here. The result then
  // depends on whether there was something to type, not on what the load returned.
  if (FPendingPasteInput) {
    // The input-string modes type the text once the load is over.
    const UnicodeString typed = *FPendingPasteInput;
    FPendingPasteInput.reset();
    if (!typed.empty()) InputStringW(typed);
    return !typed.empty();
  }
  // The cursor now stands behind the pasted text, so the character before it is the last one
  // pasted. A position of 0 means the paste ended with a new paragraph, and no blank is needed.
  // "Hello" pasted before "world" becomes "Hello world".
  if (ok && appendBlank) {
    TParagraph* par = cursor->active_paragraph;
    const int32_t pos = cursor->active_posinpar;
    if (par != nullptr && pos > 0 && pos <= par->CharCount &&
        !EndsWordAfter(par->CharItem[pos - 1])) {
      InputStringW(u" ");
    }
  }
  return ok;
}

void TZqCustomRtfEdit::ApplyBeforePasteImage(TZqCustomTextReader& Reader,
                                             TZqRTFDataBlock* LoadedText) {
  std::vector<TZqObject*> images;
  // Only images this reader processed are offered to the event, not others that the loaded text
  // may refer to.
  for (int32_t i = 0; i < Reader.ProcessedImageCount(); ++i) images.push_back(Reader.ProcessedImage(i));
  if (images.empty()) return;
  for (TParagraph* par = LoadedText->FirstPar(); par != nullptr; par = par->globalnext()) {
    // The walk runs backwards so that deleting a character does not shift the positions still to
    // be visited.
    for (int32_t pos = par->CharCount - 1; pos >= 0; --pos) {
      TZqTextObj* txt = par->GetObjectRef(pos);
      if (txt == nullptr || txt->ObjType() != zqobjImage) continue;
      TZqObject* obj = txt->ObjRefRaw();
      if (obj == nullptr || std::find(images.begin(), images.end(), obj) == images.end()) continue;
      // The handler decides through this pointer: null removes the image's character from the
      // text, another object takes the image's place, and the same object changes nothing.
      TZqObject* chosen = obj;
      BeforePasteImage(this, FMemo->RTFData(), chosen);
      if (chosen == nullptr) {
        par->DeleteChars(pos, 1);
      } else if (chosen != obj) {
        txt->SetObjRef(chosen);
      }
    }
  }
}

void TZqCustomRtfEdit::DoBeforePasteText(TZqRTFDataCollectionBase* RTFData, TStream* Stream,
                                         TZqCustomTextReader* Reader, bool OnlyBodyText,
                                         TZqRTFDataBlock*& LoadedText) {
  // A local copy is used, so a change to the mode during this call does not reach
  // FCurrentPasteMode.
  TZqPasteTextMode mode = FCurrentPasteMode;
  DoInternalBeforePaste(mode);
  if (LoadedText == nullptr) return;
  if (mode == zqPasteAsInputString || mode == zqPasteAsInputStringMultiLine) {
    UnicodeString text;
    bool first = true;
    for (TParagraph* par = LoadedText->FirstPar(); par != nullptr; par = par->globalnext()) {
      if (par->ChildPar() != nullptr) continue;  // tables, rows: their cells hold the text
      // The separator goes before each paragraph but the first: "a" and "b" give "a b" in the
      // single-line mode and two lines in the other, with nothing at the end.
      if (!first) text += mode == zqPasteAsInputString ? u' ' : u'\n';
      first = false;
      for (int32_t i = 0; i < par->CharCount; ++i) {
        if (par->GetObjectRef(i) == nullptr) text += par->CharItem[i];
      }
    }
    // An empty string is stored as well. LoadPasteData then sees that an input mode was at work
    // and answers false, instead of going on as after a normal load.
    FPendingPasteInput = std::make_unique<UnicodeString>(text);
    RTFData->DeleteRTFData(LoadedText);
    // The null pointer tells the code after this call that no text is left to insert.
    LoadedText = nullptr;
    return;
  }
  if (mode == zqPasteAsText || mode == zqPasteSimplified) {
    TZqCurrentWritingmodeAttrInterface* writing = WritingAttr();
    const uint32_t writingAttr = writing != nullptr ? writing->GetCharAttr() : 0;
    TZqStoredCharAttrInterface* helper = AttrHelper();
    TParagraph* cursorPar = FMemo->Cursor() != nullptr ? FMemo->Cursor()->active_paragraph : nullptr;
    // The paragraphs are listed before any of them is changed, and then handled from last to
    // first.
    std::vector<TParagraph*> pars;
    for (TParagraph* par = LoadedText->FirstPar(); par != nullptr; par = par->globalnext())
      pars.push_back(par);
    for (auto it = pars.rbegin(); it != pars.rend(); ++it) {
      TParagraph* par = *it;
      for (int32_t pos = par->CharCount - 1; pos >= 0; --pos) {
        if (TZqTextObj* txt = par->GetObjectRef(pos)) {
          // Plain text loses all its objects, while the simplified mode keeps images.
          if (mode == zqPasteAsText || txt->ObjType() != zqobjImage) {
            par->DeleteChars(pos, 1);
            continue;
          }
        }
        if (par->CharAttr.empty() || pos >= static_cast<int32_t>(par->CharAttr.size())) continue;
        // The writing attribute at the cursor is the starting point, so pasted characters look
        // like text typed there.
        uint32_t attr = writingAttr;
        if (mode == zqPasteSimplified && helper != nullptr) {
          // The helper is used twice, so both values are read from the pasted attribute before the
          // writing attribute is loaded into it. If only on is present it also serves as the mask.
          // The result is the writing attribute with the pasted character styles laid over it.
          helper->SetCharAttr(par->CharAttr[pos]);
          int32_t mask = 0, on = 0;
          const bool hasMask = helper->ReadValue(6, mask);
          const bool hasOn = helper->ReadValue(7, on);
          if (hasMask || hasOn) {
            helper->SetCharAttr(writingAttr);
            helper->SetCharStyles(hasMask ? mask : on, on);
            attr = helper->GetCharAttr();
          }
        }
        par->CharAttr.Set(pos, attr);
      }
      // The pasted base style is dropped in both modes. For plain text in an ordinary paragraph
      // the style of the cursor's paragraph is set right after.
      par->ASetBaseStyle(0);
      if (mode == zqPasteAsText && par->ParagraphType() == zqIsSTDPar && cursorPar != nullptr) {
        par->ACopy(cursorPar, 0, 94);
        par->ASetBaseStyle(cursorPar->BaseStyleNr());
      }
    }
  }
  // The event comes last, so its handler sees the text as the mode has left it and can still
  // exchange it through the reference. The input modes have returned before this point.
  if (mode != zqPasteOnlyImage && BeforePasteText) {
    TParagraph* par = FMemo->Cursor() != nullptr ? FMemo->Cursor()->active_paragraph : nullptr;
    BeforePasteText(this, RTFData, par, Stream, Reader, OnlyBodyText, LoadedText);
  }
}

void TZqCustomRtfEdit::PasteFromClipboard(TZqPasteTextMode Mode) {
  if (!FMemo->HasData()) return;
  if (ZqSecurityModeActive(FSecurityOptions, zqSecDontAllowPaste) || KeyInLock()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (FClipboardOptions.Contains(zqcoDontPasteWhenTextIsSelected) && cursor != nullptr &&
      cursor->IsSelected()) {
    return;
  }
  // Changing is asked after the tests that refuse a paste outright, so it is not called for one
  // that was never going to happen.
  if (!Changing()) return;
  if (!CheckHasBody()) return;
  // CheckHasBody may have to make the text body first, so the cursor is fetched anew.
  cursor = FMemo->Cursor();
  if (EditOptions().Contains(zqNoEditOutsideTable) &&
      (cursor->active_paragraph == nullptr || cursor->active_paragraph->Cell() == nullptr)) {
    return;
  }
  if (cursor->active_paragraph != nullptr) {
    const TZqProtectedMode protection =
        FMemo->IsProtected(cursor->active_paragraph, cursor->active_posinpar, false);
    if (protection.Contains(zqNoInsertPar) || protection.Contains(zqNoInsertChar)) return;
  }

  bool textLoaded = false;
  bool generalTried = false;  // a general text format was read
  {
    // The clipboard is held open only within this block and is closed before the new layout and
    // the repaint at the end.
    TOpenClipboard clipboard(this);
    if (!clipboard.IsOpen()) return;
    UnicodeString options = PasteOptions();
    TClipboardOpScope op(FMemo->_InClipboardOP);
    FCurrentPasteMode = Mode;
    struct TResetMode {
      TZqPasteTextMode& Mode;
      ~TResetMode() { Mode = zqPasteStandard; }
    } resetMode{FCurrentPasteMode};

    // When the format is missing, data and size keep their former values, so they are used only
    // after a true result.
    auto blockOf = [](UINT format, const uint8_t*& data, size_t& size) {
      auto* block = static_cast<HGLOBAL>(GetClipboardData(format));
      if (block == nullptr) return false;
      data = static_cast<const uint8_t*>(GlobalLock(block));
      size = GlobalSize(block);
      GlobalUnlock(block);
      return data != nullptr;
    };
    const uint8_t* data = nullptr;
    size_t size = 0;
    // A piece of a word copied here goes back without a blank after it.
    FPasteEndsInWord = false;
    struct TResetWordPiece {
      bool& Flag;
      ~TResetWordPiece() { Flag = false; }
    } resetWordPiece{FPasteEndsInWord};
    // The text is compared because another program may have filled the clipboard since the copy.
    // Only the same text still counts as the piece copied here.
    if (LastCopiedPiece().EndsInWord && blockOf(CF_UNICODETEXT, data, size)) {
      FPasteEndsInWord = PlainTextOf(data, size) == LastCopiedPiece().Text;
    }
    // The selection's own copy pasted over it changes nothing: the caret
    // goes to its end, as after any paste, and the text is not marked.
    bool asIs = false;
    // load works on data and size as the last successful blockOf left them, so it has to follow
    // the fetch of the format it is given.
    auto load = [&](UINT format, std::unique_ptr<TGraphic> defaultImage) {
      asIs = HoldsSelectionAsIs(format, data, size, Mode);
      if (asIs) {
        int32_t epos = 0;
        // The end is read before HideSelection, which would lose it. The false result keeps
        // ChangeApplied from being called for a paste that changed nothing.
        TParagraph* epar = cursor->GetBlockEnd(epos);
        HideSelection();
        if (epar != nullptr) cursor->MoveTo(epar, epos);
        return false;
      }
      return LoadPasteData(format, data, size, options, Mode, std::move(defaultImage));
    };
    if (blockOf(FormatQVXStyle, data, size)) {
      ApplyStyleRecord(data, size);
      ChangeApplied();
    } else if (!FClipboardOptions.Contains(zqcoDontPasteQVX) && blockOf(FormatQVXSec, data, size)) {
      textLoaded = load(FormatQVXSec, nullptr);
    } else {
      generalTried = true;
      // HTML goes before RTF when the option asks for it, when the clipboard has no RTF, or when
      // RTF may not be pasted. Otherwise HTML is not tried at all. The editor's own format comes
      // before both.
      const bool htmlFirst = FClipboardOptions.Contains(zqcoPasteHTMLWhenAvailable) ||
                             !IsClipboardFormatAvailable(FormatRTF) ||
                             FClipboardOptions.Contains(zqcoDontPasteRTF);
      UINT chosen = 0;
      std::unique_ptr<TGraphic> defaultImage;
      if (!FClipboardOptions.Contains(zqcoDontPasteQVX) && blockOf(FormatQVX, data, size)) {
        chosen = FormatQVX;
      } else if (htmlFirst && !FClipboardOptions.Contains(zqcoDontPasteHTML) &&
                 blockOf(FormatHTM, data, size)) {
        chosen = FormatHTM;
        // A picture beside the fragment stands in for images out of reach.
        if (!FClipboardOptions.Contains(zqcoDontPasteGraphics)) {
          const uint8_t* png = nullptr;
          size_t pngSize = 0;
          if (FormatPNG != 0 && blockOf(FormatPNG, png, pngSize) && pngSize > 8) {
            auto picture = std::make_unique<TPNGImage>();
            try {
              picture->LoadFromBytes(std::span<const uint8_t>(png, pngSize));
              defaultImage = std::move(picture);
            } catch (const Exception&) {
            }
          }
          // The picture call reused the clipboard's blocks: fetch the HTML again.
          blockOf(FormatHTM, data, size);
        }
      } else if (!FClipboardOptions.Contains(zqcoDontPasteRTF) && blockOf(FormatRTF, data, size)) {
        chosen = FormatRTF;
      } else if (!FClipboardOptions.Contains(zqcoDontPasteUNICODE) &&
                 blockOf(CF_UNICODETEXT, data, size)) {
        chosen = CF_UNICODETEXT;
      } else if (!FClipboardOptions.Contains(zqcoDontPasteANSI) && blockOf(CF_TEXT, data, size)) {
        chosen = CF_TEXT;
      }
      if (chosen != 0) {
        textLoaded = load(chosen, std::move(defaultImage));
      } else {
        // None of the general formats was there, so the picture may be tried below. A format that
        // was there but failed to load leaves the flag set and blocks the picture.
        generalTried = false;
      }
    }
    if (textLoaded) ChangeApplied();
    if (!generalTried && !textLoaded && !asIs &&
        !FClipboardOptions.Contains(zqcoDontPasteGraphics)) {
      if (PastePicture()) ChangeApplied();
    }
  }
  ReformatAll(false, false);
  UpdateEditBox();
  Invalidate();
}

bool TZqCustomRtfEdit::HoldsSelectionAsIs(UINT Format, const uint8_t* Data, size_t Size,
                                          TZqPasteTextMode Mode) {
  // The cheap tests come first: mode and selection, then editor and tick, then the print of the
  // block. The fingerprint, which walks the whole selection, is computed last.
  if (Mode != zqPasteStandard || Data == nullptr || !IsSelected()) return false;
  // Only this editor's last copy, with nothing changed here since.
  const TCopiedSelection& copied = LastCopiedSelection();
  if (copied.Editor != this || copied.Tick != _ModifiedTick) return false;
  for (const TCopiedSelection::TBlock& block : copied.Blocks) {
    if (block.Format != Format) continue;
    const uint64_t print = PrintOf(Format, Data, Size);
    // A print of 0 stands for an empty block and must not count as a match.
    return print != 0 && block.Print == print &&
           copied.Selection == SelectionFingerprint(*FMemo->Cursor());
  }
  return false;
}

bool TZqCustomRtfEdit::PastePicture() {
  if (FormatPNG == 0) return false;
  auto* block = static_cast<HGLOBAL>(GetClipboardData(FormatPNG));
  if (block == nullptr) return false;
  const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
  const size_t size = GlobalSize(block);
  GlobalUnlock(block);
  if (data == nullptr || size <= 8) return false;
  try {
    TPNGImage png;
    png.LoadFromBytes(std::span<const uint8_t>(data, size));
    if (png.Empty()) return false;
    TZqRTFDataCollectionBase* doc = FMemo->RTFData();
    std::unique_ptr<TZqObject> obj = ZqObjectForExtension(doc, u"PNG");
    // The object is loaded from the clipboard's own bytes, so the picture is not encoded anew.
    // Only when there is no such object or its load fails is one made from the decoded image.
    if (obj != nullptr) {
      TMemoryStream stream;
      stream.WriteBuffer(data, static_cast<int64_t>(size));
      stream.SetPosition(0);
      if (!obj->LoadFromStream(stream)) obj.reset();
    }
    if (obj == nullptr) obj = TZqObject::CreateImage(doc, &png);
    // Twips at the screen's resolution; a picture larger than the text
    // area is scaled into it, keeping its proportions.
    const int32_t ppi = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
    // An inch has 1440 twips, so 960 pixels at 96 to the inch are 14400 twips.
    const double widthTW = double(png.Width()) * 1440.0 / ppi;
    const double heightTW = double(png.Height()) * 1440.0 / ppi;
    // Both stay 0 for a picture that fits the text area; only a scaled one gets a size here.
    int32_t w = 0, h = 0;
    if (TZqRTFSectionProps* section = doc->GetSectionProps(0)) {
      const double textW = section->PageWidth() - section->LeftMargin() - section->RightMargin();
      const double textH = section->PageHeight() - section->TopMargin() - section->BottomMargin();
      if (textW > 0 && textH > 0 && (widthTW > textW || heightTW > textH)) {
        // The smaller ratio rules so that both sides fit. With a text area of 9000 by 13000 twips
        // a picture of 14400 by 7200 has ratios of 0.625 and about 1.8, and becomes 9000 by 4500.
        const double scale = std::min(textW / widthTW, textH / heightTW);
        w = static_cast<int32_t>(std::lround(widthTW * scale));
        h = static_cast<int32_t>(std::lround(heightTW * scale));
      }
    }
    obj->SetWidthTW(w);
    obj->SetHeightTW(h);
    // The pointer is released because the handler below may put another object in its place.
    TZqObject* chosen = obj.release();
    if (BeforePasteImage) {
      TZqObject* before = chosen;
      BeforePasteImage(this, doc, chosen);
      // When the handler chose another object or none, the first one has no owner left and is
      // deleted here.
      if (chosen != before) delete before;
    }
    if (chosen == nullptr) return false;
    // The selected text is removed only now, when the picture has been read and accepted.
    if (IsSelected()) ClearSelection(false, false);
    return doc->ObjectEnv()->Insert(chosen, w, h) != nullptr;
  } catch (const Exception&) {
    // An unreadable picture pastes nothing.
    return false;
  }
}

// ====================================================== attribute clipboard

UnicodeString TZqCustomRtfEdit::CopyAttr() {
  // The old copy is cleared first, so without a writing attribute the result is empty and not the
  // attributes of an earlier call.
  fLastCopyAttr.clear();
  if (TZqCurrentWritingmodeAttrInterface* writing = WritingAttr()) {
    fLastCopyAttr = Utf8Decode(writing->AGetZqSS(false, false));
  }
  return fLastCopyAttr;
}

void TZqCustomRtfEdit::PasteAttr(const UnicodeString& atr) {
  // An empty argument stands for the last CopyAttr.
  const UnicodeString text = atr.empty() ? fLastCopyAttr : atr;
  if (text.empty() || !FMemo->HasData()) return;
  if (IsSelected()) {
    // Only the branch with a selection changes the document, so only it asks Changing and lays the
    // text out again. The other one sets the attributes for the text typed next.
    if (!Changing()) return;
    if (TZqSelectedTextAttrInterface* selected = SelectedTextAttr())
      selected->ASetZqSS(text, true, false);
    ChangeApplied();
    ReformatAll(false, true);
  } else if (TZqCurrentWritingmodeAttrInterface* writing = WritingAttr()) {
    writing->ASetZqSS(text, true, false);
  }
}

void TZqCustomRtfEdit::ApplyStyleRecord(const uint8_t* Data, size_t Size) {
  const size_t n = ZeroEnd8(Data, Size);
  // The record is split at bytes of value 1: the paragraph attributes, then the character
  // attributes, then the style name. The list starts with one field, so a record without a
  // separator is all paragraph attributes.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < n; ++i) {
    if (Data[i] == 0x01) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(Data[i]);
    }
  }
  // Missing fields are added as empty strings and surplus ones dropped, so the indexes 0 to 2
  // below are valid for any record.
  fields.resize(3);
  auto present = [](const std::string& f) { return f != "##"; };
  TZqRTFDataCollectionBase* doc = FMemo->RTFData();
  // The changes below form one undo step. UndoStreamEnd has to be reached after a throw too, or
  // the step would stay open.
  doc->UndoStreamStart(zqutChangeAttributes);
  try {
    if (IsSelected()) {
      TZqSelectedTextAttrInterface* selected = SelectedTextAttr();
      if (selected != nullptr && present(fields[1]) && !fields[1].empty())
        selected->ASetZqSS(std::string_view(fields[1]), true, false);
      if (selected != nullptr && present(fields[0]) && !fields[0].empty())
        selected->SelParSetZqSS(fields[0]);
    } else {
      // Without a selection the character attributes go to the writing mode and the paragraph
      // attributes to the paragraph at the cursor.
      if (TZqCurrentWritingmodeAttrInterface* writing = WritingAttr();
          writing != nullptr && present(fields[1]) && !fields[1].empty()) {
        writing->ASetZqSS(std::string_view(fields[1]), true, false);
      }
      TParagraph* par = FMemo->Cursor() != nullptr ? FMemo->Cursor()->active_paragraph : nullptr;
      if (par != nullptr && present(fields[0]) && !fields[0].empty())
        par->ASetZqSS(std::string_view(fields[0]), true, false, true);
    }
    if (present(fields[2])) SetActiveStyleName(Utf8Decode(fields[2]));
  } catch (...) {
    doc->UndoStreamEnd();
    throw;
  }
  doc->UndoStreamEnd();
  ReformatAll(true, true);
}
