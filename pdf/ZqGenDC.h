// The generic drawing device of the PDF writer: a device that keeps the
// state of a device context itself -- a stack of state records with the
// transforms composed from them, and a table of logical pens, brushes,
// fonts and palettes -- and plays enhanced metafiles held in memory record
// by record into its own virtual drawing operations. It draws nothing: the
// content device below it decides what each operation writes.
//
// ZqGenDCStack.cpp holds the state stack and the transforms,
// ZqGenDCObjects.cpp the object table, ZqGenDCPlayer.cpp the metafile
// player and ZqGenDC.cpp the device's own state operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

// ---- Value types ----

struct TZqPoint {
  int32_t X = 0;
  int32_t Y = 0;
};
struct TZqsPoint {
  int16_t X = 0;
  int16_t Y = 0;
};
struct TZqSize {
  int32_t cX = 0;
  int32_t cY = 0;
};
struct TZqRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

// One record of text joined from several: where its characters begin in
// the joined text, and its box.
struct TZqTextPiece {
  int32_t Start = 0;
  TZqRect Box;
};

// A point (x, y) maps to (x*eM11 + y*eM21 + eDx, x*eM12 + y*eM22 + eDy).
struct TZqXFORM {
  float eM11 = 0;
  float eM12 = 0;
  float eM21 = 0;
  float eM22 = 0;
  float eDx = 0;
  float eDy = 0;
};
constexpr TZqXFORM kZqIdentityXForm{1, 0, 0, 1, 0, 0};

enum TZqPenStyles : uint8_t {
  zqps_Solid,
  zqps_Dash,
  zqps_Dot,
  zqps_DashDot,
  zqps_DashDotDot,
  zqps_Null,
  zqps_InsideFrame,
};

struct TZqPenData {
  int32_t Width = 0;
  TZqPenStyles lbStyle = zqps_Solid;
  TColor lcColor = 0;
  int32_t lbCap = 0;     // 0 round, 1 square, 2 flat
  int32_t fPenJoin = 0;  // 0 round, 1 miter, 2 bevel
};

// The style is one byte: values past the named ones are kept as they came.
enum TZqBrushStyles : uint8_t {
  zqbs_Solid,
  zqbs_Null,
  zqbsHatched,
  zqbs_Pattern,
  zqbs_Image,
  zqbs_Transparent,
};

struct TZqBushData {
  TZqBrushStyles lbStyle = zqbs_Solid;
  TColor lbColor = 0;
  uint32_t lbHatch = 0;  // hatch kind, image number or coverage, by style
};

struct TZqPalletteEntry {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;
};

// The 40-byte bitmap-information header followed by one colour.
struct TZqBitmapInfo {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
  uint32_t bmicolor = 0;
};
static_assert(sizeof(TZqBitmapInfo) == 44);

enum TZqPSFigureMode : uint8_t {
  zqsNoFigure,
  zqsStroke,
  zqsFill,
  zqsStrokeAndFill,
  zqsIntersectClip,
};

enum TZqTextAlignFlag : uint8_t {
  zqal_BASELINE,
  zqal_BOTTOM,
  zqal_CENTER,
  zqal_LEFT,
  zqal_RIGHT,
  zqal_UPDATECP,
  zqal_Special,
};
using TZqTextAlign = TSet<TZqTextAlignFlag, 6>;

enum TPSStretchMode : uint8_t {
  zqStandardImage,
  zqDontPaintImage,
  zqPaintImageInBackroundColor,
  zqIsAlpha,
};
using TPSStretchModes = TSet<TPSStretchMode, 3>;

// Option flags of the device, at their bit numbers (the numbered interface
// passes the set as its 32 bits).
enum TZqDevMode : uint8_t {
  zqClipRectSupport = 5,      // clip records are passed on
  zqMetaIsDOTNETEMF = 14,     // the metafile frame is not used for scaling
  zqHatchBrushIsSolid = 16,   // hatched brushes become solid black
  zqConvertColorsToCMYK = 9,  // every colour is written as CMYK
  zqNeverFill = 10,            // fills are drawn as strokes
  zqNoBITBLTFillRect = 11,     // pattern-copy blits fill nothing
  zqWhiteBrushIsTransparent = 12,  // white fills are left out
  zqDontStackWorldModifications = 13,  // world changes start from the base level
  zqPreserveBookmarkNames = 17,  // every destination name is also a named destination
  zqNoAutoTagsForPDFA = 18,      // PDF/A level A pages get no automatic paragraph tag
  zqAllowTransparentBit = 19,    // colour-key masks allowed (version 1.3 files)
  zqTextAsGlyphs = 20,           // text drawn as glyph outlines, never as Type3 fonts
  zqUseOldFontSubsetting = 21,   // font programs are never subset by a platform library
  zqWriteToUnicodeCMAP = 22,     // simple fonts get a ToUnicode map too
  zqDetailedGradients = 24,   // gradient rectangles are drawn as bitmaps
  zqArabicAlwaysAsOutline = 31,
  // Text output
  zqHebrewAlwaysAsOutline = 0,     // Hebrew text is drawn as glyph outlines
  zqThaiAlwaysAsOutline = 1,       // Thai text is drawn with Type3 fonts or outlines
  zqOutlineNumberDetection = 2,    // a leading number and its blank are written apart
  zqExactTextPositioning = 3,      // every character is placed by its advance
  zqDontAdjustTextSpacing = 4,     // no character or word spacing from the advances
  zqNoTextScaling = 6,             // the font width never scales text horizontally
  zqNoTextRectClipping = 7,        // the text rectangle does not clip
  zqDisableAutoGlyphs = 8,         // characters the font lacks are not drawn as outlines
  zqRenderTextInPathAsGlyph = 15,  // text inside a path bracket becomes outlines
  zqTestIfWeHaveCID = 23,          // CID text with a missing glyph is placed per character
  zqDontSimulateItalicFonts = 25,  // italic is never slanted by the text matrix
  zqDisableRotationAlignCorrection = 26,  // no start offset for rotated alignments
  zqNoOutlinesForASIANInPDFA = 27,  // CJK text in PDF/A or CID mode stays text
  zqInputIsWMFData = 28,           // advances are measured again on the work DC
  zqSimulateBoldFonts = 29,        // bold is simulated even where a bold face exists
  // --- export component ---
  // The export component keeps these two apart; the device does not read them.
  zqAlwaysHighResPDF = 30,
  zqNeverHighResPDF = 32,
  // --- end export component ---
};
using TZqDevModes = TSet<TZqDevMode, 32>;

enum TZqDevModeEx : uint8_t {
  zqDontDetectHorizontalDistortion = 0,  // text ignores the world's x stretch
  zqDontRecreateClipLevel = 1,  // a return to the base level writes no clips again
  zqDontCropBitmaps = 2,        // bitmaps are not cropped to their source
  zqPrintTextWordByWord = 3,    // text is written word by word
  zqMoveTopAlignedTextToBaseline = 4,  // top-aligned text is moved to its baseline
  zqDontSearchForImageDuplicates = 5,  // memory bitmaps are written again even when equal
  zqProhibitStretchDIBitsWithMask = 6,  // bitmap records ignore their constant opacity
  // ====== extended device hooks
  zqWriteNeedAppearances = 7,  // the form asks viewers to make field appearances
  // ====== end
};
using TZqDevModesEx = TSet<TZqDevModeEx, 9>;

enum TZqPDFAMode : uint8_t { zqdfaOff, zqdfaLevelA, zqdfaLevelB, zqdfaLevel3B, zqdfaAButInactive };

using PZqPoint = TZqPoint*;
using PZqsPoint = TZqsPoint*;
using PZqSize = TZqSize*;
using PZqInteger = int32_t*;
using PZqByte = uint8_t*;
using PZqXFORM = TZqXFORM*;
using PZqFontData = LOGFONTW*;
using PZqPalletteEntry = TZqPalletteEntry*;
using PZqBitmapInfo = TZqBitmapInfo*;

class TZqGenericDevice;

// ---- Writer states ----

struct TZqWriterStackClipRec {
  int32_t fActiveCount = 0;
  float fPoints[10][5] = {};
};

// What the content writer has written at one saved graphics state, so that
// it writes a value again only when it changes. The block copied by a push
// is everything here but the link.
struct TZqWriterStackBlock {
  TColor fFillColor = 0;
  uint32_t fFillStyle = 0;
  bool fBoldMode = false;
  bool fOutlineMode = false;
  bool fOutline = false;
  TColor fBKColor = 0;
  bool fOpaque = false;
  LOGFONTW fFontData{};
  float fFontHeight = 0;
  bool fFontSubscript = false;
  bool fFontSuperscript = false;
  TColor fPenColor = 0;
  long double fPenWidth = 0;
  TZqPenStyles fPenStyle = zqps_Solid;
  int32_t fPenCap = 0;
  TZqWriterStackClipRec fClip;
  int32_t fPenJoin = 0;
  TZqBushData fBrushData;
  float fCharSpacing = 0;
  float fWordSpacing = 0;
  float fTextScaling = 0;
  bool bIsUNIFont = false;
  TZqXFORM cmWorld;
  bool fPenIsNew = false;
  bool fBrushIsNew = false;
  bool fFontIsNew = false;
  int32_t lastitem = 0;
  std::string fFontName;
};

class TZqWriterStackVar : public TZqWriterStackBlock {
public:
  TZqWriterStackVar* fNext = nullptr;  // the record below, owned
};

// The base of the content work buffer.
class TZqPDFDeviceWorkBufferBasis {
public:
  virtual ~TZqPDFDeviceWorkBufferBasis() = default;
  TZqRect bbox;
};

// ---- State stack ----

// One saved device-context state.
class TZqDCStackVar {
public:
  TZqXFORM fWorld;
  int32_t cMapMode = 0;
  TZqPoint cViewPortOrg, cViewPortExt, cWindowOrg, cWindowExt;
  bool HasViewPort = false;
  int32_t fBrushOrgX = 0;
  int32_t fBrushOrgY = 0;
  int32_t fFont = 0;
  int32_t fPen = 0;
  int32_t fBrush = 0;
  int32_t fPalette = 0;
  TZqTextAlign fSetTextAlign;
  TZqTextAlign fCurrTextAlign;
  TColor fTextColor = 0;
  TColor fOutlineColor = 0;
  bool fOutline = false;
  bool fTextOutlineUsed = false;
  bool fTextIsOutline = false;
  TColor fBKColor = 0;
  bool fOpaque = false;
  bool fDontFillPolygon = false;
  float fCharSpacing = 0;
  float fWordSpacing = 0;
  float fTextScaling = 0;
  LOGFONTW fFontData{};
  std::u16string faFontName;
  bool FDontScaleFont = false;
  bool fFontSubscript = false;
  bool fFontSuperscript = false;
  TZqPenData fPenData;
  TZqBushData fBrushData;
  bool fPolyFillWinding = false;
  uint32_t fROP2 = 0;
  bool fArcDirectionClockWise = false;
  float fPenMiterLimit = 0;
  int32_t orgTextAlign = 0;
  bool bIsItalicFont = false;
  bool bIsBoldFont = false;
  bool bIsUnknownFont = false;
  bool bCheckedFont = false;
  bool fWorldDirty = false;
  bool fTextWorldDirty = false;
  bool fUseWorld = false;
  bool fBottomUpY = false;

  // Copies every field but fCurrTextAlign, fOutlineColor and
  // fTextIsOutline, and clears bCheckedFont.
  void Assign(const TZqDCStackVar& source);
  void SetFontName(const std::u16string& x) { faFontName = x; }
  const std::u16string& fFontName() const { return faFontName; }
  // The record of a fresh state.
  void InitDefault();
};

class TZqDCStack;

class TZqDCStackEntry {
public:
  TZqDCStackEntry();
  ~TZqDCStackEntry();
  TZqDCStackEntry(const TZqDCStackEntry&) = delete;
  TZqDCStackEntry& operator=(const TZqDCStackEntry&) = delete;

  // A fresh default record; the resolution from the stack when given.
  void Init(const TZqDCStack* source);
  void Copy(const TZqDCStackEntry& source);

  std::unique_ptr<TZqDCStackVar> FData;
  int32_t FDeviceXRes = 0;
  int32_t FDeviceYRes = 0;
  TZqDCStackEntry* fNext = nullptr;  // owned by the stack
  bool FBreak = false;
  TZqWriterStackVar* FBreakWrittenData = nullptr;  // owned while parked
  int32_t FNr = 0;
  TZqXFORM FLastWorld;
};

class TZqDCStack {
public:
  TZqDCStack();
  ~TZqDCStack();
  TZqDCStack(const TZqDCStack&) = delete;
  TZqDCStack& operator=(const TZqDCStack&) = delete;

  TZqDCStackVar* Data();
  int32_t Add();
  void AddBreak();
  void Remove(int32_t count);
  void RemoveFrom(int32_t fromNr);
  void RemoveBreak();
  void Clear();
  void NothingIsOK();
  void InitRes(int32_t xRes, int32_t yRes);
  PZqXFORM World();
  PZqXFORM TextWorld();
  void XYToDevice(int32_t& x, int32_t& y);
  void XYToDeviceNoOffset(int32_t& x, int32_t& y);

  TZqDCStackEntry* CurrentEntry() const { return FCurrent; }
  int32_t CurrentNr() const { return FCurrentNr; }
  int32_t DeviceXRes() const { return FDeviceXRes; }
  int32_t DeviceYRes() const { return FDeviceYRes; }
  bool BottomUpY() const { return fBottomUpY; }
  // Entries on the stack, breaks included.
  int32_t Depth() const;

  TZqGenericDevice* FDevice = nullptr;
  TZqDCStackEntry* FCurrent = nullptr;
  int32_t FCurrentNr = 0;
  TZqXFORM FCurrentTextWorld;
  int32_t FDeviceXRes = 96;
  int32_t FDeviceYRes = 96;
  int32_t FMetafileXRes = 96;
  int32_t FMetafileYRes = 96;
  bool fBottomUpY = false;
  long double FCurrentWorldXMult = 0;
  long double FCurrentWorldYMult = 0;
  TZqXFORM FCurrentWorld = kZqIdentityXForm;
  TZqXFORM FCurrentModWorld = kZqIdentityXForm;
  bool FCurrentWorldLocked = false;
  TZqXFORM FDeviceWorld = kZqIdentityXForm;
  long double FDeviceScaleX = 1;
  long double FDeviceScaleY = 1;
  bool WorldUpsideDown = false;
  bool WorldMirrored = false;
  bool LLBarCode = false;
  int32_t DeviceXOff = 0;
  int32_t DeviceYOff = 0;
  int32_t OutputXOff = 0;
  int32_t OutputYOff = 0;
  long double FontScale = 1;

private:
  void PopTop();
  void Recompose();
};

// ---- Logical objects ----

enum TZqBasicGDIObjectType : uint8_t {
  zqgdi_null,
  zqgdi_font,
  zqgdi_brush,
  zqgdi_pen,
  zqgdi_palette,
};

class TZqBasicGDIObject {
public:
  virtual ~TZqBasicGDIObject() = default;
  TZqBasicGDIObjectType Typ() const { return FTyp; }
  int32_t Index() const { return FIndex; }
  virtual void DebugText(std::string& s) const;

  TZqBasicGDIObjectType FTyp = zqgdi_null;
  int32_t FOwner = 0;
  int32_t FIndex = 0;
  int32_t RunningNr = 0;

protected:
  virtual const char* ClassName() const { return "TZqBasicGDIObject"; }
};

class TZqDvFont : public TZqBasicGDIObject {
public:
  void DebugText(std::string& s) const override;
  LOGFONTW Data{};
  std::u16string Name;

protected:
  const char* ClassName() const override { return "TZqDvFont"; }
};

class TZqDvBrush : public TZqBasicGDIObject {
public:
  void DebugText(std::string& s) const override;
  TZqBushData Data;

protected:
  const char* ClassName() const override { return "TZqDvBrush"; }
};

class TZqDvPen : public TZqBasicGDIObject {
public:
  void DebugText(std::string& s) const override;
  TZqPenData Data;

protected:
  const char* ClassName() const override { return "TZqDvPen"; }
};

class TZqDvPalette : public TZqBasicGDIObject {
public:
  int32_t Count = 0;
  std::vector<TZqPalletteEntry> Colors;

protected:
  const char* ClassName() const override { return "TZqDvPalette"; }
};

class TZqGenericDeviceObjects {
public:
  TZqGenericDeviceObjects();
  ~TZqGenericDeviceObjects();
  TZqGenericDeviceObjects(const TZqGenericDeviceObjects&) = delete;
  TZqGenericDeviceObjects& operator=(const TZqGenericDeviceObjects&) = delete;

  void Clear();
  TZqBasicGDIObject* Add(TZqBasicGDIObjectType typ);
  int32_t Append(std::unique_ptr<TZqBasicGDIObject> obj);
  void Delete(int32_t ind);
  void IncLevel() { ++FCurrentDCLevel; }
  void DecLevel();
  int32_t GetStockObject(uint32_t num) const;
  TZqBasicGDIObject* GetObjects(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(FObjList.size()); }

  int32_t FRunningNr = 0;
  std::vector<std::unique_ptr<TZqBasicGDIObject>> FObjList;
  int32_t FStockLast = 0;
  std::vector<int32_t> FFreeList;
  int32_t FCurrentDCLevel = 0;
  int32_t FStockObjects[18] = {};
};

// ---- The device ----

class TZqGenericDevice {
public:
  // Runs this class's InitDC; a descendant with a reset of its own calls
  // its InitDC from its constructor (a constructor cannot reach it).
  TZqGenericDevice();
  virtual ~TZqGenericDevice();
  TZqGenericDevice(const TZqGenericDevice&) = delete;
  TZqGenericDevice& operator=(const TZqGenericDevice&) = delete;

  // ---- Virtual operations ----
  virtual void InitDC();
  virtual bool PlayEnhMetaFile(const void* pBuffer, int32_t cBuffer, int32_t X, int32_t Y,
                               int32_t W, int32_t H, bool OnlyInitPage, int32_t MetaXRes,
                               int32_t MetaYRes);
  virtual bool PSPlayStartPage(int32_t Width, int32_t Height, int32_t XRes, int32_t YRes);
  virtual void PSPlayEndPage(bool Opened);
  virtual void PSPlayFinish();
  virtual int32_t PSStretchDIBits(bool has_pal, float x, float y, float w, float h, int32_t sx,
                                  int32_t sy, int32_t sw, int32_t sh, bool DoCropToSource,
                                  const void* bits, const TZqBitmapInfo* pInfo,
                                  const TZqPalletteEntry* POrgColors, uint32_t rop,
                                  TPSStretchModes modes);
  virtual void PolyBezier(const TZqPoint* lppt, uint32_t Count, bool _to);
  virtual void Polygon(const TZqPoint* lppt, uint32_t Count);
  virtual void Polyline(const TZqPoint* lppt, uint32_t Count, bool _to, bool pstart, bool pend);
  virtual void PolyPolyline(const TZqPoint* lppt, const int32_t* lpdwPolyPoints, uint32_t Count);
  virtual void PolyPolygon(const TZqPoint* lppt, const int32_t* lpdwPolyPoints, uint32_t Count);
  virtual void SetPixelV(int32_t X, int32_t Y, TColor Color);
  virtual void MoveToEx(int32_t X, int32_t Y, TZqPoint* pt);
  virtual int32_t SaveDC();
  virtual void RestoreDC(int32_t rel);
  virtual void PSRestoreState();
  virtual void PSSaveState();
  virtual void PSStartGraphic(bool new_clip);
  virtual void CheckFont();
  virtual void NextAddBitmapIsMask(int32_t AlphaValue);
  virtual void AngleArc(int32_t X, int32_t Y, int32_t radius, float StartAngle, float SweepAngle);
  virtual void Ellipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool filled);
  virtual void Rectangle(int32_t X, int32_t Y, int32_t x1, int32_t y1);
  virtual void FillRect(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Color);
  virtual void FillRectF(float X, float Y, float W, float H, TColor Color);
  virtual void RoundRect(int32_t X, int32_t Y, int32_t x1, int32_t y1, int32_t Width,
                         int32_t height);
  virtual void Arc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x,
                   int32_t start_y, int32_t end_x, int32_t end_y, bool _to);
  virtual void Chord(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x,
                     int32_t start_y, int32_t end_x, int32_t end_y);
  virtual void Pie(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x,
                   int32_t start_y, int32_t end_x, int32_t end_y);
  virtual void LineTo(int32_t X, int32_t Y);
  virtual void PolyDraw(const TZqPoint* pPt, const uint8_t* pTypes, int32_t Count);
  virtual void BeginPath(TZqPSFigureMode state);
  virtual bool EndPath();
  virtual void StrokeAndFillPath(bool stroke, bool fill);
  virtual void CloseFigure();
  virtual void SelectClipPath(int32_t mode);
  virtual void SelectClipRGN(int32_t mode, int32_t X, int32_t Y, int32_t x1, int32_t y1,
                             int32_t Count, const void* pRects);
  virtual void GDIComment(int32_t buflen, const void* buffer);
  virtual void PaintRgnData(int32_t RgnDataSize, const uint8_t* pRgnData);
  virtual void BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t rop);
  // bits and BitInfo are null when a DIB record carries no bitmap; a
  // BitInfo the player passes is a 40-byte header with its whole colour
  // table after it.
  virtual int32_t StretchDIBits(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SrcX,
                                int32_t SrcY, int32_t SrcW, int32_t SrcH, const void* bits,
                                const void* BitInfo, uint32_t iUsage, uint32_t rop, bool IsAlpha);
  virtual void DrawXObject(int32_t id, float x, float y, float w, float h, bool NeedColor);
  virtual void ExtTextOut(int32_t X, int32_t Y, uint32_t Option, TZqRect& r, const char16_t* p,
                          const char* ps, int32_t Count, const int32_t* pDx);
  // Text of several records that continue one another on a line, left
  // aligned, with no options and a transparent background: Count
  // characters from (X, Y) with their advances, and where each record
  // began (the first at 0) with its box. A device may give the text out as
  // one where that places every character as the records would; this one
  // gives out each record on its own.
  virtual void ExtTextOutJoined(int32_t X, int32_t Y, const char16_t* p, int32_t Count,
                                const int32_t* pDx, const std::vector<TZqTextPiece>& Pieces);

  // ---- State ----
  TZqDCStackVar* DCData() { return FStack->Data(); }
  TZqWriterStackVar* WrittenData();
  void SetWindowExtEx(int32_t X, int32_t Y, TZqPoint* lppt);
  void SetWindowOrgEx(int32_t X, int32_t Y, TZqPoint* lppt);
  void SetViewPortExtEx(int32_t X, int32_t Y, TZqPoint* lppt);
  void SetViewPortOrgEx(int32_t X, int32_t Y, TZqPoint* lppt);
  void SetBrushOrgEx(int32_t X, int32_t Y, TZqPoint* lppt);
  void ScaleViewportExtEx(int32_t Xnum, int32_t Xdenom, int32_t Ynum, int32_t Ydenom,
                          TZqSize* size);
  void ScaleWindowExtEx(int32_t Xnum, int32_t Xdenom, int32_t Ynum, int32_t Ydenom,
                        TZqSize* size);
  int32_t SetMapMode(int32_t mode);
  void SetWorldTransform(double eM11, double eM12, double eM21, double eM22, double eDx,
                         double eDy);
  void ModifyWorldTransform(const TZqXFORM* pform, int32_t mode);
  void SetResolution(int32_t XRes, int32_t YRes);
  void SetDeviceModes(TZqDevModes Value) { FDeviceModes = Value; }
  TZqDevModes DeviceModes() const { return FDeviceModes; }
  TZqDevModesEx DeviceModesEx() const { return FDeviceModesEx; }
  void SetDeviceModesEx(TZqDevModesEx Value) { FDeviceModesEx = Value; }
  int32_t SetBKMode(int32_t mode);
  int32_t SetPolyFillMode(int32_t mode);
  int32_t SetRop2(uint32_t ropmode);
  int32_t SetTextAlign(int32_t align);
  TColor SetTextColor(TColor Color);
  TColor SetBKColor(TColor Color);
  void SetArcDirection(int32_t ArcDirection);
  void SetMiterLimit(float miter);
  void SetTextJustification(int32_t nBreakExtra, int32_t nBreakCount);
  void PolyDraw16(const TZqsPoint* pPt, const uint8_t* pTypes, int32_t Count);
  int32_t OffsetClipRgn(int32_t X, int32_t Y);
  int32_t ExcludeClipRect(int32_t X, int32_t Y, int32_t x1, int32_t y1);
  int32_t IntersectClipRect(int32_t X, int32_t Y, int32_t x1, int32_t y1);
  void FillRgnData(int32_t RgnDataSize, const uint8_t* pRgnData, int32_t brush);
  void FrameRgnData(int32_t RgnDataSize, const uint8_t* pRgnData, int32_t brush, int32_t X,
                    int32_t Y);
  void InvertRgnData(int32_t RgnDataSize, const uint8_t* pRgnData);
  void AbortPath();

  // ---- Objects ----
  int32_t CreatePen(int32_t PenStyle, int32_t Width, TColor Color);
  int32_t CreateBrushIndirect(int32_t Style, TColor Color, uint32_t Hatch);
  int32_t CreateBrushImage(int32_t ImageID, TColor Color);
  int32_t CreateTransparentBrush(const uint8_t* ImageData, TColor Color);
  int32_t CreatePalette(int32_t NumEntries, const TZqPalletteEntry* pPalEntry);
  int32_t CreateFontIndirect(const LOGFONTW* plf);
  void PSDeleteObject(int32_t ObjHandle);
  int32_t SelectObject(int32_t ObjHandle);
  int32_t SelectPalette(int32_t palette);
  void RealizePalette() {}

  // ---- Helpers ----
  int32_t OutputY(int32_t y) const;
  float OutputYF(float y) const;
  int32_t RemoveYOffset(int32_t y) const;
  void PushWrittenData();
  bool PopWrittenData();
  // The quick-zoom level as a divisor: a level below 1 counts as 1.
  int32_t QuickZoomDivisor() const { return QuickZoomLevel < 1 ? 1 : QuickZoomLevel; }

  bool EMFErrorDuringCreation() const { return FEMFErrorDuringCreation; }
  bool AbortTask() const { return FAbortTask; }
  void SetAbortTask(bool v) { FAbortTask = v; }
  TZqPDFAMode PDFAMode() const { return FPDFAMode; }
  void SetPDFAMode(TZqPDFAMode v) { FPDFAMode = v; }
  bool TransparentBIT() const { return FTransparentBIT; }
  TColor TransparentBitColor() const { return FTransparentBitColor; }
  void SetTransparentBitColor(TColor v) { FTransparentBitColor = v; }
  TZqDCStack& Stack() { return *FStack; }
  TZqGenericDeviceObjects& GDIObjects() { return *FGDIObjects; }

  // ---- Fields ----
  int32_t PageXResolution = 72;
  int32_t PageYResolution = 72;
  std::string EMFDebugPath;
  int32_t QuickZoomLevelDefault = 1;
  int32_t EMFDebugCount = 0;
  bool FTransparentBIT = false;
  bool FNeedStrokeFill = false;
  bool FLastWasLine = false;
  TColor FTransparentBitColor = 0xFFFFFF;
  bool FInClosedPolyLine = false;
  bool FHasToPos = false;
  int32_t fJustTextBreakExtra = 0;
  int32_t fJustTextBreakCount = 0;
  int32_t fJustTextError = 0;
  int32_t SaveDCLevel = 0;
  bool FNeedTextWorld = false;
  bool FNeedWorld = false;
  bool FUseTextRotation = false;
  long double TextRotationAngle = 0;
  std::unique_ptr<TZqDCStack> FStack;
  bool FInPolyLine = false;
  TZqWriterStackVar* FWrittenData = nullptr;  // owned with the records below
  std::unique_ptr<TZqGenericDeviceObjects> FGDIObjects;
  bool FEMFErrorDuringCreation = false;
  TDateTime FStartDate = 0;
  bool FAbortTask = false;
  bool FPathHasAttr = false;
  TZqPSFigureMode fPathState = zqsNoFigure;
  int32_t fPathLevel = 0;
  int32_t CoordinateYOff = 0;
  int32_t CoordinateXOff = 0;
  int32_t PDFCoordinateYOff = 0;
  long double FCurrentFontMult = 0;
  TZqDevModes FDeviceModes;
  TZqDevModesEx FDeviceModesEx;
  bool FWorkOnWatermark = false;
  TZqPDFAMode FPDFAMode = zqdfaOff;
  int32_t QuickZoomLevel = 1;
  bool MetaIsDOTNETEMF = false;
  bool NoOffsetEMF = false;

private:
  class TPlayer;
  friend class TPlayer;
  void FreeWrittenData();
};

// ---- Helpers of the unit ----

void ExchangeInt(int32_t& a, int32_t& b);
void SetRectLTRB(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TZqRect& R);
// a*b/c with a 64-bit product, truncated toward zero and held to 32 bits; a
// zero c raises EZeroDivide.
int32_t MulDivTrunc(int32_t a, int32_t b, int32_t c);
// R = A followed by B.
void CombineXForm(const TZqXFORM& A, const TZqXFORM& B, TZqXFORM& R);
// Of two colours, the one at pos between start and stop.
TColor MixGradientColor(TColor c1, TColor c2, long double pos, long double start,
                        long double stop);

// Process-wide values of the unit.
// The quick-zoom level of devices created from now on; negative values are
// ignored. Answers true in every case.
bool ZqSetDefaultQuickZoomLevel(int32_t level);
int32_t ZqDefaultQuickZoomLevel();
// Makes the player copy every metafile even without a debug folder.
void ZqSetEMFDebugSwitch(bool on);
bool ZqEMFDebugSwitch();
// How filled poly-polygons drawn with a null or inside-frame pen are finished.
extern TZqPSFigureMode ZqPolyPolygonNullPenMode;
// The gradient-fill function of the drawing layer is available (set at
// start-up).
extern bool ZqGradientFillAvailable;
// Where the player's problem reports go (the error stream unless replaced).
extern void (*ZqGenDCDebugOutput)(const std::string& text);

void ZqGenDCStartup();
void ZqGenDCShutdown();
