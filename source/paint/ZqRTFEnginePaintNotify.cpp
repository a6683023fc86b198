// The paint engine's reaction to document notifications, its repaint
// request, the refresh of animated images, the building of the paint-page
// list and the code page of keyboard input.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

// Connects document notifications to what the engine shows. BroadcastMsg receives each code, lets
// the base class and then the owner's handler act, and carries out its own reaction last:
// repainting, rebuilding pages, reformatting or answering a page measurement. Repaint goes the
// other way and sends zqnRepaint through the data to its engines, where BroadcastMsg paints with
// the canvas, size and modes remembered from the last screen paint. InitializePaintPages turns the
// formatted pages of FDisplayedText, extern pages and filler pages into _PaintPages, so the text
// has to be laid out before it runs. UpdateCodePage stands apart and derives _CodePage and
// _CharSet from the input language.
TZqPaintDesktopRoutine ZqPaintDesktopNow = nullptr;

namespace {

// getenv answers null when LANG is not set, and a std::string must not be built from null. The
// empty string then ends at the 1252 fallback of ZqLanguageToAnsiCodePage.
std::string PaintNotifyLangFromEnvironment() {
  const char* lang = std::getenv("LANG");
  return lang != nullptr ? std::string(lang) : std::string();
}

// Twips measured by a window size in pixels at a zoom, rounded.
int32_t PaintNotifyWindowTwips(int32_t pixels, long double zoom, int32_t pixelsPerInch) {
  // Written as a negated comparison so that a NaN zoom is refused along with zero and negative
  // ones.
  if (!(zoom > 0.0L) || pixelsPerInch <= 0) return 0;
  // At 96 pixels per inch, 960 pixels measure 14400 twips at zoom 1.0 and 7200 at zoom 2.0.
  const long double twips = std::nearbyint(pixels / zoom * 1440.0L / pixelsPerInch);
  // The clamp comes before the cast because converting an out-of-range floating value to int32_t
  // is undefined. Half the integer range leaves MeasurePage room to add margins to the result.
  constexpr long double lo = std::numeric_limits<int32_t>::min() / 2;
  constexpr long double hi = std::numeric_limits<int32_t>::max() / 2;
  return static_cast<int32_t>(std::clamp(twips, lo, hi));
}

}  // namespace

TZqInputLanguageProvider ZqInputLanguageProvider;

// Splits the locale name into lower-case parts, then decides by language alone except for Serbian
// and Chinese, where script or region picks the page. Case does not matter, and both "pt_BR" and
// "pt-BR" forms are understood.
int32_t ZqLanguageToAnsiCodePage(const std::string& language) {
  // "sr_RS.UTF-8@latin" gives language "sr", region "rs", modifier "latin".
  std::string lang;
  std::string region;
  std::string modifier;
  size_t i = 0;
  auto lower = [](char c) {
    // tolower and isalpha are undefined for negative values other than EOF, and plain char may be
    // signed, hence the casts to unsigned char throughout.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  while (i < language.size() && std::isalpha(static_cast<unsigned char>(language[i]))) {
    lang += lower(language[i++]);
  }
  // Only the part up to the next separator is taken: "zh-Hant-TW" gives region "hant", not "tw".
  // That is why script names are tested next to country codes further down.
  if (i < language.size() && (language[i] == '_' || language[i] == '-')) {
    ++i;
    while (i < language.size() && std::isalnum(static_cast<unsigned char>(language[i]))) {
      region += lower(language[i++]);
    }
  }
  // The modifier is searched from the start of the whole string, so it is found whether or not a
  // region or an encoding stands before it.
  if (const size_t at = language.find('@'); at != std::string::npos) {
    for (size_t k = at + 1; k < language.size(); ++k) modifier += lower(language[k]);
  }
  struct TLanguagePage {
    const char* lang;
    int32_t page;
  };
  // Entries are compared with the whole language part and not as prefixes, so a three-letter code
  // such as "sah" can stand beside two-letter ones. Languages that need region or modifier are
  // decided before this table is read.
  static constexpr TLanguagePage kPages[] = {
      {"cs", 1250}, {"pl", 1250},  {"hu", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250},
      {"ro", 1250}, {"sq", 1250},  {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251},
      {"bg", 1251}, {"mk", 1251},  {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251},
      {"ba", 1251}, {"sah", 1251}, {"tg", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254},
      {"uz", 1254}, {"he", 1255},  {"iw", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256},
      {"ur", 1256}, {"ps", 1256},  {"ug", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257},
      {"vi", 1258}, {"th", 874},   {"ja", 932},  {"ko", 949}};
  // Serbian is taken as Cyrillic unless Latin is named, either as in "sr_RS@latin" or as in
  // "sr-Latn-RS".
  if (lang == "sr") return modifier == "latin" || region == "latn" ? 1250 : 1251;
  if (lang == "zh") {
    // "zh_TW" answers 950; "zh_CN" and a bare "zh" answer 936.
    const bool traditional = region == "tw" || region == "hk" || region == "mo" || region == "hant";
    return traditional ? 950 : 936;
  }
  for (const TLanguagePage& entry : kPages) {
    if (lang == entry.lang) return entry.page;
  }
  // Reached by every language not listed, among them an empty name and the "C" locale.
  return 1252;
}

// ========================================================== notifications

void TZqRTFEnginePaint::BroadcastMsg(int32_t Code, TObject* param) {
  // The base class reacts first, so the code below and the owner's handler work on what it has
  // already updated.
  TZqRTFEngineEdit::BroadcastMsg(Code, param);
  // A new page size lays everything out again, whatever the editor says.
  if (Code == zqnPageSizeChanged) ReformatAll(false, false, nullptr);
  // More pages of the shown text were laid out: an editor takes its pages
  // anew with what it paints again; an engine without one does it here.
  if (Code == zqnLayoutRestStep && !_OnBroadcastMsg && param != nullptr &&
      param == static_cast<TObject*>(FDisplayedText)) {
    InitializePaintPages();
    ReorderPaintPages();
  }
  // The handler runs before the switch, and its outcome is not consulted: the engine's own
  // reaction to the code follows in any case.
  if (_OnBroadcastMsg) _OnBroadcastMsg(this, Code, param);
  switch (Code) {
    case zqnRepaint:
      // Without an earlier screen paint there is no canvas to repeat, and without an installed
      // routine nobody to paint, so the request is dropped.
      if (FLastScreenCanvas != nullptr && ZqPaintDesktopNow != nullptr) {
        // A copy is changed, which keeps zqClearDoubleBuffer out of the modes remembered for later
        // paints.
        TZqPaintDesktopModes modes = FLastPaintDesktopModes;
        modes.Include(zqClearDoubleBuffer);
        ZqPaintDesktopNow(this, FLastScreenCanvas, FLastScreenWidth, FLastScreenHeight, modes);
      }
      break;
    case zqnInitPaintPages:
      InitializePaintPages();
      break;
    case zqnReorderPaintPages:
      ReorderPaintPages();
      break;
    case zqnReformat:
      ReformatAll(false, false, nullptr);
      break;
    case zqnSelectBody:
      SetDisplayedText(Body());
      break;
    case zqnBlockDestroying:
      // Only the address is compared. Clearing the pointer keeps later paints from following it
      // into a block that is going away.
      if (param != nullptr && param == FDisplayedText) FDisplayedText = nullptr;
      break;
    case zqnMeasurePage: {
      // A missing parameter is ignored, but one of another class raises EInvalidCast.
      if (param == nullptr) break;
      auto* measure = dynamic_cast<TZqMeasurePageParam*>(param);
      if (measure == nullptr) throw EInvalidCast("Invalid class typecast");
      MeasurePage(*measure);
      break;
    }
    case zqnCursorBlockChanged:
      // Only marks the buffer as out of date; nothing is painted here.
      _DBufferIsValid = false;
      break;
    case zqnReformatInitialize:
      // Differs from zqnReformat in the first argument alone.
      ReformatAll(true, false, nullptr);
      break;
    default:
      break;
  }
}

void TZqRTFEnginePaint::MeasurePage(TZqMeasurePageParam& param) {
  // With either of these two zoom modes the measures stay as they came in, and only the handler at
  // the end can change them.
  if (FAutoZoom != zqAutoZoomWidth && FAutoZoom != zqAutoZoomFullPage) {
    TZqRTFDataCollectionBase* data = HasData() ? RTFData() : nullptr;
    const bool autoSizeWidth = _UseAutoSizeWidth && FEditBoxModes.Contains(zqemAutoSizeWidth);
    // Without data the incoming width stands in, so the auto-size branches then leave the width as
    // it is.
    const int32_t headerWidth = data != nullptr ? data->Header().PageWidth() : param.WidthTW;
    if (FDisplayOnlyOnePage) {
      // Other pages pass through unchanged to the handler.
      if (param.pagenr == FDisplayOnlyPage) {
        if (param.RTFpage != nullptr) param.RTFpage->FOnePageRTFEngine = this;
        const long double zoom = FDesktopCurrentZoom;
        if (FWindowWidth > 0 && FEditBoxModes.Contains(zqemLimitTextWidth)) {
          // The window limits the text, not the paper, so the margins are added. With 960 pixels
          // at zoom 1.0 and 96 pixels per inch, and margins of 1440 twips on both sides, the page
          // becomes 14400 + 2880 = 17280 twips wide.
          param.WidthTW = autoSizeWidth
                              ? headerWidth
                              : PaintNotifyWindowTwips(FWindowWidth, zoom, ScreenPixelsPerInch) +
                                    param.marginleft + param.marginright;
        }
        if (FWindowHeight > 0 && FEditBoxModes.Contains(zqemLimitTextHeight)) {
          param.HeightTW = PaintNotifyWindowTwips(FWindowHeight, zoom, ScreenPixelsPerInch) +
                           param.margintop + param.marginbottom;
        }
        // Set for the shown page even if neither limit applied.
        param.changed = true;
        param.InternalChanged = true;
      }
    } else if (FEditBoxModes.Contains(zqemLimitTextWidth) && FWindowWidth > 0) {
      if (autoSizeWidth) {
        param.WidthTW = headerWidth;
      } else {
        // FZooming is a percentage, FDesktopCurrentZoom a factor; the division brings both to the
        // same scale.
        const long double z = FAutoZoom == zqAutoZoomOff ? FZooming / 100.0L : FDesktopCurrentZoom;
        // At zoom 1.0 and 96 pixels per inch, 800 pixels give 12000 - 14 = 11986 twips, while 20
        // pixels would give 286 and are raised to 566.
        param.WidthTW =
            std::max(PaintNotifyWindowTwips(FWindowWidth, z, ScreenPixelsPerInch) - 14, 566);
      }
      // The text gets the full page width here, unlike in the one-page branch, which keeps the
      // margins.
      param.marginleft = 0;
      param.margintop = 0;
      param.marginright = 0;
      param.marginbottom = 0;
      param.changed = true;
      param.InternalChanged = true;
    }
  }
  // Called last and for every page, so the application sees the computed measures and has the
  // final word.
  if (FOnMeasureTextPage) FOnMeasureTextPage(this, &param);
}

void TZqRTFEnginePaint::Repaint() {
  // A repaint asked for while one is being broadcast is dropped, not queued; otherwise an engine
  // reacting with Repaint would recurse.
  if (FInRepaint) return;
  FInRepaint = true;
  // The destructor resets the flag even when an engine throws. A flag left set would block every
  // later repaint.
  struct TGuard {
    bool& flag;
    ~TGuard() { flag = false; }
  } guard{FInRepaint};
  if (HasData()) RTFData()->BroadcastToEngines(zqnRepaint);
}

bool TZqRTFEnginePaint::RefreshAniImages(TCanvas* toCanvas, int32_t x, int32_t Y) {
  if (toCanvas != nullptr) return TZqRTFEngineEdit::RefreshAniImages(toCanvas, x, Y);
  // With no canvas given, images can only be refreshed in the engine's own double buffer. False
  // means that nothing was drawn.
  if (!FViewOptions.Contains(zqUseOwnDoubleBuffer) || !dbuffer) return false;
  // The buffer is drawn at its origin, so x and Y have no effect on this path. A repaint follows
  // only if an image actually changed.
  const bool repainted = TZqRTFEngineEdit::RefreshAniImages(&dbuffer->Canvas(), 0, 0);
  if (repainted) Repaint();
  return repainted;
}

// ============================================================ paint pages

int32_t TZqRTFEnginePaint::InitializePaintPages() {
  // FOnInitPage is called in the middle of the build; a handler that comes back here gets 0 and
  // leaves the half-built list alone.
  if (FInInitializePages) return 0;
  FInInitializePages = true;
  struct TGuard {
    bool& flag;
    ~TGuard() { flag = false; }
  } guard{FInInitializePages};

  TZqRTFDataCollectionBase* data = HasData() ? RTFData() : nullptr;
  // The displayed text is checked against the current data before its page list is read, because
  // the pointer alone does not tell whether the block still belongs there.
  if (FDisplayedText != nullptr && (data == nullptr || !data->Verify(FDisplayedText))) {
    FDisplayedText = nullptr;
  }
  FPaintPagesHeight = 0;
  FTextHeight = 0;
  FTextWidth = 0;
  PageOverflow = false;
  ClearPaintPages();
  std::vector<std::unique_ptr<TZqRTFExternPageRef>>& refs = ExternPageRefs();
  // The marks belong to one build only; left over from the last one, they would keep those
  // references out of the new list.
  for (const auto& ref : refs) ref->used = false;

  const int32_t n = FDisplayedText != nullptr ? FDisplayedText->PageList().Count() : 0;
  int32_t k = 0;
  if (FSinglePageMode) {
    // FLastSetPageNumber counts from 0 and is corrected in place: with 3 pages, a stored 7 becomes
    // 2. With no pages, both it and k end at 0.
    k = FLastSetPageNumber;
    if (k > n - 1) {
      k = n - 1;
      FLastSetPageNumber = std::max(k, 0);
    }
    k = std::max(k, 0);
  } else if (FDisplayOnlyOnePage) {
    // FDisplayOnlyPage counts from 1, so page 2 gives k = 1. A number beyond the last page gives k
    // = n, which stands for no formatted page.
    k = FDisplayOnlyPage > n ? n : std::max(FDisplayOnlyPage - 1, 0);
  }
  _PaintPages.reserve(static_cast<size_t>(n) + 10);
  TObject* sender = dynamic_cast<TObject*>(OwnerControl());
  const int32_t spi = ScreenPixelsPerInch;
  // An application that hands out an extern page for every page asked
  // would never end the list; this many pages are more than any list holds.
  const int64_t pageLimit = int64_t{n} + static_cast<int64_t>(refs.size()) +
                            std::max(PageMinCount, 0) + std::max(PageMultiplicator, 0) + 1024;
  // c counts the columns of a row, i the entries made so far, and k the text pages consumed. An
  // extern page raises i but not k: placed before the first text page it is entry 0, and the text
  // page follows as entry 1 with k still 0.
  int32_t c = 1;
  int32_t i = 0;
  int32_t y = 0;
  while (i < pageLimit) {
    int32_t width = 0;
    int32_t height = 0;
    int32_t ml = 0;
    int32_t mt = 0;
    int32_t mr = 0;
    int32_t mb = 0;
    // Filler and extern pages past the text have no formatted page and take their measures from
    // the document header.
    TZqVirtPage* formatted = k >= 0 && k < n ? FDisplayedText->PageList().Get(k) : nullptr;
    if (formatted != nullptr) {
      width = formatted->FPageWidth;
      height = formatted->FPageHeight;
      ml = formatted->FPageMarginLeft;
      mt = formatted->FPageMarginTop;
      mr = formatted->FPageMarginRight;
      mb = formatted->FPageMarginBottom;
    } else if (data != nullptr) {
      const TTextHeader& header = data->Header();
      width = header.PageWidth();
      height = header.PageHeight();
      ml = header.LeftMargin();
      mt = header.TopMargin();
      mr = header.RightMargin();
      mb = header.BottomMargin();
    }

    // The reference placed here: the first unused match in list order; a
    // match for all pages is kept only until another matches.
    TZqRTFExternPageRef* matched = nullptr;
    for (const auto& ref : refs) {
      if (ref->used) continue;
      bool match = false;
      // An extern page is inserted between text pages, whereas a watermark lies on one, so equal
      // modes are tested differently. With 3 text pages, zqLastPage matches an extern page at k =
      // 3, after all of them, and a watermark at k = 2.
      if (ref->ExternPageRef != nullptr) {
        switch (ref->mode) {
          case zqFirstPage:
            match = k == 0;
            break;
          case zqLastPage:
            match = k == n;
            break;
          case zqAsPageX:
            match = i == ref->PageNrX;
            break;
          case zqBeforeRTFPageX:
            match = k == ref->PageNrX;
            break;
          case zqAfterRTFPageX:
            match = k == ref->PageNrX - 1;
            break;
          default:
            break;
        }
      } else if (ref->WatermarkRef != nullptr) {
        switch (ref->mode) {
          case zqFirstPage:
            match = k == 0;
            break;
          case zqLastPage:
            match = k == n - 1;
            break;
          case zqAsPageX:
            match = k == ref->PageNrX;
            break;
          case zqBeforeRTFPageX:
            match = k == ref->PageNrX - 1;
            break;
          case zqAfterRTFPageX:
            match = k == ref->PageNrX + 1;
            break;
          case zqAllRTFPages:
            match = true;
            break;
          default:
            break;
        }
      }
      if (!match) continue;
      matched = ref.get();
      // Left unmarked so that it can match again on later pages; the search goes on for a more
      // specific reference.
      if (ref->mode == zqAllRTFPages) continue;
      // An extern page does not advance k, so without the mark the same reference would match
      // again on the next round.
      ref->used = true;
      break;
    }
    TObject* extern_ = nullptr;
    TObject* watermark = nullptr;
    if (matched != nullptr) {
      extern_ = matched->ExternPageRef;
      watermark = matched->WatermarkRef;
      // Width brings its horizontal margins along and height its vertical ones; a size of 0 keeps
      // both from the page below.
      if (matched->PageWidth > 0) {
        width = matched->PageWidth;
        ml = matched->MarginLeft;
        mr = matched->MarginRight;
      }
      if (matched->PageHeight > 0) {
        height = matched->PageHeight;
        mt = matched->MarginTop;
        mb = matched->MarginBottom;
      }
    }
    TColor color = FPaperColor;
    if (FOnInitPage) {
      FOnInitPage(sender, this, i, k, extern_, watermark, color, width, height, ml, mt, mr, mb);
    }
    // Asked after the handler, which may have put in another object. What still equals the
    // reference's own object must not be freed by the page; anything else becomes the page's to
    // free.
    const bool borrowedExtern =
        extern_ != nullptr && matched != nullptr && extern_ == matched->ExternPageRef;
    const bool borrowedWatermark =
        watermark != nullptr && matched != nullptr && watermark == matched->WatermarkRef;

    bool add = true;
    if (PageMaxCount > 0 && k >= PageMaxCount) {
      PageOverflow = true;
      add = false;
    } else {
      // Beyond the text, pages are added up to PageMinCount or to a multiple of PageMultiplicator.
      // With 5 text pages and a multiplicator of 4, k = 5, 6 and 7 add fillers and k = 8 ends the
      // list.
      add = k < n || extern_ != nullptr || (PageMinCount > 0 && k < PageMinCount) ||
            (PageMultiplicator > 1 && k % PageMultiplicator != 0);
    }
    if (!add) {
      // Objects the application handed out for a page that is not made
      // would belong to nobody.
      if (!borrowedExtern) delete extern_;
      if (!borrowedWatermark) delete watermark;
      break;
    }

    TZqRTFEnginePaintPages page;
    page.Color = color;
    page.ExternPageRef = extern_;
    page.WatermarkRef = watermark;
    page.DontFreeExternPageRef = borrowedExtern;
    page.DontFreeWatermarkRef = borrowedWatermark;
    if (extern_ == nullptr) {
      ++k;
      // k has already been raised, so it is now the page number counted from 1. Filler pages get
      // no RTFPageNr here.
      if (n >= k) {
        TZqVirtPage* shown = FDisplayedText->PageList().Get(k - 1);
        page.RTFPageNr = k;
        if (shown != nullptr) {
          const int32_t yres = shown->FYPixelsPerInch;
          const int32_t xres = shown->FXPixelsPerInch;
          // Layout positions are in the page's own resolution and are converted to screen pixels:
          // 3000 at 600 per inch becomes 480 at 96. Less a top margin of 1440 twips, which is 96
          // pixels, LastPrintedYPos is 384.
          page.RTFTextHeight = yres > 0 ? MulDiv(shown->FLastPrintedYPos, spi, yres) : 0;
          page.LastPrintedYPos = page.RTFTextHeight - MulDiv(mt, spi, 1440);
          // These two totals stay in layout resolution, unlike the page fields, which are in
          // screen pixels.
          FTextHeight += shown->FLastPrintedYPos - MulDiv(mt, yres, 1440);
          FTextWidth = std::max(FTextWidth, shown->FLastPrintedXPos - MulDiv(ml, xres, 1440));
        }
      }
    }
    // Twips become screen pixels, 12240 at 96 per inch giving 816; WidthTw and HeightTw keep the
    // exact values.
    page.Width = MulDiv(width, spi, 1440);
    page.Height = MulDiv(height, spi, 1440);
    page.MarginLeft = MulDiv(ml, spi, 1440);
    page.MarginTop = MulDiv(mt, spi, 1440);
    page.MarginRight = MulDiv(mr, spi, 1440);
    page.MarginBottom = MulDiv(mb, spi, 1440);
    page.WidthTw = width;
    page.HeightTw = height;
    page.Left = 0;
    page.Right = page.Width;
    // Pages are first stacked in one column, each starting where the last one ended.
    page.Top = y;
    y += page.Height;
    FPaintPagesHeight += page.Height;
    page.Bottom = y;
    _PaintPages.push_back(page);

    ++c;
    ++i;
    if (FDisplayOnlyOnePage) break;
    // A full row ends the list in single page mode; otherwise only the column count starts again.
    if (c > FPageColumns) {
      if (FSinglePageMode) break;
      c = 1;
    }
  }
  // The new list is placed on the desk at once.
  ReorderPaintPages();
  return i;
}

// ============================================================== code page

int32_t TZqRTFEnginePaint::UpdateCodePage() {
  // The forced charset wins, and the input language is not even asked for.
  if (_ForcedArabicCharset && _RTLSupport()) {
    _CodePage = 1256;
    _CharSet = 178;
    return _CodePage;
  }
  const std::string language =
      ZqInputLanguageProvider ? ZqInputLanguageProvider() : PaintNotifyLangFromEnvironment();
  const int32_t codePage = ZqLanguageToAnsiCodePage(language);
  // The charset is derived again only when the page changes. If no charset is known for the page,
  // the negative answer is replaced by 1.
  if (codePage != _CodePage) {
    _CodePage = codePage;
    const int32_t charset = CodePageToCharset(codePage);
    _CharSet = charset < 0 ? 1 : charset;
  }
  return _CodePage;
}
