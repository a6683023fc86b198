// The character part of the style string, written and read through any
// attribute interface.
#include <cstring>
#include <string>

#include "platform/rtl/strutils.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqStringBuilder.h"

namespace {

constexpr int32_t kStyleStringCodePage = 1252;
constexpr int32_t kStyleStringCapacity = 500;
// The highest code whose name the reader knows.
constexpr int32_t kHighestNamedCode = 127;

// Counts the space and all control characters as blank. The cast matters where char is signed:
// bytes from 0x80 up would be negative and would pass as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) < '!'; }

// The code of a name: abbreviations first (exact) when abbreviated, then
// the full names (case ignored); 0 for none. Names and abbreviations are
// unique, so the character codes, met most, are tried first.
int32_t CodeOfName(std::string_view name, bool abbreviated) {
  // An abbreviation match anywhere in the range wins over a full name, as the second loop starts
  // after the first has ended.
  if (abbreviated) {
    for (int32_t code = 1; code <= kHighestNamedCode; ++code) {
      if (name == ZqCodeNameRec(code)->abr) return code;
    }
  }
  for (int32_t code = 1; code <= kHighestNamedCode; ++code) {
    if (SameText(name, std::string_view(ZqCodeNameRec(code)->name))) return code;
  }
  return 0;
}

// The code of a name of the numeric form, "P" and a code number: the number
// (0 when it is none); -1 for names of other forms.
int32_t NumericNameCode(std::string_view name) {
  // The first digit must be 1 to 9, so "P12" gives 12 while "P0" gives -1 and is looked up as an
  // ordinary name. When the number cannot be parsed the result is 0, which the caller skips
  // without trying the name tables.
  if (name.size() < 2 || name[0] != 'P' || name[1] < '1' || name[1] > '9') return -1;
  int32_t code = 0;
  return ZqTryParseInt(name.substr(1), code) ? code : 0;
}

bool NameIs(std::string_view name, const char* full, const char* abbreviation) {
  return SameText(name, std::string_view(full)) || SameText(name, std::string_view(abbreviation));
}

}  // namespace

AnsiString TZqAbstractCharAttrInterface::AGetZqSS(bool onlyUsePTag, bool abbreviated) {
  // The last argument is the highest code written. The variant without style sheets differs by
  // ending at ZqAT_TextLanguage and by not offering the numeric form.
  return StyleString(onlyUsePTag, abbreviated, ZqAT_CharStyleSheet);
}

AnsiString TZqAbstractCharAttrInterface::AGetZqSSNoCharSheets(bool abbreviated) {
  return StyleString(false, abbreviated, ZqAT_TextLanguage);
}

AnsiString TZqAbstractCharAttrInterface::StyleString(bool onlyUsePTag, bool abbreviated,
                                                     int32_t lastCode) {
  ReadCharAttr(true);
  TZqRTFProps* props = RTFProps();
  TZqStringBuilder out(kStyleStringCapacity, kStyleStringCodePage);
  for (int32_t code = 1; code <= lastCode; ++code) {
    int32_t value;
    if (!ReadValue(code, value)) continue;
    // The numeric form writes raw values, so fonts and colours appear as table numbers, as in
    // "P1:3;". Such text depends on the font table and palette of the same properties.
    if (onlyUsePTag) {
      out.Append("P");
      out.Append(code);
      out.Append(":");
      out.Append(value);
      out.Append(";");
      continue;
    }
    const TZqCodeNameRec* rec = ZqCodeNameRec(code);
    out.Append(abbreviated ? rec->abr : rec->name);
    out.Append(":");
    if (code == ZqAT_CharFont) {
      // The quotes let a font name contain a semicolon, since the reader takes a quoted value up
      // to the matching quote.
      out.AppendChar(u'\'');
      if (props != nullptr) out.Append(props->GetFontName(value));
      // Colour codes are recognised by "Color" in their full name, whichever form is being
      // written. Renaming a code in the table can therefore change how its value is output.
      out.AppendChar(u'\'');
    } else if (std::strstr(rec->name, "Color") != nullptr) {
      out.Append(ColorToText(props != nullptr ? props->GetColorTable(value) : clNone));
    } else {
      out.Append(value);
    }
    out.Append(";");
  }
  return ZqTextToStyleString(out.GetString());
}

void TZqAbstractCharAttrInterface::ASetZqSS(const UnicodeString& text, bool merge,
                                            bool abbreviated) {
  ASetZqSS(ZqTextToStyleString(text), merge, abbreviated);
}

void TZqAbstractCharAttrInterface::ASetZqSS(std::string_view s, bool merge, bool abbreviated) {
  // The batch joins the clearing and all writes, so the text is applied as one change.
  InBatch([&] {
    if (!merge) Clear();
    // Mask and on-value may come in either order, so they are gathered here and settled together
    // after the loop.
    bool hasMask = false;
    bool hasOn = false;
    int32_t mask = 0;
    int32_t on = 0;
    const size_t n = s.size();
    size_t pos = 0;
    auto skipBlanks = [&] {
      while (pos < n && IsBlank(s[pos])) ++pos;
    };
    while (pos < n) {
      skipBlanks();
      const size_t colon = s.find(':', pos);
      // Without a further colon there is no complete entry, and the rest of the text is ignored.
      if (pos >= n || colon == std::string_view::npos) break;
      const std::string_view name = s.substr(pos, colon - pos);
      pos = colon + 1;
      skipBlanks();
      // A value missing at the end of the text is treated like an empty one before a semicolon.
      const char first = pos < n ? s[pos] : ';';
      if (first == '"' || first == '\'') {
        size_t close = s.find(first, pos + 1);
        // A quote that is not closed takes everything up to the end of the text as its value.
        if (close == std::string_view::npos) close = n;
        const std::string_view value = s.substr(pos + 1, close - pos - 1);
        pos = std::min(close + 1, n);
        // Quoted values are accepted for four attributes, by full name or abbreviation whatever
        // the abbreviated flag says. Other quoted entries are passed over.
        if (NameIs(name, "CharFont", "cF")) {
          // The charset read with it stays as it stands, symbol or not.
          TZqRTFProps* props = RTFProps();
          const int32_t fontNr = props != nullptr && !value.empty()
                                     ? props->AddFontName(ZqStyleStringToText(value))
                                     : -1;
          if (fontNr >= 0) WriteValue(ZqAT_CharFont, fontNr);
        } else if (NameIs(name, "CharFontSize", "cS")) {
          int32_t size;
          // The stored size counts hundredths, so the default size is multiplied by 100 when the
          // text is no number.
          if (!ZqTryParseInt(value, size)) size = static_cast<int32_t>(ZqDefaultFontSize * 100);
          WriteValue(ZqAT_CharFontSize, size);
        } else if (NameIs(name, "CharColor", "cC")) {
          SetColorStringValue(ZqAT_CharColor, ZqStyleStringToText(value));
        } else if (NameIs(name, "CharBGColor", "cBC")) {
          SetColorStringValue(ZqAT_CharBGColor, ZqStyleStringToText(value));
        }
      } else {
        size_t end = s.find(';', pos);
        if (end == std::string_view::npos) end = n;
        const std::string_view value = s.substr(pos, end - pos);
        pos = end;
        // A value that starts with neither a digit nor a minus sign is taken as a colour text, so
        // "name:red" goes to the colour setter and "name:12" to the number branch.
        if (!((first >= '0' && first <= '9') || first == '-')) {
          if (const int32_t code = CodeOfName(name, abbreviated)) {
            SetColorStringValue(code, ZqStyleStringToText(value));
          }
        } else {
          int32_t number = 0;
          if (!ZqTryParseInt(value, number)) number = 0;
          int32_t code = NumericNameCode(name);
          if (code < 0) code = CodeOfName(name, abbreviated);
          // Zero writes nothing, which also covers values that failed to parse. For the on-value
          // nothing is lost, because on starts at 0 and is used with the mask below.
          if (number != 0 && code > 0) {
            if (code == ZqAT_CharStyleMask) {
              hasMask = true;
              mask = number;
              if (!merge) WriteValue(code, number);
            } else if (code == ZqAT_CharStyleON) {
              hasOn = true;
              on = number;
              if (!merge) WriteValue(code, number);
            } else {
              WriteValue(code, number);
            }
          }
        }
      }
      skipBlanks();
      if (pos < n && s[pos] == ';') ++pos;
    }
    if (merge) {
      // When merging, an on-value alone is its own mask: 5 gives SetCharStyles(5, 5), which leaves
      // other bits out of the mask. Mask 7 with on-value 5 gives SetCharStyles(7, 5), so bit 2 is
      // addressed as off.
      if (!hasMask) {
        SetCharStyles(on, on);
      } else if (mask != 0) {
        SetCharStyles(mask, on);
      }
    } else if (!hasMask && hasOn && on != 0) {
      // A bare on-value defines its own bits.
      WriteValue(ZqAT_CharStyleMask, on);
    } else if (hasMask) {
      // Written even when the text had no on-value, so that a mask is accompanied by an explicit
      // 0.
      WriteValue(ZqAT_CharStyleON, on);
    }
  });
}
