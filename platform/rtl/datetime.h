// Dates and times as TDateTime (days since 1899-12-30 plus the fraction of
// the day), the clocks, and the picture formatting of dates and times.
//
// A date before 1899-12-30 is negative and its time part counts forward
// from its midnight: -1.25 is 1899-12-29 06:00. Dates run from 0001-01-01 to
// 9999-12-31 in the proleptic Gregorian calendar.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/rtl/types.h"

constexpr int32_t MSecsPerDay = 86400000;

bool IsLeapYear(int32_t year);

// The encoders raise EConvertError "Invalid argument to date encode" /
// "Invalid argument to time encode" for a field out of its range; the Try
// forms answer false and leave value alone.
bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& value);
TDateTime EncodeDate(int32_t year, int32_t month, int32_t day);
bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, TDateTime& value);
TDateTime EncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec);

// The decoders raise EConvertError "Invalid date and time value" for NaN,
// infinities and values outside the date range. The time is rounded to the
// nearest millisecond and never reaches 24:00.
void DecodeDate(TDateTime value, int32_t& year, int32_t& month, int32_t& day);
void DecodeTime(TDateTime value, int32_t& hour, int32_t& min, int32_t& sec, int32_t& msec);
// 1 = Sunday ... 7 = Saturday.
int32_t DayOfWeek(TDateTime value);

// Local date and time, to the millisecond.
TDateTime Now();
TDateTime Date();  // today, midnight
TDateTime Time();  // the time part of Now
// Replaces the clock behind Now (tests); an empty source restores it.
using TNowSource = std::function<TDateTime()>;
void SetNowSource(TNowSource source);

// Milliseconds from a steady clock, wrapping at 32 bits: compare
// differences as unsigned values.
uint32_t GetTickCount();
// Replaces the clock behind GetTickCount (tests); an empty source restores it.
using TTickCountSource = std::function<uint32_t()>;
void SetTickCountSource(TTickCountSource source);

// The names and short formats that picture formatting uses. Days start
// with Sunday. The defaults are the plain English ones.
struct TDateTimeFormats {
  UnicodeString ShortDateFormat = u"MM/dd/yy";
  UnicodeString ShortTimeFormat = u"HH:mm:ss";
  std::array<UnicodeString, 12> ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<UnicodeString, 12> LongMonthNames = {
      u"January", u"February", u"March",     u"April",   u"May",      u"June",
      u"July",    u"August",   u"September", u"October", u"November", u"December"};
  std::array<UnicodeString, 7> ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed",
                                                u"Thu", u"Fri", u"Sat"};
  std::array<UnicodeString, 7> LongDayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                               u"Thursday", u"Friday", u"Saturday"};
  UnicodeString TimeAMString = u"AM";
  UnicodeString TimePMString = u"PM";

  bool operator==(const TDateTimeFormats&) const = default;
};

// The process's formats. They stay at the defaults until the program sets
// them (usually from the user's locale at start-up).
const TDateTimeFormats& DateTimeFormats();
void SetDateTimeFormats(const TDateTimeFormats& formats);
// The formats of a locale of the system ("" = the user's locale from the
// environment); the defaults when the locale is not installed.
TDateTimeFormats DateTimeFormatsFromLocale(const char* localeName = "");
// The picture of a strftime date or time format ("%d.%m.%Y" -> "dd.MM.yyyy");
// conversions a picture cannot show are left out.
UnicodeString PictureFromStrftime(const char* format);

// Formats by a picture:
//   d dd      day of the month, without / with a leading zero
//   ddd dddd  short / long day name
//   M MM      month number;  MMM MMMM  short / long month name
//   yy yyyy   year in two / four digits
//   h hh      hour of the 12-hour clock;  H HH  hour of the 24-hour clock
//   m mm      minutes;  s ss  seconds
//   am/pm AM/PM  the morning or afternoon text, in the case of the picture
//   'text' "text"  quoted text as it stands
// Every other character stands for itself. An empty picture gives the short
// date and the short time, joined by a blank. Raises EConvertError for a
// value that is no valid date (see DecodeDate).
UnicodeString FormatDateTime(std::u16string_view format, TDateTime value);
UnicodeString FormatDateTime(std::u16string_view format, TDateTime value,
                             const TDateTimeFormats& formats);

// The value in the process's short date, short time, or both.
UnicodeString DateToStr(TDateTime value);
UnicodeString TimeToStr(TDateTime value);
UnicodeString DateTimeToStr(TDateTime value);
