/*
 * Checks how media names, source names and device-mode fields turn into paper codes, bins and
 * print job options. The first tests take the name mappings one at a time: sizes and codes from
 * MakePaper and PaperCodeOfMedia, base names from MediaKeyOf, bins from BinOfSource. The last test
 * puts such papers and bins into a TPrinterCapabilities and follows a DEVMODE through JobOptionsOf
 * to the option strings. The tests share no state, and table rows run under SCOPED_TRACE so that a
 * failure names its row.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/print/pwg_media.h"

namespace {

struct TMediaCase {
  const char* Media;
  int16_t Code;
  int Width;   // 0.1 mm
  int Length;  // 0.1 mm
  const char16_t* Name;
};

TEST(PwgMapping, MediaNamesGiveCodesSizesAndNames) {
  const TMediaCase cases[] = {
      {"na_letter_8.5x11in", 1, 2159, 2794, u"Letter"},
      {"na_legal_8.5x14in", 5, 2159, 3556, u"Legal"},
      {"na_executive_7.25x10.5in", 7, 1842, 2667, u"Executive"},
      {"iso_a3_297x420mm", 8, 2970, 4200, u"A3"},
      {"iso_a4_210x297mm", 9, 2100, 2970, u"A4"},
      {"iso_a5_148x210mm", 11, 1480, 2100, u"A5"},
      {"iso_a6_105x148mm", 70, 1050, 1480, u"A6"},
      {"iso_dl_110x220mm", 27, 1100, 2200, u"Envelope DL"},
      {"na_number-10_4.125x9.5in", 20, 1048, 2413, u"Envelope #10"},
  };
  for (const TMediaCase& c : cases) {
    SCOPED_TRACE(c.Media);
    TPaperInfo paper;
    // Width and length are passed as zero, so the size has to come from the name itself.
    ASSERT_TRUE(MakePaper(c.Media, 0, 0, 0, 0, 0, 0, paper));
    EXPECT_EQ(paper.Code, c.Code);
    // The paper holds hundredths of a millimetre and the table tenths, hence the rounding: 7.25 in
    // is 184.15 mm, 18415 in the paper, and (18415 + 5) / 10 gives 1842.
    EXPECT_EQ((paper.Width + 5) / 10, c.Width);
    EXPECT_EQ((paper.Length + 5) / 10, c.Length);
    EXPECT_EQ(paper.Name, UnicodeString(c.Name));
    EXPECT_EQ(paper.Key, c.Media);
  }
}

TEST(PwgMapping, OtherMediaGetStableCodesAboveUserSize) {
  // The codes depend on the name alone: these values hold on every run.
  const char* others[] = {"om_card_100x150mm", "custom_100x150mm_100x150mm", "na_index-4x6_4x6in",
                          "oe_photo-l_3.5x5in", "jpn_hagaki_100x148mm"};
  for (const char* media : others) {
    SCOPED_TRACE(media);
    // Strictly above DMPAPER_USER, so a derived code cannot be taken for a standard paper or for
    // the user-defined size.
    EXPECT_GT(PaperCodeOfMedia(media), DMPAPER_USER);
  }
  // A fixed value: a change of the mapping would move saved paper codes.
  EXPECT_EQ(PaperCodeOfMedia("na_index-4x6_4x6in"), 31719);
  EXPECT_EQ(PaperNameOfMedia("custom_100x150mm_100x150mm"), u"100 x 150 mm");

  // Two papers with one code: the later one moves to the next free code.
  std::vector<TPaperInfo> papers(3);
  papers[0].Code = 300;
  papers[1].Code = 300;
  papers[2].Code = 301;
  // The list order decides who moves. The first 300 stays, the second finds 300 taken and gets
  // 301, and the third, whose 301 was unique until then, is pushed on to 302.
  MakeCodesUnique(papers);
  EXPECT_EQ(papers[0].Code, 300);
  EXPECT_EQ(papers[1].Code, 301);
  EXPECT_EQ(papers[2].Code, 302);
}

TEST(PwgMapping, ListedVariantsNameTheirPaper) {
  EXPECT_EQ(MediaKeyOf("iso_a4_210x297mm_borderless"), "iso_a4_210x297mm");
  EXPECT_EQ(MediaKeyOf("na_letter_8.5x11in"), "na_letter_8.5x11in");
  // The suffix alone is left as it is; cutting it would leave an empty key.
  EXPECT_EQ(MediaKeyOf("_borderless"), "_borderless");
  // The suffix has to go before the lookup for a borderless variant to share the code of its plain
  // paper.
  EXPECT_EQ(PaperCodeOfMedia(MediaKeyOf("na_legal_8.5x14in_borderless")), DMPAPER_LEGAL);
}

TEST(PwgMapping, UnknownSizesMakeNoPaper) {
  TPaperInfo paper;
  // A name without a size fails when no numbers are given either; the next call shows that
  // explicit numbers make the same name usable.
  EXPECT_FALSE(MakePaper("no-such-paper", 0, 0, 0, 0, 0, 0, paper));
  EXPECT_TRUE(MakePaper("no-such-paper", 1000, 2000, 0, 0, 0, 0, paper));
  EXPECT_GT(paper.Code, DMPAPER_USER);
  EXPECT_EQ(paper.Width, 1000);
}

TEST(PwgMapping, SourcesGiveBins) {
  const struct {
    const char* Source;
    int16_t Code;
    const char16_t* Name;
  } cases[] = {
      {"auto", DMBIN_AUTO, u"Automatically Select"},
      {"manual", DMBIN_MANUAL, u"Manual Feed"},
      {"envelope", DMBIN_ENVELOPE, u"Envelope Feeder"},
      {"top", DMBIN_UPPER, u"Upper Tray"},
      {"bottom", DMBIN_LOWER, u"Lower Tray"},
      {"large-capacity", DMBIN_LARGECAPACITY, u"Large Capacity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TBinInfo bin = BinOfSource(c.Source);
    EXPECT_EQ(bin.Code, c.Code);
    EXPECT_EQ(bin.Name, UnicodeString(c.Name));
  }
  const TBinInfo tray = BinOfSource("tray-3");
  // A source outside the table above gets a code from the printer-specific range, and a readable
  // name made from its key.
  EXPECT_GE(tray.Code, DMBIN_USER);
  EXPECT_EQ(tray.Name, u"Tray 3");
  EXPECT_EQ(tray.Key, "tray-3");
  EXPECT_LT(BinOfSource("a-very-long-source-name-from-some-printer").Name.size(),
            size_t{kBinNameLength});
}

// Returns the first value stored under the name. A missing option reads as "(none)", so the table
// below can expect absence in the same way as a value.
std::string OptionOf(const TJobOptions& options, const std::string& name) {
  for (const auto& [key, value] : options) {
    if (key == name) return value;
  }
  return "(none)";
}

TEST(PwgMapping, DeviceModesBecomeJobOptions) {
  TPrinterCapabilities caps;
  // A4 goes in first, and the rows below that choose no paper expect it.
  for (const char* media : {"iso_a4_210x297mm", "na_letter_8.5x11in"}) {
    TPaperInfo paper;
    ASSERT_TRUE(MakePaper(media, 0, 0, 0, 0, 0, 0, paper));
    caps.Papers.push_back(paper);
  }
  caps.Bins = {BinOfSource("auto"), BinOfSource("manual")};
  caps.Duplex = true;

  // Fields holds the DM_ flags that say which of the numbers count; the strings are the options
  // expected from them.
  struct TCase {
    const char* Name;
    DWORD Fields;
    int16_t Paper, Width, Length, Duplex, Source, Copies, Collate;
    const char *Media, *Sides, *CopiesText, *Handling, *MediaSource;
  };
  // Sizes here are in tenths of a millimetre: 1000 by 1500 becomes a custom 100x150mm medium,
  // while 2159 by 2794 is recognised as Letter without any paper code. A single copy carries no
  // handling option, and a bin missing from caps is dropped instead of being passed on.
  const TCase cases[] = {
      {"letter one-sided", DM_PAPERSIZE | DM_DUPLEX | DM_COPIES, 1, 0, 0, DMDUP_SIMPLEX, 0, 1, 0,
       "na_letter_8.5x11in", "one-sided", "1", "(none)", "(none)"},
      {"a4 long edge, manual", DM_PAPERSIZE | DM_DUPLEX | DM_DEFAULTSOURCE, 9, 0, 0,
       DMDUP_VERTICAL, DMBIN_MANUAL, 1, 0, "iso_a4_210x297mm", "two-sided-long-edge", "1",
       "(none)", "manual"},
      {"short edge, collated copies", DM_DUPLEX | DM_COPIES | DM_COLLATE, 0, 0, 0,
       DMDUP_HORIZONTAL, 0, 3, DMCOLLATE_TRUE, "iso_a4_210x297mm", "two-sided-short-edge", "3",
       "separate-documents-collated-copies", "(none)"},
      {"uncollated copies", DM_COPIES, 0, 0, 0, 0, 0, 2, 0, "iso_a4_210x297mm", "(none)", "2",
       "separate-documents-uncollated-copies", "(none)"},
      {"user size", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, DMPAPER_USER, 1000, 1500, 0,
       0, 1, 0, "custom_100x150mm_100x150mm", "(none)", "1", "(none)", "(none)"},
      {"user size of a known paper", DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 2159, 2794, 0, 0, 1, 0,
       "na_letter_8.5x11in", "(none)", "1", "(none)", "(none)"},
      {"bin the printer lacks", DM_DEFAULTSOURCE, 0, 0, 0, 0, DMBIN_TRACTOR, 1, 0,
       "iso_a4_210x297mm", "(none)", "1", "(none)", "(none)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DEVMODEW mode;
    mode.dmFields = c.Fields;
    mode.dmPaperSize = c.Paper;
    mode.dmPaperWidth = c.Width;
    mode.dmPaperLength = c.Length;
    mode.dmDuplex = c.Duplex;
    mode.dmDefaultSource = c.Source;
    mode.dmCopies = c.Copies;
    mode.dmCollate = c.Collate;
    const TJobOptions options = JobOptionsOf(caps, mode, u"Quarterly report \u00e9");
    EXPECT_EQ(OptionOf(options, "media"), c.Media);
    EXPECT_EQ(OptionOf(options, "sides"), c.Sides);
    EXPECT_EQ(OptionOf(options, "copies"), c.CopiesText);
    EXPECT_EQ(OptionOf(options, "multiple-document-handling"), c.Handling);
    EXPECT_EQ(OptionOf(options, "media-source"), c.MediaSource);
    // The name arrives as UTF-16 and leaves as UTF-8, so U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(OptionOf(options, "job-name"), "Quarterly report \xc3\xa9");
  }
}

}  // namespace
