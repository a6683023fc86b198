// The font program streams: the whole font file of an embedded TrueType
// face, the codes and glyphs the document uses, and at the end of the
// document the subset (or the whole file) written as /FontFile2.
#include <array>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevSubset.h"
#include "pdf/ZqPDFDevTrueType.h"

const std::array<uint16_t, 16> ZqBitMask = {1,   2,   4,    8,    16,   32,   64,    128,
                                            256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

TZqPDFFontStream::TZqPDFFontStream(TZqPDFDevice* AOwner, TZqFontDescriptor* ADescriptor)
    : TZqPDFStream(AOwner, 0), FDescriptor(ADescriptor) {}

TZqPDFFontStream::~TZqPDFFontStream() = default;

int32_t TZqPDFFontStream::InitTable(const void* Buffer, int64_t Length) {
  if (Buffer == nullptr || FTTFData) return 0;
  try {
    auto font = std::make_unique<TZQ_TTF_CMAP>(Buffer, Length);
    // Without a table directory of a known kind the file is no TrueType or
    // OpenType font at all (a Type 1 program, say).
    const auto* b = static_cast<const uint8_t*>(Buffer);
    const uint32_t version = Length >= 4 ? BigEndianLong(b) : 0;
    if (font->FNumOfTables == 0 || (version != 0x00010000 && version != 0x74727565 &&
                                    version != 0x4F54544F && version != 0x74797031))
      return 3;
    // A file the reader rejects, or whose outlines are neither TrueType
    // glyphs nor CFF outlines in an OpenType file, cannot be subset; the
    // loader then leaves it out of the document.
    const bool cff = version == 0x4F54544F && ZqCanSubsetCff(b, static_cast<uint64_t>(Length));
    if (font->FErrorInTTF || font->FCannotSubset ||
        (!cff && !ZqCanSubsetTrueType(b, static_cast<uint64_t>(Length))))
      return 1;
    FTTFData = std::move(font);
    return 0;
  } catch (...) {
    FTTFData.reset();
    return 1;
  }
}

bool TZqPDFFontStream::CodeUsed(int32_t Code) const {
  if (Code < 0 || Code > 0xFFFF) return false;
  const auto c = static_cast<size_t>(Code);
  return (FUniFlag[c / 16] & ZqBitMask[c % 16]) != 0;
}

bool TZqPDFFontStream::CmapGlyphMarked(int32_t Code) {
  if (Code < 0 || Code > 0xFFFF) return false;
  if (FCmapMarkedFor != FTTFData.get()) {
    FCmapMarked.assign(0x10000 / 64, 0);
    FCmapMarkedFor = FTTFData.get();
  }
  uint64_t& word = FCmapMarked[static_cast<size_t>(Code) / 64];
  const uint64_t bit = uint64_t{1} << (Code % 64);
  const bool marked = (word & bit) != 0;
  word |= bit;
  return marked;
}

bool TZqPDFFontStream::UseChar(int32_t Code, bool EightBit, int32_t Index) {
  if (Code >= 0 && Code <= 0xFFFF) {
    const auto c = static_cast<size_t>(Code);
    FUniFlag[c / 16] |= ZqBitMask[c % 16];
  }
  if (!FTTFData) return false;
  TZQ_TTF_CMAP& f = *FTTFData;
  auto mark = [&f](int64_t g) {
    if (g >= 0 && g < static_cast<int64_t>(f.GlyphUsed.size())) f.GlyphUsed[static_cast<size_t>(g)] = true;
  };
  const bool blank = Code == 9 || Code == 32 || Code == 160;
  if (Index >= 0) {
    mark(Index);
  } else if (Code > 0) {
    if (EightBit && f.HasCharMap && Code < 256) {
      mark(f.CharMap[static_cast<size_t>(Code)]);
    } else if (!CmapGlyphMarked(Code)) {
      mark(f.CharToIndex(Code));
    }
    // The ohm and increment signs look like omega and delta; a face may
    // draw either through the other's glyph.
    if (Code == 0x03A9) mark(f.CharToIndex(0x2126));
    if (Code == 0x0394) mark(f.CharToIndex(0x2206));
  }
  if (Code > 0 && !blank) f.used_at_least_one = true;
  return false;
}

void TZqPDFFontStream::UseChars(const char16_t* Text, int32_t Len,
                                const std::vector<uint16_t>& Cids) {
  // A line repeats the same few characters: a character met with the same
  // glyph earlier in the text has done all there is to do.
  std::array<uint64_t, 64> seen;
  seen.fill(UINT64_MAX);
  for (int32_t i = 0; i < Len; ++i) {
    const char16_t code = Text[i];
    const bool withGlyph = static_cast<size_t>(i) < Cids.size();
    const uint64_t key = (uint64_t{code} << 16) | (withGlyph ? Cids[static_cast<size_t>(i)] : 0);
    if (withGlyph && seen[code % 64] == key) continue;
    UseChar(code, false, -1);
    if (withGlyph) {
      UseChar(code, false, Cids[static_cast<size_t>(i)]);
      seen[code % 64] = key;
    }
  }
}

bool TZqPDFFontStream::SubsetByEmbeddingLibrary(TMemoryStream& /*Dest*/,
                                                const std::u16string& /*FaceName*/,
                                                int32_t /*Style*/, bool /*GlyphNumbers*/,
                                                const std::vector<char16_t>& /*Codes*/,
                                                int32_t /*CharSet*/) {
  // No font-embedding library exists on this system (ZqFontEmbedding stays
  // empty), so the own subsetter always does the work.
  return false;
}

bool TZqPDFFontStream::BuildSubset(TMemoryStream& Source, TMemoryStream& Dest,
                                   std::vector<bool>& GlyphUsed,
                                   const std::vector<uint16_t>& GlyphIndex) {
  return ZqBuildFontSubset(Source.Memory(), static_cast<uint64_t>(Source.Size()),
                           FIsCIDFont != 0 ? TZqSubsetNumbering::Renumber
                                           : TZqSubsetNumbering::Keep,
                           GlyphUsed, GlyphIndex, Dest, FFontName);
}

void TZqPDFFontStream::WriteEnd() {
  if (!FContents) FContents = std::make_unique<TMemoryStream>();
  TMemoryStream& data = *FContents;
  bool done = false;
  if (!FNoSubsetPossible && ZqFontEmbedding.TTLoadEmbeddedFont != nullptr && Owner != nullptr &&
      !Owner->DeviceModes().Contains(zqUseOldFontSubsetting)) {
    std::vector<char16_t> codes;
    for (int32_t c = 0; c <= 0xFFFF; ++c)
      if (CodeUsed(c)) codes.push_back(static_cast<char16_t>(c));
    data.SetSize(0);
    if (!codes.empty())
      done = SubsetByEmbeddingLibrary(data, std::u16string(FFontName.begin(), FFontName.end()), 0,
                                      FIsCIDFont != 0, codes, 1);
  }
  if (!done && FProcessFontData.Size() > 0) {
    data.SetSize(0);
    bool subset = false;
    if (FIsCFF) {
      AnyStreamParams = "/Subtype/OpenType";
      if (FTTFData && FCffSubset && (Owner == nullptr || !Owner->FNoFontSubsets)) {
        subset = ZqBuildCffSubset(FProcessFontData.Memory(),
                                  static_cast<uint64_t>(FProcessFontData.Size()),
                                  FTTFData->GlyphUsed, data);
      }
    } else if (FTTFData && !FNoSubsetPossible && (Owner == nullptr || !Owner->FNoFontSubsets)) {
      subset = BuildSubset(FProcessFontData, data, FTTFData->GlyphUsed, FTTFData->GlyphIndex);
    }
    if (!subset) {
      data.SetSize(0);
      data.WriteBuffer(FProcessFontData.Memory(), FProcessFontData.Size());
    }
  }
  // /Length1 belongs to TrueType programs only.
  FLength1 = FIsCFF ? 0 : static_cast<uint32_t>(data.Size());
  TZqPDFStream::WriteEnd();
}

void TZqPDFDevice::WriteEmbeddedFontPrograms() {
  // A program is written when a descriptor embeds it or already refers to
  // it; the list is emptied even when a write fails.
  std::vector<std::unique_ptr<TZqPDFFontStream>> programs;
  programs.swap(FEmbeddedFontData);
  for (auto& p : programs) {
    if (p && !p->FWasWritten && (p->FbEmbedFont || p->FIsReference)) {
      p->WriteStart();
      p->WriteEnd();
    }
  }
}
