// Painting images on screen, printer and PDF canvas, with rotation, and the
// JPEG pass-through records of the PDF export.
#include <cmath>
#include <numbers>

#include "platform/gdi/dc.h"
#include "platform/gdi/wmf_convert.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"

namespace {

int32_t RectW(const RECT& r) { return r.right - r.left; }
int32_t RectH(const RECT& r) { return r.bottom - r.top; }

// Draws through a 24-bit bitmap of w x h pixels.
void ThroughBitmap(TCanvas* c, const RECT& r, const TGraphic& g, int32_t w, int32_t h,
                   bool halftone) {
  // The size is held at 1 pixel or more, so a zero width or height still gives a bitmap to draw
  // on. The white fill comes first because a 24-bit bitmap has no transparency: see-through parts
  // of the graphic end up white.
  TBitmap bmp(std::max(1, w), std::max(1, h), pf24bit);
  bmp.Canvas().Brush().SetColor(0xFFFFFF);
  bmp.Canvas().FillRect(RECT{0, 0, bmp.Width(), bmp.Height()});
  bmp.Canvas().StretchDraw(RECT{0, 0, bmp.Width(), bmp.Height()}, &g);
  HDC dc = c->Handle();
  // The stretch mode belongs to the caller's device context, so the old one is kept and put back
  // after the draw.
  const int old = halftone ? SetStretchBltMode(dc, HALFTONE) : 0;
  c->StretchDraw(r, &bmp);
  if (halftone) SetStretchBltMode(dc, old);
}

// Stretches the bitmap's device-independent bits with half-tone
// stretching.
void AsDIB(TCanvas* c, const RECT& r, const TBitmap& bmp) {
  // Packed bits hold the header, the colour table and the pixels in one block. The offset read
  // from the header is where the pixels start; if the header can't be read, nothing is drawn.
  const std::vector<uint8_t> packed = bmp.SavePackedDib();
  BITMAPINFO info;
  size_t offset = 0;
  if (!ReadPackedDibInfo(packed.data(), packed.size(), info, offset)) return;
  HDC dc = c->Handle();
  const int old = SetStretchBltMode(dc, HALFTONE);
  StretchDIBits(dc, r.left, r.top, RectW(r), RectH(r), 0, 0, bmp.Width(), bmp.Height(),
                packed.data() + offset, &info, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, old);
}

}  // namespace

// Builds the paint options afresh from the current graphic before the base class paints, then
// clips the painting to BoundCanvas. The clip is set on a saved device context state, so it ends
// with this call.
void TZqOCustomImage::PaintEx(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                              const TZqTextObjectPaintModes& PaintMode, int32_t xres, int32_t yres,
                              IZqRTFEngine* Memo) {
  TGraphic* g = Graphic();
  TZqTextObjectPaintOptions options;
  if (dynamic_cast<TMetafile*>(g) == nullptr) options.Include(zqAutomaticScreenOptimisation);
  if (!IsTransparent()) options.Include(zqAutomaticAntiAliasing);
  FPaintOptions = options;
  // Without a canvas there is no device context to save or clip, so the call goes straight to the
  // base class.
  if (toCanvas == nullptr) {
    TZqObject::PaintEx(toCanvas, BoundCanvas, ParentTxtObj, PaintMode, xres, yres, Memo);
    return;
  }
  HDC dc = toCanvas->Handle();
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, BoundCanvas.left, BoundCanvas.top, BoundCanvas.right, BoundCanvas.bottom);
  try {
    TZqObject::PaintEx(toCanvas, BoundCanvas, ParentTxtObj, PaintMode, xres, yres, Memo);
  } catch (...) {
    // The state is restored on this way out too; otherwise the clip would stay on the canvas and
    // cut off whatever is drawn next.
    RestoreDC(dc, saved);
    throw;
  }
  RestoreDC(dc, saved);
}

// Redraws GIF pictures in place and answers false for other graphics and for a missing canvas,
// with nothing drawn.
bool TZqOCustomImage::RefreshPaint(TCanvas* toCanvas, const RECT& BoundCanvas) {
  auto* gif = dynamic_cast<TGIFImage*>(Graphic());
  if (gif == nullptr || toCanvas == nullptr) return false;
  HDC dc = toCanvas->Handle();
  const int saved = SaveDC(dc);
  // BoundCanvas is taken as pixels here. With a left edge of 50 the window origin becomes -50, so
  // logical 0 lands on pixel 50 and the picture can be drawn from 0, 0.
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, -BoundCanvas.left, -BoundCanvas.top, nullptr);
  toCanvas->StretchDraw(RECT{0, 0, RectW(BoundCanvas), RectH(BoundCanvas)}, gif);
  RestoreDC(dc, saved);
  return true;
}

// Writes the JPEG bytes into the metafile record stream and remembers their number with the export
// run. A second call in the same run returns that number without writing the data again; run 0
// counts as no run, so nothing is reused then.
uint32_t TZqOCustomImage::EmbedJPEGForPDF(HDC dc, const TJPEGImage& jpeg) {
  TZqRTFDataCollectionBase* doc = FDataCollection;
  const uint32_t run = doc != nullptr ? doc->ZqPDFRun : 0;
  if (run > 0 && run == FPDFRun) return FPDFNr;
  const int32_t n = doc != nullptr ? ++doc->ImageEmbedNr : 1;
  const std::vector<uint8_t> bytes = jpeg.SaveToBytes();
  // The RECT is no place on the page here: it carries the number, a value for greyscale or colour,
  // and the pixel size.
  WriteMetaDataCommand(dc, 3001, RECT{n, jpeg.Grayscale() ? 7 : 2, jpeg.Width(), jpeg.Height()},
                       static_cast<int32_t>(bytes.size()), bytes.data());
  FPDFRun = run;
  FPDFNr = static_cast<uint32_t>(n);
  return FPDFNr;
}

// The data record has to come before the reference, because the reference names the data by the
// number that embedding returns.
void TZqOCustomImage::PassThroughJPEG(TCanvas* toCanvas, const RECT& r, const TJPEGImage& jpeg) {
  HDC dc = toCanvas->Handle();
  const uint32_t n = EmbedJPEGForPDF(dc, jpeg);
  WriteMetaCommand(dc, 2001, r, "QuorvexJIF_" + std::to_string(n));
}

void TZqOCustomImage::Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                            const TZqTextObjectPaintModes& PaintMode) {
  // A target that is neither the editor nor a PDF counts as a printer, so PaintPicture finds one
  // of the three modes set.
  TZqTextObjectPaintModes modes = PaintMode;
  if (!modes.Contains(zqPaintObjInEditor) && !modes.Contains(zqPaintObjDestIsPDF)) {
    modes.Include(zqPaintObjDestIsPrinter);
  }
  if (bDisablePaint || toCanvas == nullptr) return;
  try {
    PaintPicture(toCanvas, BoundCanvas, ParentTxtObj, modes);
  } catch (...) {
    // One failed paint turns painting off for this object, so the same picture doesn't fail again
    // at each redraw. The exception goes no further.
    bDisablePaint = true;
  }
}

void TZqOCustomImage::PaintPicture(TCanvas* toCanvas, const RECT& r, TZqTextObj* ParentTxtObj,
                                   TZqTextObjectPaintModes modes) {
  // The cases below are tried in order and the first that fits draws and returns. Moving one
  // changes which path a picture takes: stored JPEG data, for instance, is looked for before the
  // decoded bitmap beside it.
  toCanvas->SetCopyMode(cmSrcCopy);
  HDC dc = toCanvas->Handle();
  TGraphic* g = Graphic();
  const bool pdf = modes.Contains(zqPaintObjDestIsPDF);
  const bool printer = modes.Contains(zqPaintObjDestIsPrinter);
  const bool editor = modes.Contains(zqPaintObjInEditor);

  // Runs draw(target) under the rotation transform (or straight).
  auto rotated = [&](const std::function<void(const RECT&)>& draw) {
    if (fRotation == 0) {
      draw(r);
      return;
    }
    const double t = fRotation / 360.0 * 2 * std::numbers::pi;
    const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int32_t W = RectW(r), H = RectH(r);
    double Wp = W, Hp = H;
    RECT target{0, 0, W, H};
    // After a quarter turn the picture's width runs along the height of r, so it is fitted to the
    // swapped sides. With r 200 x 100 and contents 400 x 600 the factor is min(100/400, 200/600) =
    // 0.25, giving a target of 100 x 150. Contents without a size fill the swapped rectangle.
    if (fRotation == 90 || fRotation == 270) {
      int32_t cw = 0, ch = 0;
      GetContentsWH(cw, ch, true);
      int32_t w = H, h = W;
      if (cw > 0 && ch > 0) {
        const double f = std::min(static_cast<double>(H) / cw, static_cast<double>(W) / ch);
        w = static_cast<int32_t>(Round(cw * f));
        h = static_cast<int32_t>(Round(ch * f));
      }
      target = RECT{0, 0, w, h};
      Wp = H + (w - H) / 2.0;
      Hp = W + (h - W) / 2.0;
    }
    const int saved = SaveDC(dc);
    // World transforms work only in the advanced graphics mode, so this has to precede
    // ModifyWorldTransform.
    SetGraphicsMode(dc, GM_ADVANCED);
    XFORM x;
    x.eM11 = static_cast<float>(std::cos(t));
    x.eM12 = static_cast<float>(std::sin(t));
    x.eM21 = static_cast<float>(-std::sin(t));
    x.eM22 = static_cast<float>(std::cos(t));
    // The shift sends the point Wp/2, Hp/2 to the centre of r. For r = 0, 0, 200, 100 turned by
    // 180 degrees it is 200, 100, so the target's top left corner lands at the bottom right.
    x.eDx = static_cast<float>(cx - std::cos(t) * (Wp / 2) + std::sin(t) * (Hp / 2));
    x.eDy = static_cast<float>(cy - std::cos(t) * (Hp / 2) - std::sin(t) * (Wp / 2));
    // Multiplying joins the rotation to a transform already in force instead of replacing it.
    ModifyWorldTransform(dc, &x, MWT_RIGHTMULTIPLY);
    try {
      draw(target);
    } catch (...) {
      RestoreDC(dc, saved);
      throw;
    }
    RestoreDC(dc, saved);
  };
  auto direct = [&](const RECT& t) { toCanvas->StretchDraw(t, g); };
  auto baseRotated = [&] {
    rotated([&](const RECT& t) { TZqObject::Paint(toCanvas, t, ParentTxtObj, modes); });
  };

  // 1. JPEG data behind another graphic goes to the PDF as it is.
  if (pdf && dynamic_cast<TJPEGImage*>(g) == nullptr && SameText(FFileExtension, u"jpg") &&
      FCompressedStream && FCompressedStream->Size() > 0) {
    // Decoding supplies the pixel size and the greyscale flag that the embedding record needs. A
    // picture with no decoded graphic also comes this way, since the cast of a null graphic is
    // null.
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(std::span<const uint8_t>(FCompressedStream->Memory(),
                                                static_cast<size_t>(FCompressedStream->Size())));
    PassThroughJPEG(toCanvas, r, jpeg);
    return;
  }
  auto* bmp = dynamic_cast<TBitmap*>(g);
  // 2. Bitmaps as device-independent bits.
  if (bmp != nullptr &&
      ((printer && fRotation == 0) || (editor && GetDeviceCaps(dc, BITSPIXEL) == 8))) {
    // A rotated bitmap bound for the printer is left to case 4, because this call draws straight
    // into r.
    AsDIB(toCanvas, r, *bmp);
    return;
  }
  auto* gif = dynamic_cast<TGIFImage*>(g);
  auto* png = dynamic_cast<TPNGImage*>(g);
  auto* jpeg = dynamic_cast<TJPEGImage*>(g);
  auto* mf = dynamic_cast<TMetafile*>(g);
  // 3. Nothing decoded, or the editor.
  if (g == nullptr || editor) {
    if (gif != nullptr) {
      rotated([&](const RECT& t) {
        if (pdf) {
          ThroughBitmap(toCanvas, t, *gif, gif->Width(), gif->Height(), false);
        } else {
          direct(t);
        }
      });
    } else if (png != nullptr) {
      if (pdf) {
        rotated([&](const RECT& t) {
          ThroughBitmap(toCanvas, t, *png, png->Width(), png->Height(), true);
        });
      } else {
        direct(r);
      }
    } else {
      baseRotated();
    }
    return;
  }
  // 4. Printer, PDF and other targets.
  if (mf != nullptr) {
    // Both limits must hold: 19 x 16 counts as small, 20 x 16 does not.
    const bool small = mf->Height() <= 16 && mf->Width() < 20;
    if (ZqDrawMetafilesAsBitmaps || (pdf && ExportAsAsBitmap) ||
        modes.Contains(zqPaintObjMetaAsBitmap) || small) {
      // The bitmap is made at 300 dots per inch of the object's size in twips: 2880 twips give 600
      // pixels.
      const int32_t tw = ParentTxtObj != nullptr ? ParentTxtObj->Width() : FWidthTW;
      const int32_t th = ParentTxtObj != nullptr ? ParentTxtObj->Height() : FHeightTW;
      TBitmap rendered(std::max(1, MulDiv(tw, 300, 1440)), std::max(1, MulDiv(th, 300, 1440)),
                       pf24bit);
      rendered.Canvas().Brush().SetColor(0xFFFFFF);
      rendered.Canvas().FillRect(RECT{0, 0, rendered.Width(), rendered.Height()});
      rendered.Canvas().StretchDraw(RECT{0, 0, rendered.Width(), rendered.Height()}, mf);
      rotated([&](const RECT& t) { AsDIB(toCanvas, t, rendered); });
      return;
    }
    // A metafile without vector records falls through the tests below, whose casts are null for
    // it, and reaches the base class at the end.
    if (ZqMetafileHasVectorContent(mf->Handle())) {
      // A target of at most 6 units both ways is left blank, while 7 x 2 is drawn.
      if (RectW(r) > 6 || RectH(r) > 6) {
        try {
          toCanvas->Brush().SetStyle(bsClear);
          rotated(direct);
        } catch (const Exception&) {
          // A metafile that can't be played leaves a thin red frame in its place. Exceptions of
          // other types reach Paint, which turns painting off.
          toCanvas->Pen().SetColor(0x0000FF);
          toCanvas->Pen().SetWidth(0);
          toCanvas->Brush().SetStyle(bsClear);
          toCanvas->Rectangle(r);
        }
      }
      return;
    }
  }
  if (bmp != nullptr) {
    const TPixelFormat pf = bmp->PixelFormat();
    if (pf == pf24bit || pf == pf1bit || pf == pfDevice) {
      rotated([&](const RECT& t) {
        if (pdf) {
          direct(t);
        } else {
          AsDIB(toCanvas, t, *bmp);
        }
      });
      return;
    }
  }
  // For the printer, opaque pictures and those needing no scaling are drawn directly. A
  // transparent one that must be scaled is first laid on white at the target size.
  if (png != nullptr && (pdf || printer)) {
    const bool exact = png->Width() == RectW(r) && png->Height() == RectH(r);
    if (printer && (!png->Transparent() || exact)) {
      rotated(direct);
    } else if (pdf) {
      // The picture goes in at its own pixel size; the page's placement
      // scales it.
      rotated([&](const RECT& t) {
        ThroughBitmap(toCanvas, t, *png, png->Width(), png->Height(), false);
      });
    } else {
      rotated([&](const RECT& t) { ThroughBitmap(toCanvas, t, *png, RectW(r), RectH(r), true); });
    }
    return;
  }
  if (jpeg != nullptr) {
    // With re-encoding on, the PDF gets the decoded pixels, as the printer does, instead of the
    // JPEG data.
    const bool reencode = FDataCollection != nullptr && FDataCollection->ZqPDFReencodeJPEG;
    if ((reencode && pdf) || printer) {
      TBitmap rendered(jpeg->Width(), jpeg->Height(), pf24bit);
      rendered.Canvas().StretchDraw(RECT{0, 0, jpeg->Width(), jpeg->Height()}, jpeg);
      AsDIB(toCanvas, r, rendered);
      return;
    }
    if (pdf) {
      // The data goes in unrotated; only the reference is placed under the
      // rotation.
      const uint32_t n = EmbedJPEGForPDF(dc, *jpeg);
      rotated([&](const RECT& t) {
        WriteMetaCommand(dc, 2001, t, "QuorvexJIF_" + std::to_string(n));
      });
      return;
    }
  }
  if (gif != nullptr) {
    rotated([&](const RECT& t) {
      if (pdf) {
        ThroughBitmap(toCanvas, t, *gif, gif->Width(), gif->Height(), false);
      } else {
        direct(t);
      }
    });
    return;
  }
  // Reached by metafiles without vector records, bitmaps in other pixel formats and graphics of
  // other classes.
  baseRotated();
}
