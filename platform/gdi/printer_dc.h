// The printer's device context. Pages are drawn as vector graphics on a
// cairo PDF surface (PostScript for a printer that takes no PDF): paths,
// font glyphs, and bitmaps as images; the finished document goes to the
// printer service at EndDoc. Device pixels are the printer's dots,
// counted from the corner of the printable area.
//
// Raster operations that would read the page's pixels are drawn as
// copies: pens and brushes under XOR, AND, OR and their kin print their own
// colour, blits that read the destination copy their source (or their
// pattern when they have no source), and operations on the destination
// alone (R2_NOT, DSTINVERT, InvertRect) draw nothing. Operations that do
// not read the page (R2_NOTCOPYPEN, NOTSRCCOPY, BLACKNESS, ...) are exact.
// Text prints in its colour whatever the mix mode. GetPixel answers
// CLR_INVALID.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/printer_service.h"

using cairo_t = struct _cairo;
using cairo_font_options_t = struct _cairo_font_options;

struct DOCINFOW {
  int cbSize = sizeof(DOCINFOW);
  const char16_t* lpszDocName = nullptr;
  const char16_t* lpszOutput = nullptr;
  const char16_t* lpszDatatype = nullptr;
  DWORD fwType = 0;
};

constexpr int SP_ERROR = -1;

class TPrinterDC : public TDeviceContext {
public:
  TPrinterDC(UnicodeString device, const TPrinterCapabilities& caps, const DEVMODEW& mode);
  // An unfinished document is cancelled.
  ~TPrinterDC() override;

  const UnicodeString& Device() const { return FDevice; }
  const DEVMODEW& Mode() const { return FMode; }
  const TPaperInfo& Paper() const { return FPaper; }
  bool Printing() const { return FSurface != nullptr; }
  int PageCount() const { return FPages; }

  // Job id (> 0), or SP_ERROR.
  int StartDoc(const DOCINFOW* info);
  int StartPage();
  int EndPage();
  // Hands the document to the printer; SP_ERROR when that fails (the job
  // is cancelled then and no file stays behind).
  int EndDoc();
  int AbortDoc();
  // A new device mode between pages (or before the document): paper size
  // and orientation of the pages that follow.
  bool Reset(const DEVMODEW& mode);
  // --- reset of a blank page ---
  // A new device mode for the page just started, before anything was drawn
  // on it: that page and the ones after it take its paper size and
  // orientation. False outside a page or on a page already drawn on.
  bool ResetBlankPage(const DEVMODEW& mode);
  // --- end reset of a blank page ---
  // Why the last EndDoc or StartDoc failed.
  const std::string& LastError() const { return FError; }

protected:
  void DeviceFillPath(const TPathData& path, int fillMode, const TGdiBrush& brush) override;
  void DeviceStrokePath(const TPathData& path, const TGdiPen& pen,
                        const TAffine& penMatrix) override;
  void DeviceFillRect(const RECT& rect, const TGdiBrush& brush) override;
  void DevicePatBlt(const RECT& rect, DWORD rop) override;
  void DeviceStretchBlt(const RECT& destination, cairo_surface_t* source, const RECT& sourceRect,
                        bool monochromeSource, DWORD rop) override;
  void DeviceAlphaBlend(const RECT& destination, cairo_surface_t* source, const RECT& sourceRect,
                        BLENDFUNCTION blend) override;
  void DeviceTransparentBlt(const RECT& destination, cairo_surface_t* source,
                            const RECT& sourceRect, COLORREF transparent) override;
  void DeviceGradientFill(const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                          ULONG meshCount, ULONG mode) override;
  void DeviceDrawGlyphs(const TDeviceGlyphRun& run) override;
  void DeviceSetPixel(int x, int y, COLORREF color) override;
  COLORREF DeviceGetPixel(int x, int y) override;

private:
  void ApplyMode(const DEVMODEW& mode);
  double PageWidthPoints() const;
  double PageHeightPoints() const;
  // The cairo context of the current page with the clip in force; null
  // outside a page.
  cairo_t* Ready();
  bool SetBrushSource(cairo_t* cr, const TGdiBrush& brush, int rop2);
  void Discard();

  UnicodeString FDevice;
  TPrinterCapabilities FCapabilities;
  DEVMODEW FMode;
  TPaperInfo FPaper;
  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCr = nullptr;
  cairo_font_options_t* FFontOptions = nullptr;
  std::string FPath;
  UnicodeString FTitle;
  bool FInPage = false;
  // --- reset of a blank page ---
  bool FPageDrawn = false;
  // --- end reset of a blank page ---
  bool FPageSizeSet = false;
  bool FFailed = false;
  int FPages = 0;
  uint64_t FAppliedClip = 0;
  std::string FError;
  // Glyph positions of the run being drawn, kept from call to call.
  struct TGlyphBuffer;
  std::unique_ptr<TGlyphBuffer> FGlyphBuffer;
};

// A printer context for the device (the current device mode of the printer
// merged with mode); null when there is no such printer.
HDC CreateDCW(const char16_t* driver, const char16_t* device, const char16_t* output,
              const DEVMODEW* mode);
// The printer's information context: measures at its resolution and page,
// draws nothing. Null when there is no such printer.
HDC CreateICW(const char16_t* driver, const char16_t* device, const char16_t* output,
              const DEVMODEW* mode);
// The capabilities of a printer context for a device mode (TECHNOLOGY
// DT_RASPRINTER, resolution, printable and physical page, offsets).
TDeviceCaps PrinterDeviceCaps(const TPrinterCapabilities& caps, const DEVMODEW& mode,
                              TPaperInfo* paper = nullptr);

int StartDocW(HDC dc, const DOCINFOW* info);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int StartPage(HDC dc);
int EndPage(HDC dc);
// Null when dc is no printer context or a page is open.
HDC ResetDCW(HDC dc, const DEVMODEW* mode);
// --- reset of a blank page ---
// The same for the page just started, while nothing was drawn on it (see
// TPrinterDC::ResetBlankPage); null otherwise.
HDC ResetBlankPageDC(HDC dc, const DEVMODEW* mode);
// --- end reset of a blank page ---
