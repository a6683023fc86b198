/*
 * Checks the lookup tables for attribute codes, user-visible texts and element names, and the base
 * class of the attribute dialogs. Codes count from 1 and can be found by number, by name or by
 * abbreviation. The user-visible texts live in tables shared by the whole process, so a replaced
 * text would leak into later tests. The tests that touch them therefore use a fixture that shuts
 * the unit down and starts it again after each test.
 */
#include "source/model/ZqRTEDefsConsts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/rtl/exceptions.h"
#include "source/model/ZqCustomAttrDlgAbstract.h"

namespace {

TEST(AttributeCodes, TableShape) {
  std::set<std::string> abbreviations;
  for (int code = 1; code <= ZqCodeNameCount; ++code) {
    const TZqCodeNameRec* rec = ZqCodeNameRec(code);
    ASSERT_NE(rec, nullptr);
    // The insert reports false for a repeat. Abbreviations must be unique because a lookup by
    // abbreviation can return only one code.
    EXPECT_TRUE(abbreviations.insert(rec->abr).second) << "duplicate abbreviation " << rec->abr;
    EXPECT_NE(std::string(rec->hint), "");
  }
  // Codes 0 and 180 have no record and give null, so callers must check before reading fields.
  EXPECT_EQ(ZqCodeNameRec(0), nullptr);
  EXPECT_EQ(ZqCodeNameRec(180), nullptr);
  EXPECT_STREQ(ZqCodeNameRec(ZqAT_CharFont)->name, "CharFont");
  EXPECT_STREQ(ZqCodeNameRec(ZqAT_CellRes2)->abr, "cResB");
  EXPECT_EQ(ZqCodeKind(ZqAT_CharColor), zqexCOLOR);
  EXPECT_EQ(ZqCodeKind(ZqAT_NumberTEXT), zqexSTRING);
  EXPECT_EQ(ZqCodeKind(ZqAT_NumberFONTColor), zqexPT);
  EXPECT_EQ(ZqCodeKind(ZqAT_NextStyleName), zqexInteger);
}

TEST(AttributeCodes, LookupByNameAndAbbreviation) {
  // Each text is looked up both ways, and 0 means not found. For example, cF is the abbreviation
  // of code 1 but not a name, while charfont finds code 1 only as a name.
  struct Case {
    const char* text;
    int byName;
    int byAbbreviation;
  } cases[] = {
      {"LINENUM_START", 0, 142},  // the name of 142 ends in a blank
      {"LINENUM_START ", 142, 0},
      {"ParKeepN", 94, 94},
      {"charfont", 1, 0},  // names ignore case, abbreviations do not
      {"cF", 0, 1},
      {"cf", 0, 0},
      {"IL", 0, 17},
      {"IndentLeft", 17, 0},
      {"brEB", 0, 69},
      {"Boy_ZIndex", 113, 0},
      {"BANDFLAGS_1", 129, 129},
      {"", 0, 0},
      {"NoSuchCode", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZqCodeFromName(c.text), c.byName) << c.text;
    EXPECT_EQ(ZqCodeFromAbbreviation(c.text), c.byAbbreviation) << c.text;
  }
}

// Restores the localized tables after a test changes them.
class LocalizedTexts : public ::testing::Test {
protected:
  void TearDown() override {
    // The order matters: shutdown empties the tables and startup fills them with the defaults.
    ZqRTEDefsConstsShutdown();
    ZqRTEDefsConstsStartup();
  }
};

TEST_F(LocalizedTexts, DefaultsInEnumerationOrder) {
  EXPECT_EQ(GetVCLString(meDefaultUnit_INCH_or_CM), u"INCH");
  EXPECT_EQ(GetVCLString(meDecimalSeperator), u"");
  EXPECT_EQ(GetVCLString(meutNone), u"");
  EXPECT_EQ(GetVCLString(meObjNotSupported),
            u"Cannot use other objects than of type \"TZqObject\".");
  EXPECT_EQ(GetVCLString(mePaletteCompletelyUsed), u"All colors in palette in use");
  EXPECT_EQ(GetVCLString(meTextFoundAndReplaced), u"Found and replaced text %d times!");
  EXPECT_EQ(GetVCLString(zqThumbnails), u"Thumbnails");
  // The last enumerator must match the number of texts. A text missing from the table would shift
  // those after it to the wrong enumerator.
  EXPECT_EQ(static_cast<int>(zqThumbnails), ZqVCLStringCount - 1);
  EXPECT_STREQ(ZqVCLStringName(meutChangeBorder), "meutChangeBorder");
}

TEST_F(LocalizedTexts, CombinedFileFilter) {
  const std::u16string plain = GetVCLString(meFilter);
  // The first 19 characters are enough to recognise the filter.
  EXPECT_EQ(plain.substr(0, 19), u"RTF files (*.rtf)|*");
  // While this switch is on, meFilter answers with the text of meFilterMime. It must be off again
  // before the custom format is announced, because the check below expects the plain filter behind
  // the custom one.
  SetZqFilterWithWebArchives(true);
  EXPECT_EQ(GetVCLString(meFilter), GetVCLString(meFilterMime));
  SetZqFilterWithWebArchives(false);
  // The announced filter is put in front of the plain one, joined by a bar, while meFilterCustom
  // returns it alone. The extension is kept separately.
  ZqAnnounceCustomFileFormat(u"DOCX Files (*.DOCX)|*.DOCX", "docx");
  EXPECT_TRUE(ZqCustomFileFormat());
  EXPECT_EQ(ZqCustomFileFormatExt(), "docx");
  EXPECT_EQ(GetVCLString(meFilter), u"DOCX Files (*.DOCX)|*.DOCX|" + plain);
  EXPECT_EQ(GetVCLString(meFilterCustom), u"DOCX Files (*.DOCX)|*.DOCX");
}

TEST_F(LocalizedTexts, ReplacedByEnumerationName) {
  TZqVCLString entry;
  // An assertion, since the rest of the test uses the entry that this call fills in.
  ASSERT_TRUE(ZqVCLStringFromName("meTextNotFound", entry));
  EXPECT_EQ(entry, meTextNotFound);
  SetVCLString(entry, u"Text wurde nicht gefunden!");
  EXPECT_EQ(GetVCLString(meTextNotFound), u"Text wurde nicht gefunden!");
  // An unknown name is reported by the result, so the entry must not be used afterwards.
  EXPECT_FALSE(ZqVCLStringFromName("meNoSuchText", entry));

  EXPECT_EQ(GetPageRangeName(zqraOnFirstPage), u"First page only");
  EXPECT_EQ(GetPageRangeName(zqraIgnored), u"Disabled");
  SetPageRangeName(zqraOnFirstPage, u"first page only");
  EXPECT_EQ(GetPageRangeName(zqraOnFirstPage), u"first page only");
  // The identifier is the enumerator's own name, separate from the display name that can be
  // replaced.
  EXPECT_STREQ(ZqPagePropertyRangeIdent(zqraNotOnFirstPage), "zqraNotOnFirstPage");

  EXPECT_EQ(GetBlockKindName(zqIsFootnote), u"Unused");
  EXPECT_STREQ(ZqPagePropertyKindIdent(zqIsOwnerSelected), "zqIsOwnerSelected");

  // A restart of the unit brings the defaults back.
  ZqRTEDefsConstsShutdown();
  // Between shutdown and startup the texts read as empty, so nothing should be shown to the user
  // in that span.
  EXPECT_EQ(GetVCLString(meTextNotFound), u"");
  ZqRTEDefsConstsStartup();
  EXPECT_EQ(GetVCLString(meTextNotFound), u"Text not found");
  EXPECT_EQ(GetPageRangeName(zqraOnFirstPage), u"First page only");
}

TEST(ParagraphTypeTags, NativeElementNames) {
  EXPECT_STREQ(ZqParagraphTypeTag(zqIsSTDPar), "div");
  EXPECT_STREQ(ZqParagraphTypeTag(zqIsTableRowGroup), "trgrop");
  EXPECT_STREQ(ZqParagraphTypeTag(zqIsTableTemplateList), "template");
  // A value without a tag gives an empty string and not null; this comparison would fail on null.
  EXPECT_STREQ(ZqParagraphTypeTag(static_cast<TZqParagraphType>(40)), "");
}

}  // namespace

namespace {

// Smallest concrete dialog: it declares itself as kind 4 through FImplementsID, and the overrides
// exist only so that the class can be instantiated. Its name is part of the expected exception
// message, so renaming it breaks the test below.
class TZqTabsDialog : public TZqCustomAttrDlgAbstract {
public:
  TZqTabsDialog() { FImplementsID = 4; }
  bool Execute() override { return true; }
  bool ExecuteFor(TObject*, const UnicodeString&) override { return true; }
  bool Show() override { return true; }
};

TEST(AttrDialogBase, ImplementsRaisesForOtherKinds) {
  TZqTabsDialog dialog;
  EXPECT_TRUE(dialog.Implements(4));
  // Caught by hand because the message is checked too. If nothing is thrown, FAIL ends the test
  // there.
  try {
    dialog.Implements(5);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The message carries the name of the actual derived class, not that of the abstract base.
    EXPECT_EQ(e.Message(), u"Wrong dialog type:TZqTabsDialog");
  }
}

}  // namespace
