/*
 * Converts between calendar fields and TDateTime values and turns such values into text by
 * pictures. Encoding and decoding go through a day count from 1970-01-01, shifted by kUnixEpochDay
 * to the 1899-12-30 base; decoding first passes DayNumber, which rejects values out of range.
 * Formatting decodes the value once, then walks the picture and takes names from a
 * TDateTimeFormats, which can be filled from a system locale by translating its strftime formats.
 * The clock sources and the formats are process-wide state that the Set functions replace.
 */
#include "platform/rtl/datetime.h"

#include <langinfo.h>
#include <locale.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {
// Day numbers of the first and the last valid date.
constexpr int64_t kFirstDay = -693593;  // 0001-01-01
constexpr int64_t kLastDay = 2958465;   // 9999-12-31
// Day number of 1970-01-01.
constexpr int64_t kUnixEpochDay = 25569;

int32_t DaysInMonth(int32_t year, int32_t month) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, by
// counting in 400-year eras of 146097 days starting on March 1.
int64_t DaysFromCivil(int64_t y, int32_t m, int32_t d) {
  // January and February count as the end of the previous year, so a leap day falls last and
  // shifts no month start.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yearOfEra = y - era * 400;
  // (153 * n + 2) / 5 gives the days before month n counted from March: 0, 31, 61, 92 and so on.
  int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the count from 0000-03-01 to 1970-01-01. That date itself has era 4 and dayOfEra
  // 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399; without the last term it would give 400.
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2));
}

// The day number of a value (its integer part), checked against the range.
int64_t DayNumber(TDateTime value) {
  // Written as a negated test so that NaN, for which each comparison is false, is rejected too.
  // The limits lie a day outside the range to admit the time part of the first and last day.
  if (!(value > kFirstDay - 1 && value < kLastDay + 1))
    throw EConvertError("Invalid date and time value");
  // The cast cuts toward zero, which suits negative dates: -1.25 is day -1 with 0.25 of a day,
  // where floor would give -2.
  return static_cast<int64_t>(value);
}

TNowSource& NowSource() {
  static TNowSource source;
  return source;
}

TTickCountSource& TickCountSource() {
  static TTickCountSource source;
  return source;
}

TDateTimeFormats& ProcessFormats() {
  static TDateTimeFormats formats;
  return formats;
}
}  // namespace

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& value) {
  // The month is checked before DaysInMonth runs, because that function indexes its table with
  // month - 1.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  value = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
  return true;
}

TDateTime EncodeDate(int32_t year, int32_t month, int32_t day) {
  TDateTime value;
  if (!TryEncodeDate(year, month, day, value))
    throw EConvertError("Invalid argument to date encode");
  return value;
}

bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // The sum stays in whole milliseconds, at most 86399999, and is divided once, so 12:00 gives
  // exactly 0.5.
  value = (((hour * 60 + min) * 60 + sec) * 1000 + msec) / static_cast<double>(MSecsPerDay);
  return true;
}

TDateTime EncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec) {
  TDateTime value;
  if (!TryEncodeTime(hour, min, sec, msec, value))
    throw EConvertError("Invalid argument to time encode");
  return value;
}

void DecodeDate(TDateTime value, int32_t& year, int32_t& month, int32_t& day) {
  CivilFromDays(DayNumber(value) - kUnixEpochDay, year, month, day);
}

void DecodeTime(TDateTime value, int32_t& hour, int32_t& min, int32_t& sec, int32_t& msec) {
  // fabs is needed for dates before day 0, where the difference is negative: -1.25 leaves -0.25,
  // which reads as 06:00.
  double fraction = std::fabs(value - static_cast<double>(DayNumber(value)));
  auto ms = static_cast<int32_t>(std::lround(fraction * MSecsPerDay));
  // Rounding can reach a full day, as 0.999999999 does; it is held at 23:59:59.999 because the
  // date has already been decoded without a carry.
  if (ms >= MSecsPerDay) ms = MSecsPerDay - 1;
  msec = ms % 1000;
  ms /= 1000;
  sec = ms % 60;
  ms /= 60;
  min = ms % 60;
  hour = ms / 60;
}

int32_t DayOfWeek(TDateTime value) {
  // Day 0, 1899-12-30, was a Saturday.
  int64_t day = DayNumber(value);
  // The second + 7 corrects the negative remainder of early days. Day 0 gives 7 (Saturday), day 1
  // gives 1 (Sunday), and day -7 gives 7 again.
  return static_cast<int32_t>(((day + 6) % 7 + 7) % 7 + 1);
}

TDateTime Now() {
  if (NowSource()) return NowSource()();
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto msec = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // The remainder is negative for a clock before 1970, and EncodeTime would reject it.
  if (msec < 0) msec += 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0. A leap second can be reported as 60, which
  // EncodeTime refuses, so it is held at 59.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                    static_cast<int32_t>(msec));
}

TDateTime Date() { return std::floor(Now()); }

TDateTime Time() {
  // One reading serves both operands; a second call to Now could already fall on the next day.
  TDateTime now = Now();
  return now - std::floor(now);
}

void SetNowSource(TNowSource source) { NowSource() = std::move(source); }

uint32_t GetTickCount() {
  if (TickCountSource()) return TickCountSource()();
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Keeps the low 32 bits, so a count of 4294967301 is answered as 5.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void SetTickCountSource(TTickCountSource source) { TickCountSource() = std::move(source); }

// ---------------------------------------------------------------------------
// Formats

const TDateTimeFormats& DateTimeFormats() { return ProcessFormats(); }

// Assigns into the same object, so a reference obtained earlier from DateTimeFormats shows the new
// values.
void SetDateTimeFormats(const TDateTimeFormats& formats) { ProcessFormats() = formats; }

namespace {
// The picture of one strftime conversion; null for parts that a short date
// or time does not show.
const char16_t* PictureOfConversion(char conversion) {
  static constexpr struct {
    char conversion;
    const char16_t* picture;
  } kTable[] = {
      {'d', u"dd"},
      {'e', u"d"},
      {'m', u"MM"},
      {'y', u"yy"},
      {'Y', u"yyyy"},
      {'H', u"HH"},
      {'k', u"H"},
      {'I', u"hh"},
      {'l', u"h"},
      {'M', u"mm"},
      {'S', u"ss"},
      {'p', u"AM/PM"},
      {'P', u"am/pm"},
      {'b', u"MMM"},
      {'h', u"MMM"},
      {'B', u"MMMM"},
      {'a', u"ddd"},
      {'A', u"dddd"},
      {'D', u"MM/dd/yy"},
      {'F', u"yyyy-MM-dd"},
      {'T', u"HH:mm:ss"},
      {'R', u"HH:mm"},
      {'r', u"hh:mm:ss AM/PM"},
      {'n', u" "},
      {'t', u" "},
      {'%', u"%"},
  };
  for (const auto& entry : kTable)
    if (entry.conversion == conversion) return entry.picture;
  return nullptr;
}
}  // namespace

// Text between conversions is gathered in runs, and letter runs are quoted because FormatDateTime
// would read them as fields: "%H h %M" becomes "HH 'h' mm".
UnicodeString PictureFromStrftime(const char* format) {
  UnicodeString out;
  std::string plain;    // text bytes (UTF-8) copied as they stand
  std::string letters;  // ASCII letters, quoted so that they stay text
  // At most one of the two buffers holds text, since the loop flushes before it switches between
  // them; that keeps the output in source order.
  auto flush = [&] {
    if (!plain.empty()) out += Utf8Decode(plain);
    if (!letters.empty()) out += u"'" + Utf8Decode(letters) + u"'";
    plain.clear();
    letters.clear();
  };
  for (const char* p = format; *p; ++p) {
    char c = *p;
    if (c != '%') {
      if (c == '\'' || c == '"') continue;  // a quote cannot be written in a picture
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (letter ? !plain.empty() : !letters.empty()) flush();
      (letter ? letters : plain) += c;
      continue;
    }
    flush();
    ++p;
    // Skips modifiers and padding flags, so "%-d" gives the same "dd" as "%d".
    while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#')
      ++p;
    // A format that ends inside a conversion stops here, before the loop would step past the
    // terminating zero.
    if (!*p) break;
    if (const char16_t* picture = PictureOfConversion(*p)) out += picture;
  }
  flush();
  return out;
}

TDateTimeFormats DateTimeFormatsFromLocale(const char* localeName) {
  TDateTimeFormats formats;
  locale_t locale = newlocale(LC_TIME_MASK, localeName ? localeName : "", locale_t(0));
  // No locale object exists here, so there is nothing to free.
  if (!locale) return formats;
  formats.ShortDateFormat = PictureFromStrftime(nl_langinfo_l(D_FMT, locale));
  formats.ShortTimeFormat = PictureFromStrftime(nl_langinfo_l(T_FMT, locale));
  // Names are taken only from locales whose text is UTF-8 (or plain ASCII).
  std::string codeset = nl_langinfo_l(CODESET, locale);
  if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") {
    auto text = [&](nl_item item) { return Utf8Decode(nl_langinfo_l(item, locale)); };
    for (int i = 0; i < 12; ++i) {
      formats.ShortMonthNames[i] = text(ABMON_1 + i);
      formats.LongMonthNames[i] = text(MON_1 + i);
    }
    // DAY_1 and ABDAY_1 are Sunday, which matches the index DayOfWeek - 1 used in formatting.
    for (int i = 0; i < 7; ++i) {
      formats.ShortDayNames[i] = text(ABDAY_1 + i);
      formats.LongDayNames[i] = text(DAY_1 + i);
    }
    formats.TimeAMString = text(AM_STR);
    formats.TimePMString = text(PM_STR);
  }
  // The strings of nl_langinfo_l belong to the locale, so it is freed only after they have been
  // converted.
  freelocale(locale);
  return formats;
}

namespace {
// Pads with zeros to at least the given digits and never cuts: 7 in two digits is "07", year 476
// in four is "0476".
void AppendNumber(UnicodeString& out, int32_t value, int digits) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  out.append(text.begin(), text.end());
}

}  // namespace

UnicodeString FormatDateTime(std::u16string_view format, TDateTime value,
                             const TDateTimeFormats& formats) {
  // The joined picture holds at least the blank, so the call recurses only once.
  if (format.empty())
    return FormatDateTime(formats.ShortDateFormat + u" " + formats.ShortTimeFormat, value, formats);

  int32_t year, month, day, hour, min, sec, msec;
  // Both decoders run before the picture is read, so an invalid value raises even if the picture
  // shows only quoted text.
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
  int32_t weekDay = DayOfWeek(value) - 1;

  UnicodeString out;
  size_t i = 0;
  while (i < format.size()) {
    char16_t c = format[i];
    if (c == u'\'' || c == u'"') {
      size_t close = format.find(c, i + 1);
      // An unclosed quote takes the rest of the picture, and i then passes the end and stops the
      // loop.
      if (close == std::u16string_view::npos) close = format.size();
      out.append(format.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    // Tested before the run is counted, because this field is made of different letters. Its first
    // letter alone decides the case.
    if ((c == u'a' || c == u'A') && SameText(format.substr(i, 5), u"am/pm")) {
      const UnicodeString& text = hour < 12 ? formats.TimeAMString : formats.TimePMString;
      out += c == u'a' ? LowerCase(text) : text;
      i += 5;
      continue;
    }
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    // Longer runs of a numeric field still pad to two digits, so "HHH" prints like "HH".
    int width = run >= 2 ? 2 : 1;
    switch (c) {
      case u'd':
        if (run <= 2)
          AppendNumber(out, day, width);
        else
          out += run == 3 ? formats.ShortDayNames[weekDay] : formats.LongDayNames[weekDay];
        break;
      case u'M':
        if (run <= 2)
          AppendNumber(out, month, width);
        else
          out += run == 3 ? formats.ShortMonthNames[month - 1] : formats.LongMonthNames[month - 1];
        break;
      case u'y':
        if (run <= 2)
          AppendNumber(out, year % 100, 2);
        else
          AppendNumber(out, year, 4);
        break;
      case u'h':
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, width);
        break;
      case u'H':
        AppendNumber(out, hour, width);
        break;
      case u'm':
        AppendNumber(out, min, width);
        break;
      case u's':
        AppendNumber(out, sec, width);
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

UnicodeString FormatDateTime(std::u16string_view format, TDateTime value) {
  return FormatDateTime(format, value, DateTimeFormats());
}

UnicodeString DateToStr(TDateTime value) {
  return FormatDateTime(DateTimeFormats().ShortDateFormat, value);
}

UnicodeString TimeToStr(TDateTime value) {
  return FormatDateTime(DateTimeFormats().ShortTimeFormat, value);
}

UnicodeString DateTimeToStr(TDateTime value) { return FormatDateTime(u"", value); }
