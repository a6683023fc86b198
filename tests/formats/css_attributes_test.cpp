/*
 * Checks how CSS declarations end up in the model: as paragraph attributes, as a character record,
 * as name=value lines, and through the model's own CSS entry points. Most tests pair a piece of
 * CSS with the codes and numbers it must produce, parse it, apply the rule and compare. A new
 * style or record is built for each table row, so no row sees what another one stored. Fonts and
 * some colours are stored as numbers that the properties object resolves, so they are read back
 * through the object the rule was applied with. The last test switches the process-wide CSS
 * support off and must switch it on again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "tests/formats/css_support.h"

namespace {

using css_test::OneRule;

// Passed to AGetDef as the default, so getting it back means that the attribute is not stored. It
// has to stay outside the values the tables expect; 0 would not do, because 0 is a border type
// that is really stored below.
constexpr int32_t kUnset = -99999;

// Members are built in the order of their declaration: props first, because style takes its
// address, and one last. The constructor body runs after that, when the rule and its target both
// exist. Moving style above props would give it the address of an object not yet built.
struct Applied {
  explicit Applied(const std::string& declarations, bool charStyle = false) : one(declarations) {
    // The flag has to be set before ApplyToPar, because it decides where a value goes:
    // background-color shades the paragraph without it and colours the text background with it.
    one.Rule().IsCharStyle = charStyle;
    one.Rule().ApplyToPar(&props, &style, 0);
  }
  int32_t Get(int32_t code) { return style.AGetDef(code, kUnset); }
  TZqRTFProps props;
  TZqTextStyle style{&props};
  OneRule one;
};

// One attribute expectation: code and value (kUnset: not stored).
struct Attr {
  int32_t code;
  int32_t value;
};

// Lengths are stored in twips, 1440 to the inch and 20 to the point, so 0.5in gives 720 and 10pt
// gives 200. Font sizes are hundredths of a point: 16px is 12pt at 96 pixels to the inch and gives
// 1200, and a bare 12 counts as points. In the box shorthands two values mean top and bottom, then
// left and right; a third one is the bottom. The word auto stores nothing.
TEST(CssToParagraph, LengthsBoxesAndSpacing) {
  struct Case {
    const char* css;
    std::vector<Attr> attrs;
  };
  // A line height given as a factor or a percentage goes to ZqAT_LineHeight in percent, 1.5
  // becoming 150, while a length goes to ZqAT_SpaceBetween in twips, 12pt becoming 240. Some rows
  // also check that the other attribute stays unset. Widths split the same way: 50% is kept as
  // 5000, hundredths of a percent, and 1in as 1440 twips.
  const Case cases[] = {
      {"margin:1in 2in 3in 4in",
       {{ZqAT_SpaceBefore, 1440}, {ZqAT_IndentRight, 2880}, {ZqAT_SpaceAfter, 4320},
        {ZqAT_IndentLeft, 5760}}},
      {"margin:-1in",
       {{ZqAT_SpaceBefore, -36}, {ZqAT_SpaceAfter, -36}, {ZqAT_IndentLeft, -36},
        {ZqAT_IndentRight, -36}}},
      {"margin:auto", {{ZqAT_SpaceBefore, kUnset}, {ZqAT_IndentLeft, kUnset}}},
      {"margin:1in 2in",
       {{ZqAT_SpaceBefore, 1440}, {ZqAT_SpaceAfter, 1440}, {ZqAT_IndentLeft, 2880},
        {ZqAT_IndentRight, 2880}}},
      {"padding:1in 2in 3in",
       {{ZqAT_PaddingTop, 1440}, {ZqAT_PaddingLeft, 2880}, {ZqAT_PaddingRight, 2880},
        {ZqAT_PaddingBottom, 4320}}},
      {"margin-left:0.5in; margin-top:auto", {{ZqAT_IndentLeft, 720}, {ZqAT_SpaceBefore, kUnset}}},
      {"padding-bottom:10pt", {{ZqAT_PaddingBottom, 200}}},
      {"text-indent:-0.25in", {{ZqAT_IndentFirst, -360}}},
      {"font-size:12pt", {{ZqAT_CharFontSize, 1200}}},
      {"font-size:16px", {{ZqAT_CharFontSize, 1200}}},
      {"font-size:12", {{ZqAT_CharFontSize, 1200}}},
      {"font-size:large", {{ZqAT_CharFontSize, 1100}}},
      // A number without unit is a multiple of the line.
      {"line-height:1.5", {{ZqAT_LineHeight, 150}, {ZqAT_SpaceBetween, kUnset}}},
      {"line-height:2", {{ZqAT_LineHeight, 200}}},
      {"line-height:150%", {{ZqAT_LineHeight, 150}, {ZqAT_SpaceBetween, kUnset}}},
      {"line-height:12pt", {{ZqAT_SpaceBetween, 240}, {ZqAT_LineHeight, kUnset}}},
      {"text-align:center", {{ZqAT_Alignment, 1}}},
      {"text-align:justify", {{ZqAT_Alignment, 3}}},
      {"vertical-align:bottom", {{ZqAT_VertAlignment, 2}}},
      {"list-style-type:decimal", {{ZqAT_NumberMode, 1}}},
      {"list-style-type:lower-roman", {{ZqAT_NumberMode, 3}}},
      {"list-style-type:square", {{ZqAT_NumberMode, 16}}},
      {"list-style-type:decimal-leading-zero", {{ZqAT_NumberMode, 23}}},
      // A disc is the filled bullet (24), a circle the hollow one (19).
      {"list-style-type:disc", {{ZqAT_NumberMode, 24}}},
      {"list-style-type:circle", {{ZqAT_NumberMode, 19}}},
      {"width:50%", {{ZqAT_COLWIDTH_PC, 5000}}},
      {"width:1in", {{ZqAT_COLWIDTH, 1440}}},
      {"page-break-after:always", {{ZqAT_ParFlags, 8192}}},
      {"page-break-before:always", {{ZqAT_ParFlags, 256}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    Applied a(c.css);
    // EXPECT lets the remaining attributes and rows run after a mismatch. The trace names the CSS
    // and the printed code tells which attribute of the row failed.
    for (const Attr& attr : c.attrs) EXPECT_EQ(a.Get(attr.code), attr.value) << attr.code;
  }
}

// ZqAT_BorderFlags has one bit per side. Left is 1, top and bottom together are 10 and all four
// are 15, which leaves 4 for the right side. Setting just a width or a colour on one side adds no
// flag, while border-width and border-style for the whole box set all four.
TEST(CssToParagraph, Borders) {
  struct Case {
    const char* css;
    std::vector<Attr> attrs;
    // Compared in every row, also where no colour is named; clNone is then the expected answer.
    TColor leftColor;
  };
  // The border shorthand fills the attributes of single sides, such as ZqAT_BorderTypeB, whereas
  // border-style and border-width use the one shared attribute. Widths are twips: 2px is 1.5pt and
  // gives 30. In the last row the later hidden takes back the left flag set before it, and no
  // flags remain stored.
  const Case cases[] = {
      {"border-left:red solid 1pt",
       {{ZqAT_BorderTypeL, 0}, {ZqAT_BorderWidthL, 20}, {ZqAT_BorderFlags, 1}}, 0x0000FF},
      {"border-left:1pt solid red",
       {{ZqAT_BorderTypeL, 0}, {ZqAT_BorderWidthL, 20}, {ZqAT_BorderFlags, 1}}, clNone},
      {"border-left-width:0.5in", {{ZqAT_BorderWidthL, kUnset}, {ZqAT_BorderFlags, kUnset}}, clNone},
      {"border:none", {{ZqAT_BorderFlags, kUnset}}, clNone},
      {"border:1pt none", {{ZqAT_BorderFlags, 15}, {ZqAT_BorderWidthT, 20}}, clNone},
      {"border:2px dashed blue",
       {{ZqAT_BorderFlags, 15}, {ZqAT_BorderTypeB, 6}, {ZqAT_BorderWidthR, 30}}, 0xFF0000},
      {"border-style:double", {{ZqAT_BorderType, 4}, {ZqAT_BorderFlags, 15}}, clNone},
      {"border-style:inherit", {{ZqAT_BorderType, kUnset}, {ZqAT_BorderFlags, 15}}, clNone},
      {"border-top-style:dotted; border-bottom-style:ridge",
       {{ZqAT_BorderTypeT, 5}, {ZqAT_BorderTypeB, 12}, {ZqAT_BorderFlags, 10}}, clNone},
      {"border-width:3pt", {{ZqAT_BorderWidth, 60}, {ZqAT_BorderFlags, 15}}, clNone},
      {"border-left-color:lime", {{ZqAT_BorderFlags, kUnset}}, 0x00FF00},
      {"border-left:solid 1pt; border-left-style:hidden", {{ZqAT_BorderFlags, kUnset}}, clNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    Applied a(c.css);
    for (const Attr& attr : c.attrs) EXPECT_EQ(a.Get(attr.code), attr.value) << attr.code;
    EXPECT_EQ(a.style.AGetColor(ZqAT_BorderColorL), c.leftColor);
  }
}

TEST(CssToParagraph, FontsColoursAndStyles) {
  {
    Applied a("font:12pt 'Arial' red");
    EXPECT_EQ(a.Get(ZqAT_CharFontSize), 1200);
    // The attribute holds a font number, which has a meaning only together with the properties
    // object that handed it out.
    EXPECT_EQ(a.props.GetFontName(a.Get(ZqAT_CharFont)), u"Arial");
    EXPECT_EQ(a.style.AGetColor(ZqAT_CharColor), 0x0000FF);
  }
  {
    // Without quotes the word is taken neither as a font nor as a colour, but the size before it
    // still counts.
    Applied a("font:12pt Arial");
    EXPECT_EQ(a.Get(ZqAT_CharFontSize), 1200);
    EXPECT_EQ(a.Get(ZqAT_CharFont), kUnset);
    EXPECT_EQ(a.Get(ZqAT_CharColor), kUnset);
  }
  {
    Applied a("font-family:\"Courier New\", monospace");
    EXPECT_EQ(a.props.GetFontName(a.Get(ZqAT_CharFont)), u"Courier New");
  }
  {
    Applied a("font-weight:bold; font-style:italic; text-decoration:underline");
    EXPECT_EQ(a.style.AGetCharStyle(1 << afsBold), tsTRUE);
    EXPECT_EQ(a.style.AGetCharStyle(1 << afsItalic), tsTRUE);
    EXPECT_EQ(a.style.AGetCharStyle(1 << afsUnderline), tsTRUE);
  }
  {
    // The value normal is an explicit off, read back as tsFALSE, and does not disturb the small
    // caps set by the next declaration.
    Applied a("font-weight:normal; font-variant:small-caps");
    EXPECT_EQ(a.style.AGetCharStyle(1 << afsBold), tsFALSE);
    EXPECT_EQ(a.style.AGetCharStyle(1 << afsSmallCaps), tsTRUE);
  }
  {
    Applied a("color:#102030");
    // A TColor has red in the lowest byte, so the digits 10 20 30 come back as 0x302010.
    EXPECT_EQ(a.style.AGetColor(ZqAT_CharColor), 0x302010);
  }
  {
    // A paragraph rule shades; a character rule colours the text background.
    Applied par("background-color:yellow");
    EXPECT_EQ(par.style.AGetColor(ZqAT_BGColor), 0x00FFFF);
    EXPECT_EQ(par.Get(ZqAT_ShadingValue), 100);
    EXPECT_EQ(par.Get(ZqAT_CharBGColor), kUnset);
    Applied chars("background-color:yellow", true);
    EXPECT_EQ(chars.style.AGetColor(ZqAT_CharBGColor), 0x00FFFF);
    EXPECT_EQ(chars.Get(ZqAT_BGColor), kUnset);
    // The shorthand with a colour does the same.
    Applied shorthand("background:#ffee88");
    EXPECT_EQ(shorthand.style.AGetColor(ZqAT_BGColor), 0x88EEFF);
    EXPECT_EQ(shorthand.Get(ZqAT_ShadingValue), 100);
    Applied shorthandChars("background:red", true);
    EXPECT_EQ(shorthandChars.style.AGetColor(ZqAT_CharBGColor), 0x0000FF);
    EXPECT_EQ(shorthandChars.Get(ZqAT_BGColor), kUnset);
    Applied noColour("background:url(x.png)");
    EXPECT_EQ(noColour.Get(ZqAT_BGColor), kUnset);
  }
  {
    // In a paragraph rule super leaves the character style alone. In a character rule it turns
    // superscript on and subscript off, so the two can't be on together.
    Applied par("vertical-align:super");
    EXPECT_EQ(par.Get(ZqAT_CharStyleON), kUnset);
    Applied chars("vertical-align:super", true);
    EXPECT_EQ(chars.style.AGetCharStyle(1 << afsSuper), tsTRUE);
    EXPECT_EQ(chars.style.AGetCharStyle(1 << afsSub), tsFALSE);
  }
  {
    Applied a("tabstop-right:1in 2in; mso-style-next:Body");
    EXPECT_EQ(a.style.TabstopCount(), 2);
    UnicodeString next;
    EXPECT_TRUE(a.style.AGetStringProp(ZqAT_NextStyleName, next));
    EXPECT_EQ(next, u"Body");
  }
}

TEST(CssToAttr, CharacterRecord) {
  // Shared by the rows and the checks after them, because the record keeps colours as indexes into
  // the table of this object.
  TZqRTFProps props;
  struct Case {
    const char* css;
    bool charStyle;
    std::vector<Attr> values;  // kUnset: not marked
  };
  // The style values are sums of 1 << afs bits: bold 1 and italic 2 give 3. For
  // vertical-align:normal the mask 48 is 16 + 32, the superscript and subscript bits, and the
  // value 0 says that both are off. Without the mask, off could not be told from not mentioned.
  const Case cases[] = {
      {"font-size:12pt", false, {{ZqAT_CharFontSize, 1200}}},
      {"font:10", false, {{ZqAT_CharFontSize, 1000}}},
      {"font-weight:bold; font-style:italic", false, {{ZqAT_CharStyleON, 3}}},
      {"text-decoration:line-through", false, {{ZqAT_CharStyleON, 8}}},
      {"text-transform:uppercase", false, {{ZqAT_CharStyleON, 128}}},
      {"vertical-align:sub", false, {{ZqAT_CharStyleON, kUnset}}},
      {"vertical-align:sub", true, {{ZqAT_CharStyleON, 32}}},
      {"vertical-align:normal", true, {{ZqAT_CharStyleON, 0}, {ZqAT_CharStyleMask, 48}}},
      {"background-color:red", false, {{ZqAT_CharBGColor, kUnset}}},
      {"margin:1in", false, {{ZqAT_IndentLeft - 0, kUnset}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    OneRule one(c.css);
    one.Rule().IsCharStyle = c.charStyle;
    TZqCharAttr ca;
    one.Rule().ApplyToAttr(&props, ca);
    for (const Attr& v : c.values) {
      // Codes above 16 are not looked up in the record. Such a row expects instead that the rule
      // marked nothing at all.
      if (v.code > 16) {
        EXPECT_EQ(ca.Mask(), 0);
        continue;
      }
      if (v.value == kUnset) {
        EXPECT_FALSE(ca.Has(v.code));
      } else {
        // Stops the test before Value is asked for something that was never marked.
        ASSERT_TRUE(ca.Has(v.code));
        EXPECT_EQ(ca.Value(v.code), v.value);
      }
    }
  }
  OneRule colour("color:red; background-color:none");
  colour.Rule().IsCharStyle = true;
  TZqCharAttr ca;
  colour.Rule().ApplyToAttr(&props, ca);
  EXPECT_EQ(props.GetColorTable(ca.Value(ZqAT_CharColor)), 0x0000FF);
  // A background of none still marks the attribute, and its index resolves to white.
  EXPECT_EQ(props.GetColorTable(ca.Value(ZqAT_CharBGColor)), 0xFFFFFF);
  // Only the style bits named change.
  TZqCharAttr kept;
  // Bold is set beforehand to show that ApplyToAttr adds to the record it is given and does not
  // start from an empty one.
  kept.Set(ZqAT_CharStyleON, 1 << afsBold);
  OneRule italic("font-style:italic");
  italic.Rule().ApplyToAttr(&props, kept);
  EXPECT_EQ(kept.Value(ZqAT_CharStyleON), (1 << afsBold) | (1 << afsItalic));
}

TEST(CssDialogValues, Lines) {
  struct Case {
    const char* css;
    const char* lines;
  };
  // Font sizes and border widths are in points here, but margins, indents and spacing are in
  // twips. Colours stay the text of the CSS. A declaration without a usable value adds no line, as
  // with text-align:inherit, and the side flags of several border declarations are merged into one
  // BrdLines.
  const Case cases[] = {
      {"font-size:12pt; text-align:center; border-left:solid 1pt", "Size=12|Align=1|BrdLines=1|"},
      {"font:14pt 'Arial'", "Size=14|Font=Arial|"},
      {"font-family:Verdana; font-weight:bolder; font-style:oblique",
       "Font=Verdana|Bold=1|Italic=1|"},
      // Numbers are no words: they count as left.
      {"text-align:2; vertical-align:middle", "Align=0|VertAlign=1|"},
      {"text-align:inherit; text-align:right", "Align=2|"},
      {"margin:1in 2in 3in", "SpaceBefore=1440|IndentLeft=2880|IndentRight=2880|SpaceAfter=4320|"},
      {"margin:1pt 2pt 3pt 4pt", "SpaceBefore=20|IndentRight=40|SpaceAfter=60|IndentLeft=80|"},
      {"margin-left:0.5in; text-indent:-10pt; line-height:12pt",
       "IndentLeft=720|IndentFirst=-200|SpaceBetween=240|"},
      {"border-width:1pt; border:double; border-bottom:dotted",
       "BrdWidth=1|BrdLines=15|"},
      {"color:red; background-color:#00ff00", "FontColor=red|Color=#00ff00|"},
      {"color:12; text-decoration:line-through", "FontColor=black|FontStrikeThrough=1|"},
      {"border-top-color:red", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    OneRule one(c.css);
    TStringList values;
    one.Rule().GetZqValues(values);
    std::string joined;
    // Joining the lines makes their order and number part of the check, so an extra or moved line
    // fails too.
    for (int32_t i = 0; i < values.Count(); ++i) joined += Utf8Encode(values.Strings(i)) + "|";
    EXPECT_EQ(joined, c.lines);
  }
}

TEST(CssHooks, StyleSheetAndStyleThroughTheModel) {
  {
    TZqRTFProps props;
    TZqRTFStyleCollection* styles = props.ParStyles();
    ASSERT_NE(styles, nullptr);
    // The result counts the styles named: Quote, Heading and Title make 3, and the comment is not
    // counted.
    EXPECT_EQ(styles->SetCSS(u"/* c */ Quote {margin-left:1in; color:red}\nHeading, Title "
                             u"{font-size:20pt}",
                             true, ZqStyleUsedByAll),
              3);
    TZqRTFStyleElement* quote = styles->FindStyle(u"Quote", UnicodeString(), ZqStyleUsedByAll);
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->GetTextStyle()->AGetDef(ZqAT_IndentLeft, 0), 1440);
    ASSERT_NE(styles->FindStyle(u"Title", UnicodeString(), ZqStyleUsedByAll), nullptr);
    // Merging adds to a style; replacing gives it the new rule alone.
    styles->SetCSS(u"Quote {font-size:9pt}", true, ZqStyleUsedByAll);
    EXPECT_EQ(quote->GetTextStyle()->AGetDef(ZqAT_IndentLeft, 0), 1440);
    // Replacing clears a style once per call, not once per rule: the second Quote rule adds to the
    // first, so size 900 and alignment 2 both hold while the old indent is gone. Title, which this
    // sheet doesn't name, stays. The pointer in quote is read again, so SetCSS has to keep the
    // same element object.
    styles->SetCSS(u"Quote {font-size:9pt} Quote {text-align:right}", false, ZqStyleUsedByAll);
    EXPECT_EQ(quote->GetTextStyle()->AGetDef(ZqAT_IndentLeft, 0), 0);
    EXPECT_EQ(quote->GetTextStyle()->AGetDef(ZqAT_CharFontSize, 0), 900);
    EXPECT_EQ(quote->GetTextStyle()->AGetDef(ZqAT_Alignment, 0), 2);
    ASSERT_NE(styles->FindStyle(u"Title", UnicodeString(), ZqStyleUsedByAll), nullptr);
  }
  {
    TZqRTFProps props;
    TZqTextStyle style(&props);
    style.ASet(ZqAT_IndentLeft, 100);
    // Empty text with false as the second argument clears the style and returns 0. The result
    // counts the declarations applied, as the two calls below show, and true keeps what was there.
    EXPECT_EQ(style.ASet_CSS(u"", false), 0);
    EXPECT_EQ(style.AGetDef(ZqAT_IndentLeft, 0), 0);
    EXPECT_EQ(style.ASet_CSS(u"color:red", true), 1);
    EXPECT_EQ(style.AGetColor(ZqAT_CharColor), 0x0000FF);
    EXPECT_EQ(style.ASet_CSS(u"margin-top:1pt;font-weight:bold", true), 2);
    EXPECT_EQ(style.AGetColor(ZqAT_CharColor), 0x0000FF);
    EXPECT_EQ(style.AGetDef(ZqAT_SpaceBefore, 0), 20);
  }
  // Shut down, the model has no CSS support; started again, it has.
  ZqIOCSSShutdown();
  {
    TZqRTFProps props;
    TZqTextStyle style(&props);
    // EXPECT_THROW could not compare the message, hence the try block; ADD_FAILURE reports a call
    // that returns normally.
    try {
      style.ASet_CSS(u"color:red", true);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(Utf8Encode(e.Message()), "CSS Support not available");
    }
    EXPECT_THROW(props.ParStyles()->SetCSS(u"p{color:red}", true, ZqStyleUsedByAll), Exception);
  }
  ZqIOCSSStartup();
  TZqRTFProps props;
  TZqTextStyle style(&props);
  EXPECT_EQ(style.ASet_CSS(u"color:red", true), 1);
}

}  // namespace
