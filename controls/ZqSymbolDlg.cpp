/*
 * Lets the user pick a character from a font's grid and types it into an editor, or hands it back
 * to the caller when no editor is attached. Execute prepares and shows the form; choosing a font
 * fills IDToUnicode with the codes the font covers, and the grids turn a cell into an index into
 * that list. A click stores the code and font name in FCharacter and FFontName, which Insert then
 * types and records in the dialog's recent list. ZqSymbolDlgStartup has to run before the font's
 * real ranges can be asked; without it a fixed run of codes is shown. The kept form and its
 * component both point at the editor, so the component watches for that editor's removal and
 * clears both pointers.
 */
#include "controls/ZqSymbolDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "controls/ZqTBFonts.h"
#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/input.h"
#include "platform/qt/messages.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// Width and height of a cell in both grids; the column count, the layout and the character height
// all derive from it, so 36 gives characters 24 high.
constexpr int kCellSize = 36;
// The character height in a cell: two thirds of the cell.
constexpr int kCharHeight = kCellSize * 2 / 3;
// These two values match the Windows character set numbers for default and symbol; a font is given
// one or the other by looking at its character map.
constexpr int32_t kDefaultCharset = 1;
constexpr int32_t kSymbolCharset = 2;
// Codes shown when the system cannot tell the font's ranges.
constexpr int32_t kFallbackCodes = 1025;

// The last size of the form, kept for the next one.
int32_t RememberedWidth = 0;
int32_t RememberedHeight = 0;

// First code, last code and name of each subset, in the table's order.
constexpr const char16_t* kSubsetTexts[] = {
    u"0000-007F\tBasic Latin",
    u"0080-00FF Latin-1 Supplement",
    u"0100-017F Latin Extended-A",
    u"0180-024F Latin Extended-B",
    u"0250-02AF IPA Extensions",
    u"1D00-1D7F Phonetic Extensions",
    u"1D80-1DBF Phonetic Extensions Supplement",
    u"02B0-02FF Spacing Modifier Letters",
    u"A700-A71F Modifier Tone Letters",
    u"0300-036F Diacritical Marks",
    u"1DC0-1DFF Diacritical Marks Supplement",
    u"0370-03FF Greek and Coptic",
    u"2C80-2CFF Coptic",
    u"0400-04FF Cyrillic",
    u"0500-052F Cyrillic Supplementary",
    u"0530-058F Armenian",
    u"0590-05FF Basic Hebrew",
    u"0600-06FF Basic Arabic",
    u"0750-077F Arabic Supplement",
    u"07C0-07FF N Ko",
    u"0900-097F Devanagari",
    u"0980-09FF Bengali",
    u"0A00-0A7F Gurmukhi",
    u"0A80-0AFF Gujarati",
    u"0B00-0B7F Oriya",
    u"0B80-0BFF Tamil",
    u"0C00-0C7F Telugu",
    u"0C80-0CFF Kannada",
    u"0D00-0D7F Malayalam",
    u"0E00-0E7F Thai",
    u"0E80-0EFF Lao",
    u"10A0-10FF Georgian",
    u"2D00-2D2F Georgian Supplement",
    u"1B00-1B7F Balinese",
    u"1100-11FF Hangul Jamo",
    u"1E00-1EFF Latin Extended Additional",
    u"2C60-2C7F Latin Extended-C",
    u"1F00-1FFF Greek Extended",
    u"2000-206F General Punctuation",
    u"2E00-2E7F Supplemental Punctuation",
    u"2070-209F Subscripts and Superscripts",
    u"20A0-20CF Currency Symbols",
    u"20D0-20FF Combining Diacritical Marks for Symbols",
    u"2100-214F Letter-like Symbols",
    u"2150-218F Number Forms",
    u"2190-21FF Arrows",
    u"27F0-27FF Supplemental Arrows-A",
    u"2900-297F Supplemental Arrows-B",
    u"2B00-2BFF Miscellaneous Symbols and Arrows",
    u"2200-22FF Mathematical Operators",
    u"27C0-27EF Miscellaneous Mathematical Symbols-A",
    u"2980-29FF Miscellaneous Mathematical Symbols-B",
    u"2A00-2AFF Supplemental Mathematical Operators",
    u"2300-23FF Miscellaneous Technical",
    u"2400-243F Control Pictures",
    u"2440-245F Optical Character Recognition",
    u"2460-24FF Enclosed Alphanumerics",
    u"2500-257F Box Drawing",
    u"2580-259F Block Elements",
    u"25A0-25FF Geometric Shapes",
    u"2600-26FF Miscellaneous Symbols",
    u"2700-27BF Dingbats",
    u"3000-303F Chinese, Japanese, and Korean (CJK) Symbols and Punctuation",
    u"3040-309F Hiragana",
    u"30A0-30FF Katakana",
    u"31F0-31FF Katakana Phonetic Extensions",
    u"3100-312F Bopomofo",
    u"31A0-31Bf Extended Bopomofo",
    u"3130-318F Hangul Compatibility Jamo",
    u"A840-A87F Phags-pa",
    u"3200-32FF Enclosed CJK Letters and Months",
    u"3300-33FF CJK Compatibility",
    u"AC00-D7A3 Hangul",
    u"D800-DFFF Hangul Surrogates",
    u"2E80-2EFF CJK Radicals Supplement",
    u"2F00-2FDF Kangxi Radicals",
    u"2FF0-2FFF Ideographic Description Characters",
    u"3190-319F Kanbun",
    u"3400-4DBF CJK Unified Ideographs Extension A",
    u"4E00-9FFF CJK Unified Ideographs",
    u"E000-F8FF Private Use (Plane 0)",
    u"31C0-31EF CJK Base Strokes",
    u"F900-FAFF CJK Compatibility Ideographs",
    u"FB00-FB4F Alphabetical Presentation Forms",
    u"FB50-FDFF Arabic Presentation Forms-A",
    u"FE20-FE2F Combining Half Marks",
    u"FE10-FE1F Vertical Forms",
    u"FE30-FE4F CJK Compatibility Forms",
    u"FE50-FE6F Small Form Variants",
    u"FE70-FEFE Arabic Presentation Forms-B",
    u"FF00-FFEF Halfwidth and Fullwidth Forms",
    u"FFF0-FFFF Specials",
    u"0F00-0FFF Tibetan",
    u"0700-074F Syriac",
    u"0780-07BF Thaana",
    u"0D80-0DFF Sinhala",
    u"1000-109F Myanmar",
    u"1200-137F Ethiopic",
    u"1380-139F Ethiopic Supplement",
    u"2D80-2DDF Ethiopic Extended",
    u"13A0-13FF Cherokee",
    u"1400-167F Canadian Aboriginal Syllabics",
    u"1680-169F Ogham",
    u"16A0-16FF Runic",
    u"1780-17FF Khmer",
    u"19E0-19FF Khmer Symbols",
    u"1800-18AF Mongolian",
    u"2800-28FF Braille",
    u"A000-A48F Yi",
    u"A490-A4CF Yi Radicals",
    u"1700-171F Tagalog",
    u"1720-173F Hanunoo",
    u"1740-175F Buhid",
    u"1760-177F Tagbanwa",
    u"FE00-FE0F Variation Selectors",
    u"1900-194F Limbu",
    u"1950-197F Tai Le",
    u"1980-19DF New Tai Lue",
    u"1A00-1A1F Buginese",
    u"2C00-2C5F Glagolitic",
    u"2D40-2D7F Tifinagh",
    u"4DC0-4DFF Yijing Hexagram Symbols",
    u"A800-A82F Syloti Nagri",
};

// A function-local static is built on first use, so the table does not depend on the order in
// which source files are initialized. Holding it by pointer lets shutdown free it and lets a later
// call see that it has to be built again.
std::unique_ptr<std::vector<TWinSubset>>& SubsetTable() {
  static std::unique_ptr<std::vector<TWinSubset>> table;
  return table;
}

// Both letter cases are needed, since the subset table mixes them ("31A0-31Bf"). Anything that is
// no hex digit gives -1, which ParseHex takes as failure.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// At most four digits are taken, so the sum cannot exceed 0xFFFF and the narrowing cast loses
// nothing. On failure the value stays untouched. "017F" runs 0, 1, 23, 383.
bool ParseHex(std::u16string_view text, char16_t& value) {
  if (text.empty() || text.size() > 4) return false;
  uint32_t v = 0;
  for (char16_t c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  value = static_cast<char16_t>(v);
  return true;
}

// Whether the font has a character map for symbol text (platform 3,
// encoding 0 of its "cmap" table).
bool HasSymbolCharacterMap(HFONT font) {
  // A null handle counts as a font without a symbol map, so the callers fall back to the default
  // character set.
  if (font == nullptr) return false;
  // The table tag with its bytes in file order.
  const uint32_t tag = 'c' | ('m' << 8) | ('a' << 16) | (static_cast<uint32_t>('p') << 24);
  // Font files store numbers with the high byte first, hence the shifts instead of a plain copy.
  // The header is two 16-bit fields, version and number of records; only the second is used. A
  // short read means that the font has no such table or is not an outline font.
  uint8_t head[4];
  if (GetFontData(*font, tag, 0, head, sizeof head) != sizeof head) return false;
  const uint32_t tables = static_cast<uint32_t>(head[2]) << 8 | head[3];
  for (uint32_t t = 0; t < tables; ++t) {
    uint8_t record[4];
    // Records are 8 bytes each behind the 4-byte header, so record 2 starts at 4 + 8 * 2 = 20.
    // Only platform and encoding, the first half of the record, are read. A failed read ends the
    // search as "no symbol map".
    if (GetFontData(*font, tag, 4 + 8 * t, record, sizeof record) != sizeof record) return false;
    const uint32_t platform = static_cast<uint32_t>(record[0]) << 8 | record[1];
    const uint32_t encoding = static_cast<uint32_t>(record[2]) << 8 | record[3];
    if (platform == 3 && encoding == 0) return true;
  }
  return false;
}

// The character set a font takes here: symbol for a font with a symbol
// character map, else the default one.
int32_t CharsetOfFont(const UnicodeString& name) {
  // The probe runs on a font of its own with the default character set, so no canvas font is
  // disturbed. It opens the font anew on every call, and the recent grid calls it for each filled
  // cell it paints.
  TFont font;
  font.SetName(name);
  font.SetCharset(kDefaultCharset);
  return HasSymbolCharacterMap(font.Handle()) ? kSymbolCharset : kDefaultCharset;
}

// A recent entry: "font=$code".
void SplitRecent(const UnicodeString& entry, UnicodeString& font, char16_t& ch) {
  // The "$" makes StrToIntDef read the code as hexadecimal: "Wingdings=$004A" gives the font
  // "Wingdings" and code 74. A code that is missing, malformed or outside 16 bits becomes a space,
  // so a damaged entry still yields a character that can be drawn.
  UnicodeString code;
  ZqSplitNameValue(entry, font, code);
  const int32_t value = StrToIntDef(code, 32);
  ch = static_cast<char16_t>(value >= 0 && value <= 0xFFFF ? value : 32);
}

}  // namespace

// While this is null the form does not ask the system for ranges and shows the fallback codes
// without a subset list.
TZqGetFontUnicodeRangesFunc ZqGetFontUnicodeRanges = nullptr;

// Splits a text like "0370-03FF Greek and Coptic": the "-" is at 4, the separator at 9, the name
// starts at 10. Any character up to 32 ends the second code, so a tab serves as well as a space.
// The result is built aside and moved out at the end, so Subset is unchanged when false is
// returned.
bool ZqParseWinSubset(const UnicodeString& Text, TWinSubset& Subset) {
  const size_t minus = Text.find(u'-');
  if (minus == UnicodeString::npos) return false;
  size_t sep = minus + 1;
  while (sep < Text.size() && Text[sep] > 32) ++sep;
  if (sep >= Text.size()) return false;
  TWinSubset result;
  if (!ParseHex(std::u16string_view(Text).substr(0, minus), result.First)) return false;
  if (!ParseHex(std::u16string_view(Text).substr(minus + 1, sep - minus - 1), result.Last)) {
    return false;
  }
  result.Name = Text.substr(sep + 1);
  Subset = std::move(result);
  return true;
}

// Parses the texts once and keeps the result for later calls. The entries stay in the table's
// order, which is not the order of the codes, so callers cannot search it as a sorted list. An
// entry that fails to parse is left out.
const std::vector<TWinSubset>& ZqWinSubsets() {
  auto& table = SubsetTable();
  if (!table) {
    table = std::make_unique<std::vector<TWinSubset>>();
    table->reserve(std::size(kSubsetTexts));
    for (const char16_t* text : kSubsetTexts) {
      TWinSubset subset;
      if (ZqParseWinSubset(text, subset)) table->push_back(std::move(subset));
    }
  }
  return *table;
}

void ZqSymbolDlgStartup() {
  // The cast names the exact signature, which picks one function should the name be overloaded.
  ZqGetFontUnicodeRanges = static_cast<uint32_t (*)(HDC, GLYPHSET*)>(&GetFontUnicodeRanges);
}

// Forms keep a plain pointer to the subset table from FormCreate on, so no form may list a font
// after this has run.
void ZqSymbolDlgShutdown() {
  ZqGetFontUnicodeRanges = nullptr;
  SubsetTable().reset();
}

// ---------------------------------------------------------------- the grid

TZqDrawGrid::TZqDrawGrid(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }

// The count never drops below 1, because the form divides by it to turn indexes into rows. The
// current column is pulled back inside the new width; the early return keeps repeated layout calls
// from repainting.
void TZqDrawGrid::SetColCount(int Value) {
  Value = std::max(1, Value);
  if (Value == FColCount) return;
  FColCount = Value;
  FCol = std::min(FCol, FColCount - 1);
  UpdateScrollBar();
  Invalidate();
}

// Like the columns, at least one row always remains and the current row is pulled back into range.
// UpdateScrollBar then also corrects the top row if the grid became shorter than the scrolled
// position.
void TZqDrawGrid::SetRowCount(int Value) {
  Value = std::max(1, Value);
  if (Value == FRowCount) return;
  FRowCount = Value;
  FRow = std::min(FRow, FRowCount - 1);
  UpdateScrollBar();
  Invalidate();
}

// Sizes are held at 1 or more since VisibleRowCount and MouseToCell divide by them.
void TZqDrawGrid::SetDefaultSize(int ColWidth, int RowHeight) {
  FColWidth = std::max(1, ColWidth);
  FRowHeight = std::max(1, RowHeight);
  UpdateScrollBar();
  Invalidate();
}

// Counts whole rows only: a client height of 100 with rows of 36 gives 2. The minimum of 1 keeps
// paging and scrolling moving in a grid lower than one row.
int TZqDrawGrid::VisibleRowCount() { return std::max(1, ClientHeight() / FRowHeight); }

// The limit leaves the last page full: 100 rows with 10 visible allow a top row of at most 90.
// Since values are clamped here, callers may pass anything, such as a top row minus a page.
void TZqDrawGrid::SetTopRow(int Value) {
  Value = std::clamp(Value, 0, std::max(0, FRowCount - VisibleRowCount()));
  if (Value == FTopRow) return;
  FTopRow = Value;
  UpdateScrollBar();
  Invalidate();
}

// Cells outside the grid or scrolled out of view give an empty rectangle, which Paint uses as its
// sign to skip them. A row cut off by the lower edge still gets its full rectangle.
RECT TZqDrawGrid::CellRect(int ACol, int ARow) {
  if (ACol < 0 || ACol >= FColCount || ARow < FTopRow || ARow >= FRowCount) return {0, 0, 0, 0};
  const int left = ACol * FColWidth;
  const int top = (ARow - FTopRow) * FRowHeight;
  if (top >= ClientHeight()) return {0, 0, 0, 0};
  return {left, top, left + FColWidth, top + FRowHeight};
}

// ACol and ARow are also written when the point lies right of or below the cells, so they may be
// used only after a true result. A negative point leaves them as they were.
bool TZqDrawGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
  if (X < 0 || Y < 0) return false;
  ACol = X / FColWidth;
  ARow = FTopRow + Y / FRowHeight;
  return ACol < FColCount && ARow < FRowCount;
}

// Clamps the target, so key handling can simply add or subtract and stop at the edges without
// wrapping. Then it scrolls just far enough to show the row: with 5 visible rows and top row 0,
// moving to row 7 sets the top row to 3 and shows rows 3 to 7.
void TZqDrawGrid::MoveCurrent(int ACol, int ARow) {
  ACol = std::clamp(ACol, 0, FColCount - 1);
  ARow = std::clamp(ARow, 0, FRowCount - 1);
  if (ACol != FCol || ARow != FRow) {
    FCol = ACol;
    FRow = ARow;
    Invalidate();
  }
  if (FRow < FTopRow) {
    SetTopRow(FRow);
  } else if (FRow >= FTopRow + VisibleRowCount()) {
    SetTopRow(FRow - VisibleRowCount() + 1);
  }
}

void TZqDrawGrid::UpdateScrollBar() {
  // Without a window there is no bar to set, and touching Handle() here could create the window
  // early. Resize calls this method again once a size is set.
  if (!HandleAllocated()) return;
  const int visible = VisibleRowCount();
  const bool needed = ScrollBarsAllowed && FRowCount > visible;
  ShowScrollBar(Handle(), SB_VERT, needed);
  // The top row is corrected before the early return, so a grid that no longer needs a bar goes
  // back to row 0.
  FTopRow = std::clamp(FTopRow, 0, std::max(0, FRowCount - visible));
  if (!needed) return;
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // Windows lets the thumb go up to nMax - nPage + 1. With 100 rows and 10 visible that is 99 - 10
  // + 1 = 90, the same limit SetTopRow uses, so bar and grid agree at the end.
  info.nMax = FRowCount - 1;
  info.nPage = static_cast<UINT>(visible);
  info.nPos = FTopRow;
  SetScrollInfo(Handle(), SB_VERT, &info, true);
}

void TZqDrawGrid::Resize() {
  UpdateScrollBar();
  TCustomControl::Resize();
}

void TZqDrawGrid::Paint() {
  TCanvas& canvas = Canvas();
  const RECT client = ClientRect();
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(clWindow);
  canvas.FillRect(client);
  // One row more than the whole visible ones is drawn, so the strip at the lower edge shows a
  // cut-off row and not bare background.
  const int rows = std::min(FRowCount - FTopRow, VisibleRowCount() + 1);
  for (int r = 0; r < rows; ++r) {
    const int row = FTopRow + r;
    for (int c = 0; c < FColCount; ++c) {
      const RECT cell = CellRect(c, row);
      if (cell.right <= cell.left) continue;
      const bool current = c == FCol && row == FRow;
      // The brush is set again for each cell because OnDrawCell may leave it changed; DrawCharCell
      // sets it to clear. The font colour chosen here reaches the text, as that method sets name,
      // character set and height but not colour.
      canvas.Brush().SetStyle(bsSolid);
      canvas.Brush().SetColor(current ? clHighlight : clWindow);
      canvas.FillRect(cell);
      canvas.Font().SetColor(current ? clHighlightText : clWindowText);
      if (OnDrawCell) OnDrawCell(this, c, row, cell);
      // The grid lines: right and bottom edge of every cell.
      canvas.Pen().SetStyle(psSolid);
      canvas.Pen().SetColor(clBtnShadow);
      // LineTo leaves out its end point, so the line goes on to left - 1 to colour the leftmost
      // pixel too. The lines come after OnDrawCell, since a handler may fill the whole cell.
      canvas.MoveTo(cell.right - 1, cell.top);
      canvas.LineTo(cell.right - 1, cell.bottom - 1);
      canvas.LineTo(cell.left - 1, cell.bottom - 1);
    }
  }
}

void TZqDrawGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Focus is taken first so that the arrow keys work after a click. The current cell moves before
  // the click event arrives, which is why the click handlers can read Col() and Row() instead of a
  // mouse position.
  if (CanFocus() && !Focused()) SetFocus();
  int col = 0, row = 0;
  if (Button == mbLeft && MouseToCell(X, Y, col, row)) MoveCurrent(col, row);
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TZqDrawGrid::Click() {
  // The release that ends a double click is no click of its own.
  if (FSkipClick) {
    FSkipClick = false;
    return;
  }
  TCustomControl::Click();
}

void TZqDrawGrid::DblClick() {
  // Set before the handlers run, and taken back by the next Click or by a key that moves the cell.
  // Without it the character of a double click would be chosen once more on release.
  FSkipClick = true;
  TCustomControl::DblClick();
}

void TZqDrawGrid::KeyDown(WORD& Key, TShiftState Shift) {
  // The inherited handling goes first, so a key handler can change or clear Key before the grid
  // reads it.
  TCustomControl::KeyDown(Key, Shift);
  int col = FCol, row = FRow;
  switch (Key) {
    case VK_LEFT:
      --col;
      break;
    case VK_RIGHT:
      ++col;
      break;
    case VK_UP:
      --row;
      break;
    case VK_DOWN:
      ++row;
      break;
    case VK_PRIOR:
      row -= VisibleRowCount();
      break;
    case VK_NEXT:
      row += VisibleRowCount();
      break;
    case VK_HOME:
      row = 0;
      col = 0;
      break;
    case VK_END:
      row = FRowCount - 1;
      col = FColCount - 1;
      break;
    default:
      return;
  }
  // The old cell is kept to tell whether the key really moved: an arrow against the edge is
  // consumed through Key = 0 but chooses nothing again.
  const int oldCol = FCol, oldRow = FRow;
  MoveCurrent(col, row);
  Key = 0;
  // A cell reached by the keyboard is chosen as by a click.
  if (FCol != oldCol || FRow != oldRow) {
    // The inherited Click is called directly and the flag cleared, so a mark left by an earlier
    // double click cannot swallow this choice or a later one.
    FSkipClick = false;
    TCustomControl::Click();
  }
}

bool TZqDrawGrid::DoMouseWheelDown(TShiftState, POINT) {
  // Three rows a notch; SetTopRow stops at both ends. The current cell stays where it is and may
  // scroll out of view.
  SetTopRow(FTopRow + 3);
  return true;
}

bool TZqDrawGrid::DoMouseWheelUp(TShiftState, POINT) {
  SetTopRow(FTopRow - 3);
  return true;
}

void TZqDrawGrid::WndProc(TMessage& message) {
  if (message.Msg != WM_VSCROLL) {
    TCustomControl::WndProc(message);
    return;
  }
  // Only vertical scrolling is handled here. The other messages have gone to the base already, and
  // a zero result marks this one as done.
  const TWMScroll scroll = ScrollMessageOf(message);
  const int page = VisibleRowCount();
  switch (scroll.ScrollCode) {
    case SB_LINEUP:
      SetTopRow(FTopRow - 1);
      break;
    case SB_LINEDOWN:
      SetTopRow(FTopRow + 1);
      break;
    case SB_PAGEUP:
      SetTopRow(FTopRow - page);
      break;
    case SB_PAGEDOWN:
      SetTopRow(FTopRow + page);
      break;
    case SB_TOP:
      SetTopRow(0);
      break;
    case SB_BOTTOM:
      // The row count lies past the last allowed top row on purpose; SetTopRow clamps it to the
      // last full page.
      SetTopRow(FRowCount);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The position is asked from the bar because the message itself carries only 16 bits of it,
      // while nTrackPos is a full integer.
      SCROLLINFO info;
      info.fMask = SIF_TRACKPOS;
      if (GetScrollInfo(Handle(), SB_VERT, &info)) SetTopRow(info.nTrackPos);
      break;
    }
    default:
      break;
  }
  // Runs for codes without a case too, such as the end of a drag, so that the thumb settles on the
  // row the grid really shows.
  UpdateScrollBar();
  message.Result = 0;
}

// ---------------------------------------------------------------- the form

// Hands the activation, the hiding and the resizing of the form's window
// to the form.
class TZqSymbolFormFilter : public QObject {
public:
  // The parent is the group box, but the form deletes the filter itself in its destructor, ahead
  // of its other members.
  TZqSymbolFormFilter(TZqSymbolDialogEx* form, QObject* parent) : QObject(parent), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::WindowActivate:
        // The first activation after showing may come after the form
        // read its font already; only a return to the form reads again.
        if (watched == FForm->Widget() && (!FForm->FActivated || FForm->FDeactivated)) {
          FForm->FActivated = true;
          FForm->FDeactivated = false;
          FForm->FormActivate();
        }
        break;
      case QEvent::WindowDeactivate:
        if (watched == FForm->Widget() && FForm->FActivated) FForm->FDeactivated = true;
        break;
      case QEvent::Hide:
        if (watched == FForm->Widget()) FForm->FormClose();
        break;
      case QEvent::Resize:
        if (watched == FForm->Widget()) FForm->Panel1Resize();
        break;
      default:
        break;
    }
    // The events are only watched: the base returns false, so the window still handles each of
    // them itself.
    return QObject::eventFilter(watched, event);
  }

private:
  TZqSymbolDialogEx* FForm;
};

// Builds the controls, connects them, and only then installs the filter and fills the font list.
// The first SetBounds therefore causes no Panel1Resize. The dialog component is found through the
// owner; with another owner dlg is null and there is no recent list.
TZqSymbolDialogEx::TZqSymbolDialogEx(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqSymbolDialogEx");
  SetCaption(u"Insert Symbol");
  dlg = dynamic_cast<TZqSymbolDlgEx*>(AOwner);
  QWidget* w = Widget();
  w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                    Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

  Panel1 = new QGroupBox(w);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  labFont = new QLabel(QStringLiteral("Font:"), Panel1);
  labFont->setObjectName(QStringLiteral("labFont"));
  cbxFontList = new QComboBox(Panel1);
  cbxFontList->setObjectName(QStringLiteral("cbxFontList"));
  cbxFontList->setEditable(false);
  labMode = new QLabel(QStringLiteral("Subset:"), Panel1);
  labMode->setObjectName(QStringLiteral("labMode"));
  cmSubsets = new QComboBox(Panel1);
  cmSubsets->setObjectName(QStringLiteral("cmSubsets"));
  cmSubsets->setEditable(false);

  // The grids paint through our canvas: they are controls of the form,
  // laid over the group box.
  CharacterGrid = new TZqDrawGrid(this);
  CharacterGrid->SetName(u"CharacterGrid");
  CharacterGrid->SetParent(this);
  CharacterGrid->SetDefaultSize(kCellSize, kCellSize);
  LastCharGrid = new TZqDrawGrid(this);
  LastCharGrid->SetName(u"LastCharGrid");
  LastCharGrid->SetParent(this);
  LastCharGrid->SetDefaultSize(kCellSize, kCellSize);
  LastCharGrid->ScrollBarsAllowed = false;
  LastCharGrid->SetRowCount(1);

  CharCode = new QLabel(w);
  CharCode->setObjectName(QStringLiteral("CharCode"));
  BackSpace = new QPushButton(QStringLiteral("<<"), w);
  BackSpace->setObjectName(QStringLiteral("BackSpace"));
  OKButton = new QPushButton(QStringLiteral("OK"), w);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), w);
  SetCancelButton(btnCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  SetBounds(0, 0, 500, 440);

  QObject::connect(cbxFontList, &QComboBox::currentIndexChanged,
                   [this](int) { cbxFontListChange(); });
  QObject::connect(cmSubsets, &QComboBox::currentIndexChanged, [this](int) { cmSubsetsChange(); });
  QObject::connect(OKButton, &QPushButton::clicked, [this] { OKButtonClick(); });
  QObject::connect(btnCancel, &QPushButton::clicked, [this] { btnCancelClick(); });
  QObject::connect(BackSpace, &QPushButton::clicked, [this] { BackSpaceClick(); });
  // The grids know nothing of fonts or codes: they report a column and a row, and the form looks
  // up what belongs there.
  CharacterGrid->OnDrawCell = [this](TObject*, int c, int r, const RECT& rect) {
    CharacterGridDrawCell(c, r, rect);
  };
  CharacterGrid->OnClick = [this](TObject*) { CharacterGridClick(); };
  CharacterGrid->OnDblClick = [this](TObject*) { CharacterGridDblClick(); };
  CharacterGrid->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
    CharacterGridMouseMove(x, y);
  };
  LastCharGrid->OnDrawCell = [this](TObject*, int c, int r, const RECT& rect) {
    LastCharGridDrawCell(c, r, rect);
  };
  // One click on a recent character already inserts it, since the click event is bound to the
  // method that inserts.
  LastCharGrid->OnClick = [this](TObject*) { LastCharGridDblClick(); };

  FFilter = new TZqSymbolFormFilter(this, Panel1);
  w->installEventFilter(FFilter);
  FormCreate();
  Layout();
}

TZqSymbolDialogEx::~TZqSymbolDialogEx() {
  // The window's last events find no form to tell.
  Widget()->removeEventFilter(FFilter);
  delete FFilter;
  FormDestroy();
}

// The list belongs to the dialog component and so outlives a form that is freed after each run.
// Callers have to expect null.
TStringList* TZqSymbolDialogEx::Recent() const { return dlg != nullptr ? &dlg->MRUList : nullptr; }

void TZqSymbolDialogEx::FormCreate() {
  aModalResult = mrNone;
  // Signals are held back, as adding the first item selects it and would call cbxFontListChange
  // before FWinSubsets is set.
  const QSignalBlocker block(cbxFontList);
  cbxFontList->clear();
  for (const UnicodeString& name : ZqInstalledFontNames()) cbxFontList->addItem(ToQ(name));
  FWinSubsets = &ZqWinSubsets();
}

void TZqSymbolDialogEx::FormDestroy() {
  FListed.clear();
  IDToUnicode.clear();
}

void TZqSymbolDialogEx::DoShow() {
  // Both flags start anew with each showing, so the font is read exactly once whichever comes
  // first, the activation event or the timer. The window is the timer's context: if it is
  // destroyed before, the call is dropped.
  FActivated = false;
  FDeactivated = false;
  FormShow();
  // The form's window may show without being activated (offscreen, or
  // under a window manager that does not give it the focus): it reads its
  // font once it is up all the same.
  QTimer::singleShot(0, Widget(), [this] {
    if (!FActivated) {
      FActivated = true;
      FormActivate();
    }
  });
  TZqShadedForm::DoShow();
}

void TZqSymbolDialogEx::ShowModeless() {
  // DoShow is called directly, so calling this for a form that is already up also resets the
  // insert count and reads the editor's font again.
  DoShow();
  Show();
  Widget()->activateWindow();
}

void TZqSymbolDialogEx::FormShow() {
  // Each dimension is judged by itself: one of 50 or less counts as not remembered and leaves the
  // present width or height. The sizes start at 0, so the first form keeps the size set in its
  // constructor.
  if (RememberedWidth > 50 || RememberedHeight > 50) {
    SetBounds(Left(), Top(), RememberedWidth > 50 ? RememberedWidth : Width(),
              RememberedHeight > 50 ? RememberedHeight : Height());
  }
  Panel1Resize();
  CharacterGrid->SetRowCount(65535 / CharacterGrid->ColCount() + 1);
  // Count holds the characters inserted during this showing. Starting at 0 with a disabled button
  // keeps BackSpace from deleting text that was there before.
  count = 0;
  BackSpace->setEnabled(false);
}

// Reached through the window's hide event, so it covers each way the window goes away, not only
// the buttons.
void TZqSymbolDialogEx::FormClose() {
  RememberedWidth = Width();
  RememberedHeight = Height();
}

void TZqSymbolDialogEx::Panel1Resize() {
  // A form narrower than one cell still has one column.
  const int columns = std::max(1, (ClientWidth() - 10) / kCellSize);
  CharacterGrid->SetColCount(columns);
  CharacterGrid->SetRowCount(65535 / columns + 1);
  LastCharGrid->SetColCount(columns);
  Layout();
}

// Places everything from the bottom up: buttons, recent row, then the grid in what is left. For a
// client area of 500 by 440 the buttons start at 406, the panel ends at 399, the recent row starts
// at 357, and the grid runs from 52 to 349, room for 8 whole rows.
void TZqSymbolDialogEx::Layout() {
  const int w = ClientWidth();
  const int h = ClientHeight();
  const int buttonsTop = h - 34;
  Panel1->setGeometry(2, 0, std::max(40, w - 4), std::max(120, buttonsTop - 6));
  const int panelBottom = Panel1->geometry().bottom();
  const int gridLeft = 5;
  const int gridWidth = std::max(kCellSize, w - 10);
  const int gridTop = Panel1->geometry().top() + 52;
  const int lastTop = panelBottom - 6 - kCellSize;
  // This has to precede the grid's height: when the recent row is hidden, the big grid extends
  // down to that row's lower edge and reads it from these bounds.
  LastCharGrid->SetBounds(gridLeft, lastTop, LastCharGrid->ColCount() * kCellSize, kCellSize);
  const int gridBottom =
      LastCharGrid->Visible() ? lastTop - 8 : LastCharGrid->Top() + LastCharGrid->Height();
  CharacterGrid->SetBounds(gridLeft, gridTop, gridWidth, std::max(kCellSize, gridBottom - gridTop));

  // The font and subset lists share the line above the grid.
  const int lineTop = 20;
  labFont->adjustSize();
  labMode->adjustSize();
  const int half = Panel1->width() / 2;
  labFont->move(gridLeft, lineTop + 3);
  labMode->move(half, lineTop + 3);
  // Qt's right() is the last pixel inside a rectangle, hence the + 1 before the gap of 4.
  const int fontLeft = labFont->geometry().right() + 1 + 4;
  cbxFontList->setGeometry(fontLeft, lineTop, std::max(40, half - 8 - fontLeft), 24);
  const int subsetsLeft = labMode->geometry().right() + 1 + 4;
  // The lists are children of the panel while the grids are placed on the form, so the panel's
  // left edge is subtracted to get the grid's right edge in panel coordinates.
  const int gridRight = gridLeft + gridWidth - Panel1->geometry().left();
  cmSubsets->setGeometry(subsetsLeft, lineTop, std::max(40, gridRight - subsetsLeft), 24);

  CharCode->setGeometry(8, buttonsTop + 4, 80, 22);
  btnCancel->setGeometry(w - 8 - 84, buttonsTop, 84, 28);
  OKButton->setGeometry(w - 8 - 84 - 8 - 84, buttonsTop, 84, 28);
  BackSpace->setGeometry(w - 8 - 3 * 84 - 16, buttonsTop, 84, 28);
  // The grids lie over the group box as separate controls; without raising them the box could
  // cover them and take their mouse events.
  CharacterGrid->Widget()->raise();
  LastCharGrid->Widget()->raise();
}

void TZqSymbolDialogEx::FormActivate() {
  // The font at the editor's cursor wins over the one stored in the form, so returning to an open
  // form follows a cursor that has moved meanwhile. Without an editor or a font name there,
  // FFontName is used.
  UnicodeString name = FFontName;
  if (fsEditBox != nullptr) {
    UnicodeString writing;
    if (fsEditBox->WritingAttr()->GetFontName(writing) && !writing.empty()) name = writing;
  }
  const QString wanted = ToQ(name);
  {
    // The selection is made silently because the list is read explicitly below; otherwise it would
    // be read twice, or not at all when the font was selected already.
    const QSignalBlocker block(cbxFontList);
    for (int i = 0; i < cbxFontList->count(); ++i) {
      if (cbxFontList->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) {
        cbxFontList->setCurrentIndex(i);
        break;
      }
    }
  }
  CharacterGrid->Canvas().Font().SetName(name);
  CharacterGrid->Canvas().Font().SetCharset(kDefaultCharset);
  cbxFontListChange();
  Layout();
}

void TZqSymbolDialogEx::cbxFontListChange() {
  const UnicodeString name = FromQ(cbxFontList->currentText());
  // The grid's canvas font also serves as state: the click handlers read the chosen font's name
  // back from it. Whatever draws in this grid must leave that name in place.
  TFont& font = CharacterGrid->Canvas().Font();
  if (!name.empty()) font.SetName(name);
  // The default character set is put back before the probe, so that the symbol setting of the
  // previous font does not influence which font is opened now.
  font.SetCharset(kDefaultCharset);
  font.SetHeight(-kCharHeight);
  aCharset = HasSymbolCharacterMap(font.Handle()) ? kSymbolCharset : kDefaultCharset;
  font.SetCharset(static_cast<TFontCharset>(aCharset));
  cbxFontList->setFocus();
  // Clearing and refilling would otherwise call cmSubsetsChange, which scrolls the grid while
  // FListed is still being built.
  const QSignalBlocker block(cmSubsets);
  cmSubsets->clear();
  FListed.clear();
  const int columns = CharacterGrid->ColCount();

  std::vector<uint32_t> buffer;
  GLYPHSET* glyphs = nullptr;
  if (ZqGetFontUnicodeRanges != nullptr) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The guards run in reverse order: the old font is selected back first and the device context
    // deleted after it. Windows wants it that way, since a font must not be deleted while it is
    // selected.
    TFinally freeDc([&] { DeleteDC(dc); });
    HGDIOBJ old = SelectObject(dc, font.Handle());
    TFinally deselect([&] { SelectObject(dc, old); });
    // The first call, without a buffer, only tells the size needed. The buffer is made of 32-bit
    // words so that it is aligned for the record, with the byte count rounded up: 30 bytes take 8
    // words.
    const uint32_t size = ZqGetFontUnicodeRanges(dc, nullptr);
    if (size >= sizeof(GLYPHSET)) {
      buffer.assign((size + sizeof(uint32_t) - 1) / sizeof(uint32_t), 0);
      glyphs = reinterpret_cast<GLYPHSET*>(buffer.data());
      if (ZqGetFontUnicodeRanges(dc, glyphs) == 0) glyphs = nullptr;
    }
  }
  // Codes 0 to 1024 stand in for the unknown ranges. Without ranges no subset has a place in the
  // grid, so the subset list and its label are hidden. Rows are rounded up: with 13 columns, 1037
  // / 13 = 79 rows hold all 1025 codes.
  if (glyphs == nullptr) {
    IDToUnicode.resize(kFallbackCodes);
    for (int32_t i = 0; i < kFallbackCodes; ++i)
      IDToUnicode[static_cast<size_t>(i)] = static_cast<char16_t>(i);
    cmSubsets->setVisible(false);
    labMode->setVisible(false);
    CharacterGrid->SetRowCount((columns + kFallbackCodes - 1) / columns);
    CharacterGrid->Invalidate();
    return;
  }
  cmSubsets->setVisible(true);
  labMode->setVisible(true);
  // The record tells how many ranges follow; never more than it holds.
  const size_t capacity =
      (buffer.size() * sizeof(uint32_t) - offsetof(GLYPHSET, ranges)) / sizeof(WCRANGE);
  const uint32_t rangeCount = std::min<uint32_t>(glyphs->cRanges, static_cast<uint32_t>(capacity));
  // Sized by the font's own glyph count, which also bounds the loops below; the vector is cut to
  // the codes really written afterwards.
  IDToUnicode.assign(glyphs->cGlyphsSupported, 0);
  const std::vector<TWinSubset>& table = *FWinSubsets;
  // Marks the subsets already in the list, so one that several ranges reach into appears once, at
  // the first place found.
  std::vector<bool> listed(table.size(), false);
  size_t i = 0;
  for (uint32_t r = 0; r < rangeCount && i < IDToUnicode.size(); ++r) {
    const WCRANGE range = *GlyphSetRange(glyphs, r);
    if (range.cGlyphs == 0) continue;
    const uint32_t first = range.wcLow;
    // The last code is included: a range from 0x20 with 95 glyphs ends at 0x7E. The arithmetic is
    // done in 32 bits and capped, so a range at the top of the code space cannot wrap to 0.
    const uint32_t last = std::min<uint32_t>(first + range.cGlyphs - 1, 0xFFFF);
    // Every subset the range reaches into is listed where its first
    // character of the range stands in the grid, in grid order.
    std::vector<std::pair<size_t, size_t>> reached;  // grid index, table index
    for (size_t s = 0; s < table.size(); ++s) {
      if (listed[s] || last < table[s].First || first > table[s].Last) continue;
      // Example: 95 codes are in the grid and the next range is 0x00A0 to 0x017F. Latin-1
      // Supplement begins below it, so it starts at the range's first code, index 95; Latin
      // Extended-A starts at 0x0100, index 95 + 0x60 = 191.
      const uint32_t from = std::max<uint32_t>(first, table[s].First);
      reached.emplace_back(i + (from - first), s);
    }
    // Needed because the subset table does not follow the code order; without sorting, the list
    // would jump back and forth in the grid.
    std::stable_sort(reached.begin(), reached.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [start, s] : reached) {
      // A subset reached at a place past the glyphs the font counts is no
      // place in the grid.
      if (start >= IDToUnicode.size()) continue;
      listed[s] = true;
      TWinSubset subset = table[s];
      subset.StartIndex = static_cast<int32_t>(start);
      cmSubsets->addItem(ToQ(subset.Name));
      // Added together with the list item, so an index in cmSubsets is also the index in FListed;
      // cmSubsetsChange and UpdateSubset rely on it.
      FListed.push_back(std::move(subset));
    }
    for (uint32_t code = first; code <= last && i < IDToUnicode.size(); ++code) {
      IDToUnicode[i++] = static_cast<char16_t>(code);
    }
  }
  IDToUnicode.resize(i);
  // A combo box selects the first item added to it by itself; this leaves it without a choice
  // until a character or a subset is picked.
  cmSubsets->setCurrentIndex(-1);
  CharacterGrid->SetRowCount(std::max<int>(1, static_cast<int>((i + columns - 1) / columns)));
  CharacterGrid->Invalidate();
}

void TZqSymbolDialogEx::cmSubsetsChange() {
  const int index = cmSubsets->currentIndex();
  if (index < 0 || index >= static_cast<int>(FListed.size())) return;
  // StartIndex counts cells, not rows, so it stays valid when the window is resized: index 191 is
  // in row 14 with 13 columns and in row 19 with 10.
  const int row = FListed[static_cast<size_t>(index)].StartIndex / CharacterGrid->ColCount();
  CharacterGrid->SetRow(row);
  // The subset's first line goes to the top.
  CharacterGrid->SetTopRow(row);
}

// Gives 0 for a cell behind the last code, and callers take 0 as an empty cell: it is painted
// blank and cannot be inserted.
char16_t TZqSymbolDialogEx::Character(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= IDToUnicode.size()) return 0;
  return IDToUnicode[static_cast<size_t>(i)];
}

void TZqSymbolDialogEx::UpdateSubset() {
  int found = -1;
  for (size_t s = 0; s < FListed.size(); ++s) {
    if (FListed[s].First <= FCharacter && FCharacter <= FListed[s].Last)
      found = static_cast<int>(s);
  }
  // The list follows the clicked character silently; a signal would run cmSubsetsChange and scroll
  // the grid away from the cell just clicked. With no match, -1 clears the choice.
  const QSignalBlocker block(cmSubsets);
  cmSubsets->setCurrentIndex(found);
}

void TZqSymbolDialogEx::DrawCharCell(TZqDrawGrid& Grid, const RECT& Rect, char16_t Ch,
                                     const UnicodeString& Font, int32_t Charset) {
  TCanvas& canvas = Grid.Canvas();
  // A clear brush keeps the text from painting its own background over the cell's highlight.
  canvas.Brush().SetStyle(bsClear);
  canvas.Font().SetName(Font);
  canvas.Font().SetCharset(static_cast<TFontCharset>(Charset));
  canvas.Font().SetHeight(-kCharHeight);
  const char16_t text[1] = {Ch};
  const int width = canvas.TextWidth(std::u16string_view(text, 1));
  // The height is measured on a fixed text, not on the character, so that all characters of a font
  // sit on the same line. Sideways each is centred by its own width: 20 wide in a cell from 0 to
  // 36 starts at 8.
  const int height = canvas.TextHeight(u"Ag");
  const int x = (Rect.left + Rect.right - width) / 2;
  const int y = Rect.top + (Rect.bottom - Rect.top - height) / 2;
  canvas.TextOut(x, y, std::u16string_view(text, 1));
}

void TZqSymbolDialogEx::CharacterGridDrawCell(int ACol, int ARow, const RECT& Rect) {
  const char16_t ch = Character(ACol + ARow * CharacterGrid->ColCount());
  if (ch == 0) {
    TCanvas& canvas = CharacterGrid->Canvas();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(Rect);
    return;
  }
  // With nothing selected in the font list the canvas keeps its own font, so the name the click
  // handlers read back does not become empty.
  UnicodeString font = FromQ(cbxFontList->currentText());
  if (font.empty()) font = CharacterGrid->Canvas().Font().Name();
  DrawCharCell(*CharacterGrid, Rect, ch, font, aCharset);
}

void TZqSymbolDialogEx::CharacterGridClick() {
  FDontTakeNext = false;
  FCharacter = Character(CharacterGrid->Col() + CharacterGrid->Row() * CharacterGrid->ColCount());
  FFontName = CharacterGrid->Canvas().Font().Name();
  CharCode->setText(ToQ(IntToStr(FCharacter)));
  UpdateSubset();
  // Without an OK button a click chooses: it types the character and
  // ends a modal run. An empty cell chooses nothing.
  if (OKButton->isHidden() && FCharacter != 0) {
    Insert();
    SetModalResult(mrOk);
  }
}

void TZqSymbolDialogEx::CharacterGridDblClick() {
  FCharacter = Character(CharacterGrid->Col() + CharacterGrid->Row() * CharacterGrid->ColCount());
  FFontName = CharacterGrid->Canvas().Font().Name();
  CharCode->setText(ToQ(IntToStr(FCharacter)));
  UpdateSubset();
  Insert();
}

void TZqSymbolDialogEx::CharacterGridMouseMove(int X, int Y) {
  if (!OKButton->isHidden()) return;
  int col = 0, row = 0;
  if (CharacterGrid->MouseToCell(X, Y, col, row)) {
    FCol = col;
    FRow = row;
  }
}

// Maps a cell to an entry of the recent list, or -1 for an empty cell. If there are more entries
// than columns, the newest ones show: with 14 entries and 13 columns the first cell is entry 1 and
// the last is entry 13. With 5 entries, the cells from column 5 on are empty.
int32_t TZqSymbolDialogEx::RecentIndex(int ACol, int ARow) {
  TStringList* recent = Recent();
  if (recent == nullptr) return -1;
  const int32_t columns = LastCharGrid->ColCount();
  const int32_t entries = recent->Count();
  int32_t index = ACol + ARow * columns;
  if (entries > columns) index += entries - columns;
  return index >= 0 && index < entries ? index : -1;
}

void TZqSymbolDialogEx::LastCharGridDrawCell(int ACol, int ARow, const RECT& Rect) {
  const int32_t index = RecentIndex(ACol, ARow);
  if (index < 0) {
    TCanvas& canvas = LastCharGrid->Canvas();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(Rect);
    return;
  }
  UnicodeString font;
  char16_t ch = 32;
  SplitRecent(Recent()->Strings(index), font, ch);
  // Each entry has its own font, so the character set is determined for each cell and aCharset,
  // which belongs to the big grid's font, is not used.
  DrawCharCell(*LastCharGrid, Rect, ch, font, CharsetOfFont(font));
}

void TZqSymbolDialogEx::LastCharGridDblClick() {
  const int32_t index = RecentIndex(LastCharGrid->Col(), LastCharGrid->Row());
  if (index < 0) return;
  // Overwrites the form's current font and character, so the insertion, and a later click on OK,
  // use the recent entry and not the cell selected in the big grid.
  SplitRecent(Recent()->Strings(index), FFontName, FCharacter);
  CharCode->setText(ToQ(IntToStr(FCharacter)));
  Insert();
}

void TZqSymbolDialogEx::Insert() {
  // Without an editor nothing is typed; OK still closes the form, and Execute hands FCharacter and
  // FFontName to the caller.
  if (fsEditBox == nullptr) return;
  // Control codes are no characters to type: a backspace or a paragraph
  // end would change the text around the cursor instead.
  if (FCharacter < 32) return;
  fsEditBox->SetFocus();
  // The editor can refuse the change, and then nothing has been altered yet. Once it agrees, the
  // work is concluded by ChangeApplied below.
  if (!fsEditBox->Changing()) return;
  TZqCurrentWritingmodeAttrInterface* writing = fsEditBox->WritingAttr();
  // The symbol alone takes the chosen font: what is typed after it goes on
  // in the attributes the text had before.
  const uint32_t before = writing->GetCharAttr();
  writing->SetFontName(FFontName);
  if (CharsetOfFont(FFontName) == kSymbolCharset) writing->SetFontCharSet(kSymbolCharset);
  fsEditBox->InputStringW(UnicodeString(1, FCharacter));
  writing->SetCharAttr(before);
  // Nor does the caret take the symbol's attributes when it is put behind
  // it again (End, a click): the attributes are not read back there.
  if (TZqRTFDataCursor* cursor = fsEditBox->TextCursor()) cursor->LockGetCharAttr(true);
  fsEditBox->ChangeApplied();
  FModified = true;
  fsEditBox->Refresh();
  // The list is trimmed before the entry is added, so it can hold one more than there are columns;
  // RecentIndex then skips the oldest. An entry already present is neither added again nor moved.
  // The code is written with four digits, as in "Wingdings=$004A", the form SplitRecent reads.
  if (TStringList* recent = Recent()) {
    const UnicodeString entry = FFontName + u"=$" + IntToHex(FCharacter, 4);
    while (recent->Count() > LastCharGrid->ColCount()) recent->Delete(0);
    if (recent->IndexOf(entry) < 0) recent->Add(entry);
  }
  LastCharGrid->Invalidate();
  ++count;
  BackSpace->setEnabled(true);
}

void TZqSymbolDialogEx::BackSpaceClick() {
  if (fsEditBox == nullptr) return;
  fsEditBox->SetFocus();
  if (!fsEditBox->Changing()) return;
  // Code 8 goes in as typed input and acts as a backspace. It bypasses Insert, which turns away
  // codes below 32.
  fsEditBox->InputStringW(UnicodeString(1, char16_t{8}));
  fsEditBox->ChangeApplied();
  --count;
  BackSpace->setEnabled(count > 0);
  // The button has just been disabled and cannot keep the focus, so it goes to Cancel.
  if (count <= 0) btnCancel->setFocus();
}

void TZqSymbolDialogEx::OKButtonClick() {
  Insert();
  // The result is stored twice; Execute accepts mrOk from either the modal run or this field.
  aModalResult = mrOk;
  SetModalResult(mrOk);
  Close();
}

void TZqSymbolDialogEx::btnCancelClick() {
  aModalResult = mrCancel;
  SetModalResult(mrCancel);
  Close();
}

// -------------------------------------------------------------- component

TZqSymbolDlgEx::TZqSymbolDlgEx(TComponent* AOwner) : TZqCustomAttrDlg(AOwner) { FImplementsID = 2; }

TZqSymbolDlgEx::~TZqSymbolDlgEx() {
  // The form goes first, while the editor it points at is still known; afterwards the notification
  // of that editor is given up.
  FDia.reset();
  SetFormEditor(nullptr);
}

// Keeps FFormEditor and the removal notification in step, so the form's editor is always one whose
// destruction will be reported. Null is allowed and ends the watching.
void TZqSymbolDlgEx::SetFormEditor(TZqCustomRtfEdit* Editor) {
  if (FFormEditor == Editor) return;
  // The framework's own editor keeps its notification.
  if (FFormEditor != nullptr && FFormEditor != FEditBox) FFormEditor->RemoveFreeNotification(this);
  FFormEditor = Editor;
  if (FFormEditor != nullptr) FFormEditor->FreeNotification(this);
}

void TZqSymbolDlgEx::SetEditBox(TZqCustomRtfEdit* Value) {
  // Only the component's editor changes here. A form still open keeps typing into its own editor
  // until Execute runs again.
  TZqCustomAttrDlg::SetEditBox(Value);
  // The base drops the old editor's notification, which the kept form may
  // still need.
  if (FFormEditor != nullptr) FFormEditor->FreeNotification(this);
}

void TZqSymbolDlgEx::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr && AComponent == FFormEditor) {
    // The editor is being destroyed, so both pointers are cleared at once; Insert and
    // BackSpaceClick then do nothing. A modeless form is hidden as it has nothing left to work on,
    // while a modal one is left to its own loop.
    FFormEditor = nullptr;
    if (FDia) {
      FDia->fsEditBox = nullptr;
      if (!FDia->Modal()) FDia->Hide();
    }
  }
  TZqCustomAttrDlg::Notification(AComponent, Operation);
}

void TZqSymbolDlgEx::Close() {
  if (FDia) FDia->Close();
}

// The result depends on the mode: for a modal run true means that a character was chosen, for a
// modeless one only that the form was opened. False also covers a missing editor, a refused change
// and a form that was only created.
bool TZqSymbolDlgEx::Execute() {
  TZqCustomRtfEdit* editor = nullptr;
  if (!NotAttachedToEditBox) {
    editor = FEditBox != nullptr ? FEditBox : ZqGetEditBox(nullptr);
    if (editor == nullptr) return false;
    // The framework asks the editor of this run.
    TZqCustomRtfEdit* const saved = FEditBox;
    // StartChange works on FEditBox, so the editor found for this run is put there for the one
    // call and the former value restored, even if that was null.
    FEditBox = editor;
    const bool mayChange = StartChange();
    FEditBox = saved;
    if (!mayChange) return false;
  }
  if (!FDia) FDia = TZqLocalizeForm::Create<TZqSymbolDialogEx>(this);
  FDia->ReloadLocStringsWhenLanguageChanged();
  TZqSymbolDialogEx& form = *FDia;
  form.dlg = this;
  // A modal form, and one only made to be freed, lasts one call.
  TFinally release([&] {
    if (Modal || FCreateAndFreeDialog) {
      FDia.reset();
      SetFormEditor(nullptr);
    }
  });

  form.OKButton->setVisible(NotAttachedToEditBox || UseOKButton);
  form.LastCharGrid->SetVisible(!NotAttachedToEditBox);
  form.OnShow = [this, &form](TObject*) {
    if (OnFormShown) {
      // The handler is called from the event loop, after showing has finished, and is tested again
      // there because it may have been cleared meanwhile. If the window is gone by then, the call
      // is dropped.
      QTimer::singleShot(0, form.Widget(), [this, &form] {
        if (OnFormShown) OnFormShown(form);
      });
    }
  };
  // Kept as a function because it must run just before showing, and not for a modeless form that
  // is already visible, which stays where the user put it.
  auto place = [&] {
    if (HasXY()) {
      PositionForm(&form);
      return;
    }
    // Centred over the main window (the editor's, else the active one).
    QWidget* main = editor != nullptr ? editor->Widget()->window() : QApplication::activeWindow();
    QRect over = main != nullptr && main != form.Widget() ? main->frameGeometry() : QRect();
    if (over.isEmpty() && QGuiApplication::primaryScreen() != nullptr) {
      over = QGuiApplication::primaryScreen()->availableGeometry();
    }
    if (!over.isEmpty()) {
      // Half the form's size is taken off the centre: a centre at 960 and a width of 500 put the
      // left edge at 710.
      form.SetBounds(over.center().x() - form.Width() / 2, over.center().y() - form.Height() / 2,
                     form.Width(), form.Height());
    }
  };

  // Without an editor the Character and FontName properties serve as input and output: they are
  // copied into the form and, only after OK, copied back. This run is always modal, whatever Modal
  // says.
  if (NotAttachedToEditBox) {
    form.fsEditBox = nullptr;
    SetFormEditor(nullptr);
    form.aCharset = 1;
    form.FCharacter = Character;
    form.FFontName = FontName;
    form.Layout();
    if (FCreateAndFreeDialog || !MayOpenDialog(&form)) return false;
    place();
    const int32_t result = form.ShowModal();
    if (result != mrOk && form.aModalResult != mrOk) return false;
    Character = form.FCharacter;
    FontName = form.FFontName;
    return true;
  }

  form.fsEditBox = editor;
  SetFormEditor(editor);
  form.Layout();
  // The push is matched by a pop when this call ends. The pop guard was made after the release
  // guard, so it runs first, before a modal form is freed.
  editor->PushAttr();
  TFinally pop([&] { editor->PopAttr(); });
  UnicodeString fontName;
  int32_t charset = 0;
  // The font is looked for in steps: the attributes for new text, those at the cursor, the font
  // the text shows in, and at last Wingdings with the symbol character set.
  if (!editor->WritingAttr()->GetFontName(fontName)) {
    editor->CurrentCharAttr()->GetFontName(fontName);
  }
  // Text without a font of its own shows in its style's or the document's:
  // the dialog opens on that one.
  if (fontName.empty() && editor->Memo() != nullptr) {
    int32_t size = 0;
    editor->Memo()->CursorTextFont(fontName, size);
  }
  if (!editor->WritingAttr()->GetFontCharset(charset)) {
    editor->CurrentCharAttr()->GetFontCharset(charset);
  }
  form.FFontName = fontName;
  form.aCharset = charset;
  if (form.FFontName.empty()) {
    form.FFontName = u"Wingdings";
    form.aCharset = 2;
  }
  if (FCreateAndFreeDialog || !MayOpenDialog(&form)) return false;
  QWidget* window = form.Widget();
  if (Modal) {
    window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    place();
    const int32_t result = form.ShowModal();
    return result == mrOk || form.aModalResult == mrOk;
  }
  window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (!form.Visible()) place();
  // Returns at once while the form stays open and goes on inserting through fsEditBox; nothing
  // below may assume that the user has finished.
  form.ShowModeless();
  return true;
}
