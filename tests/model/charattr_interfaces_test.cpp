// The shared vocabulary of the character attribute interfaces, exercised
// through the stand-alone and the owned record.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/colors.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace {

// The three colour bytes differ from one another, so a mix-up of red and blue cannot go unnoticed:
// it would read back as 0xFF8000 instead of 0x0080FF.
constexpr TColor kOrange = 0x0080FF;  // RGB 255, 128, 0

// Runs the typed setters and getters of the attribute interfaces and checks what they leave in the
// record. Values set through attr are read back in two ways: Raw shows the stored integer, the
// typed getters show it decoded. The owned record takes the same calls, and its callback copies
// each report into reports, so tests can count how many writes were joined into one. Both records
// resolve font, colour and style numbers through the one props object, while tests on copying
// between documents build a second.
class CharAttrInterface : public ::testing::Test {
protected:
  // Stays first: members are built in declaration order and destroyed in reverse, and document and
  // attr are given its address.
  TZqRTFProps props;
  TZqRTFDataCollectionBase document{&props};
  TZqStoredCharAttrInterface attr{&props};
  // An owned record that counts its reports.
  std::vector<TZqCharAttr> reports;
  // Declared after reports, so the vector that the callback fills exists before this record does
  // and is destroyed after it.
  TZqOwnedCharAttrInterface owned{
      &document,
      [this](TZqOwnedCharAttrInterface*, const TZqCharAttr& c) { reports.push_back(c); }};

  // Gives the undecoded integer of a code, or -1 if it is not set. The two cannot be confused,
  // because stored values are never negative: a spacing of -20, for instance, is kept as 32788.
  int32_t Raw(int32_t code) {
    int32_t value = -1;
    return attr.ReadValue(code, value) ? value : -1;
  }
};

TEST_F(CharAttrInterface, EncodedValuesRoundTrip) {
  float size = 0;
  // Sizes are kept in hundredths of a point, so 10.5 becomes 1050. The reverse division must give
  // back the same float.
  attr.SetFontSize(10.5f);
  EXPECT_EQ(Raw(ZqAT_CharFontSize), 1050);
  EXPECT_TRUE(attr.GetFontSize(size));
  EXPECT_FLOAT_EQ(size, 10.5f);
  attr.SetFontSize(10.125f);  // halves go to the even hundredth
  EXPECT_EQ(Raw(ZqAT_CharFontSize), 1012);
  // 700 points would be 70000, so the size is cut to 65534, the largest value an owned record
  // accepts. With 1e30 the product does not even fit an int32_t, so the limit must take effect
  // before the conversion to an integer.
  attr.SetFontSize(700);
  EXPECT_EQ(Raw(ZqAT_CharFontSize), 65534);
  attr.SetFontSize(1e30f);
  EXPECT_EQ(Raw(ZqAT_CharFontSize), 65534);
  attr.SetFontSize(0);
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharFontSize));
  EXPECT_FALSE(attr.GetFontSize(size));

  // Negative distances are stored as 32768 plus the magnitude, not as two's complement: -20
  // becomes 32768 + 20 = 32788. That leaves 15 bits for the magnitude, so both directions stop at
  // 32767, and -40000 ends as 32768 + 32767 = 65535.
  const struct {
    int32_t distance;
    int32_t stored;
    int32_t reads;
  } spacings[] = {{-20, 32788, -20},       {20, 20, 20},
                  {32767, 32767, 32767},   {40000, 32767, 32767},
                  {-32767, 65535, -32767}, {-40000, 65535, -32767}};
  for (const auto& c : spacings) {
    attr.SetCharSpacing(c.distance);
    EXPECT_EQ(Raw(ZqAT_CharSpacing), c.stored) << c.distance;
    int32_t distance = 0;
    EXPECT_TRUE(attr.GetCharSpacing(distance));
    EXPECT_EQ(distance, c.reads);
  }
  attr.SetCharSpacing(0);
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharSpacing));

  // Getters leave their output alone when the code is not set.
  int32_t untouched = 77;
  EXPECT_FALSE(attr.GetCharLevel(untouched));
  EXPECT_EQ(untouched, 77);
  attr.SetCharLevel(6);
  attr.SetTextEffect(3);
  attr.SetHighlightMode(2);
  attr.SetUnderlineMode(5);
  attr.SetTextLanguage(1031);
  attr.SetCharWidth(80);
  int32_t v = 0;
  // GetCharEffect is the reading side of SetTextEffect, despite the different names. The other
  // codes are checked raw and hold exactly the number that was passed.
  EXPECT_TRUE(attr.GetCharEffect(v));
  EXPECT_EQ(v, 3);
  EXPECT_EQ(Raw(ZqAT_CharLevel), 6);
  EXPECT_EQ(Raw(ZqAT_CharHighlight), 2);
  EXPECT_EQ(Raw(ZqAT_UnderlineMode), 5);
  EXPECT_EQ(Raw(ZqAT_TextLanguage), 1031);
  EXPECT_EQ(Raw(ZqAT_CharWidth), 80);
  // A negative number deletes the code instead of being stored.
  attr.SetCharWidth(-1);
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharWidth));
}

TEST_F(CharAttrInterface, FontsAndCharsets) {
  // The charset has to be in place before the name, because SetFontName is what changes it:
  // setting Arial turns the 2 into 1.
  attr.SetFontCharSet(2);
  attr.SetFontName(u"Arial");
  UnicodeString name;
  EXPECT_TRUE(attr.GetFontName(name));
  EXPECT_EQ(name, u"Arial");
  EXPECT_EQ(Raw(ZqAT_CharCharset), 1);  // no longer a symbol charset
  attr.SetFontName(u"");
  EXPECT_FALSE(attr.GetFontName(name));

  // A charset equal to the last one written is not written again, until a
  // font name intervenes.
  owned.SetFontCharSet(0);
  owned.SetFontCharSet(0);
  EXPECT_EQ(reports.size(), 1u);
  owned.SetFontName(u"Arial");
  owned.SetFontCharSet(0);
  // One report for the first charset, one for the name and one for the charset written again after
  // it. The repeated call in between adds none.
  EXPECT_EQ(reports.size(), 3u);
  EXPECT_EQ(owned.LastCharASet(), 0);

  TZqTextStyle* heading = props.ParStyles()->AddStyle(u"Heading", ZqStyleUsedByAll);
  attr.SetCharStyleSheet(heading);
  EXPECT_EQ(Raw(ZqAT_CharStyleSheet), props.ParStyles()->GetID(heading));
  // Built on the same props but never added to ParStyles, so it has no ID to store there. The
  // setter then leaves the earlier style number alone rather than clearing it.
  TZqTextStyle stranger(&props);
  attr.SetCharStyleSheet(&stranger);
  EXPECT_EQ(Raw(ZqAT_CharStyleSheet), props.ParStyles()->GetID(heading));
}

TEST_F(CharAttrInterface, ColoursGoThroughThePalette) {
  attr.SetColor(clRed);
  TColor color = clNone;
  EXPECT_TRUE(attr.GetColor(color));
  EXPECT_EQ(color, clRed);
  // The record holds a number in the colour table of props, not the colour itself, so a raw value
  // means something only together with that table.
  EXPECT_EQ(props.GetColorTable(Raw(ZqAT_CharColor)), clRed);
  attr.SetColor(clNone);
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharColor));

  const struct {
    const char16_t* text;
    TColor color;                       // clNone: the code is deleted
  } texts[] = {{u"000080FF", kOrange},  // a bare number in the platform's order
               {u"FF8000", kOrange},    // six digits read as red, green, blue
               {u"#FF8000", kOrange},  {u"$000080FF", kOrange}, {u"red", clRed},
               {u"clBlue", clBlue},    {u"none", clNone},       {u"", clNone}};
  for (const auto& c : texts) {
    // Starting from green makes the clNone rows meaningful: they pass only if the text removes a
    // colour that was there. The getter then does not touch read, which keeps its initial clNone.
    attr.SetBGColor(clGreen);
    attr.SetBGColorString(c.text);
    TColor read = clNone;
    attr.GetBGColor(read);
    EXPECT_EQ(read, c.color);
    EXPECT_EQ(attr.HasAttr(ZqAT_CharBGColor), c.color != clNone);
  }
  attr.SetUnderlineColor(clBlue);
  EXPECT_TRUE(attr.GetUnderlineColor(color));
  EXPECT_EQ(color, clBlue);
}

// Style elements use two codes with one bit each: the mask tells which elements are defined, the
// on-value which of them are on. An element can therefore be on, defined as off, or undefined.
TEST_F(CharAttrInterface, StyleElements) {
  attr.IncludeStyle(afsBold);
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 1);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 1);
  attr.ExcludeStyle(afsBold);
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 1);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 0);
  // The plural form does not do the same as ExcludeStyle above. That one keeps the mask bit and
  // defines bold as off; this one takes the bit out of the mask as well, and with no bits left
  // both codes disappear.
  attr.ExcludeStyles({afsBold});
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharStyleMask));
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharStyleON));

  attr.IncludeStyles({afsBold, afsItalic});
  // Bold and italic give mask 3 and on-value 3. Undefining italic without force clears bit 1 in
  // both, leaving 1 and 1.
  attr.UndefineStyle(afsItalic, false);
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 1);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 1);
  attr.UndefineStyle(afsBold, true);  // forced: defined off
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 1);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 0);
  attr.IncludeStyle(afsBold + 128);  // elements are taken modulo 128
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 1);
  attr.IncludeStyle(20);  // no bit for it
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 1);

  // Underlining by style replaces underline mode 200, but no other.
  attr.SetUnderlineMode(200);
  attr.IncludeStyles({afsUnderline});
  EXPECT_FALSE(attr.HasAttr(ZqAT_UnderlineMode));
  attr.SetUnderlineMode(1);
  attr.IncludeStyles({afsUnderline});
  EXPECT_EQ(Raw(ZqAT_UnderlineMode), 1);

  uint16_t styles = 0;
  EXPECT_TRUE(attr.GetStyles(styles));
  EXPECT_EQ(styles, ZqStyleBit(afsBold) | ZqStyleBit(afsUnderline));
  EXPECT_TRUE(attr.HasAStyle(afsUnderline));
  EXPECT_FALSE(attr.HasAStyle(afsItalic));
  // Starts as true so that the false must come from the call. HasStyle returns true although
  // italic is not in the mask, so its result alone does not say that the element is on; the second
  // argument does.
  bool yes = true;
  EXPECT_TRUE(attr.HasStyle(afsItalic, yes));
  EXPECT_FALSE(yes);

  // Collecting from several sources: an earlier source decides its bits.
  attr.WriteValue(ZqAT_CharStyleMask, 0x3);
  attr.WriteValue(ZqAT_CharStyleON, 0x8006);
  int32_t on = 0x1;
  int32_t mask = 0x1;
  EXPECT_TRUE(attr.GetStylesEx(on, mask));
  EXPECT_EQ(on, 0x3);
  EXPECT_EQ(mask, 0x3);
  EXPECT_TRUE(attr.GetStyles(styles));
  EXPECT_EQ(styles, 0x2);
  // Without a mask there is nothing to cut the on-value by, so its element bits count as they are:
  // 0x8006 gives 0x6, where the mask 3 had left 0x2.
  attr.DeleteValue(ZqAT_CharStyleMask);
  EXPECT_TRUE(attr.GetStyles(styles));
  EXPECT_EQ(styles, 0x6);  // bit 15 lies outside the style elements

  // Bit 16 is dropped, and the remaining 3 goes into both the mask and the on-value. When nothing
  // remains, as with 0x10000 below, both codes are deleted instead of being written as 0.
  attr.SetStyles(0x10003);
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 3);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 3);
  attr.SetStyles(0x10000);
  EXPECT_FALSE(attr.GetStyles(styles));
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharStyleMask));

  TFontStyles fontStyles;
  EXPECT_FALSE(attr.GetFontStyle(fontStyles));
  // A font style set always decides all four elements, hence mask 0xF: italic and underline become
  // defined as off, not undefined. Bold is bit 0 and strikeout bit 3, which gives 0x9.
  attr.SetFontStyle({fsBold, fsStrikeOut});
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 0xF);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 0x9);
  EXPECT_TRUE(attr.GetFontStyle(fontStyles));
  EXPECT_TRUE(fontStyles == (TFontStyles{fsBold, fsStrikeOut}));
}

TEST_F(CharAttrInterface, BatchesApplyOnce) {
  // Including one element writes two codes, the mask (6) and the on-value (7), yet they must
  // arrive in a single report.
  owned.IncludeStyle(afsItalic);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Mask(), TZqCharAttr::Bit(6) | TZqCharAttr::Bit(7));
  owned.SetFontStyle({fsBold});
  EXPECT_EQ(reports.size(), 2u);
  owned.Clear(u"Arial", clRed, 12);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[2].Mask(), TZqCharAttr::Bit(1) | TZqCharAttr::Bit(3) | TZqCharAttr::Bit(8));
  owned.Clear(u"", 0, 0);  // black cannot be given this way
  EXPECT_EQ(reports.size(), 3u);
  EXPECT_EQ(owned.CA().Mask(), 0);
  owned.ASetZqSS("cS:1200;cW:80;cSO:1;", false, true);
  EXPECT_EQ(reports.size(), 4u);

  // A step that raises still closes the batch.
  EXPECT_THROW(owned.ASetZqSS("cS:1000;cW:70000;", true, true), ERangeError);
  EXPECT_EQ(reports.size(), 5u);
  owned.SetCharWidth(90);
  EXPECT_EQ(reports.size(), 6u);
}

TEST_F(CharAttrInterface, ComparingAndCopying) {
  TZqCharAttr other;
  EXPECT_TRUE(attr.Contains(other));
  EXPECT_TRUE(attr.ContainedIn(other));
  EXPECT_TRUE(attr.Contains(nullptr));

  attr.SetFontSize(12);
  attr.SetStyles(0x3);
  other.Set(ZqAT_CharFontSize, 1200);
  // Styles are compared bit by bit, not as whole numbers: mask 3 contains mask 1 because bold is
  // on in both. The reverse fails, since other says nothing about italic.
  other.Set(ZqAT_CharStyleMask, 0x1);
  other.Set(ZqAT_CharStyleON, 0x1);
  EXPECT_TRUE(attr.Contains(other));
  EXPECT_FALSE(attr.ContainedIn(other));
  other.Set(ZqAT_CharFontSize, 1000);
  EXPECT_FALSE(attr.Contains(other));
  TZqStoredCharAttrInterface same(&props);
  same.SetCA(attr.CA());
  EXPECT_TRUE(attr.Contains(&same));
  EXPECT_TRUE(attr.ContainedIn(&same));

  // AddTo fills in what the destination lacks.
  TZqStoredCharAttrInterface dest(&props);
  // The size 900 must survive although attr has 1200, while the level and the styles, which dest
  // lacks, are taken over.
  dest.SetFontSize(9);
  attr.SetCharLevel(4);
  attr.AddTo(&dest);
  EXPECT_EQ(dest.CA().Value(ZqAT_CharFontSize), 900);
  EXPECT_EQ(dest.CA().Value(ZqAT_CharLevel), 4);
  EXPECT_EQ(dest.CA().Value(ZqAT_CharStyleON), 3);

  // Between documents fonts and colours travel by value, the rest raw.
  TZqRTFProps otherProps;
  // The extra font and colour shift the numbering of otherProps, so a font or colour number copied
  // as it is could name a different entry there.
  otherProps.AddFontName(u"Times New Roman");
  otherProps.AddColor(0x123456);
  TZqStoredCharAttrInterface foreign(&otherProps);
  attr.SetFontName(u"Courier New");
  attr.SetColor(kOrange);
  attr.SetBGColor(clBlue);
  // The underline colour is handed over as a number, unlike the text and background colours: 3
  // arrives as 3, whatever colour otherProps keeps under it.
  attr.SetUnderlineColorNr(3);
  TZqAbstractCharAttrStore store;
  attr.AttrSave(store);
  EXPECT_EQ(store.FontName, u"Courier New");
  EXPECT_EQ(store.FontColor, kOrange);
  EXPECT_EQ(store.props & TZqCharAttr::Bit(ZqAT_CharSpacing), 0u);
  // Loading resets the remembered charset to -1, so a later SetFontCharSet(5) would not be skipped
  // as a repetition.
  foreign.SetFontCharSet(5);
  EXPECT_TRUE(foreign.AttrLoad(store));
  EXPECT_EQ(foreign.LastCharASet(), -1);
  UnicodeString name;
  TColor color;
  EXPECT_TRUE(foreign.GetFontName(name));
  EXPECT_EQ(name, u"Courier New");
  EXPECT_TRUE(foreign.GetColor(color));
  EXPECT_EQ(color, kOrange);
  EXPECT_TRUE(foreign.GetBGColor(color));
  EXPECT_EQ(color, clBlue);
  int32_t underline;
  EXPECT_TRUE(foreign.GetUnderlineColorNr(underline));
  EXPECT_EQ(underline, 3);
  EXPECT_EQ(foreign.CA().Value(ZqAT_CharLevel), 4);
  EXPECT_FALSE(TZqStoredCharAttrInterface(&props).AttrLoad(TZqAbstractCharAttrStore()));

  TZqStoredCharAttrInterface copy(&otherProps);
  // This width must be gone for ContainedIn to hold below, which shows that Assign replaces the
  // old contents and does not merge into them.
  copy.SetCharWidth(50);
  copy.Assign(&attr);
  EXPECT_TRUE(copy.Contains(foreign.CA()));
  EXPECT_TRUE(copy.ContainedIn(foreign.CA()));
  copy.Assign(static_cast<TZqAbstractCharAttrInterface*>(nullptr));
  EXPECT_EQ(copy.CA().Mask(), 0);
}

TEST_F(CharAttrInterface, AssignFromAStore) {
  TZqRTFProps otherProps;
  otherProps.AddColor(0x654321);
  TZqTextStyle style(&otherProps);
  style.ASetFontName(u"Courier New");
  style.ASet(ZqAT_CharFontSize, 1400);
  style.ASetColor(ZqAT_CharColor, kOrange);
  style.ASet(ZqAT_UnderlineColor, 7);
  style.ASet(ZqAT_IndentLeft, 720);
  // Width and charset are set beforehand to show that they do not outlast the assignment: the
  // style has no width, and the remembered charset falls back to -1.
  attr.SetCharWidth(50);
  attr.SetFontCharSet(3);
  attr.Assign(&style);
  EXPECT_EQ(attr.LastCharASet(), -1);
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharWidth));
  EXPECT_EQ(Raw(ZqAT_CharFontSize), 1400);
  EXPECT_EQ(Raw(ZqAT_UnderlineColor), 7);
  UnicodeString name;
  TColor color;
  EXPECT_TRUE(attr.GetFontName(name));
  EXPECT_EQ(name, u"Courier New");
  EXPECT_TRUE(attr.GetColor(color));
  EXPECT_EQ(color, kOrange);
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharBGColor));
  attr.Assign(static_cast<TZqTextStyle*>(nullptr));
  EXPECT_EQ(attr.CA().Mask(), 0);
}

TEST_F(CharAttrInterface, RedundantPropsOfAStyle) {
  TZqTextStyle* emphasis = props.ParStyles()->AddStyle(u"Emphasis", ZqStyleUsedByAll);
  emphasis->ASetFontName(u"Arial");
  emphasis->ASet(ZqAT_CharFontSize, 1000);
  emphasis->ASet(ZqAT_CharStyleMask, 0x3);
  // No character style is set yet, so there is nothing to compare with and nothing is removed. A
  // null style has the same effect.
  EXPECT_FALSE(attr.RemoveRedundantProps());
  EXPECT_FALSE(attr.RemoveRedundantProps(nullptr));
  attr.SetFontName(u"Courier New");  // any value the style defines goes
  attr.SetFontSize(12);
  attr.SetColorNr(4);
  attr.WriteValue(ZqAT_CharStyleMask, 0x7);
  attr.WriteValue(ZqAT_CharStyleON, 0x3);
  // The call without an argument finds its style through this code. The style's mask 3 is then
  // taken out of both style codes: mask 7 becomes 4, and on-value 3 becomes 0.
  attr.SetCharStyleSheet(emphasis);
  EXPECT_TRUE(attr.RemoveRedundantProps());
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharFont));
  EXPECT_FALSE(attr.HasAttr(ZqAT_CharFontSize));
  EXPECT_EQ(Raw(ZqAT_CharColor), 4);
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 0x4);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 0);  // written even when nothing is left
}

TEST_F(CharAttrInterface, AssignToAFont) {
  TFont font;
  font.SetName(u"Tahoma");
  font.SetStyle({fsStrikeOut, fsItalic});
  attr.AssignTo(font);  // nothing set: the font stays
  EXPECT_EQ(font.Name(), u"Tahoma");
  attr.SetFontName(u"Arial");
  attr.SetFontSize(10.5f);  // whole points, halves to even
  attr.SetColor(clRed);
  attr.SetStyles(ZqStyleBit(afsBold));
  attr.AssignTo(font);
  EXPECT_EQ(font.Name(), u"Arial");
  EXPECT_EQ(font.Size(), 10);
  EXPECT_EQ(font.Color(), clRed);
  // Bold is added and italic goes, but the strikeout that the font already had stays.
  EXPECT_TRUE(font.Style() == (TFontStyles{fsBold, fsStrikeOut}));
}

TEST_F(CharAttrInterface, StyleStringWriting) {
  attr.SetFontName(u"Arial");
  attr.SetFontSize(12);
  attr.IncludeStyle(afsBold);
  attr.SetColor(clRed);
  EXPECT_EQ(attr.AGetZqSS(false, true), "cF:'Arial';cS:1200;cSM:1;cSO:1;cC:clRed;");
  EXPECT_EQ(attr.AGetZqSS(false, false),
            "CharFont:'Arial';CharFontSize:1200;CharStyleMask:1;CharStyleON:1;CharColor:clRed;");
  // Font and colour numbers depend on what props already holds, so the expected text is built from
  // the record. In this form each code appears as P and its number, with the raw value behind it.
  const std::string fontNr = std::to_string(Raw(ZqAT_CharFont));
  const std::string colorNr = std::to_string(Raw(ZqAT_CharColor));
  EXPECT_EQ(attr.AGetZqSS(true, true), "P1:" + fontNr + ";P3:1200;P6:1;P7:1;P8:" + colorNr + ";");
  attr.SetCharStyleSheet(3);
  attr.SetUnderlineColor(kOrange);
  // Red has a name and is written with it; this orange has none and is written as eight hex digits
  // in the platform's byte order, which the colour reader accepts again.
  EXPECT_EQ(attr.AGetZqSS(false, true),
            "cF:'Arial';cS:1200;cSM:1;cSO:1;cC:clRed;cUC:$000080FF;cSTY:3;");
  EXPECT_EQ(attr.AGetZqSSNoCharSheets(true),
            "cF:'Arial';cS:1200;cSM:1;cSO:1;cC:clRed;cUC:$000080FF;");

  // Non-Latin font names survive the round trip.
  TZqStoredCharAttrInterface copy(&props);
  attr.SetFontName(u"\u5B8B\u4F53");
  copy.ASetZqSS(attr.AGetZqSS(false, true), false, true);
  EXPECT_TRUE(copy.Contains(attr.CA()) && copy.ContainedIn(attr.CA()));
  UnicodeString name;
  copy.GetFontName(name);
  EXPECT_EQ(name, u"\u5B8B\u4F53");
  copy.Clear();
  copy.ASetZqSS(attr.AGetZqSS(true, false), false, false);
  EXPECT_TRUE(copy.Contains(attr.CA()) && copy.ContainedIn(attr.CA()));
}

TEST_F(CharAttrInterface, StyleStringReading) {
  // Every name the reader knows stands for one code only.
  for (int32_t code = 1; code <= 127; ++code) {
    // The lookup has to lead back to the code it started from, so two codes sharing a name or an
    // abbreviation would fail here for one of them.
    EXPECT_EQ(ZqCodeFromName(ZqCodeNameRec(code)->name), code);
    EXPECT_EQ(ZqCodeFromAbbreviation(ZqCodeNameRec(code)->abr), code);
  }
  const int32_t redNr = props.AddColor(clRed);
  // Quotes change how a value is read: 'abc' in quotes falls back to 1100, while the unquoted 12x
  // is skipped. A mask without an on-value defines its elements as off.
  const struct {
    const char* text;
    bool abbreviated;
    int32_t code;
    int32_t value;  // -1: not set
  } cases[] = {
      {"cSO:3;", true, ZqAT_CharStyleMask, 3},  // a bare on-value defines its bits
      {"cSO:3;", true, ZqAT_CharStyleON, 3},
      {"cSM:3; cSO:1;", true, ZqAT_CharStyleON, 1},
      {"cSM:3;", true, ZqAT_CharStyleON, 0},
      {"cS:'abc';", false, ZqAT_CharFontSize, 1100},  // the default size
      {"cS:'1400'", true, ZqAT_CharFontSize, 1400},
      {" CHARFONTSIZE:  900; ", false, ZqAT_CharFontSize, 900},
      {"CS:900;", true, ZqAT_CharFontSize, -1},  // abbreviations are exact
      {"P3:1300;", false, ZqAT_CharFontSize, 1300},
      {"P3:0;", false, ZqAT_CharFontSize, -1},  // a value of 0 is ignored
      {"P3x:1300;", false, ZqAT_CharFontSize, -1},
      {"cS:12x;", true, ZqAT_CharFontSize, -1},
      {"cBC:'red';", true, ZqAT_CharBGColor, redNr},
      {"cC:red;", true, ZqAT_CharColor, redNr},
      {"cF:red;", true, ZqAT_CharFont, redNr},        // read as a colour text
      {"cUC:'red';", true, ZqAT_UnderlineColor, -1},  // quoted: four names only
      {"cLVL:-3;cW:50", true, ZqAT_CharWidth, 50},
      {"IndentLeft:720;cW:50;", true, ZqAT_CharWidth, 50},
      {"cW:50;", false, ZqAT_CharWidth, -1},
      {"nothing here", true, ZqAT_CharWidth, -1},
  };
  for (const auto& c : cases) {
    TZqStoredCharAttrInterface target(&props);
    // Set in advance so that each row also shows that reading without merging empties the record,
    // even when the text holds nothing usable.
    target.SetCharLevel(9);
    target.ASetZqSS(c.text, false, c.abbreviated);
    int32_t value = -1;
    target.ReadValue(c.code, value);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_FALSE(target.HasAttr(ZqAT_CharLevel)) << c.text;  // cleared first
  }

  // Merging: style bits are merged once at the end, other codes written.
  attr.IncludeStyle(afsBold);
  attr.SetFontSize(10);
  // An on-value of 0 without a mask defines no bits, so bold stays on. Below, the 4 defines its
  // own bit and joins the 3 to make 7, and mask 1 with on-value 0 then clears only bit 0, leaving
  // 6.
  attr.ASetZqSS(u"cSO:0;", true, true);
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 1);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 1);
  attr.ASetZqSS(u"cSM:2;cSO:2;cS:1200;", true, true);
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 3);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 3);
  EXPECT_EQ(Raw(ZqAT_CharFontSize), 1200);
  attr.ASetZqSS(u"cSO:4;", true, true);
  EXPECT_EQ(Raw(ZqAT_CharStyleMask), 7);
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 7);
  attr.ASetZqSS(u"cSM:1;cSO:0;", true, true);  // mask read, on-value none: bold off
  EXPECT_EQ(Raw(ZqAT_CharStyleON), 6);

  // A symbol charset read with its font stays.
  attr.ASetZqSS("cCS:2;cF:'Wingdings';", false, true);
  EXPECT_EQ(Raw(ZqAT_CharCharset), 2);
  EXPECT_EQ(props.GetFontName(Raw(ZqAT_CharFont)), u"Wingdings");
}

}  // namespace
