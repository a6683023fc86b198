// The functions that band code, field formulas, band variable formulas and
// calculated text objects call to act on a running report, the number
// reader they share, the field-text parser and the start-up of the unit.
//
// A function reaches the report through the evaluator that runs it: the
// evaluator's destination is the merge, its destination object the band
// variable whose formula runs or the parameters of the calculated text
// object being painted.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/paint/ZqRTFEnginePaint.h"

class TParagraph;
class TZqSuperMerge;
struct TZqEvalFormatSettings;

// ---- number reader

// A number in a text as a report reads it from a cell or a field: digits
// and the decimal separator of the settings are collected (at most 100),
// a "(" or "-" before the first of them toggles the sign, everything else
// is skipped. An empty text is 0; a text without digits, or whose digits
// do not convert, is no number (false).
bool ZqReportReadNumber(std::u16string_view Text, const TZqEvalFormatSettings& Settings,
                        double& Value);
// The number of a table cell (or any paragraph with its children): without
// names its plain text is read; with names the first merge field of the
// cell whose name is one of them decides (its text is read), and a cell
// without such a field holds no number.
bool ZqReportReadCellNumber(TParagraph* Cell, const TStrings* FieldNames,
                            const TZqEvalFormatSettings& Settings, double& Value);

// ---- field-text parser

// Flags of the parser's result byte.
constexpr uint8_t ZqFieldTextNoName = 1;        // no name (or an empty pure format)
constexpr uint8_t ZqFieldTextBadCondition = 4;  // a condition without "=" or "#"
constexpr uint8_t ZqFieldTextLoneLetter = 8;    // a lone "a", "b", "A" or "B"
constexpr uint8_t ZqFieldTextOpenQuote = 16;    // a caption without closing quote

// Splits the text of a field into its name, format ("@..."), caption (a
// text in quotes after the name) and, with an option list, its options
// ("+x", "-x", "\x" with optional quoted argument) and conditions
// ("?name=value", "?name#value"), each added to Options in order. With
// IsCommand a blank also ends the name and a leading "@" is no pure format.
uint8_t ZqReportParseFieldText(bool IsCommand, const UnicodeString& Text, TStrings* Options,
                               UnicodeString& Name, UnicodeString& Format, UnicodeString& Caption);

using TZqReportFieldTextParser = uint8_t (*)(bool IsCommand, const UnicodeString& Text,
                                             TStrings* Options, UnicodeString& Name,
                                             UnicodeString& Format, UnicodeString& Caption);
// The process-wide field-text parser: ZqReportParseFieldText once the unit
// has started, nil before and after. Applications may call or replace it;
// the system itself does not call it.
extern TZqReportFieldTextParser ZqReportFieldTextParserHook;

// ---- calculated text objects

// A handler for the paint engine's OnTextObjectPaintCalc that lets Merge
// compute the text of "PAINT_CALC" objects: it makes the parameter record
// from the event's parameters and calls DoCALCObjectPaintEvent. Merge must
// outlive the handler's use.
TZqTextObjectPaintCalcEvent ZqReportPaintCalcEvent(TZqSuperMerge* Merge);

// ---- start-up

// Registers the report functions in the evaluator's function table (which
// must exist: the evaluator unit starts first) and installs the field-text
// parser; shut-down takes the parser away.
void ZqRTEReportFunctionsStartup();
void ZqRTEReportFunctionsShutdown();
