// The metafile device context: records every drawing call as an
// enhanced-metafile record while keeping the drawing state of a context of
// the reference device, so that mapping, clip and text queries answer as
// they would there. What the calls would paint is measured (not painted) to
// give each record and the header their bounds in device pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_format.h"

class TFileStream;
struct TEncodedDib;

class TEnhMetaFileDC : public TDeviceContext {
public:
  // reference: the device the picture is made for (resolution and page);
  // frame: picture frame in 0.01 mm, or null to take it from what is drawn;
  // description: the header's description, terminating zeros included.
  TEnhMetaFileDC(const TDeviceCaps& reference, const RECT* frame, std::u16string description);
  ~TEnhMetaFileDC() override;

  uint32_t ObjectType() const override { return OBJ_ENHMETADC; }
  RECT DeviceBounds() const override;

  // The file the metafile is written to when it is closed, if any.
  void SetOutputFile(std::unique_ptr<TFileStream> file);
  TFileStream* OutputFile() const { return FFile.get(); }

  // Ends the recording with the end-of-file record and completes the
  // header; answers the metafile. Later calls record nothing.
  std::vector<uint8_t> Finish();
  bool Finished() const { return FFinished; }

  // ---- State ----
  int SaveDC() override;
  BOOL RestoreDC(int savedDC) override;
  int SetMapMode(int mode) override;
  BOOL SetWindowOrgEx(int x, int y, POINT* old) override;
  BOOL SetWindowExtEx(int x, int y, SIZE* old) override;
  BOOL SetViewportOrgEx(int x, int y, POINT* old) override;
  BOOL SetViewportExtEx(int x, int y, SIZE* old) override;
  BOOL ScaleWindowExtEx(int xNum, int xDenom, int yNum, int yDenom, SIZE* old) override;
  BOOL ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom, SIZE* old) override;
  int SetGraphicsMode(int mode) override;
  BOOL SetWorldTransform(const XFORM* xform) override;
  BOOL ModifyWorldTransform(const XFORM* xform, DWORD mode) override;
  int IntersectClipRect(int left, int top, int right, int bottom) override;
  int ExcludeClipRect(int left, int top, int right, int bottom) override;
  int ExtSelectClipRgn(HRGN region, int mode) override;
  int OffsetClipRgn(int dx, int dy) override;
  BOOL SelectClipPath(int mode) override;
  UINT SetTextAlign(UINT align) override;
  int SetBkMode(int mode) override;
  COLORREF SetBkColor(COLORREF color) override;
  COLORREF SetTextColor(COLORREF color) override;
  int SetROP2(int rop2) override;
  int SetStretchBltMode(int mode) override;
  BOOL SetBrushOrgEx(int x, int y, POINT* old) override;
  int SetPolyFillMode(int mode) override;
  int SetArcDirection(int direction) override;
  BOOL SetMiterLimit(float limit, float* old) override;
  BOOL SetTextJustification(int breakExtra, int breakCount) override;
  HGDIOBJ SelectObject(HGDIOBJ object) override;
  HPALETTE SelectPalette(HPALETTE palette, BOOL forceBackground) override;
  UINT RealizePalette() override;
  void ObjectDeleted(HGDIOBJ object) override;

  // ---- Lines and shapes ----
  BOOL MoveToEx(int x, int y, POINT* old) override;
  BOOL LineTo(int x, int y) override;
  BOOL Polyline(const POINT* points, int count) override;
  BOOL PolylineTo(const POINT* points, DWORD count) override;
  BOOL PolyPolyline(const POINT* points, const DWORD* counts, DWORD polyCount) override;
  BOOL Polygon(const POINT* points, int count) override;
  BOOL PolyPolygon(const POINT* points, const int* counts, int polyCount) override;
  BOOL PolyBezier(const POINT* points, DWORD count) override;
  BOOL PolyBezierTo(const POINT* points, DWORD count) override;
  BOOL Rectangle(int left, int top, int right, int bottom) override;
  BOOL RoundRect(int left, int top, int right, int bottom, int width, int height) override;
  BOOL Ellipse(int left, int top, int right, int bottom) override;
  BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
           int yEnd) override;
  BOOL ArcTo(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
             int yEnd) override;
  BOOL Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
           int yEnd) override;
  BOOL Chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
             int yEnd) override;
  BOOL AngleArc(int x, int y, DWORD radius, float startAngle, float sweepAngle) override;

  // ---- Paths ----
  BOOL BeginPath() override;
  BOOL EndPath() override;
  BOOL AbortPath() override;
  BOOL CloseFigure() override;
  BOOL StrokePath() override;
  BOOL FillPath() override;
  BOOL StrokeAndFillPath() override;
  BOOL FlattenPath() override;

  // ---- Areas ----
  int FillRect(const RECT* rect, HBRUSH brush) override;
  int FrameRect(const RECT* rect, HBRUSH brush) override;
  BOOL InvertRect(const RECT* rect) override;
  BOOL FillRgn(HRGN region, HBRUSH brush) override;
  BOOL FrameRgn(HRGN region, HBRUSH brush, int width, int height) override;
  BOOL InvertRgn(HRGN region) override;
  BOOL PaintRgn(HRGN region) override;

  // ---- Text ----
  BOOL ExtTextOutW(int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                   const int* dx) override;

  // ---- Bitmaps and pixels ----
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop) override;
  BOOL BitBlt(int x, int y, int width, int height, HDC source, int xSource, int ySource,
              DWORD rop) override;
  BOOL StretchBlt(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                  int widthSource, int heightSource, DWORD rop) override;
  int StretchDIBits(int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                    int heightSource, const void* bits, const BITMAPINFO* info, UINT usage,
                    DWORD rop) override;
  BOOL AlphaBlend(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                  int widthSource, int heightSource, BLENDFUNCTION blend) override;
  BOOL TransparentBlt(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                      int widthSource, int heightSource, UINT transparent) override;
  BOOL GradientFill(const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                    ULONG mode) override;
  COLORREF SetPixel(int x, int y, COLORREF color) override;
  BOOL SetPixelV(int x, int y, COLORREF color) override;
  BOOL GdiComment(UINT size, const BYTE* data) override;

protected:
  // The hooks only measure: each adds the pixels it would touch to the
  // bounds of the call being recorded.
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
  bool DrawsGlyphsAtOrigins() const override { return false; }
  void DeviceSetPixel(int x, int y, COLORREF color) override;

private:
  class TCall;
  // Pixels touched, inclusive on all sides.
  struct TPixelBounds {
    bool Empty = true;
    RECT Box{0, 0, -1, -1};
    void Add(const RECT& inclusive);
  };

  template <class Call, class Write>
  auto Recorded(Call&& call, Write&& write, bool always = false);
  void AddPixels(double left, double top, double right, double bottom);
  // The bounds of the call being recorded, as a record stores them.
  RECT CallBounds() const;
  // Starts a record whose second field is the bounds of the call.
  size_t BeginBounded(uint32_t type);
  void Simple(uint32_t type);
  void Simple(uint32_t type, uint32_t value);
  void PointRecord(uint32_t type, int x, int y);
  void RectRecord(uint32_t type, int left, int top, int right, int bottom);
  void ArcRecord(uint32_t type, const RECT& box, POINT start, POINT end);
  void WorldRecord(uint32_t type, const XFORM& xform, DWORD mode);
  void PolyRecord(uint32_t type32, uint32_t type16, const POINT* points, size_t count);
  void PolyPolyRecord(uint32_t type32, uint32_t type16, const POINT* points, const uint32_t* counts,
                      size_t polyCount);
  void PutRegionData(const TRegionData& region);
  void RegionRecord(uint32_t type, const TRegionData& region, uint32_t brushIndex, SIZE stroke);
  void BlitRecord(uint32_t type, int x, int y, int width, int height, DWORD rop, int xSource,
                  int ySource, int widthSource, int heightSource, COLORREF sourceBkColor,
                  const TEncodedDib* dib);
  void SourceBlitRecord(uint32_t type, int x, int y, int width, int height, HDC source, int xSource,
                        int ySource, int widthSource, int heightSource, DWORD rop);
  void PatternFill(const RECT& rect, HBRUSH brush, DWORD rop);
  void WriteExtTextOut(int x, int y, UINT options, const RECT* rect, const char16_t* text,
                       UINT count, const int* dx);
  void WriteTextRecord(int x, int y, UINT options, const RECT* rect, const char16_t* text,
                       UINT count, const int32_t* advances);

  // Handle table: the index of an object in the metafile, creating its
  // record on first use; stock objects are named by number. 0 when the
  // table is full.
  uint32_t ObjectIndex(HGDIOBJ object);
  void WriteCreateRecord(HGDIOBJ object, uint32_t index);
  void SelectRecord(uint32_t index);

  TEmfRecordWriter FWriter;
  RECT FFrame{};
  bool FHasFrame = false;
  std::u16string FDescription;
  std::unique_ptr<TFileStream> FFile;
  bool FFinished = false;
  int FNesting = 0;  // recorded calls in progress; inner calls record nothing
  int FSaveDepth = 0;
  TPixelBounds FCall;
  TPixelBounds FPicture;
  std::unordered_map<HGDIOBJ, uint32_t> FObjectIndex;
  std::vector<HGDIOBJ> FSlots;  // by index; entry 0 unused
  std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> FFreeSlots;
  std::vector<int32_t> FAdvances;
};
