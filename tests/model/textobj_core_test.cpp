/*
 * Checks text objects first on their own and then inside paragraphs: flags as integers, names,
 * pairing, placement, the style string and copies. The integer conversions are free functions, and
 * the numbers they yield come back in the style string. An attached object sits in a slot of its
 * paragraph's object table, and a character of the paragraph refers to that slot. Pairing and
 * embedded text are found by way of that paragraph, so those tests build a document first. Within
 * a test the steps share one object or paragraph, so later expectations depend on the order of the
 * earlier calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "paragraph_test_support.h"
#include "platform/rtl/stringlist.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqTextObjTypes.h"
#include "source/model/ZqTextStyle.h"

namespace {

using paragraph_test::Document;
using paragraph_test::MessageOf;

// Adds nothing to Document; it gives these tests a suite name of their own.
class TextObj : public Document {};

TEST(TextObjIntegers, ModeKeepsExactlyItsStoredFlags) {
  struct Case {
    TZqTextObjMode flag;
    int32_t stored;
  } cases[] = {{zqobjUsedPairwise, 0x1},        {zqobjIsOpening, 0x2},
               {zqobjIsClosing, 0x4},           {zqobjRelativeToParagraph, 0x8},
               {zqobjRelativeToPage, 0x10},     {zqobjDrawAsRect, 0x20},
               {zqobjDrawAsText, 0x40},         {zqobjWithinEditable, 0x80},
               {zqobjWithinProtected, 0x100},   {zqobjPositionAtRight, 0x200},
               {zqobjPositionAtCenter, 0x400},  {zqobjCreateAutoName, 0x800},
               {zqobjPositionInMargin, 0x1000}, {zqobjLockedPos, 0x2000},
               {zqobjSizingDisabled, 0x4000},   {zqobjSizingAspectRatio, 0x8000},
               {zqobjObjectUnderText, 0x10000}, {zqobjDisableAutoSize, 0x20000},
               {zqobjUseForMailmerge, 0x40000}};
  // Collects the flags of the table, so that the whole set can be converted in one go after the
  // single ones.
  TZqTextObjModes all;
  for (const Case& c : cases) {
    EXPECT_EQ(ZqTextObjModeToInt({c.flag}), c.stored);
    EXPECT_EQ(ZqTextObjIntToMode(c.stored), TZqTextObjModes{c.flag});
    all.Include(c.flag);
  }
  // The nineteen flags take bits 0 to 18, and 2^19 - 1 is 0x7FFFF. A flag with a wrong or shared
  // bit would change this sum.
  EXPECT_EQ(ZqTextObjModeToInt(all), 0x7FFFF);
  EXPECT_EQ(ZqTextObjIntToMode(0x7FFFF), all);
  // Flags without a stored bit are dropped.
  TZqTextObjModes transient = all;
  for (TZqTextObjMode flag :
       {zqobjImageNotLoaded, zqobjReadSourceFromEmbeddedText, zqobjSizeToContents,
        zqobjPosHRelativeToPChar, zqobjIsUsed, zqobjIsSelected, zqobjUseFixedWidthAndPaintObj,
        zqobjLockEmbeddedText, zqobjPosHRelativeToLeftMargin, zqobjPosVRelativeToTopMargin}) {
    transient.Include(flag);
  }
  // Ten more flags went into the set, yet the integer is the same as before. Such flags therefore
  // do not survive storing and loading.
  EXPECT_EQ(ZqTextObjIntToMode(ZqTextObjModeToInt(transient)), all);
}

TEST(TextObjIntegers, FrameAndRenderMode) {
  TZqTextObjFrames frame{zqframeFine, zqframeShadow, zqframeCrossedOut};
  // Fine is 1 and shadow is 8, which gives 9. The crossed-out frame has no stored bit and adds
  // nothing.
  EXPECT_EQ(ZqTextObjFrameToInt(frame), 0x9);
  // Reading looks at the low four bits; the upper four of 0xFF match no frame and are ignored.
  EXPECT_EQ(ZqTextObjIntToFrame(0xFF),
            (TZqTextObjFrames{zqframeFine, zqframe1pt, zqframe2pt, zqframeShadow}));
  // At most one rotation is stored. When a set holds two, 90 or 180 degrees wins over 270: {90,
  // 270} gives 2, not 10. The bitmap flag is independent of that, so with 270 degrees it gives 1 +
  // 8 = 9.
  struct Case {
    TZqTextObjTextRenderMode mode;
    int32_t stored;
  } cases[] = {{{zqTextRotate90, zqTextRotate270}, 2},
               {{zqTextRotate180, zqTextRotate270}, 4},
               {{zqPrintAsBitmap, zqTextRotate270}, 9},
               {{}, 0}};
  for (const Case& c : cases) EXPECT_EQ(ZqTextObjRenderModeToInt(c.mode), c.stored);
  // All four bits are set, but reading also settles on a single rotation, the one by 90 degrees.
  EXPECT_EQ(ZqTextObjIntToRenderMode(0xF),
            (TZqTextObjTextRenderMode{zqPrintAsBitmap, zqTextRotate90}));
}

// A star stands for one or more characters, so "ab*" matches "abc" but not "ab", and "*" does not
// match an empty name. Case is ignored. Without a star the whole name has to match, which is why
// "Nam" fails for "Name".
TEST(TextObjNames, WildcardCompare) {
  TZqTextObj obj;
  struct Case {
    const char16_t* name;
    const char16_t* pattern;
    bool matches;
  } cases[] = {{u"x", u"*", true},       {u"", u"*", false},         {u"ab", u"ab*", false},
               {u"abc", u"AB*", true},   {u"field_1", u"*_1", true}, {u"Field1", u"f*1", true},
               {u"f1", u"f*1", false},   {u"Name", u"NAME", true},   {u"Name", u"Nam", false},
               {u"hello", u"h*x", false}};
  for (const Case& c : cases) {
    obj.SetName(c.name);
    EXPECT_EQ(obj.CompareName(c.pattern), c.matches)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
  // This setter replaces blanks and tabs before it stores the name.
  obj.SetName_Spaces(u"a b\tc");
  EXPECT_EQ(obj.Name(), u"a_b_c");
  obj.SetName(u"x y");
  // Here the replacement happens on reading. The stored name keeps its blank, as the NameIs call
  // below shows.
  EXPECT_EQ(obj.Name_Spaces(), u"x_y");
  EXPECT_TRUE(obj.NameIs(u"X Y"));
  // The check box test needs this type as well as the name, and the name may be in lower case.
  obj._SetObjType(zqobjTextObject);
  obj.SetName(u"formcheckbox");
  EXPECT_TRUE(obj.IsFORMCHECKBOX());
}

TEST(TextObjNames, ExtraPropertiesAndStyleNeedsAParagraph) {
  TZqTextObj obj;
  // Setting an empty value means removing the entry, so an object without a list does not get one
  // for it.
  obj.SetExtraProp(u"a", u"");
  EXPECT_EQ(obj.Extra(), nullptr);
  obj.SetExtraProp(u"a", u"1");
  EXPECT_EQ(obj.GetExtraProp(u"a"), u"1");
  obj.SetExtraProp(u"a", u"");
  // Removing the last entry leaves an empty list behind; MakeExtra(false) below is what drops it.
  EXPECT_EQ(obj.Extra()->Count(), 0);
  obj.MakeExtra(false);
  EXPECT_EQ(obj.GetExtraProp(u"a"), u"");
  try {
    // A style can exist only on an object with a paragraph, and this one has none.
    obj.MakeStyle(true);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(MessageOf(e), "Textobject must be attached to paragraph!");
  }
  // Setting this type also switches on the matching mode flag, though no mode was set here.
  obj._SetObjType(zqobjTextProtection);
  EXPECT_TRUE(obj.Mode().Contains(zqobjWithinProtected));
}

TEST_F(TextObj, AttachUnlinkAndReuseOfSlots) {
  TParagraph* par = AddTop(u"ab");
  TZqTextObj* first = AddObject(par, zqobjBookmark, u"1");
  TZqTextObj* second = AddObject(par, zqobjBookmark, u"2");
  // Slots count from 1, because index 0 at a character means that it has no object.
  EXPECT_EQ(first->Attach(par), 1);  // already there: its index
  EXPECT_EQ(second->Attach(par), 2);

  // Unlink hands ownership to the caller, hence the unique_ptr. The table keeps its length of 2
  // with an empty slot 1, so the index of the second object stays valid.
  std::unique_ptr<TZqTextObj> taken(first->Unlink());
  EXPECT_EQ(taken->ParentPar(), nullptr);
  EXPECT_EQ(par->ObjectTableCount(), 2);
  EXPECT_EQ(par->GetZqTextObj(1), nullptr);
  EXPECT_EQ(par->GetObjectIndex(2), 0u);
  // The placeholder left behind is marked for removal.
  EXPECT_NE(par->CharAttr[2] & ZqCharFlagDeleteMark, 0u);
  EXPECT_TRUE(par->prop.Contains(paprHasMarkedChar));

  auto third = std::make_unique<TZqTextObj>();
  EXPECT_EQ(third->Attach(par), 1);  // the free slot again
  // After Attach the paragraph owns the object, so the unique_ptr has to let go of it or it would
  // be deleted twice.
  TZqTextObj* thirdRaw = third.release();
  TParagraph* other = AddTop();
  try {
    // An object has to be unlinked before it can move to another paragraph.
    thirdRaw->Attach(other);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Text(), "Object is already owned");
  }
  try {
    taken->Attach(nullptr);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(MessageOf(e), "par=nil in TZqTextObj.Attach()");
  }
  EXPECT_GT(second->RunningNr(), taken->RunningNr());
  EXPECT_EQ(taken->ParentPosInPar(), -1);
  // The two letters are at 0 and 1 and the placeholder of the first object is still at 2, so the
  // second one stays at 3.
  EXPECT_EQ(second->ParentPosInPar(), 3);

  // The cursor forgets an object that leaves its paragraph.
  doc.Cursor()->FAssignedSelectedObject = second;
  // The unlinked object belongs to the caller, who deletes it here.
  delete second->Unlink();
  EXPECT_EQ(doc.Cursor()->FAssignedSelectedObject, nullptr);
}

TEST_F(TextObj, PairsWithAndWithoutTags) {
  // O1 O2 text C2 / next paragraph: C1, all of one type and untagged.
  TParagraph* first = AddTop();
  const TZqTextObjModes open{zqobjUsedPairwise, zqobjIsOpening};
  const TZqTextObjModes close{zqobjUsedPairwise, zqobjIsClosing};
  TZqTextObj* o1 = AddObject(first, zqobjMergeField, u"o1", open);
  TZqTextObj* o2 = AddObject(first, zqobjMergeField, u"o2", open);
  first->Insert(first->CharCount, u"in", 0);
  // A closing object of another type in the middle. It must not end a merge field, and it has no
  // opening partner itself.
  TZqTextObj* other = AddObject(first, zqobjHyperlink, u"h", close);
  TZqTextObj* c2 = AddObject(first, zqobjMergeField, u"c2", close);
  TParagraph* second = AddTop(u"x");
  TZqTextObj* c1 = AddObject(second, zqobjMergeField, u"c1", close);

  // Untagged objects pair by nesting: on the way from o1, o2 opens a second level, c2 ends that
  // level and c1 ends the first.
  EXPECT_EQ(o1->EndTag(), c1);
  EXPECT_EQ(o2->EndTag(), c2);
  EXPECT_EQ(c1->StartTag(), o1);
  EXPECT_EQ(c2->StartTag(), o2);
  int32_t index = 0;
  // Returns the paragraph of the partner and puts its position into index: c1 stands behind the
  // "x", at 1.
  EXPECT_EQ(o1->GetEndTag(nullptr, index), second);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(other->StartTag(), nullptr);
  EXPECT_TRUE(o1->IsStartTag());
  EXPECT_TRUE(c1->IsEndTag());

  EXPECT_EQ(o2->EmbeddedText(), u"in");
  // The text leaves out the objects inside the pair and joins paragraphs with a line feed. The
  // length further down counts those objects too, so it is 7 where the text has 4 characters.
  EXPECT_EQ(o1->EmbeddedText(), u"in\nx");
  EXPECT_EQ(c1->EmbeddedText(), u"in\nx");
  EXPECT_EQ(o1->EmbeddedTextLength(), 1 + 2 + 1 + 1 + 1 + 1);  // o2, "in", h, c2, break, x
  EXPECT_EQ(o1->GetContainedObject({zqobjHyperlink}), other);
  EXPECT_EQ(o2->GetContainedObject({zqobjHyperlink}), other);
  int32_t width = -1;
  int32_t length = -1;
  // Without a partner the call fails, sets the length to 0 and leaves the width as it was.
  EXPECT_FALSE(other->EmbeddedTextWidthAndLength(width, length));
  EXPECT_EQ(length, 0);
  EXPECT_EQ(width, -1);

  // A tag pairs objects whatever their nesting.
  o2->SetTag(o1->NewTag());
  // With a tag the nearest object holding the same tag is the partner, even o2, which is an
  // opening object itself.
  EXPECT_EQ(o1->EndTag(), o2);
  c1->SetTag(o1->Tag());
  // Going back from c1, o2 comes before o1, so it is found first.
  EXPECT_EQ(c1->StartTag(), o2);

  TZqSpecialCharacterAttrKinds flags;
  // The same set is passed on from object to object: an opening merge field switches automatic
  // text on, and its closing object switches it off again.
  o1->UpdateSpecialTextFlags(flags, true, true);
  EXPECT_TRUE(flags.Contains(zqAutomaticText));
  c1->UpdateSpecialTextFlags(flags, true, true);
  EXPECT_FALSE(flags.Contains(zqAutomaticText));
  // The "_TOC_" inside the name is what makes this field a table of contents.
  o1->SetName(u"x_TOC_y");
  o1->UpdateSpecialTextFlags(flags, true, true);
  EXPECT_TRUE(flags.Contains(zqTableOfContents));
}

TEST_F(TextObj, SourceFromTheEmbeddedText) {
  TParagraph* par = AddTop();
  TZqTextObj* link =
      AddObject(par, zqobjHyperlink, u"mail",
                {zqobjUsedPairwise, zqobjIsOpening, zqobjReadSourceFromEmbeddedText});
  par->Insert(par->CharCount, u"me@example.org", 0);
  AddObject(par, zqobjHyperlink, u"mail", {zqobjUsedPairwise, zqobjIsClosing});
  // Nothing was stored as source; it is built from the text between the pair, with "mailto:" put
  // in front of the address.
  EXPECT_EQ(link->Source(), u"mailto:me@example.org");
  EXPECT_TRUE(link->CompareSource(u"MAILTO:*"));
  link->SetSource(u"http://example.org");
  // A source set by hand has to clear the flag, or the embedded text would still be read in its
  // place.
  EXPECT_FALSE(link->Mode().Contains(zqobjReadSourceFromEmbeddedText));
  EXPECT_EQ(link->Source(), u"http://example.org");
}

TEST_F(TextObj, AlignmentPositionAndSize) {
  doc.Header().SetPageWidth(12000);
  doc.Header().SetLeftMargin(1000);
  TParagraph* par = AddTop();
  TZqTextObj* obj = AddObject(par, zqobjImage, u"pic");
  obj->SetWidth(2000);
  obj->SetHeight(1000);
  // Starts from the opposite side, so that the change made by SetAlign shows.
  obj->SetWrap(zqwrRight);
  obj->SetAlign(zqalRight);
  EXPECT_EQ(obj->Wrap(), zqwrLeft);
  // The page width less the object's width less 720, which is 9280.
  EXPECT_EQ(obj->RelX(), 12000 - 2000 - 720);
  EXPECT_EQ(obj->Align(), zqalRight);
  obj->SetAlign(zqalCenter);
  // (12000 - 2000) / 2, so the object is centred on the page and the left margin of 1000 plays no
  // part.
  EXPECT_EQ(obj->RelX(), 5000);
  // Centring places the object by its offset; no flag remembers it.
  EXPECT_EQ(obj->Align(), zqalUnchanged);
  obj->SetAlign(zqalLeft);
  EXPECT_EQ(obj->RelX(), 720);
  EXPECT_EQ(obj->Align(), zqalLeft);

  // In the margin the stored offset leaves the margin out.
  TZqTextObjModes mode = obj->Mode();
  mode.Include(zqobjPositionInMargin);
  obj->SetMode(mode);
  obj->SetRelX(1500);
  EXPECT_EQ(obj->RelX(), 1500);
  // RelX reads as 1500, but 1500 - 1000 = 500 is what the style string holds.
  EXPECT_EQ(obj->AGetZqSS(false).find("RelX:500;") != std::string::npos, true);

  obj->SetPositionMode(zqotPage);
  EXPECT_EQ(obj->PositionMode(), zqotPage);
  EXPECT_TRUE(doc.NeedsReformat());
  obj->SetPositionMode(zqotPar);
  EXPECT_EQ(obj->PositionMode(), zqotPar);
  obj->SetWrap(zqwrUnchanged);
  EXPECT_EQ(obj->Wrap(), zqwrLeft);

  // The cases build on each other, starting from 2000 by 1000. The proportions are kept and the
  // tighter limit decides: 1000 by 1000 halves both sides to 1000 by 500. A limit of 0 does not
  // restrict, so a width of 4000 alone gives 4000 by 2000, and two zeros change nothing.
  struct Case {
    int32_t dw, dh, w, h;
    bool changed;
  } cases[] = {{1000, 1000, 1000, 500, true},
               {4000, 0, 4000, 2000, true},  // may grow to fit
               {0, 0, 4000, 2000, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(obj->ScaleWH(c.dw, c.dh), c.changed);
    EXPECT_EQ(obj->Width(), c.w);
    EXPECT_EQ(obj->Height(), c.h);
  }
}

TEST_F(TextObj, StyleStringRoundTrips) {
  TParagraph* par = AddTop();
  TZqTextObj* obj = AddObject(par, zqobjImage, u"Bild \"1\"");
  // The selected flag is set to show that it is not written: Mode is 8192 + 16 = 8208, from the
  // locked position and the page relation.
  obj->SetMode({zqobjRelativeToPage, zqobjLockedPos, zqobjIsSelected});
  obj->SetRenderMode({zqPrintAsBitmap, zqTextRotate180});
  obj->SetFrame({zqframe2pt});
  obj->SetObjClass(u"cls");
  obj->SetStyleName(u"Fancy");
  obj->SetSource(u"C:\\pics\\x.png");
  obj->SetExtraProp(u"alt", u"a, b");
  obj->SetParams(u"p=1");
  obj->SetIParam(-3);
  obj->SetCParam(9);
  obj->SetWidth(1440);
  obj->SetHeight(720);
  obj->_SetRelXUntranslated(100);
  obj->_SetRelYUntranslated(-200);
  obj->SetWrap(zqwrBoth);
  obj->MakeStyle(true);
  obj->Style()->ASet(ZqAT_CharFontSize, 1200);

  const AnsiString text = obj->AGetZqSS(false);
  // Render 5 is bitmap 1 plus 180 degrees 4. The quotes inside the name are dropped, since quotes
  // delimit the value.
  EXPECT_EQ(text.rfind("Type:12;Mode:8208;Render:5;Frame:4;Name:\"Bild 1\";", 0), 0u) << text;
  TParagraph* other = AddTop();
  // The copy differs in type and name, so the string has to bring both. It needs a paragraph
  // because the string also carries a style.
  TZqTextObj* copy = AddObject(other, zqobjCustom, u"");
  copy->ASetZqSS(text);
  EXPECT_EQ(copy->AGetZqSS(false), text);
  EXPECT_EQ(copy->Source(), u"C:\\pics\\x.png");
  EXPECT_EQ(copy->GetExtraProp(u"alt"), u"a, b");
  EXPECT_EQ(copy->Style()->AGetDef(ZqAT_CharFontSize, 0), 1200);
  // With true, the class and the style are left out of the string.
  EXPECT_EQ(obj->AGetZqSS(true).find(";Class:"), std::string::npos);
  EXPECT_EQ(obj->AGetZqSS(true).find("Style:"), std::string::npos);

  // A bracketed text never holds a doubled bracket of its own.
  obj->SetSource(u"a[[b]]c");
  // A blank separates doubled brackets, so the first "]]" in the text is the end of the value.
  // Such a source does not come back unchanged.
  EXPECT_NE(obj->AGetZqSS(false).find("Source:[[a[ [b] ]c]];"), std::string::npos);

  // Fields that enclose text carry no size.
  TZqTextObj* link = AddObject(par, zqobjHyperlink, u"l");
  EXPECT_EQ(link->AGetZqSS(false), "Type:2;Name:\"l\";");
  TZqTextObj* unicode = AddObject(par, zqobjTextObject, u"UNICODEC");
  EXPECT_EQ(unicode->AGetZqSS(false).find("Width:"), std::string::npos);
  TZqTextObj* line = AddObject(par, zqobjHorizontalLine, u"");
  // The empty name is left out, but a line writes its size and wrap even when they are 0.
  EXPECT_EQ(line->AGetZqSS(false), "Type:13;Width:0;Height:0;Wrap:0;");

  // Non-ASCII names travel as UTF-8; unknown keys are skipped.
  copy->ASetZqSS("type:7;NAME:\"\xC3\xA4\";Unknown:5;Wrap:99;");
  EXPECT_EQ(copy->ObjType(), zqobjTextObject);
  EXPECT_EQ(copy->Name(), u"\u00E4");
}

TEST_F(TextObj, CopiesAndAssignment) {
  TParagraph* par = AddTop();
  TZqTextObj* obj = AddObject(par, zqobjMergeField, u"field", {zqobjUsedPairwise, zqobjIsOpening});
  obj->SetObjClass(u"not copied");
  obj->SetParams(u"fmt");
  obj->SetTag(77);
  obj->SetExtraProp(u"k", u"v");
  obj->MakeStyle(true);
  obj->Style()->ASet(ZqAT_CharBGColor, 4);
  obj->OnCheckProtection = [](TZqRTFEngineBasis*, TZqTextObj*) { return true; };

  // A copy keeps the tag and the extra properties, but not the class or the protection callback.
  std::unique_ptr<TZqTextObj> detached = obj->CreateCopy();
  EXPECT_EQ(detached->Name(), u"field");
  EXPECT_EQ(detached->ObjClass(), u"");
  EXPECT_FALSE(detached->OnCheckProtection);
  EXPECT_EQ(detached->Tag(), 77);
  EXPECT_EQ(detached->ParentRTFPage(), 0);
  EXPECT_EQ(detached->Style(), nullptr);  // a style only for a paragraph
  EXPECT_EQ(detached->GetExtraProp(u"k"), u"v");

  TParagraph* other = AddTop();
  // The paragraph passed in lets the copy have a style, but the copy is not attached to it and
  // still belongs to the caller.
  std::unique_ptr<TZqTextObj> forOther = obj->CreateCopy(other);
  ASSERT_NE(forOther->Style(), nullptr);
  EXPECT_EQ(forOther->Style()->AGetDef(ZqAT_CharBGColor, 0), 4);
  EXPECT_EQ(forOther->ParentPar(), nullptr);

  TZqTextObj* target = AddObject(other, zqobjImage, u"img");
  target->SetExtraProp(u"gone", u"1");
  // Assign replaces rather than merges: the extra property that only the target had is gone.
  target->Assign(obj);
  EXPECT_EQ(target->ObjType(), zqobjMergeField);
  EXPECT_EQ(target->Params(), u"fmt");
  EXPECT_EQ(target->GetExtraProp(u"gone"), u"");
  EXPECT_EQ(target->Style()->AGetDef(ZqAT_CharBGColor, 0), 4);
  obj->MakeStyle(false);
  // The source has no style any more, so the target loses its own too.
  target->Assign(obj);
  EXPECT_EQ(target->Style(), nullptr);
}

}  // namespace
