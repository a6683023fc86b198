// The text forms of an attribute store: the style string (the system's own
// compact form, in which stores of different documents exchange their
// attributes), the INI form of the style editor and the CSS form.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "source/model/ZqTextStyleCells.h"

using namespace zq_cells;

// Writes an attribute store as text and reads it back, as a compact string of key:value items and
// as INI lines; it also writes CSS, while reading CSS is left to an installed hook. The writers
// walk the packed cells and, in the named forms, turn numbers that point into the document's font,
// colour and string tables into names and texts, so that another document can enter them in its
// own tables. The readers choose a conversion by the shape of the value or the kind of the code
// and store through the setters. A base style that cannot be found is kept by name.
bool ZqStyleStringUTF8 = true;
// Stays empty until something installs a CSS reader; ASet_CSS throws as long as it is.
TZqCSSTextStyleHook ZqCSSTextStyleHook;

namespace {

// Texts before and after a number are kept short.
constexpr size_t kMaxNumberAffixLength = 40;
// A value that writers use for "no value".
constexpr int32_t kNoValue = -123456789;

std::string EncodeText(std::u16string_view text) { return ZqTextToStyleString(text); }
UnicodeString DecodeText(std::string_view bytes) { return ZqStyleStringToText(bytes); }

// Converts to UTF-8, so font and style names with letters outside ASCII pass through as well;
// AGet_CSS decodes its whole buffer from UTF-8 at the end.
std::string Ascii(const UnicodeString& text) { return Utf8Encode(text); }

// The first max characters, never splitting a surrogate pair.
UnicodeString Cut(const UnicodeString& text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  // A high surrogate as the last unit kept would lose its partner, so the cut moves back by one:
  // with max 40 and a pair in units 40 and 41, 39 units remain.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return text.substr(0, n);
}

// A text value between quotes that reads back unchanged: single quotes,
// double quotes when the text holds a single one, and doubled single quotes
// when it holds both kinds.
std::string Quoted(std::u16string_view text) {
  const std::string bytes = EncodeText(text);
  if (bytes.find('\'') == std::string::npos) return "'" + bytes + "'";
  if (bytes.find('"') == std::string::npos) return "\"" + bytes + "\"";
  // A text with both kinds, such as it's "so", becomes 'it''s "so"'. ASetZqSS undoes this by
  // reading a doubled closing quote as one character.
  std::string out = "'";
  for (char c : bytes) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The cast matters where char is signed: bytes from 128 up would be negative there and pass for
// blanks, which would eat into UTF-8 text.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 32; }

bool KeyIs(std::string_view key, std::string_view name) { return SameText(key, name); }

// The code a key of the style string names, 0 for none.
int32_t CodeOfKey(std::string_view key, bool abbreviated) {
  // The full name is still tried when no abbreviation fits, so a string read with abbreviations on
  // may mix both.
  if (abbreviated) {
    if (const int code = ZqCodeFromAbbreviation(key)) return code;
  }
  return ZqCodeFromName(key);
}

// "P" and a code number, as the numeric form writes it; 0 when the key is
// not of that form, -1 for a number beyond the codes.
int32_t NumericKeyCode(std::string_view key) {
  // P17 gives 17 and P300 gives -1. A key with a letter after the P gives 0, which sends the
  // caller on to the name tables. Stopping above 255 also keeps a long run of digits from
  // overflowing.
  if (key.size() < 2 || key[0] != 'P' || key[1] < '1' || key[1] > '9') return 0;
  int64_t code = 0;
  for (size_t i = 1; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return 0;
    code = code * 10 + (key[i] - '0');
    if (code > 255) return -1;
  }
  return static_cast<int32_t>(code);
}

TTabKind TabKindOfKey(std::string_view key, bool& found) {
  static constexpr struct {
    const char* key;
    TTabKind kind;
  } kKeys[] = {{"TabL", tkLeft},
               {"TabR", tkRight},
               {"TabC", tkCenter},
               {"TabD", tkDecimal},
               {"TabBar", tkBarTab}};
  for (const auto& k : kKeys) {
    if (KeyIs(key, k.key)) {
      found = true;
      return k.kind;
    }
  }
  // An unknown key returns tkLeft, the same as TabL, so callers have to look at found before they
  // use the kind.
  found = false;
  return tkLeft;
}

const char* TabKindKey(TTabKind kind) {
  static constexpr const char* kKeys[] = {"TabL", "TabR", "TabC", "TabD", "TabBar"};
  // The enum value is the index, so the order of the keys must follow TTabKind. Kinds beyond
  // tkBarTab are written as TabL.
  return kind <= tkBarTab ? kKeys[kind] : "TabL";
}

// Twips as inches with two decimals and a full stop.
std::string Inches(int32_t twips) { return Ascii(FloatToStrF(twips / 1440.0, ffFixed, 15, 2)); }

}  // namespace

// ---------------------------------------------------------- style string

UnicodeString ZqStyleStringToText(std::string_view bytes) {
  // Reading and writing go by the same flag, so it must not change between the two: letters
  // outside ASCII written as UTF-8 would otherwise be decoded in the system code page.
  return ZqStyleStringUTF8 ? Utf8Decode(bytes) : CodePageToUnicode(CP_ACP, bytes);
}

AnsiString ZqTextToStyleString(std::u16string_view text) {
  return ZqStyleStringUTF8 ? Utf8Encode(text) : UnicodeToCodePage(CP_ACP, text);
}

AnsiString TZqTextStyle::AGetZqSS(bool names, bool charAttr, bool tabAttr, bool onlyUsePTag,
                                  bool abbreviated) {
  return AGetZqSSEx(names, names, charAttr, tabAttr, onlyUsePTag, abbreviated);
}

AnsiString TZqTextStyle::AGetZqSSEx(bool ownName, bool names, bool charAttr, bool tabAttr,
                                    bool onlyUsePTag, bool abbreviated) {
  std::string out;
  if (ownName && !FName.empty()) out += "Name:" + Quoted(FName) + ";";
  if (names) {
    TZqTextStyle* base = FRTFProps != nullptr ? BaseStyleOrNull() : nullptr;
    int32_t pending;
    // A store that is its own base counts as having none, here and in the INI form, so it never
    // names itself as its parent.
    if (base != nullptr && base != this) {
      out += "Style:" + Quoted(base->FName) + ";";
    } else if (LocalGet(ZqAT_MissingBaseStyle, pending)) {
      // A base style not found yet keeps its name for the next reader.
      out += "Style:" + Quoted(ANumberToString(pending)) + ";";
    }
    int32_t next;
    if (LocalGet(ZqAT_NextStyleName, next)) {
      out += "Next:" + Quoted(ANumberToString(next)) + ";";
    }
  }
  for (int32_t i = 0; i < FParAttrVal.Count(); ++i) {
    const int32_t code = CellCode(FParAttrVal[i]);
    const int32_t value = CellValue(FParAttrVal[i]);
    // These two hold names and were written above as Style and Next, or are left out when names
    // are not wanted.
    if (code == ZqAT_NextStyleName || code == ZqAT_MissingBaseStyle) continue;
    // A code goes by its name unless the numeric form is asked for, the code lies beyond the name
    // table, or it is a character code and charAttr is off. In those cases it becomes a P item:
    // code 17 with value 360 gives P17:360;
    const bool named =
        !onlyUsePTag && code <= ZqCodeNameCount && (charAttr || code > ZqLastCharCode);
    if (code == ZqAT_NumberTEXT) {
      out += "NumberTextW:" + Quoted(ANumberToString(value));
      // The text can do without the ';' because the reader ends a quoted value at its closing
      // quote and takes a following ';' as optional.
      if (named) out += ";";
      continue;
    }
    if (!named) {
      out += "P" + std::to_string(code) + ":" + std::to_string(value) + ";";
      continue;
    }
    const TZqCodeNameRec* rec = ZqCodeNameRec(code);
    out += abbreviated ? rec->abr : rec->name;
    out += ":";
    // Font and colour values are numbers in this document's own tables and mean nothing in
    // another, so the named form writes the font name or the colour itself.
    if (code == ZqAT_CharFont) {
      out += Quoted(FRTFProps ? FRTFProps->GetFontName(value) : UnicodeString());
    } else if (code == ZqAT_NumberTEXTB || code == ZqAT_NumberTEXTA) {
      out += Quoted(Cut(ANumberToString(value), kMaxNumberAffixLength));
    } else if (rec->exp == zqexCOLOR) {
      out += Ascii(ColorToText(FRTFProps ? FRTFProps->GetColorTable(value) : clNone));
    } else if (rec->exp == zqexSTRING) {
      out += Quoted(ANumberToString(value));
    } else {
      out += std::to_string(value);
    }
    out += ";";
  }
  if (tabAttr) {
    int32_t lastFill = 0;
    int32_t lastColor = 0;
    for (int32_t i = 0; i < TabstopCount(); ++i) {
      int32_t position, color;
      TTabKind kind;
      TTabFill fill;
      TabstopGet(i, position, kind, fill, color);
      // Position, kind, fill and colour go into one number: position 0 without flags gives 14400
      // << 14, or 235929600. From position 116672 on the top bit is set and the number prints as
      // negative; the reader's cast back to unsigned restores it.
      if (onlyUsePTag) {
        const uint32_t cell = TabCell(position, TabFlags(kind, fill, color));
        out += "Tab:" + std::to_string(static_cast<int32_t>(cell)) + ";";
        continue;
      }
      // Fill and colour are written when they differ from the stop before, starting from 0. This
      // relies on the reader, which starts from 0 too and keeps the last fill and colour for the
      // stops that follow.
      if (fill != lastFill) out += "TabFill:" + std::to_string(fill) + ";";
      if (color != lastColor) {
        out += "TabFillColor:" +
               Ascii(ColorToText(FRTFProps ? FRTFProps->GetColorTable(color) : clNone)) + ";";
      }
      lastFill = fill;
      lastColor = color;
      out += std::string(TabKindKey(kind)) + ":" + std::to_string(position) + ";";
    }
  }
  return out;
}

void TZqTextStyle::ASetZqSS(const UnicodeString& text, bool merge, bool abbreviated,
                            bool overrideValues) {
  // EncodeText and the DecodeText calls of the parser use the same encoding, so text values come
  // out as they went in.
  ASetZqSS(EncodeText(text), merge, abbreviated, overrideValues);
}

// Reads items from left to right and lets the shape of the value decide: quotes mean text, a
// leading digit or minus means a number, and the rest is taken as a colour. Items with unknown
// keys are skipped. With merge the own name, base style and next style in the string are ignored;
// with overrideValues alone they are applied, and the store is not cleared first.
void TZqTextStyle::ASetZqSS(std::string_view s, bool merge, bool abbreviated, bool overrideValues,
                            TZqRTFStyleElement* element) {
  if (!merge && !overrideValues) Clear();
  int32_t fillMode = 0;
  int32_t fillColor = 0;
  const size_t n = s.size();
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < n && IsBlankByte(s[pos])) ++pos;
  };
  while (true) {
    skipBlanks();
    if (pos >= n) break;
    const size_t colon = s.find(':', pos);
    // Without a further colon there is no complete item left, so the remaining text is dropped.
    if (colon == std::string_view::npos) break;
    const std::string_view key = s.substr(pos, colon - pos);
    pos = colon + 1;
    skipBlanks();
    enum { kQuoted, kColor, kInteger, kSkip } kind = kSkip;
    std::string quoted;
    std::string_view raw;
    int32_t number = 0;
    if (pos < n && (s[pos] == '"' || s[pos] == '\'')) {
      // Up to the closing quote (or the end); a doubled quote stands for one.
      const char q = s[pos++];
      // Colons and semicolons are plain text inside quotes, which is why a quoted value is scanned
      // here by itself and not by searching for the next ';'.
      while (pos < n) {
        if (s[pos] == q) {
          if (pos + 1 < n && s[pos + 1] == q) {
            quoted += q;
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        quoted += s[pos++];
      }
      kind = kQuoted;
    } else {
      size_t end = s.find(';', pos);
      if (end == std::string_view::npos) end = n;
      raw = s.substr(pos, end - pos);
      pos = end;
      if (!raw.empty() && ((raw[0] >= '0' && raw[0] <= '9') || raw[0] == '-')) {
        // A number that cannot be read, or the marker for no value, drops the item; storing 0
        // instead would set an attribute that the string does not give.
        kind = ZqTryParseInt(raw, number) && number != kNoValue ? kInteger : kSkip;
      } else {
        kind = kColor;
      }
    }
    skipBlanks();
    if (pos < n && s[pos] == ';') ++pos;

    if (kind == kQuoted) {
      UnicodeString text = DecodeText(quoted);
      // The length limit is applied on reading too, since the string may come from a writer that
      // does not keep to it.
      if (KeyIs(key, "NumberTextW") || KeyIs(key, "NumberTextA") || KeyIs(key, "NumberTextB")) {
        text = Cut(text, kMaxNumberAffixLength);
      }
      if (KeyIs(key, "Name")) {
        if (!merge && !FStyleProps.Contains(zqstyDontChangeName)) SetName(text);
      } else if (KeyIs(key, "Style")) {
        if (!merge) {
          const int32_t number =
              FRTFProps != nullptr && FRTFProps->ParStyles() != nullptr && !text.empty()
                  ? FindBaseStyleNumber(text)
                  : 0;
          // A name that matches no style yet is stored as pending. AGetZqSSEx writes it out again
          // as Style, so the link survives a round trip and can be made by a later reader.
          if (number != 0) {
            SetABaseStyleName(text);
          } else {
            ASet(ZqAT_MissingBaseStyle, AStringToNumber(text));
          }
        }
      } else if (KeyIs(key, "Next")) {
        if (!merge) ASet(ZqAT_NextStyleName, AStringToNumber(text));
      } else if (KeyIs(key, "CharFont") || KeyIs(key, "cF")) {
        ASetFontName(text);
      } else if (KeyIs(key, "NumberTextW")) {
        ASet(ZqAT_NumberTEXT, AStringToNumber(text));
      } else if (const int32_t code = CodeOfKey(key, abbreviated)) {
        ASet(code, AStringToNumber(text));
      }
    } else if (kind == kColor) {
      if (KeyIs(key, "TabFillColor")) {
        // Changes no tab stop by itself: like TabFill, it is remembered and used for the tab items
        // that come later in the string.
        fillColor = FRTFProps ? FRTFProps->AddColor(TextToColor(raw, clNone)) : 0;
      } else if (const int32_t code = CodeOfKey(key, abbreviated)) {
        ASetColorString(code, raw);
      }
    } else if (kind == kInteger) {
      bool isTab = false;
      const TTabKind tabKind = TabKindOfKey(key, isTab);
      // Numeric keys are tested before names. Their value is stored as it stands, without a detour
      // through font or colour names, so such items suit a store that shares the tables they were
      // written from.
      if (const int32_t code = NumericKeyCode(key); code != 0) {
        // A number beyond the codes is skipped like any unknown item.
        if (code > 0) ASet(code, number);
      } else if (KeyIs(key, "TabFill")) {
        fillMode = number;
      } else if (KeyIs(key, "Tab")) {
        // Reverses the packed form: the upper 18 bits minus 14400 are the position and the lower
        // 14 bits the flags, so 235929600 gives position 0 without flags.
        const uint32_t cell = static_cast<uint32_t>(number);
        TabstopSet(TabPosition(cell), cell & kTabFlagsMask);
      } else if (isTab) {
        TabstopAdd(number, tabKind, static_cast<TTabFill>(fillMode & 7), fillColor);
      } else if (const int32_t code = CodeOfKey(key, abbreviated)) {
        ASet(code, number);
      } else if (element != nullptr && number > 0) {
        if (KeyIs(key, "LevelInGroup")) {
          element->SetLevelInGroup(number);
        } else if (KeyIs(key, "Default")) {
          element->SetIsDefault(true);
        } else if (KeyIs(key, "NoClear")) {
          // The lock is read, extended and set back as a whole, so flags that are already in it
          // stay.
          TZqRTFStyleElementLock lock = element->Lock();
          lock.Include(zqClearDoesNotDelete);
          element->SetLock(lock);
        } else if (KeyIs(key, "NoOverride")) {
          TZqRTFStyleElementLock lock = element->Lock();
          lock.Include(zqLoadDoesNotOverride);
          element->SetLock(lock);
        }
      }
    }
  }
}

// Leaves out the store's own name, its base style and its next style; attributes and tab stops are
// written by name and unabbreviated.
UnicodeString TZqTextStyle::StyleString() {
  return DecodeText(AGetZqSS(false, true, true, false, false));
}

// Replaces the content: neither merge nor override is set, so the store is cleared before the text
// is read.
void TZqTextStyle::SetStyleString(const UnicodeString& text) {
  ASetZqSS(text, false, false, false);
}

UnicodeString TZqTextStyle::ABaseStyleString() {
  TZqTextStyle* base = FRTFProps != nullptr ? BaseStyleOrNull() : nullptr;
  return base != nullptr && base != this ? base->StyleString() : UnicodeString();
}

// -------------------------------------------------------------- INI form

namespace {

// Whether the options select the group of a code.
bool IniGroupSelected(int32_t code, const TZqStyleAsIniOptions& options) {
  // Codes 92 to 94 lie in two groups, so either option selects them. ASetAsINI deletes by the same
  // ranges; a change to the limits has to be made in both places.
  return (code >= 1 && code <= 16 && options.Contains(zqINI_CharAttr)) ||
         (code >= 17 && code <= 59 && options.Contains(zqINI_ParAttr)) ||
         (code >= 60 && code <= 94 && options.Contains(zqINI_Borders)) ||
         (code >= 92 && code <= 161 && options.Contains(zqINI_ParSpecial));
}

// Codes written as colour texts: those whose name speaks of a colour.
bool IniColorCode(int32_t code) {
  // Goes by the spelling of the name, and the search is case-sensitive. A code with no name record
  // counts as no colour.
  const TZqCodeNameRec* rec = ZqCodeNameRec(code);
  return rec != nullptr && std::string_view(rec->name).find("Color") != std::string_view::npos;
}

// The index is the TTabFill value: '.' is 1 and '>' is 7. Entry 0 stands for no fill and has no
// character to write.
constexpr char kFillChars[] = {0, '.', '*', '-', '_', '~', '=', '>'};

// Copies byte by byte, which is right for ASCII alone; UTF-8 text with other letters has to go
// through Utf8Decode.
UnicodeString Widen(std::string_view ascii) { return UnicodeString(ascii.begin(), ascii.end()); }

}  // namespace

// Returns how many attribute and tab lines were added. The lines for names and for IsDefault are
// not part of the count.
int32_t TZqTextStyle::AGetAsINI(TStrings& valueList, const TZqStyleAsIniOptions& options) {
  if (options.Contains(zqINI_Names)) {
    if (!FName.empty()) valueList.Add(u"Name=" + FName);
    TZqTextStyle* base = FRTFProps != nullptr ? BaseStyleOrNull() : nullptr;
    int32_t number;
    if (base != nullptr && base != this) {
      valueList.Add(u"StyleBaseOn=" + base->FName);
    } else if (LocalGet(ZqAT_MissingBaseStyle, number)) {
      valueList.Add(u"StyleBaseOn=" + ANumberToString(number));
    }
    if (LocalGet(ZqAT_NextStyleName, number)) {
      valueList.Add(u"StyleNextName=" + ANumberToString(number));
    }
  }
  // Written because the option asks for it; the store itself is not consulted about being the
  // default.
  if (options.Contains(zqINI_IsDefaultStyle)) valueList.Add(u"IsDefault=1");
  int32_t lines = 0;
  auto writeCells = [&](const TZqTextStyle& store, bool skipNumberStyle) {
    for (int32_t i = 0; i < store.FParAttrVal.Count(); ++i) {
      const int32_t code = CellCode(store.FParAttrVal[i]);
      const int32_t value = CellValue(store.FParAttrVal[i]);
      if (!IniGroupSelected(code, options)) continue;
      if (skipNumberStyle && code == ZqAT_NumberStyle) continue;
      UnicodeString text;
      if (code == ZqAT_CharFont) {
        text = FRTFProps ? FRTFProps->GetFontName(value) : UnicodeString();
      } else if (code >= ZqAT_NumberTEXTB && code <= ZqAT_NumberTEXT) {
        text = ANumberToString(value);
      } else if (IniColorCode(code)) {
        text = ColorToText(FRTFProps ? FRTFProps->GetColorTable(value) : clNone);
      } else {
        text = IntToStr(value);
      }
      valueList.Add(Widen(ZqCodeNameRec(code)->name) + u"=" + text);
      ++lines;
    }
  };
  bool describedNumbering = false;
  // The cells of the numbering style come first, so when the list is applied in order the
  // paragraph's own values follow them. The paragraph's NumberStyle is then left out, because the
  // numbering has been described by its attributes.
  if (options.Contains(zqINI_GetNumberDescription)) {
    int32_t numlevel = 0;
    bool skipNumber = false;
    if (TZqTextStyle* numberStore = GetNumberStyle(numlevel, skipNumber)) {
      writeCells(*numberStore, false);
      describedNumbering = true;
    }
  }
  writeCells(*this, describedNumbering);
  if (options.Contains(zqINI_Tabstops)) {
    for (int32_t i = 0; i < TabstopCount(); ++i) {
      int32_t position, color;
      TTabKind kind;
      TTabFill fill;
      TabstopGet(i, position, kind, fill, color);
      UnicodeString line = Widen(TabKindKey(kind)) + u"=" + IntToStr(position);
      // A right tab at 1440 with dots gives TabR=1440.@ followed by the colour; without a fill the
      // '@' comes straight after the position.
      if (fill != tkNoFill) line += static_cast<char16_t>(kFillChars[fill]);
      line += u"@" + ColorToText(FRTFProps ? FRTFProps->GetColorTable(color) : clNone);
      valueList.Add(line);
      ++lines;
    }
  }
  return lines;
}

int32_t TZqTextStyle::ASetAsINI(const TStrings& valueList, const TZqStyleAsIniOptions& options,
                                TZqRTFStyleElement* parentStyleElement) {
  // Unless existing values are kept, the selected groups start out empty, so an attribute that the
  // list does not mention ends up unset. Codes outside the selected groups stay as they are.
  if (!options.Contains(zqINI_KeepExisting)) {
    if (options.Contains(zqINI_CharAttr)) ADelAllFromTo(1, 16);
    if (options.Contains(zqINI_ParAttr)) ADelAllFromTo(17, 59);
    if (options.Contains(zqINI_Borders)) ADelAllFromTo(60, 94);
    if (options.Contains(zqINI_ParSpecial)) ADelAllFromTo(92, 161);
    if (options.Contains(zqINI_Tabstops)) TabstopClear();
  }
  struct TAlias {
    const char* name;
    int32_t code;
  };
  // These names are looked up before the general code names, and several may lead to one code, as
  // CharFont and Font do.
  static constexpr TAlias kAliases[] = {
      {"CharFont", ZqAT_CharFont},      {"Font", ZqAT_CharFont},
      {"Size", ZqAT_CharFontSize},      {"BrdWidth", ZqAT_BorderWidth},
      {"BrdLines", ZqAT_BorderFlags},   {"BrdColor", ZqAT_BorderColor},
      {"Align", ZqAT_Alignment},        {"VertAlign", ZqAT_VertAlignment},
      {"Color", ZqAT_BGColor},          {"Shading", ZqAT_ShadingValue},
      {"FontColor", ZqAT_CharColor},    {"FontBGColor", ZqAT_CharBGColor},
      {"Number", ZqAT_NumberMode},      {"NumLevel", ZqAT_NumberLevel},
      {"IsOutline", ZqAT_ParIsOutline}, {"KeepTogther", ZqAT_ParKeep},
      {"KeepWithNext", ZqAT_ParKeepN}};
  static constexpr struct {
    const char* name;
    int32_t bit;
  } kStyleBits[] = {
      {"Bold", 1}, {"Italic", 2}, {"Underlined", 4}, {"Underline", 4}, {"Strikeout", 8}};
  int32_t applied = 0;
  for (int32_t i = 0; i < valueList.Count(); ++i) {
    const UnicodeString line = valueList.Strings(i);
    const size_t eq = line.find(u'=');
    if (eq == UnicodeString::npos) continue;
    const std::string name = Utf8Encode(std::u16string_view(line).substr(0, eq));
    const UnicodeString value = line.substr(eq + 1);
    if (name.starts_with("/*")) continue;
    if (SameText(name, "IsDefault") || SameText(name, "IsDefaultStyle")) {
      // Other values are passed over, so IsDefault=0 leaves an existing default mark in place.
      if (value == u"1" && parentStyleElement != nullptr) parentStyleElement->SetIsDefault(true);
      continue;
    }
    if (SameText(name, "name") || SameText(name, "StyleBaseOn") ||
        SameText(name, "StyleNextName")) {
      if (!options.Contains(zqINI_Names)) continue;
      if (SameText(name, "name")) {
        if (parentStyleElement != nullptr && parentStyleElement->GetTextStyle() == this) {
          parentStyleElement->SetName(value);  // keeps the style's lookup names
        } else if (!FStyleProps.Contains(zqstyDontChangeName)) {
          SetName(value);
        }
      } else if (SameText(name, "StyleNextName")) {
        ASetNeutral(ZqAT_NextStyleName, AStringToNumber(value));
      } else if (!value.empty() && FRTFProps != nullptr && FRTFProps->ParStyles() != nullptr &&
                 FindBaseStyleNumber(value) != 0) {
        SetABaseStyleName(value);
        // Once the base style is linked its pending name has no further use. A name that matches
        // no style takes the other branch and waits there.
        ADel(ZqAT_MissingBaseStyle);
      } else {
        ASetNeutral(ZqAT_MissingBaseStyle, AStringToNumber(value));
      }
      continue;
    }
    // Dropped ahead of the lookups, so these two are neither stored as attributes nor counted.
    if (SameText(name, "BrdSpace") || SameText(name, "Tabs")) continue;
    bool isTab = false;
    const TTabKind tabKind = TabKindOfKey(name, isTab);
    if (isTab) {
      // position, an optional fill character, "@" and the fill colour.
      if (!options.Contains(zqINI_Tabstops)) continue;
      const std::string text = Utf8Encode(value);
      size_t end = 0;
      // A minus belongs to the number in first place alone; later it is a fill character. So
      // 1440-@ gives position 1440 and, from the table, fill 3.
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                   (end == 0 && text[end] == '-'))) {
        ++end;
      }
      int32_t position;
      if (!ZqTryParseInt(std::string_view(text).substr(0, end), position)) continue;
      int32_t fill = tkNoFill;
      for (int32_t f = 1; f <= tkArrow && end < text.size(); ++f) {
        if (text[end] == kFillChars[f]) fill = f;
      }
      const size_t at = text.find('@', end);
      int32_t color = 0;
      // Without an '@', or without a document to hold colours, the stop gets colour index 0.
      if (at != std::string::npos && FRTFProps != nullptr) {
        color = FRTFProps->AddColor(TextToColor(std::string_view(text).substr(at + 1), clNone));
      }
      TabstopAdd(position, tabKind, static_cast<TTabFill>(fill), color);
      ++applied;
      continue;
    }
    bool styleBitDone = false;
    for (const auto& bit : kStyleBits) {
      if (!SameText(name, bit.name)) continue;
      // Set even when character attributes are not selected, so that a line such as Bold=1 does
      // not go on to the code lookup. A value of 0, or one that is no number, passes tsFALSE
      // instead of being skipped.
      styleBitDone = true;
      if (options.Contains(zqINI_CharAttr)) {
        ASetCharStyle(StrToIntDef(value, 0) > 0 ? tsTRUE : tsFALSE, bit.bit);
        ++applied;
      }
    }
    if (styleBitDone) continue;
    int32_t code = 0;
    for (const TAlias& alias : kAliases) {
      if (SameText(name, alias.name)) code = alias.code;
    }
    if (code == 0) code = ZqCodeFromName(name);
    if (code == 0 || !IniGroupSelected(code, options)) continue;
    if (code == ZqAT_CharFont) {
      ASetFontName(value);
    } else if (SameText(name, "Size")) {
      double points = 0;
      ASetNeutral(code,
                  TryStrToFloat(value, points) ? static_cast<int32_t>(Round(points * 100)) : 0);
    } else if (ZqCodeKind(code) == zqexCOLOR || IniColorCode(code)) {
      ASetColorString(code, Utf8Encode(value));
    } else if (ZqCodeKind(code) == zqexSTRING) {
      ASet(code, AStringToNumber(value));
    } else {
      ASet(code, StrToIntDef(value, 0));
    }
    ++applied;
  }
  return applied;
}

// -------------------------------------------------------------- CSS form

UnicodeString TZqTextStyle::AGet_CSS(bool charAttr, bool tabAttr, bool createCRNL,
                                     bool addBorderProps, bool ignoreMargins,
                                     bool ignoreIndentFirst, int32_t basisIndent) {
  (void)tabAttr;  // tab stops have no CSS form
  std::string out;
  auto color = [this](int32_t index) {
    return Ascii(ColorToCSS(FRTFProps ? FRTFProps->GetColorTable(index) : clNone));
  };
  bool background = false;
  int32_t bgIndex;
  // Settled before the walk because it joins several cells: BGColor goes before FGColor, and a
  // shading other than 0 lightens the colour. The background of the characters is then left out
  // below, since a second background-color would replace this one.
  if (LocalGet(ZqAT_BGColor, bgIndex) || LocalGet(ZqAT_FGColor, bgIndex)) {
    TColor c = FRTFProps ? FRTFProps->GetColorTable(bgIndex) : clNone;
    int32_t shading;
    if (LocalGet(ZqAT_ShadingValue, shading) && shading != 0) c = LightenColor(c, shading);
    out += "background-color:" + Ascii(ColorToCSS(c)) + ";";
    background = true;
  }
  // Margins left, right, top, bottom, then paddings in the same order.
  bool known[8] = {};
  // Sides are collected during the walk and written after it, because a shorthand can be chosen
  // only when all four values are known.
  int32_t sides[8] = {};
  int32_t borderFlags = 0;
  // The order is shared with known and sides, and box reads it as left, right, top, bottom from
  // index 0 or 4. An entry moved here would put its value on another side.
  static constexpr int32_t kSideCodes[8] = {ZqAT_IndentLeft, ZqAT_IndentRight,  ZqAT_SpaceBefore,
                                            ZqAT_SpaceAfter, ZqAT_PaddingLeft,  ZqAT_PaddingRight,
                                            ZqAT_PaddingTop, ZqAT_PaddingBottom};
  for (int32_t i = 0; i < FParAttrVal.Count(); ++i) {
    const int32_t code = CellCode(FParAttrVal[i]);
    const int32_t value = CellValue(FParAttrVal[i]);
    // Compared after the switch, so a line break follows just those cells that wrote something.
    const size_t before = out.size();
    switch (code) {
      case ZqAT_CharFont:
        if (charAttr && FRTFProps) {
          out += "font-family:'" + Ascii(FRTFProps->GetFontName(value)) + "';";
        }
        break;
      case ZqAT_CharFontSize:
        if (charAttr)
          out += "font-size:" + Ascii(FloatToStrF(value / 100.0, ffFixed, 15, 2)) + "pt;";
        break;
      case ZqAT_CharStyleON:
        if (charAttr) {
          if (value & 1) out += "font-weight:bold;";
          if (value & 2) out += "font-style:italic;";
          if (value & 4) out += "text-decoration:underline;";
          if (value & 8) out += "text-decoration: line-through;";
          if (value & 256) out += "font-variant: small-caps;";
          if (value & 128) out += "text-transform: uppercase;";
          // Superscript and subscript share one CSS property, so with both bits set superscript
          // wins.
          if (value & 16) {
            out += "vertical-align: super;";
          } else if (value & 32) {
            out += "vertical-align: sub;";
          }
        }
        break;
      case ZqAT_CharColor:
        if (charAttr) out += "color:" + color(value) + ";";
        break;
      case ZqAT_CharBGColor:
        if (charAttr && !background) out += "background-color:" + color(value) + ";";
        break;
      case ZqAT_IndentFirst:
        if (!ignoreMargins && !ignoreIndentFirst) out += "text-indent:" + Inches(value) + "in;";
        break;
      case ZqAT_LineHeight:
        if (value != 0) out += "line-height:" + std::to_string(value) + "%;";
        break;
      case ZqAT_SpaceBetween:
        // The sign is dropped for CSS, so -240 gives line-height:0.17in just as 240 does.
        if (value != 0) out += "line-height:" + Inches(std::abs(value)) + "in;";
        break;
      case ZqAT_Alignment: {
        static constexpr const char* kAlign[] = {"left", "center", "right", "justify"};
        // The range check guards the table; a value outside it writes no property.
        if (value >= 0 && value <= 3) out += std::string("text-align:") + kAlign[value] + ";";
        break;
      }
      case ZqAT_VertAlignment: {
        static constexpr const char* kVAlign[] = {"top", "middle", "bottom"};
        if (value >= 0 && value <= 2) out += std::string("vertical-align:") + kVAlign[value] + ";";
        break;
      }
      case ZqAT_NextStyleName:
        out += "mso-style-next:'" + Ascii(ANumberToString(value)) + "';";
        break;
      case ZqAT_MissingBaseStyle:
        out += "mso-style-parent:'" + Ascii(ANumberToString(value)) + "';";
        break;
      case ZqAT_BorderFlags:
        borderFlags = value;
        break;
      default:
        for (int k = 0; k < 8; ++k) {
          if (kSideCodes[k] == code) {
            known[k] = true;
            sides[k] = value;
          }
        }
        break;
    }
    if (createCRNL && out.size() > before) out += "\r\n";
  }
  // The basis indent stands in for a left indent the store does not define. A stored indent of 0
  // counts as defined and is kept.
  if (basisIndent != 0 && !known[0]) {
    known[0] = true;
    sides[0] = basisIndent;
  }
  // left, right, top, bottom from offset; shorthands where they fit.
  auto box = [&](const char* property, int offset) {
    const int32_t* v = sides + offset;
    const bool* k = known + offset;
    const std::string p = property;
    // A shorthand sets all four sides, so it is used when all are known. Four times 720 gives
    // margin:0.50in; top and bottom 720 with left and right 1440 give margin:0.50in 1.00in;
    // otherwise the values follow the CSS order top, right, bottom, left.
    if (k[0] && k[1] && k[2] && k[3]) {
      if (v[0] == v[1] && v[2] == v[3]) {
        if (v[0] == v[2]) {
          out += p + ":" + Inches(v[0]) + "in;";
        } else {
          out += p + ":" + Inches(v[2]) + "in " + Inches(v[0]) + "in;";
        }
      } else {
        out += p + ":" + Inches(v[2]) + "in " + Inches(v[1]) + "in " + Inches(v[3]) + "in " +
               Inches(v[0]) + "in;";
      }
      return;
    }
    static constexpr const char* kSideNames[] = {"-left", "-right", "-top", "-bottom"};
    for (int s = 0; s < 4; ++s) {
      if (k[s]) out += p + kSideNames[s] + ":" + Inches(v[s]) + "in;";
    }
  };
  // Paddings are written even when margins are ignored.
  if (!ignoreMargins) box("margin", 0);
  box("padding", 4);
  if (addBorderProps && borderFlags != 0) {
    // Lines left, top, right, bottom with their flag bits.
    static constexpr struct {
      int32_t line;
      int32_t flag;
      const char* side;
    } kSides[] = {
        {BlLeft, 1, "-left"}, {BlTop, 2, "-top"}, {BlRight, 4, "-right"}, {BLBottom, 8, "-bottom"}};
    auto group = [&](int32_t line, const char* side) {
      const std::string s = side;
      out += "border" + s + "-style:solid;";
      const int32_t width = AGetBorderWidth(line);
      // Widths up to 14, including 0, become 1px, because two decimals of an inch can round a thin
      // line away: 5 would give 0.00in.
      out += "border" + s + "-width:" + (width > 14 ? Inches(width) + "in;" : std::string("1px;"));
      out += "border" + s + "-color:" + Ascii(ColorToCSS(AGetBorderColor(line))) + ";";
    };
    // One group for the whole frame needs all four lines, 1 + 2 + 4 + 8 = 15, with equal colours
    // and widths. A side without a value of its own is compared by the common one.
    bool same = (borderFlags & 15) == 15;
    const int32_t allColor = AGetDef(ZqAT_BorderColor, 0);
    const int32_t allWidth = AGetDef(ZqAT_BorderWidth, 0);
    static constexpr int32_t kColorCodes[] = {ZqAT_BorderColorL, ZqAT_BorderColorT,
                                              ZqAT_BorderColorR, ZqAT_BorderColorB};
    static constexpr int32_t kWidthCodes[] = {ZqAT_BorderWidthL, ZqAT_BorderWidthT,
                                              ZqAT_BorderWidthR, ZqAT_BorderWidthB};
    for (int s = 1; s < 4 && same; ++s) {
      same = AGetDef(kColorCodes[s], allColor) == AGetDef(kColorCodes[0], allColor) &&
             AGetDef(kWidthCodes[s], allWidth) == AGetDef(kWidthCodes[0], allWidth);
    }
    if (same) {
      // The sides are equal here, so the top line speaks for all of them and the property names
      // carry no side.
      group(BlTop, "");
    } else {
      for (const auto& side : kSides) {
        if ((borderFlags & side.flag) != 0) group(side.line, side.side);
      }
    }
  }
  return Utf8Decode(out);
}

// The hook gets merge inverted as its first argument, and its result is handed back unchanged.
int32_t TZqTextStyle::ASet_CSS(const UnicodeString& cssString, bool merge) {
  if (!ZqCSSTextStyleHook) throw Exception("CSS Support not available");
  return ZqCSSTextStyleHook(!merge, this, cssString);
}
