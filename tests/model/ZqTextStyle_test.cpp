/*
 * Exercises a text style store that maps attribute codes from 1 to 255 to 24-bit values, where an
 * absent code differs from one stored as 0. A style, a colour, a font or a string is kept as a
 * number that has meaning only with the shared properties object the store was built on. Reads can
 * widen from the store's own cells to a source template, to parents named by a callback, or along
 * a chain of base styles, and the tests pin which read takes which route and how circular links
 * end. Later tests cover bulk edits, copying between two properties objects, numbering levels,
 * indents and the ownership of background images.
 */
#include "source/model/ZqTextStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"

namespace {

// Colours carry red in the lowest byte, so the web notation "#FF8000" used further down equals
// kOrange, 0x0080FF.
constexpr TColor kPaletteRed = 0x0000FF;
constexpr TColor kOrange = 0x0080FF;

std::string MessageOf(const Exception& e) { return e.what(); }

// The store keeps a pointer to props, so props must be declared first: members are destroyed in
// reverse order, and the store goes away while its properties still exist. The framework builds a
// new fixture for each test, so styles, colours and fonts added by one test do not shift the
// numbers in another.
class TextStyle : public ::testing::Test {
protected:
  TZqRTFProps props;
  TZqTextStyle store{&props};

  TZqTextStyle* AddStyle(const char16_t* name) {
    return props.ParStyles()->AddStyle(name, ZqStyleUsedByAll);
  }
  int32_t StyleNr(const char16_t* name) { return props.ParStyles()->GetID(name); }
};

// ASet returns the value that was replaced, and 0 for a new code, so a return of 0 does not tell
// whether the code existed. AGetDef with an unlikely default, or AHasAttrib, makes that
// distinction.
TEST_F(TextStyle, SetGetDeleteReturnValues) {
  EXPECT_EQ(store.ASet(ZqAT_CharColor, 0), 0);  // new code
  EXPECT_EQ(store.ASet(ZqAT_CharColor, 0), 0);  // same value
  EXPECT_EQ(store.ASet(ZqAT_CharColor, 5), 0);  // previous value 0
  EXPECT_EQ(store.ASet(ZqAT_CharColor, 7), 5);
  EXPECT_EQ(store.ASet(ZqAT_IndentLeft, -1), 0);
  EXPECT_EQ(store.ASet(ZqAT_IndentLeft, 3), 16777215);  // previous 24 bits, not sign-extended
  EXPECT_EQ(store._AGetZqAT_Count(), 2);
  int32_t code = 0, value = 0;
  // Positions count from 0 in order of insertion. With two cells, position 1 is the code set
  // second, and position 2 is already past the end and is refused.
  ASSERT_TRUE(store._AGetZqAT_GetValue(1, code, value));
  EXPECT_EQ(code, ZqAT_IndentLeft);
  EXPECT_FALSE(store._AGetZqAT_GetValue(2, code, value));

  store.ADel(ZqAT_CharColor);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_CharColor));
  EXPECT_EQ(store.AGetDef(ZqAT_CharColor, -3), -3);
  EXPECT_EQ(store._AGetZqAT_Count(), 1);
  store.ADel(ZqAT_CharColor);  // absent: nothing
  EXPECT_EQ(store._AGetZqAT_Count(), 1);

  // Codes outside 1..255 are never stored.
  EXPECT_EQ(store.ASet(0, 1), 0);
  EXPECT_EQ(store.ASet(256, 1), 0);
  EXPECT_FALSE(store.AGet(256, value));
  EXPECT_EQ(store._AGetZqAT_Count(), 1);

  // Codes beyond the table are held like any other.
  store.ASet(ZqAT_CellSpan, 3);
  EXPECT_EQ(store.AGetDef(ZqAT_CellSpan, 0), 3);
}

// Values keep their low 24 bits, and AGet extends the sign from bit 23, so the range that survives
// is -8388608 to 8388607. One above the top, 8388608 or 0x800000, comes back as -8388608, and
// 16777221 loses its 25th bit and reads as 5.
TEST_F(TextStyle, TwentyFourBitValuesSignExtend) {
  struct Case {
    int32_t stored;
    int32_t read;
  } cases[] = {{8388607, 8388607}, {-8388607, -8388607}, {-8388608, -8388608},
               {-1, -1},           {8388608, -8388608},  {16777216 + 5, 5}};
  for (const Case& c : cases) {
    store.ASet(ZqAT_SpaceBetween, c.stored);
    int32_t value = 0;
    ASSERT_TRUE(store.AGet(ZqAT_SpaceBetween, value));
    EXPECT_EQ(value, c.read) << c.stored;
  }
}

TEST_F(TextStyle, CellsKeepInsertionOrderAndStoresGrowBeyondInlineCells) {
  for (int32_t code = 40; code > 20; --code) store.ASet(code, code * 10);
  // Overwriting leaves a cell in its place: code 30 was the eleventh one stored and is still found
  // at position 10, now with a negative value.
  store.ASet(30, -300);
  for (int32_t i = 0; i < 20; ++i) {
    int32_t code, value;
    ASSERT_TRUE(store._AGetZqAT_GetValue(i, code, value));
    EXPECT_EQ(code, 40 - i);
    EXPECT_EQ(value, code == 30 ? -300 : code * 10);
  }
  // Removes the ten odd codes from 21 to 39 out of the middle of the list; the ten even ones must
  // survive with their values, such as 22 with 220.
  for (int32_t code = 21; code <= 40; code += 2) store.ADel(code);
  EXPECT_EQ(store._AGetZqAT_Count(), 10);
  EXPECT_EQ(store.AGetDef(22, 0), 220);
  store.AClear();
  EXPECT_EQ(store._AGetZqAT_Count(), 0);
}

// A store with a source template passes writes and reads on to it, except for eight codes that it
// keeps in its own cells. Over all 255 codes this leaves 8 in the store and 247 in the template,
// while reading through the store finds every one of them.
TEST_F(TextStyle, TemplateRedirectionSparesEightCodes) {
  TZqTextStyle tmpl(&props);
  store.SetSourceTemplate(&tmpl);
  const std::set<int32_t> own = {59, 92, 93, 94, 126, 150, 168, 169};
  for (int32_t code = 1; code <= 255; ++code) {
    store.ASet(code, code);
    const bool redirected = own.count(code) == 0;
    int32_t value = 0;
    EXPECT_EQ(tmpl.AGet(code, value), redirected) << code;
    EXPECT_EQ(store.AGet(code, value), true) << code;
    EXPECT_EQ(value, code);
  }
  EXPECT_EQ(store._AGetZqAT_Count(), 8);
  EXPECT_EQ(tmpl._AGetZqAT_Count(), 247);

  // With the template ignored, every code stays with the store.
  store.AIgnoreTemplateProp();
  store.ASet(ZqAT_IndentLeft, 720);
  EXPECT_EQ(store.AGetDef(ZqAT_IndentLeft, 0), 720);
  // The template still holds what the loop wrote, where each code was stored with its own number
  // as value, so 720 went to the store alone.
  EXPECT_EQ(tmpl.AGetDef(ZqAT_IndentLeft, 0), ZqAT_IndentLeft);
}

// A template that leads back to its starting store cannot be resolved, so access raises an
// exception instead of recursing without end. In the self-reference case the error also drops the
// link, which makes the store usable again.
TEST_F(TextStyle, TemplateLoopsRaiseTextstructureProblem) {
  store.SetSourceTemplate(&store);
  int32_t value;
  try {
    store.AGet(ZqAT_IndentLeft, value);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(MessageOf(e), "Textstructure problem");
  }
  EXPECT_EQ(store.SourceTemplate(), nullptr);
  EXPECT_FALSE(store.AGet(ZqAT_IndentLeft, value));  // reads its own cells again

  TZqTextStyle other(&props);
  store.SetSourceTemplate(&other);
  other.SetSourceTemplate(&store);
  EXPECT_THROW(store.ASet(ZqAT_IndentLeft, 1), Exception);
  // Both links are set afresh after the exception, so the outcome does not depend on which of them
  // the error dropped. With the circle open, the write lands in the other store.
  other.SetSourceTemplate(nullptr);
  store.SetSourceTemplate(&other);
  EXPECT_EQ(store.ASet(ZqAT_IndentLeft, 1), 0);
  EXPECT_EQ(other.AGetDef(ZqAT_IndentLeft, 0), 1);
}

// When the callback supplies a parent, AGet prefers the parent's value to the store's own: 2 wins
// over 1. The search continues through the parent's own callback, which is how the 9 of the
// grandparent is reached, and a code absent along the whole route yields false.
TEST_F(TextStyle, ParentCallbackOverridesOwnValues) {
  TZqTextStyle parent(&props), grandParent(&props);
  store.ASet(ZqAT_BorderFlags, 1);
  parent.ASet(ZqAT_BorderFlags, 2);
  grandParent.ASet(ZqAT_IndentLeft, 9);
  store.OnTextStyleGetParent = [&](TZqTextStyle*, int32_t, TZqTextStyle*& p) { p = &parent; };
  parent.OnTextStyleGetParent = [&](TZqTextStyle*, int32_t, TZqTextStyle*& p) { p = &grandParent; };
  int32_t value = 0;
  ASSERT_TRUE(store.AGet(ZqAT_BorderFlags, value));
  EXPECT_EQ(value, 2);
  ASSERT_TRUE(store.AGet(ZqAT_IndentLeft, value));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(store.AGetDef(ZqAT_BorderFlags, 0), 1);  // own cell only
  EXPECT_FALSE(store.AGet(ZqAT_IndentRight, value));

  // Callbacks that lead around in a circle end the walk.
  grandParent.OnTextStyleGetParent = [&](TZqTextStyle*, int32_t, TZqTextStyle*& p) { p = &store; };
  ASSERT_TRUE(store.AGet(ZqAT_IndentLeft, value));
  EXPECT_FALSE(store.AGet(ZqAT_IndentRight, value));
}

// Base styles form the chain store, Heading, Normal. Plain AGet does not follow it; the Inherited
// and OrStyle reads do, and the nearest definition wins.
TEST_F(TextStyle, BaseStyleChainsAndBorderFlagsFromStyle) {
  TZqTextStyle* normal = AddStyle(u"Normal");
  TZqTextStyle* heading = AddStyle(u"Heading");
  heading->SetABaseStyleName(u"Normal");
  normal->ASet(ZqAT_SpaceAfter, 120);
  store.SetABaseStyleName(u"Heading");
  EXPECT_EQ(store.BaseStyleNr(), StyleNr(u"Heading"));
  EXPECT_EQ(store.ABaseStyleName(), u"Heading");
  EXPECT_EQ(store.ABaseStyleElement()->Name(), u"Heading");

  int32_t value = 0;
  EXPECT_FALSE(store.AGet(ZqAT_SpaceAfter, value));
  EXPECT_TRUE(store.AGetInherited(ZqAT_SpaceAfter, value));
  EXPECT_EQ(value, 120);
  EXPECT_EQ(store.AGetDefOrStyle(ZqAT_SpaceAfter, 0), 120);

  // Border flags read through a base style carry the extra bit 0x400000, even when no style in the
  // chain defines them, so the default of 0 is not returned. Own flags come back unmarked, as 3
  // below, and a store without a base style returns the caller's default.
  EXPECT_EQ(store.AGetDefOrStyle(ZqAT_BorderFlags, 0), 0x400000);
  normal->ASet(ZqAT_BorderFlags, 15);
  EXPECT_EQ(store.AGetDefOrStyle(ZqAT_BorderFlags, 0), 0x400000 | 15);
  store.ASet(ZqAT_BorderFlags, 3);
  EXPECT_EQ(store.AGetDefOrStyle(ZqAT_BorderFlags, 0), 3);
  TZqTextStyle loose(&props);
  EXPECT_EQ(loose.AGetDefOrStyle(ZqAT_BorderFlags, 7), 7);

  heading->ASet(ZqAT_ShadingType, 2);
  normal->ASet(ZqAT_ShadingType, 4);
  store.ASet(ZqAT_ShadingType, 1);
  // The flags are combined with OR: 1 from the store and 2 from Heading give 3. The 4 in Normal,
  // one step further, is left out.
  EXPECT_TRUE(store.AGetAllInheritedFlags(ZqAT_ShadingType, value));
  EXPECT_EQ(value, 3);  // own and the direct base style only

  normal->ASetFlag(ZqAT_CELLFlags, 4, tsTRUE);
  // The three states keep "not defined here" apart from "defined as off". Normal's true is visible
  // only to the inheriting read, and Heading's explicit false then hides it because Heading is
  // nearer.
  EXPECT_EQ(store.AGetFlag(ZqAT_CELLFlags, 4), tsIgnore);
  EXPECT_EQ(store.AGetFlagInherited(ZqAT_CELLFlags, 4), tsTRUE);
  heading->ASetFlag(ZqAT_CELLFlags, 4, tsFALSE);
  EXPECT_EQ(store.AGetFlagInherited(ZqAT_CELLFlags, 4), tsFALSE);

  normal->ASet(ZqAT_ParKeepN, 1);
  EXPECT_TRUE(store.AGetParKeep(true));
  EXPECT_FALSE(store.AGetParKeep(false));

  // A store that names itself loses the link.
  normal->ASetBaseStyle(StyleNr(u"Normal"));
  EXPECT_EQ(normal->ABaseStyle(), nullptr);
  EXPECT_EQ(normal->BaseStyleNr(), 0);
}

// The limit counts steps to base styles. From the store, chain[0] is step 1, chain[9] is step 10
// and still read, and chain[10] is step 11 and missed. AGetDefOrStyle has no such cut at ten and
// finds the 11.
TEST_F(TextStyle, InheritingReadsStopAfterTenStores) {
  std::vector<TZqTextStyle*> chain;
  for (int i = 0; i < 12; ++i) {
    chain.push_back(AddStyle((u"S" + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str()));
    // A link is stored as the number of a style in the collection, so the next style has to be
    // added before its predecessor can point to it.
    if (i > 0) chain[i - 1]->ASetBaseStyle(props.ParStyles()->GetID(chain[i]));
  }
  store.ASetBaseStyle(props.ParStyles()->GetID(chain[0]));
  chain[9]->ASet(ZqAT_IndentRight, 10);
  chain[10]->ASet(ZqAT_IndentFirst, 11);
  EXPECT_EQ(store.AGetDefInherited(ZqAT_IndentRight, -1), 10);
  EXPECT_EQ(store.AGetDefInherited(ZqAT_IndentFirst, -1), -1);
  EXPECT_EQ(store.AGetDefOrStyle(ZqAT_IndentFirst, -1), 11);  // the whole chain
  int32_t value = 0, depth = 3;
  // The depth argument is a budget passed by reference and used up by the walk. Three steps end at
  // chain[2] with nothing found and 0 left; ten steps just reach chain[9], also with 0 left.
  EXPECT_FALSE(store.AGetInheritedSave(ZqAT_IndentRight, value, depth));
  EXPECT_EQ(depth, 0);
  depth = 10;
  EXPECT_TRUE(store.AGetInheritedSave(ZqAT_IndentRight, value, depth));
  EXPECT_EQ(depth, 0);
}

// A and B name each other and the store hangs on A, so a walk along base styles has no natural
// end. Each kind of read must still return its usual result for a code that is not there,
// including the style mark on border flags.
TEST_F(TextStyle, BaseStyleCyclesFromInputEndEveryWalk) {
  TZqTextStyle* a = AddStyle(u"A");
  TZqTextStyle* b = AddStyle(u"B");
  // Links set without the integrity check, as a damaged file could.
  a->ASetBaseStyle(StyleNr(u"B"));
  b->ASetBaseStyle(StyleNr(u"A"));
  store.ASetBaseStyle(StyleNr(u"A"));
  int32_t value = 0;
  EXPECT_FALSE(store.AGetInherited(ZqAT_IndentLeft, value));
  EXPECT_EQ(store.AGetDefOrStyle(ZqAT_IndentLeft, -5), -5);
  EXPECT_EQ(store.AGetDefOrStyle(ZqAT_BorderFlags, 0), 0x400000);
  EXPECT_EQ(store.AGetFlagInherited(ZqAT_CELLFlags, 1), tsIgnore);
  TZqCharAttr record;
  EXPECT_FALSE(store.AGetCharProps(record, true, true));
  // The integrity check refuses links that close a circle.
  EXPECT_EQ(props.ParStyles()->CheckStyleIntegrity(&store, StyleNr(u"A")),
            zqStyleCircularReference);
  // Setting by name goes through the check, unlike ASetBaseStyle. The refusal does not keep the
  // earlier link to A: the number ends as 0.
  b->SetABaseStyleName(u"A");
  EXPECT_EQ(b->BaseStyleNr(), 0);
}

// A cell holds a palette number, not the colour itself. Black is stored as 15 and white as 12, and
// the first colour not yet in the table receives 16; the same orange given as text finds 16 again
// instead of adding an entry. clNone, or text that is no colour, removes the cell.
TEST_F(TextStyle, ColoursAreStoredAsPaletteNumbers) {
  store.ASetColor(ZqAT_CharColor, 0);
  EXPECT_EQ(store.AGetDef(ZqAT_CharColor, -1), 15);
  EXPECT_EQ(store.AGetColor(ZqAT_CharColor), 0);
  store.ASetColor(ZqAT_CharColor, clNone);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_CharColor));
  EXPECT_EQ(store.AGetColor(ZqAT_CharColor), clNone);
  store.ASetColor(ZqAT_CharBGColor, 0xFFFFFF);
  EXPECT_EQ(store.AGetDef(ZqAT_CharBGColor, -1), 12);
  store.ASetColor(ZqAT_UnderlineColor, kOrange);
  EXPECT_EQ(store.AGetDef(ZqAT_UnderlineColor, -1), 16);
  EXPECT_EQ(store.AGetColor(ZqAT_UnderlineColor), kOrange);
  store.ASetColorString(ZqAT_BGColor, "#FF8000");
  EXPECT_EQ(store.AGetDef(ZqAT_BGColor, -1), 16);
  store.ASetColorString(ZqAT_BGColor, "no colour");
  EXPECT_FALSE(store.AHasAttrib(ZqAT_BGColor));
  store.ASetColorString(ZqAT_CharBGColor, "");
  EXPECT_FALSE(store.AHasAttrib(ZqAT_CharBGColor));
}

TEST_F(TextStyle, FontsAndStringCodes) {
  // Font numbers start at 0, so the count taken before the new name is added is the number that
  // name will receive.
  const int32_t fonts = props.FontMaxAnz();
  store.ASetFontName(u"Courier New");
  EXPECT_EQ(store.AGetDef(ZqAT_CharFont, -1), fonts);
  EXPECT_EQ(store.AGetFontName(), u"Courier New");
  store.ASetFontName(u"");
  EXPECT_FALSE(store.AHasAttrib(ZqAT_CharFont));
  EXPECT_EQ(store.AGetFontName(), u"");

  store.ASetStringProp(ZqAT_NumberTEXTB, u"Chapter ");
  std::u16string text;
  ASSERT_TRUE(store.AGetStringProp(ZqAT_NumberTEXTB, text));
  EXPECT_EQ(text, u"Chapter ");
  EXPECT_EQ(store.AGetDefStringProp(ZqAT_NumberTEXTA, u"-"), u"-");
  store.ASetStringProp(ZqAT_NextStyleName, u"Body");  // beyond the table: accepted
  EXPECT_EQ(store.AGetDefStringProp(ZqAT_NextStyleName, u""), u"Body");
  // Strings are looked up without regard to case: "BODY" yields the number already given to
  // "Body", and that number is what the cell holds.
  EXPECT_EQ(store.AGetDef(ZqAT_NextStyleName, 0), props.AStringToNumber(u"BODY"));
  try {
    // Codes that do not hold text are refused for writing and reading alike, so a string number
    // cannot end up in a numeric attribute. The refused write leaves no cell behind, as checked
    // below.
    store.ASetStringProp(ZqAT_IndentLeft, u"x");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(MessageOf(e), "17 is is not a string property number!");
  }
  EXPECT_THROW(store.AGetStringProp(ZqAT_CharColor, text), Exception);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_IndentLeft));

  store.SetZqATName(u"intro");
  EXPECT_EQ(store.ZqATName(), u"intro");
  store.SetZqATName(u"");
  EXPECT_FALSE(store.AHasAttrib(ZqAT_PAR_NAME));
  store.SetZqATCaption(u"Caption");
  EXPECT_EQ(store.ZqATCaption(), u"Caption");

  // Without a properties object there is no string table: conversion gives 0 one way and an empty
  // string the other, with no exception.
  TZqTextStyle loose(nullptr);
  EXPECT_EQ(loose.AStringToNumber(u"x"), 0);
  EXPECT_EQ(loose.ANumberToString(1), u"");
}

// The return value tells whether the parameter exists, not whether it is a number. "wide"
// therefore returns true and stores 0, while a missing height returns false and stores nothing.
// Parameter names match in either case, and quotes around the 3 are stripped.
TEST_F(TextStyle, HTMLTagParameters) {
  TZqCustomHTMLTag tag(u"TD", zqXMLOpeningTag);
  tag.AddParam(u"ColSpan", u"\"3\"");
  tag.AddParam(u"width", u"wide");
  EXPECT_TRUE(store.ASetFromHTMLTag(ZqAT_CellSpan, &tag, u"colspan"));
  EXPECT_EQ(store.AGetDef(ZqAT_CellSpan, 0), 3);
  EXPECT_TRUE(store.ASetFromHTMLTag(ZqAT_BoxWidth, &tag, u"WIDTH"));
  EXPECT_EQ(store.AGetDef(ZqAT_BoxWidth, -1), 0);
  EXPECT_FALSE(store.ASetFromHTMLTag(ZqAT_BoxHeight, &tag, u"height"));
  EXPECT_FALSE(store.AHasAttrib(ZqAT_BoxHeight));
}

// Two codes work together: the mask says which style bits are decided, and the ON code says which
// of those are set. Deleting a style keeps its mask bit with the ON bit cleared, which reads as
// false; tsIgnore takes the bit out of the mask, which reads as undefined.
TEST_F(TextStyle, CharacterStyleBits) {
  const int32_t bold = ZqStyleBit(afsBold), italic = ZqStyleBit(afsItalic);
  store.ASetAddCharStyle(bold | italic);
  EXPECT_EQ(store.AGetCharStyle(bold), tsTRUE);
  store.ASetDelCharStyle(italic);
  EXPECT_EQ(store.AGetCharStyle(italic), tsFALSE);
  // Asking for several bits gives true only if all are on; here bold is on and italic is decided
  // as off.
  EXPECT_EQ(store.AGetCharStyle(bold | italic), tsFALSE);
  EXPECT_EQ(store.AGetCharStyle(ZqStyleBit(afsUnderline)), tsIgnore);
  store.ASetCharStyle(tsIgnore, italic);
  EXPECT_EQ(store.AGetCharStyle(italic), tsIgnore);
  EXPECT_EQ(store.AGetDef(ZqAT_CharStyleMask, 0), bold);

  int32_t on = 0, mask = ZqStyleBit(afsUnderline);
  // The caller's mask is extended, not replaced: underline comes in, bold is added from the store,
  // and both are in the result.
  EXPECT_TRUE(store.AGetStylesEx(on, mask));
  EXPECT_EQ(on, bold);
  EXPECT_EQ(mask, bold | ZqStyleBit(afsUnderline));
  TZqTextStyle none(&props);
  EXPECT_FALSE(none.AGetStylesEx(on, mask));
}

TEST_F(TextStyle, CharAttrIndexRoundTrip) {
  TZqTextStyle* base = AddStyle(u"Base");
  base->ASetAddCharStyle(ZqStyleBit(afsBold));
  TZqTextStyle* derived = AddStyle(u"Derived");
  derived->SetABaseStyleName(u"Base");
  derived->ASet(ZqAT_CharStyleMask, ZqStyleBit(afsBold));  // marks bold off, no code 7
  TZqCharAttr record;
  EXPECT_TRUE(derived->AGetCharProps(record, true, true));
  // Codes start at 1 and the record array at 0, hence the minus one. The derived style has a mask
  // but no ON cell, so the ON bits come from the base style and bold still appears in the record.
  EXPECT_EQ(record.Values[ZqAT_CharStyleON - 1] & ZqStyleBit(afsBold), ZqStyleBit(afsBold));

  store.ASet(ZqAT_CharFontSize, 1100);
  store.ASet(ZqAT_CharLevel, -1);
  store.ASet(ZqAT_IndentLeft, 720);
  // Equal character attributes share one record, so asking twice gives the same index. Records
  // count from 1, because 0 stands for no character attributes: it is what an empty store returns,
  // and setting it clears the cells.
  const uint32_t index = store.CharAttrIndex();
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(store.CharAttrIndex(), index);

  TZqTextStyle other(&props);
  other.ASet(ZqAT_CharColor, 3);
  // Setting an index replaces the character attributes instead of adding to them, so the colour
  // set before is gone.
  other.SetCharAttrIndex(index);
  EXPECT_FALSE(other.AHasAttrib(ZqAT_CharColor));
  EXPECT_EQ(other.AGetDef(ZqAT_CharFontSize, 0), 1100);
  EXPECT_EQ(other.AGetDef(ZqAT_CharLevel, 0), 65535);  // record values are 16-bit, unsigned here
  other.SetCharAttrIndex(0);
  EXPECT_EQ(other._AGetZqAT_Count(), 0);
  TZqTextStyle empty(&props);
  EXPECT_EQ(empty.CharAttrIndex(), 0u);
}

TEST_F(TextStyle, BulkOperations) {
  TZqTextStyle source(&props);
  source.ASet(ZqAT_IndentLeft, 1);
  source.ASet(ZqAT_CharFontSize, 2);
  source.ASet(ZqAT_CharStyleMask, 0b011);
  source.ASet(ZqAT_CharStyleON, 0b011);
  source.ASet(ZqAT_BorderFlags, 15);

  // The range is given in codes: 0 to 16 takes the font size and the two style cells, and leaves
  // out IndentLeft, which is 17, and the border flags.
  store.ACopy(&source, 0, 16);
  EXPECT_EQ(store._AGetZqAT_Count(), 3);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_IndentLeft));

  // Merging without overwrite keeps own values and merges the style bits.
  store.AClear();
  store.ASet(ZqAT_IndentLeft, 100);
  store.ASet(ZqAT_CharStyleMask, 0b110);
  store.ASet(ZqAT_CharStyleON, 0b100);
  // Bits already decided in the store win. Its mask 110 with ON 100 has bit 1 decided as off, so
  // the source contributes bit 0 alone: the mask becomes 111 and ON becomes 101.
  store.AMerge(&source, false);
  EXPECT_EQ(store.AGetDef(ZqAT_IndentLeft, 0), 100);
  EXPECT_EQ(store.AGetDef(ZqAT_CharStyleMask, 0), 0b111);
  EXPECT_EQ(store.AGetDef(ZqAT_CharStyleON, 0), 0b101);
  EXPECT_EQ(store.AGetDef(ZqAT_BorderFlags, 0), 15);
  store.AMerge(&source, true, 17, 17);
  EXPECT_EQ(store.AGetDef(ZqAT_IndentLeft, 0), 1);

  TZqTextStyle fresh(&props);
  fresh.AMerge(&source, false);  // an empty store takes everything
  EXPECT_TRUE(fresh.AIsEqual(&source));
  EXPECT_TRUE(source.AIsEqual(&fresh));
  EXPECT_FALSE(fresh.AIsEqual(nullptr));

  // Goes by code and ignores values: the store's style mask is 111 and the one here 011, yet the
  // cell is removed.
  fresh.ADelAllDefinedIn(&store);
  EXPECT_EQ(fresh._AGetZqAT_Count(), 0);

  // Together the two deletions split the cells by comparison with the source. Equal ones go first,
  // such as the border flags of 15 on both sides; the style mask and ON cells, changed by the
  // merge, remain until the second call.
  store.ADeleteEqualSettings(&source);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_BorderFlags));
  EXPECT_TRUE(store.AHasAttrib(ZqAT_CharStyleMask));
  store.ADeleteDifferentSettings(&source);
  EXPECT_EQ(store._AGetZqAT_Count(), 0);

  // An upper limit of -1 leaves the range open. From code 17 on, the source defines the indent and
  // the border flags, and both are created here with 0.
  store.ASetUndefinedParSettingsToNull(&source, 17, -1);
  EXPECT_EQ(store._AGetZqAT_Count(), 2);
  EXPECT_EQ(store.AGetDef(ZqAT_BorderFlags, -1), 0);

  store.ASet(ZqAT_CharFont, 0);
  store.ASet(ZqAT_BorderColorL, 3);
  store.ADelAttr(false, true, true);
  EXPECT_EQ(store._AGetZqAT_Count(), 1);
  EXPECT_TRUE(store.AHasAttrib(ZqAT_IndentLeft));

  // The third argument is a lower bound: 0 minus 50 would be -50, so 10 is stored.
  store.AInc(ZqAT_IndentLeft, -50, 10);
  EXPECT_EQ(store.AGetDef(ZqAT_IndentLeft, 0), 10);
  store.ASetNeutral(ZqAT_IndentLeft, 0);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_IndentLeft));
  // Adding bits to an absent code starts from 0. 5 is binary 101, and taking out bit 1 leaves 4.
  store.ASetAdd(ZqAT_CELLFlags, 5);
  store.ASetDel(ZqAT_CELLFlags, 1);
  EXPECT_EQ(store.AGetDef(ZqAT_CELLFlags, 0), 4);

  store.ASet(ZqAT_CharColor, 2);
  store.ASet(ZqAT_IndentRight, 2);
  store.ClearCharAttributes(false);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_CharColor));
  store.ClearCharAttributes(true);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_IndentRight));
  EXPECT_TRUE(store.AHasAttrib(ZqAT_CELLFlags));
}

TEST_F(TextStyle, SetStyleClearsWhatTheStyleDefines) {
  TZqTextStyle* quote = AddStyle(u"Quote");
  quote->ASet(ZqAT_TextLanguage, 1031);
  quote->ASet(ZqAT_CharStyleSheet, 2);
  quote->ASet(ZqAT_IndentLeft, 720);
  store.ASet(ZqAT_TextLanguage, 1033);
  store.ASet(ZqAT_CharStyleSheet, 3);
  store.ASet(ZqAT_IndentLeft, 360);
  store.ASet(ZqAT_CharFontSize, 1200);
  // The two switches choose paragraph codes and character codes for clearing. A cell is removed
  // only if the new style defines the same code, so its value can then come from the style; the
  // font size stays because Quote does not set one.
  store.SetStyle(u"Quote", false, true);
  EXPECT_EQ(store.BaseStyleNr(), StyleNr(u"Quote"));
  EXPECT_FALSE(store.AHasAttrib(ZqAT_TextLanguage));
  EXPECT_TRUE(store.AHasAttrib(ZqAT_CharStyleSheet));  // 16 counts as a paragraph code here
  EXPECT_TRUE(store.AHasAttrib(ZqAT_IndentLeft));
  EXPECT_TRUE(store.AHasAttrib(ZqAT_CharFontSize));
  store.SetStyle(StyleNr(u"Quote"), true, false);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_IndentLeft));
  store.SetStyle(u"missing", true, true);
  EXPECT_EQ(store.BaseStyleNr(), 0);
}

TEST_F(TextStyle, NamesAndCopies) {
  store.SetName(u"Quote=italic");
  EXPECT_EQ(store.NameFirstPart(), u"Quote");
  TZqTextStyleProps locked;
  locked.Include(zqstyDontChangeName);
  locked.Include(zqstyDontFree);
  store.SetStyleProps(locked);
  try {
    store.SetName(u"Other");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(MessageOf(e), "Name cannot be modified");
  }
  store.ASet(ZqAT_IndentLeft, 720);
  store.TabstopAdd(4320, tkRight, tkDots, 3);
  store.ASetBaseStyle(7);
  // The copy takes cells, tabs and the name lock, but not the name, the base style or
  // zqstyDontFree. AIsEqual still holds, so it does not compare names or base styles.
  std::unique_ptr<TZqTextStyle> copy = store.CreateStyleCopy();
  EXPECT_TRUE(copy->AIsEqual(&store));
  EXPECT_EQ(copy->TabstopCount(), 1);
  EXPECT_EQ(copy->Name(), u"");
  EXPECT_EQ(copy->BaseStyleNr(), 0);
  EXPECT_TRUE(copy->StyleProps().Contains(zqstyDontChangeName));
  EXPECT_FALSE(copy->StyleProps().Contains(zqstyDontFree));

  // Assign within one set of properties copies the cells as they are.
  TZqTextStyle target(&props);
  target.ASet(ZqAT_CharColor, 4);
  target.Assign(&store);
  EXPECT_TRUE(target.AIsEqual(&store));
  EXPECT_EQ(target.TabstopCount(), 1);
  TParOneParStates protect;
  protect.Include(zqstystateProtectTabs);
  TZqTextStyle guarded(&props);
  // With this state set, neither Assign nor Clear changes the number of tabs, although Clear
  // empties the cells.
  guarded.SetState(protect);
  guarded.TabstopAdd(100, tkLeft, tkNoFill, 0);
  guarded.Assign(&store);
  guarded.Clear();
  EXPECT_EQ(guarded.TabstopCount(), 1);
  EXPECT_EQ(guarded._AGetZqAT_Count(), 0);
}

// Numbers for fonts, colours, strings and styles differ between two properties objects, so Assign
// must look each value up in the source and enter it in the target. The extra entries made in the
// target first shift its numbering; a number copied unchanged would then name something else.
TEST(TextStyleAcrossProperties, AssignTranslatesByValue) {
  TZqRTFProps from, to;
  to.AddFontName(u"Times New Roman");
  to.AddColor(0x123456);
  to.AStringToNumber(u"unrelated");
  from.ParStyles()->AddStyle(u"Normal", ZqStyleUsedByAll);
  from.ParStyles()->AddStyle(u"Local", ZqStyleUsedByAll);
  to.ParStyles()->AddStyle(u"Filler", ZqStyleUsedByAll);
  to.ParStyles()->AddStyle(u"Normal", ZqStyleUsedByAll);

  TZqTextStyle source(&from);
  source.SetName(u"Quote");
  source.SetABaseStyleName(u"Normal");
  source.ASetFontName(u"Courier New");
  source.ASet(ZqAT_NumberFONT, from.AddFontName(u"Symbol"));
  source.ASetColor(ZqAT_CharColor, kOrange);
  source.ASetColor(ZqAT_CharBGColor, 0);
  source.ASet(ZqAT_NumberFONTColor, from.AddColor(kPaletteRed));
  const std::u16string longText(60, u'x');
  source.ASetStringProp(ZqAT_NumberTEXTB, longText);
  source.ASetStringProp(ZqAT_NextStyleName, u"Body");
  source.ASet(ZqAT_IndentLeft, 720);
  source.TabstopAdd(4320, tkRight, tkDots, from.AddColor(kOrange));

  TZqTextStyle target(&to);
  // Set in advance to show that Assign replaces the target's cells and does not merge into them.
  target.ASet(ZqAT_SpaceAfter, 99);
  target.Assign(&source);
  EXPECT_EQ(target.Name(), u"Quote");
  EXPECT_EQ(target.ABaseStyleName(), u"Normal");
  EXPECT_EQ(target.AGetFontName(), u"Courier New");
  EXPECT_EQ(to.GetFontName(target.AGetDef(ZqAT_NumberFONT, -1)), u"Symbol");
  EXPECT_EQ(target.AGetColor(ZqAT_CharColor), kOrange);
  EXPECT_EQ(target.AGetDef(ZqAT_CharBGColor, -1), 15);
  EXPECT_EQ(to.GetColorTable(target.AGetDef(ZqAT_NumberFONTColor, -1)), kPaletteRed);
  EXPECT_EQ(target.AGetDefStringProp(ZqAT_NumberTEXTB, u""), longText);
  EXPECT_EQ(target.AGetDefStringProp(ZqAT_NextStyleName, u""), u"Body");
  EXPECT_EQ(target.AGetDef(ZqAT_IndentLeft, 0), 720);
  EXPECT_FALSE(target.AHasAttrib(ZqAT_SpaceAfter));
  ASSERT_EQ(target.TabstopCount(), 1);
  int32_t position, colorIndex;
  TTabKind kind;
  TTabFill fill;
  target.TabstopGet(0, position, kind, fill, colorIndex);
  EXPECT_EQ(position, 4320);
  EXPECT_EQ(kind, tkRight);
  EXPECT_EQ(fill, tkDots);
  // The tab colour is also a table number, so it has to be resolved through the target's
  // properties to compare the real colour.
  EXPECT_EQ(to.GetColorTable(colorIndex), kOrange);

  // A base style the target properties lack is kept by name.
  TZqTextStyle local(&from);
  local.SetABaseStyleName(u"Local");
  TZqTextStyle other(&to);
  other.Assign(&local);
  EXPECT_EQ(other.BaseStyleNr(), 0);
  EXPECT_EQ(other.AGetDefStringProp(ZqAT_MissingBaseStyle, u""), u"Local");
}

// Styles 21 to 23 form group 1 with levels 1 to 3, and style 5 stands alone. Choosing a level on a
// store means storing the number of the group's style for that level, so level 2 gives 22.
TEST_F(TextStyle, NumberingLevel) {
  TZqRTFNumberStyleCollection* numbering = props.NumberStyles();
  numbering->ClearStyles();  // only the styles made here
  TZqRTFNumberingStyle* simple = numbering->_Add(5);
  for (int32_t level = 1; level <= 3; ++level) {
    TZqRTFNumberingStyle* s = numbering->_Add(20 + level);
    s->SetGroup(1);
    s->SetLevelInGroup(level);
  }
  EXPECT_EQ(store.NumberingLevel(), 0);
  store.SetNumberingLevel(2);
  EXPECT_EQ(store.AGetDef(ZqAT_NumberStyle, 0), 22);
  EXPECT_EQ(store.NumberingLevel(), 2);
  int32_t level = -1;
  bool skip = true;
  EXPECT_EQ(store.GetNumberStyle(level, skip), numbering->GetStyle(22)->GetTextStyle());
  EXPECT_EQ(level, 2);
  EXPECT_FALSE(skip);
  EXPECT_TRUE(store.IsNumbered());
  store.SetNumberingLevel(12);  // ignored
  EXPECT_EQ(store.NumberingLevel(), 2);

  TZqTextStyle outline(&props);
  outline.ASet(ZqAT_NumberStyle, 22);
  EXPECT_EQ(outline.NumberingLevel(), 1);  // a group style without level counts as level 1
  // Level 0 leads to the first level of the group that style 22 belongs to, which is style 21.
  EXPECT_EQ(numbering->FindNumberStyle(22, 0), numbering->GetStyle(21));

  TZqTextStyle single(&props);
  single.ASet(ZqAT_NumberStyle, 5);
  // With this flag the number style is still found, but the store does not count as numbered.
  single.ASet(ZqAT_NumberFLAGS, 0x800);
  EXPECT_EQ(single.GetNumberStyleEle(), simple);
  EXPECT_FALSE(single.IsNumbered());

  // Numbering controlled by the styles of the paragraph.
  TZqRTFDataCollectionBase document(&props);
  document.SetFormatOptionsEx(zqfNumberingControlledByStyles);
  TZqRTFDataBlock block(&document);
  TZqTextStyle* listStyle = AddStyle(u"List");
  listStyle->ASet(ZqAT_NumberMode, 1);
  listStyle->ASet(ZqAT_NumberLevel, 3);
  TZqTextStyle par(&props);
  par.SetRTFDataBlock(&block);
  par.SetABaseStyleName(u"List");
  // Starts as a real style to show that the call resets it. With numbering controlled by styles,
  // the mode and level come from the paragraph style itself, so that style is returned and no
  // element of the number collection is involved. The option is reached through the paragraph's
  // block and its document.
  TZqRTFNumberingStyle* ele = simple;
  EXPECT_EQ(par.GetNumberStyleEx(level, skip, ele), listStyle);
  EXPECT_EQ(level, 3);
  EXPECT_EQ(ele, nullptr);
  EXPECT_EQ(par.GetNumberStyleEle(), nullptr);
}

TEST_F(TextStyle, TextAreaAndIndentHelpers) {
  // The width comes from a document attached to the shared properties. With none there it is
  // MaxInt, meaning unlimited, and it returns to that once the inner document is destroyed.
  EXPECT_EQ(store.TextAreaWidth(), MaxInt);
  {
    TZqRTFDataCollectionBase document(&props);
    document.Header().SetPageWidth(12240);
    document.Header().SetLeftMargin(1440);
    document.Header().SetRightMargin(1800);
    EXPECT_EQ(store.TextAreaWidth(), 12240 - 1440 - 1800);
  }
  EXPECT_EQ(store.TextAreaWidth(), MaxInt);

  const int32_t dpi = props.XPixelsPerInch();
  int32_t first = -5, left = 0;
  // Makes room for the number, in pixels. A negative first indent is raised to 0 when there is no
  // left indent to hang into, and a left indent of 200 lets the first line hang back by 200.
  // Otherwise 360 twips are added, 24 pixels at 96 dpi, unless NumberINDENT gives another width.
  store.Frm_CalcIndent(first, left);
  EXPECT_EQ(first, 0);
  first = 0;
  left = 200;
  store.Frm_CalcIndent(first, left);
  EXPECT_EQ(first, -200);
  first = 10;
  left = 0;
  store.Frm_CalcIndent(first, left);
  EXPECT_EQ(first, 10 + MulDiv(360, dpi, 1440));
  store.ASet(ZqAT_NumberINDENT, 720);
  first = 0;
  store.Frm_CalcIndent(first, left);
  EXPECT_EQ(first, MulDiv(720, dpi, 1440));
}

// A background image is listed once by the document of the store's block
// (or by the shared properties when the document keeps objects there),
// which owns it; a store without a block refuses it. Loading a picture
// that is not there clears the background.
TEST_F(TextStyle, BackgroundImagesJoinTheDocumentOfTheirBlock) {
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  ASSERT_NE(body, nullptr);
  TParagraph* par = body->AppendNewPar(true);
  TParagraph* other = body->AppendNewPar(true);
  auto* image = new TZqObject(&doc);
  try {
    store.SetBackgroundImage(image);
    FAIL() << "a store without a block refuses the object";
  } catch (const EAssertionFailed& e) {
    // Compared as a substring because an assertion message may carry further text around it.
    EXPECT_NE(MessageOf(e).find("Cannot attach a TZqObject to an unlinked TZqTextStyle!"),
              std::string::npos);
  }
  EXPECT_EQ(store.BackgroundImage(), nullptr);

  // The refused call above did not take the object, so the same pointer can be attached here.
  // Attaching it hands it to the document, which lists it once although two paragraphs use it.
  par->SetBackgroundImage(image);
  other->SetBackgroundImage(image);
  EXPECT_EQ(par->BackgroundImage(), image);
  EXPECT_EQ(std::count(doc.ReferencedObjects().begin(), doc.ReferencedObjects().end(), image), 1);
  EXPECT_EQ(image->OwnedBy(), &doc);

  auto* shared = new TZqObject(&doc);
  // From here on, attached objects go to the shared properties, even though this one was created
  // with the document as its argument.
  doc.SetFormatOptionsEx(zqfStoreZqObjectsInRTFDataProps);
  other->SetBackgroundImage(shared);
  EXPECT_TRUE(props.VerifyWPObject(shared));
  EXPECT_EQ(shared->OwnedBy(), &props);

  EXPECT_FALSE(par->BackgroundImageLoad(nullptr, u"", u"no-such-picture.png"));
  EXPECT_EQ(par->BackgroundImage(), nullptr);
  // Unlike SetBackgroundImage, a failed load on a store without a block just returns false.
  EXPECT_FALSE(store.BackgroundImageLoad(nullptr, u"", u"no-such-picture.png"));
}

}  // namespace
