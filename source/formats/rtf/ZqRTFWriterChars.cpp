// The RTF writer: character runs as differences to the attributes in
// effect, and text with the RTF escapes. A "\u" value is written in RTF's
// signed 16-bit form and is followed by exactly one fallback character, as
// "\uc1" in the header promises.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdio>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "source/formats/rtf/ZqRTFWriter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace {

constexpr char kRTFHexDigits[] = "0123456789ABCDEF";

void RTFAppendHex(std::string& out, uint32_t byte) {
  out += "\\'";
  out += kRTFHexDigits[(byte >> 4) & 15];
  out += kRTFHexDigits[byte & 15];
}

// "\u" with the code as RTF's signed 16-bit number.
void RTFAppendUnicodeWord(std::string& out, char16_t c) {
  const int32_t value = c > 32767 ? static_cast<int32_t>(c) - 65536 : static_cast<int32_t>(c);
  char text[16];
  const int n = std::snprintf(text, sizeof text, "\\u%d ", value);
  out.append(text, static_cast<size_t>(n));
}

// The one-byte fallback after "\u": the character in the system code page
// when that takes one byte, else "?".
void RTFAppendFallback(std::string& out, char16_t c) {
  char bytes[8];
  bool usedDefault = false;
  const int n = WideCharToMultiByte(GetACP(), 0, &c, 1, bytes, sizeof bytes, "?", &usedDefault);
  const auto b = static_cast<uint8_t>(bytes[0]);
  if (n != 1 || usedDefault || b < 32 || b == '\\' || b == '{' || b == '}') {
    out += '?';
  } else if (b >= 128) {
    RTFAppendHex(out, b);
  } else {
    out += static_cast<char>(b);
  }
}

bool RTFNeedsBackslash(uint32_t c) { return c == '\\' || c == '{' || c == '}'; }

// Copies the leading characters of `in` (at most `limit`) that RTF writes
// as they are - ASCII from the blank to "~" except "\\", "{" and "}" - to
// `out` as bytes, in blocks of eight; answers how many. Whatever is left
// (below a block, or a block with another character) is for the caller.
int32_t RTFPlainPrefix(const char16_t* in, int32_t limit, uint8_t* out) {
  int32_t n = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(32);
  const __m128i high = _mm_set1_epi16(127);
  const __m128i backslash = _mm_set1_epi16('\\');
  const __m128i open = _mm_set1_epi16('{');
  const __m128i close = _mm_set1_epi16('}');
  const __m128i zero = _mm_setzero_si128();
  for (; n + 8 <= limit; n += 8) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n));
    // Outside 32..127 leaves a saturated difference above zero.
    const __m128i outside = _mm_or_si128(_mm_subs_epu16(low, c), _mm_subs_epu16(c, high));
    const __m128i special =
        _mm_or_si128(_mm_cmpeq_epi16(c, backslash),
                     _mm_or_si128(_mm_cmpeq_epi16(c, open), _mm_cmpeq_epi16(c, close)));
    const __m128i bad =
        _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi16(outside, zero), _mm_set1_epi16(-1)), special);
    if (_mm_movemask_epi8(bad) != 0) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi16(c, c));
  }
#endif
  return n;
}

}  // namespace

// ============================================================ escaping

std::string TZqRTFWriter::EscapeText(std::u16string_view Text) const {
  std::string out;
  out.reserve(Text.size() + 8);
  for (const char16_t c : Text) {
    if (RTFNeedsBackslash(c)) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c <= 31) {
      RTFAppendHex(out, c);
    } else if (c > 255 || (c > 127 && (FOptCodePage != 1252 || c < 0xA0))) {
      // The C1 controls have other characters at their codes in 1252.
      RTFAppendUnicodeWord(out, c);
      RTFAppendFallback(out, c);
    } else if (c > 127) {
      RTFAppendHex(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string TZqRTFWriter::EscapeGroupText(std::u16string_view Text) const {
  std::string out = EscapeText(Text);
  if (!out.empty() && out[0] == '*') out.replace(0, 1, "\\'2a");
  return out;
}

std::string TZqRTFWriter::EscapeListText(std::u16string_view Text) const {
  std::string out;
  for (const char16_t c : Text) {
    const uint32_t low = c & 0xFF;
    if (c > 255 || (c > 127 && (FOptCodePage != 1252 || c < 0xA0))) {
      RTFAppendUnicodeWord(out, c);
      // A symbol-font bullet keeps its symbol code as the fallback.
      if (low < 32 || low >= 128) {
        RTFAppendHex(out, low);
      } else if (RTFNeedsBackslash(low)) {
        out += '\\';
        out += static_cast<char>(low);
      } else {
        out += static_cast<char>(low);
      }
    } else if (RTFNeedsBackslash(c)) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c <= 31 || c > 127) {
      RTFAppendHex(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string TZqRTFWriter::EscapeAnsiText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() + 8);
  for (const char ch : Text) {
    const auto b = static_cast<uint8_t>(ch);
    if (RTFNeedsBackslash(b)) {
      out += '\\';
      out += ch;
    } else if (b < 32) {
      RTFAppendHex(out, b);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string TZqRTFWriter::EscapeEntryName(std::u16string_view Text) {
  std::string out;
  for (const char16_t c : Text) {
    if (RTFNeedsBackslash(c)) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u';' || c < 32 || (c > 127 && c < 256)) {
      RTFAppendHex(out, c);
    } else if (c >= 256) {
      RTFAppendUnicodeWord(out, c);
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool TZqRTFWriter::WriteTranslatedString(std::string_view Text) {
  return WriteString(std::string_view(EscapeAnsiText(Text)));
}

bool TZqRTFWriter::WriteTranslatedString(std::u16string_view Text) {
  return WriteString(std::string_view(EscapeText(Text)));
}

// ========================================================= characters

void TZqRTFWriter::WriteUnicode(char16_t c) {
  std::string out;
  RTFAppendUnicodeWord(out, c);
  out += '?';
  W(out);
}

bool TZqRTFWriter::WriteHyphen() { return W("\\-"); }

bool TZqRTFWriter::WriteChar(char16_t aChar) {
  // Plain ASCII text is the hot path: straight into the output buffer.
  if (aChar >= 32 && aChar < 128 && aChar != '\\' && aChar != '{' && aChar != '}' &&
      FWriteBufferLen < kBufferSize - 2 && LockWriting == 0 && !FOptUnicode &&
      (FFieldOpen == 0 || !FOptRemove_fldrslt) && !FResultGroupOpened) {
    if (FNeedSpace) {
      FWriteBuffer[FWriteBufferLen++] = ' ';
      FNeedSpace = false;
    }
    FWriteBuffer[FWriteBufferLen++] = static_cast<uint8_t>(aChar);
    return true;
  }
  return WriteCharEscaped(aChar);
}

int32_t TZqRTFWriter::WriteCharRun(const char16_t* Chars, int32_t Count) {
  if (LockWriting != 0 || FOptUnicode || (FFieldOpen != 0 && FOptRemove_fldrslt)) {
    return TZqCustomTextWriter::WriteCharRun(Chars, Count);
  }
  // The same bytes as WriteChar for each character: plain ASCII is copied
  // into the output buffer in stretches, everything else is escaped.
  auto plain = [](char16_t c) {
    return static_cast<bool>((static_cast<uint32_t>(c) - 32u < 96u) & (c != '\\') & (c != '{') &
                             (c != '}'));
  };
  int32_t i = 0;
  while (i < Count) {
    if (!plain(Chars[i]) || FResultGroupOpened) {
      if (!WriteCharEscaped(Chars[i])) return i;
      ++i;
      continue;
    }
    // One byte for a due blank, one spare as in WriteChar.
    if (FWriteBufferLen >= kBufferSize - 2 && !WriteBufferFlush()) return i;
    if (FNeedSpace) {
      FWriteBuffer[FWriteBufferLen++] = ' ';
      FNeedSpace = false;
    }
    uint8_t* out = FWriteBuffer + FWriteBufferLen;
    const char16_t* in = Chars + i;
    const int32_t limit = std::min(Count - i, kBufferSize - 1 - FWriteBufferLen);
    int32_t n = RTFPlainPrefix(in, limit, out);
    for (; n < limit && plain(in[n]); ++n) out[n] = static_cast<uint8_t>(in[n]);
    FWriteBufferLen += n;
    i += n;
  }
  return Count;
}

bool TZqRTFWriter::WriteCharEscaped(char16_t aChar) {
  if (FFieldOpen > 0 && FOptRemove_fldrslt) return true;
  if (FResultGroupOpened) {
    FResultGroupOpened = false;
    if (aChar == '*') return W("\\'2a");
  }
  if (aChar >= 32 && aChar < 128 && !RTFNeedsBackslash(aChar)) {
    if (FNeedSpace) {
      FNeedSpace = false;
      if (!WriteString(' ')) return false;
    }
    return WriteString(static_cast<char>(aChar));
  }
  if (aChar == 9) return Wd("\\tab");
  if (aChar == 10) return Wd("\\line");
  if (RTFNeedsBackslash(aChar)) {
    const char pair[2] = {'\\', static_cast<char>(aChar)};
    return W(std::string_view(pair, 2));
  }
  if (aChar < 128) {
    if (aChar == 0) return true;
    if (FNeedSpace) {
      FNeedSpace = false;
      if (!WriteString(' ')) return false;
    }
    return WriteString(static_cast<char>(aChar));
  }
  switch (aChar) {
    // A soft hyphen in the text is a character of its own (\'ad below):
    // \- marks the character after it as an optional hyphen.
    // Typographic quotes have words of their own that every reader knows.
    case 0x2018:
      return Wd("\\lquote");
    case 0x2019:
      return Wd("\\rquote");
    case 0x201C:
      return Wd("\\ldblquote");
    case 0x201D:
      return Wd("\\rdblquote");
    default:
      break;
  }
  // Characters above 127 go out as the bytes of the code page that a
  // reader takes for the font in force, escaped (raw lead and trail bytes
  // could be taken for braces or backslashes); what that page cannot hold,
  // as "\u" with a fallback.
  const int32_t page = FRunCodePage > 0 ? FRunCodePage : 1252;
  // Above U+00FF code page 1252 holds only the characters of its bytes
  // 0x80 to 0x9F (all below U+2200): the rest need no look-up.
  const bool noByte1252 = page == 1252 && (aChar < 0xA0 || aChar >= 0x2200);
  if (!FOptASCIIMode && !noByte1252 && aChar != 177 && aChar != 188 && aChar != 189) {
    if (page == 1252 && aChar >= 0xA0 && aChar < 256) {
      // Accented letters of Western text: common enough to spare the string.
      const char hex[4] = {'\\', '\'', kRTFHexDigits[(aChar >> 4) & 15], kRTFHexDigits[aChar & 15]};
      return W(std::string_view(hex, sizeof hex));
    }
    char bytes[8];
    bool usedDefault = false;
    const int n = WideCharToMultiByte(static_cast<uint32_t>(page), 0, &aChar, 1, bytes,
                                      sizeof bytes, "?", &usedDefault);
    char16_t back = 0;
    if (n > 0 && !usedDefault &&
        MultiByteToWideChar(static_cast<uint32_t>(page), 0, bytes, n, &back, 1) == 1 &&
        back == aChar && static_cast<uint8_t>(bytes[0]) >= 0x80) {
      std::string out;
      for (int i = 0; i < n; ++i) RTFAppendHex(out, static_cast<uint8_t>(bytes[i]));
      return W(out);
    }
  }
  std::string out;
  RTFAppendUnicodeWord(out, aChar);
  out += '?';
  return W(out);
}

// ================================================== character attributes

bool TZqRTFWriter::UpdateCharAttr(int32_t CharAttrIndex) {
  if ((FStoreOptions & soNoCharacterAttributes) != 0) return true;
  TZqCharAttr rec;
  FRTFProps->Attributes()->GetCharAttr(static_cast<uint32_t>(std::max(CharAttrIndex, 0)), rec);
  TZqCharAttr& inEffect = FCurrCharAttr[FCurrCharId ^ 1];
  TParagraph* par = WritingPar;
  // The walk keeps the style of the paragraph it writes; other callers
  // (empty paragraphs and cells) set WritingPar themselves.
  TZqTextStyle* parStyle = par == nullptr               ? nullptr
                           : WritingParStyle != nullptr ? WritingParStyle
                                                        : par->ABaseStyle();
  if (!rec.Has(ZqAT_CharFont) && inEffect.Value(ZqAT_CharFont) != 0) {
    rec.Set(ZqAT_CharFont, parStyle != nullptr ? parStyle->AGetDefInherited(ZqAT_CharFont, 0) : 0);
  }
  const bool ownSize = ParStart && par != nullptr && par->AHasAttrib(ZqAT_CharFontSize);
  // A run's character style may give the size: a size stated here would
  // hide it.
  auto charStyleSize = [this, &rec]() {
    if (!rec.Has(ZqAT_CharStyleSheet)) return false;
    TZqRTFStyleElement* charStyle = ParStyleOf(rec.Value(ZqAT_CharStyleSheet));
    TZqTextStyle* store = charStyle != nullptr ? charStyle->GetTextStyle() : nullptr;
    int32_t size = 0;
    return store != nullptr && store->AGetInherited(ZqAT_CharFontSize, size);
  };
  if (!rec.Has(ZqAT_CharFontSize) && !ownSize && !charStyleSize() &&
      inEffect.Value(ZqAT_CharFontSize) != FDefaultFontSize) {
    int32_t size = 0;
    if (parStyle == nullptr || !parStyle->AGetInherited(ZqAT_CharFontSize, size)) {
      size = FDefaultFontSize;
    }
    rec.Set(ZqAT_CharFontSize, size);
  }
  WriteCharAttr(par, rec, parStyle != nullptr, CharAttrIndex, inEffect);
  FCurrCharAttr[FCurrCharId] = rec;
  FCurrCharAttr[FCurrCharId ^ 1] = rec;
  FCurrCharId ^= 1;
  FCurrCharIndex = CharAttrIndex;
  return true;
}

void TZqRTFWriter::WriteCharAttrFull(TZqTextStyle* style, TZqCharAttr& rec) {
  TZqCharAttr empty;
  const bool needPlain = FNeedPlain;
  const bool ignorePlain = FIgnoreNextPlain;
  FNeedPlain = false;
  WriteCharAttr(style, rec, false, -1, empty);
  FNeedPlain = needPlain || FNeedPlain;
  FIgnoreNextPlain = ignorePlain;
}

void TZqRTFWriter::WriteCharValue(std::string_view word, int32_t code, int32_t def, bool asColor,
                                  TZqTextStyle* style, TZqCharAttr& newRec, int32_t cacheIndex,
                                  TZqCharAttr& inEffect, bool forced, bool charStyleApplied) {
  auto out = [&](int32_t value) { Wv(word, asColor ? ColorIndex(value) : value); };
  if (cacheIndex >= 0 && (newRec.Has(code) || (asColor && newRec.Value(code) != 0))) {
    const int32_t value = newRec.Value(code);
    if (!forced && inEffect.Has(code) && inEffect.Value(code) == value) return;
    out(value);
    return;
  }
  int32_t candidate = def != 0 ? def : newRec.Value(code);
  int32_t styleValue = 0;
  if (style != nullptr && InheritedGet(style, code, styleValue)) {
    candidate = styleValue;
    out(candidate);
    newRec.Set(code, candidate);
    return;
  }
  if (inEffect.Has(code) && inEffect.Value(code) != candidate &&
      (charStyleApplied || inEffect.Value(code) != 0)) {
    out(candidate);
    newRec.Set(code, candidate);
  }
}

bool TZqRTFWriter::WriteCharAttr(TZqTextStyle* style, TZqCharAttr& newRec, bool consultStyle,
                                 int32_t cacheIndex, TZqCharAttr& inEffect) {
  // Runs ask the paragraph for up to a dozen character codes each; most
  // paragraphs hold none, which one look at their cells tells.
  struct TNoCharCodes {
    TZqRTFWriter* w;
    explicit TNoCharCodes(TZqRTFWriter* writer, TZqTextStyle* style) : w(writer) {
      w->FNoCharCodes = nullptr;
      if (style == nullptr || style != w->FStartedPar || !InheritsNothing(w->FStartedPar) ||
          style->OnTextStyleGetParent) {
        return;
      }
      for (int32_t i = 0; i < style->_AGetZqAT_Count(); ++i) {
        int32_t code = 0;
        int32_t value = 0;
        if (style->_AGetZqAT_GetValue(i, code, value) && code >= ZqAT_CharFont &&
            code <= ZqAT_CharStyleSheet) {
          return;
        }
      }
      w->FNoCharCodes = style;
    }
    ~TNoCharCodes() { w->FNoCharCodes = nullptr; }
    TNoCharCodes(const TNoCharCodes&) = delete;
    TNoCharCodes& operator=(const TNoCharCodes&) = delete;
  } noCharCodes(this, style);
  // 1. "\plain".
  if (FNeedPlain) {
    if (!FIgnoreNextPlain) {
      Wd("\\plain");
      FRunCodePage = FontCodePage(0);
    }
    inEffect = TZqCharAttr{};
  }
  FNeedPlain = false;
  FIgnoreNextPlain = false;
  // 2. Character style.
  bool charStyleApplied = false;
  int32_t index = cacheIndex;
  if (newRec.Has(ZqAT_CharStyleSheet)) {
    TZqRTFStyleElement* charStyle = ParStyleOf(newRec.Value(ZqAT_CharStyleSheet));
    if (charStyle != nullptr) {
      // "\cs" sets no format of its own for readers: the run starts from
      // plain, so that nothing of the run before leaks into it, and states
      // the style's format where it has none of its own.
      if (inEffect.MaskHash != 0) {
        Wd("\\plain");
        FRunCodePage = FontCodePage(0);
        inEffect = TZqCharAttr{};
      }
      if (!FOptNoCharStyles && charStyle->_RTF_ID > 0) Wv("\\cs", charStyle->_RTF_ID);
      TZqCharAttr props;
      if (TZqTextStyle* store = charStyle->GetTextStyle()) store->AGetCharProps(props, true, true);
      for (int32_t code = 1; code <= 15; ++code) {
        if (code == ZqAT_CharStyleMask || code == ZqAT_CharStyleON) continue;
        if (props.Has(code) && !newRec.Has(code)) newRec.Set(code, props.Value(code));
      }
      if (props.Has(ZqAT_CharStyleON) && props.Has(ZqAT_CharStyleMask)) {
        const int32_t styleMask = props.Value(ZqAT_CharStyleMask);
        const int32_t ownMask =
            newRec.Has(ZqAT_CharStyleMask) ? newRec.Value(ZqAT_CharStyleMask) : 0;
        const int32_t ownOn = newRec.Has(ZqAT_CharStyleON) ? newRec.Value(ZqAT_CharStyleON) : 0;
        newRec.Set(ZqAT_CharStyleMask, ownMask | styleMask);
        newRec.Set(ZqAT_CharStyleON,
                   (ownOn & ownMask) | (props.Value(ZqAT_CharStyleON) & styleMask & ~ownMask));
      }
      FNeedPlain = true;
      index = -1;
      charStyleApplied = true;
    }
  }
  const bool forced = !consultStyle || charStyleApplied;
  // 3. Font.
  if (newRec.Has(ZqAT_CharFont)) {
    const bool differs = !inEffect.Has(ZqAT_CharFont) ||
                         newRec.Value(ZqAT_CharFont) != inEffect.Value(ZqAT_CharFont) ||
                         newRec.Value(ZqAT_CharCharset) != inEffect.Value(ZqAT_CharCharset);
    if (differs || style != nullptr) {
      int32_t position = -1;
      if (index >= 0) {
        if (index < static_cast<int32_t>(FontCharAttrMap.size())) {
          position = FontCharAttrMap[static_cast<size_t>(index)];
        }
        if (position < 0 && newRec.Value(ZqAT_CharFont) == 0) position = 0;
      } else {
        const int32_t charset = newRec.Has(ZqAT_CharCharset) ? newRec.Value(ZqAT_CharCharset) : 1;
        position = FontPosition(FRTFProps->GetFontName(newRec.Value(ZqAT_CharFont)), charset);
      }
      if (style != nullptr && (position < 0 || index < 1)) {
        int32_t font = 0;
        if (InheritedGet(style, ZqAT_CharFont, font)) {
          int32_t charset = InheritedDef(style, ZqAT_CharCharset, 1);
          if (charset < 1) charset = 1;
          newRec.Set(ZqAT_CharFont, font);
          newRec.Set(ZqAT_CharCharset, charset);
          const int32_t byName = FontPosition(FRTFProps->GetFontName(font), charset);
          if (byName >= 0) position = byName;
        }
      }
      if (position >= 0) {
        Wv("\\f", position);
        FRunCodePage = FontCodePage(position);
      }
    }
  }
  // 4. Size.
  int32_t size = 0;
  if (newRec.Has(ZqAT_CharFontSize)) {
    size = newRec.Value(ZqAT_CharFontSize);
  } else {
    if (style == nullptr || !InheritedGet(style, ZqAT_CharFontSize, size)) size = FDefaultFontSize;
    newRec.Set(ZqAT_CharFontSize, size);
  }
  if (size > 0 && size != inEffect.Value(ZqAT_CharFontSize)) Wv("\\fs", size / 50);
  // 5. Colours and scaling.
  WriteCharValue("\\cf", ZqAT_CharColor, 0, true, style, newRec, index, inEffect, forced,
                 charStyleApplied);
  WriteCharValue(FOptWriteHighlight ? "\\highlight" : "\\cb", ZqAT_CharBGColor, 0, true, style,
                 newRec, index, inEffect, forced, charStyleApplied);
  if (FOptWriteHighlight && newRec.Has(ZqAT_CharBGColor)) FNeedPlain = true;
  WriteCharValue("\\charscalex", ZqAT_CharWidth, 100, false, style, newRec, index, inEffect, forced,
                 charStyleApplied);
  // 6. Raised and lowered text.
  // 32768 lowers by nothing, the same as no shift; "\up32768" would raise
  // the text by 16384 points in other readers.
  auto shift = [](int32_t level) { return level == 32768 ? 0 : level; };
  const int32_t levelInEffect = shift(inEffect.Value(ZqAT_CharLevel));
  const int32_t level = newRec.Has(ZqAT_CharLevel) ? shift(newRec.Value(ZqAT_CharLevel)) : 0;
  if (level != levelInEffect) {
    if (level == 0) {
      Wv(levelInEffect > 32768 ? "\\dn" : "\\up", 0);
    } else if (level < 32768) {
      Wv("\\up", level);
    } else {
      Wv("\\dn", level - 32768);
    }
  }
  // 7. Character spacing.
  const int32_t spacingInEffect = inEffect.Value(ZqAT_CharSpacing);
  if (newRec.Has(ZqAT_CharSpacing)) {
    const int32_t spacing = newRec.Value(ZqAT_CharSpacing);
    if (spacing != spacingInEffect) {
      const int32_t twips = spacing < 32768 ? spacing : 32768 - spacing;
      Wv("\\expnd", twips / 5);
      Wv("\\expndtw", twips);
    }
  } else if (spacingInEffect != 0) {
    Wd("\\expnd0\\expndtw0");
  }
  // 8. Effects.
  if (newRec.Has(ZqAT_CharEffect) &&
      newRec.Value(ZqAT_CharEffect) != inEffect.Value(ZqAT_CharEffect)) {
    const int32_t effect = newRec.Value(ZqAT_CharEffect);
    if ((effect & 63) != 0 && !FOptNoQuorvexProps) Wv("\\zqcustcs", effect & 63);
    if ((effect & 64) != 0) Wv("\\shad", 1);
    if ((effect & 128) != 0) Wv("\\embo", 1);
    if ((effect & 256) != 0) Wv("\\impr", 1);
    if ((effect & 512) != 0) Wd("\\outl");
    if (((effect >> 11) & 7) != 0) Wv("\\animtext", (effect >> 11) & 7);
    FNeedPlain = true;
  }
  // 9. Style bits.
  int32_t on = newRec.Has(ZqAT_CharStyleON) ? newRec.Value(ZqAT_CharStyleON) : 0;
  const int32_t mask = newRec.Has(ZqAT_CharStyleMask) ? newRec.Value(ZqAT_CharStyleMask) : 0;
  int32_t off = 0;
  if (style != nullptr) {
    int32_t styleOn = 0;
    if (InheritedGet(style, ZqAT_CharStyleON, styleOn)) {
      on |= styleOn & ~mask;
      if (consultStyle && newRec.Has(ZqAT_CharStyleMask)) off = mask & ~on;
    }
  }
  if (on != 0 || newRec.Has(ZqAT_CharStyleON)) newRec.Set(ZqAT_CharStyleON, on);
  const int32_t onInEffect = inEffect.Value(ZqAT_CharStyleON);
  bool wroteUnderline = false;
  bool underlineOff = false;
  if (on != onInEffect || off != 0) {
    const int32_t changed = on ^ onInEffect;
    auto toggle = [&](int32_t bit, std::string_view onWord, std::string_view offWord) {
      if ((off & bit) != 0) {
        Wd(offWord);
      } else if ((changed & bit) != 0) {
        Wd((on & bit) != 0 ? onWord : offWord);
      }
    };
    auto flag = [&](int32_t bit, std::string_view word, std::string_view offWord) {
      if (!offWord.empty() && (off & bit) != 0) {
        Wd(offWord);
      } else if ((changed & bit) != 0) {
        Wv(word, (on & bit) != 0 ? 1 : 0);
      }
    };
    toggle(ZqStyleBit(afsBold), "\\b", "\\b0");
    toggle(ZqStyleBit(afsItalic), "\\i", "\\i0");
    // Switching one kind of strike-out on switches the other off for
    // readers: an off word for the other kind after it would switch both
    // off again.
    const int32_t strike = ZqStyleBit(afsStrikeOut);
    const int32_t doubleStrike = ZqStyleBit(afsDoubleStrikeOut);
    if ((on & doubleStrike) != 0) off &= ~strike;
    if ((on & strike) != 0) off &= ~doubleStrike;
    flag(strike, "\\strike", "\\strike0");
    flag(doubleStrike, "\\striked", "\\striked0");
    const int32_t underline = ZqStyleBit(afsUnderline);
    if ((off & underline) != 0) {
      Wd("\\ulnone0");
    } else if ((changed & underline) != 0) {
      if ((on & underline) != 0) {
        Wd("\\ul");
        wroteUnderline = true;
      } else {
        underlineOff = true;
      }
    }
    const int32_t supSub = ZqStyleBit(afsSuper) | ZqStyleBit(afsSub);
    if ((changed & supSub) != 0) {
      if ((on & ZqStyleBit(afsSuper)) != 0) {
        Wv("\\super", 1);
      } else if ((on & ZqStyleBit(afsSub)) != 0) {
        Wv("\\sub", 1);
      } else {
        Wv("\\nosupersub", 1);
      }
    }
    flag(ZqStyleBit(afsHidden), "\\v", "\\v0");
    flag(ZqStyleBit(afsUppercaseStyle), "\\caps", "");
    flag(ZqStyleBit(afsSmallCaps), "\\scaps", "");
    flag(ZqStyleBit(afsLowercaseStyle), "\\lower", "");
    if (!FOptNoQuorvexProps) {
      flag(ZqStyleBit(afsButton), "\\zqbut", "");
      if (!FOptNoafsProtected) flag(ZqStyleBit(afsProtected), "\\zqprot", "");
      flag(ZqStyleBit(afsUserdefined), "\\zquser", "");
    }
  }
  // 10. Highlight mode.
  if (!FOptNoQuorvexProps) {
    WriteCharValue("\\zqhigh", ZqAT_CharHighlight, 0, false, style, newRec, index, inEffect, forced,
                   charStyleApplied);
  }
  // 11. Underline style.
  static constexpr const char* kUnderlines[] = {
      nullptr,        "\\ul",       "\\uld",       "\\uldash",     "\\uldashd",
      "\\uldashdd",   "\\uldb",     "\\ulhwave",   "\\ulldash",    "\\ulth",
      "\\ulthd",      "\\ulthdash", "\\ulthdashd", "\\ulthdashdd", "\\ulthldash",
      "\\ululdbwave", "\\ulw",      "\\ulwave",    "\\ulcurly"};
  if (newRec.Has(ZqAT_UnderlineMode)) {
    const int32_t mode = newRec.Value(ZqAT_UnderlineMode);
    if (mode != inEffect.Value(ZqAT_UnderlineMode)) {
      if (mode == 1) {
        if (!wroteUnderline) Wd("\\ul");
      } else if (mode >= 2 && mode <= 18) {
        Wd(kUnderlines[mode]);
      } else if (mode == 200) {
        if (!wroteUnderline) Wd("\\ulnone");
      } else if (!wroteUnderline) {
        underlineOff = true;
      }
    }
  } else if (inEffect.Value(ZqAT_UnderlineMode) != 0 && !wroteUnderline) {
    underlineOff = true;
  }
  if (underlineOff) {
    Wd("\\ulnone");
  } else {
    WriteCharValue("\\ulc", ZqAT_UnderlineColor, 0, true, style, newRec, index, inEffect, forced,
                   charStyleApplied);
  }
  // 12. Language.
  if (newRec.Has(ZqAT_TextLanguage) &&
      newRec.Value(ZqAT_TextLanguage) != inEffect.Value(ZqAT_TextLanguage)) {
    Wv("\\lang", newRec.Value(ZqAT_TextLanguage));
  }
  return !FError;
}
