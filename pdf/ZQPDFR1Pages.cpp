// The export component's pages: starting and ending pages and watermark
// forms, the page canvas and its replay, outlines and links, the channel
// records, and the printing of a window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pdf/ZQPDFR1.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/dib.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "platform/ui/window.h"

namespace {

// Magic numbers of channel records: binary or 8-bit text, UTF-8 text.
constexpr int32_t kChannelMagic = 120269;
// ChannelRecord puts one of the two numbers in the second header field, which is how a record
// tells the encoding of its text.
constexpr int32_t kChannelMagicUtf8 = 120270;

std::string Ansi(std::u16string_view s) { return UnicodeToCodePage(GetACP(), s); }

// An 8-bit text into a fixed 256-byte field, cut to 255 characters.
void PutField(char (&field)[256], std::string_view text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

// Releases what a scope holds, also when it is left by an exception.
template <typename F>
class TFinally {
public:
  explicit TFinally(F f) : FF(std::move(f)) {}
  // A destructor is noexcept by default, so an exception leaving FF would end the program. A
  // release step that may throw has to catch inside itself, as the one in CloseCanvas does, or go
  // through WithCleanup instead.
  ~TFinally() { FF(); }
  // A copy would run the release a second time.
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

private:
  F FF;
};

// Runs body, then cleanup, also when body fails (the body's failure is the
// one passed on).
template <typename F, typename G>
void WithCleanup(F body, G cleanup) {
  try {
    body();
  } catch (...) {
    try {
      cleanup();
    } catch (...) {
    }
    throw;
  }
  // This call stands outside the try block, so after a successful body a failing cleanup reports
  // its error to the caller and is not run twice.
  cleanup();
}

// An inch has 2540 hundredths of a millimetre: 595 units at 72 per inch give 20990. A resolution
// of zero or less gives 0 instead of a division by zero.
int32_t RoundHundredthsMM(int32_t units, int32_t resolution) {
  if (resolution <= 0) return 0;
  return static_cast<int32_t>(std::lround(static_cast<double>(units) / resolution * 2540.0));
}

}  // namespace

// ---- Pages and watermark forms ----

void TZqCustomPDFExport::StartPage(int32_t pagew, int32_t pageh, int32_t xres, int32_t yres,
                                   int32_t rotation) {
  StartPageOrForm(false, UnicodeString(), pagew, pageh, xres, yres, rotation);
}

void TZqCustomPDFExport::StartWatermark(const UnicodeString& Name, int32_t pagew, int32_t pageh,
                                        int32_t xres, int32_t yres) {
  StartPageOrForm(true, Name, pagew, pageh, xres, yres, 0);
}

void TZqCustomPDFExport::StartPageOrForm(bool watermark, const UnicodeString& Name, int32_t pagew,
                                         int32_t pageh, int32_t xres, int32_t yres,
                                         int32_t rotation) {
  // StartPageAtOnce is down for the length of this call, also for the nested call that records a
  // watermark form, and gets its old value back even when the call throws.
  const bool atOnce = StartPageAtOnce;
  StartPageAtOnce = false;
  TFinally restore([this, atOnce] { StartPageAtOnce = atOnce; });
  if (!FPrinting || FEngine == nullptr)
    throw Exception(u"StartPage is only allowed within StartDoc and EndDoc!");
  if (xres == 0) xres = 72;
  if (yres == 0) yres = 72;
  UnicodeString pageWatermark;
  if (!watermark) {
    // The watermark form is recorded at the size of the page it is for,
    // before the page opens.
    FLastPageW = pagew;
    FLastPageH = pageh;
    FXRes = xres;
    FYRes = yres;
    // The lookup may call StartWatermark and so run this method again for the form. That inner
    // call passes watermark as true and does no lookup of its own, so the nesting ends there.
    pageWatermark = LookupWatermark();
  }
  if (watermark)
    FWatermarkOpen = true;
  else
    FPageOpen = true;
  // For a form this is where its size is first stored; for a page it repeats the values set ahead
  // of the lookup.
  FLastPageW = pagew;
  FLastPageH = pageh;
  FXRes = xres;
  FYRes = yres;
  // This has to follow LookupWatermark: a form recorded there has put its own values into
  // FInitRec, with rotation 0. With KeepInitValues set, the record stays as it is and is not sent
  // to the engine here.
  if (!KeepInitValues) {
    FInitRec.pagew = pagew;
    FInitRec.pageh = pageh;
    FInitRec.xres = xres;
    FInitRec.yres = yres;
    FInitRec.rotation = rotation;
    FInitRec.specialcolor = FHeaderFooterColor;
    FInitRec.thumbnails = FCreateThumbnails ? 1 : 0;
    EngineSetPage(FEngine, &FInitRec);
  }
  if (!watermark) {
    ++FPageNumber;
    FInternPageNumber = FPageNumber;
    EngineCommand(FEngine, ZQPDF_STARTPAGE, 0, nullptr);
    // Once the input pages run out, the last one is repeated: with 3 input pages, page 5 uses
    // "inpage3".
    if (FInputPageCount > 0 && FInputfileMode == zqUseInputAsWatermark)
      UseWatermark(u"inpage" + IntToStr(std::min(FPageNumber, FInputPageCount)));
  } else {
    TZqPDFCommandRec r;
    r.w = pagew;
    r.h = pageh;
    PutField(r.caption, Ansi(Name));
    EngineCommand(FEngine, ZQPDF_STARTXFORM, 0, &r);
  }
  // A recording still open from before is dropped without replay, so the next call of Canvas()
  // makes one with the new size and resolution.
  FreeCanvas();
  // The form is placed now, while the page's own drawing reaches the engine only when CloseCanvas
  // replays it, so the watermark comes first in the page's output.
  if (!pageWatermark.empty()) UseWatermark(pageWatermark);
}

void TZqCustomPDFExport::EndPage() {
  if (!FPageOpen) return;
  WithCleanup(
      [this] {
        // FPageOpen is still set here, so BeforeEndPage can draw through Canvas(), and CloseCanvas
        // then replays that drawing with the rest of the page.
        BeforeEndPage(FPageCount);
        CloseCanvas();
      },
      [this] {
        // The flag falls before the engine is called, and also when the replay failed. A repeated
        // EndPage then returns at once and does not end the page twice.
        FPageOpen = false;
        if (FEngine != nullptr) EngineCommand(FEngine, ZQPDF_ENDPAGE, 0, nullptr);
      });
}

void TZqCustomPDFExport::EndWatermark() {
  if (!FWatermarkOpen) return;
  WithCleanup([this] { CloseCanvas(); },
              [this] {
                FWatermarkOpen = false;
                if (FEngine != nullptr) EngineCommand(FEngine, ZQPDF_ENDXFORM, 0, nullptr);
              });
}

// Asks the handler for the next page's watermark and returns the name of its form, or an empty
// string for none. Each distinct handle or file name is recorded as a form once; later pages that
// bring the same key reuse it.
UnicodeString TZqCustomPDFExport::LookupWatermark() {
  if (!OnReadWatermarkMeta || !FPrinting) return {};
  HENHMETAFILE handle = nullptr;
  UnicodeString file;
  // The page number is raised only after this lookup, hence the + 1. A handle takes precedence
  // when the handler supplies both a handle and a file.
  OnReadWatermarkMeta(this, FPageNumber + 1, handle, file);
  if (handle == nullptr && file.empty()) return {};
  const UnicodeString key =
      handle != nullptr ? IntToStr(static_cast<int64_t>(reinterpret_cast<uintptr_t>(handle)))
                        : file;
  const int32_t found = FWatermarks->IndexOf(key);
  if (found >= 0) return u"XQVX" + IntToStr(found);
  HENHMETAFILE loaded = nullptr;
  if (handle == nullptr) {
    loaded = GetEnhMetaFileW(file.c_str());
    // A file that cannot be read leaves the page without watermark.
    if (loaded == nullptr) return {};
  }
  // Only a metafile loaded here is deleted; a handle supplied by the handler is left alone.
  TFinally release([loaded] {
    if (loaded != nullptr) DeleteEnhMetaFile(loaded);
  });
  // The count before the key is added is the index the key will get at the end of the list, so
  // IndexOf later leads back to the same name: the first form is "XQVX0".
  const UnicodeString name = u"XQVX" + IntToStr(FWatermarks->Count());
  StartWatermark(name, FLastPageW, FLastPageH, FXRes, FYRes);
  WithCleanup(
      [&] {
        DrawMetafile(0, 0, handle != nullptr ? handle : loaded);
        // The key is added only after the drawing succeeded. If it fails, the list is unchanged
        // and a later page with this key records the form anew.
        FWatermarks->Add(key);
      },
      [this] { EndWatermark(); });
  return name;
}

void TZqCustomPDFExport::UseWatermark(const UnicodeString& Name) {
  UseXFormEx(Name, 0, 0, 0, 0, 0);
}

void TZqCustomPDFExport::UseWatermarkEx(const UnicodeString& Name, int32_t Width, int32_t Height,
                                        int32_t Angle) {
  UseXFormEx(Name, 0, 0, Width, Height, Angle);
}

void TZqCustomPDFExport::UsePDFWatermark(int32_t InputPageNo) {
  UseWatermark(u"inpage" + IntToStr(InputPageNo));
}

void TZqCustomPDFExport::UseXForm(const UnicodeString& Name, int32_t x, int32_t y, int32_t w,
                                  int32_t h) {
  UseXFormEx(Name, x, y, w, h, 0);
}

void TZqCustomPDFExport::UseXFormEx(const UnicodeString& Name, int32_t x, int32_t y, int32_t w,
                                    int32_t h, int32_t angle) {
  // Outside a running document the request is dropped silently, whereas StartPage throws.
  if (!FPrinting || FEngine == nullptr) return;
  TZqPDFCommandRec r;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  r.mode = angle;
  PutField(r.caption, Ansi(Name));
  EngineCommand(FEngine, ZQPDF_DRAWXFORM, 0, &r);
}

// ---- The page canvas ----

TCanvas& TZqCustomPDFExport::Canvas() {
  if (!FPageOpen && !FWatermarkOpen) throw Exception(u"StartPage() is required!");
  // The canvas is made on first use, so a page on which nothing is drawn has no recording and
  // CloseCanvas has nothing to replay.
  if (!FCanvas) MakeCanvas();
  return *FCanvas;
}

void TZqCustomPDFExport::MakeCanvas() {
  LockExport();
  TFinally unlock([this] { UnlockExport(); });
  // The old canvas goes before the metafile it records into is replaced; the other order would
  // leave it attached to a destroyed object.
  FCanvas.reset();
  FMetafile = std::make_unique<TMetafile>();
  FCanvas = MakePageCanvas(*FMetafile, FLastPageW, FLastPageH, FXRes, FYRes);
  HDC dc = FCanvas->Handle();
  if (FXRes == 0) FXRes = GetDeviceCaps(dc, LOGPIXELSX);
  if (FYRes == 0) FYRes = GetDeviceCaps(dc, LOGPIXELSY);
}

std::unique_ptr<TMetafileCanvas> TZqCustomPDFExport::MakePageCanvas(TMetafile& metafile,
                                                                    int32_t pagew, int32_t pageh,
                                                                    int32_t xres, int32_t yres) {
  metafile.SetMMWidth(RoundHundredthsMM(pagew, xres));
  metafile.SetMMHeight(RoundHundredthsMM(pageh, yres));
  auto canvas = std::make_unique<TMetafileCanvas>(metafile, FReferenceDC);
  // The font is set to the page's resolution, not the reference device's, because the mapping
  // below makes page units the drawing units.
  canvas->Font().SetPixelsPerInch(yres);
  canvas->Brush().SetStyle(bsClear);
  HDC dc = canvas->Handle();
  const int devX = GetDeviceCaps(dc, LOGPIXELSX);
  const int devY = GetDeviceCaps(dc, LOGPIXELSY);
  if (xres == 0) xres = devX;
  if (yres == 0) yres = devY;
  // Drawing in page units fills the page whatever the reference's
  // resolution.
  if (devX != xres || devY != yres) {
    // The mapping mode must be set first, since the extents are ignored in the fixed modes. For a
    // page of 600 units per inch on a reference of 1200, 600 units then cover 1200 device pixels,
    // again one inch.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, xres, yres, nullptr);
    SetViewportExtEx(dc, devX, devY, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  return canvas;
}

bool TZqCustomPDFExport::DeviceRunsAlone() const {
  // One assigned handler from this list, or debug mode, is enough to make the result false.
  return !OnError && !OnInternStartPage && !OnExtraInfo && !OnReadInputPDF && !OnMergeText &&
         !OnReadWatermarkMeta && !FDebugMode;
}

// Discards the recording without sending it to the engine, unlike CloseCanvas. The canvas is freed
// under the export lock and before its metafile.
void TZqCustomPDFExport::FreeCanvas() {
  if (FCanvas) {
    LockExport();
    TFinally unlock([this] { UnlockExport(); });
    FCanvas.reset();
  }
  FMetafile.reset();
}

void TZqCustomPDFExport::CloseCanvas() {
  if (!FCanvas) return;
  int32_t devX = 0, devY = 0;
  {
    LockExport();
    TFinally unlock([this] { UnlockExport(); });
    // The resolution has to be read while the canvas still exists, since its device context goes
    // with it. The replay below needs both values.
    HDC dc = FCanvas->Handle();
    devX = GetDeviceCaps(dc, LOGPIXELSX);
    devY = GetDeviceCaps(dc, LOGPIXELSY);
    // Freeing the canvas ends the recording: the picture is the metafile's.
    FCanvas.reset();
  }
  TFinally drop([this] {
    // Freeing a metafile here cannot fail; should it ever, the page is
    // marked as damaged rather than the failure passed on.
    try {
      FMetafile.reset();
    } catch (...) {
      std::fputs("PDF Engine - metafile is corrupt, cannot destroy\n", stderr);
      FEMFErrorDuringCreation = true;
    }
  });
  // The inner block has ended, so the export lock taken there is released before the replay
  // starts. The metafile is freed on leaving the method, also when the replay throws.
  if (FMetafile && FMetafile->Handle() != nullptr)
    DrawMetafileEx(0, 0, 0, 0, FMetafile->Handle(), devX, devY);
}

// ---- Metafile replay ----

void TZqCustomPDFExport::DrawMetafile(int32_t x, int32_t y, HENHMETAFILE meta) {
  DrawMetafileEx(x, y, 0, 0, meta, 0, 0);
}

void TZqCustomPDFExport::DrawMetafileEx(int32_t x, int32_t y, int32_t w, int32_t h,
                                        HENHMETAFILE meta, int32_t DrawCanvasMetaXRes,
                                        int32_t DrawCanvasMetaYRes) {
  if (!FPrinting || FEngine == nullptr || meta == nullptr) return;
  TZqPDFCommandRec r;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  r.metaXRes = DrawCanvasMetaXRes;
  r.metaYRes = DrawCanvasMetaYRes;
  // The metafile handle travels as the numeric argument and the placement in the record. The
  // caller keeps ownership of the handle.
  EngineCommand(FEngine, ZQPDF_DRAWMETA, reinterpret_cast<intptr_t>(meta), &r);
  if (FDebugMode) WriteDebugCopy(meta);
}

void TZqCustomPDFExport::WriteDebugCopy(HENHMETAFILE meta) {
  namespace fs = std::filesystem;
  // The file system calls given ec report through it instead of throwing, so an unusable folder
  // shows up only as a failed copy further down.
  std::error_code ec;
  fs::path folder;
  if (!FDebugMetafilePath.empty()) {
    folder = fs::path(Utf8Encode(FDebugMetafilePath));
  } else {
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    folder = (ec ? fs::current_path(ec) : program.parent_path()) / "Debug";
  }
  fs::create_directories(folder, ec);
  // FPageNumber rises only when a page starts, so a watermark recorded ahead of the first page
  // goes to the file of page 0. Metafiles drawn under the same number share one file name.
  const fs::path file = folder / ("Page" + std::to_string(FPageNumber) + ".EMF");
  const UnicodeString path = Utf8Decode(file.string());
  HENHMETAFILE copy = CopyEnhMetaFileW(meta, path.c_str());
  // This frees the handle of the copy; the file on disk stays.
  if (copy != nullptr) DeleteEnhMetaFile(copy);
  // OnError receives the success message too, with code 0 in both cases; only the text tells them
  // apart.
  if (OnError)
    OnError(this, 0,
            (copy != nullptr ? u"Wrote debug file:" : u"Problem while writing debug file:") + path);
}

// ---- Engine commands ----

void TZqCustomPDFExport::InitDC() {
  if (FEngine != nullptr) EngineCommand(FEngine, ZQPDF_INITDC, 0, nullptr);
}

void TZqCustomPDFExport::EnlargeFontWidth(int32_t percent) {
  // An engine is enough here; unlike Command, this does not need a document being printed.
  if (FEngine != nullptr) EngineSetInteger(FEngine, 22, percent);
}

void TZqCustomPDFExport::Command(const UnicodeString& s, int32_t val) {
  if (!FPrinting || FEngine == nullptr) return;
  EngineCommand(FEngine, ZQPDF_TEXTCOMMAND, val, const_cast<char16_t*>(s.c_str()));
}

int32_t TZqCustomPDFExport::InternEngineCommand(int32_t ID, const UnicodeString& Command) {
  // Returns -1 when there is no engine, otherwise the engine's own result. It can be called while
  // no document is being printed.
  if (FEngine == nullptr) return -1;
  return EngineCommand(FEngine, ID, 0, const_cast<char16_t*>(Command.c_str()));
}

// ---- Outlines and links ----

void TZqCustomPDFExport::SetBookmark(const std::string& BookMarkName, int32_t x, int32_t y) {
  if (!FPrinting || FEngine == nullptr) return;
  TZqPDFCommandRec r;
  r.x = x;
  r.y = y;
  PutField(r.destName, BookMarkName);
  EngineCommand(FEngine, ZQPDF_BOOKMARK, 0, &r);
}

void TZqCustomPDFExport::SetLinkArea(const std::string& BookMarkName, const RECT& rc) {
  if (!FPrinting || FEngine == nullptr) return;
  TZqPDFCommandRec r;
  r.x = rc.left;
  r.y = rc.top;
  // The engine record takes a position and a size, not two corners: left 10 and right 110 give a
  // width of 100.
  r.w = rc.right - rc.left;
  r.h = rc.bottom - rc.top;
  PutField(r.destName, BookMarkName);
  EngineCommand(FEngine, ZQPDF_HYPERLINK, 0, &r);
}

void TZqCustomPDFExport::SetOutlineCharset(int32_t CharSet) {
  if (FEngine != nullptr) EngineSetInteger(FEngine, 24, CharSet);
}

namespace {

// Placement of an outline entry: after the entry aPrevious (levelMode 5)
// or as a child of aParent (4).
void Place(TZqPDFCommandRec& r, bool afterPrevious, int32_t aPrevious, int32_t aParent) {
  // levelRef holds an entry number whose meaning depends on levelMode, so the two must be set
  // together. The callers decide differently which of their two arguments wins.
  r.levelMode = afterPrevious ? 5 : 4;
  r.levelRef = afterPrevious ? aPrevious : aParent;
}

}  // namespace

int32_t TZqCustomPDFExport::SetOutline(const std::string& Caption, const std::string& BookMarkName,
                                       int32_t aPrevious, int32_t aParent) {
  if (!FPrinting || FEngine == nullptr) return 0;
  TZqPDFCommandRec r;
  PutField(r.caption, Caption);
  PutField(r.destName, BookMarkName);
  // Here a non-zero aPrevious wins. With aPrevious 7 and aParent 3 the entry follows 7; with both
  // zero it is placed as a child of 0.
  Place(r, aPrevious != 0, aPrevious, aParent);
  return EngineCommand(FEngine, ZQPDF_OUTLINE, 0, &r);
}

int32_t TZqCustomPDFExport::SetOutlineW(const UnicodeString& Caption,
                                        const UnicodeString& BookMarkName, int32_t aPrevious,
                                        int32_t aParent) {
  if (!FPrinting || FEngine == nullptr) return 0;
  TZqPDFCommandRec r;
  PutField(r.caption, Ansi(Caption));
  PutField(r.destName, Ansi(BookMarkName));
  // The record only borrows the caption's characters, so the string must live until the engine
  // command returns. The 8-bit caption is filled as well.
  r.wideText = Caption.c_str();
  r.flags = 2;
  Place(r, aPrevious != 0, aPrevious, aParent);
  return EngineCommand(FEngine, ZQPDF_OUTLINE, 0, &r);
}

int32_t TZqCustomPDFExport::SetOutlineXY(const std::string& Caption, int32_t X, int32_t Y,
                                         int32_t aPrevious, int32_t aParent) {
  if (!FPrinting || FEngine == nullptr) return 0;
  TZqPDFCommandRec r;
  PutField(r.caption, Caption);
  r.x = X;
  r.y = Y;
  // Here aParent decides, the reverse of SetOutline. With aPrevious 7 and aParent 3 the entry
  // becomes a child of 3; with aParent 0 it follows aPrevious, even when that is 0.
  Place(r, aParent == 0, aPrevious, aParent);
  return EngineCommand(FEngine, ZQPDF_OUTLINE, 0, &r);
}

int32_t TZqCustomPDFExport::SetOutlineXYW(const UnicodeString& pCaption, int32_t x, int32_t y,
                                          int32_t aPrevious, int32_t aParent) {
  if (!FPrinting || FEngine == nullptr) return 0;
  TZqPDFCommandRec r;
  // Only the wide caption is given; unlike SetOutlineW, the 8-bit field is not filled.
  r.wideText = pCaption.c_str();
  r.flags = 2;
  r.x = x;
  r.y = y;
  Place(r, aParent == 0, aPrevious, aParent);
  return EngineCommand(FEngine, ZQPDF_OUTLINE, 0, &r);
}

// ---- Channel records ----

namespace {

std::vector<uint8_t> ChannelRecord(int32_t Comm, int32_t magic, const RECT& r, const void* data,
                                   int32_t datalen) {
  // Missing data or a negative length yields a bare 28-byte header that states length 0.
  if (data == nullptr || datalen < 0) datalen = 0;
  std::vector<uint8_t> rec(28 + static_cast<size_t>(datalen), 0);
  // Seven four-byte numbers make up the 28-byte header, copied in the machine's own byte order.
  // Five bytes of data make a record of 33 bytes with 5 in the last header field.
  const int32_t head[7] = {Comm,
                           magic,
                           static_cast<int32_t>(r.left),
                           static_cast<int32_t>(r.top),
                           static_cast<int32_t>(r.right),
                           static_cast<int32_t>(r.bottom),
                           datalen};
  std::memcpy(rec.data(), head, sizeof head);
  if (datalen > 0) std::memcpy(rec.data() + 28, data, static_cast<size_t>(datalen));
  return rec;
}

}  // namespace

void TZqCustomPDFExport::WriteGDIComment(int32_t Comm, const RECT& r, const void* data,
                                         int32_t datalen) {
  const std::vector<uint8_t> rec = ChannelRecord(Comm, kChannelMagic, r, data, datalen);
  // The record goes into the metafile being recorded, so it keeps its place among the drawing
  // calls and is replayed with them. Canvas() throws when neither a page nor a form is open.
  GdiComment(Canvas().Handle(), static_cast<UINT>(rec.size()), rec.data());
}

void TZqCustomPDFExport::WriteGDICommentStr(int32_t Comm, const RECT& r, const std::string& text) {
  const std::vector<uint8_t> rec =
      ChannelRecord(Comm, kChannelMagic, r, text.data(), static_cast<int32_t>(text.size()));
  GdiComment(Canvas().Handle(), static_cast<UINT>(rec.size()), rec.data());
}

void TZqCustomPDFExport::WriteGDICommentStr(int32_t Comm, const RECT& r,
                                            const UnicodeString& utext) {
  // The length in the record counts UTF-8 bytes, not characters, so it is taken after the
  // conversion.
  const std::string text = Utf8Encode(utext);
  const std::vector<uint8_t> rec =
      ChannelRecord(Comm, kChannelMagicUtf8, r, text.data(), static_cast<int32_t>(text.size()));
  GdiComment(Canvas().Handle(), static_cast<UINT>(rec.size()), rec.data());
}

// ---- Printing a window ----

void TZqCustomPDFExport::PrintForm(TWindowObject* Form, bool screenshotmode) {
  if (!FPrinting || FEngine == nullptr)
    throw Exception(u"StartPage is only allowed within StartDoc and EndDoc!");
  const TWindowCaptureProc& capture = WindowCaptureProc();
  if (!capture) throw Exception(u"Cannot print the window: no window capture is installed");
  TWindowCapture picture;
  // The picture is taken and checked before StartPage, so a failure here leaves no page open. The
  // product is formed in size_t because two large 32-bit sizes could overflow an int.
  if (Form == nullptr || !capture(Form, screenshotmode, picture) || picture.Width <= 0 ||
      picture.Height <= 0 ||
      picture.Pixels.size() <
          static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height))
    throw Exception(u"Cannot print the window: its picture could not be taken");
  // One picture pixel becomes one page unit, so the page is as large as the window appears at the
  // default screen resolution.
  StartPage(picture.Width, picture.Height, kDefaultScreenPixelsPerInch, kDefaultScreenPixelsPerInch,
            0);
  WithCleanup(
      [&] {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = picture.Width;
        info.bmiHeader.biHeight = -picture.Height;  // rows from the top
        info.bmiHeader.biPlanes = 1;
        // Rows of 32-bit pixels need no padding, which is why Width times Height elements are
        // enough in the check above.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        StretchDIBits(Canvas().Handle(), 0, 0, picture.Width, picture.Height, 0, 0, picture.Width,
                      picture.Height, picture.Pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
      },
      [this] { EndPage(); });
}
