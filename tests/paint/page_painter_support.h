// A paint engine over its own document whose body gets one page laid out
// by hand (measured by the engine, broken at blanks, optionally
// justified), so that painted pixels do not depend on the formatter; and
// the readers of painted bitmaps and recorded metafiles. Shared by the
// page painter tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/emf_format.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/dib.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/utf.h"
#include "tests/platform/gdi/emf_test_support.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace page_painter_test {

// 600 pixels per inch: a page 3 by 2 inches with 0.2-inch margins, which
// is 288 by 192 pixels at 96 dpi.
constexpr int32_t kRes = 600;
constexpr int32_t kPageW = 1800;
constexpr int32_t kPageH = 1200;
constexpr int32_t kMargin = 120;

struct Span {
  int32_t from;
  int32_t to;  // exclusive
  uint32_t attr;
};

class HandLaidDoc {
public:
  explicit HandLaidDoc(int32_t pageW = kPageW, int32_t pageH = kPageH)
      : pageW(pageW), pageH(pageH) {
    data = engine.RTFData();
    // Measuring at the printer resolution of 600 pixels per inch.
    data->UpdateReformatMode(true, true);
    props = data->RTFProps() != nullptr ? data->RTFProps() : data->MakeRTFProps();
    body = data->Get(zqIsBody, zqraOnAllPages, u"");
    engine.FDisplayedText = body;
  }
  ~HandLaidDoc() { ZqDefaultBlockFormatter = savedFormatter; }
  HandLaidDoc(const HandLaidDoc&) = delete;
  HandLaidDoc& operator=(const HandLaidDoc&) = delete;

  uint32_t Attr(std::initializer_list<std::pair<int, int>> values) {
    TZqCharAttr ca;
    for (const auto& [code, value] : values) ca.Set(code, value);
    return static_cast<uint32_t>(props->Attributes()->GetIndex(ca));
  }
  int32_t Font(const UnicodeString& name) { return props->AddFontName(name); }
  int32_t Color(TColor c) { return props->AddColor(c); }
  int32_t Style(std::initializer_list<TOneWrtStyle> styles) {
    int32_t bits = 0;
    for (TOneWrtStyle s : styles) bits |= ZqStyleBit(s);
    return bits;
  }

  // A paragraph with the text and attribute spans; the first call fills
  // the body's first paragraph.
  TParagraph* Add(const std::u16string& text, std::initializer_list<Span> spans = {},
                  int32_t alignment = 0) {
    TParagraph* par = started ? body->AppendNewPar(true) : body->FirstPar();
    started = true;
    par->Insert(par->CharCount, text, TZqCharAttr{});
    for (const Span& s : spans) {
      for (int32_t i = s.from; i < s.to && i < par->CharCount; ++i) par->SetCharAttr(i, s.attr);
    }
    if (alignment != 0) par->ASet(ZqAT_Alignment, alignment);
    pars.push_back(par);
    return par;
  }

  // Measures every paragraph and lays all lines on one page (lines that do
  // not fit below are still added; tests keep their pages short).
  TZqVirtPage* LayOut(int32_t lineGap = 0) {
    TZqVirtPage* page = body->PageList().Add(std::make_unique<TZqVirtPage>(body));
    page->FPageWidth = pageW * 1440 / kRes;
    page->FPageHeight = pageH * 1440 / kRes;
    page->FXPixelsPerInch = page->FYPixelsPerInch = kRes;
    page->FWidth = pageW;
    page->FHeight = pageH;
    page->FMarginLeft = page->FMarginTop = page->FMarginRight = page->FMarginBottom = kMargin;
    page->FRTFPageNr = 0;
    const int32_t width = pageW - 2 * kMargin;
    int32_t y = kMargin;
    for (TParagraph* par : pars) {
      engine.InitializePar(body, par, 0, par->CharCount);
      par->prop.Exclude(paprMustInit);
      par->prop.Exclude(paprMustReformat);
      par->Lines.clear();
      const int32_t align = par->AGetDefInherited(ZqAT_Alignment, 0);
      int32_t start = 0;
      int32_t lineNr = 0;
      do {
        // Longest run of characters from start that fits, broken after a
        // blank when the paragraph goes on.
        int32_t end = start, sum = 0, lastBlank = -1;
        while (end < par->CharCount && (sum + Cp(par, end).Width <= width || end == start)) {
          sum += Cp(par, end).Width;
          if (par->CharItem[static_cast<size_t>(end)] == u' ') lastBlank = end;
          ++end;
        }
        if (end < par->CharCount && lastBlank > start) end = lastBlank + 1;
        const bool last = end >= par->CharCount;
        int32_t h = 0, base = 0, used = 0;
        for (int32_t i = start; i < end; ++i) {
          h = std::max<int32_t>(h, Cp(par, i).Height);
          base = std::max<int32_t>(base, Cp(par, i).BASE);
          used += Cp(par, i).Width;
        }
        // Origins: each character's xoff is the advance of the one before;
        // justified lines widen their inner blanks.
        std::vector<int32_t> blanks;
        for (int32_t i = start; i < end - 1; ++i) {
          if (par->CharItem[static_cast<size_t>(i)] == u' ') blanks.push_back(i);
        }
        int32_t trailing = 0;
        for (int32_t i = end - 1; i >= start && par->CharItem[static_cast<size_t>(i)] == u' ';
             --i) {
          trailing += Cp(par, i).Width;
        }
        int32_t extra = align == 3 && !last ? width - (used - trailing) : 0;
        if (extra < 0) extra = 0;
        par->CharPos.SetMember(static_cast<size_t>(start), &TZqCharPos::xoff, 0);
        int32_t given = 0;
        for (int32_t i = start + 1; i < end; ++i) {
          int32_t adv = Cp(par, i - 1).Width;
          const auto it = std::find(blanks.begin(), blanks.end(), i - 1);
          if (extra > 0 && it != blanks.end() && !blanks.empty()) {
            const int32_t k = static_cast<int32_t>(it - blanks.begin()) + 1;
            const int32_t share = static_cast<int32_t>(static_cast<int64_t>(extra) * k /
                                                       static_cast<int64_t>(blanks.size())) -
                                  given;
            given += share;
            adv += share;
          }
          par->CharPos.SetMember(static_cast<size_t>(i), &TZqCharPos::xoff, adv);
        }
        TLine line;
        line.CharStart = start;
        line.CharPLen = end - start;
        line.Height = static_cast<uint16_t>(h);
        line.BASE = static_cast<uint16_t>(base);
        par->Lines.push_back(line);
        TZqVirtPageImageLineRef ref;
        ref.Par = par;
        ref.x = kMargin;
        ref.Y = y;
        ref.w = width;
        ref.h = h;
        ref.tybase = static_cast<uint16_t>(base);
        ref.LineNr = static_cast<uint16_t>(lineNr++);
        page->AddLine(ref, 0);
        y += h + lineGap;
        start = end;
      } while (start < par->CharCount);
      if (par->CharCount == 0) {
        par->Lines.push_back(TLine{});
        TZqVirtPageImageLineRef ref;
        ref.Par = par;
        ref.x = kMargin;
        ref.Y = y;
        ref.w = width;
        ref.h = 120;
        page->AddLine(ref, 0);
        y += 120;
      }
    }
    TZqRTFEnginePaintPages rec;
    rec.RTFPageNr = 1;
    rec.Color = clWhite;
    rec.Width = pageW * 96 / kRes;
    rec.Height = pageH * 96 / kRes;
    engine._PaintPages.push_back(rec);
    return page;
  }

  static TZqCharPos Cp(TParagraph* par, int32_t i) { return par->CharPos[static_cast<size_t>(i)]; }

  // The pages are laid by hand: no formatter may lay the body out again.
  TZqAbstractRTFDataBlockFormatter* savedFormatter =
      std::exchange(ZqDefaultBlockFormatter, nullptr);
  int32_t pageW;
  int32_t pageH;
  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataCollectionBase* data = nullptr;
  TZqRTFProps* props = nullptr;
  TZqRTFDataBlock* body = nullptr;
  std::vector<TParagraph*> pars;
  bool started = false;
};

// ------------------------------------------------------------ pixels

inline std::unique_ptr<TBitmap> PpBitmap(int32_t w, int32_t h, TColor fill = clWhite) {
  auto bmp = std::make_unique<TBitmap>(w, h, pf32bit);
  bmp->Canvas().Brush().SetStyle(bsSolid);
  bmp->Canvas().Brush().SetColor(fill);
  bmp->Canvas().FillRect(RECT{0, 0, w, h});
  return bmp;
}

inline TColor PpAt(const TBitmap& b, int32_t x, int32_t y) {
  return PixelToColor(b.PixelRow(y)[x]);
}

// --------------------------------------------------------- metafiles

struct PpRecord {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
  int32_t Int(size_t at) const {
    int32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
  // EMR_EXTTEXTOUTW: the characters and options.
  std::u16string Text() const {
    const int32_t n = Int(44), off = Int(48);
    std::u16string s;
    for (int32_t i = 0; i < n; ++i) {
      char16_t c = 0;
      std::memcpy(&c, bytes.data() + off + 2 * i, 2);
      s.push_back(c);
    }
    return s;
  }
  uint32_t Options() const { return static_cast<uint32_t>(Int(52)); }
  TZqMetaRecord Comment() const {
    const uint32_t count = static_cast<uint32_t>(Int(8));
    return ZqParseMetaRecord(bytes.data() + 12, count);
  }
};

inline std::vector<PpRecord> PpRecordsOf(const std::function<void(TCanvas&)>& draw) {
  std::vector<PpRecord> records;
  for (TTestEmfRecord& r : RecordCanvasDrawing(draw)) {
    records.push_back(PpRecord{r.type, std::move(r.bytes)});
  }
  return records;
}

inline std::vector<std::u16string> PpTexts(const std::vector<PpRecord>& records) {
  std::vector<std::u16string> texts;
  for (const PpRecord& r : records) {
    if (r.type == EMR_EXTTEXTOUTW) texts.push_back(r.Text());
  }
  return texts;
}

inline std::vector<int32_t> PpCommands(const std::vector<PpRecord>& records) {
  std::vector<int32_t> commands;
  for (const PpRecord& r : records) {
    if (r.type != EMR_GDICOMMENT) continue;
    const TZqMetaRecord c = r.Comment();
    if (c.kind == TZqMetaRecord::Command) commands.push_back(c.command);
  }
  return commands;
}

// Whether the outside metafile converter is there: tests that need it
// fail without it (scripts/install-deps.sh installs it).
inline bool PpHaveSvgConverter() {
  return std::system("command -v emf2svg-conv > /dev/null 2>&1") == 0;
}

// Page 0 of the document painted with the given modes into a metafile
// file, turned into SVG by the outside converter; the SVG text, empty when
// the conversion failed.
inline std::string PpPageAsSvg(HandLaidDoc& doc, const TZqPaintModes& modes,
                               const std::string& stem) {
  const RECT frame{0, 0, 7620, 5080};
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path emf = dir / (stem + ".emf");
  const std::filesystem::path svg = dir / (stem + ".svg");
  HDC dc = CreateEnhMetaFileW(nullptr, Utf8Decode(emf.string()).c_str(), &frame, nullptr);
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, modes, 96, 96, -1, -1, {}, nullptr);
    canvas.SetHandle(nullptr);
  }
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  const std::string command = "emf2svg-conv -i '" + emf.string() + "' -o '" + svg.string() + "'";
  std::string content;
  if (std::system(command.c_str()) == 0) {
    if (FILE* f = std::fopen(svg.string().c_str(), "rb")) {
      char buffer[4096];
      size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
      std::fclose(f);
    }
  }
  std::filesystem::remove(emf);
  std::filesystem::remove(svg);
  return content;
}

// Splits the paragraph's single line before position end; the second line
// lies below the first, its page line reference with secondFlags added.
inline void PpSplitLine(HandLaidDoc& doc, TParagraph* par, int32_t end, uint32_t secondFlags = 0) {
  TZqVirtPage* page = doc.body->PageList().Get(0);
  TLine& first = par->Lines[0];
  const int32_t total = first.CharPLen;
  first.CharPLen = end;
  TLine second = first;
  second.CharStart = end;
  second.CharPLen = total - end;
  par->Lines.push_back(second);
  par->CharPos.SetMember(static_cast<size_t>(end), &TZqCharPos::xoff, 0);
  for (int32_t i = 0; i < page->LineCount(); ++i) {
    TZqVirtPageImageLineRef ref = page->fLineRes[static_cast<size_t>(i)];
    if (ref.Par != par) continue;
    ref.LineNr = 1;
    ref.Y += ref.h;
    ref.lineflags |= secondFlags;
    page->AddLine(ref, 0);
    break;
  }
}

// Pixels: differences, ink, and the golden pictures of tests/data/paint
// (written anew instead of compared with ZQ_UPDATE_PAINT_GOLDENS=1).

inline int32_t PpChannelDiff(TColor a, TColor b) {
  int32_t d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    d = std::max(d, std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
  }
  return d;
}

inline int32_t PpDiffering(const TBitmap& a, const TBitmap& b, bool rotate = false) {
  int32_t n = 0;
  for (int32_t y = 0; y < a.Height(); ++y) {
    for (int32_t x = 0; x < a.Width(); ++x) {
      const TColor pb = rotate ? PpAt(b, b.Width() - 1 - x, b.Height() - 1 - y) : PpAt(b, x, y);
      if (PpChannelDiff(PpAt(a, x, y), pb) > 64) ++n;
    }
  }
  return n;
}

inline int32_t PpInk(const TBitmap& b) {
  int32_t n = 0;
  for (int32_t y = 0; y < b.Height(); ++y) {
    for (int32_t x = 0; x < b.Width(); ++x) n += PpAt(b, x, y) != clWhite ? 1 : 0;
  }
  return n;
}

// Compares with the golden picture, or writes it with the update switch.
inline void PpExpectGolden(const TBitmap& painted, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(ZQ_TEST_DATA_DIR) / "paint" / name;
  if (std::getenv("ZQ_UPDATE_PAINT_GOLDENS") != nullptr) {
    std::filesystem::create_directories(path.parent_path());
    TPNGImage png;
    png.Assign(painted);
    png.SaveToFile(Utf8Decode(path.string()));
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  TPNGImage png;
  png.LoadFromFile(Utf8Decode(path.string()));
  TBitmap golden;
  golden.Assign(png);
  ASSERT_EQ(golden.Width(), painted.Width());
  ASSERT_EQ(golden.Height(), painted.Height());
  const int32_t allowed = std::max(12, painted.Width() * painted.Height() / 400);
  EXPECT_LE(PpDiffering(painted, golden), allowed) << name;
}

}  // namespace page_painter_test
