// The page formatter: lays a text block out onto its laid-out pages. The
// driver (ZqRTFFormatterDriver.cpp) runs the layout passes and merges a
// speed reformat back into the old pages; the paragraph walk
// (ZqRTFFormatterFlow.cpp) places paragraphs and applies the keep rules;
// lines get their measures in ZqRTFFormatterLines.cpp, are broken in
// ZqRTFFormatterBreak.cpp, and move to the next rectangle, column or page
// in ZqRTFFormatterPages.cpp.
//
// The formatter object has no state: everything of one layout lives in a
// TZqFormatRunContext, and every recursion level of the paragraph walk in a
// TZqFormatRun of its own, so one instance serves every document.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqVirtPage.h"

class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFEngineBasis;
class TZqRTFProps;
class TZqTextStyle;
class TZqFormatRun;

// The formatter's position: where the next line goes and within which
// bounds. Pixels of the document's formatting resolution.
struct TReformatProp {
  TParagraph* Par = nullptr;
  int32_t pagenr = 0;
  int32_t rectnr = 0;
  int32_t tblarea_x = 0;
  int32_t tblarea_w = 0;
  int32_t area_x = 0;
  int32_t area_w = 0;
  int32_t table_col = 0;
  int32_t YOff = 0;
  // Below -99000 the keep, widow and orphan rules are off.
  int32_t footerheight = 0;
  int32_t headerheight = 0;
  int32_t TableXoff = 0;
  int32_t TableX1off = 0;
  int32_t parminheight = 0;
  int32_t parmaxheight = 0;
  bool OnlyThis = false;
  bool IsNewPage = false;
  bool DisableAutoFit = false;
  int32_t Flags = 0;
  int32_t colwidth = 0;
  TParagraph* padding_par = nullptr;
  int32_t extra_paddl = 0;
  int32_t extra_paddr = 0;
  int32_t extra_paddt = 0;
  int32_t extra_paddb = 0;
  int32_t LastLinePage = -1;
  TZqReformatPropMode Mode;
  int32_t CellStartLineNr = -1;
  int32_t LastLineNr = -1;
  bool IgnoreMaxHeight = false;
  TZqSpecialCharacterAttrKinds InheritedParFlags;
  int32_t StartLineNr = 0;
};

// The frame of an open table or of a cell.
struct TBorderBoxStack {
  TParagraph* par = nullptr;
  int32_t lineflags = 0;
  int32_t pagenr = 0;
  int32_t rectnr = 0;
  int32_t linenr = 0;  // 1-based frame line on its page, 0: none
  int32_t padx = 0;
  int32_t pady = 0;
  int32_t padr = 0;
  int32_t padb = 0;
  bool Closed = false;
};
using TCellBorder = std::vector<TBorderBoxStack>;

// The header and footer rows of the table being formatted, repeated on
// each page it crosses.
class TReformatWorkObjects : public TObject {
public:
  std::vector<TParagraph*> HeaderList;
  std::vector<TParagraph*> FooterList;
};

// The row parameters of a layout in row mode.
class TZqReformatOneParProps : public TObject {
public:
  TParagraph* startpar = nullptr;
  TReformatProp startprop;
  TReformatProp table_startprop;
  int32_t frmlevel = 0;
  TReformatWorkObjects* format_objects = nullptr;
};

// The work record attached to the last cell of a vertically merged group
// ('A'); the driver frees every one it made when the layout ends.
class TZqParReformatParams : public TZqParReformatParamsBase {
public:
  TParagraph* Par = nullptr;
  char typ = 'A';
  int32_t _pagenr = 0;
  int32_t _rectnr = 0;
  int32_t _cellnr = 0;
  int32_t _yoff = 0;
  bool _UseIt = false;
  int32_t _LastLinePage = 0;
  int32_t _LastLineNr = 0;
};

// Everything one Format call shares between the levels of the walk.
struct TZqFormatRunContext {
  TZqRTFDataBlock* block = nullptr;
  TZqRTFDataCollectionBase* doc = nullptr;
  TZqRTFProps* props = nullptr;
  TZqRTFEngineBasis* engine = nullptr;
  TZqReformatOneParProps* rowparams = nullptr;
  TParagraph* first_par = nullptr;
  // Options of the document, read once per layout.
  uint32_t options = 0;
  uint32_t options_ex = 0;
  uint32_t options_ex2 = 0;
  int32_t xres = 0;
  int32_t yres = 0;
  bool special = false;  // FInSpecialReformat of the block
  bool speed = false;
  int32_t to_page = -1;
  // The walk stopped behind to_page with paragraphs left to lay out.
  bool passed_to_page = false;

  std::vector<TBorderBoxStack> box_stack;
  int32_t box_top = 0;
  std::vector<TCellBorder> cell_borders;
  std::vector<TParagraph*> work_list;

  // Numbering: one counter per level (1..9 used), the last outline level
  // and style, the simple counter with its last style, mode and group.
  int32_t num_levels[16] = {};
  int32_t last_outline_level = 0;
  TZqTextStyle* last_outline_style = nullptr;
  // The counters above belong to one list: the outline group num_list (0
  // for styles of no group). Each other list keeps its own in num_lists
  // while paragraphs of another list come between its items, so numbered
  // headings count on over the lists in the text between them.
  struct TOutlineCounters {
    int32_t levels[16] = {};
    int32_t last_level = 0;
    TZqTextStyle* last_style = nullptr;
  };
  int32_t num_list = 0;
  std::map<int32_t, TOutlineCounters> num_lists;
  void SwitchOutlineList(int32_t list);
  void ResetOutlineLists();
  // Clears the counters of the levels from `from` on, in every list.
  void ClearOutlineLevels(int32_t from);
  int32_t simple_counter = 0;
  TZqTextStyle* last_simple_style = nullptr;
  int32_t last_simple_mode = 0;
  int32_t last_num_group = 0;

  int32_t page_nr_offset = 0;
  int32_t page_counter = -1;
  int32_t section_page_counter = -1;
  int32_t hyphen_width = 0;
  int32_t min_cell_pad = 1;
  int32_t footnote_counter = 0;
  int32_t footnote_gap = 0;
  int32_t keep_page = -1;

  bool keepn_seen = false;
  int32_t pass_nr = 1;
  bool repeat_pass = false;
  bool in_next_page = false;
  bool in_repeat_rows = false;
  // Header or footer rows repeated where a row splits are being laid out:
  // they cannot break a page themselves.
  bool in_split_rows = false;
  int32_t row_depth = 0;
  bool carrying_row = false;
  int32_t limit_count = 0;
  bool stop_run = false;

  // Tables laid out so far in this layout.
  int32_t table_count = 0;
  // Where a row of a table splits over pages: the run laying out the
  // table's rows, its header rows, and the pages that got the header rows
  // (with their height) or the footer rows.
  TZqFormatRun* split_table = nullptr;
  const std::vector<TParagraph*>* split_headers = nullptr;
  std::vector<std::pair<int32_t, int32_t>> split_header_pages;
  std::vector<int32_t> split_footer_pages;
};

class TZqSTDRTFBlockFormatter : public TZqAbstractRTFDataBlockFormatter {
public:
  void Format(TZqRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
              TZqReformatOneParProps* rowparams) override;
};

// What the formatter did, counted for tests and measurements: characters
// that went through the breaking loop, lines of unchanged paragraphs that
// a speed layout placed again as they were, and those of them whose
// record kept no measures, so that their characters were measured again.
struct TZqFormatterCounts {
  uint64_t chars_broken = 0;
  uint64_t lines_replayed = 0;
  uint64_t lines_measured = 0;
};
extern TZqFormatterCounts ZqFormatterCounts;

// The highest page index the formatter makes without complaint.
extern int32_t ZqFormatterPageLimit;
// The global instance, made by the formatter unit's start-up.
extern TZqSTDRTFBlockFormatter* ZqSTDRTFBlockFormatter;
void ZqRTEFormatAStartup();
void ZqRTEFormatAShutdown();

// A 16-bit layout field from an integer: negative values give 0, others
// their low 16 bits.
inline uint16_t ToWord(int32_t value) {
  return value < 0 ? 0 : static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

// Character flag bits the formatter reads.
constexpr uint32_t ZqCharFlagHyphenPoint = 0x01000000u;  // bit 24
constexpr uint32_t ZqCharFlagHidden = 0x20000000u;       // bit 29

// Line flags the formatter writes.
constexpr uint32_t ZqLineFlagEmptyZeroHeight = 0x200;
constexpr uint32_t ZqLineFlagAutomaticText = 0x400;
constexpr uint32_t ZqLineFlagHyperlink = 0x800;
constexpr uint32_t ZqLineFlagBookmarked = 0x1000;
constexpr uint32_t ZqLineFlagProtected = 0x2000;
constexpr uint32_t ZqLineFlagFirstOfRun = 0x8000;
constexpr uint32_t ZqLineFlagContinues = 0x10000;
constexpr uint32_t ZqLineFlagInActive = 0x40000;
constexpr uint32_t ZqLineFlagHyphenated = 0x80000;
constexpr uint32_t ZqLineFlagMaxHeightRow = 0x200000;
constexpr uint32_t ZqLineFlagTableOfContents = 0x400000;
