// One level of the paragraph walk of the page formatter: its running
// state and the routines that share it (paragraph measures, lines, line
// breaking, page and column changes, keep rules). Internal to the
// formatter's sources.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqVirtPage.h"

class TParagraph;
class TZqTextObj;
class TZqTextStyle;
class TZqVirtPageImage;
struct TZqVirtPagePrintRect;

// What a rolled-back attempt goes back to.
struct TZqKeepSnapshot {
  TReformatProp prop;
  int32_t line_count = 0;
  int32_t image_count = 0;
  int32_t bottom_count = 0;
  // The usable heights of the page's rectangles: footnote areas added
  // during an attempt take room from them.
  std::vector<int32_t> rect_heights;
  int32_t footnote_counter = 0;
  int32_t start_line_nr = 0;
};

// The running state of one FormatParagraph call.
struct TReformatRunState {
  // position
  TParagraph* par = nullptr;
  TZqVirtPage* page = nullptr;
  int32_t y = 0;
  int32_t bottom = 0;
  int32_t start_yoff = 0;
  int32_t area_w = 0;
  int32_t line_x = 0;
  int32_t char_x = 0;
  int32_t right_x = 0;
  int32_t wrap_x = 0;
  // paragraph measures
  int32_t padding_l = 0;
  int32_t padding_t = 0;
  int32_t padding_r = 0;
  int32_t padding_b = 0;
  int32_t indent_left = 0;
  int32_t indent_first = 0;
  int32_t indent_right = 0;
  int32_t space_before = 0;
  int32_t space_after = 0;
  int32_t line_percent_par = 0;
  int32_t line_spacing_par = 0;
  int32_t alignment = 0;
  TZqTextStyle* num_style = nullptr;
  int32_t num_level = 0;
  // The outline group of num_style's numbering style (0: none).
  int32_t num_group = 0;
  int32_t num_overhang = 0;
  // The last numbering style met by this call (nil: none yet).
  TZqTextStyle* num_last_seen = nullptr;
  bool nowrap = false;
  int32_t max_line_chars = 0;
  int32_t border_hash = 0;
  int32_t prev_padding_b = 0;
  // open line
  bool line_pending = false;
  int32_t line_index = -1;
  int32_t line_opened_at = -1;
  int32_t line_height = 0;
  int32_t line_base = 0;
  int32_t line_descent = 0;
  int32_t line_width = 0;
  int32_t line_extra = 0;
  bool line_force = false;
  int32_t line_percent = 0;
  int32_t line_spacing = 0;
  TParagraph* line_par = nullptr;  // the paragraph that opened the line
  bool line_par_hidden = false;
  bool line_is_container_first = false;
  int32_t line_text_start = 0;
  TZqVirtPageImageLineRef line_ref;
  TZqVirtPageImageLineRef frame_ref;
  int32_t cell_room = 0;
  int32_t border_run = 0;
  // breaking
  int32_t break_pos = -1;
  int32_t break_kind = 0;
  int32_t line_start_pos = 0;
  int32_t line_chars = 0;
  bool force_break = false;
  bool tab_break = false;
  int32_t orphan_pos = -1;
  // characters of the running paragraph placed so far in this attempt
  int32_t par_chars = 0;
  // keep rules
  bool keep_together = false;
  TParagraph* keep_start = nullptr;
  TZqKeepSnapshot keep_snapshot;
  bool snapshot_taken = false;
  TParagraph* keepn_last = nullptr;
  bool keepn_active = false;
  bool keepn_check = false;
  // recursion
  TReformatProp sub_prop;
  int32_t loop_guard = 100;
};

// Kinds of break opportunity within a line.
enum : int32_t { kBreakNone = 0, kBreakBlank = 1, kBreakSoftHyphen = 2, kBreakSign = 3 };

class TZqFormatRun {
public:
  TZqFormatRun(TZqFormatRunContext& ctx, TReformatProp& prop, TReformatProp& table_prop,
               int32_t level, TReformatWorkObjects* work);
  TZqFormatRun(const TZqFormatRun&) = delete;
  TZqFormatRun& operator=(const TZqFormatRun&) = delete;

  // FormatParagraph: lays out startPar and its following siblings (only
  // startPar with OnlyThis).
  void Execute(TParagraph* startPar);

  // ------------------------------------------------ position (Flow)
  // Re-reads page, y and bottom from the position record.
  void Reload();
  TZqVirtPagePrintRect* Rect();
  bool AtTopOfRect() const;
  // The rule for a paragraph that starts at the top of a rectangle.
  void DropSpaceBeforeAtTop();

  // --------------------------------------------------- lines (Lines)
  void ParagraphIndents(TParagraph* par, TZqTextStyle* numStyle);
  void LineTextStart();
  void OpenLine();
  void CloseLine(int32_t spaceBelow);
  void AlignLine(int32_t alignment, int32_t endPos);
  void ComputeRightLimit();

  // ---------------------------------------------------- breaking (Break)
  void LayoutEmptyParagraph(TParagraph* par);
  void LayoutTextLines(TParagraph* par);
  // What breaking the lines of par reads besides its text, measures and
  // lines, hashed; 0 when its lines are always broken anew. availFirst and
  // availOther receive the room of its first and further lines.
  uint64_t LineInputs(TParagraph* par, bool hyphenation, int32_t& availFirst,
                      int32_t& availOther);
  // The key of par's lines under those inputs (TParagraph::FLineKey).
  static uint64_t LineKey(const TParagraph* par, uint64_t inputs);
  // Places the lines of an unchanged paragraph again from lines: each
  // line goes where the breaking loop would put it, with the measures of
  // its characters, without breaking it anew. Answers the character the
  // breaking loop goes on from, with its line already opened (open), or
  // n when every line was placed.
  int32_t ReplayLines(TParagraph* par, const std::vector<TLine>& lines, int32_t availFirst,
                      int32_t availOther, bool& open, bool& stop, int32_t& lineEnd);
  // Keeps the measures of the open line in its record (TLine::TextHeight
  // and the three after it), widths being the sum of its characters'
  // widths.
  void KeepLineMeasures(TParagraph* par, int32_t widths);

  // --------------------------------------------------- pages (Pages)
  bool NextRect(bool makeRoom, int32_t step = 0);
  void NextPage(bool clearPage);
  void StartSection(TParagraph* par, bool keepPageID);
  bool NeedsPageBreakBefore(TParagraph* par);
  void KeepWithNext(TParagraph* par);
  void BalanceLastColumns(bool endOfPage);

private:
  // Flow steps.
  void MeasureFirst(TParagraph* par);
  // The head of a paragraph; without full only its bookkeeping.
  bool Head(TParagraph*& par, bool full);
  // Answers false when the walk ends.
  bool StandardParagraph(TParagraph*& par, bool& firstStandard);
  void Numbering(TParagraph* par);
  void TakeSnapshot(TParagraph* par);
  // Rolls an attempt back; full restores the whole position.
  void Rollback(bool full);
  void LayoutChildren(TParagraph* par);
  // Tables and rows take no room yet; their layout goes here.
  void FormatTable(TParagraph*& par);
  bool IsInTable(const TParagraph* par) const;
  // Tables: the table, a row with its cells (repeated: a header row laid
  // out again on a new page), a row moved to the next page when it does not
  // fit, the open tables' frames at a page end.
  // Tables in the flow: groups kept together, rows put in order.
  void LayoutTables(TParagraph*& table);
  bool PrepareTable(TParagraph* table);
  void LayoutTable(TParagraph* table);
  // After a table's attempt was undone: the walk goes back to the table and
  // it starts again on the next page.
  void RestartTableOnNextPage(TParagraph* table, int32_t level);
  void NormaliseRows(TParagraph* table);
  TParagraph* WrapLoneRow(TParagraph* row);
  bool RowMustMove(TParagraph* row);
  void MoveRowToNextPage(TParagraph* row, const std::vector<TParagraph*>* headers,
                         int32_t pagenr, int32_t rectnr);
  static TParagraph* NextTableOf(TParagraph* table);
  void FootersBeforeSplit();
  void HeadersAfterSplit();
  int32_t SplitHeaderHeight(int32_t pagenr) const;
  void ForgetSplitPagesAfter(int32_t pagenr);
  void LayoutRow(TParagraph* row, bool repeated);
  void LayoutRowOnPage(TParagraph* row, const std::vector<TParagraph*>* headers);
  void FinishBoxes(TZqVirtPage* page, int32_t pagenr);
  static bool IsWithin(const TParagraph* par, const TParagraph* cell);
  static bool InTableRow(const TParagraph* par);
  int32_t MeasureRows(const std::vector<TParagraph*>& rows);
  void ColumnsOfParagraph(TParagraph* par);
  void OldKeepWithNext(TParagraph* par);
  void KeepOutlineWithNext(TParagraph* par);
  int32_t LastTwoLinesSplit() const;
  void ClearPagesAfter(int32_t pagenr);
  // Break helpers.
  void StartNewLine(TParagraph* par, int32_t p, int32_t charHeight, bool& stop);
  // The line about to start at p beside the page's floating objects:
  // start and right receive its text start and right limit (-1: none);
  // true when it moved down below objects that leave no room (or on).
  bool FlowAroundObjects(TParagraph* par, int32_t p, bool first, int32_t h, int32_t above,
                         int32_t& start, int32_t& right);
  void MeasureObjectAt(TParagraph* par, int32_t p, int32_t& w, int32_t& h);
  int32_t TryHyphenate(TParagraph* par, int32_t p);
  // Tabs: gives the tab at p its width; tabBreak: the tab ends the line.
  void PlaceTab(TParagraph* par, int32_t p, bool& tabBreak);
  // Shifts the first line of a one-stop cell paragraph so that its number
  // sits on a decimal stop.
  void AutoDecimalTab(TParagraph* par);
  // The width of the text after p up to a line break, a tab or (stopAt
  // above 0) that character; withinBlank: the width up to the last blank
  // or control character inside it.
  int32_t FollowingTextWidth(TParagraph* par, int32_t p, char16_t stopAt, int32_t& withinBlank);
  char16_t DecimalChar() const;
  // Registers an inline image of the line as a placed image of the page.
  void PlaceInlineImage(TParagraph* par, int32_t p, int32_t x, int32_t w, int32_t h);

public:
  TZqFormatRunContext& ctx;
  TReformatProp& prop;
  TReformatProp& table_prop;
  int32_t level;
  TReformatWorkObjects* work;
  TReformatRunState st;
  // Per line of the running paragraph: the page it went to.
  std::vector<int32_t> line_pages;
  // Metrics of the line at its last break opportunity.
  int32_t brk_height = 0;
  int32_t brk_base = 0;
  int32_t brk_descent = 0;
  int32_t brk_width = 0;
  // The sum of the widths of the line's characters up to it.
  int32_t brk_text_width = 0;
  int32_t brk_hyphen = 0;
  int32_t pending_hyphen = 0;
  bool line_hyphenated = false;
  // Inline images of the open line: character and the page's image count
  // before it.
  std::vector<std::pair<int32_t, int32_t>> line_images;
  // The lines of the paragraph being replayed, kept for a further attempt
  // at it after a keep rule rolled it back: nothing of it was written
  // since (nil: none).
  TParagraph* replay_par = nullptr;
  uint64_t replay_inputs = 0;
  uint64_t replay_key = 0;
  std::vector<TLine> replay_lines;
  int32_t start_area_w = 0;
  int32_t snap_page_counter = -1;
  int32_t snap_section_page_counter = -1;
  bool is_repeat = false;
  // The running paragraph's last lines were moved on together once.
  bool orphan_done = false;
  // Tabs: a right tab reached the limit, the rest of the line does not
  // wrap; a right, centre or decimal tab waits for its text; tabs of the
  // paragraph so far.
  bool tab_nowrap = false;
  bool tab_aligned = false;
  int32_t par_tab_count = 0;
  // The footer rows of the table being laid out and the room they keep.
  std::vector<TParagraph*> table_footers;
  int32_t footer_height = 0;
  // Tables: the keep flag of the table being laid out and the table
  // whose cells took their widths from autosizing.
  bool table_keep = false;
  const TParagraph* autosized_table = nullptr;
  // The section numbering every attempt at the table starts with (-1:
  // none noted).
  int32_t table_section_id = -1;
  int32_t table_section_offset = 0;

  // ------------------------------------ footnotes and report bands
  // (ZqRTFFormatterFootnotes.cpp)
  // True for a footnote reference at p.
  static bool IsFootnoteRef(TParagraph* par, int32_t p);
  // Numbers the footnote of the reference at p, about to join the open
  // line with height h, and stacks its area at the page bottom. Answers
  // false when the line and its footnotes do not fit: moveFrom receives
  // where the text that goes on starts (after the line's last earlier
  // reference, else the line's start).
  bool PlaceFootnote(TParagraph* par, int32_t p, int32_t h, int32_t& moveFrom);
  // Takes the footnote areas of the open line's references at or behind
  // pos off the page again.
  void TakeBackFootnotes(int32_t pos);
  // Drops the open line of par as if it had never been opened, with its
  // footnotes and inline images.
  void DropOpenLine(TParagraph* par);
  // The footnote gap and bottom of the current page from its stacked
  // footnote areas.
  void FootnoteBottom();
  // Takes every footnote area and text box frame off a page that is
  // emptied, giving the rectangles their room back.
  static void ClearPageFrames(TZqVirtPage* page);
  // The heights of a page's free rectangles, and setting them back: the
  // room footnote areas took during an attempt that is undone.
  static std::vector<int32_t> FreeRectHeights(TZqVirtPage* page);
  static void RestoreFreeRectHeights(TZqVirtPage* page, const std::vector<int32_t>& heights);
  // A report band: its label line, its children, a group's end line.
  void LayoutBand(TParagraph* band);
  void AddBandLine(TParagraph* band, uint32_t flags, int32_t height, bool label);

  struct TFootnoteMark {
    int32_t pos = 0;
    int32_t bottom_count = 0;
    int32_t counter = 0;
    std::vector<int32_t> rect_heights;
  };
  // Footnotes of the open line, in order.
  std::vector<TFootnoteMark> line_footnotes;
  // A line that starts here goes to the next rectangle first: its text
  // moved on with its footnote.
  int32_t footnote_move_pos = -1;

  // ------------------------------------ positioned objects and text boxes
  // (ZqRTFFormatterObjects.cpp)
  // True when par holds an object placed beside or behind the text or a
  // text box.
  bool HasPositionedObjects(TParagraph* par) const;
  // Before the first line: moves on when a paragraph-relative object does
  // not fit below the current position.
  void FitPositionedObjects(TParagraph* par);
  // Places the paragraph's positioned objects and text boxes on the
  // current page.
  void PlacePositionedObjects(TParagraph* par);
  // Takes the objects placed for the running paragraph off their page.
  void UnplacePositionedObjects();
  // Lays out the text of a text box and fixes its height; image may be
  // nil for a box in the line.
  void LayoutTextBox(TParagraph* par, TZqTextObj* obj, TZqVirtPageImage* image);
  // The width an inline object may take: the page width in a header or
  // footer for full-width images, else room.
  int32_t InlineObjectRoom(int32_t room, int32_t objectHeight) const;

  std::vector<TZqTextObj*> placed_objects;
  int32_t placed_page = -1;
};
