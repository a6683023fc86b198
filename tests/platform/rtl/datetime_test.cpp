/*
 * Checks the arithmetic, text forms and clock hooks of TDateTime, a count of days whose fraction
 * is the time of day. The encode functions are held to known serials first, and At then builds on
 * them to supply most sample values for decoding, weekdays and formatting. Two tests replace
 * process-wide state, the format settings and the clock sources, and put the defaults back before
 * they end, because whatever runs later in the process reads the same state.
 */
#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {
// The plain sum is right only from day 0 on. Before that the fraction points away from zero: 06:00
// on 1899-12-29 is -1.25, whereas this sum would give -1 + 0.25 = -0.75.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}
}  // namespace

TEST(DateTime, KnownDaysAndEveryDayOfTheRangeRoundTrip) {
  // Day 0 is 1899-12-30. 1900-03-01 is 61 because 1900 has no leap day: 2 for 1 January, then 31
  // and 28.
  struct Case {
    int y, m, d;
    double serial;
  } known[] = {
      {1899, 12, 30, 0},   {1899, 12, 31, 1},    {1900, 1, 1, 2},    {1900, 3, 1, 61},
      {1970, 1, 1, 25569}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const Case& c : known) EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y;

  // Every day decodes to the day after the one before and encodes back.
  int32_t py = 0, pm = 12, pd = 31;
  // The seed of 31 December in year 0 lets the first serial, 0001-01-01, pass as a change of year.
  // ASSERT stops at the first wrong day instead of reporting up to 3652059 of them.
  for (int64_t serial = -693593; serial <= 2958465; ++serial) {
    int32_t y, m, d;
    DecodeDate(static_cast<double>(serial), y, m, d);
    bool nextDay = (y == py && m == pm && d == pd + 1) || (y == py && m == pm + 1 && d == 1) ||
                   (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31);
    ASSERT_TRUE(nextDay) << y << "-" << m << "-" << d << " after " << py << "-" << pm << "-" << pd;
    ASSERT_EQ(EncodeDate(y, m, d), static_cast<double>(serial));
    py = y, pm = m, pd = d;
  }
  EXPECT_EQ(py, 9999);
}

TEST(DateTime, TimesDecodeFromTheFractionRoundedToMilliseconds) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  // Serials near 45356 are spaced about 7e-12 day apart, so 23:59:59.999 is not stored exactly and
  // has to be rounded back. The second value lies less than 0.0001 ms before midnight; rounding
  // alone would carry it to 24:00 while the date stayed on the old day.
  struct Case {
    double value;
    int h, m, s, ms;
    int y, mo, d;
  } cases[] = {
      {At(2024, 3, 5, 23, 59, 59, 999), 23, 59, 59, 999, 2024, 3, 5},
      {0.999999999999, 23, 59, 59, 999, 1899, 12, 30},  // never 24:00
      {-1.25, 6, 0, 0, 0, 1899, 12, 29},                // before day 0 the time counts forward
      {1.0 / 3, 8, 0, 0, 0, 1899, 12, 30},
  };
  for (const Case& c : cases) {
    int32_t h, m, s, ms, y, mo, d;
    DecodeTime(c.value, h, m, s, ms);
    DecodeDate(c.value, y, mo, d);
    EXPECT_EQ((std::vector<int>{h, m, s, ms, y, mo, d}),
              (std::vector<int>{c.h, c.m, c.s, c.ms, c.y, c.mo, c.d}))
        << c.value;
  }
}

TEST(DateTime, BadFieldsAndValuesRaise) {
  int dates[][3] = {{2023, 2, 29}, {0, 1, 1},     {10000, 1, 1},
                    {2024, 13, 1}, {2024, 4, 31}, {2024, 1, 0}};
  for (auto& d : dates) {
    EXPECT_THROW(EncodeDate(d[0], d[1], d[2]), EConvertError) << d[0] << "-" << d[1] << "-" << d[2];
    // The 7 is a marker: a refused date must leave the caller's variable as it was.
    TDateTime untouched = 7;
    EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], untouched));
    EXPECT_EQ(untouched, 7);
  }
  int times[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (auto& t : times) EXPECT_THROW(EncodeTime(t[0], t[1], t[2], t[3]), EConvertError);
  // The loop above already shows that this date raises, so only the wording is at stake here.
  try {
    EncodeDate(2023, 2, 29);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
  }

  // NaN fails every ordered comparison, so a test for "below the minimum or above the maximum"
  // would let it through. The two finite values lie one day outside either end of the range.
  for (double bad : {std::nan(""), HUGE_VAL, -693594.0, 2958466.0}) {
    int32_t y, m, d;
    EXPECT_THROW(DecodeDate(bad, y, m, d), EConvertError) << bad;
    EXPECT_THROW(FormatDateTime(u"dd", bad), EConvertError) << bad;
  }
}

TEST(DateTime, CalendarRules) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(1600));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  // Days count from Sunday = 1. Negative serials must wrap, not mirror: (-1 + 6) mod 7 + 1 = 6.
  EXPECT_EQ(DayOfWeek(0), 7);                    // Saturday
  EXPECT_EQ(DayOfWeek(-1), 6);                   // Friday
  EXPECT_EQ(DayOfWeek(At(2024, 5, 14, 18)), 3);  // Tuesday
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);  // Monday
}

TEST(DateTime, PicturesFormatEachPart) {
  const TDateTime t = At(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday afternoon
  // An am/pm mark anywhere in the picture turns H and h to the 12-hour clock, so 14 becomes 2 and
  // 0 becomes 12. An unclosed quote runs to the end of the picture, and characters without a
  // meaning are copied.
  struct Case {
    const char16_t* picture;
    TDateTime value;
    const char16_t* expected;
  } cases[] = {
      {u"dd.MM.yyyy", t, u"05.03.2024"},
      {u"d/M/yy", t, u"5/3/24"},
      {u"dddd, MMMM d, yyyy", t, u"Tuesday, March 5, 2024"},
      {u"ddd MMM", t, u"Tue Mar"},
      {u"HH:mm:ss", t, u"14:07:09"},
      {u"H:m:s", t, u"14:7:9"},
      {u"h:mm am/pm", t, u"2:07 pm"},
      {u"hh:mm AM/PM", t, u"02:07 PM"},
      {u"h:mm AM/PM", At(2024, 3, 5, 0, 30), u"12:30 AM"},
      {u"h AM/PM", At(2024, 3, 5, 12), u"12 PM"},
      {u"yyyy-MM-dd'T'HH:mm:ss", t, u"2024-03-05T14:07:09"},
      {u"'Day' d \"at\" H", t, u"Day 5 at 14"},
      {u"d 'open", t, u"5 open"},
      {u"yyyy|yy", EncodeDate(99, 1, 1), u"0099|99"},
      {u"x% ", t, u"x% "},
      {u"", t, u"03/05/24 14:07:09"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8Encode(FormatDateTime(c.picture, c.value)), Utf8Encode(c.expected))
        << Utf8Encode(c.picture);

  TDateTimeFormats german;
  // Month names are indexed from 0, so 2 is March.
  german.LongMonthNames[2] = u"M\u00e4rz";
  german.TimePMString = u"nachm.";
  EXPECT_EQ(FormatDateTime(u"d. MMMM yyyy, h AM/PM", t, german), u"5. M\u00e4rz 2024, 2 nachm.");
}

TEST(DateTime, ShortFormatsComeFromTheProcessSettings) {
  const TDateTime t = At(2024, 3, 5, 14, 7, 9);
  TDateTimeFormats formats;
  formats.ShortDateFormat = u"dd.MM.yyyy";
  formats.ShortTimeFormat = u"HH:mm";
  SetDateTimeFormats(formats);
  EXPECT_EQ(DateToStr(t), u"05.03.2024");
  EXPECT_EQ(TimeToStr(t), u"14:07");
  EXPECT_EQ(DateTimeToStr(t), u"05.03.2024 14:07");
  EXPECT_EQ(FormatDateTime(u"", t), u"05.03.2024 14:07");
  // The checks above are EXPECT_, which do not leave the test, so this reset is reached even after
  // one of them fails.
  SetDateTimeFormats(TDateTimeFormats{});

  EXPECT_EQ(DateTimeFormatsFromLocale("C"), TDateTimeFormats{});
  EXPECT_EQ(DateTimeFormatsFromLocale("xx_NOWHERE.UTF-8"), TDateTimeFormats{});
  // Literal letters must come out quoted, or the d of "de" would be read back as a day.
  struct Case {
    const char* strftime;
    const char16_t* picture;
  } cases[] = {
      {"%d.%m.%Y", u"dd.MM.yyyy"},
      {"%I:%M:%S %p", u"hh:mm:ss AM/PM"},
      {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", u"yyyy\u5e74MM\u6708dd\u65e5"},
      {"%e de %B", u"d 'de' MMMM"},
      {"%H.%M Uhr", u"HH.mm 'Uhr'"},
      {"%Ex%", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8Encode(PictureFromStrftime(c.strftime)), Utf8Encode(c.picture)) << c.strftime;
}

TEST(DateTime, ClocksCanBeReplaced) {
  SetNowSource([] { return At(2024, 3, 5, 6, 0); });
  EXPECT_EQ(Date(), EncodeDate(2024, 3, 5));
  EXPECT_EQ(Time(), 0.25);
  SetNowSource(nullptr);

  // Restored, Now reads the system's clock in local time: it falls between
  // the whole seconds read just before and just after.
  const auto localAt = [](std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return At(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
              local.tm_sec);
  };
  const auto first = std::chrono::system_clock::now();
  const TDateTime now = Now();
  // localAt drops the fraction of a second, so without the added second a reading at 10.7 would be
  // compared with a limit of 10.
  const auto last = std::chrono::system_clock::now() + std::chrono::seconds(1);
  EXPECT_GE(now, localAt(first));
  EXPECT_LT(now, localAt(last));

  SetTickCountSource([] { return 0xFFFFFFF0u; });
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  SetTickCountSource(nullptr);
  // Restored, the tick count follows the steady clock: what passes between
  // two readings is what that clock counts, to the millisecond.
  const auto steadyBefore = std::chrono::steady_clock::now();
  uint32_t before = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // With 0xFFFFFFF0 before and 4 after, the difference is still 20.
  uint32_t elapsed = GetTickCount() - before;  // unsigned difference survives the wrap
  const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - steadyBefore);
  EXPECT_GE(elapsed, 20u);
  // Both tick readings are cut to whole milliseconds, so from 0.9 to 21.0 they differ by 21
  // although only 20.1 passed; hence the extra 1.
  EXPECT_LE(elapsed, static_cast<uint32_t>(passed.count()) + 1);
}
