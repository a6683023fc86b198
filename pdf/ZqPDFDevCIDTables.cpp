// The /W array and CIDToGIDMap of CID fonts and the ToUnicode CMap of all
// fonts. Each writer packs its entries into 32-bit values (key in the high
// half, width or target in the low half) and sorts them once.
#include "pdf/ZqPDFDevCIDTables.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// Turns the collected codes, glyph numbers and widths of a font into PDF text: the /W array, the
// CIDToGIDMap bytes and the ToUnicode mappings. The two larger writers walk the same 256 pages of
// 256 codes, skip pages that were not made, and pack what they find into 32-bit entries. Sorting
// those entries puts neighbouring keys side by side, so that runs can be written in short form.
// The W array also fills the glyph map, so it has to be written before that map's stream. A
// separate function at the end passes blocks of a finished output to a signer.
constexpr uint32_t High(uint32_t e) { return e >> 16; }
// Both halves hold sixteen bits, so 0x00410232 is key 0x41 with value 0x232 (562). A wider value
// would spill into the key and upset the sort order.
constexpr uint32_t Low(uint32_t e) { return e & 0xFFFF; }

// Upper-case hexadecimal with a fixed number of digits.
void AppendHex(std::string& s, uint32_t Value, int Digits) {
  // Digits beyond the requested number are dropped from the top: 0x2AC gives 02AC with four digits
  // but only AC with two. Callers with two-digit codes must therefore keep them within FF.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int d = Digits - 1; d >= 0; --d) s += kDigits[(Value >> (4 * d)) & 0xF];
}

void AppendHexCode(std::string& s, uint32_t Value, int Digits) {
  s += '<';
  AppendHex(s, Value, Digits);
  s += '>';
}

// Source -> target entries as bfchar blocks of at most 99 and one bfrange
// block for the runs in which source and target go up together. Sources
// take SourceDigits hexadecimal digits (2 for one-byte codes, 4 for
// two-byte codes), targets always 4.
std::string MappingText(std::vector<uint32_t>& Entries, int SourceDigits) {
  // Sorts the caller's vector in place; WriteEnd goes on using it afterwards. For 41->41, 42->42
  // and 45->61 the loop makes one range, <0041> <0042> <0041>, and one single, <0045> <0061>. Two
  // entries with the same source never join a run, because the source has to rise by exactly one.
  std::sort(Entries.begin(), Entries.end());
  std::vector<uint32_t> singles;
  std::string ranges;
  size_t rangeCount = 0;
  const size_t n = Entries.size();
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j + 1 < n && High(Entries[j + 1]) == High(Entries[j]) + 1 &&
           Low(Entries[j + 1]) == Low(Entries[j]) + 1)
      ++j;
    if (j > i) {
      AppendHexCode(ranges, High(Entries[i]), SourceDigits);
      ranges += ' ';
      AppendHexCode(ranges, High(Entries[j]), SourceDigits);
      ranges += ' ';
      AppendHexCode(ranges, Low(Entries[i]), 4);
      ranges += '\n';
      ++rangeCount;
    } else {
      singles.push_back(Entries[i]);
    }
    i = j + 1;
  }
  std::string s;
  // A two-byte line such as "<0041> <0061>" takes 14 characters with its line feed; the rest
  // leaves room for the block headers.
  s.reserve(singles.size() * 16 + ranges.size() + 64);
  for (size_t b = 0; b < singles.size(); b += 99) {
    const size_t e = std::min(singles.size(), b + 99);
    s += std::to_string(e - b) + " beginbfchar\n";
    for (size_t k = b; k < e; ++k) {
      AppendHexCode(s, High(singles[k]), SourceDigits);
      s += ' ';
      AppendHexCode(s, Low(singles[k]), 4);
      s += '\n';
    }
    s += "endbfchar\n";
  }
  if (rangeCount > 0) {
    s += std::to_string(rangeCount) + " beginbfrange\n";
    s += ranges;
    s += "endbfrange\n";
  }
  return s;
}

}  // namespace

// ---- W array ----

TZqPDFWArray::TZqPDFWArray(TZqPDFDevice* AOwner) : TZqCustomPDFType(AOwner) {
  // The object body is an array, not a dictionary; WriteIt writes its brackets and endobj itself.
  FNoStartEndCodes = true;
}

TZqPDFWArray::~TZqPDFWArray() = default;

// A new page is all zero, so its codes count as unused until the caller fills them in. The writers
// read FCharWidthUni directly and skip null pages instead of creating them here.
TFontWidthsE& TZqPDFWArray::Page(uint8_t High) {
  auto& p = FCharWidthUni[High];
  if (!p) p = std::make_unique<TFontWidthsE>();
  return *p;
}

void TZqPDFWArray::WriteIt(TZqCIDToGID* Map) {
  TZqPDFDevice& dev = OwnerOf(*this);
  std::vector<uint32_t> entries;
  uint32_t highest = 0;
  for (uint32_t h = 0; h < 256; ++h) {
    const TFontWidthsE* page = FCharWidthUni[h].get();
    if (page == nullptr) continue;
    for (uint32_t l = 0; l < 256; ++l) {
      const uint32_t code = h * 256 + l;
      // Noted before the width test, so a code with a glyph but no width still gets its place in
      // the map. Codes go up, so the last one noted is the highest.
      if (page->CharId[l] != 0) highest = code;
      const uint32_t width = page->CharWidth[l];
      if (width == 0) continue;
      const uint32_t key = Map != nullptr ? code : page->CharId[l];
      entries.push_back(key << 16 | width);
    }
  }
  // Characters above U+FFFF have glyph numbers only.
  if (Map == nullptr) {
    for (const auto& [code, e] : FSupplementary) {
      if (e.CharWidth != 0) entries.push_back(uint32_t{e.CharId} << 16 | e.CharWidth);
    }
    for (const auto& [glyph, e] : FShaped) {
      if (e.CharWidth != 0) entries.push_back(uint32_t{e.CharId} << 16 | e.CharWidth);
    }
  }
  // Glyph keys arrive in code order, and runs are found only between neighbours.
  std::sort(entries.begin(), entries.end());

  UpdateXRef();
  std::string s = ObjStart() + "\r\n[";
  s.reserve(s.size() + entries.size() * 5 + 16);
  const size_t n = entries.size();
  for (size_t i = 0; i < n;) {
    const uint32_t k = High(entries[i]), w = Low(entries[i]);
    // Only the start of a run is tested. A default width inside a list is still written, since
    // leaving it out would shift the widths after it to the wrong keys.
    if (static_cast<int64_t>(w) == DefaultWidth) {
      ++i;
      continue;
    }
    s += std::to_string(k);
    // Equal widths on consecutive keys become "first last width", other consecutive keys a list.
    // 5:500, 6:500, 7:600 gives "5 6 500 7[600]", while 5:500, 6:600, 7:600 gives "5[500 600
    // 600]", as the form is chosen from the first two entries.
    if (i + 1 < n && High(entries[i + 1]) == k + 1 && Low(entries[i + 1]) == w) {
      size_t j = i + 1;
      while (j + 1 < n && High(entries[j + 1]) == High(entries[j]) + 1 && Low(entries[j + 1]) == w)
        ++j;
      s += " " + std::to_string(High(entries[j])) + " " + std::to_string(w) + " ";
      i = j + 1;
    } else {
      s += "[" + std::to_string(w);
      size_t j = i + 1;
      while (j < n && High(entries[j]) == High(entries[j - 1]) + 1) {
        s += " " + std::to_string(Low(entries[j]));
        ++j;
      }
      s += "]";
      i = j;
    }
  }

  if (Map != nullptr) {
    // Two zero bytes per code up to the highest one used, so codes without a glyph stay at glyph
    // 0. Code 0x0410 has its pair at offset 2080.
    std::string bytes(2 * (size_t{highest} + 1), '\0');
    for (uint32_t h = 0; h < 256; ++h) {
      const TFontWidthsE* page = FCharWidthUni[h].get();
      if (page == nullptr) continue;
      for (uint32_t l = 0; l < 256; ++l) {
        const uint16_t gid = page->CharId[l];
        if (gid == 0) continue;
        const size_t at = 2 * (size_t{h} * 256 + l);
        bytes[at] = static_cast<char>(gid >> 8);
        bytes[at + 1] = static_cast<char>(gid & 0xFF);
      }
    }
    Map->SetData(bytes);
  }

  s += "]\r\nendobj\r\n";
  dev.RawWrite(std::string_view(s));
}

// ---- CIDToGIDMap ----

TZqCIDToGID::TZqCIDToGID(TZqPDFDevice* AOwner) : TZqPDFStream(AOwner, 0) {
  FContents = std::make_unique<TMemoryStream>();
}

// ---- ToUnicode CMap ----

TZqCMapString::TZqCMapString(TZqPDFDevice* AOwner) : TZqPDFStream(AOwner, 0) {
  FContents = std::make_unique<TMemoryStream>();
  RawWrite(
      std::string_view("/CIDInit /ProcSet findresource begin\n"
                       "12 dict begin\nbegincmap\n/CIDSystemInfo\n"
                       "<</Registry (Adobe)/Ordering(UCS)/Supplement 0>> def\n"
                       "/CMapType 2 def\n"));
}

// Picks one of four sources: the W array, the full two-byte identity, the one-byte identity or
// MapString. It adds the trailer as well, so all mappings must be in place before the call.
void TZqCMapString::WriteEnd(TZqPDFWArray* WArray) {
  if (!FContents) FContents = std::make_unique<TMemoryStream>();
  // CID fonts and the identity map use two-byte codes; simple fonts one.
  const bool oneByte = WArray == nullptr && !MapString.empty();
  // The code width given here must agree with the source digits used below: four for the W array
  // and the two-byte identity, two for the one-byte maps.
  std::string s = oneByte ? "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                          : "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  if (WArray != nullptr) {
    std::vector<uint32_t> entries;
    for (uint32_t h = 0; h < 256; ++h) {
      const TFontWidthsE* page = WArray->FCharWidthUni[h].get();
      if (page == nullptr) continue;
      for (uint32_t l = 0; l < 256; ++l) {
        const uint32_t gid = page->CharId[l];
        if (gid == 0) continue;
        const uint32_t code = h * 256 + l;
        // Code 0x41 drawn with glyph 36 becomes 0x00410041 with FIsUnicode and 0x00240041 without
        // it.
        entries.push_back((FIsUnicode ? code : gid) << 16 | code);
      }
    }
    if (!FIsUnicode) {
      // Several codes drawn with one glyph share its CID, and a CID maps to
      // one text: the lowest code that is no private-use or control code
      // (the character the glyph stands for), else the lowest.
      auto plain = [](uint32_t code) {
        return code >= 0x20 && !(code >= 0x7F && code < 0xA0) && !(code >= 0xE000 && code < 0xF900);
      };
      std::sort(entries.begin(), entries.end());
      std::vector<uint32_t> chosen;
      chosen.reserve(entries.size());
      // Each pass takes one group of equal glyph numbers. If codes 0x0009 and 0x0020 share a
      // glyph, the control code is the first pick and 0x0020 replaces it; later codes no longer
      // matter once a plain one is found.
      for (size_t i = 0; i < entries.size();) {
        size_t j = i;
        uint32_t pick = entries[i];
        bool found = plain(Low(pick));
        while (j + 1 < entries.size() && High(entries[j + 1]) == High(entries[i])) {
          ++j;
          if (!found && plain(Low(entries[j]))) {
            pick = entries[j];
            found = true;
          }
        }
        chosen.push_back(pick);
        i = j + 1;
      }
      entries.swap(chosen);
    }
    s += MappingText(entries, 4);
    // A glyph that only characters above U+FFFF draw maps to the two
    // UTF-16 units of the first of them; a joined form or ligature to the
    // text it stands for.
    if (!FIsUnicode && (!WArray->FSupplementary.empty() || !WArray->FShaped.empty())) {
      std::vector<uint32_t> mapped;
      mapped.reserve(entries.size());
      // These glyph numbers already have a text from a two-byte code, which takes precedence over
      // the texts collected below.
      for (uint32_t e : entries) mapped.push_back(High(e));
      std::sort(mapped.begin(), mapped.end());
      std::map<uint32_t, std::u16string> texts;  // glyph number -> text
      for (const auto& [code, e] : WArray->FSupplementary) {
        if (e.CharId == 0 || code < 0x10000 || code > 0x10FFFF ||
            std::binary_search(mapped.begin(), mapped.end(), uint32_t{e.CharId})) {
          continue;
        }
        // The usual surrogate split: U+1F600 leaves 0xF600, which gives D83D and DE00. emplace
        // keeps the first text for a glyph, so the lowest character wins.
        const uint32_t v = code - 0x10000;
        texts.emplace(e.CharId, std::u16string{static_cast<char16_t>(0xD800 + (v >> 10)),
                                               static_cast<char16_t>(0xDC00 + (v & 0x3FF))});
      }
      for (const auto& [glyph, e] : WArray->FShaped) {
        if (e.CharId == 0 || e.Text.empty() || e.Text.size() > 64 ||
            std::binary_search(mapped.begin(), mapped.end(), uint32_t{e.CharId})) {
          continue;
        }
        // Does nothing if a character above U+FFFF has already claimed this glyph number.
        texts.emplace(e.CharId, e.Text);
      }
      std::vector<std::pair<uint32_t, std::u16string>> list(texts.begin(), texts.end());
      for (size_t b = 0; b < list.size(); b += 99) {
        const size_t e = std::min(list.size(), b + 99);
        s += std::to_string(e - b) + " beginbfchar\n";
        for (size_t k = b; k < e; ++k) {
          AppendHexCode(s, list[k].first, 4);
          s += " <";
          for (char16_t c : list[k].second) AppendHex(s, c, 4);
          s += ">\n";
        }
        s += "endbfchar\n";
      }
    }
  } else if (MapString.empty()) {
    s += "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n";
  } else if (SimpleMap) {
    // Reached only with a MapString that is not empty; SimpleMap alone does not lead here.
    s += "1 beginbfrange\n<00> <FF> <0000>\nendbfrange\n";
  } else {
    // A one-byte font has no codes past FF.
    std::vector<uint32_t> entries;
    entries.reserve(MapString.size());
    for (size_t i = 0; i < MapString.size(); ++i) {
      // Computed in 64 bits so that a large FirstChar cannot overflow. With FirstChar 32, index 33
      // is code 65.
      const int64_t code = int64_t{FirstChar} + static_cast<int64_t>(i);
      if (code < 0 || code > 0xFF) continue;
      entries.push_back(static_cast<uint32_t>(code) << 16 | MapString[i]);
    }
    s += MappingText(entries, 2);
  }
  // Closes the dictionaries and the CMap opened by the constructor's header, so it must go in
  // before the base class ends the stream.
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
  RawWrite(std::string_view(s));
  TZqPDFStream::WriteEnd();
}

// ---- The byte-range feeder ----

void ZqPDFFeedByteRange(IZqPDFSigner& Signer, int32_t DigestHandle, TStream& Output, int64_t Length,
                        int64_t Start) {
  Output.Seek(Start, soBeginning);
  if (Start < 0 || Output.Position() != Start) return;
  constexpr int64_t kBlock = 8192;
  std::vector<uint8_t> buffer(kBlock);
  int64_t remaining = Length;
  while (remaining > 0) {
    // A Length of 20000 is read as 8192, 8192 and 3616 bytes. A zero or negative Length never
    // enters the loop.
    const int64_t got = Output.Read(buffer.data(), std::min(remaining, kBlock));
    if (got <= 0) return;
    Signer.Data(DigestHandle, buffer.data(), static_cast<int32_t>(got));
    if (got < kBlock) return;
    remaining -= got;
  }
}
