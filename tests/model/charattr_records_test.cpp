// The three holders of one set of character attributes: the stand-alone
// record, the owned record with its apply event, and the record interface.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqCharAttrInterfaceRecord.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

// Checks three ways of holding the same set of attribute codes, all over one props object. The
// stand-alone record drops writes that are out of range and turns its contents into an index of
// the attribute cache on request. The owned record belongs to a document and passes written values
// to its apply event, at once or when the outermost batch ends; here the event copies them into
// reports. The record interface works on a TZqCharAttr that the caller passes to each call.
// Expected sets are looked up in the same cache, so indexes can be compared directly.
class CharAttrRecords : public ::testing::Test {
protected:
  TZqRTFProps props;
  TZqRTFDataCollectionBase document{&props};
  std::vector<TZqCharAttr> reports;
  TZqOwnedCharAttrInterface owned{
      &document,
      [this](TZqOwnedCharAttrInterface*, const TZqCharAttr& c) { reports.push_back(c); }};

  static TZqCharAttr Record(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    TZqCharAttr ca;
    for (auto [code, value] : values) ca.Set(code, value);
    return ca;
  }
  // Looking up a set also enters it into the cache if it is new. The locking test relies on this
  // when it passes the index of a set that no record has held before.
  int32_t IndexOf(const TZqCharAttr& ca) { return props.Attributes()->GetIndex(ca); }
};

TEST_F(CharAttrRecords, StoredRecordRemembersItsIndex) {
  TZqStoredCharAttrInterface stored(&document);
  EXPECT_EQ(stored.RTFProps(), &props);
  EXPECT_EQ(stored.GetCharAttr(), 0u);
  stored.SetFontSize(12);
  const uint32_t index = stored.GetCharAttr();
  EXPECT_EQ(index, static_cast<uint32_t>(IndexOf(Record({{ZqAT_CharFontSize, 1200}}))));
  EXPECT_NE(index, 0u);

  // The flag byte of an index is ignored; an index the cache lacks is the
  // empty record.
  TZqStoredCharAttrInterface other(&props);
  // Only the low 24 bits select the record, so GetCharAttr returns the index without the 0x5A.
  other.SetCharAttr(index | 0x5A000000u);
  EXPECT_EQ(other.GetCharAttr(), index);
  EXPECT_TRUE(other.CA().SameAs(stored.CA()));
  other.SetCharAttr(0x00777777u);
  EXPECT_EQ(other.CA().Mask(), 0);
  EXPECT_EQ(other.GetCharAttr(), 0u);

  // The caller may vouch for an index; any change forgets it.
  other.SetCA(stored.CA());
  // Has to follow SetCA, because that is itself a change and would drop an index given earlier.
  other.SetKnownCharAttr(index);
  EXPECT_EQ(other.GetCharAttr(), index);
  other.SetCharStyles(1, 1);
  EXPECT_NE(other.GetCharAttr(), index);
  TZqCharAttr copy;
  other.GetCA(copy);
  EXPECT_EQ(copy.Value(ZqAT_CharStyleON), 1);

  // Out of range: ignored, never raised.
  stored.WriteValue(ZqAT_CharWidth, 70000);
  stored.WriteValue(17, 5);
  stored.WriteValue(0, 5);
  EXPECT_EQ(stored.GetCharAttr(), index);
  // The full 16-bit range is open here, while the owned record stops one lower, at 65534.
  stored.WriteValue(ZqAT_CharWidth, 65535);
  EXPECT_EQ(stored.CA().Value(ZqAT_CharWidth), 65535);
  stored.DeleteValue(ZqAT_CharWidth);
  EXPECT_FALSE(stored.HasAttr(ZqAT_CharWidth));
  stored.BeginUpdate();
  // A stand-alone record has no event to apply, so even a balanced EndUpdate returns false.
  EXPECT_FALSE(stored.EndUpdate());
}

TEST_F(CharAttrRecords, StoredRecordClearing) {
  TZqStoredCharAttrInterface stored(&props);
  // The argument has one bit for each code, and writes to a code whose bit is set are dropped.
  stored.SetIgnoredAttr(TZqCharAttr::Bit(ZqAT_CharFontSize));
  stored.WriteValue(ZqAT_CharFontSize, 900);
  EXPECT_FALSE(stored.HasAttr(ZqAT_CharFontSize));
  // A size set before it was ignored stays through every write and Clear.
  stored.SetIgnoredAttr(0);
  stored.SetFontSize(10);
  stored.SetCharLevel(3);
  stored.SetIgnoredAttr(TZqCharAttr::Bit(ZqAT_CharFontSize));
  stored.SetFontSize(20);
  stored.Clear();
  EXPECT_EQ(stored.CA().Value(ZqAT_CharFontSize), 1000);
  EXPECT_FALSE(stored.HasAttr(ZqAT_CharLevel));
  // The protected size keeps the cleared record from being empty, so its index is that of the size
  // alone and not 0.
  EXPECT_EQ(stored.GetCharAttr(),
            static_cast<uint32_t>(IndexOf(Record({{ZqAT_CharFontSize, 1000}}))));

  // A default record comes back on Clear, with its own index.
  const TZqCharAttr defaults = Record({{ZqAT_CharFontSize, 1100}, {ZqAT_CharColor, 2}});
  TZqStoredCharAttrInterface withDefault(&props);
  withDefault.SetDefaultCA(&defaults);
  withDefault.SetCharWidth(70);
  withDefault.Clear();
  EXPECT_TRUE(withDefault.CA().SameAs(defaults));
  EXPECT_EQ(withDefault.GetCharAttr(), static_cast<uint32_t>(IndexOf(defaults)));
  withDefault.SetDefaultCA(nullptr);
  withDefault.Clear(u"Arial", clRed, 9);
  EXPECT_TRUE(withDefault.HasAttr(ZqAT_CharFont));
  EXPECT_EQ(withDefault.CA().Value(ZqAT_CharFontSize), 900);
  EXPECT_FALSE(withDefault.HasAttr(ZqAT_CharWidth));
}

TEST_F(CharAttrRecords, OwnedRecordReportsWrites) {
  EXPECT_EQ(owned.RTFProps(), &props);
  owned.WriteValue(ZqAT_CharFontSize, 1200);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].SameAs(Record({{ZqAT_CharFontSize, 1200}})));

  owned.BeginUpdate();
  owned.WriteValue(ZqAT_CharLevel, 4);
  owned.BeginUpdate();
  owned.WriteValue(ZqAT_CharWidth, 80);
  // One level is still open, so nothing is applied yet. The outer call then reports level and
  // width together, without the size, which was written before this batch.
  EXPECT_FALSE(owned.EndUpdate());
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_TRUE(owned.EndUpdate());
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[1].SameAs(Record({{ZqAT_CharLevel, 4}, {ZqAT_CharWidth, 80}})));
  // One EndUpdate too many returns false and reports nothing.
  EXPECT_FALSE(owned.EndUpdate());

  // Deletions and style merges are not reported.
  owned.WriteValue(ZqAT_CharLevel, -1);
  owned.DeleteValue(ZqAT_CharWidth);
  owned.SetCharStyles(1, 1);
  owned.WriteValue(17, 1);
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_TRUE(owned.CA().SameAs(
      Record({{ZqAT_CharFontSize, 1200}, {ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}})));
  EXPECT_EQ(owned.GetCharAttr(), static_cast<uint32_t>(IndexOf(owned.CA())));

  // A value beyond 65534 is refused to the caller; nothing changes.
  try {
    owned.WriteValue(ZqAT_CharFontSize, 65535);
    FAIL() << "the value is refused";
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), u"Value too large for a char attr");
  }
  EXPECT_EQ(owned.CA().Value(ZqAT_CharFontSize), 1200);
  EXPECT_EQ(reports.size(), 2u);

  // The event may write again; its write is reported on its own.
  owned.FOnApply = [this](TZqOwnedCharAttrInterface* sender, const TZqCharAttr& c) {
    reports.push_back(c);
    // The condition ends the recursion: the size report triggers the level write, whose own report
    // holds no size and so triggers nothing more. One SetFontSize thus adds two reports, the third
    // and the fourth.
    if (c.Has(ZqAT_CharFontSize)) sender->WriteValue(ZqAT_CharLevel, 2);
  };
  owned.SetFontSize(8);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_TRUE(reports[3].SameAs(Record({{ZqAT_CharLevel, 2}})));
}

TEST_F(CharAttrRecords, OwnedRecordLocking) {
  owned.SetFontSize(10);
  // While locked, every kind of change is dropped, including Clear and the replacement by index 0.
  // The size 1000 set before the lock remains, along with its single report.
  owned.LockChanging();
  owned.Clear();
  owned.SetFontSize(12);
  owned.SetCharStyles(1, 1);
  owned.ToggleCharstyle(1);
  owned.Add(Record({{ZqAT_CharWidth, 5}}));
  owned.SetCharAttr(0);
  owned.UnlockChanging();
  EXPECT_TRUE(owned.CA().SameAs(Record({{ZqAT_CharFontSize, 1000}})));
  EXPECT_EQ(reports.size(), 1u);
  owned.SetCharAttr(static_cast<uint32_t>(IndexOf(Record({{ZqAT_CharWidth, 7}}))));
  EXPECT_TRUE(owned.CA().SameAs(Record({{ZqAT_CharWidth, 7}})));
}

TEST_F(CharAttrRecords, OwnedRecordCollectsCommonAttributes) {
  owned.Add(Record({{ZqAT_CharFontSize, 1200}, {ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
  // The first Add into an empty record copies the set; later ones only remove what differs. The
  // size goes because 1200 and 1000 disagree, and the level in the third set is not taken up
  // because the earlier ones lack it.
  owned.Add(Record({{ZqAT_CharFontSize, 1000}, {ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
  owned.Add(Record({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}, {ZqAT_CharLevel, 3}}));
  EXPECT_TRUE(owned.CA().SameAs(Record({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}})));
  owned.Clear();
  owned.Add(Record({{ZqAT_CharLevel, 3}}));
  EXPECT_TRUE(owned.CA().SameAs(Record({{ZqAT_CharLevel, 3}})));
  EXPECT_TRUE(reports.empty());

  owned.Clear();
  // Toggling flips the bit in the on-value alone and writes no mask. Back at 0, the code stays set
  // with value 0 instead of being deleted.
  owned.ToggleCharstyle(1);
  EXPECT_TRUE(owned.CA().SameAs(Record({{ZqAT_CharStyleON, 1}})));
  owned.ToggleCharstyle(1);
  EXPECT_TRUE(owned.CA().SameAs(Record({{ZqAT_CharStyleON, 0}})));
  EXPECT_TRUE(reports.empty());
}

TEST_F(CharAttrRecords, RecordInterface) {
  TZqCharAttrInterface records(&props);
  TZqCharAttr ca;
  // Here 0 is a size like any other and is stored; only a negative size deletes the code. The
  // stand-alone record, by contrast, treats 0 as a deletion.
  records.SetFontSize(ca, 0);
  float size = -1;
  EXPECT_TRUE(records.GetFontSize(ca, size));
  EXPECT_EQ(size, 0);
  records.SetFontSize(ca, -1);
  EXPECT_FALSE(records.GetFontSize(ca, size));
  records.SetFontSize(ca, 655.35f);
  EXPECT_EQ(ca.Value(ZqAT_CharFontSize), 65535);
  // 700 points make 70000, which raises here instead of being cut to the limit. 655.35 is the
  // largest size that fits, as 65535.
  EXPECT_THROW(records.SetFontSize(ca, 700), ERangeError);
  EXPECT_THROW(records.SetValue(ca, 17, 1), ERangeError);
  EXPECT_THROW(records.SetValue(ca, ZqAT_CharLevel, 65536), ERangeError);
  int32_t value;
  EXPECT_THROW(records.GetValue(ca, 0, value), ERangeError);
  EXPECT_THROW(records.GetCharAttr(-1, ca), ERangeError);

  records.SetFontName(ca, u"Courier New");
  UnicodeString name;
  EXPECT_TRUE(records.GetFontName(ca, name));
  EXPECT_EQ(name, u"Courier New");
  records.SetFontCharSet(ca, 2);  // no charset adjustment here
  records.SetFontName(ca, u"Arial");
  EXPECT_TRUE(records.GetFontCharset(ca, value));
  EXPECT_EQ(value, 2);

  records.SetColorString(ca, u"#FF8000");
  TColor color;
  EXPECT_TRUE(records.GetColor(ca, color));
  EXPECT_EQ(color, 0x0080FF);
  records.SetBGColor(ca, clBlue);
  records.SetUnderlineColorString(ca, u"red");
  EXPECT_TRUE(records.GetUnderlineColor(ca, color));
  EXPECT_EQ(color, clRed);
  records.SetUnderlineColorString(ca, u"");
  EXPECT_FALSE(records.GetUnderlineColorNr(ca, value));

  records.SetCharSpacing(ca, -20);
  EXPECT_EQ(ca.Value(ZqAT_CharSpacing), 32788);
  EXPECT_TRUE(records.GetCharSpacing(ca, value));
  EXPECT_EQ(value, -20);
  records.IncludeStyle(ca, afsItalic);
  // Taken modulo 128 this is bold again, which becomes defined as off. With italic on, the mask is
  // 1 + 2 = 3 and the on-value 2.
  records.ExcludeStyle(ca, afsBold + 128);
  EXPECT_EQ(ca.Value(ZqAT_CharStyleMask), 3);
  EXPECT_EQ(ca.Value(ZqAT_CharStyleON), 2);

  // The index must lead back to an equal set, so all the codes written above have to survive the
  // way through the cache.
  const int32_t index = records.GetIndex(ca);
  TZqCharAttr back;
  records.GetCharAttr(index, back);
  EXPECT_TRUE(back.SameAs(ca));
}

}  // namespace
