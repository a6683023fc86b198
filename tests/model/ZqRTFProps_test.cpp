/*
 * Checks the tables that documents share through one TZqRTFProps: fonts, colours, texts, character
 * attributes and paragraph styles. They follow one pattern: adding a value answers with the
 * existing entry if there is an equal one, and reading an unknown number gives an empty or null
 * answer instead of failing. Document containers attach to the same object and give their place
 * back when destroyed. Many expected numbers rest on the contents a new object starts with, so
 * changing those defaults moves them.
 */
#include "source/model/ZqRTFProps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/rtl/stringlist.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCacheList.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

TEST(RTFProps, FreshProperties) {
  TZqRTFProps props;
  // The default font, then the fonts of the default bullet styles.
  EXPECT_EQ(props.FontMaxAnz(), 3);
  EXPECT_EQ(props.GetFontName(0), u"Arial");
  EXPECT_EQ(props.GetFontName(1), u"Wingdings");
  EXPECT_EQ(props.GetFontName(2), u"Symbol");
  EXPECT_EQ(props.ColorTableCount(), 16);
  // The empty text and the texts around the default numbers.
  EXPECT_EQ(props.StringPoolCount(), 11);
  EXPECT_EQ(props.ANumberToString(props.AStringToNumber(u")")), u")");
  // A number below the initial count shows that the text was pooled from the start and not added
  // by the call above.
  EXPECT_LT(props.AStringToNumber(u")"), 11);
  EXPECT_EQ(props.NumPaletteEntries, 255);
  EXPECT_EQ(props.BlackColorIndex, 15);
  EXPECT_EQ(props.PaletteSize(), 256);
  // Red sits in the lowest byte, so 0x0000FF is red; AddColor(255, 0, 0) finds this same entry
  // further down.
  EXPECT_EQ(props.GetColorTable(1), 0x0000FF);
  EXPECT_EQ(props.GetColorTable(2), 0x008000);
  EXPECT_EQ(props.GetColorTable(13), 0xC0C0C0);
  EXPECT_EQ(props.GetColorTable(15), 0);
  EXPECT_EQ(props.GetColorTable(16), clNone);
  EXPECT_EQ(props.GetColorTable(-1), clNone);
  EXPECT_EQ(props.GetColorTable(256), clNone);

  TZqRTFProps other;
  EXPECT_NE(props.StateID(), other.StateID());
  // Init starts the font table over, which is why the count stays at 3 and does not grow.
  other.Init(u"Verdana", false);
  EXPECT_EQ(other.FontMaxAnz(), 3);
  EXPECT_EQ(other.GetFontName(0), u"Verdana");
}

TEST(RTFProps, FontTable) {
  TZqRTFProps props;
  bool added = false;
  EXPECT_EQ(props.AddFontName(u"  arial ", added), 0);
  EXPECT_FALSE(added);
  const int32_t fonts = props.FontMaxAnz();  // the default fonts
  EXPECT_EQ(props.AddFontName(u"Courier New", added), fonts);
  EXPECT_TRUE(added);
  EXPECT_EQ(props.AddFontName(u"COURIER NEW"), fonts);
  EXPECT_EQ(props.AddFontName(u""), -1);
  // A list takes its first accepted entry.
  EXPECT_EQ(props.AddFontName(u" Tahoma , Arial"), fonts + 1);

  // An alias gets a number of its own although it reads back as its replacement, so several
  // numbers can name Arial.
  EXPECT_EQ(props.AddFontName(u"ArialMT"), fonts + 2);
  EXPECT_EQ(props.GetFontName(fonts + 2), u"Arial");
  EXPECT_EQ(props.AddFontName(u"System"), fonts + 3);
  EXPECT_EQ(props.GetFontName(fonts + 3), u"Arial");
  EXPECT_EQ(props.GetFontName(99), u"");
  props.SetFontName(99, u"x");  // ignored
  props.SetFontFamily(1, 3);
  EXPECT_EQ(props.GetFontFamily(1), 3);
  EXPECT_EQ(props.GetFontFamily(-1), 0);

  // A longer name counts when a blank follows the known name, as in "Wingdings 2", but not when a
  // letter or digit does, as in "Webdings2" and "Symbols".
  struct SymbolCase {
    const char16_t* name;
    bool symbol;
  } symbols[] = {{u"Symbol", true},   {u"symbol", true},     {u"Wingdings 2", true},
                 {u"Webdings", true}, {u"Webdings2", false}, {u"Textil-Symbole X", true},
                 {u"Arial", false},   {u"Symbols", false}};
  for (const SymbolCase& c : symbols) EXPECT_EQ(TZqRTFProps::_FontIsSymbol(c.name), c.symbol);
  const int32_t wing = props.AddFontName(u"Wingdings");
  EXPECT_TRUE(props.GetFontIsSymbol(wing));
  props.SetFontIsSymbol(wing, false);
  EXPECT_FALSE(props.GetFontIsSymbol(wing));
  EXPECT_FALSE(props.GetFontIsSymbol(-3));

  props.ClearFonts();
  EXPECT_EQ(props.FontMaxAnz(), 0);
  props.AddFontName(u"Arial");
  // While locked, ClearFonts leaves the table alone, so the one font added after the first
  // clearing survives.
  props.SetLocked(true);
  props.ClearFonts();
  EXPECT_EQ(props.FontMaxAnz(), 1);
}

TEST(RTFProps, PreselectedFonts) {
  TZqRTFProps props;
  props.AddFontName(u"Courier New");
  TStringList allowed;
  allowed.Add(u"Verdana");
  // The text before "=" is accepted as another name for the font after it.
  allowed.Add(u"Helvetica=Verdana");
  props.SetPreselectedFonts(allowed);
  // Number 1 was Wingdings. The entry is renamed in place and not removed, so font numbers already
  // in use stay valid.
  EXPECT_EQ(props.GetFontName(1), u"Arial");  // not allowed: renamed
  const int32_t verdana = props.AddFontName(u"verdana");
  EXPECT_EQ(props.GetFontName(verdana), u"Verdana");
  EXPECT_EQ(props.AddFontName(u"HELVETICA"), verdana);
  // A refused name gives -1; in a list the search goes on to the next name, which here maps to
  // Verdana.
  EXPECT_EQ(props.AddFontName(u"Courier"), -1);
  EXPECT_EQ(props.AddFontName(u"Courier, Helvetica"), verdana);

  // With a single allowed font any name leads to it, so nothing is refused.
  TStringList single;
  single.Add(u"Tahoma");
  props.SetPreselectedFonts(single);
  EXPECT_EQ(props.GetFontName(props.AddFontName(u"Anything")), u"Tahoma");
}

TEST(RTFProps, PaletteMatchingAndGrowth) {
  TZqRTFProps props;
  EXPECT_EQ(props.AddColor(0), 0);
  EXPECT_EQ(props.AddColor(0xFFFFFF), 12);
  EXPECT_EQ(props.AddColor(255, 0, 0), 1);
  // Number 0 stands for the standard text colour, so its new value matches 0 and takes no entry.
  props.SetStandardTextColor(0x112233);
  EXPECT_EQ(props.AddColor(0x112233), 0);
  EXPECT_EQ(props.AddColor(0x010101), 16);
  EXPECT_EQ(props.AddColor(0x010101), 16);
  EXPECT_EQ(props.ColorTableCount(), 17);

  // Fill every entry, then one more colour grows the palette and keeps
  // its own number.
  for (int32_t c = 2; props.AddColor(c) != 255; ++c) {
  }
  EXPECT_EQ(props.ColorTableCount(), 255);  // entries 1..254 counted among the 255 searched
  int32_t nr = 0;
  EXPECT_TRUE(props.FindMatchingColor(0xABCDEF, true, nr));
  // A second colour is added before nr is read back, to show that the two do not end up sharing an
  // entry after the palette has grown.
  const int32_t again = props.AddColor(0x0F0F0F);
  EXPECT_GE(nr, 255);
  EXPECT_EQ(props.GetColorTable(nr), 0xABCDEF);
  EXPECT_EQ(props.GetColorTable(again), 0x0F0F0F);
  // The palette grows by 100 entries: 255 becomes 355, and the size is one more because numbers
  // start at 0.
  EXPECT_EQ(props.NumPaletteEntries, 355);
  EXPECT_EQ(props.PaletteSize(), 356);
  EXPECT_EQ(props.AddColor(0xABCDEF), nr);

  props.SetColorTable(500, 1);  // ignored
  props.SetColorTable(20, 0x777777);
  EXPECT_EQ(props.GetColorTable(20), 0x777777);
  props.Init(u"", false);
  EXPECT_EQ(props.PaletteSize(), 256);
  EXPECT_EQ(props.ColorTableCount(), 16);
}

TEST(RTFProps, StringPool) {
  TZqRTFProps props;
  EXPECT_EQ(props.AStringToNumber(u""), 0);
  const int32_t pooled = props.StringPoolCount();
  const int32_t hello = props.AStringToNumber(u"Hello");
  // Numbers run on from 0, so a new text gets the count that held before it was added.
  EXPECT_EQ(hello, pooled);
  EXPECT_EQ(props.AStringToNumber(u"HELLO"), hello);
  EXPECT_EQ(props.ANumberToString(hello), u"Hello");  // the first spelling stays
  // The length is given because a plain literal would end at the NUL. The pool treats NUL and
  // U+26C0 as the same character, so the next text finds this number, yet reading it back gives
  // the NUL.
  const std::u16string withNul(u"a\0b", 3);
  const int32_t nul = props.AStringToNumber(withNul);
  EXPECT_EQ(props.ANumberToString(nul), withNul);
  EXPECT_EQ(props.AStringToNumber(u"a\u26C0b"), nul);
  EXPECT_EQ(props.ANumberToString(0), u"");
  EXPECT_EQ(props.ANumberToString(-1), u"");
  EXPECT_EQ(props.ANumberToString(props.StringPoolCount()), u"");
  const int32_t umlaut = props.AAnsiStringToNumber("Gr\xFC\xDF");
  EXPECT_EQ(props.ANumberToString(umlaut), u"Gr\u00FC\u00DF");
  EXPECT_EQ(props.ANumberToAnsiString(umlaut), "Gr\xFC\xDF");
  EXPECT_EQ(props.AStringToNumber(u"GR\u00DCSS"), props.StringPoolCount());  // a new text
}

TEST(RTFProps, AttachedContainersGetSlots) {
  // Declared before the containers, so it is destroyed after them and they can still detach from
  // it.
  auto props = std::make_unique<TZqRTFProps>();
  std::vector<std::unique_ptr<TZqRTFDataCollectionBase>> documents;
  for (int i = 0; i < 32; ++i) {
    documents.push_back(std::make_unique<TZqRTFDataCollectionBase>(props.get()));
  }
  // A container's place is one bit, and 31 bits are handed out. The 32nd container gets 0 but is
  // counted and listed like the others.
  EXPECT_EQ(documents[0]->InRTFProps(), 1u);
  EXPECT_EQ(documents[30]->InRTFProps(), 1u << 30);
  EXPECT_EQ(documents[31]->InRTFProps(), 0u);
  EXPECT_EQ(props->AttachedRTFDataCount(), 32);
  // Attaching again answers with the bit already held and adds no second entry.
  EXPECT_EQ(props->AttachRTFData(documents[3].get()), 1u << 3);
  EXPECT_EQ(props->AttachedRTFDataCount(), 32);
  documents[31].reset();  // no slot to free
  documents[5].reset();
  EXPECT_EQ(props->AttachedRTFDataCount(), 30);
  TZqRTFDataCollectionBase late(props.get());
  // The freed bit 5 is given out again, so a bit identifies a container only while that container
  // exists.
  EXPECT_EQ(late.InRTFProps(), 1u << 5);
  EXPECT_EQ(props->AttachedRTFData(0), documents[0].get());
  EXPECT_EQ(props->AttachedRTFData(99), nullptr);
  documents.clear();
}

class TestFontEntry : public TZqCacheObject {
public:
  TestFontEntry(int key) : FKey(key) {}
  // The cast holds only while the cache and its callers deal in TestFontEntry objects alone.
  bool Matches(const TZqCacheObject& source) const override {
    return static_cast<const TestFontEntry&>(source).FKey == FKey;
  }
  int FKey;
};

// The stamps come from a running count: the two additions take 1 and 2, the next hit 3, then 4.
// Looking up the entry that is already newest leaves its stamp and the count as they are.
TEST(CacheList, LookupStampsUsage) {
  TZqCacheList cache;
  cache.Add(nullptr);
  EXPECT_EQ(cache.Count(), 0);
  cache.Add(std::make_unique<TestFontEntry>(1));
  cache.Add(std::make_unique<TestFontEntry>(2));
  EXPECT_EQ(cache.Items(1)->UsedLast(), 2u);
  TZqCacheObject* hit = cache.Lookup(TestFontEntry(1));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->UsedLast(), 3u);
  EXPECT_EQ(cache.Lookup(TestFontEntry(2))->UsedLast(), 4u);
  EXPECT_EQ(cache.Lookup(TestFontEntry(2))->UsedLast(), 4u);  // newest already
  EXPECT_EQ(cache.Lookup(TestFontEntry(7)), nullptr);
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
}

TEST(AttrCache, InterningAndGrowth) {
  TZqRTFProps props;
  TZqAttrCache& cache = *props.Attributes();
  TZqCharAttr empty;
  EXPECT_EQ(cache.GetIndex(empty), 0);
  EXPECT_EQ(cache.CacheCount(), 1);
  TZqCharAttr a;
  // Bit n of the mask marks Values[n] as set, so 1 goes with Values[0] and 4 with Values[2]. The
  // upper 16 bits hold a hash that takes no part in the comparison.
  a.MaskHash = 1;
  a.Values[0] = 7;
  TZqCharAttr sameButHash = a;
  sameButHash.MaskHash |= 0xBEEF0000u;
  EXPECT_EQ(cache.GetIndex(a), 1);
  EXPECT_EQ(cache.GetIndex(sameButHash), 1);
  // Fills the cache to 1002 entries so that it has to grow; the reads below show that earlier
  // numbers still lead to the same attributes.
  for (int i = 2; i <= 1001; ++i) {
    TZqCharAttr r;
    r.MaskHash = 4;
    r.Values[2] = static_cast<uint16_t>(i);
    ASSERT_EQ(cache.GetIndex(r), i);
  }
  EXPECT_EQ(cache.CacheMax(), 2000);
  TZqCharAttr back;
  ASSERT_TRUE(cache.GetCharAttr(1000, back));
  EXPECT_EQ(back.Values[2], 1000);
  EXPECT_TRUE(cache.GetCharAttr(0x05000000u, back));  // flag byte ignored: index 0
  EXPECT_EQ(back.Mask(), 0);
  EXPECT_FALSE(cache.GetCharAttr(1002, back));
  EXPECT_EQ(cache.GetIndex(a), 1);
  // Index 0 remains after clearing, because it stands for the empty attribute.
  cache.Clear();
  EXPECT_EQ(cache.CacheCount(), 1);
  EXPECT_FALSE(cache.GetCharAttr(1, back));
}

TEST(StyleCollection, LookupByNameAndNumber) {
  TZqRTFProps props;
  TZqRTFStyleCollection& styles = *props.ParStyles();
  TZqRTFStyleElement* quote = styles.Add(u"  Quote ", ZqStyleUsedByAll);
  EXPECT_EQ(quote->StyleID(), 101);
  EXPECT_EQ(quote->Name(), u"Quote");
  EXPECT_EQ(styles.Add(u"Quote", ZqStyleUsedByAll), quote);
  // The name is split at the blank, so this style shares its lowercase name with "Quote" and
  // differs by class.
  TZqRTFStyleElement* classed = styles.Add(u"Quote X", ZqStyleUsedByAll);
  EXPECT_EQ(classed->LowercaseName(), u"quote");
  EXPECT_EQ(classed->CSSClassName(), u"X");

  EXPECT_EQ(styles.FindStyle(u".Quote", u"", ZqStyleUsedByAll), quote);
  EXPECT_EQ(styles.FindStyle(u"quote x", u"", ZqStyleUsedByAll), classed);
  EXPECT_EQ(styles.FindStyle(u"Quote", u"X", ZqStyleUsedByAll), classed);
  // An unknown class falls back to the style of that name without a class.
  EXPECT_EQ(styles.FindStyle(u"Quote", u"Y", ZqStyleUsedByAll), quote);
  EXPECT_EQ(styles.FindStyle(u"Missing", u"", ZqStyleUsedByAll), nullptr);
  EXPECT_EQ(styles.CurrID(), 0);
  EXPECT_EQ(styles.FindStyle(u"", u"", ZqStyleUsedByAll), nullptr);

  EXPECT_EQ(styles.GetStyle(101), quote);
  EXPECT_EQ(styles.GetStyle(u"QUOTE"), quote);
  EXPECT_EQ(styles.GetStyleName(102), u"Quote X");
  EXPECT_EQ(styles.GetID(quote->GetTextStyle()), 101);
  EXPECT_EQ(styles.GetID(u""), 0);
  EXPECT_EQ(styles.GetTextStyle(102), classed->GetTextStyle());
  EXPECT_EQ(styles.GetTextStyle(102), classed->GetTextStyle());
  EXPECT_EQ(styles.GetTextStyle(999), nullptr);
  // Number 0 means no base style and is valid; any other number has to exist.
  EXPECT_EQ(styles.CheckStyleIntegrity(nullptr, 0), zqStyleOk);
  EXPECT_EQ(styles.CheckStyleIntegrity(nullptr, 999), zqStyleUnknown);
  styles.Clear();
  EXPECT_EQ(styles.Add(u"Again", ZqStyleUsedByAll)->StyleID(), 101);
}

}  // namespace
