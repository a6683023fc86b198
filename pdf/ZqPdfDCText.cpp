// Text output of the content device: the entry points and the main steps
// of one call, from the choice between text and glyph outlines to the text
// operators of the content stream.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pdf/ZqPdfDCTextCall.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"

// Each entry point gathers its arguments for TextCall, which copies characters and advances into a
// TZqTextCall and hands it to TextMain; joined text without characters, advances or pieces goes to
// the base class instead. TextMain settles font and charset, chooses outlines or text, then works
// out size, spacing, position and operators in that order, since each step reads results of the
// one before. Several steps send part of the text back through ExtTextOut, so these methods must
// stand being entered again while a call is running. The font and alignment in DCData() serve as
// working state: they are changed in place and put back by guards on exit. FCurrentTextXPos and
// FCurrentTextYPos hold the last position written, because text positions go out as differences.
bool ZqPdfDCNoItalicSimulation = false;

using namespace std::string_view_literals;

namespace {

// Runs a restore on every exit path, also when an exception passes.
template <class F>
class TRestore {
public:
  explicit TRestore(F f) : f_(std::move(f)) {}
  ~TRestore() { f_(); }
  // Copying is barred because a copy would run the restore a second time.
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

private:
  F f_;
};

// Toward zero, held to 32 bits. The integer part is found with the
// rounding in force and goes through a double, where it is exact: a plain
// conversion would switch the rounding mode of the FPU twice.
int32_t Clamp32(long double v) {
  // Written as a negated test so that a NaN ends here too and gives -2147483647. INT32_MIN is
  // never returned, so callers can negate the result without overflow.
  if (!(v > -2147483647.0L)) return -2147483647;
  if (!(v < 2147483647.0L)) return 2147483647;
  long double r = std::rint(v);
  // Takes back a step away from zero: 2.7 is rounded to 3, which is above 2.7, and becomes 2; -2.7
  // goes to -3 and back to -2.
  if (v >= 0 ? r > v : r < v) r += v >= 0 ? -1 : 1;
  return static_cast<int32_t>(static_cast<double>(r));
}

int32_t Round32(long double v) { return Clamp32(std::rint(v)); }

// Adds the half-open range from..to, with an end beyond the array cut back to its size. The sum
// runs in floating point and is clamped once at the end, so large advances cannot wrap around on
// the way.
int32_t SumOf(const std::vector<int32_t>& dx, size_t from, size_t to) {
  long double s = 0;
  for (size_t i = from; i < to && i < dx.size(); ++i) s += dx[i];
  return Clamp32(s);
}

// The whole array is cleared first because WorkFont compares and hashes the structure byte by
// byte: remains of a longer name would make equal fonts look different. At most LF_FACESIZE - 1
// characters are copied, which keeps the closing zero.
void SetFace(LOGFONTW& lf, std::u16string_view face) {
  std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  for (size_t i = 0; i < n; ++i) lf.lfFaceName[i] = face[i];
}

std::u16string FaceOf(const LOGFONTW& lf) {
  std::u16string f;
  for (size_t i = 0; i < LF_FACESIZE && lf.lfFaceName[i] != 0; ++i) f += lf.lfFaceName[i];
  return f;
}

// A work font selected into a device context for the life of the guard.
class TWorkFont {
public:
  // Without a context, a font entry or a font handle the guard stays empty: Ok() is false, nothing
  // is selected, and Font() must not be called. Otherwise inUse is raised, which keeps WorkFont
  // from deleting the font while it is selected.
  TWorkFont(HDC dc, TZqGenericPSDevice::TZqWorkFont* font) : dc_(dc), font_(font) {
    if (dc_ == nullptr || font_ == nullptr || font_->font == nullptr) {
      font_ = nullptr;
      return;
    }
    old_ = ::SelectObject(dc_, font_->font);
    ++font_->inUse;
  }
  ~TWorkFont() { Release(); }
  TWorkFont(const TWorkFont&) = delete;
  TWorkFont& operator=(const TWorkFont&) = delete;
  bool Ok() const { return font_ != nullptr; }
  TZqGenericPSDevice::TZqWorkFont& Font() const { return *font_; }
  // May be called early to put the former font back before the scope ends; the destructor then
  // finds font_ null and does nothing.
  void Release() {
    if (font_ == nullptr) return;
    ::SelectObject(dc_, old_ != nullptr ? old_ : ::GetStockObject(SYSTEM_FONT));
    --font_->inUse;
    font_ = nullptr;
  }

private:
  HDC dc_ = nullptr;
  TZqGenericPSDevice::TZqWorkFont* font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Hashes the raw bytes of the structure, those behind the end of the face name included. The
// product wraps modulo 2^64, which is defined for unsigned numbers.
uint64_t HashOf(const LOGFONTW& lf) {
  const auto* p = reinterpret_cast<const uint8_t*>(&lf);
  uint64_t h = 14695981039346656037ULL;
  for (size_t i = 0; i < sizeof lf; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  return h;
}

bool HasText(const std::u16string& hay, std::u16string_view needle) {
  return hay.find(needle) != std::u16string::npos;
}

// Writes the low 16 bits as four digits: 0x1F becomes 001F. Higher bits are dropped, so a value
// above 0xFFFF has to be mapped to a 16-bit code before it gets here.
void AppendHex4(TZqPDFDeviceWorkBuffer& b, uint32_t v) {
  static const char kHex[] = "0123456789ABCDEF";
  const char t[4] = {kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15]};
  b.Append(std::string_view(t, 4));
}

// Text and outline metrics of the work font selected into the work
// context: the ascent of the outline and the size of the decoration lines.
// They are read once for each font.
template <class TCall>
void ReadWorkFontMetrics(HDC dc, TZqGenericPSDevice::TZqWorkFont& f, TCall& t) {
  if (!f.metricsRead) {
    // Set before the reads, so a font whose metrics cannot be had is not asked again on each call.
    f.metricsRead = true;
    f.haveTM = GetTextMetricsW(dc, &f.tm);
    // The call without a buffer returns the size needed. It is 0 for a font without outline
    // metrics; ascent and decoSize of the call then keep the values they had.
    const uint32_t n = GetOutlineTextMetricsW(dc, 0, nullptr);
    if (n >= sizeof(OUTLINETEXTMETRICW)) {
      std::vector<uint8_t> buf(n);
      auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
      if (GetOutlineTextMetricsW(dc, n, otm) != 0) {
        f.haveOTM = true;
        f.otmAscent = otm->otmAscent;
      }
    }
  }
  t.haveTM = f.haveTM;
  if (f.haveTM) t.tm = f.tm;
  if (f.haveOTM) {
    t.ascent = f.otmAscent;
    t.decoSize = t.haveTM ? (t.tm.tmDescent != 0 ? t.tm.tmDescent : 1) : 1;
  }
}

}  // namespace

// ---- Work fonts ----

TZqGenericPSDevice::TZqWorkFont* TZqGenericPSDevice::WorkFont(const LOGFONTW& lf) {
  // Consecutive calls mostly use one font, so the last entry is compared before any hashing. The
  // pointer returned belongs to the cache and may be deleted by a later call that reaches the
  // limit, unless a TWorkFont holds it.
  if (FLastWorkFont != nullptr && std::memcmp(&FLastWorkFont->lf, &lf, sizeof lf) == 0) {
    return FLastWorkFont;
  }
  const uint64_t h = HashOf(lf);
  const auto [from, to] = FWorkFonts.equal_range(h);
  for (auto it = from; it != to; ++it) {
    // Different fonts may share a hash, so the bytes decide.
    if (std::memcmp(&it->second->lf, &lf, sizeof lf) == 0) return FLastWorkFont = it->second.get();
  }
  // A bound on the fonts kept: past it the fonts that no guard holds go.
  constexpr size_t kMaxWorkFonts = 4096;
  if (FWorkFonts.size() >= kMaxWorkFonts) {
    // This pointer leads into the map and would dangle once its entry is erased below.
    FLastWorkFont = nullptr;
    for (auto it = FWorkFonts.begin(); it != FWorkFonts.end();) {
      if (it->second->inUse > 0) {
        ++it;
        continue;
      }
      if (it->second->font != nullptr) ::DeleteObject(it->second->font);
      it = FWorkFonts.erase(it);
    }
  }
  auto f = std::make_unique<TZqWorkFont>();
  f->lf = lf;
  // A null handle is stored as well. TWorkFont turns such an entry down, and the creation is not
  // tried again as long as the entry is kept.
  f->font = CreateFontIndirectW(&lf);
  // The raw pointer is taken before the unique_ptr is moved into the map; the move does not
  // relocate the font object, so it stays valid.
  FLastWorkFont = f.get();
  FWorkFonts.emplace(h, std::move(f));
  return FLastWorkFont;
}

// ---- Entry points ----

void TZqGenericPSDevice::TextOut(int32_t x, int32_t y, const char* ps, const TZqRect* pRect) {
  if (ps == nullptr) return;
  TextExtOut(x, y, ps, nullptr, static_cast<int32_t>(std::strlen(ps)), pRect);
}

// Draws from the baseline whatever vertical alignment is set: BOTTOM is taken out and BASELINE put
// in, while flags such as RIGHT or CENTER stay. The change is made in fSetTextAlign because
// TextCall copies its working alignment from there. The advances in pw may be null.
void TZqGenericPSDevice::TextExtOut(int32_t x, int32_t y, const char* ps, const int32_t* pw,
                                    int32_t count, const TZqRect* pRect) {
  TZqDCStackVar& s = *DCData();
  const TZqTextAlign saved = s.fSetTextAlign;
  TRestore restore([this, saved] { DCData()->fSetTextAlign = saved; });
  TZqTextAlign a = s.fSetTextAlign;
  a.Exclude(zqal_BOTTOM);
  a.Include(zqal_BASELINE);
  s.fSetTextAlign = a;
  TZqRect r = pRect != nullptr ? *pRect : TZqRect{};
  ExtTextOut(x, y, s.fOpaque ? 2u : 0u, r, nullptr, ps, count, pw);
}

void TZqGenericPSDevice::TextAppend(const char* ps) {
  if (ps == nullptr) return;
  TZqDCStackVar& s = *DCData();
  const TZqTextAlign saved = s.fSetTextAlign;
  TRestore restore([this, saved] { DCData()->fSetTextAlign = saved; });
  // Starts from an empty set, so neither RIGHT, CENTER nor UPDATECP of the caller's alignment has
  // an effect on appended text.
  TZqTextAlign a;
  a.Include(zqal_BASELINE);
  s.fSetTextAlign = a;
  TZqRect r{};
  ExtTextOut(FCurrentTextXPos, FCurrentTextYPos, 0, r, nullptr, ps,
             static_cast<int32_t>(std::strlen(ps)), nullptr);
}

void TZqGenericPSDevice::TextReportError(const std::string& text) {
  // Exceptions of the handlers end here, so a failing handler cannot break off the text output. If
  // the global handler throws, the handler of this device is not called for that message.
  try {
    if (ZqGlobalEvent) {
      const std::u16string wide = CodePageToUnicode(GetACP(), text);
      ZqGlobalEvent(this, ParentPtr, 1, 0, wide.c_str());
    }
    if (FOnTextError) FOnTextError(this, text);
  } catch (...) {
  }
}

void TZqGenericPSDevice::ExtTextOut(int32_t X, int32_t Y, uint32_t Option, TZqRect& r,
                                    const char16_t* p, const char* ps, int32_t Count,
                                    const int32_t* pDx) {
  TextCall(X, Y, Option, r, p, ps, Count, pDx, nullptr);
}

void TZqGenericPSDevice::ExtTextOutJoined(int32_t X, int32_t Y, const char16_t* p, int32_t Count,
                                          const int32_t* pDx,
                                          const std::vector<TZqTextPiece>& Pieces) {
  if (p == nullptr || pDx == nullptr || Pieces.empty()) {
    TZqGenericDevice::ExtTextOutJoined(X, Y, p, Count, pDx, Pieces);
    return;
  }
  // The rectangle runs from the upper left of the first piece to the lower right of the last,
  // which presumes that the pieces are given in their order along the line.
  const TZqRect& first = Pieces.front().Box;
  const TZqRect& last = Pieces.back().Box;
  TZqRect r{first.Left, first.Top, last.Right, last.Bottom};
  TextCall(X, Y, 0, r, p, nullptr, Count, pDx, &Pieces);
}

void TZqGenericPSDevice::TextCall(int32_t X, int32_t Y, uint32_t Option, TZqRect& r,
                                  const char16_t* p, const char* ps, int32_t Count,
                                  const int32_t* pDx, const std::vector<TZqTextPiece>* Pieces) {
  TZqDCStackVar& s = *DCData();
  const TZqTextAlign savedAlign = s.fCurrTextAlign;
  // The steps below change fCurrTextAlign, for instance by adding BASELINE, and leave
  // fSetTextAlign alone, so a nested ExtTextOut begins again with the alignment that was set. The
  // guard gives an outer call its own working copy back.
  s.fCurrTextAlign = s.fSetTextAlign;
  TRestore restoreAlign([this, savedAlign] { DCData()->fCurrTextAlign = savedAlign; });

  if (Count < 0) Count = 0;
  if (Count == 0 || (p == nullptr && ps == nullptr)) {
    // Empty text still paints its rectangle when the call or the device state is opaque. The
    // differences are formed in floating point, since Right - Left can exceed 32 bits.
    if (((Option & 2) != 0 || s.fOpaque) && r.Right > r.Left) {
      FillRect(r.Left, r.Top, Clamp32(static_cast<long double>(r.Right) - r.Left),
               Clamp32(static_cast<long double>(r.Bottom) - r.Top), s.fBKColor);
    }
    return;
  }

  TZqTextCall t;
  t.x = X;
  t.y = Y;
  // Bits of Option used in these methods: 2 fills the background, 4 clips to the rectangle, 16
  // says that the characters are glyph indices. An opaque state adds bit 2 even where the caller
  // left it out, so a nested call that must not fill needs fOpaque off as well.
  t.Option = Option | (s.fOpaque ? 2u : 0u);
  t.r = r;
  t.glyphs = (Option & 16) != 0;
  if (p != nullptr) {
    t.w.assign(p, static_cast<size_t>(Count));
  } else if (s.fFontData.lfCharSet == 2) {
    t.w.reserve(static_cast<size_t>(Count));
    // Bytes of a symbol font are codes of that font and belong to no code page, so they are
    // widened one to one. The cast to unsigned comes first because 0xB7 must become 0x00B7 and not
    // 0xFFB7.
    for (int32_t i = 0; i < Count; ++i) t.w += static_cast<char16_t>(static_cast<uint8_t>(ps[i]));
  } else {
    t.w = CodePageToUnicode(PDFCharsetToCodePage(s.fFontData.lfCharSet),
                            std::string_view(ps, static_cast<size_t>(Count)));
  }
  if (ps != nullptr) {
    t.given8 = true;
    t.a.assign(ps, static_cast<size_t>(Count));
  }
  t.count = static_cast<int32_t>(t.w.size());
  if (pDx != nullptr) {
    t.hasDx = true;
    t.dx.assign(pDx, pDx + Count);
    // From here on there is one advance for each wide character: the array is cut, or filled with
    // zeros, when the conversion gave another count than the caller's.
    t.dx.resize(t.w.size(), 0);
  }
  if (t.count == 0) return;
  if (Pieces != nullptr && Pieces->size() > 1 && t.hasDx) t.pieces = *Pieces;

  // A leading blank goes out alone, so the text after it starts at its own
  // advance.
  const TZqTextAlign& al = s.fCurrTextAlign;
  // Right-aligned and centred text is left whole, because its start depends on the full width.
  // With x = 100 and advances 5, 7, 6 the blank goes out at 100 and the rest starts at 105 with 7,
  // 6. One blank is taken off here; the nested call has a count of 1 and cannot come into this
  // branch again.
  if (p != nullptr && t.hasDx && t.count >= 2 && t.w[0] == u' ' && !al.Contains(zqal_CENTER) &&
      !al.Contains(zqal_RIGHT)) {
    TZqRect r1 = t.r;
    ExtTextOut(t.x, t.y, Option, r1, t.w.data(), nullptr, 1, t.dx.data());
    const int32_t d = t.dx[0];
    t.x = Clamp32(static_cast<long double>(t.x) + d);
    t.r.Left = Clamp32(static_cast<long double>(t.r.Left) + d);
    t.w.erase(0, 1);
    t.dx.erase(t.dx.begin());
    if (t.given8 && !t.a.empty()) t.a.erase(0, 1);
    t.count -= 1;
    DCData()->fCurrTextAlign = DCData()->fSetTextAlign;
    // The pieces after the blank begin one character earlier; a first
    // piece of the blank alone is gone.
    if (!t.pieces.empty()) {
      // Starts 0, 1, 4 become 0, 0, 3; the second piece now begins at 0, so the first one held
      // just the blank and is removed. Starts 0, 3 become 0, 2 and both pieces stay.
      for (size_t k = 1; k < t.pieces.size(); ++k) --t.pieces[k].Start;
      if (t.pieces.size() > 1 && t.pieces[1].Start == 0) t.pieces.erase(t.pieces.begin());
      if (t.pieces.size() == 1) t.pieces.clear();
    }
  }
  if (s.fTextWorldDirty && FPSMode == zqsText && !FzqALLGYLPH) PSEndText();
  TextMain(t);
}

// ---- The main steps ----

void TZqGenericPSDevice::TextMain(TZqTextCall& t) {
  TZqDCStackVar& s = *DCData();
  LOGFONTW& lf = s.fFontData;
  const LOGFONTW savedLf = lf;
  std::u16string savedFace = s.faFontName;
  int32_t raisedType3 = 0;
  // The steps below edit the font of the device state directly: charset, weight, face, even
  // height. This guard undoes that on every exit, and if anything differed it sets fFontIsNew so
  // that the next text does not rely on the font written here. The captured locals are declared
  // before the guard and therefore outlive it.
  TRestore restoreFont([this, &savedLf, &savedFace, &raisedType3] {
    TZqDCStackVar& d = *DCData();
    const bool changed = std::memcmp(&d.fFontData, &savedLf, sizeof savedLf) != 0 ||
                         d.faFontName != savedFace;
    d.fFontData = savedLf;
    d.faFontName = std::move(savedFace);
    if (changed && FWrittenData != nullptr) WrittenData()->fFontIsNew = true;
    FUseType3Fonts -= raisedType3;
  });

  // Symbol faces.
  if (s.faFontName.empty()) s.faFontName = FaceOf(lf);
  // The lower-case name is kept with the name it was made from, so the conversion is done again
  // only after a change of face.
  if (s.faFontName != FLowerFaceOf) {
    FLowerFace = LowerCase(std::u16string_view(s.faFontName));
    FLowerFaceOf = s.faFontName;
  }
  t.face = FLowerFace;
  if (t.face == u"wingdings"sv) {
    t.symbol = true;
    lf.lfCharSet = 2;
  } else if (t.face == u"cross stitch 2"sv) {
    // Treated as ordinary text even if its charset is 2.
    t.symbol = false;
  } else if (t.face == u"cambria math"sv) {
    t.symbol = true;
  } else if (t.face == u"segoe ui symbol"sv) {
    t.symbol = true;
    if (lf.lfCharSet != 1) lf.lfCharSet = 1;
  } else {
    t.symbol = lf.lfCharSet == 2;
  }

  t.sum = t.hasDx ? SumOf(t.dx, 0, t.dx.size()) : 0;
  // An override of 0 counts as none, so charset 0 cannot be forced this way.
  if (iOverRideCharset >= 1) lf.lfCharSet = static_cast<uint8_t>(iOverRideCharset);
  t.cid = CidFontMode() != zqCIDOff;

  if (!FDontBreakAsianText && !t.glyphs && (lf.lfCharSet == 0 || lf.lfCharSet == 1)) {
    TextScanScripts(t);
  }
  // Read after the override and the script scan, so the decisions below go by the charset in force
  // at this point. The four values tested next are the Windows charsets for Japanese, Korean,
  // simplified and traditional Chinese.
  const uint8_t cs0 = lf.lfCharSet;
  t.cjk = cs0 == 128 || cs0 == 129 || cs0 == 134 || cs0 == 136;

  // Type3 fonts.
  if ((t.symbol && FOptions.Contains(zqAllSymbolFontsAsGlyph) && FPDFAMode == zqdfaOff) ||
      (cs0 == 222 && FDeviceModes.Contains(zqThaiAlwaysAsOutline))) {
    // Counted up for this call only; raisedType3 tells the restore guard to count it down again.
    // Nested calls see the raised value.
    ++FUseType3Fonts;
    raisedType3 = 1;
  }
  t.type3 = PSIsType3Font(s.faFontName);
  if (t.face == u"simsun"sv) lf.lfWeight = 700;

  // Text or outlines.
  const bool arabicOut = cs0 == 178 && FDeviceModes.Contains(zqArabicAlwaysAsOutline);
  const bool hebrewOut = cs0 == 177 && FDeviceModes.Contains(zqHebrewAlwaysAsOutline);
  // Type3 text stays text unless Arabic or Hebrew is forced to outlines. For other fonts every
  // condition below has to hold. Glyph indices need a CID font, since an 8-bit font cannot address
  // them. A lone character above U+F8FF, such as U+FB01, is drawn as an outline when there is no
  // CID font, while the same character within a longer text does not trigger this.
  bool asText = false;
  if (t.type3 && !arabicOut && !hebrewOut) {
    asText = true;
  } else if (!t.scanOutlines && t.face != u"marlett"sv && !FzqALLGYLPH &&
             !FDeviceModes.Contains(zqTextAsGlyphs) &&
             !(fPathLevel > 0 && FDeviceModes.Contains(zqRenderTextInPathAsGlyph)) &&
             (!t.glyphs || t.cid) &&
             (!t.cjk || (FPDFAMode == zqdfaOff && !t.cid) ||
              FDeviceModes.Contains(zqNoOutlinesForASIANInPDFA)) &&
             !arabicOut && !hebrewOut &&
             (t.cid || FInExactLoop || t.count != 1 || t.w[0] <= 0xF8FF)) {
    asText = true;
  }
  if (!asText) {
    const TZqTextAlign& al = s.fCurrTextAlign;
    const bool fromBaseline = al.Contains(zqal_BASELINE) || al.Contains(zqal_BOTTOM);
    PSTextAsOutlines(t.x, t.y, fromBaseline, t.glyphs, t.hasDx ? t.dx.data() : nullptr, t.count,
                     nullptr, t.w.data(), t.r);
    return;
  }

  // Text.
  if (!t.glyphs && t.w[0] == 0) return;
  // A lone control character draws nothing. Symbol fonts are excepted because their low codes may
  // stand for glyphs.
  if (!t.glyphs && !t.symbol && t.count == 1 && t.w[0] < 0x20) return;
  // No buffer is given here; the call that gets FBuffer follows further down, when size and face
  // are final.
  PSWriteTextAttributes(nullptr, 0);
  CheckFont();

  // Joined text that cannot go out as one goes out record by record.
  if (!t.pieces.empty() && !TextJoinKept(t)) {
    std::vector<TZqTextPiece> pieces = std::move(t.pieces);
    t.pieces.clear();
    const TZqTextAlign al = s.fCurrTextAlign;
    TZqGenericDevice::ExtTextOutJoined(t.x, t.y, t.w.data(), t.count, t.dx.data(), pieces);
    s.fCurrTextAlign = al;
    return;
  }

  // Italic.
  if (lf.lfItalic != 0 && !FInItalicSimulation && !t.type3) {
    const bool forbidden = ZqPdfDCNoItalicSimulation ||
                           FDeviceModes.Contains(zqDontSimulateItalicFonts) ||
                           lf.lfEscapement != 0;
    if (forbidden) {
      if (!s.bIsItalicFont) {
        SetFace(lf, s.faFontName);
        t.marked = true;
      }
    } else if (!s.bIsItalicFont && t.hasDx && !t.glyphs && !FInWordByWord) {
      // Slanted by the text matrix: the text goes out once more, upright,
      // inside a section whose matrix carries the shear.
      PSEndText();
      TZqTextAlign& al = s.fCurrTextAlign;
      int32_t x = t.x, y = t.y;
      // With UPDATECP the coordinates of the call are ignored and the current position is the
      // start.
      if (al.Contains(zqal_UPDATECP)) {
        x = FCurrentXPos;
        y = FCurrentYPos;
      }
      TWorkFont wf(FWorkDC, FWorkDC != nullptr ? WorkFont(lf) : nullptr);
      if (wf.Ok()) {
        ReadWorkFontMetrics(FWorkDC, wf.Font(), t);
      }
      wf.Release();
      TextSizeAndScaling(t);
      const bool top = !al.Contains(zqal_BASELINE) && !al.Contains(zqal_BOTTOM);
      // Top-aligned text with lines is moved to its baseline first, so that the lines and the
      // nested text are measured from the same height: y = 100 with an ascent of 9 becomes 109.
      if ((lf.lfUnderline != 0 || lf.lfStrikeOut != 0) && top && t.ascent > 0) {
        y = Clamp32(static_cast<long double>(y) + t.ascent);
        al.Include(zqal_BASELINE);
      }
      // The text starts a whole or a half width to the left of the reference point. The integer
      // division cuts toward zero: a sum of 15 gives -7 for centred text.
      t.alignOff = al.Contains(zqal_RIGHT) ? -t.sum : al.Contains(zqal_CENTER) ? -t.sum / 2 : 0;
      t.width = t.sum;
      t.x = x;
      t.y = y;
      if (lf.lfUnderline != 0 || lf.lfStrikeOut != 0) {
        // Drawn here because the nested call leaves underline and strikeout out while
        // FInItalicSimulation is set. This way the lines are written outside the sheared section.
        TextDecorations(t, t.alignOff, t.sum, t.sum, 0, true);
      }
      // While the flag is set, the nested call skips this branch, which stops endless recursion.
      // It also places characters exactly and starts no text section of its own.
      TFlagScope italic(FInItalicSimulation, true);
      t.background = (t.Option & 2) != 0 &&
                     !(FDeviceModes.Contains(zqWhiteBrushIsTransparent) &&
                       (static_cast<uint32_t>(s.fBKColor) == 0xFFFFFFu || static_cast<uint32_t>(s.fBKColor) == 0xFF000000u));
      t.clip = (t.Option & 4) != 0 && !FDeviceModes.Contains(zqNoTextRectClipping) &&
               !al.Contains(zqal_RIGHT);
      t.baseOff = 0;
      TextWriteBox(t);
      const TZqTextAlign savedSet = s.fSetTextAlign;
      const uint8_t savedItalic = lf.lfItalic;
      const bool opaque = s.fOpaque;
      TRestore back([this, savedSet, savedItalic, opaque] {
        DCData()->fSetTextAlign = savedSet;
        DCData()->fFontData.lfItalic = savedItalic;
        DCData()->fOpaque = opaque;
      });
      // Alignment and current position are already worked into the start below; left in the set,
      // these flags would shift the nested text a second time.
      TZqTextAlign inner = al;
      inner.Exclude(zqal_CENTER);
      inner.Exclude(zqal_RIGHT);
      inner.Exclude(zqal_UPDATECP);
      s.fSetTextAlign = inner;
      lf.lfItalic = 0;
      // The start moves right by a tenth of the font height: a height of -20 gives 2 units.
      int32_t sx = Clamp32(static_cast<long double>(x) + t.alignOff +
                           std::fabs(static_cast<long double>(lf.lfHeight)) / 10);
      int32_t sy = y;
      PSStartText(sx, sy, 0, 0);
      // TextCall adds bit 2 whenever fOpaque is set, so clearing the bit in Option alone would let
      // the nested call paint a second background.
      s.fOpaque = false;
      TZqRect r0 = t.r;
      // The start is in the matrix of the section, hence 0, 0. Bits 2 and 4 are removed because
      // TextWriteBox above has dealt with background and clip.
      ExtTextOut(0, 0, t.Option & ~6u, r0, t.w.data(), nullptr, t.count, t.dx.data());
      s.fOpaque = opaque;
      PSEndText();
      if (al.Contains(zqal_UPDATECP)) {
        FCurrentXPos = Clamp32(static_cast<long double>(x) + t.sum);
        FCurrentYPos = y;
      }
      // The text section has to end first, as Q may not stand inside a text object. Q brings back
      // the graphics state from before the clip, so the record of what was written is popped along
      // with it and the world matrix is asked for anew.
      if (t.clipOpen) {
        PSEndText();
        FBuffer->Append("Q ");
        PopWrittenData();
        FNeedWorld = true;
      }
      return;
    }
  }

  // Splitting.
  if (!FInWordByWord && t.hasDx && TextSplit(t)) return;

  // Main preparation.
  TZqTextAlign& al = s.fCurrTextAlign;
  const bool right = al.Contains(zqal_RIGHT);
  const bool centre = al.Contains(zqal_CENTER);
  t.background = (t.Option & 2) != 0 &&
                 !(FDeviceModes.Contains(zqWhiteBrushIsTransparent) &&
                   (static_cast<uint32_t>(s.fBKColor) == 0xFFFFFFu || static_cast<uint32_t>(s.fBKColor) == 0xFF000000u));
  t.clip = (t.Option & 4) != 0 && !FDeviceModes.Contains(zqNoTextRectClipping) && !right;
  if (al.Contains(zqal_UPDATECP)) {
    t.x = FCurrentXPos;
    t.y = FCurrentYPos;
  }
  if (t.cjk) FIsAsianFont_YPos = t.y;
  // These fields are part of the key of the work font cache. With them at zero, fonts that differ
  // in nothing else share one entry.
  lf.lfOutPrecision = lf.lfClipPrecision = lf.lfQuality = 0;

  const bool replaceFaces = !FDeviceModes.Contains(zqDisableAutoGlyphs) && t.hasDx &&
                            !t.glyphs && ZqGetGlyphIndicesAvailable &&
                            (t.cid || (lf.lfCharSet <= 2 && !FDontBreakAsianText));
  // The raster faces are traded for scalable ones before the work font is made. Text given as
  // glyph indices is excluded, because its indices belong to the face it came with.
  if (replaceFaces && !t.type3) {
    if (t.face == u"ms sans serif"sv || t.face == u"microsoft sans serif"sv) {
      s.faFontName = u"Microsoft Sans Serif";
      SetFace(lf, s.faFontName);
    } else if (t.face == u"system"sv) {
      s.faFontName = u"Courier New";
      SetFace(lf, s.faFontName);
    }
  }
  // Must stay selected until the end of the method: the glyph lookups in TextOutput and after it
  // read the font that is selected in FWorkDC.
  TWorkFont wf(FWorkDC, FWorkDC != nullptr ? WorkFont(lf) : nullptr);
  if (wf.Ok()) {
    ReadWorkFontMetrics(FWorkDC, wf.Font(), t);
  }
  // The Wingdings bullets become a character of another face below, so
  // their own face need not have them.
  const bool bullet = t.count == 1 && t.face == u"wingdings"sv &&
                      (t.w[0] == u'l' || t.w[0] == u'?' || t.w[0] == 159 || t.w[0] == 0xF06C);
  if (t.type3) {
    t.decoSize = std::abs(lf.lfHeight / 3);
  } else if (!FDeviceModes.Contains(zqDisableAutoGlyphs) && t.hasDx && !t.glyphs && !bullet) {
    TextMoveOutMissing(t);
  }
  if (FDeviceModesEx.Contains(zqMoveTopAlignedTextToBaseline) && !al.Contains(zqal_BASELINE) &&
      !al.Contains(zqal_BOTTOM) && t.ascent > 0) {
    // The same step as for slanted text: y moves to the baseline and the flag follows, so the
    // ascent is not added again when baseOff is worked out.
    t.y = Clamp32(static_cast<long double>(t.y) + t.ascent);
    al.Include(zqal_BASELINE);
  }

  // Placement mode.
  const uint8_t cs = lf.lfCharSet;
  // The first rule that fits decides. Exact placement takes the advances for each character,
  // otherwise the difference in width is spread as spacing by TextSpacing.
  if (FInWordByWord && lf.lfWeight >= 700) {
    t.exact = true;
  } else if (cs == 222) {
    t.exact = true;
  } else if (FAllwaysExactText && !FInWordByWord) {
    t.exact = true;
  } else {
    t.exact = t.marked || FDeviceModes.Contains(zqExactTextPositioning) || FInItalicSimulation;
  }
  if (cs == 2 && !t.type3) {
    // Replaces the choice made above for the symbol charset: exact placement is switched on,
    // except for faces whose name points to a barcode.
    t.exact = !(HasText(t.face, u"3 of 9") || HasText(t.face, u"5 of 9") ||
                HasText(t.face, u"code128") || HasText(t.face, u"idautomation") ||
                HasText(t.face, u"barcode"));
  }

  // A leading number and the blank after it go out on their own.
  if (FDeviceModes.Contains(zqOutlineNumberDetection) && !t.exact && lf.lfEscapement == 0 &&
      !t.cjk && !FDontBreakAsianText && !right && !centre && t.hasDx && !t.glyphs &&
      t.count >= 4 && t.w[0] != u' ' && (t.w[1] == u' ' || t.w[1] == u'\t')) {
    // "1 Scope" goes out as "1", then the blank, then "Scope", each from its own start. The test
    // looks at a first character that is no blank and a second that is, so a single letter in
    // front is treated like a digit.
    for (int32_t i = 0; i < 2; ++i) {
      TZqRect r1 = t.r;
      ExtTextOut(t.x, t.y, t.Option & ~2u, r1, &t.w[0], nullptr, 1, &t.dx[0]);
      t.x = Clamp32(static_cast<long double>(t.x) + t.dx[0]);
      t.w.erase(0, 1);
      t.dx.erase(t.dx.begin());
      if (t.given8 && t.a.size() > 0) t.a.erase(0, 1);
      t.count -= 1;
    }
    t.sum = SumOf(t.dx, 0, t.dx.size());
    DCData()->fCurrTextAlign = DCData()->fSetTextAlign;
  }

  // Right-to-left text.
  if ((cs == 177 || cs == 178) && t.hasDx && !t.glyphs) TextReorderRTL(t);

  // The 8-bit form.
  if (!t.given8) {
    if (FDontBreakAsianText || !t.hasDx || !t.cjk || t.type3) {
      if (!t.glyphs) t.a = PSWideCharToMultiByte(t.w.data(), t.count);
    } else {
      // A true result means that the runs have put the text out. Otherwise it goes on as a whole
      // and needs its 8-bit form.
      if (TextCJKRuns(t)) return;
      t.a = PSWideCharToMultiByte(t.w.data(), t.count);
    }
  }

  // TextSpacing needs size and scaling from the first call, and the width it finds is needed for
  // alignment and current position. Both also come after the 8-bit form, which is measured there.
  TextSizeAndScaling(t);
  TextSpacing(t);

  // Position and text state.
  t.alignOff = right ? -t.width : centre ? -t.width / 2 : 0;
  if (al.Contains(zqal_UPDATECP)) {
    const bool back = lf.lfEscapement == 1800 || right || centre;
    // Moves by the width of the text: from 100 with a width of 40 to 140, or to 60 for an
    // escapement of 1800, where the text runs to the left.
    FCurrentXPos = Clamp32(static_cast<long double>(FCurrentXPos) + (back ? -t.width : t.width));
  }
  const bool up = FStack->fBottomUpY;
  if (al.Contains(zqal_BASELINE)) {
    t.baseOff = 0;
  } else if (al.Contains(zqal_BOTTOM)) {
    t.baseOff = t.haveTM ? t.tm.tmDescent - t.tm.tmHeight : -Round32(t.fontBase);
  } else {
    t.baseOff = t.ascent > 0 ? t.ascent : Round32(t.fontBase);
  }
  // The offsets above count downward from y to the baseline. Where y grows upward the sign turns,
  // so an ascent of 15 becomes -15.
  if (up) t.baseOff = -t.baseOff;
  TextWriteBox(t);

  const TZqXFORM& world = *FStack->World();
  int32_t odx = 0, ody = 0;
  if (!FInItalicSimulation) {
    // INT32_MIN has no positive counterpart in 32 bits, so the largest value takes its place.
    const int32_t h = std::abs(lf.lfHeight == INT32_MIN ? INT32_MAX : lf.lfHeight);
    if (!FDeviceModes.Contains(zqDisableRotationAlignCorrection)) {
      if (al.Contains(zqal_BOTTOM) && world.eM12 != 0 && world.eM21 != 0) {
        odx = MulDiv(h, 2, 5);
        ody = t.glyphs ? h : MulDiv(h, 1, 5);
      } else if (al.Contains(zqal_BASELINE) && lf.lfOrientation >= 0) {
        // Escapement is in tenths of a degree, so these are 90, 180 and 270 degrees. The shifts
        // are fractions of the font height: for h = 100 they are 80, -100 at 900, then 0, -160 at
        // 1800 and -80, -80 at 2700. Other angles get none here.
        switch (lf.lfEscapement) {
          case 900: odx = MulDiv(h, 4, 5); ody = -h; break;
          case 1800: ody = -MulDiv(h, 8, 5); break;
          case 2700: odx = -MulDiv(h, 4, 5); ody = -MulDiv(h, 4, 5); break;
          default: break;
        }
      }
    }
    FStack->TextWorld();
    // When set, the text matrix carries the start point, and the coordinates written later are
    // relative to it. Otherwise they are positions in the content.
    t.translated = FUseTextRotation || (world.eM12 != 0 && world.eM21 != 0);
    int32_t sx = t.x, sy = t.y;
    PSStartText(sx, sy, odx, ody);
    // The correction shifts only the start that the text matrix carries.
    if (!t.translated) {
      odx = ody = 0;
    }
  } else {
    // The slanted section around this call was opened by the outer call and already holds the
    // start.
    t.translated = true;
  }

  if (TextAutoLink(t)) return;

  // The Wingdings bullet becomes the bullet of Arial.
  float size = t.size;
  // The codes l and 0xF06C are written at twice the size and with y moved: for a size of 10 the
  // bullet gets size 20 and y grows by 4. The other two codes keep size and position. t.size
  // itself stays as it was, so lfHeight is doubled separately to match the size written.
  if (t.count == 1 && al.Contains(zqal_BASELINE) && t.face == u"wingdings"sv && !t.type3 &&
      (t.w[0] == u'l' || t.w[0] == u'?' || t.w[0] == 159 || t.w[0] == 0xF06C)) {
    if (t.w[0] == u'l' || t.w[0] == 0xF06C) {
      size = t.size * 2;
      t.y = Round32(static_cast<long double>(t.y) + t.size * 2 / 5.0L);
      if (t.translated) t.baseOff -= Round32(t.size * 2 / 5.0L);
    }
    s.faFontName = u"Arial";
    SetFace(lf, s.faFontName);
    lf.lfCharSet = 1;
    t.w = u"\u2022";
    // Byte 0x95 is the bullet in the Windows Latin code page and corresponds to U+2022 above.
    t.a = "\x95";
    t.symbol = false;
    const int32_t h = lf.lfHeight;
    if (size != t.size) lf.lfHeight = h < 0 ? -Round32(-h * 2.0L) : Round32(h * 2.0L);
    PSWriteTextAttributes(FBuffer, size);
  } else {
    PSWriteTextAttributes(FBuffer, size);
  }

  // Coordinates.
  const long double fx = FontXScale();
  const bool scaleX = fx != 1 && fx != 0;
  if (t.translated) {
    // Horizontal values are divided by the font's x scale, as TextOutput does with the advances:
    // an offset of -40 at scale 2 becomes -20. A scale of 0 is taken as none.
    t.X = Round32(scaleX ? t.alignOff / fx : static_cast<long double>(t.alignOff));
    // Relative to the start, with y upward as in PDF. baseOff was already turned for a device with
    // y upward, so both cases give the same: an ascent of 15 leads to -15.
    t.Y = up ? t.baseOff : -t.baseOff;
  } else {
    const long double xx = static_cast<long double>(t.x) + t.alignOff;
    t.X = Clamp32((scaleX ? xx / fx : xx) + CoordinateXOff);
    t.Y = OutputY(Clamp32(static_cast<long double>(t.y) + t.baseOff));
  }

  TextOutput(t);

  // After output.
  if (t.glyphs || WrittenData()->bIsUNIFont || t.cid) {
    std::vector<uint16_t> cids;
    if (t.glyphs) {
      cids.assign(static_cast<size_t>(t.count), 0);
      for (int32_t i = 0; i < t.count; ++i) cids[static_cast<size_t>(i)] = t.w[static_cast<size_t>(i)];
    } else if (t.foundGlyphs.size() == static_cast<size_t>(t.count)) {
      // Every glyph was there: the lookup without marks gives the same.
      cids = std::move(t.foundGlyphs);
    } else {
      cids.assign(static_cast<size_t>(t.count), 0);
      if (ZqGetGlyphIndicesAvailable && FWorkDC != nullptr) {
        // Without the marking flag a missing character gets the default glyph of the font instead
        // of 0xFFFF, so the indices handed on are usable.
        GetGlyphIndicesW(FWorkDC, t.w.data(), t.count, cids.data(), 0);
      }
    }
    PSUsedCharsW(t.w.data(), t.count, cids);
  } else {
    PSUsedChars(t.a.data(), static_cast<int32_t>(t.a.size()), {});
  }
  // In a slanted section the outer call has drawn the lines already.
  if (!FInItalicSimulation && (lf.lfUnderline != 0 || lf.lfStrikeOut != 0)) {
    TextDecorations(t, t.alignOff, t.sum, t.width, t.baseOff, false);
  }
  if (t.clipOpen) {
    PSEndText();
    FBuffer->Append("Q ");
    PopWrittenData();
    FNeedWorld = true;
  }
}

// Joined text goes out as one only where every glyph is placed by its own
// advance (the glyph arrays of CID fonts) and nothing else depends on
// where one record ended: no script, symbol or Type3 handling, no outlines,
// no links found in the text, no advances replaced by the font's widths.
bool TZqGenericPSDevice::TextJoinKept(const TZqTextCall& t) {
  const LOGFONTW& lf = DCData()->fFontData;
  // Reads the state of the written font, so TextMain asks after PSWriteTextAttributes and
  // CheckFont have run.
  return t.cid && t.hasDx && !t.glyphs && !t.symbol && !t.cjk && !t.type3 && !t.mixed &&
         !t.scanOutlines && ZqGetGlyphIndicesAvailable && FWorkDC != nullptr &&
         FWrittenData != nullptr && WrittenData()->bIsUNIFont &&
         (lf.lfCharSet == 0 || lf.lfCharSet == 1) && lf.lfEscapement == 0 && !FUseTextRotation &&
         !FWordByWord && !FzqALLGYLPH && fPathLevel == 0 && FCurrType3Font == nullptr &&
         FUseType3Fonts <= 0 && !FOptions.Contains(zqCreateAutoLinks) &&
         !FDeviceModes.Contains(zqInputIsWMFData) && !FDeviceModes.Contains(zqTextAsGlyphs);
}

// ---- Size, scaling and spacing ----

void TZqGenericPSDevice::TextSizeAndScaling(TZqTextCall& t) {
  TZqDCStackVar& s = *DCData();
  LOGFONTW& lf = s.fFontData;
  const long double mult = FCurrentFontMult != 0 ? FCurrentFontMult : 1;
  // Held in 64 bits because the negation below would overflow for the lowest 32-bit height.
  const int64_t h = lf.lfHeight;
  long double size = 0;
  if (h < 0) {
    // In a LOGFONT a negative height is the size of the characters and can be used directly: -20
    // gives 20.
    size = static_cast<long double>(-h) * mult;
  } else if (h > 0) {
    // A positive height is that of the whole line, so the size has to be found by trial. For a
    // font whose line is 1.15 times its size, a height of 20 starts at 20 (23 high), passes 17.5
    // (20.125 high) and ends at 17 (19.55 high).
    size = static_cast<long double>(h);
    float base = 0, height = 0;
    // Lowered in steps of a half until the line height fits; a font whose
    // height never fits stops after a bounded number of steps.
    for (int32_t i = 0; i < 400 && size > 0.5L; ++i) {
      PSFontHeight(base, height, static_cast<float>(size));
      if (!(height > h)) break;
      size -= 0.5L;
    }
    size *= mult;
  } else {
    const long double def =
        t.haveTM && t.tm.tmHeight - t.tm.tmInternalLeading > 0 ? t.tm.tmHeight - t.tm.tmInternalLeading : 12;
    size = def * mult;
  }
  // Also catches a NaN. A size above zero is needed because TextOutput divides by it.
  if (!(size > 0.001L)) size = 0.001L;
  if (size > 1.0e7L) size = 1.0e7L;
  t.size = static_cast<float>(size);

  if (FDeviceModes.Contains(zqInputIsWMFData) && t.hasDx && FWorkDC != nullptr && !t.glyphs) {
    for (int32_t i = 0; i < t.count; ++i) {
      const char16_t c = t.w[static_cast<size_t>(i)];
      if (c <= 0x20) continue;
      int32_t cw = 0;
      // Advances of metafile input are replaced by the widths of the font selected in FWorkDC.
      // Blanks and control characters keep the advance they were given, as does a character whose
      // width cannot be read; the sum is then formed again.
      if (GetCharWidth32W(FWorkDC, c, c, &cw)) t.dx[static_cast<size_t>(i)] = cw;
    }
    t.sum = SumOf(t.dx, 0, t.dx.size());
  }
  float base = 0, height = 0;
  // Asked again for the final size, since the search above may have ended on another value and ran
  // before the multiplier.
  PSFontHeight(base, height, t.size);
  t.fontBase = base;
  t.fontHeight = height;

  t.bold = (lf.lfWeight >= 401 && s.bIsBoldFont) || s.bIsUnknownFont;

  float scaling = 0;
  if (lf.lfWidth == 0 || lf.lfWidth == 400 || t.cjk || FDeviceModes.Contains(zqNoTextScaling)) {
    scaling = 0;
  } else if (t.symbol) {
    // The font width is in thousandths of the size: 600 at size 10 is 6 units, so an lfWidth of 9
    // gives a scaling of 1.5.
    const long double fw = static_cast<long double>(PSGetFontWidth()) * t.size / 1000;
    scaling = fw != 0 ? static_cast<float>(std::fabs(static_cast<long double>(lf.lfWidth)) / fw) : 1;
  } else {
    LOGFONTW plain = lf;
    // Width 0 lets GDI choose the natural proportions. Its average character width is the base of
    // the ratio: lfWidth 6 against an average of 5 gives 1.2, lowered to about 1.04 for a bold
    // weight.
    plain.lfWidth = 0;
    long double avg = 0;
    if (FWorkDC != nullptr) {
      TWorkFont wf(FWorkDC, WorkFont(plain));
      TEXTMETRICW tm{};
      if (wf.Ok() && GetTextMetricsW(FWorkDC, &tm)) avg = tm.tmAveCharWidth;
      wf.Release();
      // Put the DC font back for the glyph lookups that follow.
    }
    if (avg > 0) {
      long double v = std::fabs(static_cast<long double>(lf.lfWidth)) / avg;
      if (lf.lfWeight >= 700) v /= 1.15L;
      scaling = static_cast<float>(v);
    } else {
      scaling = 1;
    }
  }
  // Zero stands for "no scaling" from here on; TextSpacing and TextOutput test for it, so a plain
  // 1 is folded into it.
  if (scaling == 1) scaling = 0;
  if (!std::isfinite(scaling) || scaling > 1000) scaling = 0;
  t.scaling = scaling;
  s.fTextScaling = scaling;
}

// Compares w, the width that the advances ask for, with W, the width by the font's own metrics.
// The difference goes to the blanks first and what remains to all other characters. Where W is
// simply set to w there is nothing to spread. Without advances the font's width also becomes the
// sum and width of the call.
void TZqGenericPSDevice::TextSpacing(TZqTextCall& t) {
  TZqDCStackVar& s = *DCData();
  LOGFONTW& lf = s.fFontData;
  const TZqTextAlign& al = s.fCurrTextAlign;
  const bool right = al.Contains(zqal_RIGHT), centre = al.Contains(zqal_CENTER);
  const bool cp = al.Contains(zqal_UPDATECP);
  long double w = t.sum;
  bool leftOut = false;
  // The room of a last blank is not visible, so it is left out of both widths and does not stretch
  // the rest. This is not done when the current position or an alignment depends on the full
  // width.
  if (t.count >= 2 && static_cast<int32_t>(t.a.size()) == t.count &&
      t.w[static_cast<size_t>(t.count - 1)] == u' ' && !t.cjk && !centre && !right && !cp &&
      t.hasDx) {
    w -= t.dx[static_cast<size_t>(t.count - 1)];
    leftOut = true;
  }
  const int32_t len = leftOut ? t.count - 1 : t.count;
  long double W = 0;
  if (t.cjk || t.exact) {
    W = w;
  } else if (PSIsBase14Font()) {
    W = w;
  } else {
    long double tw = 0;
    // The 8-bit widths can be used only if each character has exactly one byte; otherwise the wide
    // form is measured.
    if (!t.a.empty() && static_cast<int32_t>(t.a.size()) == t.count) {
      tw = PSTextWidth(t.a.data(), len, t.size);
    } else {
      tw = PSTextWidthW(t.w.data(), len, t.size);
    }
    if (t.scaling != 0) tw *= t.scaling;
    tw *= FStack->FontScale;
    W = std::rint(tw);
  }
  const TZqXFORM& world = *FStack->World();
  if (!t.hasDx || w == 0) {
    w = world.eM11 != 0 ? std::rint(W / world.eM11) : W;
    if (!t.hasDx) t.sum = Clamp32(w);
  }
  t.width = Clamp32(w);

  long double cspace = 0, wspace = 0;
  // Glyphs of a CID font are each placed by the numbers of their text
  // array: character and word spacing on top would move them twice.
  const bool placedByArray = t.cid && ZqGetGlyphIndicesAvailable && FWrittenData != nullptr &&
                             WrittenData()->bIsUNIFont && FWorkDC != nullptr;
  if (t.scaling == 0 && t.count >= 2 && t.hasDx && w != W && !t.exact && !placedByArray &&
      !FDeviceModes.Contains(zqDontAdjustTextSpacing) && !t.cjk && !t.bold) {
    long double d = w - W;
    // For these weights the font's width is taken as 10 percent larger: W = 100 and w = 108 give
    // -2 rather than 8. Weight 400 and weights up to 300 use the plain difference.
    if ((lf.lfWeight >= 301 && lf.lfWeight <= 399) || lf.lfWeight > 400) d = w - 1.1L * W;
    const long double q = FBuffer->QuickZoomLevel > 1 ? FBuffer->QuickZoomLevel : 1;
    if (d != 0 && !FUseTextRotation && !HasText(t.face, u"barcode")) {
      int32_t n = 0;
      // With UPDATECP the last character counts too, because further text may follow at its end.
      const int32_t last = cp ? t.count : t.count - 1;
      for (int32_t i = 0; i < last; ++i) {
        if (t.w[static_cast<size_t>(i)] == u' ') ++n;
      }
      if (n > 0) {
        const long double sw = PSTextWidth(" ", 1, t.size);
        // A blank gives up at most half its width. With a blank of 3 units, two blanks and d = -4,
        // each gets -1.5 and -1 is left for the characters. With d = 6 each blank gets 3 and
        // nothing is left.
        if (sw / 2 + d / n < 0) {
          wspace = -sw / 2 / q;
          d += n * sw / 2;
        } else {
          wspace = d / n / q;
          d = 0;
        }
      }
      if (d != 0) {
        // After word spacing the rest is divided among the characters that are not blanks; without
        // blanks it goes into the gaps between the characters. Tightening stops at a fifth of the
        // size, which is -2 for a size of 10.
        const int32_t m = n >= 1 ? t.count - n : t.count - 1;
        if (m > 0) cspace = d / m / q;
        if (cspace < -t.size / 5.0L) cspace = -t.size / 5.0L / q;
      }
      if (world.eM11 != 0) {
        // Where the vertical scale exceeds the horizontal one, spacing shrinks by the same ratio:
        // 2 against 1 halves it. Word spacing that ends up below 0.9 is dropped.
        const long double ratio = std::fabs(static_cast<long double>(world.eM22) / world.eM11);
        if (ratio > 1) {
          cspace /= ratio;
          wspace /= ratio;
          if (std::fabs(wspace) < 0.9L) wspace = 0;
        }
      }
    }
  }
  if (!std::isfinite(static_cast<double>(cspace))) cspace = 0;
  if (!std::isfinite(static_cast<double>(wspace))) wspace = 0;
  // Stored also when nothing was adjusted: the zeros clear the spacing of the text before.
  s.fCharSpacing = static_cast<float>(cspace);
  s.fWordSpacing = static_cast<float>(wspace);
}

// ---- The text operators ----

void TZqGenericPSDevice::TextPositionTd(int32_t X, int32_t Y, bool bothXY) {
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  // Td moves relative to the start of the current line, not to the end of the last string. After a
  // text at 100 the next one at 130 needs 30, so every move has to go through the stored position
  // to stay in step.
  const int32_t dx = Clamp32(static_cast<long double>(X) - FCurrentTextXPos);
  const int32_t dy = Clamp32(static_cast<long double>(Y) - FCurrentTextYPos);
  if (bothXY) {
    b.AppendIntXY(dx);
  } else {
    b.AppendIntTextX(dx);
  }
  b.AppendIntXY(dy);
  b.Append("Td");
  FCurrentTextXPos = X;
  FCurrentTextYPos = Y;
}

// Tries the ways to place the text from the most specific to the plainest; the first that applies
// writes its operators and returns. A Type3 text whose characters cannot be mapped, or an exact
// text without a width array, falls through to the ways below it.
void TZqGenericPSDevice::TextOutput(TZqTextCall& t) {
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  TZqDCStackVar& s = *DCData();
  const long double fx = FontXScale();
  const long double xdiv = (fx != 1 && fx != 0) ? fx : 1;
  const size_t n = static_cast<size_t>(t.count);
  // Start of character i: the advances before it, in text units; worked
  // out for the ways that place characters one by one.
  std::vector<int32_t> xs;
  // The advances are summed before rounding, so errors do not add up: from X = 50 with advances of
  // 5 and a divisor of 2 the starts are 50, 52, 55. The result is empty without advances, so
  // callers need hasDx.
  const auto characterStarts = [&]() -> const std::vector<int32_t>& {
    if (t.hasDx && xs.size() != n) {
      xs.resize(n);
      long double acc = 0;
      for (size_t i = 0; i < n; ++i) {
        xs[i] = Clamp32(t.X + std::rint(acc / xdiv));
        acc += t.dx[i];
      }
    }
    return xs;
  };

  // Type3 fonts, one code and sub-font per character.
  if (t.type3 && FCurrType3Font != nullptr) {
    std::vector<int32_t> sub(n, 0);
    std::vector<uint8_t> codes(n, 0);
    // "/<font> <size> Tf" or "/<font>_<k> <size> Tf" for the k-th further
    // font object, without the operator.
    const auto selectSubFont = [&](int32_t k) {
      char name[64];
      if (k == 0) {
        std::snprintf(name, sizeof name, "/%d ", FCurrFontNr);
      } else {
        std::snprintf(name, sizeof name, "/%d_%d ", FCurrFontNr, k);
      }
      b.Append(name);
      b.AppendFloat(t.size, 5, false);
    };
    if (!t.hasDx && PSMapType3Chars(t.w.data(), t.count, sub.data(), codes.data())) {
      // Without advances the glyphs' own widths place them: one string
      // per run of one Type3 font object.
      int32_t last = -1;
      TextPositionTd(t.X, t.Y, false);
      bool open = false;
      for (size_t i = 0; i < n; ++i) {
        if (codes[i] == 0) continue;
        if (sub[i] != last) {
          // The open string has to be closed and shown before the font changes, since Tf cannot
          // stand inside a string.
          if (open) b.Append(")Tj ");
          selectSubFont(sub[i]);
          b.Append("Tf (");
          open = true;
          last = sub[i];
        }
        b.AppendClean(std::string_view(reinterpret_cast<const char*>(&codes[i]), 1));
      }
      if (open) b.Append(")Tj ");
      return;
    }
    if (t.hasDx && PSMapType3Chars(t.w.data(), t.count, sub.data(), codes.data())) {
      const long double ds =
          FDeviceModesEx.Contains(zqDontDetectHorizontalDistortion) && FStack->FontScale != 0
              ? FStack->FontScale
              : 1;
      int32_t last = -1;
      long double acc = 0;
      for (size_t i = 0; i < n; ++i) {
        // The marks of a cluster are drawn with the glyph of its first
        // character: they got no code.
        if (codes[i] == 0) {
          // The advance still counts although nothing is drawn, so the next glyph keeps its place.
          acc += t.dx[i] / ds;
          continue;
        }
        if (sub[i] != last) {
          selectSubFont(sub[i]);
          b.Append("Tf ");
          last = sub[i];
        }
        TextPositionTd(Clamp32(t.X + std::rint(acc)), t.Y, false);
        b.Append("(");
        b.AppendClean(std::string_view(reinterpret_cast<const char*>(&codes[i]), 1));
        b.Append(")Tj ");
        acc += t.dx[i] / ds;
      }
      return;
    }
  }

  // CID fonts addressed by glyph.
  if (t.cid && ZqGetGlyphIndicesAvailable && WrittenData()->bIsUNIFont && t.hasDx &&
      FWorkDC != nullptr) {
    const TZqPDFCidFontMode mode = CidFontMode();
    // In these two modes the character itself is written as the code instead of a glyph number.
    const bool byChar = mode == zqCIDUnicode || mode == zqCIDSymbolOnly;
    std::vector<uint16_t> gi(n, 0);
    bool perChar = t.count == 1;
    bool haveAll = false;
    if (t.glyphs) {
      for (size_t i = 0; i < n; ++i) gi[i] = t.w[i];
      haveAll = true;
    } else {
      const uint32_t got =
          GetGlyphIndicesW(FWorkDC, t.w.data(), t.count, gi.data(), GGI_MARK_NONEXISTING_GLYPHS);
      haveAll = got != GDI_ERROR;
      if (FDeviceModes.Contains(zqTestIfWeHaveCID)) {
        for (size_t i = 0; i < n && haveAll; ++i) {
          // In this mode one missing glyph is enough to place every character with its own Td.
          if (gi[i] == 0xFFFF) perChar = true;
        }
      }
      if (haveAll) {
        // Glyphs the face lacks are drawn as its blank.
        bool missing = false;
        for (size_t i = 0; i < n && !missing; ++i) missing = gi[i] == 0xFFFF;
        if (missing) {
          uint16_t blank = 0;
          const char16_t sp = u' ';
          GetGlyphIndicesW(FWorkDC, &sp, 1, &blank, 0);
          for (size_t i = 0; i < n; ++i) {
            if (gi[i] == 0xFFFF) gi[i] = blank;
          }
        } else {
          // Kept only when no glyph was missing, since TextMain takes it as the result of its own
          // lookup without marks.
          t.foundGlyphs = gi;
        }
      }
    }
    // A character above U+FFFF is one glyph for its two units: the first
    // unit draws it, the second is passed over. Shaped right-to-left text
    // draws the joined form of each letter (one glyph for the characters
    // of a ligature) at the first of its characters.
    const bool shaped = !t.glyphs && !byChar && t.shaped.size() == n && t.shapedLen.size() == n;
    // Glyph indices are excluded because their numbers can fall in the surrogate range without
    // being half of a pair.
    auto pairAt = [&](size_t i) {
      return !t.glyphs && i + 1 < n && t.w[i] >= 0xD800 && t.w[i] <= 0xDBFF &&
             t.w[i + 1] >= 0xDC00 && t.w[i + 1] <= 0xDFFF;
    };
    auto unitsAt = [&](size_t i) -> size_t {
      // Held to the characters that are left, so a cluster length cannot lead past the end of the
      // text.
      if (shaped && t.shapedLen[i] > 0) return std::min<size_t>(t.shapedLen[i], n - i);
      return pairAt(i) ? 2 : 1;
    };
    // Gives the code to write for position i and its width fw in thousandths of the size, and
    // registers the glyph as used. Shaped forms, surrogate pairs and single characters are
    // registered in different ways. With fallback set, a result of 0 or less is replaced by the
    // glyph index itself.
    auto codeOf = [&](size_t i, int32_t& fw, bool fallback) {
      const char16_t ch = t.glyphs ? 0 : t.w[i];
      fw = 0;
      if (shaped && t.shapedLen[i] > 0 && (t.shapedLen[i] > 1 || t.shaped[i] != gi[i])) {
        // The characters in their logical order.
        const size_t k = unitsAt(i);
        std::u16string text(t.w.begin() + static_cast<std::ptrdiff_t>(i),
                            t.w.begin() + static_cast<std::ptrdiff_t>(i + k));
        std::reverse(text.begin(), text.end());
        const int32_t c = PSUsedShapedGID(text, t.shaped[i], fw);
        return (c <= 0 && fallback) ? static_cast<int32_t>(t.shaped[i]) : c;
      }
      if (!byChar && pairAt(i)) {
        // Joins the two units: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        const uint32_t character =
            0x10000 + ((uint32_t{ch} - 0xD800) << 10) + (uint32_t{t.w[i + 1]} - 0xDC00);
        const int32_t c = PSUsedSupplementaryGID(character, gi[i], fw);
        return (c <= 0 && fallback) ? static_cast<int32_t>(gi[i]) : c;
      }
      if (byChar) {
        PSUsedCharGID(ch, gi[i], fw);
        return static_cast<int32_t>(ch);
      }
      const int32_t c = PSUsedCharGID(ch, gi[i], fw);
      return (c <= 0 && fallback) ? static_cast<int32_t>(gi[i]) : c;
    };
    if (perChar) {
      const std::vector<int32_t>& starts = characterStarts();
      for (size_t i = 0; i < n; ++i) {
        if (!haveAll && !t.glyphs) {
          uint16_t g = 0;
          // The lookup for the whole text failed, so each character is tried alone. One that fails
          // again is reported and drawn with glyph 0, and the loop goes on.
          if (GetGlyphIndicesW(FWorkDC, &t.w[i], 1, &g, 0) == GDI_ERROR) {
            char msg[80];
            std::snprintf(msg, sizeof msg, "problem: error %d (%d)", 1,
                          static_cast<int32_t>(n - i));
            TextReportError(msg);
            g = 0;
          }
          gi[i] = g;
        }
        int32_t fw = 0;
        const size_t units = unitsAt(i);
        const int32_t code = codeOf(i, fw, true);
        TextPositionTd(starts[i], t.Y, false);
        b.Append("<");
        AppendHex4(b, static_cast<uint32_t>(code));
        b.Append(">Tj ");
        i += units - 1;
      }
      return;
    }
    const long double div = (t.scaling != 0 && t.scaling != 1) ? t.scaling : FStack->FontScale;
    TextPositionTd(t.X, t.Y, true);
    if (shaped) {
      // Joined letters keep their own advances, so that they join: a
      // right-to-left word is as wide as its joined glyphs, and what its
      // characters' room has left over goes after the text. Other
      // characters and blanks keep the room they were given
      // (justification).
      struct TOut {
        int32_t Code;
        long double Own;    // the glyph's advance
        long double Given;  // the room of its characters
        bool Joined;        // a letter of a right-to-left script
      };
      std::vector<TOut> out;
      out.reserve(n);
      for (size_t i = 0; i < n; ++i) {
        int32_t fw = 0;
        const size_t units = unitsAt(i);
        const char16_t c = t.w[i];
        const bool joined = (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
                            (c >= 0xFE70 && c <= 0xFEFF);
        const int32_t code = codeOf(i, fw, false);
        long double advance = t.dx[i];
        // Moves i along as it adds, so all characters of a cluster or pair are consumed here and
        // their room counts for the one glyph.
        for (size_t k = 1; k < units; ++k) advance += t.dx[++i];
        out.push_back({code, static_cast<long double>(fw),
                       div != 0 ? advance * 1000 / t.size / div : 0, joined});
      }
      // The numbers of the array move the next glyph left by a thousandth
      // of the size each.
      b.Append("[");
      long double pending = 0;
      const auto flush = [&] {
        // Cut to the two decimals that are written; a value below a hundredth writes nothing.
        const long double tr = std::trunc(pending * 100) / 100;
        if (tr != 0) b.AppendFloat(static_cast<double>(tr), 2, true);
        pending = 0;
      };
      for (size_t k = 0; k < out.size();) {
        if (out[k].Joined) {
          size_t e = k;
          while (e < out.size() && out[e].Joined) ++e;
          flush();
          b.Append("<");
          for (size_t j = k; j < e; ++j) AppendHex4(b, static_cast<uint32_t>(out[j].Code));
          b.Append(">");
          k = e;
        } else {
          flush();
          b.Append("<");
          AppendHex4(b, static_cast<uint32_t>(out[k].Code));
          b.Append(">");
          // A blank with its own width of 500 and a room of 700 leaves -200, which moves the next
          // glyph 0.2 of the size to the right. It is written by the flush before that glyph;
          // after the last one nothing follows, so it is dropped.
          pending = out[k].Own - out[k].Given;
          ++k;
        }
      }
      b.Append("]TJ ");
      return;
    }
    b.Append("[<");
    long double carry = 0;
    bool open = true;
    for (size_t i = 0; i < n; ++i) {
      int32_t fw = 0;
      const size_t units = unitsAt(i);
      const int32_t code = codeOf(i, fw, false);
      if (!open) {
        b.Append("<");
        open = true;
      }
      AppendHex4(b, static_cast<uint32_t>(code));
      long double advance = t.dx[i];
      for (size_t k = 1; k < units; ++k) advance += t.dx[++i];
      const long double wanted = div != 0 ? advance * 1000 / t.size / div : 0;
      // A glyph 556 wide with an advance of 5 at size 10 and div = 1 wants 500, so 56 is written
      // and pulls the next glyph back. What the cut to two decimals loses is carried to the next
      // glyph, so the error does not grow along the line.
      const long double diff = fw - wanted + carry;
      const long double tr = std::trunc(diff * 100) / 100;
      carry = diff - tr;
      // Without a correction the hex string stays open and the next code joins it, which keeps the
      // array short. After the last glyph a correction would move nothing.
      if (tr != 0 && i + 1 < n) {
        b.Append(">");
        b.AppendFloat(static_cast<double>(tr), 2, true);
        open = false;
      }
    }
    if (open) b.Append(">");
    b.Append("]TJ ");
    return;
  }

  // CJK text and exact placement with wide text: one show per character.
  const bool perCharCJK = t.cjk && t.hasDx;
  const bool perCharExact = t.exact && t.hasDx && !t.given8 && t.count >= 2;
  if (perCharCJK || perCharExact) {
    const std::vector<int32_t>& starts = characterStarts();
    for (size_t i = 0; i < n; ++i) {
      const std::string one = PSWideCharToMultiByte(&t.w[i], 1);
      TextPositionTd(starts[i], t.Y, false);
      b.Append("(");
      b.AppendClean(one);
      b.Append(")Tj ");
    }
    return;
  }

  // Exact placement of 8-bit text: one array with the differences.
  if (t.exact && t.hasDx && t.scaling == 0 && !t.a.empty()) {
    std::vector<int32_t> widths;
    const int32_t len = static_cast<int32_t>(t.a.size());
    const float mult = t.scaling != 0 ? 1000 * t.scaling : 1000;
    // The array needs one width and one advance for each byte; if that is not given, the text goes
    // out as a plain string below.
    if (PSTextWidthArray(t.a.data(), len, t.size, widths, mult) &&
        widths.size() >= static_cast<size_t>(len) && len == t.count) {
      const TZqXFORM& world = *FStack->World();
      const long double q = b.QuickZoomLevel > 1 ? b.QuickZoomLevel : 1;
      TextPositionTd(t.X, t.Y, true);
      b.Append("[(");
      long double carry = 0;
      for (int32_t i = 0; i < len; ++i) {
        b.AppendClean(std::string_view(&t.a[static_cast<size_t>(i)], 1));
        const long double wanted =
            std::trunc(static_cast<long double>(t.dx[static_cast<size_t>(i)]) * 1000 * world.eM11);
        // With a width of 5560 and an advance of 6, thus 6000 wanted, a size of 10 gives -44: the
        // next character moves 0.44 units to the right. The number written is whole, and the
        // remainder is turned back into the unit of the widths for the next round.
        const long double v = (widths[static_cast<size_t>(i)] - wanted + carry) / t.size * q;
        const long double adj = std::rint(v);
        carry = (v - adj) * t.size / q;
        if (adj != 0 && i + 1 < len) {
          b.Append(")");
          b.AppendInt(static_cast<int64_t>(adj), false);
          b.Append("(");
        }
      }
      b.Append(")]TJ \n");
      return;
    }
  }

  // Plain text.
  TextPositionTd(t.X, t.Y, false);
  b.Append("(");
  b.AppendClean(t.a);
  b.Append(")Tj\n");
  b._LastTJ = t.a;
  (void)s;
}
