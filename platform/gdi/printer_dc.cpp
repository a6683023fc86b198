/*
 * Draws device context output through cairo into a temporary PDF or PostScript file and hands that
 * file to the printer service. StartDoc makes the file and its surface, StartPage a cairo context,
 * EndPage emits the page, and EndDoc finishes the file, submits it and removes it. Drawing methods
 * get their context from Ready, which answers null outside a page and renews scale and clip when
 * they are stale. The page cannot be read back, so raster operations that depend on it are
 * replaced by plain copies or left out.
 */
#include "platform/gdi/printer_dc.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/gdi/dc_cairo_pen.h"
#include "platform/gdi/dc_cairo_util.h"
#include "platform/gdi/dc_raster_ops.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/reference_dc.h"
#include "platform/rtl/utf.h"

namespace {

// Largest glyph size drawn, in device pixels per em.
constexpr double kMaxGlyphScale = 32767;

// The colour a pen or brush prints with under a binary raster operation:
// operations that do not read the page are exact (R2_NOTCOPYPEN,
// R2_BLACK, ...); those that combine the pen with the page print the pen
// as a copy; those on the page alone (R2_NOT, R2_NOP) print nothing.
bool PenOnPaper(int rop2, COLORREF color, COLORREF& out) {
  // The code less one is a truth table of four bits, indexed by 2 * pen + page. R2_COPYPEN is 13,
  // so t is 1100 in binary: set exactly where the pen bit is set.
  const int t = rop2 - 1;
  if (t < 0 || t > 15) {
    out = color;
    return true;
  }
  // An operand matters when flipping it alone changes the table. R2_NOT gives t = 0101: flipping
  // the page changes the result and flipping the pen does not, so the function answers false.
  const bool readsPage = ((t & 1) != ((t >> 1) & 1)) || (((t >> 2) & 1) != ((t >> 3) & 1));
  const bool readsPen = ((t & 1) != ((t >> 2) & 1)) || (((t >> 1) & 1) != ((t >> 3) & 1));
  if (!readsPage) {
    // The page goes in as 0, since the result does not depend on it.
    out = PixelToColorRef(ApplyRop2(rop2, ColorRefToPixel(color), 0));
    return true;
  }
  out = color;
  return readsPen;
}

// A copy of part of an image surface as ARGB; monochrome pictures take
// the text colour for black and the background colour for white.
cairo_surface_t* CopyPart(cairo_surface_t* source, const RECT& part, bool monochrome, COLORREF fore,
                          COLORREF back) {
  // The caller owns the returned surface. The part must lie inside the source, because rows are
  // read straight from its memory; DeviceStretchBlt clips its rectangle first for this reason.
  const int w = part.right - part.left, h = part.bottom - part.top;
  // Cairo requires a flush before pixels are accessed directly, and mark_dirty after they are
  // written.
  cairo_surface_flush(source);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(out);
  const bool alpha = cairo_image_surface_get_format(source) == CAIRO_FORMAT_ARGB32;
  const uint32_t f = ColorRefToPixel(fore), b = ColorRefToPixel(back);
  for (int y = 0; y < h; ++y) {
    const uint32_t* from = CairoImageRow(source, part.top + y) + part.left;
    uint32_t* to = CairoImageRow(out, y);
    for (int x = 0; x < w; ++x) {
      if (monochrome) {
        to[x] = (from[x] & 0x00FFFFFF) != 0 ? b : f;
      } else {
        // The top byte of an RGB24 pixel is undefined in cairo, so it is set to opaque when copied
        // into ARGB.
        to[x] = alpha ? from[x] : (from[x] | 0xFF000000u);
      }
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

// The paper as laid on the page: sizes and margins swapped in landscape
// (the top margin becomes the left one).
struct TLaidPaper {
  int32_t Width, Length, Left, Top, Right, Bottom;  // 0.01 mm
};

TLaidPaper Lay(const TPaperInfo& paper, const DEVMODEW& mode) {
  // The orientation counts only when dmFields says that it is set; otherwise the paper stays as
  // the printer lists it.
  if ((mode.dmFields & DM_ORIENTATION) && mode.dmOrientation == DMORIENT_LANDSCAPE) {
    return {paper.Length, paper.Width, paper.Top, paper.Left, paper.Bottom, paper.Right};
  }
  return {paper.Width, paper.Length, paper.Left, paper.Top, paper.Right, paper.Bottom};
}

int32_t Dots(int32_t hundredthsMm, int dpi) {
  // An inch is 2540 hundredths of a millimetre. A width of 21000 at 600 dpi is 4960.6, rounded to
  // 4961 dots.
  return static_cast<int32_t>(std::lround(hundredthsMm * static_cast<double>(dpi) / 2540.0));
}

// Answers null for a null handle and for a context of another kind, which the functions at the end
// of the file turn into their error results.
TPrinterDC* AsPrinter(HDC dc) { return dynamic_cast<TPrinterDC*>(dc); }

bool FindPrinter(const char16_t* device, const DEVMODEW* mode, TPrinterCapabilities& caps,
                 DEVMODEW& merged, UnicodeString& name) {
  TPrinterService* service = PrinterService();
  if (service == nullptr || device == nullptr) return false;
  name = device;
  // A printer without papers is refused as well, since page size and resolution figures are
  // derived from a paper.
  if (!service->Capabilities(name, caps) || caps.Papers.empty()) return false;
  merged = MergeDeviceMode(DefaultDeviceMode(name, caps), mode);
  return true;
}

}  // namespace

// Kept from one glyph run to the next, so that the vector's storage is reused instead of allocated
// for each run.
struct TPrinterDC::TGlyphBuffer {
  std::vector<cairo_glyph_t> Glyphs;
};

TDeviceCaps PrinterDeviceCaps(const TPrinterCapabilities& caps, const DEVMODEW& mode,
                              TPaperInfo* paperOut) {
  TPaperInfo paper;
  ResolvePaper(caps, mode, paper);
  const TLaidPaper laid = Lay(paper, mode);
  TDeviceCaps out;
  out.Technology = DT_RASPRINTER;
  // At least 1, because Ready divides by the resolution.
  out.LogPixelsX = std::max(1, caps.DpiX);
  out.LogPixelsY = std::max(1, caps.DpiY);
  out.BitsPixel = 24;
  out.PhysicalWidth = Dots(laid.Width, out.LogPixelsX);
  out.PhysicalHeight = Dots(laid.Length, out.LogPixelsY);
  out.PhysicalOffsetX = Dots(laid.Left, out.LogPixelsX);
  out.PhysicalOffsetY = Dots(laid.Top, out.LogPixelsY);
  // The printable width is the sheet less both margins. At 600 dpi a sheet of 4961 dots with
  // margins of 5 mm, 118 dots each, leaves 4725. Margins wider than the sheet still leave one dot.
  out.HorzRes =
      std::max(1, out.PhysicalWidth - out.PhysicalOffsetX - Dots(laid.Right, out.LogPixelsX));
  out.VertRes =
      std::max(1, out.PhysicalHeight - out.PhysicalOffsetY - Dots(laid.Bottom, out.LogPixelsY));
  if (paperOut) *paperOut = paper;
  return out;
}

TPrinterDC::TPrinterDC(UnicodeString device, const TPrinterCapabilities& caps, const DEVMODEW& mode)
    : TDeviceContext(PrinterDeviceCaps(caps, mode)),
      FDevice(std::move(device)),
      FCapabilities(caps),
      FMode(mode),
      FGlyphBuffer(std::make_unique<TGlyphBuffer>()) {
  // The base class was given its figures before FPaper existed, so the paper is resolved again
  // here for the page size in points.
  ResolvePaper(FCapabilities, FMode, FPaper);
  FFontOptions = cairo_font_options_create();
  // Hinting fits glyphs to a pixel grid. The output is a scalable file, so shapes and advances are
  // left unhinted.
  cairo_font_options_set_hint_style(FFontOptions, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(FFontOptions, CAIRO_HINT_METRICS_OFF);
}

TPrinterDC::~TPrinterDC() {
  // A document that was never ended is dropped: its file is removed and nothing is submitted.
  if (Printing()) AbortDoc();
  cairo_font_options_destroy(FFontOptions);
}

void TPrinterDC::ApplyMode(const DEVMODEW& mode) {
  FMode = mode;
  // Caps and FPaper are renewed together from the new mode, since the page size in points is
  // computed from FPaper and FMode while drawing uses the caps. DeviceChanged comes last, when all
  // three agree.
  MutableCaps() = PrinterDeviceCaps(FCapabilities, FMode, &FPaper);
  DeviceChanged();
}

// The size of the whole sheet, not of the printable area: 21000 becomes 595.28 points. The margins
// enter later, as the translation in Ready.
double TPrinterDC::PageWidthPoints() const { return Lay(FPaper, FMode).Width * 72.0 / 2540.0; }

double TPrinterDC::PageHeightPoints() const { return Lay(FPaper, FMode).Length * 72.0 / 2540.0; }

bool TPrinterDC::Reset(const DEVMODEW& mode) {
  // The open page already has its size. Before or between pages the change is accepted, and the
  // next StartPage applies it to the surface.
  if (FInPage) return false;
  ApplyMode(MergeDeviceMode(FMode, &mode));
  return true;
}

// --- reset of a blank page ---
bool TPrinterDC::ResetBlankPage(const DEVMODEW& mode) {
  // Cairo allows a new page size only before anything is drawn on the page, so this works until
  // the first call of Ready on it.
  if (!FInPage || FPageDrawn) return false;
  ApplyMode(MergeDeviceMode(FMode, &mode));
  const double w = PageWidthPoints(), h = PageHeightPoints();
  if (FCapabilities.TakesPdf) {
    cairo_pdf_surface_set_size(FSurface, w, h);
  } else {
    cairo_ps_surface_set_size(FSurface, w, h);
  }
  // The complement can never equal the current generation, so the next Ready is forced to set up
  // scale, margins and clip for the new mode.
  FAppliedClip = ~ClipGeneration();
  return true;
}
// --- end reset of a blank page ---

int TPrinterDC::StartDoc(const DOCINFOW* info) {
  if (Printing()) return SP_ERROR;
  FError.clear();
  FTitle = info && info->lpszDocName ? UnicodeString(info->lpszDocName) : UnicodeString();
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) folder = "/tmp";
  std::string path = (folder / "zq-print-XXXXXX").string();
  // mkstemp creates the file and writes the chosen name into path. The descriptor is closed at
  // once, because cairo opens the file by its name.
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    FError = "The print file could not be made";
    return SP_ERROR;
  }
  close(fd);
  // Set only once the file exists, so that Discard removes nothing this document did not make.
  FPath = path;
  const double w = PageWidthPoints(), h = PageHeightPoints();
  FSurface = FCapabilities.TakesPdf ? cairo_pdf_surface_create(FPath.c_str(), w, h)
                                    : cairo_ps_surface_create(FPath.c_str(), w, h);
  // On failure cairo returns a surface in an error state, not null, so the status has to be asked.
  // Discard then frees it and removes the file.
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    FError = cairo_status_to_string(cairo_surface_status(FSurface));
    Discard();
    return SP_ERROR;
  }
  if (FCapabilities.TakesPdf) {
    const std::string title = Utf8Encode(FTitle);
    cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  }
  FPages = 0;
  FFailed = false;
  return 1;
}

int TPrinterDC::StartPage() {
  if (!Printing() || FInPage) return SP_ERROR;
  const double w = PageWidthPoints(), h = PageHeightPoints();
  if (FCapabilities.TakesPdf) {
    // Set for each page, before any drawing, so that a Reset between two pages can change the
    // paper within one document.
    cairo_pdf_surface_set_size(FSurface, w, h);
  } else {
    cairo_ps_surface_set_size(FSurface, w, h);
  }
  FCr = cairo_create(FSurface);
  FAppliedClip = ~ClipGeneration();
  FInPage = true;
  FPageDrawn = false;  // reset of a blank page
  return 1;
}

int TPrinterDC::EndPage() {
  if (!FInPage) return SP_ERROR;
  cairo_show_page(FCr);
  // A failure is only remembered here: the call still answers 1 and the page is counted, but
  // EndDoc will refuse to submit the document.
  if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) FFailed = true;
  cairo_destroy(FCr);
  FCr = nullptr;
  FInPage = false;
  ++FPages;
  return 1;
}

void TPrinterDC::Discard() {
  // The context goes before its surface, and the surface is finished before the file is removed.
  // Every handle is cleared, so a second call does nothing.
  if (FCr) cairo_destroy(FCr);
  FCr = nullptr;
  FInPage = false;
  if (FSurface) {
    cairo_surface_finish(FSurface);
    cairo_surface_destroy(FSurface);
  }
  FSurface = nullptr;
  if (!FPath.empty()) std::remove(FPath.c_str());
  FPath.clear();
}

int TPrinterDC::EndDoc() {
  if (!Printing()) return SP_ERROR;
  // A page left open is ended for the caller and counts as printed.
  if (FInPage) EndPage();
  // Finishing writes the rest of the file, so it must come before the status is read and before
  // the service is given the path.
  cairo_surface_finish(FSurface);
  const cairo_status_t status = cairo_surface_status(FSurface);
  if (status != CAIRO_STATUS_SUCCESS || FFailed) {
    FError = status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status)
                                            : "A page could not be drawn";
    Discard();
    return SP_ERROR;
  }
  TJobRequest job;
  job.Title = FTitle;
  job.Mode = FMode;
  job.Format = FCapabilities.TakesPdf ? "application/pdf" : "application/postscript";
  job.Pages = FPages;
  TPrinterService* service = PrinterService();
  bool taken = false;
  if (service == nullptr) {
    FError = "No printer service is installed";
  } else {
    taken = service->Submit(FDevice, job, FPath, FError);
  }
  // Removes the file as soon as Submit returns, whether or not the job was taken, so the service
  // must be done with the path by then.
  Discard();
  return taken ? 1 : SP_ERROR;
}

int TPrinterDC::AbortDoc() {
  if (!Printing()) return SP_ERROR;
  Discard();
  return 1;
}

cairo_t* TPrinterDC::Ready() {
  // Drawing between pages or outside a document is silently dropped, as every caller returns on
  // null.
  if (!FInPage) return nullptr;
  // Set for any request to draw, even if the caller then paints nothing; from here on
  // ResetBlankPage refuses the page.
  FPageDrawn = true;  // reset of a blank page
  if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) {
    // An impossible operation leaves the context unusable; the page goes
    // on with a fresh one.
    cairo_destroy(FCr);
    FCr = cairo_create(FSurface);
    FAppliedClip = ~ClipGeneration();
  }
  // Scale and clip stay on the context between calls and are rebuilt only when the clip generation
  // changes. A method that alters either one must therefore save and restore the context.
  if (FAppliedClip != ClipGeneration()) {
    const TDeviceCaps& caps = Caps();
    cairo_identity_matrix(FCr);
    // Makes one unit a device dot: cairo's page unit is 1/72 inch, so at 600 dpi a dot is 0.12.
    // The translation then puts (0, 0) at the corner of the printable area; an offset of 118 dots
    // lands 14.16 points in.
    cairo_scale(FCr, 72.0 / caps.LogPixelsX, 72.0 / caps.LogPixelsY);
    cairo_translate(FCr, caps.PhysicalOffsetX, caps.PhysicalOffsetY);
    // Clipping in cairo only ever narrows, so the old clip is reset before the new one is set.
    // This follows the matrix because the rectangles are in device dots.
    cairo_reset_clip(FCr);
    cairo_new_path(FCr);
    // No region means no clipping, while an empty region must shut out everything; the zero-sized
    // rectangle below stands for the latter.
    if (const TRegionData* clip = DeviceClip()) {
      for (const RECT& r : clip->Rects()) {
        cairo_rectangle(FCr, r.left, r.top, r.right - r.left, r.bottom - r.top);
      }
      if (clip->IsEmpty()) cairo_rectangle(FCr, 0, 0, 0, 0);
      cairo_clip(FCr);
    }
    FAppliedClip = ClipGeneration();
  }
  // Drops any path left behind by a caller that returned early, which would otherwise be painted
  // with the next figure.
  cairo_new_path(FCr);
  return FCr;
}

// Sets the colour or tile that following fills use. False means that nothing should be painted: a
// null brush, a pattern brush without an image, or an operation that ignores the pen. The raster
// operation changes solid and hatch colours only; patterns are always copied.
bool TPrinterDC::SetBrushSource(cairo_t* cr, const TGdiBrush& brush, int rop2) {
  const TDCState& s = State();
  cairo_surface_t* tile = nullptr;
  switch (brush.Style()) {
    case BS_SOLID: {
      COLORREF color;
      if (!PenOnPaper(rop2, brush.Color(), color)) return false;
      CairoSetColor(cr, color);
      return true;
    }
    case BS_HATCHED: {
      tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
      cairo_surface_flush(tile);
      COLORREF color;
      if (!PenOnPaper(rop2, brush.Color(), color)) return false;
      const uint32_t f = ColorRefToPixel(color);
      // The gaps of a hatch are transparent unless the background mode is OPAQUE.
      const uint32_t b = s.BkMode == OPAQUE ? ColorRefToPixel(s.BkColor) : 0;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
          CairoImageRow(tile, y)[x] = HatchTileBit(brush.Hatch(), x, y) ? f : b;
      }
      cairo_surface_mark_dirty(tile);
      break;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
      cairo_surface_t* pattern = brush.PatternSurface();
      if (!pattern) return false;
      const RECT all{0, 0, cairo_image_surface_get_width(pattern),
                     cairo_image_surface_get_height(pattern)};
      // A monochrome pattern takes the text and background colours in force at the time of
      // drawing, so the tile is made anew for each use.
      tile = CopyPart(pattern, all, brush.IsMonochromePattern(), s.TextColor, s.BkColor);
      break;
    }
    default:
      return false;
  }
  CairoSetBrushTile(cr, tile, s.BrushOrg);
  cairo_surface_destroy(tile);
  return true;
}

void TPrinterDC::DeviceFillPath(const TPathData& path, int fillMode, const TGdiBrush& brush) {
  const int rop2 = State().Rop2;
  // Leaves before Ready, so that the page still counts as blank.
  if (rop2 == R2_NOP) return;
  cairo_t* cr = Ready();
  if (cr == nullptr || !SetBrushSource(cr, brush, rop2)) return;
  CairoAddPath(cr, path, 0.5, 0.5);
  cairo_set_fill_rule(cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
}

void TPrinterDC::DeviceStrokePath(const TPathData& path, const TGdiPen& pen,
                                  const TAffine& penMatrix) {
  const int rop2 = State().Rop2;
  if (rop2 == R2_NOP || pen.IsNull()) return;
  cairo_t* cr = Ready();
  if (cr == nullptr) return;
  COLORREF color;
  if (!PenOnPaper(rop2, pen.Color(), color)) return;
  if (pen.BrushStyle() == BS_HATCHED) {
    // The answer needs no check: the same operation and colour have just passed PenOnPaper.
    SetBrushSource(cr, TGdiBrush(BS_HATCHED, pen.Color(), pen.Hatch()), rop2);
  } else {
    CairoSetColor(cr, color);
  }
  // Added before the pen matrix is applied. Cairo fixes path points when they are added, so the
  // later transform shapes only the pen and leaves the outline where it is.
  CairoAddPath(cr, path, 0.5, 0.5);
  cairo_save(cr);
  // Dash lengths of thin pens are screen pixels, scaled to the printer's
  // resolution so that dashes look the same on paper as on the screen.
  double unit = Caps().LogPixelsX / 96.0;
  if (pen.IsCosmetic()) {
    // One unit of the page matrix is one device dot. The pen matrix is not applied here, so the
    // line stays that thin under any transform.
    cairo_set_line_width(cr, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  } else {
    const cairo_matrix_t m = CairoMatrixOf(penMatrix);
    cairo_transform(cr, &m);
    SetCairoPenShape(cr, pen, State().MiterLimit);
    // Lengths of a user style are already in the pen's own units. The built-in ones grow with the
    // pen: at width 9 the unit is 3, so a length of 6 becomes 18.
    unit = pen.LineStyle() == PS_USERSTYLE ? 1.0 : std::max(1.0, pen.Width() / 3.0);
  }
  const TDashes dashes = DashesOf(pen);
  const DWORD* lengths = dashes.Lengths;
  // Limited to the size of the array below; further lengths are ignored.
  const size_t count = std::min<size_t>(dashes.Count, 16);
  if (count > 0) {
    std::array<double, 16> scaled{};
    for (size_t i = 0; i < count; ++i) scaled[i] = lengths[i] * unit;
    cairo_set_dash(cr, scaled.data(), static_cast<int>(count), 0);
  }
  cairo_stroke(cr);
  // Takes the pen matrix and the dashes off again; Ready would not, as the clip generation has not
  // changed.
  cairo_restore(cr);
}

void TPrinterDC::DeviceFillRect(const RECT& rect, const TGdiBrush& brush) {
  cairo_t* cr = Ready();
  // Always a plain copy: the context's binary raster operation is not applied to rectangle fills.
  if (cr == nullptr || !SetBrushSource(cr, brush, R2_COPYPEN)) return;
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_fill(cr);
}

void TPrinterDC::DevicePatBlt(const RECT& rect, DWORD rop) {
  const uint8_t table = RopTable(rop);
  // The table holds the result for every combination of pattern, source and page bits. All zeros
  // is black and all ones white whatever the operands, so neither needs the current brush.
  if (table == 0x00 || table == 0xFF) {
    DeviceFillRect(rect, TGdiBrush(BS_SOLID, table ? RGB(255, 255, 255) : 0, 0));
    return;
  }
  // Without the pattern there is nothing to copy (DSTINVERT, the
  // destination unchanged).
  if (!RopUsesPattern(rop) || CurrentBrush().IsNull()) return;
  cairo_t* cr = Ready();
  if (cr == nullptr) return;
  // Operations that read the page copy the pattern; the others are exact.
  const TGdiBrush& brush = CurrentBrush();
  if (brush.Style() == BS_SOLID && !RopUsesDestination(rop)) {
    // Source and page go in as 0, since the page does not matter here. Table 0x0F, the inverted
    // pattern, prints a white brush as black.
    CairoSetColor(cr, PixelToColorRef(ApplyRop3(table, ColorRefToPixel(brush.Color()), 0, 0)));
  } else if (!SetBrushSource(cr, brush, R2_COPYPEN)) {
    return;
  }
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_fill(cr);
}

void TPrinterDC::DeviceStretchBlt(const RECT& destination, cairo_surface_t* source,
                                  const RECT& sourceRect, bool monochromeSource, DWORD rop) {
  const uint8_t table = RopTable(rop);
  if (!RopUsesSource(rop)) {
    // The destination may be given mirrored, with right below left, so it is ordered before it is
    // filled.
    DevicePatBlt(OrderedRect(destination), rop);
    return;
  }
  cairo_t* cr = Ready();
  if (cr == nullptr) return;
  // Orders the source rectangle and cuts it to the image. The original sourceRect is kept for the
  // scale, where its direction still matters.
  const RECT part{
      std::max(0, std::min(sourceRect.left, sourceRect.right)),
      std::max(0, std::min(sourceRect.top, sourceRect.bottom)),
      std::min(cairo_image_surface_get_width(source), std::max(sourceRect.left, sourceRect.right)),
      std::min(cairo_image_surface_get_height(source),
               std::max(sourceRect.top, sourceRect.bottom))};
  if (part.left >= part.right || part.top >= part.bottom) return;
  const TDCState& s = State();
  cairo_surface_t* image = CopyPart(source, part, monochromeSource, s.TextColor, s.BkColor);
  // Operations that read the destination copy their source; the others
  // combine source and pattern as they would on any device.
  if (!RopUsesDestination(rop) && table != 0xCC) {
    // Table 0xCC copies the source and needs no work on the pixels. Others are computed one by one
    // with the page as 0; 0x33 inverts each source pixel.
    const uint32_t p =
        CurrentBrush().Style() == BS_SOLID ? ColorRefToPixel(CurrentBrush().Color()) : 0xFF000000u;
    cairo_surface_flush(image);
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y) {
      uint32_t* row = CairoImageRow(image, y);
      for (int x = 0; x < cairo_image_surface_get_width(image); ++x) {
        row[x] = ApplyRop3(table, p, row[x], 0);
      }
    }
    cairo_surface_mark_dirty(image);
  }
  // Converted to double before subtracting, so that far apart edges cannot overflow. A mirrored
  // side gives a negative scale, and an empty destination one that is not finite, which is skipped
  // below.
  const double sx = (static_cast<double>(sourceRect.right) - sourceRect.left) /
                    (static_cast<double>(destination.right) - destination.left);
  const double sy = (static_cast<double>(sourceRect.bottom) - sourceRect.top) /
                    (static_cast<double>(destination.bottom) - destination.top);
  if (std::isfinite(sx) && std::isfinite(sy) && sx != 0 && sy != 0) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t m;
    // A pattern matrix maps the page to the image, not the other way round. For source 0 to 100 on
    // destination 200 to 400, sx is 0.5 and the offset -100, so x = 300 reads column 50.
    // Subtracting part.left allows for the copy beginning at the cut edge.
    cairo_matrix_init(&m, sx, 0, 0, sy, sourceRect.left - part.left - destination.left * sx,
                      sourceRect.top - part.top - destination.top * sy);
    cairo_pattern_set_matrix(pattern, &m);
    // Repeats the border pixels, so that smoothing at the edges does not mix in transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern,
                             s.StretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // A pattern in error would pass its error on to the page's context when made its source.
    if (cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
      const RECT d = OrderedRect(destination);
      cairo_set_source(cr, pattern);
      cairo_rectangle(cr, d.left, d.top, d.right - d.left, d.bottom - d.top);
      cairo_fill(cr);
    }
    cairo_pattern_destroy(pattern);
  }
  cairo_surface_destroy(image);
}

void TPrinterDC::DeviceAlphaBlend(const RECT& destination, cairo_surface_t* source,
                                  const RECT& sourceRect, BLENDFUNCTION blend) {
  cairo_t* cr = Ready();
  if (cr == nullptr) return;
  cairo_surface_t* image = source;
  // An extra reference, so that the one destroy at the end is right both for the caller's surface
  // and for the copy that may replace it.
  cairo_surface_reference(image);
  if (!(blend.AlphaFormat & AC_SRC_ALPHA)) {
    // Without per-pixel alpha the source counts as opaque.
    cairo_surface_destroy(image);
    image = CopyPart(
        source,
        {0, 0, cairo_image_surface_get_width(source), cairo_image_surface_get_height(source)},
        false, 0, 0);
    cairo_surface_flush(image);
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y) {
      uint32_t* row = CairoImageRow(image, y);
      // CopyPart keeps the alpha of an ARGB source, so it is overwritten here.
      for (int x = 0; x < cairo_image_surface_get_width(image); ++x) row[x] |= 0xFF000000u;
    }
    cairo_surface_mark_dirty(image);
  }
  const double sx = (static_cast<double>(sourceRect.right) - sourceRect.left) /
                    (static_cast<double>(destination.right) - destination.left);
  const double sy = (static_cast<double>(sourceRect.bottom) - sourceRect.top) /
                    (static_cast<double>(destination.bottom) - destination.top);
  if (std::isfinite(sx) && std::isfinite(sy) && sx != 0 && sy != 0) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t m;
    // The same mapping as in DeviceStretchBlt, but into the whole image, so there is no cut edge
    // to subtract.
    cairo_matrix_init(&m, sx, 0, 0, sy, sourceRect.left - destination.left * sx,
                      sourceRect.top - destination.top * sy);
    cairo_pattern_set_matrix(pattern, &m);
    if (cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
      const RECT d = OrderedRect(destination);
      cairo_save(cr);
      // Painting covers everything inside the clip, so the destination is made the clip first. The
      // restore brings back the page's own clip.
      cairo_rectangle(cr, d.left, d.top, d.right - d.left, d.bottom - d.top);
      cairo_clip(cr);
      cairo_set_source(cr, pattern);
      // The constant multiplies the alpha of each pixel: 255 leaves it as it is, 128 about halves
      // it.
      cairo_paint_with_alpha(cr, blend.SourceConstantAlpha / 255.0);
      cairo_restore(cr);
    }
    cairo_pattern_destroy(pattern);
  }
  cairo_surface_destroy(image);
}

void TPrinterDC::DeviceTransparentBlt(const RECT& destination, cairo_surface_t* source,
                                      const RECT& sourceRect, COLORREF transparent) {
  const RECT all{0, 0, cairo_image_surface_get_width(source),
                 cairo_image_surface_get_height(source)};
  // Works on a copy at the source's own size: the key is compared before any scaling, and the
  // caller's pixels stay untouched.
  cairo_surface_t* keyed = CopyPart(source, all, false, 0, 0);
  cairo_surface_flush(keyed);
  const uint32_t key = ColorRefToPixel(transparent) & 0x00FFFFFF;
  for (int y = 0; y < all.bottom; ++y) {
    uint32_t* row = CairoImageRow(keyed, y);
    for (int x = 0; x < all.right; ++x) {
      // Matching pixels become 0, fully transparent in premultiplied form. The comparison leaves
      // out alpha, and all other pixels turn opaque.
      row[x] = (row[x] & 0x00FFFFFF) == key ? 0 : (row[x] | 0xFF000000u);
    }
  }
  cairo_surface_mark_dirty(keyed);
  BLENDFUNCTION blend{};
  // Full constant alpha together with AC_SRC_ALPHA makes the blend depend on the keyed pixels
  // alone.
  blend.SourceConstantAlpha = 255;
  blend.AlphaFormat = AC_SRC_ALPHA;
  DeviceAlphaBlend(destination, keyed, sourceRect, blend);
  cairo_surface_destroy(keyed);
}

void TPrinterDC::DeviceGradientFill(const TRIVERTEX* vertices, ULONG, const void* mesh,
                                    ULONG meshCount, ULONG mode) {
  cairo_t* cr = Ready();
  if (cr == nullptr) return;
  auto stop = [](cairo_pattern_t* p, double at, const TRIVERTEX& v) {
    // Vertex channels have 16 bits, so 65535 is full intensity: 0xFF00 becomes about 0.996.
    cairo_pattern_add_color_stop_rgb(p, at, v.Red / 65535.0, v.Green / 65535.0, v.Blue / 65535.0);
  };
  if (mode == GRADIENT_FILL_TRIANGLE) {
    const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(mesh);
    for (ULONG i = 0; i < meshCount; ++i) {
      const TRIVERTEX* v[3] = {&vertices[triangles[i].Vertex1], &vertices[triangles[i].Vertex2],
                               &vertices[triangles[i].Vertex3]};
      // A mesh patch blends the three corner colours across the triangle. Only two lines are
      // given, as ending the patch closes it.
      cairo_pattern_t* pattern = cairo_pattern_create_mesh();
      cairo_mesh_pattern_begin_patch(pattern);
      cairo_mesh_pattern_move_to(pattern, v[0]->x + 0.5, v[0]->y + 0.5);
      cairo_mesh_pattern_line_to(pattern, v[1]->x + 0.5, v[1]->y + 0.5);
      cairo_mesh_pattern_line_to(pattern, v[2]->x + 0.5, v[2]->y + 0.5);
      for (unsigned k = 0; k < 3; ++k) {
        cairo_mesh_pattern_set_corner_color_rgb(pattern, k, v[k]->Red / 65535.0,
                                                v[k]->Green / 65535.0, v[k]->Blue / 65535.0);
      }
      cairo_mesh_pattern_end_patch(pattern);
      cairo_set_source(cr, pattern);
      // The same triangle is also the path to fill, with the same half-dot shift as the patch, so
      // colour and outline coincide.
      cairo_move_to(cr, v[0]->x + 0.5, v[0]->y + 0.5);
      cairo_line_to(cr, v[1]->x + 0.5, v[1]->y + 0.5);
      cairo_line_to(cr, v[2]->x + 0.5, v[2]->y + 0.5);
      cairo_close_path(cr);
      cairo_fill(cr);
      cairo_pattern_destroy(pattern);
    }
    return;
  }
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  const bool vertical = mode == GRADIENT_FILL_RECT_V;
  for (ULONG i = 0; i < meshCount; ++i) {
    const TRIVERTEX& a = vertices[rects[i].UpperLeft];
    const TRIVERTEX& b = vertices[rects[i].LowerRight];
    // Ordering loses which vertex was which, so the colours below are chosen by comparing the
    // vertices themselves.
    const RECT r = OrderedRect({a.x, a.y, b.x, b.y});
    if (r.left >= r.right || r.top >= r.bottom) continue;
    // The colour runs from the vertex with the smaller coordinate.
    const bool aFirst = vertical ? a.y <= b.y : a.x <= b.x;
    // The gradient runs along one axis only, so the other coordinate can be 0.
    cairo_pattern_t* pattern = vertical ? cairo_pattern_create_linear(0, r.top, 0, r.bottom)
                                        : cairo_pattern_create_linear(r.left, 0, r.right, 0);
    stop(pattern, 0, aFirst ? a : b);
    stop(pattern, 1, aFirst ? b : a);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
  }
}

void TPrinterDC::DeviceDrawGlyphs(const TDeviceGlyphRun& run) {
  if (run.Font == nullptr || run.Count == 0) return;
  const TAffine& g = run.GlyphMatrix;
  // A matrix without an inverse would put the cairo context into an error state, so such a run is
  // dropped before the page is touched.
  if (g.Determinant() == 0 || std::max({std::abs(g.m11), std::abs(g.m12), std::abs(g.m21),
                                        std::abs(g.m22)}) > kMaxGlyphScale) {
    return;
  }
  cairo_t* cr = Ready();
  if (cr == nullptr) return;
  // Covers the run's own clip as well as the font settings, so neither reaches later drawing.
  cairo_save(cr);
  if (run.ClipRect) {
    cairo_rectangle(cr, run.ClipRect->left, run.ClipRect->top,
                    run.ClipRect->right - run.ClipRect->left,
                    run.ClipRect->bottom - run.ClipRect->top);
    cairo_clip(cr);
  }
  const cairo_matrix_t m = CairoMatrixOf(g);
  cairo_set_font_face(cr, run.Font->CairoFontFace());
  // The glyph matrix takes the em square straight to device dots, and the origins are in dots too,
  // so no separate font size is set.
  cairo_set_font_matrix(cr, &m);
  cairo_set_font_options(cr, FFontOptions);
  CairoSetColor(cr, run.Color);
  FGlyphBuffer->Glyphs.resize(run.Count);
  for (size_t i = 0; i < run.Count; ++i) {
    FGlyphBuffer->Glyphs[i] = {run.Glyphs[i], run.Origins[i].x, run.Origins[i].y};
  }
  cairo_show_glyphs(cr, FGlyphBuffer->Glyphs.data(), static_cast<int>(FGlyphBuffer->Glyphs.size()));
  cairo_restore(cr);
}

void TPrinterDC::DeviceSetPixel(int x, int y, COLORREF color) {
  cairo_t* cr = Ready();
  if (cr == nullptr) return;
  CairoSetColor(cr, color);
  // A filled square of one device dot, since the page is described by shapes and not by pixels.
  cairo_rectangle(cr, x, y, 1, 1);
  cairo_fill(cr);
}

// The document is written as drawing instructions, so there is no pixel to read back.
COLORREF TPrinterDC::DeviceGetPixel(int, int) { return CLR_INVALID; }

// ---- The functions of the printer contexts ----

HDC CreateDCW(const char16_t*, const char16_t* device, const char16_t*, const DEVMODEW* mode) {
  TPrinterCapabilities caps;
  DEVMODEW merged;
  UnicodeString name;
  if (!FindPrinter(device, mode, caps, merged, name)) return nullptr;
  // The driver and port names are ignored; the device name alone finds the printer. No file is
  // made until StartDoc.
  return new TPrinterDC(name, caps, merged);
}

HDC CreateICW(const char16_t*, const char16_t* device, const char16_t*, const DEVMODEW* mode) {
  TPrinterCapabilities caps;
  DEVMODEW merged;
  UnicodeString name;
  if (!FindPrinter(device, mode, caps, merged, name)) return nullptr;
  // An information context gets the same figures as a printing one, but on a reference context,
  // without any print file behind it.
  return new TReferenceDC(PrinterDeviceCaps(caps, merged));
}

int StartDocW(HDC dc, const DOCINFOW* info) {
  TPrinterDC* printer = AsPrinter(dc);
  // Like the page functions below, answers SP_ERROR when the handle is null or is not a printer's.
  return printer ? printer->StartDoc(info) : SP_ERROR;
}

int EndDoc(HDC dc) {
  TPrinterDC* printer = AsPrinter(dc);
  return printer ? printer->EndDoc() : SP_ERROR;
}

int AbortDoc(HDC dc) {
  TPrinterDC* printer = AsPrinter(dc);
  return printer ? printer->AbortDoc() : SP_ERROR;
}

int StartPage(HDC dc) {
  TPrinterDC* printer = AsPrinter(dc);
  return printer ? printer->StartPage() : SP_ERROR;
}

int EndPage(HDC dc) {
  TPrinterDC* printer = AsPrinter(dc);
  return printer ? printer->EndPage() : SP_ERROR;
}

HDC ResetDCW(HDC dc, const DEVMODEW* mode) {
  TPrinterDC* printer = AsPrinter(dc);
  // Success returns the same handle, changed in place. Null means the context was left as it was,
  // for instance because a page is open.
  if (printer == nullptr || mode == nullptr || !printer->Reset(*mode)) return nullptr;
  return dc;
}

// --- reset of a blank page ---
HDC ResetBlankPageDC(HDC dc, const DEVMODEW* mode) {
  TPrinterDC* printer = AsPrinter(dc);
  // The counterpart of ResetDCW for an open page: it fails without a page, and also once drawing
  // on the page has begun.
  if (printer == nullptr || mode == nullptr || !printer->ResetBlankPage(*mode)) return nullptr;
  return dc;
}
// --- end reset of a blank page ---
