// The DOCX writer: the styles part (document defaults and every paragraph
// style the text uses, with its base styles) and the numbering part (one
// abstract list per used outline group or single numbering style, one list
// instance per used numbering style).
#include <algorithm>
#include <string>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace {

constexpr const char* kXMLDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

std::string WAttr(const char* name, std::u16string_view value) {
  return std::string(" w:") + name + "=\"" + DOCXEscape(value) + "\"";
}

std::string WAttr(const char* name, int64_t value) {
  return std::string(" w:") + name + "=\"" + std::to_string(value) + "\"";
}

// The number indent of a level (twips), 360 when the style sets none.
int32_t LevelIndent(TZqRTFNumberingStyle* style) {
  const int32_t indent = style->TextStyleInherited()->AGetDef(ZqAT_NumberINDENT, 0);
  return indent > 0 ? indent : ZqOutlineBulletDefault.Indent;
}

}  // namespace

// ================================================================== styles

void TZqDOCXWriter::WriteStylesStart() {
  TZqDOCXWriterOut& out = *FTempStyleStream;
  out.WriteString(kXMLDeclaration);
  out.WriteString(std::string("<w:styles xmlns:r=\"") + DOCXNamespace[zqdoc_prefix_r] +
                  "\" xmlns:w=\"" + DOCXNamespace[zqdoc_prefix_w] + "\">");
  out.OpenWTag(zqdocx_docDefaults);
  // The document's default text attributes, with the font and size that
  // text without its own is shown in: a reader that lacks them would put
  // its own in their place.
  if (FRTFProps != nullptr) {
    TZqStoredCharAttrInterface defaults(FRTFProps);
    defaults.SetCA(TZqCharAttr{});
    if (TZqOwnedCharAttrInterface* own = FRTFDataCollection->ANSITextAttr()) {
      const auto index = own->GetCharAttr() & 0xFFFFFFu;
      if (index != 0) defaults.SetCharAttr(index);
    }
    UnicodeString font;
    if (!defaults.GetFontName(font) || font.empty()) defaults.SetFontName(ZqDefaultFontName);
    float size = 0;
    if (!defaults.GetFontSize(size) || size <= 0) defaults.SetFontSize(ZqDefaultFontSize);
    TZqDOCXWriterOut run;
    WriteRunProperties(zqdocx_rPr, defaults.CA(), run);
    out.OpenWTag(zqdocx_rPrDefault);
    out.WriteString(run.Text());
    out.CloseWTag(zqdocx_rPrDefault);
  }
  out.OpenWTag(zqdocx_pPrDefault);
  out.OpenWTag(zqdocx_pPr);
  out.WriteString("<w:spacing w:before=\"0\" w:after=\"0\"/><w:ind w:left=\"0\" w:right=\"0\"/>");
  out.CloseWTag(zqdocx_pPr);
  out.CloseWTag(zqdocx_pPrDefault);
  out.CloseWTag(zqdocx_docDefaults);
  // Numbering use starts afresh with every save.
  FHasNumbering = false;
  FUsedNumberGroups.clear();
  FUsedNumberStyles = 0;
  FRestarts.clear();
  FRestartNums.clear();
  if (FRTFProps != nullptr) {
    if (TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles()) {
      for (int32_t i = 0; i < numbers->Count(); ++i) numbers->Items(i)->SetUsed(false);
    }
  }
}

namespace {

// Characters a style identifier keeps: letters and digits, and whatever
// else is no blank, punctuation or control character of ASCII.
bool KeptInStyleID(char16_t c) {
  if (c < 128) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  }
  const bool blank = c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) ||
                     (c >= 0x2028 && c <= 0x202F) || c == 0x205F || c == 0x3000 || c == 0xFEFF;
  return !blank;
}

}  // namespace

UnicodeString TZqDOCXWriter::StyleID(const UnicodeString& Name) {
  if (auto it = FStyleIDs.find(Name); it != FStyleIDs.end()) return it->second;
  UnicodeString base;
  for (const char16_t c : Name) {
    if (KeptInStyleID(c)) base.push_back(c);
  }
  if (base.empty()) base = u"Style";
  // Identifiers are compared without regard to case by some readers.
  UnicodeString id = base;
  for (int32_t n = 2; FStyleIDsGiven.count(WideLowerCase(id)) != 0; ++n) {
    id = base + u"_" + IntToStr(n);
  }
  FStyleIDsGiven.insert(WideLowerCase(id));
  FStyleIDs.emplace(Name, id);
  return id;
}

void TZqDOCXWriter::UseStyle(const UnicodeString& Name) {
  if (std::find(FUsedStyles.begin(), FUsedStyles.end(), Name) == FUsedStyles.end()) {
    FUsedStyles.push_back(Name);
  }
}

bool TZqDOCXWriter::WriteStylesPart() {
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.WriteString(FTempStyleStream->Text());
  TZqRTFStyleCollection* styles = FRTFProps != nullptr ? FRTFProps->ParStyles() : nullptr;
  // Writing a style may add its base and next styles to the list: they are
  // written too, so that every reference names a style of the part.
  for (size_t i = 0; styles != nullptr && i < FUsedStyles.size(); ++i) {
    const UnicodeString name = FUsedStyles[i];
    TZqRTFStyleElement* style = styles->GetStyle(name);
    if (style == nullptr || style->Kind() == zqIsCharStyle) continue;
    TZqTextStyle* store = style->GetTextStyle();
    out.OpenWTag(zqdocx_style, "w:type=\"paragraph\"" + WAttr("styleId", StyleID(name)));
    out.WriteProperty(zqdocx_name, "val", std::u16string_view(name));
    TZqRTFStyleElement* base = store != nullptr ? store->ABaseStyleElement() : nullptr;
    if (base != nullptr && base != style) {
      const UnicodeString baseName = base->Name();
      out.WriteProperty(zqdocx_basedOn, "val", std::u16string_view(StyleID(baseName)));
      UseStyle(baseName);
    }
    TZqRTFStyleElement* next = styles->GetStyle(style->NextStyleName());
    if (next != nullptr && next->Kind() != zqIsCharStyle && !style->NextStyleName().empty()) {
      const UnicodeString nextName = next->Name();
      out.WriteProperty(zqdocx_next, "val", std::u16string_view(StyleID(nextName)));
      UseStyle(nextName);
    }
    out.WriteEmpty(zqdocx_qFormat);
    if (store != nullptr) {
      WriteParagraphProperties(zqdocx_pPr, store, false, out, nullptr, 0, true, false);
    }
    out.CloseWTag(zqdocx_style);
  }
  out.WriteString("</w:styles>");
  return true;
}

// =============================================================== numbering

void TZqDOCXWriter::RegisterUsedNumbering(TZqTextStyle* Style) {
  if (Style == nullptr || FRTFProps == nullptr) return;
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return;
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberingStyle* number = numbers->FindParNumberStyle(Style, level, skip);
  if (number == nullptr || number->Used()) return;
  FHasNumbering = true;
  if (number->Group() <= 0) {
    ++FUsedNumberStyles;
  } else if (std::find(FUsedNumberGroups.begin(), FUsedNumberGroups.end(), number->Group()) ==
             FUsedNumberGroups.end()) {
    FUsedNumberGroups.push_back(number->Group());
  }
  number->SetUsed(true);
}

int32_t TZqDOCXWriter::ListNumId(TZqRTFNumberingStyle* NumberStyle) const {
  if (NumberStyle == nullptr) return 0;
  TZqRTFNumberStyleCollection* numbers =
      FRTFProps != nullptr ? FRTFProps->NumberStyles() : nullptr;
  if (NumberStyle->Group() <= 0 || numbers == nullptr) return NumberStyle->Number();
  for (int32_t i = 0; i < numbers->Count(); ++i) {
    TZqRTFNumberingStyle* style = numbers->Items(i);
    if (style->Group() == NumberStyle->Group() && !style->IsAbstract()) return style->Number();
  }
  return NumberStyle->Number();
}

void TZqDOCXWriter::GetLevelTextAndFormat(TZqTextStyle* Style, int32_t Level, UnicodeString& Text,
                                          std::string& Format) {
  Text.clear();
  Format.clear();
  if (Style == nullptr) return;
  const char16_t levelDigit = static_cast<char16_t>(u'1' + std::clamp(Level, 0, 8));
  const UnicodeString pattern = Style->AGetDefStringProp(ZqAT_NumberTEXT, UnicodeString());
  const UnicodeString before = Style->AGetDefStringProp(ZqAT_NumberTEXTB, UnicodeString());
  const UnicodeString after = Style->AGetDefStringProp(ZqAT_NumberTEXTA, UnicodeString());
  const bool hasPattern = !pattern.empty();
  if (hasPattern) {
    bool placeholder = false;
    for (const char16_t c : pattern) {
      if (c <= 8) {
        Text.push_back(u'%');
        Text.push_back(static_cast<char16_t>(u'1' + c));
        placeholder = true;
      } else {
        Text.push_back(c);
      }
    }
    if (!placeholder) Text = UnicodeString(u"%") + levelDigit + Text;
  } else {
    Text = before + u"%" + levelDigit + after;
  }
  int32_t mode = 0;
  if (Style->AGet(ZqAT_NumberMode, mode)) {
    switch (mode) {
      case 0:
      case 1:
        Format = "decimal";
        break;
      case 2:
        Format = "upperRoman";
        break;
      case 3:
        Format = "lowerRoman";
        break;
      case 4:
        Format = "upperLetter";
        break;
      case 5:
        Format = "lowerLetter";
        break;
      case 6:
        Format = "ordinal";
        break;
      case 7:
        Format = "custom";
        Text.clear();
        break;
      case 8:
        Format = "ordinalText";
        break;
      case 15:
      case 16:
        Format = "custom";
        break;
      case 19:
      case 24:
        Format = "bullet";
        break;
      case 23:
        Format = "decimalZero";
        break;
      default:
        Format = "decimal";
        break;
    }
  }
  if (Format == "bullet") {
    Text = hasPattern ? pattern : before + after;
    if (Text.empty()) Text = UnicodeString(1, ZqOutlineBulletDefault.BulletChar);
    if (!Text.empty() && Text.back() == 0) Text.pop_back();
  }
}

void TZqDOCXWriter::WriteNumberingLevel(TZqRTFNumberingStyle* NumberStyle, int32_t Level,
                                        TZqDOCXWriterOut& Out) {
  if (NumberStyle == nullptr) return;
  TZqTextStyle* store = NumberStyle->TextStyleInherited();
  UnicodeString text;
  std::string format;
  GetLevelTextAndFormat(store, Level, text, format);
  int32_t start = store->AGetDef(ZqAT_Number_STARTAT, 1);
  // Children in schema order: start, numFmt, lvlText, lvlJc, pPr, rPr.
  Out.WriteProperty(zqdocx_start, "val", start);
  // Without a numbering mode the format stays unsaid (decimal).
  if (!format.empty()) Out.WritePropertyA(zqdocx_numFmt, "val", format);
  Out.WriteProperty(zqdocx_lvlText, "val", std::u16string_view(text));
  Out.WritePropertyA(zqdocx_lvlJc, "val", "left");
  // The number hangs by this level's indent; the text starts after the
  // indents of this level and the levels above it.
  const int32_t indent = LevelIndent(NumberStyle);
  int64_t left = indent;
  if (NumberStyle->Group() > 0 && NumberStyle->LevelInGroup() >= 2 && FRTFProps != nullptr) {
    TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
    for (int32_t i = 0; numbers != nullptr && i < numbers->Count(); ++i) {
      TZqRTFNumberingStyle* other = numbers->Items(i);
      if (other == NumberStyle || other->Group() != NumberStyle->Group() ||
          other->LevelInGroup() < 1 || other->LevelInGroup() >= NumberStyle->LevelInGroup() ||
          other->IsAbstract()) {
        continue;
      }
      left += LevelIndent(other);
    }
  }
  // LevelIndent may have rebuilt the inherited store of another style; ours
  // is read again below.
  store = NumberStyle->TextStyleInherited();
  Out.OpenWTag(zqdocx_pPr);
  Out.WriteEmpty(zqdocx_ind, WAttr("left", left) + WAttr("hanging", indent));
  Out.CloseWTag(zqdocx_pPr);
  // The number's character attributes: a bullet without a font takes the
  // default bullet font; numbers drop a symbol font.
  TZqCharAttr ca;
  store->AGetCharProps(ca, false, true);
  if (FRTFProps != nullptr) {
    if (format == "bullet") {
      if (!ca.Has(ZqAT_CharFont) || FRTFProps->GetFontName(ca.Value(ZqAT_CharFont)).empty()) {
        ca.Set(ZqAT_CharFont, FRTFProps->AddFontName(ZqOutlineBulletDefault.FontName));
      }
    } else if (ca.Has(ZqAT_CharFont) && FRTFProps->GetFontIsSymbol(ca.Value(ZqAT_CharFont))) {
      ca.Remove(ZqAT_CharFont);
    }
  }
  WriteRunProperties(zqdocx_rPr, ca, Out);
}

bool TZqDOCXWriter::WriteNumberingPart() {
  if (!FHasNumbering || FRTFProps == nullptr) return false;
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return false;
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.WriteString(kXMLDeclaration);
  out.WriteString(std::string("<w:numbering xmlns:w=\"") + DOCXNamespace[zqdoc_prefix_w] + "\">");
  // The styles that got a list in this save; only they get an instance.
  std::vector<TZqRTFNumberingStyle*> listed;
  std::vector<std::pair<int32_t, int32_t>> groupIds;  // group, abstractNumId
  int32_t id = 0;
  for (const int32_t group : FUsedNumberGroups) {
    if (numbers->InitGroupArray(group) < 1) continue;
    groupIds.emplace_back(group, id);
    out.OpenWTag(zqdocx_abstractNum, WAttr("abstractNumId", id));
    out.WriteString("<w:multiLevelType w:val=\"multilevel\"/>");
    for (int32_t level = 1; level <= TZqRTFNumberStyleCollection::kLevels; ++level) {
      TZqRTFNumberingStyle* item = numbers->GroupItem(level);
      if (item == nullptr) continue;
      item->DOCXListNumber = id;
      item->SetUsed(true);
      listed.push_back(item);
      out.OpenWTag(zqdocx_lvl, WAttr("ilvl", level - 1));
      WriteNumberingLevel(item, level - 1, out);
      out.CloseWTag(zqdocx_lvl);
    }
    out.CloseWTag(zqdocx_abstractNum);
    ++id;
  }
  // A used style of a group that the group's list does not show (a second
  // style of the same level) points to that list all the same.
  for (int32_t i = 0; i < numbers->Count(); ++i) {
    TZqRTFNumberingStyle* style = numbers->Items(i);
    if (!style->Used() || style->Group() <= 0 ||
        std::find(listed.begin(), listed.end(), style) != listed.end()) {
      continue;
    }
    for (const auto& [group, groupId] : groupIds) {
      if (group != style->Group()) continue;
      style->DOCXListNumber = groupId;
      listed.push_back(style);
    }
  }
  for (int32_t i = 0; i < numbers->Count(); ++i) {
    TZqRTFNumberingStyle* style = numbers->Items(i);
    if (!style->Used() || style->Group() > 0) continue;
    style->DOCXListNumber = id;
    listed.push_back(style);
    out.OpenWTag(zqdocx_abstractNum, WAttr("abstractNumId", id));
    out.WriteString("<w:multiLevelType w:val=\"singleLevel\"/>");
    out.OpenWTag(zqdocx_lvl, WAttr("ilvl", 0));
    WriteNumberingLevel(style, 0, out);
    out.CloseWTag(zqdocx_lvl);
    out.CloseWTag(zqdocx_abstractNum);
    ++id;
  }
  // One instance per single list and per outline group: the levels of a
  // group are one list, whose deeper levels start again under each item
  // of a level above.
  std::vector<int32_t> numIds;
  for (int32_t i = 0; i < numbers->Count(); ++i) {
    TZqRTFNumberingStyle* style = numbers->Items(i);
    if (!style->Used() || std::find(listed.begin(), listed.end(), style) == listed.end()) continue;
    const int32_t numId = ListNumId(style);
    if (std::find(numIds.begin(), numIds.end(), numId) != numIds.end()) continue;
    numIds.push_back(numId);
    out.OpenWTag(zqdocx_num, WAttr("numId", numId));
    out.WriteProperty(zqdocx_abstractNumId, "val", style->DOCXListNumber);
    out.CloseWTag(zqdocx_num);
  }
  // The list instances of restarted lists.
  for (const TRestart& r : FRestarts) {
    if (std::find(listed.begin(), listed.end(), r.Style) == listed.end()) continue;
    out.OpenWTag(zqdocx_num, WAttr("numId", r.NumId));
    out.WriteProperty(zqdocx_abstractNumId, "val", r.Style->DOCXListNumber);
    out.OpenWTag(zqdocx_lvlOverride, WAttr("ilvl", r.Level));
    out.WriteProperty(zqdocx_startOverride, "val", r.Start);
    out.CloseWTag(zqdocx_lvlOverride);
    out.CloseWTag(zqdocx_num);
  }
  out.WriteString("</w:numbering>");
  return true;
}
