/*
 * Checks how option text after a format name ends up in the fields of readers and writers. Each
 * test builds a reader or writer on the fixture's document, passes it strings through SetOptions
 * and reads the fields back; no text is loaded or saved. Some fields keep what an earlier call set
 * and some are set anew by a later call, so the order of the SetOptions calls matters. The last
 * tests cover the constructor's check for a document and the lookups of embedded data and mapped
 * numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "source/formats/text/ZqIOANSI.h"
#include "source/formats/text/ZqIOUNICODE.h"
#include "tests/formats/formats_test_support.h"

namespace {

class Options : public formats_test::FormatDocument {};

TEST_F(Options, ProbesFindTheirWords) {
  struct Case {
    std::vector<const char16_t*> calls;
    // A pointer to a data member, so that one loop can read a different flag in each case through
    // reader.*c.flag.
    bool TQuorvexReaderWriter::*flag;
    bool expected;
  };
  // Words match in either case and only as a whole: nostylesheet does not set the flag of
  // nostyles. A word counts only after a hyphen, and a hyphen inside a quoted path starts none.
  // When nonumstyles and usenumstyles both occur, the flag stays off in either order.
  const Case cases[] = {
      {{u"RTF-NOSTYLES,-SoftLineBreaks"}, &TQuorvexReaderWriter::FOptNoStyles, true},
      {{u"RTF-NOSTYLES,-SoftLineBreaks"}, &TQuorvexReaderWriter::FOptSoftlinebreaks, true},
      {{u"rtf-nonumstyles,-usenumstyles"}, &TQuorvexReaderWriter::FOptNoNumStyles, false},
      {{u"rtf-usenumstyles,-nonumstyles"}, &TQuorvexReaderWriter::FOptNoNumStyles, false},
      {{u"rtf-nonumstyles"}, &TQuorvexReaderWriter::FOptNoNumStyles, true},
      {{u"rtf-utf8bom"}, &TQuorvexReaderWriter::FOptUTF8, true},
      {{u"rtf-NOAFSPROTECTED"}, &TQuorvexReaderWriter::FOptNoafsProtected, true},
      {{u"rtf-nostylesheet"}, &TQuorvexReaderWriter::FOptNoStyles, false},
      {{u"nostyles,"}, &TQuorvexReaderWriter::FOptNoStyles, false},
      {{u"rtf-imgpath:\"C:/Img-nostyles,x\",-nobookmarks"},
       &TQuorvexReaderWriter::FOptNoStyles,
       false},
      {{u"rtf-imgpath:\"C:/Img-nostyles,x\",-nobookmarks"},
       &TQuorvexReaderWriter::FOptNoBookmarks,
       true},
      {{u"rtf-novariables", u"rtf"}, &TQuorvexReaderWriter::FOptNoVariables, true},
      {{u"rtf-novariables", u"rtf-usenumstyles"}, &TQuorvexReaderWriter::FOptNoVariables, true},
      {{u"rtf-dontnesttable"}, &TQuorvexReaderWriter::FOpt_dontnesttable, true},
  };
  for (const Case& c : cases) {
    TZqTextReader reader(&doc);
    // All calls of a case go to the same reader: novariables must still hold after a second call
    // that does not repeat it.
    for (const char16_t* call : c.calls) reader.SetOptions(call);
    EXPECT_EQ(reader.*c.flag, c.expected) << ::Utf8Encode(c.calls.front());
  }
}

TEST_F(Options, PathsAndCodePages) {
  TZqTextReader reader(&doc);
  EXPECT_TRUE(reader.DefImgPath);
  reader.SetOptions(
      u"HTML-imgpath:\"Pics/Sub-nostyles\",-csspath:\"Style/Main.css\",-codepage1251");
  EXPECT_EQ(reader.FImgPath, u"Pics/Sub-nostyles");
  EXPECT_EQ(reader.FCssPath, u"Style/Main.css");
  EXPECT_FALSE(reader.DefImgPath);
  EXPECT_FALSE(reader.FOptNoStyles);
  EXPECT_EQ(reader.FOptCodePage, 1251);
  EXPECT_TRUE(reader.HasOptCodePage);
  // The word without digits puts 0 in place of the 1251 set before.
  reader.SetOptions(u"x-codepage,");
  EXPECT_EQ(reader.FOptCodePage, 0);
  // A path without closing quote runs to the end.
  TZqTextReader open(&doc);
  open.SetOptions(u"x-imgpath:\"a b");
  EXPECT_EQ(open.FImgPath, u"a b");
  TZqTextReader none(&doc);
  // An empty quoted path still counts as given, so DefImgPath turns false.
  none.SetOptions(u"x-imgpath:\"\"");
  EXPECT_TRUE(none.FImgPath.empty());
  EXPECT_FALSE(none.DefImgPath);
}

TEST_F(Options, FormatOptionsAndHasOption) {
  TZqTextWriter writer(&doc);
  writer.SetOptions(u"txt");
  writer.SetOptions(u"ANSI-NoLineFeed,-complete");
  EXPECT_TRUE(writer.FOptNoLineFeed);
  EXPECT_TRUE(writer.fIsTextWriter);
  EXPECT_TRUE(writer.HasOption(u"complete"));
  EXPECT_TRUE(writer.HasOption(u"-nolinefeed"));
  // A word is not found inside a longer one: nolinefeed does not answer for linefeed.
  EXPECT_FALSE(writer.HasOption(u"linefeed"));
  TZqUNITextReader reader(&doc);
  reader.SetOptions(u"unicode-BigEndian,-waitforfragment");
  // BigEndian is expected to turn this field on, so rely on this test for its meaning and not on
  // its name.
  EXPECT_TRUE(reader.FLittleEndian);
  EXPECT_TRUE(reader.FOptWaitForFragment);
  // Unlike novariables, this option ends with the next call that leaves it out.
  reader.SetOptions(u"unicode");
  EXPECT_FALSE(reader.FOptWaitForFragment);
}

TEST_F(Options, NeedsADocument) { EXPECT_THROW(TZqTextReader reader(nullptr), Exception); }

TEST_F(Options, EmbeddedDataAndNumberMap) {
  TZqTextReader reader(&doc);
  auto* first = reader.AddEmbeddedData();
  auto* second = reader.AddEmbeddedData();
  // Fifteen characters are CID, eight that differ between the two entries, and a four-digit count,
  // 0002 for the second.
  EXPECT_EQ(first->FCid.size(), 15u);
  EXPECT_EQ(first->FCid.substr(0, 3), u"CID");
  EXPECT_EQ(second->FCid.substr(11), u"0002");
  EXPECT_NE(first->FCid.substr(3, 8), second->FCid.substr(3, 8));
  second->FLocation = u"http://x/a.png";
  second->FCid = u"<part1@mail>";
  // The id is found without the angle brackets it was stored with.
  EXPECT_EQ(reader.FindEmbeddedData(u"part1@mail"), second);
  EXPECT_EQ(reader.FindEmbeddedData(first->FCid), first);
  EXPECT_EQ(reader.FindEmbeddedData(formats_test::LowerCid(first->FCid)), first);
  EXPECT_EQ(reader.FindEmbeddedData(u"HTTP://X/A.PNG"), second);
  EXPECT_EQ(reader.FindEmbeddedData(u"nothing"), nullptr);
  reader.AddNumberMap(3, 7, nullptr);
  EXPECT_EQ(reader.GetMappedNumber(3), 7);
  // A number without an entry comes back unchanged.
  EXPECT_EQ(reader.GetMappedNumber(4), 4);
}

}  // namespace
