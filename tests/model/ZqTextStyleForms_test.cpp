// Style string, INI and CSS forms of the attribute store.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Red sits in the lowest byte, then green, then blue, so 0x0000FF is written as red and 0x808000
// as teal.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kTeal = 0x808000;
constexpr TColor kOdd = 0x123456;

// Every entry is followed by "|", so an empty or surplus entry at the end still changes the joined
// text.
std::string Lines(const TStrings& list) {
  std::string out;
  for (int32_t i = 0; i < list.Count(); ++i) out += Utf8Encode(list.Strings(i)) + "|";
  return out;
}

class StyleForms : public ::testing::Test {
protected:
  // The store keeps a pointer to props, so props must be declared first: members are built in this
  // order and destroyed in reverse. The second document, other, receives texts written from the
  // first.
  TZqRTFProps props;
  TZqRTFProps other;
  TZqTextStyle store{&props};

  TZqTextStyle* AddStyle(TZqRTFProps& p, const char16_t* name) {
    return p.ParStyles()->AddStyle(name, ZqStyleUsedByAll);
  }
};

TEST_F(StyleForms, NamedAbbreviatedForm) {
  AddStyle(props, u"Normal");
  TZqTextStyle* quote = AddStyle(props, u"Quote");
  // The base style is held as a number found by name, so "Normal" must exist before this lookup.
  // The writer turns the number back into the name.
  quote->ASetBaseStyle(props.ParStyles()->GetID(u"Normal"));
  quote->ASet(ZqAT_IndentLeft, 720);
  // One call fills two attributes: a mask saying which bits are defined and the bits that are on.
  // Both hold 2 here and appear as cSM and cSO, or as P6 and P7 in numeric form.
  quote->ASetCharStyle(tsTRUE, 2);
  quote->ASet(ZqAT_CharColor, 3);
  quote->TabstopAdd(4320, tkRight, tkNoFill, 0);
  EXPECT_EQ(quote->AGetZqSS(true, true, true, false, true),
            "Name:'Quote';Style:'Normal';IL:720;cSM:2;cSO:2;cC:" +
                Utf8Encode(ColorToText(props.GetColorTable(3))) + ";TabR:4320;");
  // Full keys, and without character attributes the character codes go in
  // the numeric form.
  EXPECT_EQ(quote->AGetZqSS(false, false, false, false, false), "IndentLeft:720;P6:2;P7:2;P8:3;");
}

TEST_F(StyleForms, AttributesTravelByValueBetweenDocuments) {
  // Font numbers, colour indices and string numbers belong to one document, so copying the raw
  // cells into another would point at the wrong entries. The text form carries names and colours
  // instead, and the reader looks them up or adds them in its own document.
  other.Init(u"Times New Roman", false);
  AddStyle(other, u"Base");
  // The name holds both kinds of quote, so whichever quote the writer puts around it also occurs
  // inside the value.
  store.SetName(u"O'Brien \"the\" style");
  store.ASetFontName(u"Courier New");
  store.ASet(ZqAT_CharFontSize, 1050);
  store.ASetColor(ZqAT_CharColor, kOdd);
  store.ASetColor(ZqAT_BGColor, kTeal);
  store.ASetStringProp(ZqAT_NumberTEXTB, u"(");
  // The last character lies beyond the 16-bit range: two units in UTF-16 and four bytes in UTF-8.
  // It breaks if either conversion treats the units one by one.
  store.ASetStringProp(ZqAT_PAR_NAME, u"Jack's \u00e9t\u00e9 \U0001F600");
  store.ASetStringProp(ZqAT_NumberTEXT, u"x'y");
  // Bit 1 is switched off explicitly, which is not the same as undefined. The mask has to travel
  // as well, or the reader would see no setting at all.
  store.ASetCharStyle(tsFALSE, 1);
  store.TabstopAdd(720, tkDecimal, tkDots, props.AddColor(kRed));
  store.TabstopAdd(1440, tkCenter, tkDots, props.AddColor(kRed));
  store.TabstopAdd(2880, tkLeft, tkNoFill, 0);
  TBorder border;
  // BlEnabled is a switch for the whole record rather than a line. The type, width and colour
  // arrays are indexed by line, and the left line, which is not listed, must still be unset after
  // reading.
  border.LineType = TOneBorderTypes{BlTop, BLBottom, BlEnabled};
  border.BorderType[BlTop] = 1;
  border.BorderType[BLBottom] = 2;
  border.BorderWidth[BlTop] = 20;
  border.BorderWidth[BLBottom] = 40;
  border.BorderColor[BlTop] = props.AddColor(kRed);
  border.BorderColor[BLBottom] = props.AddColor(kTeal);
  store.ASetBorder(border);

  TZqTextStyle copy(&other);
  // Text and reader have to agree on the key form: full keys are read with the second flag off,
  // short keys with it on. The first flag is false, so the text replaces the contents instead of
  // merging.
  copy.ASetZqSS(store.AGetZqSS(true, true, true, false, false), false, false, false);
  TZqTextStyle abbreviated(&other);
  abbreviated.ASetZqSS(store.AGetZqSS(true, true, true, false, true), false, true, false);
  for (TZqTextStyle* read : {&copy, &abbreviated}) {
    EXPECT_EQ(read->Name(), store.Name());
    EXPECT_EQ(read->AGetFontName(), u"Courier New");
    EXPECT_EQ(read->AGetDef(ZqAT_CharFontSize, 0), 1050);
    EXPECT_EQ(read->AGetColor(ZqAT_CharColor), kOdd);
    EXPECT_EQ(read->AGetColor(ZqAT_BGColor), kTeal);
    for (int32_t code : {ZqAT_NumberTEXTB, ZqAT_PAR_NAME, ZqAT_NumberTEXT}) {
      // The two fallbacks differ on purpose. With the same fallback, a text lost on both sides
      // would compare as equal.
      EXPECT_EQ(read->AGetDefStringProp(code, u"-"), store.AGetDefStringProp(code, u"?")) << code;
    }
    EXPECT_EQ(read->AGetCharStyle(1), tsFALSE);
    ASSERT_EQ(read->TabstopCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      int32_t p1, p2, c1, c2;
      TTabKind k1, k2;
      TTabFill f1, f2;
      store.TabstopGet(i, p1, k1, f1, c1);
      read->TabstopGet(i, p2, k2, f2, c2);
      EXPECT_EQ(p1, p2);
      EXPECT_EQ(k1, k2);
      EXPECT_EQ(f1, f2);
      // c1 and c2 index different colour tables and may differ, so the colours behind them are
      // compared.
      EXPECT_EQ(props.GetColorTable(c1), other.GetColorTable(c2));
    }
    for (int line : {BlTop, BLBottom}) {
      EXPECT_EQ(read->AGetBorderType(line), store.AGetBorderType(line));
      EXPECT_EQ(read->AGetBorderWidth(line), store.AGetBorderWidth(line));
      EXPECT_EQ(read->AGetBorderColor(line), store.AGetBorderColor(line));
    }
    EXPECT_EQ(read->AGetBorderType(BlLeft), -1);
  }
}

TEST_F(StyleForms, NumericFormRestoresTheCells) {
  store.ASet(ZqAT_IndentLeft, 720);
  store.ASetStringProp(ZqAT_NumberTEXT, u"x");
  store.ASet(ZqAT_CellSpan, 3);
  store.TabstopAdd(4320, tkRight, tkNoFill, 0);
  const std::string text = store.AGetZqSS(false, true, true, true, false);
  // The low bits hold the kind, here 1 for a right tab, and the position starts at bit 14 with
  // 14400 added so that negative positions fit. For 4320 this gives 18720 shifted by 14, plus 1,
  // which is 306708481.
  const uint32_t cell = 1 | (uint32_t{4320 + 14400} << 14);
  // The quoted text has no semicolon after it in this form, so the reader must take the closing
  // quote as the end of the item and go on with P215.
  EXPECT_EQ(text, "P17:720;NumberTextW:'x'P215:3;Tab:" + std::to_string(cell) + ";");
  TZqTextStyle read(&props);
  read.ASetZqSS(text, false, false, false);
  EXPECT_TRUE(read.AIsEqual(&store));
  EXPECT_TRUE(read.TabstopEqual(&store));
}

TEST_F(StyleForms, ReadingItemByItem) {
  // Each row is read into a fresh store with short keys accepted. In "-$1F" the sign comes first,
  // so the value is read as hexadecimal: 1F is 31, giving -31. Unknown keys and out-of-range codes
  // cost only their own item, and the items after them still count.
  struct Case {
    const char* text;
    int32_t code;
    int32_t value;  // -999: not set
  } cases[] = {
      {"IL:720 ;", ZqAT_IndentLeft, -999},         // "720 " is no number
      {"IndentLeft: 720;", ZqAT_IndentLeft, 720},  // blanks before the value are skipped
      {"indentleft:-5", ZqAT_IndentLeft, -5},      // keys ignore case; no final ";"
      {"P17:-$1F;", ZqAT_IndentLeft, -31},
      {"P17:$1F;", ZqAT_IndentLeft, -999},        // "$" starts a colour text
      {"IL:-123456789;", ZqAT_IndentLeft, -999},  // the "no value" marker
      {"ParKeepN:1;", ZqAT_ParKeepN, 1},
      {"P300:5;IL:9;", ZqAT_IndentLeft, 9},  // codes beyond 255 are skipped
      {"Unknown:5;IR:7;", ZqAT_IndentRight, 7},
      {"IR:7;IL", ZqAT_IndentRight, 7},  // a key without ":" ends the scan
      {"IL:7;P0:3;", ZqAT_IndentLeft, 7},
      {"cC:clRed;", ZqAT_CharColor, 1},   // checked as "set" only
      {"cC:xyz;", ZqAT_CharColor, -999},  // an unknown colour deletes
  };
  for (const Case& c : cases) {
    TZqTextStyle s(&props);
    s.ASetZqSS(std::string_view(c.text), false, true, false);
    int32_t value = -999;
    // The found flag separates "not set" from a stored number; a not-set row has to fail here,
    // whatever value holds afterwards.
    const bool found = s.AGet(c.code, value);
    // The cell holds an index into the colour table, not the colour, so this row compares the
    // resolved colour instead of a number.
    if (c.code == ZqAT_CharColor && c.value == 1) {
      EXPECT_TRUE(found) << c.text;
      EXPECT_EQ(s.AGetColor(ZqAT_CharColor), kRed);
    } else {
      EXPECT_EQ(found ? value : -999, c.value) << c.text;
    }
  }
  // Names resolve only without abbreviations first: "SB" is an abbreviation.
  TZqTextStyle s(&props);
  // With short keys off, SB is an unknown name and is skipped, while the full name matches in
  // lower case.
  s.ASetZqSS(std::string_view("SB:10;spaceafter:20;"), false, false, false);
  EXPECT_FALSE(s.AHasAttrib(ZqAT_SpaceBefore));
  EXPECT_EQ(s.AGetDef(ZqAT_SpaceAfter, 0), 20);
}

TEST_F(StyleForms, QuotedValues) {
  TZqTextStyle s(&props);
  // Double quotes, an unterminated quote running to the end.
  s.ASetZqSS(std::string_view("PAR_NAME:\"a'b\";NumberTextW:'" + std::string(50, 'n') +
                              "';ParCaption:'open"),
             false, false, false);
  // Inside double quotes a single quote is ordinary text and does not end the value.
  EXPECT_EQ(s.AGetDefStringProp(ZqAT_PAR_NAME, u""), u"a'b");
  // The reader cuts this text to 40 characters; 50 were supplied.
  EXPECT_EQ(s.AGetDefStringProp(ZqAT_NumberTEXT, u"").size(), 40u);
  EXPECT_EQ(s.AGetDefStringProp(ZqAT_ParCaption, u""), u"open");

  // Older writers dropped quotes from names; both still read.
  TZqTextStyle t(&props);
  t.ASetZqSS(std::string_view("Name:'OBrien';cF:'Arial';"), false, false, false);
  EXPECT_EQ(t.Name(), u"OBrien");
  EXPECT_EQ(t.AGetFontName(), u"Arial");
}

TEST_F(StyleForms, FontsAreAddedAndNamesKeptOnMerge) {
  other.Init(u"Times New Roman", false);
  // Counted before reading, since reading a font name the document does not know adds it to the
  // font list. Arial is new here, so the count grows by one.
  const int32_t fonts = other.FontMaxAnz();
  TZqTextStyle s(&other);
  s.SetName(u"Keep");
  s.ASet(ZqAT_IndentLeft, 100);
  // The first flag asks for a merge: attributes in the text are set, others stay, and a name
  // already present wins over the one in the text.
  s.ASetZqSS(std::string_view("Name:'Other';cF:'Arial';cS:1100;"), true, true, false);
  EXPECT_EQ(s.Name(), u"Keep");
  EXPECT_EQ(s.AGetDef(ZqAT_IndentLeft, 0), 100);  // merged, not cleared
  EXPECT_EQ(s.AGetFontName(), u"Arial");
  EXPECT_EQ(s.AGetDef(ZqAT_CharFontSize, 0), 1100);
  EXPECT_EQ(other.FontMaxAnz(), fonts + 1);
}

TEST_F(StyleForms, BaseAndNextStyleNames) {
  AddStyle(props, u"Body");
  TZqTextStyle s(&props);
  // The two names are treated differently. The base style is resolved to a number at once, so Body
  // has to exist, while the next style is kept as a text and may name a style that does not exist
  // yet.
  s.ASetZqSS(std::string_view("Style:'Body';Next:'Heading';"), false, false, false);
  EXPECT_EQ(s.ABaseStyleName(), u"Body");
  EXPECT_EQ(s.ANumberToString(s.AGetDef(ZqAT_NextStyleName, 0)), u"Heading");
  TZqTextStyle t(&props);
  t.ASetZqSS(std::string_view("Style:'Missing';"), false, false, false);
  // An unknown base style leaves the number at 0 and parks the name in its own attribute, so the
  // link is not lost.
  EXPECT_EQ(t.BaseStyleNr(), 0);
  EXPECT_EQ(t.ANumberToString(t.AGetDef(ZqAT_MissingBaseStyle, 0)), u"Missing");
  // The pending name is written again, so that a later reader can link it.
  EXPECT_EQ(t.AGetZqSS(true, true, true, false, false), "Style:'Missing';");
  EXPECT_EQ(s.AGetZqSS(true, true, true, false, false), "Style:'Body';Next:'Heading';");
  EXPECT_EQ(s.StyleString(), u"");  // written without names
  EXPECT_EQ(s.ABaseStyleString(), u"");
  s.SetStyleString(u"IL:5;");
  EXPECT_EQ(s.AGetDef(ZqAT_IndentLeft, 0), 0);  // full keys only
  s.SetStyleString(u"IndentLeft:5;");
  EXPECT_EQ(s.AGetDef(ZqAT_IndentLeft, 0), 5);
}

TEST_F(StyleForms, IniFormRoundTrip) {
  AddStyle(props, u"Body");
  store.SetName(u"Listing");
  store.SetABaseStyleName(u"Body");
  // The attribute holds a number that stands for the text, so the name goes through
  // AStringToNumber first and comes back through ANumberToString.
  store.ASet(ZqAT_NextStyleName, store.AStringToNumber(u"After"));
  store.ASetFontName(u"Courier New");
  store.ASet(ZqAT_CharFontSize, 900);
  store.ASetColor(ZqAT_CharColor, kRed);
  store.ASet(ZqAT_NumberFONTColor, props.AddColor(kTeal));
  store.ASetStringProp(ZqAT_NumberTEXTA, u")");
  store.ASet(ZqAT_IndentLeft, 360);
  store.ASet(ZqAT_BorderFlags, 15);
  store.ASet(ZqAT_ParKeepN, 1);
  store.ASet(ZqAT_ParID, 12);
  store.ASet(ZqAT_CellSpan, 2);  // beyond every group: never written
  store.TabstopAdd(720, tkRight, tkDots, props.AddColor(kRed));

  TStringList lines;
  const TZqStyleAsIniOptions all{zqINI_Names,   zqINI_CharAttr,   zqINI_ParAttr,
                                 zqINI_Borders, zqINI_ParSpecial, zqINI_Tabstops};
  // The result is not the number of lines: thirteen are written and ten are counted. Reading the
  // same lines back gives ten as well.
  EXPECT_EQ(store.AGetAsINI(lines, all), 10);
  EXPECT_EQ(Lines(lines),
            "Name=Listing|StyleBaseOn=Body|StyleNextName=After|CharFont=Courier New|"
            "CharFontSize=900|CharColor=clRed|NumberFONTColor=" +
                Utf8Encode(ColorToText(kTeal)) +
                "|NumberTEXTA=)|IndentLeft=360|BorderFlags=15|ParKeepN=1|ParID=12|"
                "TabR=720.@clRed|");

  other.Init(u"Times New Roman", false);
  // Body must exist before reading, or the base name would be parked as unresolved instead of
  // linked. The written lines are compared rather than the cells, because indices may differ
  // between the two documents.
  AddStyle(other, u"Body");
  TZqTextStyle read(&other);
  EXPECT_EQ(read.ASetAsINI(lines, all, nullptr), 10);
  TStringList again;
  read.AGetAsINI(again, all);
  EXPECT_EQ(Lines(again), Lines(lines));

  // Only the selected groups are written.
  TStringList charOnly;
  EXPECT_EQ(store.AGetAsINI(charOnly, TZqStyleAsIniOptions{zqINI_CharAttr}), 3);
  TStringList special;
  // Here too the result differs from the line count: 2 for three lines.
  EXPECT_EQ(store.AGetAsINI(special, TZqStyleAsIniOptions{zqINI_ParSpecial, zqINI_IsDefaultStyle}),
            2);
  EXPECT_EQ(Lines(special), "IsDefault=1|ParKeepN=1|ParID=12|");
}

TEST_F(StyleForms, IniAliasesAndOptions) {
  TStringList lines;
  // Several keys are aliases of attribute names. Size is given in points and stored in hundredths,
  // so 10.5 becomes 1050. Bold and Underline set single bits of the character style, 1 and 4.
  // Comment lines and unknown names are skipped without stopping the read.
  lines.SetText(
      u"/*comment=1\nSize=10.5\nBold=1\nUnderline=0\nFont=Arial\nBrdWidth=30\n"
      u"Align=2\nFontColor=clRed\nKeepWithNext=1\nBrdSpace=4\nTabs=1\nStyleBaseOn=Nowhere\n"
      u"IsDefault=1\nNoSuchName=4\nIndentLeft=abc");
  // Being the default and being found by name are properties of the collection element, not of its
  // attribute store, so the reader takes the element as a separate argument.
  TZqRTFStyleElement* element = props.ParStyles()->Add(u"Element", ZqStyleUsedByAll);
  const TZqStyleAsIniOptions options{zqINI_Names, zqINI_CharAttr, zqINI_ParAttr, zqINI_Borders,
                                     zqINI_ParSpecial};
  EXPECT_EQ(store.ASetAsINI(lines, options, element), 9);
  EXPECT_EQ(store.AGetDef(ZqAT_CharFontSize, 0), 1050);
  EXPECT_EQ(store.AGetCharStyle(1), tsTRUE);
  EXPECT_EQ(store.AGetCharStyle(4), tsFALSE);
  EXPECT_EQ(store.AGetFontName(), u"Arial");
  EXPECT_EQ(store.AGetDef(ZqAT_BorderWidth, 0), 30);
  EXPECT_EQ(store.AGetDef(ZqAT_Alignment, 0), 2);
  EXPECT_EQ(store.AGetColor(ZqAT_CharColor), kRed);
  EXPECT_EQ(store.AGetDef(ZqAT_ParKeepN, 0), 1);
  // A value that is no number is stored as 0. The fallback of -1 shows that the attribute is
  // really set.
  EXPECT_EQ(store.AGetDef(ZqAT_IndentLeft, -1), 0);
  EXPECT_EQ(store.ANumberToString(store.AGetDef(ZqAT_MissingBaseStyle, 0)), u"Nowhere");
  EXPECT_TRUE(element->IsDefault());
  TStringList rename;
  rename.Add(u"Name=Renamed Element");
  // Renaming must reach the collection, because the next line finds the element under its new
  // name.
  element->GetTextStyle()->ASetAsINI(rename, TZqStyleAsIniOptions{zqINI_Names, zqINI_KeepExisting},
                                     element);
  EXPECT_EQ(props.ParStyles()->FindStyle(u"Renamed Element", u"", ZqStyleUsedByAll), element);

  // Unselected groups are neither cleared nor read; KeepExisting keeps all.
  TStringList more;
  more.SetText(u"IndentRight=5\nCharColor=clBlue");
  // The character group is not selected, so the CharColor line is ignored and the old red stays.
  // KeepExisting keeps the left indent, which the list does not mention.
  store.ASetAsINI(more, TZqStyleAsIniOptions{zqINI_ParAttr, zqINI_KeepExisting}, nullptr);
  EXPECT_EQ(store.AGetDef(ZqAT_IndentRight, 0), 5);
  EXPECT_EQ(store.AGetColor(ZqAT_CharColor), kRed);
  EXPECT_TRUE(store.AHasAttrib(ZqAT_IndentLeft));
  // Without KeepExisting the selected group is emptied before reading, so even an empty list
  // deletes the indent. The font size belongs to another group and stays.
  store.ASetAsINI(TStringList(), TZqStyleAsIniOptions{zqINI_ParAttr}, nullptr);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_IndentLeft));
  EXPECT_TRUE(store.AHasAttrib(ZqAT_CharFontSize));
}

TEST_F(StyleForms, CssMarginShorthands) {
  // Lengths are twips, 1440 to the inch, so 720 prints as 0.50in. Four equal sides shrink to one
  // value and two equal pairs to two; otherwise the order is top, right, bottom, left. If a side
  // is unset, separate properties are written. The basis replaces an unset left indent: 1440 gives
  // 1.00in, but a left indent of 360 still gives 0.25in.
  struct Case {
    int32_t left, right, top, bottom;  // -1: not set
    int32_t basis;
    const char* css;
  } cases[] = {
      {720, 720, 720, 720, 0, "margin:0.50in;"},
      {720, 720, 1440, 1440, 0, "margin:1.00in 0.50in;"},
      {720, 360, 1440, 0, 0, "margin:1.00in 0.25in 0.00in 0.50in;"},
      {720, -1, 144, -1, 0, "margin-left:0.50in;margin-top:0.10in;"},
      {-1, -1, -1, 72, 1440, "margin-left:1.00in;margin-bottom:0.05in;"},
      {360, -1, -1, -1, 1440, "margin-left:0.25in;"},
  };
  for (const Case& c : cases) {
    TZqTextStyle s(&props);
    const int32_t codes[] = {ZqAT_IndentLeft, ZqAT_IndentRight, ZqAT_SpaceBefore, ZqAT_SpaceAfter};
    const int32_t values[] = {c.left, c.right, c.top, c.bottom};
    for (int k = 0; k < 4; ++k) {
      // Zero is a real value here and must be set: the third row prints its bottom margin as
      // 0.00in.
      if (values[k] >= 0) s.ASet(codes[k], values[k]);
    }
    EXPECT_EQ(Utf8Encode(s.AGet_CSS(true, true, false, false, false, false, c.basis)), c.css);
    // The fifth flag suppresses margins only. Padding is still written with it, as the last check
    // of this test shows.
    EXPECT_EQ(Utf8Encode(s.AGet_CSS(true, true, false, false, true, false, 0)), "");
  }
  TZqTextStyle padded(&props);
  for (int32_t code : {ZqAT_PaddingLeft, ZqAT_PaddingRight, ZqAT_PaddingTop, ZqAT_PaddingBottom}) {
    padded.ASet(code, 144);
  }
  EXPECT_EQ(Utf8Encode(padded.AGet_CSS(true, true, false, false, true, false, 0)),
            "padding:0.10in;");
}

TEST_F(StyleForms, CssDeclarations) {
  store.ASetFontName(u"Arial");
  store.ASet(ZqAT_CharFontSize, 1050);
  store.ASetCharStyle(tsTRUE, 1 | 2 | 16 | 32 | 256);
  store.ASetColor(ZqAT_CharColor, kRed);
  store.ASetColor(ZqAT_CharBGColor, kTeal);
  store.ASet(ZqAT_Alignment, 3);
  store.ASet(ZqAT_IndentFirst, -360);
  // The sign is dropped for the line height, 240 / 1440 = 0.17in after rounding, but kept for the
  // first line indent, where -360 gives -0.25in.
  store.ASet(ZqAT_SpaceBetween, -240);
  store.ASet(ZqAT_NextStyleName, store.AStringToNumber(u"Body"));
  EXPECT_EQ(Utf8Encode(store.AGet_CSS(true, true, false, false, false, false, 0)),
            "font-family:'Arial';font-size:10.50pt;font-weight:bold;font-style:italic;"
            "font-variant: small-caps;vertical-align: super;color:red;background-color:teal;"
            "text-align:justify;text-indent:-0.25in;line-height:0.17in;mso-style-next:'Body';");
  // With these flags the character declarations and the first line indent disappear, and every
  // declaration ends with a line break.
  EXPECT_EQ(Utf8Encode(store.AGet_CSS(false, true, true, false, false, true, 0)),
            "text-align:justify;\r\nline-height:0.17in;\r\nmso-style-next:'Body';\r\n");

  TZqTextStyle shaded(&props);
  shaded.ASetColor(ZqAT_FGColor, 0x000080);
  shaded.ASet(ZqAT_ShadingValue, 50);
  // Both a paragraph shading and a character background are set, but one background-color comes
  // out, and it is the shading colour.
  shaded.ASetColor(ZqAT_CharBGColor, kTeal);
  EXPECT_EQ(Utf8Encode(shaded.AGet_CSS(true, true, false, false, false, false, 0)),
            "background-color:" + Utf8Encode(ColorToCSS(LightenColor(0x000080, 50))) + ";");
}

TEST_F(StyleForms, CssBorders) {
  // 15 is 1 + 2 + 4 + 8, the left, top, right and bottom lines. While all four match, the short
  // border properties are enough.
  store.ASetBorderFlags(15);
  store.ASet(ZqAT_BorderWidth, 30);
  store.ASetColor(ZqAT_BorderColor, kRed);
  EXPECT_EQ(Utf8Encode(store.AGet_CSS(true, true, false, true, false, false, 0)),
            "border-style:solid;border-width:0.02in;border-color:red;");
  // One differing width forces the long form for all four sides. 12 twips would round to 0.01in;
  // so thin a line is written as 1px instead.
  store.ASet(ZqAT_BorderWidthB, 12);
  EXPECT_EQ(Utf8Encode(store.AGet_CSS(true, true, false, true, false, false, 0)),
            "border-left-style:solid;border-left-width:0.02in;border-left-color:red;"
            "border-top-style:solid;border-top-width:0.02in;border-top-color:red;"
            "border-right-style:solid;border-right-width:0.02in;border-right-color:red;"
            "border-bottom-style:solid;border-bottom-width:1px;border-bottom-color:red;");
  // Borders appear only when the fourth flag asks for them.
  EXPECT_EQ(Utf8Encode(store.AGet_CSS(true, true, false, false, false, false, 0)), "");
}

TEST_F(StyleForms, CssInputNeedsTheCssReader) {
  try {
    store.ASet_CSS(u"color:red", false);
    FAIL() << "no reader installed";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "CSS Support not available");
  }
  ZqCSSTextStyleHook = [](bool replace, TZqTextStyle* s, const UnicodeString& text) {
    // The hook receives the opposite of the caller's flag: ASet_CSS is called with true, replace
    // arrives as false, and 2 is stored. Its return value is passed back to the caller, here the
    // length 3.
    s->ASet(ZqAT_IndentLeft, replace ? 1 : 2);
    return static_cast<int32_t>(text.size());
  };
  EXPECT_EQ(store.ASet_CSS(u"abc", true), 3);
  EXPECT_EQ(store.AGetDef(ZqAT_IndentLeft, 0), 2);
  // The hook is global, so leaving it set would make a reader available to tests that run later,
  // and the exception above depends on there being none.
  ZqCSSTextStyleHook = nullptr;
}

}  // namespace
