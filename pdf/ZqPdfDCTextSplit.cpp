// Text output of the content device: where one font cannot carry a text.
// The script scan that picks a character set, the splitting of mixed text
// into words or characters, the characters the font lacks, right-to-left
// order and the runs of CJK text.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/ZqPdfDCTextCall.h"
#include "platform/gdi/dc.h"

namespace {

// The set alignment (and with it the current one) for the life of the
// guard.
class TAlignScope {
public:
  TAlignScope(TZqDCStackVar& s, TZqTextAlign a) : s_(s), set_(s.fSetTextAlign), cur_(s.fCurrTextAlign) {
    s.fSetTextAlign = a;
    s.fCurrTextAlign = a;
  }
  ~TAlignScope() {
    s_.fSetTextAlign = set_;
    s_.fCurrTextAlign = cur_;
  }
  TAlignScope(const TAlignScope&) = delete;
  TAlignScope& operator=(const TAlignScope&) = delete;

private:
  TZqDCStackVar& s_;
  TZqTextAlign set_, cur_;
};

// Toward zero, held to 32 bits. The integer part is found with the
// rounding in force and goes through a double, where it is exact: a plain
// conversion would switch the rounding mode of the FPU twice.
int32_t Clamp32(long double v) {
  if (!(v > -2147483647.0L)) return -2147483647;
  if (!(v < 2147483647.0L)) return 2147483647;
  long double r = std::rint(v);
  if (v >= 0 ? r > v : r < v) r += v >= 0 ? -1 : 1;
  return static_cast<int32_t>(static_cast<double>(r));
}

int32_t SumOf(const std::vector<int32_t>& dx, size_t from, size_t to) {
  long double s = 0;
  for (size_t i = from; i < to && i < dx.size(); ++i) s += dx[i];
  return Clamp32(s);
}

TZqTextAlign WithoutHorizontal(TZqTextAlign a) {
  a.Exclude(zqal_CENTER);
  a.Exclude(zqal_RIGHT);
  return a;
}

}  // namespace

// ---- The script scan ----

bool TZqGenericPSDevice::TextScanScripts(TZqTextCall& t) {
  LOGFONTW& lf = DCData()->fFontData;
  const bool type3 = FCurrType3Font != nullptr || FUseType3Fonts > 0;
  // The CJK character set follows the text's own script: kana make it
  // Japanese, Hangul Korean; ideographs alone are Chinese, in the
  // preselected form when that is a Chinese one.
  const auto isKana = [](char16_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA);
  };
  const auto isHangul = [](char16_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xAC00 && c <= 0xD7A3);
  };
  int32_t cjk = CJK_PRESELECT == 136 ? 136 : 134;
  for (char16_t c : t.w) {
    if (c < 0x1100) continue;  // below Hangul and kana
    if (isKana(c)) {
      cjk = 128;
      break;
    }
    if (isHangul(c)) cjk = 129;
  }
  for (size_t i = 0; i < t.w.size(); ++i) {
    char16_t& c = t.w[i];
    if (c < 0x0391) continue;  // below every range looked for
    if (c == 0x2014) {
      if (!t.cid && !type3) c = u'-';
      continue;
    }
    if (c == 0x3001) continue;
    if (c >= 0x207F && c <= 0x2321 && !(c >= 0x20A0 && c <= 0x214D) && !t.cid) {
      t.scanOutlines = true;
      return false;
    }
    int32_t target = -1;
    bool cjkRange = false;
    if (c >= 0x0590 && c <= 0x05FF) {
      target = 177;
    } else if ((c >= 0x3200 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DB5) ||
               (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
               (c >= 0x2845 && c <= 0x9F44) || (c >= 0x3002 && c <= 0x300D) || isKana(c)) {
      target = cjk;
      cjkRange = true;
    } else if (isHangul(c)) {
      target = 129;
    } else if (c >= 0x0E00 && c <= 0x0E7F) {
      target = 222;
    } else if (c >= 0x0391 && c <= 0x03C9) {
      target = 161;
    } else if (c >= 0x0600 && c <= 0x06FF) {
      target = 178;
    } else if (c >= 0x0400 && c <= 0x052F) {
      target = 204;
    }
    if (target < 0) continue;
    const int32_t cur = lf.lfCharSet;
    const bool fits = cjkRange ? (cur == 0 || cur == 1 || cur == cjk)
                               : (cur == 0 || cur == 1 || cur == target);
    if (fits) {
      lf.lfCharSet = static_cast<uint8_t>(target);
    } else {
      t.mixed = true;
      return false;
    }
  }
  return true;
}

// ---- Splitting ----

bool TZqGenericPSDevice::TextSplit(TZqTextCall& t) {
  TZqDCStackVar& s = *DCData();
  const TZqTextAlign al = s.fCurrTextAlign;
  const bool right = al.Contains(zqal_RIGHT), centre = al.Contains(zqal_CENTER);
  const size_t n = t.w.size();

  // Mixed text placed at its end or centre: one character at a time.
  if (t.mixed && (right || centre)) {
    const bool hasRect = t.r.Right > t.r.Left;
    long double x = 0;
    if (right) {
      x = static_cast<long double>(hasRect ? t.r.Right : t.x) - t.sum;
    } else {
      x = hasRect ? t.r.Left + (static_cast<long double>(t.r.Right) - t.r.Left - t.sum) / 2
                  : t.x - t.sum / 2.0L;
    }
    TFlagScope word(FInWordByWord, true);
    TAlignScope align(s, WithoutHorizontal(al));
    TZqRect rr = t.r;
    for (size_t i = 0; i < n;) {
      // The two units of a character above U+FFFF go out together.
      const size_t len = i + 1 < n && t.w[i] >= 0xD800 && t.w[i] <= 0xDBFF &&
                                 t.w[i + 1] >= 0xDC00 && t.w[i + 1] <= 0xDFFF
                             ? 2
                             : 1;
      TZqRect r1 = rr;
      ExtTextOut(Clamp32(x), t.y, t.Option & ~4u, r1, &t.w[i], nullptr, static_cast<int32_t>(len),
                 &t.dx[i]);
      x += SumOf(t.dx, i, i + len);
      rr.Left = Clamp32(x);
      i += len;
    }
    return true;
  }

  // Word by word: a loop over the words, each going out on its own.
  const LOGFONTW& lf = s.fFontData;
  if ((FWordByWord || t.mixed) && !t.type3 && !t.glyphs && n >= 1 && lf.lfEscapement == 0 &&
      !(t.cid && ZqGetGlyphIndicesAvailable && WrittenData()->bIsUNIFont)) {
    auto cutAfter = [&](size_t from) {
      size_t i = from;
      while (i < n && t.w[i] > 0x20) ++i;
      while (i < n && t.w[i] <= 0x20) ++i;
      return i;
    };
    if (cutAfter(0) >= n) return false;
    long double x = t.x;
    TZqTextAlign inner = al;
    if (right) x -= t.sum;
    if (centre) x -= t.sum / 2.0L;
    inner = WithoutHorizontal(inner);
    TFlagScope word(FInWordByWord, true);
    TAlignScope align(s, inner);
    const bool with8 = t.given8 && t.a.size() == n;
    size_t pos = 0;
    while (pos < n) {
      const size_t cut = cutAfter(pos);
      TZqRect r1 = t.r;
      ExtTextOut(Clamp32(x), t.y, t.Option, r1, &t.w[pos], with8 ? &t.a[pos] : nullptr,
                 static_cast<int32_t>(cut - pos), &t.dx[pos]);
      x += SumOf(t.dx, pos, cut);
      pos = cut;
    }
    return true;
  }
  return false;
}

// ---- Characters the font cannot show ----

void TZqGenericPSDevice::TextMoveOutMissing(TZqTextCall& t) {
  TZqDCStackVar& s = *DCData();
  const LOGFONTW& lf = s.fFontData;
  const size_t n = t.w.size();
  std::vector<bool> out(n, false);
  bool any = false;
  if (ZqGetGlyphIndicesAvailable && FWorkDC != nullptr &&
      (t.cid || (lf.lfCharSet <= 2 && !FDontBreakAsianText))) {
    std::vector<uint16_t> gi(n, 0);
    if (GetGlyphIndicesW(FWorkDC, t.w.data(), static_cast<int>(n), gi.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      const char16_t c = t.w[i];
      if (c <= 0x20) continue;
      if (gi[i] == 0xFFFF || (t.cjk && (c == 0x00B1 || (c >= 0xE000 && c <= 0xE009)))) {
        out[i] = true;
        any = true;
      }
    }
    // A character the face has but the 8-bit form of the text cannot hold
    // would show as "?": it is drawn as an outline too.
    const bool unicodeFont = t.cid && WrittenData()->bIsUNIFont;
    if (!unicodeFont && !t.symbol && !t.cjk) {
      const std::string a = PSWideCharToMultiByte(t.w.data(), static_cast<int32_t>(n));
      if (a.size() == n) {
        for (size_t i = 0; i < n; ++i) {
          if (a[i] == '?' && t.w[i] != u'?' && !out[i]) {
            out[i] = true;
            any = true;
          }
        }
      }
    }
  } else {
    const std::string a = PSWideCharToMultiByte(t.w.data(), static_cast<int32_t>(n));
    if (!t.symbol && a.size() == n) {
      for (size_t i = 0; i < n; ++i) {
        if (a[i] == '?' && t.w[i] != u'?') {
          out[i] = true;
          any = true;
        }
      }
    }
  }
  if (!any) return;
  std::u16string second(n, u' ');
  for (size_t i = 0; i < n; ++i) {
    if (!out[i]) continue;
    second[i] = t.w[i];
    t.w[i] = u' ';
    if (t.given8 && t.a.size() == n) t.a[i] = ' ';
  }
  const TZqTextAlign& al = s.fCurrTextAlign;
  const bool fromBaseline = al.Contains(zqal_BASELINE) || al.Contains(zqal_BOTTOM);
  const TZqTextAlign keep = s.fSetTextAlign;
  s.fSetTextAlign = al;
  PSTextAsOutlines(t.x, t.y, fromBaseline, false, t.dx.data(), static_cast<int32_t>(n), nullptr,
                   second.data(), t.r);
  s.fSetTextAlign = keep;
  s.fCurrTextAlign = al;
}

// ---- Right-to-left order ----

void TZqGenericPSDevice::TextReorderRTL(TZqTextCall& t) {
  if (FWorkDC == nullptr || t.w.empty()) return;
  const size_t n = t.w.size();
  const uint32_t flags = GetFontLanguageInfo(FWorkDC) & FLI_MASK;
  if (flags == GCP_ERROR) return;
  std::u16string out(n, 0);
  std::vector<uint32_t> order(n, 0);
  std::vector<char16_t> glyphs(n * 3 + 8, 0);
  std::vector<int32_t> gdx(n * 3 + 8, 0);
  GCP_RESULTSW res;
  res.lpOutString = out.data();
  res.lpOrder = order.data();
  res.lpGlyphs = glyphs.data();
  res.lpDx = gdx.data();
  res.nGlyphs = static_cast<uint32_t>(glyphs.size());
  if (GetCharacterPlacementW(FWorkDC, t.w.data(), static_cast<int>(n), 0, &res, flags) == 0) {
    return;
  }
  // The visual order of the characters: order[i] is where character i goes
  // (the glyph slot of its cluster). Slots are made a permutation by
  // sorting, so clusters keep their characters together.
  std::vector<size_t> idx(n);
  for (size_t i = 0; i < n; ++i) idx[i] = i;
  std::stable_sort(idx.begin(), idx.end(),
                   [&](size_t a, size_t b) { return order[a] < order[b]; });
  // Characters of one cluster (same slot) read left to right in visual
  // order, that is, in reverse logical order for right-to-left runs.
  size_t k = 0;
  while (k < n) {
    size_t e = k + 1;
    while (e < n && order[idx[e]] == order[idx[k]]) ++e;
    std::reverse(idx.begin() + static_cast<std::ptrdiff_t>(k),
                 idx.begin() + static_cast<std::ptrdiff_t>(e));
    k = e;
  }
  std::u16string w(n, 0);
  std::vector<int32_t> dx(n, 0);
  std::string a;
  const bool with8 = t.given8 && t.a.size() == n;
  if (with8) a.assign(n, ' ');
  for (size_t v = 0; v < n; ++v) {
    w[v] = t.w[idx[v]];
    dx[v] = t.dx[idx[v]];
    if (with8) a[v] = t.a[idx[v]];
  }
  // The shaped glyphs of the clusters: one glyph a cluster (a letter in
  // its joined form, or a ligature of several letters) is drawn at the
  // cluster's first character in visual order. A cluster of several
  // glyphs leaves the text unshaped.
  t.shaped.assign(n, 0);
  t.shapedLen.assign(n, 0);
  std::vector<uint32_t> slots(order.begin(), order.end());
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  bool shapedAll = res.nGlyphs > 0 && res.nGlyphs <= glyphs.size();
  for (size_t v = 0; v < n && shapedAll;) {
    size_t e = v + 1;
    while (e < n && order[idx[e]] == order[idx[v]]) ++e;
    const uint32_t slot = order[idx[v]];
    const auto next = std::upper_bound(slots.begin(), slots.end(), slot);
    const uint32_t end = next != slots.end() ? *next : res.nGlyphs;
    if (slot >= res.nGlyphs || end != slot + 1 || e - v > 255) {
      shapedAll = false;
      break;
    }
    t.shaped[v] = static_cast<uint16_t>(glyphs[slot]);
    t.shapedLen[v] = static_cast<uint8_t>(e - v);
    v = e;
  }
  if (!shapedAll) {
    t.shaped.clear();
    t.shapedLen.clear();
  }
  t.w = std::move(w);
  t.dx = std::move(dx);
  if (with8) t.a = std::move(a);
}

// ---- CJK runs ----

bool TZqGenericPSDevice::TextCJKRuns(TZqTextCall& t) {
  TZqDCStackVar& s = *DCData();
  const size_t n = t.w.size();
  // Kind 1: Latin below U+0100 (from "A" up, and the brackets); kind 2:
  // everything else, digits and punctuation with the CJK characters.
  auto kind = [&](char16_t c) {
    if (c >= 0x100) return 2;
    if (c < u'A' && c != u'(' && c != u')' && c != u'<' && c != u'>') return 2;
    return 1;
  };
  size_t first = 0;
  while (first < n && kind(t.w[first]) == kind(t.w[0])) ++first;
  if (first >= n && kind(t.w[0]) == 2) return false;

  const TZqTextAlign al = s.fCurrTextAlign;
  const int32_t esc = s.fFontData.lfEscapement;
  long double x = t.x, y = t.y;
  auto move = [&](long double d) {
    switch (esc) {
      case 900: y -= d; break;
      case 2700: y += d; break;
      case 1800: x -= d; break;
      default: x += d; break;
    }
  };
  if (al.Contains(zqal_RIGHT)) move(-static_cast<long double>(t.sum));
  if (al.Contains(zqal_CENTER)) move(-t.sum / 2.0L);

  TFlagScope dontBreak(FDontBreakAsianText, true);
  TAlignScope align(s, WithoutHorizontal(al));
  size_t pos = 0;
  while (pos < n) {
    const int32_t k = kind(t.w[pos]);
    size_t e = pos + 1;
    while (e < n && kind(t.w[e]) == k) ++e;
    TZqRect r1 = t.r;
    const int32_t cnt = static_cast<int32_t>(e - pos);
    if (k == 1) {
      const uint8_t cs = s.fFontData.lfCharSet;
      const std::u16string face = s.faFontName;
      const LOGFONTW lf = s.fFontData;
      TFlagScope exact(FAllwaysExactText, true);
      TFlagScope word(FInWordByWord, true);
      TFlagScope loop(FInExactLoop, true);
      s.fFontData.lfCharSet = 1;
      try {
        ExtTextOut(Clamp32(x), Clamp32(y), t.Option, r1, &t.w[pos], nullptr, cnt, &t.dx[pos]);
      } catch (...) {
        s.fFontData = lf;
        s.fFontData.lfCharSet = cs;
        s.faFontName = face;
        throw;
      }
      s.fFontData = lf;
      s.fFontData.lfCharSet = cs;
      s.faFontName = face;
    } else {
      TFlagScope exact(FAllwaysExactText, true);
      ExtTextOut(Clamp32(x), Clamp32(y), t.Option, r1, &t.w[pos], nullptr, cnt, &t.dx[pos]);
    }
    move(SumOf(t.dx, pos, e));
    pos = e;
  }
  return true;
}
