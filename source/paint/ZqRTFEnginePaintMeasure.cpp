// Character measuring of the paint engine: width, height and base line of
// every character of a paragraph at the engine's measuring resolution,
// the paragraph's default line height and its smallest and largest useful
// width. Fonts of the default character set keep 256 widths in the font
// metrics cache of the document properties, so most characters cost one
// table read.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCacheList.h"
#include "source/model/ZqCharAttrStack.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "source/paint/ZqRTFEnginePaintInternal.h"

namespace {

// A pending run is measured before it grows past this many characters.
constexpr int32_t kMaxPendingRun = 198;
// Input class of a run's first character in complex mode: bound to
// right-to-left text before and after.
constexpr uint8_t kRunClassRTL = GCPCLASS_PREBOUNDRTL | GCPCLASS_POSTBOUNDRTL;
constexpr uint16_t kMax16 = 0xFFFF;

// Serial numbers of the paragraphs that are right to left only because
// their document's right-to-left writing was on when they were measured;
// paragraphs live on one thread and their serials are never reused.
std::unordered_set<uint32_t>& RightToLeftByWritingMode() {
  // Created at first use and shared by every engine in the process, because the memory must
  // outlive the single measure: direction is set in one InitializePar call and may be taken back
  // in a much later one.
  static std::unordered_set<uint32_t> serials;
  return serials;
}

// Right-to-left writing of the whole document makes every paragraph right
// to left while it is on; a paragraph keeps its own direction, as read or
// typed, and gets it back once the writing is switched off.
void ApplyWritingDirection(TParagraph* par, bool rightToLeftWriting) {
  std::unordered_set<uint32_t>& byMode = RightToLeftByWritingMode();
  if (rightToLeftWriting) {
    // A paragraph that already runs right to left is not recorded here, so switching the writing
    // off later leaves its direction alone. A repeated measure with the writing on finds the flag
    // set and changes nothing.
    if (!par->prop.Contains(paprRightToLeft)) {
      par->prop.Include(paprRightToLeft);
      byMode.insert(par->IDPTR());
    }
  } else if (byMode.erase(par->IDPTR()) != 0) {
    par->prop.Exclude(paprRightToLeft);
  }
}

// 16-bit layout fields: negative values store 0, others their low bits.
uint16_t ToWord(int32_t value) { return value < 0 ? 0 : static_cast<uint16_t>(value & 0xFFFF); }

// Line height of special paragraph kinds, twips; 0 for the others.
int32_t TypeHeightTwips(TZqParagraphType type) {
  // A result above 0 replaces the font's height and base line for the whole paragraph. Run
  // converts it to pixels: 300 twips at 96 pixels per inch become 20.
  switch (type) {
    case zqIsXMLTopLevel:
      return 250;
    case zqIsXMLSubLevel:
    case zqIsXMLDataLevel:
      return 200;
    case zqIsReportGroup:
    case zqIsReportHeaderBand:
    case zqIsReportDataBand:
    case zqIsReportFooterBand:
      return 300;
    // 0 tells the callers that the font decides the height.
    default:
      return 0;
  }
}

bool IsArabicOrHebrew(char16_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFEFC) ||
         (c >= 0x05B0 && c <= 0x05E8);
}

// MeasureCharacter gives these marks a width of 1 instead of the extent the device reports, since
// they are drawn over or under their neighbour.
bool IsThaiZeroMark(char16_t c) {
  return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

// The font of the canvas selected into its device context, for the calls
// that read the device context directly.
HDC MeasureDC(TCanvas* canvas) {
  // The extent itself is not used; the call is made for its effect on the device context and has
  // to come before the handle is read.
  canvas->TextExtent(std::u16string_view{});
  return canvas->Handle();
}

TZqSpecialCharacterAttrKinds KindsOfBits(uint16_t bits) {
  TZqSpecialCharacterAttrKinds kinds;
  // The bit number is the enumerator's own value, so the enumeration's order is part of the stored
  // mask's format. Bits outside the range of the loop are dropped.
  for (int k = zqHiddenText; k <= zqTableOfContents; ++k) {
    if ((bits & (1u << k)) != 0) kinds.Include(static_cast<TZqSpecialCharacterAttrKind>(k));
  }
  return kinds;
}

// Takes the engines' lock unless the page painter holds it already.
class TMeasureLock {
public:
  // The decision is taken once and kept in FTaken, so the destructor gives back exactly what was
  // taken even if the paint counter changes in between. The methods of TParMeasure end their lock
  // before calling another method that takes one.
  explicit TMeasureLock(TZqRTFEnginePaint& engine)
      : FEngine(engine), FTaken(engine.FInPaintRTFPage <= 0) {
    if (FTaken) FEngine._Lock();
  }
  ~TMeasureLock() {
    if (FTaken) FEngine._Unlock();
  }
  // A copy would release the same lock a second time.
  TMeasureLock(const TMeasureLock&) = delete;
  TMeasureLock& operator=(const TMeasureLock&) = delete;

private:
  TZqRTFEnginePaint& FEngine;
  bool FTaken;
};

// One InitializePar call.
class TParMeasure {
public:
  TParMeasure(TZqRTFEnginePaint& engine, TZqRTFDataBlock* block, TParagraph* par)
      : E(engine), Block(block), Par(par) {}

  void Run(int32_t from_pos, int32_t to_pos);

private:
  // Points Result at the metrics of the font described by E.InputValue. It may or may not leave
  // that font selected, so callers select it themselves before they measure text.
  void LookupFontMetrics();
  // Remeasures the characters from RunStart up to, but not including, end as one piece of text,
  // replacing the widths the main loop stored one by one.
  void MeasurePendingRun(int32_t end);
  void ApplyFont(int32_t pos);
  void LoadAttributes(uint32_t entry);
  bool MeasureNumberOnly();
  int32_t MeasureCharacter(int32_t pos, char16_t ch, TZqCharPos& cp);
  int32_t MeasureObjectAt(int32_t pos, TZqTextObj* obj, int32_t& height, int32_t& base);
  int32_t TextExtentOf(std::u16string_view text, SIZE& size);
  void Metrics120(int32_t size, int32_t resolution, int32_t& height, int32_t& ascent) const;
  void EmptyParagraph();
  void FinishHeights();

  TZqRTFEnginePaint& E;
  TZqRTFDataBlock* Block;
  TParagraph* Par;
  // Data, Props, Cache and Canvas are borrowed from the engine and its document; Run fills them in
  // before the loop starts.
  TZqRTFDataCollectionBase* Data = nullptr;
  TZqRTFProps* Props = nullptr;
  TZqAttrCache* Cache = nullptr;
  TCanvas* Canvas = nullptr;
  std::unique_ptr<TZqCharAttrStack> Stack;
  // Not owned. It points either at an entry of the shared font cache or at the engine's own
  // InputValue object, whose output is overwritten at the next lookup that bypasses the cache.
  TZqFontCacheObject* Result = nullptr;
  TZqAbstractCustomSyntax* Syntax = nullptr;
  TZqSpecialCharacterAttrKinds Kinds;
  // Complex and Kerning exclude each other; with both off, the widths of single characters stand
  // and pending runs are merely skipped.
  bool Complex = false;
  bool Kerning = false;
  bool AbsoluteHeight = false;
  bool NoLeading = false;
  bool IgnoreSpans = false;
  // Fixed line height in pixels for special paragraph kinds, or 0 when fonts decide.
  int32_t TypeHeight = 0;
  // First character whose run is still pending; everything before it has its final width from run
  // measuring.
  int32_t RunStart = 0;
  // Set when attributes change, so that the costly font lookup runs once per change and not once
  // per character.
  bool FontDue = true;
  // Signed extra distance after each character, in twips.
  int32_t Spacing = 0;
  // Twips of spacing not yet turned into whole pixels, handed on from one character to the next.
  int32_t Carry = 0;
  // Stands in for a character's width when the device cannot measure it.
  int32_t WidthOfA = 0;
  // Smallest and largest useful width.
  int32_t Word = 0;
  // Word collects the width since the last place where a line may break, Line the width since the
  // last line feed. Their maxima become MinWidth and MaxWidth.
  int32_t Line = 0;
  int32_t MinWidth = 0;
  int32_t MaxWidth = 0;
};

void TParMeasure::Metrics120(int32_t size, int32_t resolution, int32_t& height,
                             int32_t& ascent) const {
  // Size is in hundredths of a point, and 24 twips per point are 120 percent of the 20 twips a
  // point has. Size 1100 at 96 pixels per inch gives 11 * 24 * 96 / 1440 = 17.6, so a height of 18
  // and an ascent of 14.
  height = static_cast<int32_t>(std::nearbyint(size / 100.0 * 24 * resolution / 1440));
  ascent = MulDiv(height, 4, 5);
}

void TParMeasure::LookupFontMetrics() {
  TZqFontCacheInput& key = E.InputValue->InputValues;
  TEXTMETRICW tm{};
  // The shared cache is keyed without the document's resizing factor, so
  // only unscaled fonts go into it; scaled ones are measured like fonts of
  // other character sets.
  if (key.DefCharSet == 1 && E.FCurrentResizing == 1.0L) {
    // A hit touches neither the canvas nor the lock, which is what makes repeated fonts cheap.
    if (TZqCacheObject* found = Props->FontCache()->Lookup(*E.InputValue)) {
      Result = static_cast<TZqFontCacheObject*>(found);
      return;
    }
    TMeasureLock lock(E);
    auto entry = std::make_unique<TZqFontCacheObject>();
    // The entry carries its own copy of the key, because E.InputValue is reused for the next font
    // while the entry stays in the cache.
    entry->InputValues = key;
    E.SetFontFromValues(entry->InputValues, Canvas);
    E.FCanvasFontAttrIndex = E.AttrIndex;
    HDC dc = MeasureDC(Canvas);
    const bool ok = GetTextMetricsW(dc, &tm);
    int32_t h120 = 0;
    int32_t a120 = 0;
    Metrics120(key.Size, key.Resolution, h120, a120);
    // Cambria Math reports a line height several times that of its letters, so it gets the
    // computed height, like a font whose metrics cannot be read.
    if (!ok || Canvas->Font().Name() == u"Cambria Math") {
      tm.tmHeight = h120;
      tm.tmAscent = a120;
      tm.tmExternalLeading = 0;
    }
    // Done while the font is selected, since its real character set is known only now. The font
    // number is checked first because it indexes the document's font table.
    if (!E._DontDetectSymbolFonts && key.Font >= 0 && key.Font < Props->FontMaxAnz()) {
      Props->SetFontIsSymbol(key.Font, tm.tmCharSet == SYMBOL_CHARSET);
    }
    TZqFontCacheOutput& out = entry->OutputValues;
    // The absolute height wins over the leading option. With a text height of 18 and an external
    // leading of 1, the result is 18 without leading and 19 with it.
    out.Height = AbsoluteHeight ? h120
                 : NoLeading    ? tm.tmHeight
                                : tm.tmHeight + tm.tmExternalLeading;
    out.Base = tm.tmAscent;
    int32_t widths[256] = {};
    GetCharWidthW(dc, 0, 255, widths);
    // A tab counts as wide as a blank in this table.
    widths[9] = widths[32];
    // A width of 0 in the table means "not known here": MeasureCharacter then measures the
    // character on its own instead of reading the table.
    if (tm.tmCharSet == DEFAULT_CHARSET) widths[188] = widths[189] = widths[190] = 0;
    out.Width.resize(256);
    for (int c = 0; c < 256; ++c) out.Width[static_cast<size_t>(c)] = ToWord(widths[c]);
    // The plain pointer has to be taken before the entry moves into the cache, because entry is
    // empty afterwards. From then on the cache owns the object.
    Result = entry.get();
    Props->FontCache()->Add(std::move(entry));
    return;
  }
  TMeasureLock lock(E);
  // Results go into the engine's own object and hold until the next font is looked up, so nothing
  // may keep them for longer.
  Result = E.InputValue.get();
  E.SetFontFromValues(key, Canvas);
  E.FCanvasFontAttrIndex = E.AttrIndex;
  int32_t h120 = 0;
  int32_t a120 = 0;
  Metrics120(key.Size, key.Resolution, h120, a120);
  if (!GetTextMetricsW(MeasureDC(Canvas), &tm)) {
    tm.tmHeight = h120;
    tm.tmAscent = a120;
    tm.tmExternalLeading = 0;
  }
  Result->OutputValues.Height = AbsoluteHeight ? h120 : tm.tmHeight + tm.tmExternalLeading;
  Result->OutputValues.Base = tm.tmAscent;
  // An empty table sends MeasureCharacter to the device for each character, and also removes
  // widths left from an earlier font.
  Result->OutputValues.Width.clear();
}

int32_t TParMeasure::TextExtentOf(std::u16string_view text, SIZE& size) {
  size = SIZE{};
  if (!GetTextExtentPoint32W(MeasureDC(Canvas), text.data(), static_cast<int>(text.size()),
                             &size)) {
    // -1 separates a failed call from a real width of 0; callers put WidthOfA in its place.
    return -1;
  }
  return size.cx;
}

void TParMeasure::MeasurePendingRun(int32_t end) {
  const int32_t start = RunStart;
  // Moved on before any of the early returns, so a run that is skipped or fails is not picked up
  // again together with the next one.
  RunStart = end;
  if (!Complex && !Kerning) return;
  // With character spacing the stored widths already contain the extra distance, and run measuring
  // would overwrite it.
  if (end <= start || Par->prop.Contains(paprHasCharSpacing)) return;
  TMeasureLock lock(E);
  // The run is measured before new attributes are loaded, so the engine's input values still
  // describe its font. The canvas may hold another font by now, and an index of -1 means that
  // nothing is known about it.
  if (E.FCanvasFontAttrIndex != E.AttrIndex || E.AttrIndex < 0) {
    E.SetFontFromValues(E.InputValue->InputValues, Canvas);
    E.FCanvasFontAttrIndex = E.AttrIndex;
  }
  const int32_t h = Canvas->TextHeight(u"Ag");
  auto& pos = Par->CharPos;
  if (E.InputValue->InputValues.IsHidden) {
    // Hidden characters keep a height but take no width.
    for (int32_t i = start; i < end; ++i) {
      TZqCharPos cp = pos[static_cast<size_t>(i)];
      cp.Width = 0;
      cp.Height = ToWord(h);
      pos.Set(static_cast<size_t>(i), cp);
    }
    return;
  }
  const char16_t* text = Par->CharItem.data() + start;
  const int32_t count = end - start;
  HDC dc = MeasureDC(Canvas);
  if (Complex) {
    std::vector<uint32_t> order(static_cast<size_t>(count));
    std::vector<char> classes(static_cast<size_t>(count), 0);
    classes[0] = static_cast<char>(kRunClassRTL);
    // The glyph arrays follow the glyph count, which shaping may raise
    // above the character count; the call says how many it needs.
    std::vector<int32_t> dx(static_cast<size_t>(count));
    std::vector<char16_t> glyphs(static_cast<size_t>(count));
    // Kerning and ligatures are removed from what the font offers. Reordering makes the order
    // array tell which display slot each character went to, and GCP_CLASSIN makes the class array
    // an input.
    const uint32_t flags = (GetFontLanguageInfo(dc) & FLI_MASK & ~(GCP_USEKERNING | GCP_LIGATE)) |
                           GCP_REORDER | GCP_DISPLAYZWG | GCP_CLASSIN;
    GCP_RESULTSW results;
    uint32_t placed = 0;
    // The second attempt happens only if the first one failed and asked for more glyphs than the
    // arrays hold.
    for (int attempt = 0; attempt < 2 && placed == 0; ++attempt) {
      // Set again at each attempt, since resizing may move the arrays, and nGlyphs is both the
      // capacity passed in and the count handed back.
      results.lpOrder = order.data();
      results.lpClass = classes.data();
      results.lpDx = dx.data();
      results.lpGlyphs = glyphs.data();
      results.nGlyphs = static_cast<uint32_t>(dx.size());
      placed = GetCharacterPlacementW(dc, text, count, 0, &results, flags);
      if (placed == 0 && results.nGlyphs > dx.size()) {
        dx.resize(results.nGlyphs);
        glyphs.resize(results.nGlyphs);
      } else {
        break;
      }
    }
    // On failure the widths measured character by character stay as they are.
    if (placed == 0) return;
    for (int32_t i = 0; i < count; ++i) {
      TZqCharPos cp = pos[static_cast<size_t>(start + i)];
      const uint32_t slot = order[static_cast<size_t>(i)];
      int32_t advance = 0;
      // Neighbouring characters that share a slot share one glyph: the first takes the whole
      // advance and the others 0. Order 3, 3, 2 with advances of 14 in slot 3 and 8 in slot 2
      // gives widths 14, 0, 8.
      if (!(i > 0 && slot == order[static_cast<size_t>(i - 1)]) && slot < results.nGlyphs) {
        advance = dx[slot];
      }
      // An advance outside this range is ignored and the earlier width kept, as the field has 16
      // bits.
      if (advance >= 0 && advance <= 0xFFFE) cp.Width = static_cast<uint16_t>(advance);
      cp.Height = ToWord(h);
      pos.Set(static_cast<size_t>(start + i), cp);
    }
    return;
  }
  // Kerning mode: the extents of the run after its leading blanks. The
  // drawing layer's extents never apply pair kerning (one width rule for
  // measuring and painting), so this mode does not kern: it measures runs
  // exactly as the text output later places them.
  if (E._QVX5TextOutMethod || E.FWin98 || Par->State().Contains(zqstHasArabicText)) return;
  // Leading blanks keep the widths they already have, and the extents start at 0 with the first
  // visible character.
  int32_t skip = 0;
  while (skip < count && text[skip] <= 32) ++skip;
  if (skip == count) return;
  // One running total per character, each counted from the start of the measured text.
  std::vector<int> extents(static_cast<size_t>(count - skip));
  SIZE size;
  if (!GetTextExtentExPointW(dc, text + skip, count - skip, 0, nullptr, extents.data(), &size)) {
    return;
  }
  int previous = 0;
  for (int32_t i = skip; i < count; ++i) {
    const int extent = extents[static_cast<size_t>(i - skip)];
    // Blanks inside the run also keep their own width, yet previous still moves past them. Extents
    // 9, 13, 22 for a letter, a blank and a letter give the letters 9 and 22 - 13 = 9.
    if (text[i] > 32) {
      pos.SetMember(static_cast<size_t>(start + i), &TZqCharPos::Width, ToWord(extent - previous));
    }
    previous = extent;
  }
}

void TParMeasure::LoadAttributes(uint32_t entry) {
  // The entry holds further bits beside the attribute index; they are masked off here and must not
  // take part in comparisons with E.AttrIndex.
  const uint32_t index = entry & ZqCharAttrIndexMask;
  E.AttrIndex = static_cast<int32_t>(index);
  TZqCharAttr record;
  // Index 0 means that the character has no attributes of its own.
  if (index == 0) {
    // Under a style the style's attributes stand alone, as the painter
    // takes them; the document's defaults fill in only what they lack.
    if (!Stack->Used()) ZqDefaultCharAttr(Data, record);
  } else if (E.FUseANSITextAttr) {
    TZqCharAttr def;
    ZqDefaultCharAttr(Data, def);
    // When the merge yields nothing, the document's defaults are used alone.
    if (!Cache->MergeCharAttr(def, index, record)) record = def;
  } else {
    Cache->GetCharAttr(index, record);
  }
  if (Stack->Used()) {
    TZqCharAttr merged;
    TZqAttrCache::MergeCharAttr(Stack->ca, record, merged);
    // A record that sets nothing leaves exactly the attributes of the stack.
    if (record.Mask() == 0) merged = Stack->ca;
    record = merged;
  }
  E.AttrProps = record;
}

void TParMeasure::ApplyFont(int32_t pos) {
  FontDue = false;
  TZqCharAttr& attr = E.AttrProps;
  // The character style has to be applied before the font values are derived, since those are read
  // from the same attribute record.
  E.ApplyCharStyleSheet(attr);
  TZqFontCacheInput& key = E.InputValue->InputValues;
  E.PropsToFontValues(attr, Kinds, key);
  if (E.FOnGetAttrHiddenEvent) {
    for (int k = zqHiddenText; k <= zqTableOfContents; ++k) {
      const auto kind = static_cast<TZqSpecialCharacterAttrKind>(k);
      if (Kinds.Contains(kind)) E.FOnGetAttrHiddenEvent(&E, kind, key.IsHidden, Par, pos);
    }
  }
  // A paragraph that starts with raised or lowered text would otherwise take that smaller font as
  // its default height. The font is looked up once as normal text for the defaults, then the key
  // is restored and looked up again, so that Result ends at the font really used.
  if (pos == 0 && key.IsSuperOrSub && TypeHeight == 0) {
    const TZqFontCacheInput raised = key;
    key.IsSuperOrSub = false;
    LookupFontMetrics();
    Par->_DefaultHeight = ToWord(Result->OutputValues.Height);
    Par->_DefaultBase = ToWord(Result->OutputValues.Base);
    key = raised;
  }
  LookupFontMetrics();
  {
    // A cache hit selects no font, so it is selected here before the width of "A" is taken.
    TMeasureLock lock(E);
    E.SetFontFromValues(key, Canvas);
    E.FCanvasFontAttrIndex = E.AttrIndex;
  }
  if (attr.Has(ZqAT_CharSpacing)) {
    const int32_t value = attr.Value(ZqAT_CharSpacing);
    // Bit 15 marks a negative distance and the rest is its size: 0x8014 becomes 0x8000 - 0x8014 =
    // -20 twips.
    Spacing = (value & 0x8000) != 0 ? 0x8000 - value : value;
    Par->prop.Include(paprHasCharSpacing);
  } else {
    Spacing = 0;
    Carry = 0;
  }
  WidthOfA = Canvas->TextWidth(u"A");
  Par->_DefaultWidth = ToWord(WidthOfA);
  if (TypeHeight > 0) {
    Par->_DefaultHeight = Par->_DefaultBase = ToWord(TypeHeight);
  } else if (Par->_DefaultHeight == 0) {
    Par->_DefaultHeight = ToWord(Result->OutputValues.Height);
    Par->_DefaultBase = ToWord(Result->OutputValues.Base);
  }
}

// Returns true if the number was all that was wanted; Run then stops before it measures a
// character. Without a block, without the request or without a number style it changes nothing and
// returns false.
bool TParMeasure::MeasureNumberOnly() {
  if (Block == nullptr || !Block->_TestNumberOnly) return false;
  TZqTextStyle* numberStyle = nullptr;
  const UnicodeString text = E.GetNumberText(Par, numberStyle);
  if (numberStyle == nullptr) return false;
  const int32_t space = numberStyle->AGetDef(ZqAT_Number_SPACE, 50);
  int32_t fontNr = -1;
  int32_t size = 0;
  // The font comes either from the numbering style or from the text, depending on the document
  // option; with neither, the canvas keeps its current font.
  if ((Data->FormatOptionsEx() & zqfNumberingControlledByStyles) != 0) {
    numberStyle->AGet(ZqAT_NumberFONT, fontNr);
  } else if (E.AttrProps.Has(ZqAT_CharFont)) {
    fontNr = E.AttrProps.Value(ZqAT_CharFont);
  }
  // The size is taken from the number style, then from the text, then 1100, which is 11 points.
  if (!numberStyle->AGet(ZqAT_NumberFONTSIZE, size) && E.AttrProps.Has(ZqAT_CharFontSize)) {
    size = E.AttrProps.Value(ZqAT_CharFontSize);
  }
  if (size <= 0) size = 1100;
  TMeasureLock lock(E);
  if (fontNr >= 0 && fontNr < Props->FontMaxAnz()) {
    E.SetCanvasFontName(Canvas, E.MapFontName(Props->GetFontName(fontNr)),
                        Props->GetFontIsSymbol(fontNr) ? 2 : 1);
  }
  // A negative height asks for the size of the letters without internal leading: 1100 at 96 pixels
  // per inch gives 14.67, so -15.
  Canvas->Font().SetHeight(
      -static_cast<int32_t>(std::nearbyint(size / 100.0 * E.FCurrentYPixelsPerInch / 72)));
  // The canvas now holds a font that belongs to no attribute index, so the next measurement has to
  // select its own again.
  E.FCanvasFontAttrIndex = -1;
  Block->_TestNumberOnlyWidth =
      MulDiv(space, Props->XPixelsPerInch(), 1440) + Canvas->TextWidth(text);
  return true;
}

// The width of the character at pos; its height and base go to cp, the
// record the caller stores at pos.
int32_t TParMeasure::MeasureCharacter(int32_t pos, char16_t raw, TZqCharPos& cp) {
  TZqFontCacheInput& key = E.InputValue->InputValues;
  // The width belongs to the letter as displayed; the paragraph's text is not changed.
  const char16_t ch = ZqCaseOf(raw, key.Capitalisation);
  if (Complex || Kerning) {
    // Closes the run before pos, whose own record is not stored yet. In kerning mode a blank
    // starts the next run, where it is skipped as a leading blank.
    if (pos - RunStart > kMaxPendingRun || (Kerning && ch == u' ')) MeasurePendingRun(pos);
  }
  int32_t width = 0;
  // A surrogate pair measures at its first unit.
  const bool pairStart = ch >= 0xD800 && ch <= 0xDBFF && pos + 1 < Par->CharCount &&
                         Par->CharItem[static_cast<size_t>(pos + 1)] >= 0xDC00 &&
                         Par->CharItem[static_cast<size_t>(pos + 1)] <= 0xDFFF;
  const bool pairEnd = ch >= 0xDC00 && ch <= 0xDFFF && pos > 0 &&
                       Par->CharItem[static_cast<size_t>(pos - 1)] >= 0xD800 &&
                       Par->CharItem[static_cast<size_t>(pos - 1)] <= 0xDBFF;
  if (key.Capitalisation == 2) {
    TMeasureLock lock(E);
    const int32_t full = key.AFontSize;
    // A letter changed by the capitalisation is measured at 85 percent, for example 935 instead of
    // 1100, while other characters keep the full size. The key must get its full size back
    // afterwards, since it also serves as the cache key.
    key.Size = ch == raw ? full : MulDiv(full, 85, 100);
    E.SetFontFromValues(key, Canvas);
    SIZE size;
    width = TextExtentOf(std::u16string_view(&ch, 1), size);
    if (width < 0) width = WidthOfA;
    key.Size = full;
    // The canvas may still hold the reduced font, so its index is declared unknown.
    E.FCanvasFontAttrIndex = -1;
    if (TypeHeight == 0) {
      cp.Height = ToWord(Result->OutputValues.Height);
      cp.BASE = ToWord(Result->OutputValues.Base);
    }
  } else {
    const std::vector<uint16_t>& table = Result->OutputValues.Width;
    // The common case: one table read without a lock or a device call.
    if (ch <= 255 && !table.empty() && table[ch] != 0) {
      width = table[ch];
    } else if (pairEnd) {
      // The first unit of the pair already carries the width of both, so the second adds nothing.
      width = 0;
    } else {
      const char16_t wide = ZqCp1252ToUnicode(ch);
      TMeasureLock lock(E);
      if (E.FCanvasFontAttrIndex != E.AttrIndex || E.AttrIndex < 0) {
        E.SetFontFromValues(key, Canvas);
        E.FCanvasFontAttrIndex = E.AttrIndex;
      }
      SIZE size;
      char16_t units[2] = {wide, pairStart ? Par->CharItem[static_cast<size_t>(pos + 1)] : u'\0'};
      width = TextExtentOf(std::u16string_view(units, pairStart ? 2 : 1), size);
      if (width < 0) width = WidthOfA;
      if (wide == 0x0E33) {
        width /= 2;
      } else if (IsThaiZeroMark(wide)) {
        width = 1;
      }
      // A character measured here keeps at least one pixel, so FinishHeights does not take it for
      // one without width.
      if (width == 0) width = 1;
    }
    if (TypeHeight == 0) {
      cp.Height = ToWord(Result->OutputValues.Height);
      cp.BASE = ToWord(Result->OutputValues.Base);
    }
  }
  if (TypeHeight > 0) cp.Height = cp.BASE = ToWord(TypeHeight);
  // A lone character, or a line feed at the start, decides the default height itself.
  if (Par->CharCount == 1 || (pos == 0 && raw == 10)) {
    Par->_DefaultHeight = cp.Height;
    Par->_DefaultBase = cp.BASE;
  }
  return width;
}

// Returns the width in pixels and hands back height and base line. It relies on Result, so a font
// must have been applied before.
int32_t TParMeasure::MeasureObjectAt(int32_t pos, TZqTextObj* obj, int32_t& height, int32_t& base) {
  const TZqFontCacheOutput& out = Result->OutputValues;
  const int32_t xres = E.FCurrentXPixelsPerInch;
  const int32_t yres = E.FCurrentYPixelsPerInch;
  base = out.Base;
  // Objects placed relative to the paragraph or page take no room in the line, but their character
  // still has the height of the font.
  if (obj->Mode().Contains(zqobjRelativeToParagraph) || obj->Mode().Contains(zqobjRelativeToPage)) {
    height = out.Height;
    return 0;
  }
  if (obj->ObjType() == zqobjMergeField && E._sf) {
    height = out.Height;
    if (obj->Mode().Contains(zqobjIsClosing)) return 0;
    UnicodeString text = obj->Name();
    // With a limit of 5, "Customer" becomes "Custo" followed by an ellipsis.
    if (E._sfw > 0 && static_cast<int32_t>(text.size()) > E._sfw) {
      text = text.substr(0, static_cast<size_t>(E._sfw)) + u"\u2026";
    }
    int32_t width = 0;
    int32_t h = height;
    bool handled = false;
    if (TZqTextObjectClasses* classes = E.ZqTextObjectClasses()) {
      if (TZqTextObjectClass* cls =
              classes->Find(dynamic_cast<TObject*>(E.OwnerControl()), &E, obj)) {
        if (cls->FOnObjectClassGetText) {
          cls->FOnObjectClassGetText(dynamic_cast<TObject*>(E.OwnerControl()), &E,
                                     TZqMeasureObjectMode{zqMeasureInInit}, cls, obj, text, nullptr,
                                     handled);
        }
      }
    }
    if (!handled && E.FOnTextObjGetText) {
      TZqTextObj* paintObject = obj;
      E.FOnTextObjGetText(Canvas, obj, text, width, h, paintObject, xres, yres);
      if (h > 0) height = h;
    }
    // Without a width from the event, the text's own width is used plus a small margin, 3 pixels
    // at 96 per inch.
    if (width <= 0) width = Canvas->TextWidth(text) + xres / 25;
    // Kept in the object in twips: 48 pixels at 96 per inch are stored as 720.
    obj->SetWidth(MulDiv(width, 1440, xres));
    return width;
  }
  int32_t width = MulDiv(obj->Width(), yres, 1440);
  height = obj->ObjType() == zqobjMergeField || obj->ObjType() == zqobjBookmark
               ? out.Height
               : MulDiv(obj->Height(), yres, 1440);
  // Together with the absolute value below, this makes the object measure as on page 1 when no
  // current page is to be used.
  if (!E._MeasureCurrentPageNumber) Data->CurrentPaintPageNr = -1;
  TZqTextObj* paintObject = obj;
  bool lockWidth = false;
  const UnicodeString text = E.MeasureObject(
      TZqMeasureObjectMode{zqMeasureInInit}, Par, pos, std::abs(Data->CurrentPaintPageNr), 0, 0, 0,
      0, nullptr, width, height, paintObject, Canvas, 0, lockWidth);
  // Measuring an object may select other fonts into the canvas.
  E.FCanvasFontAttrIndex = -1;
  const bool rotated =
      obj->RenderMode().Contains(zqTextRotate90) || obj->RenderMode().Contains(zqTextRotate270);
  if (E.InputValue->InputValues.IsHidden) {
    width = 0;
  } else if (paintObject == nullptr && !lockWidth) {
    // No object to paint means that the text stands for it. A rotated text of 40 by 12 pixels
    // takes a width of 12 and a height of 40.
    const SIZE size = Canvas->TextExtent(text);
    width = rotated ? size.cy : size.cx;
    height = rotated ? size.cx : size.cy;
  }
  switch (obj->ObjType()) {
    case zqobjMergeField:
    case zqobjBookmark:
    case zqobjTextProtection:
    case zqobjSPANStyle:
      height = std::max(height, out.Height);
      break;
    default:
      break;
  }
  // Sizes that do not fit the 16-bit fields are replaced by one inch.
  if (width < 0 || width > kMax16) width = xres;
  if (height < 0 || height > kMax16) height = yres;
  // A rotated object stands on the base line with its full height.
  base = rotated ? height : out.Base;
  return width;
}

void TParMeasure::EmptyParagraph() {
  // Such a cell or row holds nothing of its own to show, so it must not add the height of an empty
  // line.
  if (Par->prop.Contains(paprIsTable) &&
      ((Par->ChildPar() != nullptr && Par->ChildPar()->IsTable()) ||
       Par->prop.Contains(paprRowMerge))) {
    Par->_DefaultHeight = 0;
    Par->_DefaultBase = 0;
    return;
  }
  const uint32_t loaded = Par->LoadedCharAttr();
  LoadAttributes(loaded);
  TZqFontCacheInput& key = E.InputValue->InputValues;
  if (TypeHeight > 0) {
    Par->_DefaultHeight = Par->_DefaultBase = ToWord(TypeHeight);
    E.PropsToFontValues(E.AttrProps, Kinds, key);
  } else {
    // The paragraph's loaded attributes come first, then an inherited size or font, and the
    // document's defaults last.
    if ((loaded & ZqCharAttrIndexMask) != 0) {
      E.PropsToFontValues(E.AttrProps, Kinds, key);
    } else {
      int32_t size = 0;
      int32_t font = 0;
      const bool hasSize = Par->AGetInherited(ZqAT_CharFontSize, size);
      const bool hasFont = Par->AGetInherited(ZqAT_CharFont, font);
      if (hasSize || hasFont) {
        E.PropsToFontValues(E.AttrProps, Kinds, key);
        // Both sizes are set together, because small capitals are computed from AFontSize and the
        // font lookup uses Size.
        if (hasSize) key.Size = key.AFontSize = size;
        if (hasFont) key.Font = font;
      } else {
        TZqCharAttr def;
        ZqDefaultCharAttr(Data, def);
        E.PropsToFontValues(def, Kinds, key);
      }
    }
    LookupFontMetrics();
    Par->_DefaultHeight = ToWord(Result->OutputValues.Height);
    Par->_DefaultBase = ToWord(Result->OutputValues.Base);
  }
  TMeasureLock lock(E);
  E.SetFontFromValues(key, Canvas);
  E.FCanvasFontAttrIndex = E.AttrIndex;
  Par->_DefaultWidth = ToWord(Canvas->TextWidth(u"A"));
}

void TParMeasure::FinishHeights() {
  auto& pos = Par->CharPos;
  const size_t count = std::min(pos.size(), static_cast<size_t>(std::max(0, Par->CharCount)));
  uint16_t smallest = 0;
  pos.ForEachIn(0, count, [&smallest](const TZqCharPos& cp) {
    if (cp.Width != 0 && cp.Height != 0 && (smallest == 0 || cp.Height < smallest)) {
      smallest = cp.Height;
    }
  });
  // Without a visible character there is nothing to compare with, and the heights stay.
  if (smallest == 0) return;
  // Characters without width that stand taller take the smallest height.
  const size_t first = pos.FirstWhere(0, count, [smallest](const TZqCharPos& cp) {
    return cp.Width == 0 && cp.Height > smallest;
  });
  for (size_t i = first; i < count; ++i) {
    TZqCharPos cp = pos[i];
    // Keeps marks without width from raising a line: with a smallest height of 15, a mark of 24
    // becomes 15 with its base at 12. Line feeds keep their height.
    if (cp.Width == 0 && Par->CharItem[i] != 10 && cp.Height > smallest) {
      cp.Height = smallest;
      cp.BASE = ToWord(MulDiv(smallest, 4, 5));
      pos.Set(i, cp);
    }
  }
}

void TParMeasure::Run(int32_t from_pos, int32_t to_pos) {
  Data = E.RTFData();
  Props = Data->RTFProps() != nullptr ? Data->RTFProps() : Data->MakeRTFProps();
  Cache = Props->Attributes();

  // Web addresses are found afresh at every measure, so typing into or out
  // of an address updates its underline.
  if (E.FViewOptionsEx.Contains(zqUnderlineWebLinks)) E.MarkWebLinks(Par);
  Par->InitRTLCursorPos();
  ApplyWritingDirection(Par, (Data->FormatOptions() & zqWriteRightToLeft) != 0);
  TParOneParStates state = Par->State();
  state.Exclude(zqstHasArabicText);
  if (!E._QVX5TextOutMethod) {
    // The count must not exceed the stored text, because the loops below index the text by it.
    Par->CharCount = std::min(Par->CharCount, static_cast<int32_t>(Par->CharItem.size()));
    for (int32_t i = 0; i < Par->CharCount; ++i) {
      if (IsArabicOrHebrew(Par->CharItem[static_cast<size_t>(i)])) {
        state.Include(zqstHasArabicText);
        break;
      }
    }
  }
  Par->SetState(state);
  if (TZqAbstractCustomSyntax* syntax = E._AbstractCustomSyntax) {
    syntax->ParStart(Par);
    for (int32_t i = 0; i < Par->CharCount; ++i) syntax->ParPosition(Par, i);
    syntax->ParEnd(Par);
    if (syntax->ComputesAttributes()) {
      Syntax = syntax;
      // Attributes computed by the syntax can change anywhere after an edit, so the requested
      // range is widened to the whole paragraph.
      from_pos = 0;
      to_pos = Par->CharCount - 1;
    }
  }
  const bool arabic = state.Contains(zqstHasArabicText);
  Complex = Par->prop.Contains(paprRightToLeft) && arabic;
  Kerning = Block != nullptr && !Complex && !E._QVX5TextOutMethod && !arabic &&
            (Data->FormatOptionsEx2() & zqfUseKerning) != 0;
  // In these modes a width can depend on its neighbours or on distance carried along, so a part of
  // the paragraph cannot be measured alone. The spacing flag is read here as the previous measure
  // left it, and therefore before it is cleared.
  if (E._sf || Kerning || Complex || Par->prop.Contains(paprHasCharSpacing) || arabic) {
    from_pos = 0;
    to_pos = Par->CharCount - 1;
  }
  Par->prop.Exclude(paprHasCharSpacing);
  Par->prop.Exclude(paprIgnoreSPANStyles);
  TypeHeight = MulDiv(TypeHeightTwips(Par->ParagraphType()), Props->YPixelsPerInch(), 1440);
  Par->_DefaultHeight = ToWord(TypeHeight);

  // The qualified name calls the base class directly; a virtual call would come back to this
  // method.
  E.TZqRTFEngineEdit::InitializePar(Block, Par, from_pos, to_pos);

  // Gives the whole paragraph the attribute index of its first character, so that it is shaped in
  // one font; the other bits of each entry are kept.
  if (Complex && E._FixAttrInRTLMode && Par->HasAttr() && Par->CharCount > 0) {
    const uint32_t first = Par->CharAttr[0] & ZqCharAttrIndexMask;
    for (int32_t i = 0; i < Par->CharCount; ++i) {
      const uint32_t entry = Par->CharAttr[static_cast<size_t>(i)];
      Par->CharAttr.Set(static_cast<size_t>(i), (entry & ~ZqCharAttrIndexMask) | first);
    }
  }
  if (dynamic_cast<TZqRTFDataCollection*>(Data) == nullptr) return;
  Stack = std::make_unique<TZqCharAttrStack>(Data);
  if (Complex || to_pos >= Par->CharCount) to_pos = Par->CharCount - 1;
  AbsoluteHeight = (Data->FormatOptions() & zqUseAbsoluteFontHeight) != 0;
  NoLeading = ZqNoExternalLeading || (Data->FormatOptionsEx() & zqDontAddExternalFontLeading) != 0;
  if (E.FSpellCheckStrategie == zqspCheckInInit && E.SpellcheckPar(Par, false, false)) {
    from_pos = 0;
    to_pos = Par->CharCount - 1;
  }
  Canvas = E.GetRefCanvas();
  if (Canvas == nullptr) return;
  if (!E.FPaintSinglePar) {
    E.FCurrentXPixelsPerInch = Props->XPixelsPerInch();
    E.FCurrentYPixelsPerInch = Props->YPixelsPerInch();
  }
  E.FCurrentHiddenAtttrFlags = (Data->FormatOptions() & zqShowInvisibleText) != 0
                                   ? TZqSpecialCharacterAttrKinds{}
                                   : KindsOfBits(Data->FHiddenAtttrFlags);
  E.FCurrentResizing =
      Data->RTFEngineParams.Resizing > 0 ? Data->RTFEngineParams.Resizing / 100.0L : 1.0L;
  if (E._sf) {
    E.FCurrentHiddenAtttrFlags.Include(zqAutomaticText);
    E.FCurrentHiddenAtttrFlags.Exclude(zqInsertpoints);
  }
  if (E.FCurrentYPixelsPerInch == 0) return;
  // -1 matches no attribute index, which makes the first character load its attributes and font.
  E.AttrIndex = -1;
  E.FCanvasFontAttrIndex = -1;
  Kinds = Par->InheritedFlags;
  if (!Par->NeedAttr()) return;
  Par->NeedCharPos();
  IgnoreSpans = Par->prop.Contains(paprIgnoreSPANStyles);

  // A paragraph without characters still needs a default height and width for its empty line.
  if (to_pos < 0) {
    EmptyParagraph();
    Par->_SetMinMaxWidth(0, 0);
    return;
  }
  from_pos = std::max(0, from_pos);
  Par->AGetBaseAndSpan(*Stack, from_pos);
  RunStart = from_pos;
  bool complete = false;
  // Stores the two widths on every way out of the loop, including the early return for the number.
  // The last word and line are counted only after a complete pass, as no break follows to close
  // them.
  struct TMinMaxOnExit {
    TParMeasure& M;
    bool& Complete;
    ~TMinMaxOnExit() {
      if (Complete) {
        M.MinWidth = std::max(M.MinWidth, M.Word);
        M.MaxWidth = std::max(M.MaxWidth, M.Line);
      }
      M.Par->_SetMinMaxWidth(M.MinWidth, M.MaxWidth);
    }
  } minMax{*this, complete};

  auto& positions = Par->CharPos;
  for (int32_t pos = from_pos; pos <= to_pos; ++pos) {
    // 1. Attributes.
    if (Par->HasAttr()) {
      uint32_t entry = Par->CharAttr[static_cast<size_t>(pos)];
      if (Syntax != nullptr) entry = Syntax->CharAttrOf(Par, entry);
      if (static_cast<int32_t>(entry & ZqCharAttrIndexMask) != E.AttrIndex) {
        // Must come before the new attributes are loaded, since the pending run is measured with
        // the engine's current font.
        MeasurePendingRun(pos);
        LoadAttributes(entry);
        FontDue = true;
      }
    } else if (E.AttrIndex != 0) {
      LoadAttributes(0);
      FontDue = true;
    }
    // 2. Only the width of the paragraph's number is asked for.
    if (pos == from_pos && MeasureNumberOnly()) return;
    // 3. Text object at the position, before its character.
    TZqTextObj* obj = Par->_CharObjectIndex.size() > static_cast<size_t>(pos) &&
                              Par->_CharObjectIndex[static_cast<size_t>(pos)] != 0
                          ? Par->GetObjectRef(pos)
                          : nullptr;
    if (obj != nullptr) {
      MeasurePendingRun(pos);
      obj->UpdateSpecialTextFlags(Kinds, true, false);
      // A closing object ends its attributes before its own character, while an opening one starts
      // them after it in step 9, so neither object's character is formatted by the span it
      // delimits.
      if (!obj->Mode().Contains(zqobjIsOpening) && !IgnoreSpans) Stack->Handle(obj);
      const TZqTextObjType type = obj->ObjType();
      if (type != zqobjMergeField &&
          (type == zqobjHyperlink || type == zqobjBookmark || type == zqobjSPANStyle ||
           obj->Style() != nullptr || !obj->StyleName().empty())) {
        // These objects can change the effective style, so the font for the object itself is taken
        // from the defaults merged with the stack.
        E.AttrIndex = -1;
        if (Stack->Used()) {
          TZqCharAttr def;
          ZqDefaultCharAttr(Data, def);
          TZqAttrCache::MergeCharAttr(def, Stack->ca, E.AttrProps);
        }
        FontDue = true;
      }
    }
    // 4 and 5. Font.
    if (FontDue) ApplyFont(pos);
    // 6. Character width. The character's record is stored once, with
    // its width (step 10): each record written is kept in the array's
    // table of values until the table fills.
    const char16_t ch = Par->CharItem[static_cast<size_t>(pos)];
    TZqCharPos cp = positions[static_cast<size_t>(pos)];
    int32_t width = 0;
    if (ch > 8) {
      width = MeasureCharacter(pos, ch, cp);
    } else if (TypeHeight > 0) {
      cp.Height = cp.BASE = ToWord(TypeHeight);
    }
    // 7. Text object size (the object's own measuring sees the record).
    int32_t objectWidth = 0;
    if (obj != nullptr) {
      positions.Set(static_cast<size_t>(pos), cp);
      int32_t height = 0;
      int32_t base = 0;
      objectWidth = MeasureObjectAt(pos, obj, height, base);
      // Read back because the object's measuring may have changed the stored record.
      cp = positions[static_cast<size_t>(pos)];
      cp.Height = ToWord(height);
      cp.BASE = ToWord(base);
      obj->UpdateSpecialTextFlags(Kinds, false, true);
    }
    // 8. Smallest and largest useful width.
    if (obj != nullptr) {
      // A line may break on either side of an object, so it ends the word before it and counts as
      // an unbreakable piece of its own.
      MinWidth = std::max({MinWidth, Word, objectWidth});
      Word = 0;
      Line += objectWidth;
      // Keeps the object's character out of the next run, which would overwrite the object's
      // width.
      if (pos + 1 - RunStart == 1) RunStart = pos + 1;
    } else if (ch == 10) {
      MinWidth = std::max(MinWidth, Word);
      MaxWidth = std::max(MaxWidth, Line);
      Word = Line = 0;
    } else if (ch > 32) {
      Word += width;
      Line += width;
    } else {
      // A blank ends the word but still fills the line. Words of 30 and 50 pixels with a blank of
      // 4 between them give a smallest width of 50 and a largest of 84.
      MinWidth = std::max(MinWidth, Word);
      Word = 0;
      Line += width;
    }
    // 9. An opening object opens its attributes after its character.
    if (obj != nullptr && obj->Mode().Contains(zqobjIsOpening) && !IgnoreSpans) {
      Stack->Handle(obj);
    }
    // 10. Stored width.
    uint16_t stored = 0;
    if (E.InputValue->InputValues.IsHidden) {
      stored = 0;
    } else if (obj != nullptr) {
      stored = ToWord(objectWidth);
    } else if (Spacing != 0) {
      const int32_t xres = E.FCurrentXPixelsPerInch;
      // Whole pixels are taken from the running sum and the rest is carried on, so rounding does
      // not add up. With 20 twips at 96 pixels per inch, three characters get 1, 2 and 1 extra
      // pixels, carrying 5, -5 and 0 twips: 4 pixels for 60 twips.
      Carry += Spacing;
      const int32_t extra = MulDiv(Carry, xres, 1440);
      stored = ToWord(width + extra);
      Carry -= MulDiv(extra, 1440, xres);
    } else {
      stored = ToWord(width);
    }
    cp.Width = stored;
    positions.Set(static_cast<size_t>(pos), cp);
    // 11. After an object the attributes are read again.
    if (obj != nullptr) {
      const int32_t styles =
          E.AttrProps.Has(ZqAT_CharStyleON) ? E.AttrProps.Value(ZqAT_CharStyleON) : 0;
      E.InputValue->InputValues.IsHidden = (obj->ObjType() == zqobjMergeField &&
                                            E.FCurrentHiddenAtttrFlags.Contains(zqInsertpoints)) ||
                                           ((styles & ZqStyleBit(afsHidden)) != 0 &&
                                            E.FCurrentHiddenAtttrFlags.Contains(zqHiddenText)) ||
                                           !(E.FCurrentHiddenAtttrFlags * Kinds).Empty();
      // Forces the next character to load its attributes again under the changed stack, even if
      // its index is the same.
      E.AttrIndex = -1;
    }
  }
  complete = true;
  // The last run has no following change to close it. It must be measured before the heights are
  // finished, because it still writes widths and heights.
  MeasurePendingRun(to_pos + 1);
  FinishHeights();
}

}  // namespace

void TZqRTFEnginePaint::InitializePar(TZqRTFDataBlock* RTFDataBlock, TParagraph* Par,
                                      int32_t from_pos, int32_t to_pos) {
  // Without a paragraph there is nothing to measure. The measuring state lives in a local object
  // for one call, while font keys and attribute indexes are kept in the engine.
  if (Par == nullptr) return;
  TParMeasure measure(*this, RTFDataBlock, Par);
  measure.Run(from_pos, to_pos);
}
