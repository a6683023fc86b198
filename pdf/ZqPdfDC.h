// The content device of the PDF writer: it turns the drawing operations the
// metafile player hands the generic device into the operators of one page
// content stream, built in a work buffer. Fonts, images, patterns, links
// and the editor's embedded commands are asked of the PDF device through
// the virtual PS... hooks; here they keep harmless answers, so the content
// logic runs on its own.
//
// ZqPdfDCBuffer.cpp holds the work buffer and the unit's free functions,
// ZqPdfDC.cpp the output, sections, graphics state and transforms,
// ZqPdfDCShapes.cpp paths, shapes, pens, brushes and clipping, and
// ZqPdfDCHooks.cpp bitmaps, comment records, hooks and string escaping.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/ZqGenDC.h"
#include "platform/gdi/dc.h"

class TZqGenericPSDevice;

// ---- Colours ----

enum TVeskColorMode : int32_t {
  zqStandardColor = 0,
  zqRGBMode = 1,
  zqCMYKMode = 2,
  zqGrayMode = 3,
};

// The 28-byte colour record of the device and of the comment channel.
struct TVeskColorCommand {
  int32_t select = 0;  // 1 font, 2 pen, 3 fill colour (sign ignored)
  int32_t magic = 0;   // 291100
  int32_t mode = 0;    // TVeskColorMode; -2 and -3 convert the TColor
  float RC = 0;
  float GM = 0;
  float BY = 0;
  float K = 0;
};
static_assert(sizeof(TVeskColorCommand) == 28);

enum TVESKColorSel : int32_t { ZqSStrokeColor = 0, zqsFillColor = 1 };

// Viewer and font options of the PDF device.
enum TVESKOption : uint8_t {
  zqCreateAutoLinks,
  zqHideToolbar,
  zqHideMenuBar,
  zqHideWindowUI,
  zqCMYKFontMode,  // colour records start in CMYK conversion
  zqDisableAutoBoldSimulation,
  zqAllSymbolFontsAsGlyph,
  zqScalingNone,
};
using TVESKOptions = TSet<TVESKOption, 7>;

// ---- The work buffer ----

enum TZqPDFDeviceWorkBufferDelay : uint8_t { zqDelayOff, zqInitDelay, zqNowDelay, zqDelayAbort };

// A growable 8-bit text buffer for content operators, with the number
// formatting of everything the content device writes.
class TZqPDFDeviceWorkBuffer : public TZqPDFDeviceWorkBufferBasis {
public:
  explicit TZqPDFDeviceWorkBuffer(int32_t minsize);
  ~TZqPDFDeviceWorkBuffer() override;
  TZqPDFDeviceWorkBuffer(const TZqPDFDeviceWorkBuffer&) = delete;
  TZqPDFDeviceWorkBuffer& operator=(const TZqPDFDeviceWorkBuffer&) = delete;

  void BeginUse();
  void EndUse() { bUsed = false; }
  // Operators and numbers go in a few bytes at a time: what fits is copied
  // in place.
  void Append(std::string_view s) {
    if (s.empty()) return;
    if (int64_t{iBuflen} + static_cast<int64_t>(s.size()) < iBufmax) {
      std::memcpy(pBuffer + iBuflen, s.data(), s.size());
      iBuflen += static_cast<int32_t>(s.size());
      return;
    }
    Put(s.data(), s.size());
  }
  void Append(std::u16string_view s);
  void Append(const char* s) { Append(std::string_view(s)); }
  void AppendInt(int64_t value, bool AndSpace);
  void AppendFloat(double value, int32_t Digits = 5, bool NoSpace = false);
  void AppendFloats(const double* Values, int32_t count, int32_t Digits);
  void AppendFloats(std::initializer_list<double> Values, int32_t Digits) {
    AppendFloats(Values.begin(), static_cast<int32_t>(Values.size()), Digits);
  }
  void AppendFloatXY(double value);
  void AppendIntXY(int32_t value);
  void AppendIntTextX(int32_t value);
  void AppendClean(std::string_view s);
  void AppendClean(std::u16string_view s);
  void AppendPWide(const char16_t* pw, int32_t count);
  void AppendHexStr(std::string_view s);
  void AppendColor(TColor color, TVeskColorCommand& ExColor, int32_t select,
                   std::string_view command = {});
  void Delay(TZqPDFDeviceWorkBufferDelay DelayMode);
  void Shrink(int32_t count);
  void Write(std::ostream& Stream);
  void Clear();
  std::string Copy(int32_t startindex, int32_t len);
  std::string Contents();
  void SetContents(std::string_view value);
  int32_t Pos() const { return iBuflen; }
  void SetPos(int32_t v);

  int32_t Capacity() const { return iBufmax; }
  int32_t NextIncrease() const { return fNextIncrease; }
  TZqPDFDeviceWorkBufferDelay DelayMode() const { return fDelayMode; }
  // The text written so far, without ending a delay.
  std::string_view View() const { return std::string_view(pBuffer, static_cast<size_t>(iBuflen)); }

  int32_t QuickZoomLevel = 0;
  TZqGenericPSDevice* FParentDevice = nullptr;
  std::string _LastTJ;
  std::string _LastPSFontName;

private:
  void EnsureSpace(int32_t n);
  void Put(const char* s, size_t n);

  char* pBuffer = nullptr;
  int32_t iBufmax = 0;
  // Bytes the block at pBuffer holds: a buffer cleared and grown again
  // within them keeps its block.
  int64_t fAllocated = 0;
  int32_t iBuflen = 0;
  bool bUsed = false;
  std::string fDelayedOutput;
  TZqPDFDeviceWorkBufferDelay fDelayMode = zqDelayOff;
  int32_t fDelayStartPos = 0;
  int32_t fNextIncrease = 1024;
};

// Formats one number by the content number rule into out (at least 64
// bytes); answers its length.
int32_t ZqFormatPDFNumber(double value, int32_t Digits, char* out);

// A colour (system colours resolved) as three fractions with two decimals.
std::string ColorToPDFRGB(TColor color);
// Darkens (amount < 0) or lightens each channel by amount percent.
TColor AdjustBrightness(TColor color, int32_t amount);
// The code page of a font charset; 1252 for anything unknown.
uint32_t PDFCharsetToCodePage(int32_t charset);

// ---- The content device ----

enum TVESKPSMode : uint8_t { zqsUndefined, zqsText, zqsGraphic };
enum TZqPDFCidFontMode : uint8_t { zqCIDOff, zqCIDUnicode, zqCIDSymbolOnly, zqCIDCompressed };
enum TZqPDFFontMode : uint8_t {
  zqUseTrueTypeFonts,              // TrueType fonts, not embedded
  zqEmbedTrueTypeFonts,            // embedded whole
  zqEmbedSymbolTrueTypeFonts,      // only symbol fonts embedded, whole
  zqUseBase14Type1Fonts,           // the standard 14 fonts, never embedded
  zqEmbedSubsetTrueType_Charsets,  // subsets that keep the whole character set
  zqEmbedSubsetTrueType_UsedChar,  // subsets of the characters used
  zqEmbedType3,                    // drawn as Type3 glyphs
  zqEmbedCIDFonts,                 // CID fonts of the glyphs used
};

class TZqGenericPSDevice : public TZqGenericDevice {
public:
  TZqGenericPSDevice();
  ~TZqGenericPSDevice() override;

  // ---- Hooks (the PDF device implements them) ----
  virtual void PSPrepareType3(const LOGFONTW* font, const char16_t* text, int32_t count,
                              int32_t* subFonts, uint8_t* codes);
  virtual bool PSIsType3Font(const std::u16string& name);
  virtual bool PSStartOutput(std::ostream* OutputStream);
  virtual void PSEndOutput();
  virtual bool PSCheckOutput();
  virtual void PSWritePenAndBrush(bool stroke, bool fill, TZqPDFDeviceWorkBuffer& aBuffer);
  virtual void PSWriteTextAttributes(TZqPDFDeviceWorkBuffer* aBuffer, float height);
  virtual bool PSMapType3Chars(const char16_t* text, int32_t count, int32_t* subFonts,
                               uint8_t* codes);
  virtual int32_t PSGetFontWidth();
  virtual bool PSUnusedHook2(int32_t, int32_t);
  virtual void PSSelectBrush(TZqPDFDeviceWorkBuffer& aBuffer, int32_t Mode, TColor color,
                             int32_t id);
  virtual void PSAddColorSpace(const std::string& name, int32_t typ, const void* Data,
                               int32_t datalen, int32_t N, const std::string& AText);
  virtual float PSTextWidth(const char* pText, int32_t Len, float size);
  virtual bool PSIsBase14Font();
  virtual float PSTextWidthW(const char16_t* pText, int32_t Len, float size);
  virtual void PSFontHeight(float& base, float& height, float size);
  virtual bool PSTextWidthArray(const char* p, int32_t Len, float size,
                                std::vector<int32_t>& WidthArray, float Mult);
  virtual bool PSTextWidthArrayW(const char16_t* p, int32_t Len, float size,
                                 std::vector<int32_t>& WidthArray, float Mult);
  virtual std::string PSWideCharToMultiByte(const char16_t* pText, int32_t Len);
  virtual void PSCommand(TZqRect& R, int32_t command, const std::u16string& s, bool& handled);
  virtual void PSBinCommand(TZqRect& R, int32_t command, const uint8_t* Data, int32_t datalen,
                            bool& handled);
  virtual int32_t PSUnusedHook4(int32_t, int32_t, int32_t, int32_t);
  virtual void PSThumbnailFillRect(int32_t x, int32_t y, int32_t w, int32_t h, TColor color);
  virtual void PSCreateHyperLink(int32_t x, int32_t y, int32_t w, int32_t h,
                                 const std::u16string& url, const std::u16string& custom_action);
  virtual void PSUsedChars(const char* pText, int32_t Len, const std::vector<uint16_t>& cids);
  virtual int32_t PSUsedCharGID(char16_t unicode, int32_t gid, int32_t& w);
  // The same for a character above U+FFFF (one glyph for its two units).
  virtual int32_t PSUsedSupplementaryGID(uint32_t character, int32_t gid, int32_t& w);
  // The same for a shaped glyph (a joined form or a ligature) standing for
  // the text.
  virtual int32_t PSUsedShapedGID(const std::u16string& text, int32_t gid, int32_t& w);
  virtual void PSUsedCharsW(const char16_t* pText, int32_t Len,
                            const std::vector<uint16_t>& cids);

  // ---- Overridden operations ----
  void InitDC() override;
  void PSPlayFinish() override;
  void PolyBezier(const TZqPoint* lppt, uint32_t Count, bool _to) override;
  void Polygon(const TZqPoint* lppt, uint32_t Count) override;
  void Polyline(const TZqPoint* lppt, uint32_t Count, bool _to, bool pstart, bool pend) override;
  void PolyPolyline(const TZqPoint* lppt, const int32_t* lpdwPolyPoints, uint32_t Count) override;
  void PolyPolygon(const TZqPoint* lppt, const int32_t* lpdwPolyPoints, uint32_t Count) override;
  void SetPixelV(int32_t X, int32_t Y, TColor Color) override;
  void MoveToEx(int32_t X, int32_t Y, TZqPoint* pt) override;
  int32_t SaveDC() override;
  void RestoreDC(int32_t rel) override;
  void PSRestoreState() override;
  void PSSaveState() override;
  void PSStartGraphic(bool new_clip) override;
  void CheckFont() override;
  void AngleArc(int32_t X, int32_t Y, int32_t radius, float StartAngle, float SweepAngle) override;
  void Ellipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool filled) override;
  void Rectangle(int32_t X, int32_t Y, int32_t x1, int32_t y1) override;
  void FillRect(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Color) override;
  void FillRectF(float X, float Y, float W, float H, TColor Color) override;
  void RoundRect(int32_t X, int32_t Y, int32_t x1, int32_t y1, int32_t Width,
                 int32_t height) override;
  void Arc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x, int32_t start_y,
           int32_t end_x, int32_t end_y, bool _to) override;
  void Chord(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x, int32_t start_y,
             int32_t end_x, int32_t end_y) override;
  void Pie(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x, int32_t start_y,
           int32_t end_x, int32_t end_y) override;
  void LineTo(int32_t X, int32_t Y) override;
  void PolyDraw(const TZqPoint* pPt, const uint8_t* pTypes, int32_t Count) override;
  void BeginPath(TZqPSFigureMode state) override;
  void StrokeAndFillPath(bool stroke, bool fill) override;
  void CloseFigure() override;
  void SelectClipPath(int32_t mode) override;
  void SelectClipRGN(int32_t mode, int32_t X, int32_t Y, int32_t x1, int32_t y1, int32_t Count,
                     const void* pRects) override;
  void GDIComment(int32_t buflen, const void* buffer) override;
  void BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t rop) override;
  int32_t StretchDIBits(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SrcX, int32_t SrcY,
                        int32_t SrcW, int32_t SrcH, const void* bits, const void* BitInfo,
                        uint32_t iUsage, uint32_t rop, bool IsAlpha) override;

  // As Polyline with both ends, drawn with a pen of the given width.
  void PolylineEx(const TZqPoint* lppt, uint32_t Count, bool _to, int32_t Width);

  // ==== Text output (ZqPdfDCText.cpp, ZqPdfDCTextSplit.cpp, ZqPdfDCTextOutline.cpp) ====
  // Option bits: 2 opaque background, 4 clipped to r, 16 p holds glyph
  // indexes. p is UTF-16 text or nil, ps 8-bit text (widened when p is
  // nil); pDx one advance per character in logical units, or nil.
  void ExtTextOut(int32_t X, int32_t Y, uint32_t Option, TZqRect& r, const char16_t* p,
                  const char* ps, int32_t Count, const int32_t* pDx) override;
  // Joined text goes out as one where its font places every glyph by its
  // own advance; else as the records came.
  void ExtTextOutJoined(int32_t X, int32_t Y, const char16_t* p, int32_t Count, const int32_t* pDx,
                        const std::vector<TZqTextPiece>& Pieces) override;
  // Zero-terminated 8-bit text on its baseline; no rectangle is an empty one.
  void TextOut(int32_t x, int32_t y, const char* ps, const TZqRect* pRect);
  // count characters with their advances pw (nil for none).
  void TextExtOut(int32_t x, int32_t y, const char* ps, const int32_t* pw, int32_t count,
                  const TZqRect* pRect);
  // Text at the last text position.
  void TextAppend(const char* ps);
  // Draws text as filled glyph outlines at x, y (from the baseline or, when
  // FromBaseline is false, from the top); answers the width drawn, negated
  // when nothing was drawn.
  int32_t PSTextAsOutlines(int32_t x, int32_t y, bool FromBaseline, bool GlyphIndexes,
                           const int32_t* pDx, int32_t count, const char* ps,
                           const char16_t* pw, const TZqRect& r);
  // Where errors of text output go (code 1 of ZqGlobalEvent, then this).
  std::function<void(TZqGenericPSDevice* Sender, const std::string& Text)> FOnTextError;
  // ==== end of text output ====

  // ====== Type3 fonts (ZqPdfDCType3.cpp)
  // The glyph-outline writer of Type3 glyphs: the outline of text in font
  // at an em of 1000, on the baseline, y upwards, x scaled by sx, closed
  // with a fill, into buffer; the box of the outline points (Left, lowest
  // y, Right, highest y) into buffer.bbox. Answers the advance at an em of
  // 1000, negated when nothing was drawn. The device's own state is left
  // as it was.
  int32_t AppendType3GlyphOutlines(const char16_t* text, int32_t count, const LOGFONTW& font,
                                   TZqPDFDeviceWorkBuffer& buffer, float sx);
  // ====== end of Type3 fonts

  // ---- Sections and state (used by the PDF device too) ----
  void PSStartText(int32_t& x, int32_t& y, int32_t dx, int32_t dy);
  void PSEndText();
  void PSEndGraphic();
  void PSWriteWorld(bool new_clip);
  void PSPaintFigure();
  TZqPoint PSWorldToPage(int32_t x, int32_t y);
  long double FontXScale() const;

  // ---- Properties ----
  bool OutputIsOpen() const { return FOutputIsOpen; }
  TVESKOptions Options() const { return FOptions; }
  void SetOptions(TVESKOptions v) { FOptions = v; }
  HDC WorkDC() const { return FWorkDC; }
  TZqPDFCidFontMode CidFontMode() const {
    return FFontMode == zqEmbedCIDFonts ? zqCIDUnicode : FCidFontMode;
  }
  void SetCidFontMode(TZqPDFCidFontMode v) { FCidFontMode = v; }
  int32_t GlobalBrightness() const { return FGlobalBrightness; }
  void SetGlobalBrightness(int32_t v) { FGlobalBrightness = v; }
  TZqPDFDeviceWorkBuffer& Buffer() { return *FBuffer; }
  TVESKPSMode PSMode() const { return FPSMode; }

  // ---- String escaping of literal strings (without the parentheses) ----
  static std::string CleanStringBuffer(const uint8_t* ps, int32_t len);
  static std::string CleanString(std::string_view s);
  static std::string CleanString(std::u16string_view s);
  static std::string CleanStringBufferW(const uint8_t* ps, int32_t len);
  static std::string CleanStringW(std::u16string_view s);
  static std::string CleanPChar(const char* p, bool Utf8);
  static void SwapBytePairs(void* buffer, int32_t count);

  // ---- Callbacks of the numbered command interface ----
  // (sender, parent pointer, code, value, data); for code 1 (an error) the
  // data is the message as a NUL-terminated UTF-16 text.
  std::function<void(TZqGenericPSDevice* Sender, void* Parent, int32_t Code, int32_t Value,
                     const void* Data)>
      ZqGlobalEvent;
  void* ParentPtr = nullptr;
  // (sender, engine number, code, text, value).
  std::function<void(TZqGenericPSDevice* Sender, int32_t Number, int32_t Code,
                     const UnicodeString& Text, int32_t Value)>
      FOnDLLMessage;
  int32_t FDLLNumber = 0;

  // ---- Fields ----
  TVeskColorCommand FFontColor, FPenColor, FFillColor;
  bool fUsedDashMode = false;
  int32_t FGlobalBrightness = 0;
  TZqPDFDeviceWorkBuffer* FBuffer = nullptr;  // owned
  bool FOutputIsOpen = false;
  bool FNoPlayEnhMetaFileAddBreak = false;
  bool FFloatError = false;
  std::u16string FImageCloneName;
  TZqPSFigureMode FFigureMode = zqsNoFigure;
  int32_t FIsAsianFont_YPos = 0;
  bool FDontBreakAsianText = false;
  std::u16string FTextForNonAsianElements;
  bool FInExactLoop = false;
  bool FzqALLGYLPH = false;
  bool FAllwaysExactText = false;
  int32_t FAutoExactTextDetection = 0;
  bool FIsQuorvexData = false;
  TZqPDFCidFontMode FCidFontMode = zqCIDOff;
  // Face name (lower case) to the style bits found: 1 italic, 2 bold,
  // 4 not found.
  std::vector<std::pair<std::u16string, int32_t>> FTTFCanItalicAndBold;
  TZqPDFFontMode FFontMode = zqUseTrueTypeFonts;
  void* FCurrType3Font = nullptr;
  int32_t FCurrFontNr = 0;
  float FCurrFontSize = 0;
  std::ostream* FCurrMemStream = nullptr;  // not owned
  TVESKPSMode FPSMode = zqsUndefined;
  HDC FWorkDC = nullptr;
  // A font of the work context with its metrics, made once for each font
  // description and kept while the device lives.
  struct TZqWorkFont {
    LOGFONTW lf{};
    HFONT font = nullptr;
    bool metricsRead = false;
    bool haveTM = false;
    TEXTMETRICW tm{};
    bool haveOTM = false;
    int32_t otmAscent = 0;
    int32_t inUse = 0;  // selected by this many guards
  };
  TZqWorkFont* WorkFont(const LOGFONTW& lf);
  std::unordered_multimap<uint64_t, std::unique_ptr<TZqWorkFont>> FWorkFonts;
  TZqWorkFont* FLastWorkFont = nullptr;
  // The last face name seen by the text output and its lower-case form:
  // runs of one face need it lowered once.
  std::u16string FLowerFaceOf;
  std::u16string FLowerFace;
  // The last face asked whether its licence forbids embedding, and the
  // answer.
  std::u16string FForbidsEmbeddingOf;
  bool FForbidsEmbedding = false;
  bool FClipPathDIFF = false;
  bool FNeedMoveTo = false;
  int32_t FCurrentXPos = 0;
  int32_t FCurrentYPos = 0;
  int32_t FCurrentTextXPos = 0;
  int32_t FCurrentTextYPos = 0;
  int32_t FFigureStartPointX = 0;
  int32_t FFigureStartPointY = 0;
  bool FHasFigureStartPoint = false;
  int32_t FInBeginGraphic = 0;
  bool FWasText = false;
  TVESKOptions FOptions;
  bool FNeedCSsRGB = false;
  int32_t CJK_PRESELECT = 134;
  std::vector<std::u16string> EmbeddedType3Fonts;  // compared ignoring case
  bool SPACE_NO_WIDTH = false;
  int32_t iOverRideCharset = 0;
  float FontWidthMult = 0;
  bool FInWordByWord = false;
  bool FInItalicSimulation = false;
  bool FWordByWord = false;
  bool FIsTextOut = false;
  bool FFontWidthArgument = false;
  int32_t FUseType3Fonts = 0;
  // Where the path of the open bracket starts in the buffer; -1 for none.
  int32_t FPathStartPos = -1;

protected:
  // ---- Building blocks of the shapes ----
  void PSStartFigureCheck(bool stroke, bool fill);
  bool CheckMove();
  void PSWriteDash();
  void PSFinishShape(bool stroke, bool fill);
  void PSPaintPath(bool stroke, bool fill, bool clip);
  bool AppendPointListPath(const TZqPoint* pPt, const uint8_t* pTypes, int32_t Count, float ox,
                           float oy, float sx, float sy);

private:
  // ==== Text output: the steps of one call ====
  struct TZqTextCall;
  void TextCall(int32_t X, int32_t Y, uint32_t Option, TZqRect& r, const char16_t* p,
                const char* ps, int32_t Count, const int32_t* pDx,
                const std::vector<TZqTextPiece>* Pieces);
  void TextMain(TZqTextCall& t);
  bool TextJoinKept(const TZqTextCall& t);
  bool TextScanScripts(TZqTextCall& t);
  bool TextSplit(TZqTextCall& t);
  void TextMoveOutMissing(TZqTextCall& t);
  void TextReorderRTL(TZqTextCall& t);
  bool TextCJKRuns(TZqTextCall& t);
  void TextSizeAndScaling(TZqTextCall& t);
  void TextSpacing(TZqTextCall& t);
  void TextWriteBox(TZqTextCall& t);
  bool TextAutoLink(TZqTextCall& t);
  void TextOutput(TZqTextCall& t);
  void TextDecorations(TZqTextCall& t, int32_t x0, int32_t sum, int32_t w, int32_t baseOff,
                       bool italicMode);
  void TextLine(int32_t px, int32_t py, int32_t fx0, int32_t fy0, int32_t fx1, int32_t fy1,
                int32_t lineWidth);
  void TextPositionTd(int32_t X, int32_t Y, bool bothXY);
  void TextReportError(const std::string& text);
  int32_t AppendGlyphOutlines(const char16_t* text, int32_t count, bool GlyphIndexes,
                              const int32_t* pDx, bool FromBaseline, float ox, float oy,
                              float sx, float sy);
  // ==== end of text output ====

  void EnsureOutput();
  void WriteClipRects(const TZqWriterStackClipRec& clip);
  void DrawArc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x, int32_t start_y,
               int32_t end_x, int32_t end_y, bool _to, bool closeChord);
  void ArcToBezier(std::vector<double>& pts, double cx, double cy, double rx, double ry,
                   double b, double a);
  int32_t PSArcPoints(std::vector<double>& pts, int32_t maxCoords, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1, int32_t start_x, int32_t start_y, int32_t end_x,
                      int32_t end_y, bool clockwise);
  void WriteDashPattern(TZqPenStyles style, double w, double u);
};

// The number format of the PDF text, set at start-up: whatever the
// system's separator, numbers are written with "." and no grouping.
struct TZqPDFNumberFormat {
  char SystemDecimalSeparator = '.';  // what the locale would have written
  char DecimalSeparator = '.';
  char ThousandSeparator = 0;
};
extern TZqPDFNumberFormat ZqPDFNumberFormat;

// Unit start-up: the number format, the glyph-index flag and the charset
// table. Only the first start-up and the matching last shut-down act.
void ZqPdfDCStartup();
void ZqPdfDCShutdown();
// Whether the drawing layer offers glyph indexes (set at start-up).
extern bool ZqGetGlyphIndicesAvailable;
// Italic is never simulated by any device (a switch of the numbered
// command interface).
extern bool ZqPdfDCNoItalicSimulation;
