// Page layout of a section and the document's default layout. All lengths
// are twips. A section defines only the groups of values named in its
// select set; every other value is read from, and written to, the default
// layout of its document.
#pragma once

#include <cstdint>

#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

class TParagraph;
class TTextHeader;
class TZqObject;
class TZqRTFDataCollectionBase;
class TZqRTFProps;

// How the pages of a section are numbered.
enum TZqRTFSectionNumbering : uint8_t {
  zqPageNumberDefault,
  zqPageNumberArabic,
  zqPageNumberRomanLowerCase,
  zqPageNumberRomanUpperCase
};

// The raw values of one layout.
struct TZqLayout {
  int32_t paperw = 0;  // paper width as stored, before orientation
  int32_t paperh = 0;
  int32_t margl = 0;
  int32_t margr = 0;
  int32_t margt = 0;
  int32_t margb = 0;
  int32_t deftabstop = 0;
  int32_t marg_header = 0;  // header distance from the top edge
  int32_t marg_footer = 0;  // footer distance from the bottom edge
  bool landscape = false;
  bool hasTitlePg = false;
  bool hasFacingP = false;
  bool marginmirror = false;  // left and right margins exchange on alternate pages
  TZqRTFSectionNumbering PageNumberingMode = zqPageNumberDefault;
};

// The groups of values a section defines itself.
enum TZqRTFSectionPropsSelectItem : uint8_t {
  zqsec_PageSize,    // paper width and height, landscape, page size code
  zqsec_Margins,     // the four margins, header and footer distances
  zqsec_TabDefault,  // default tab distance
  zqsec_PageMirror,  // mirrored margins
  zqsec_PageNumberingMode,
  zqsec_SelectHeaderFooter,  // only the section's own headers and footers
  zqsec_ResetOutlineNums,    // outline numbers restart with the section
  zqsec_ResetPageNumber      // page numbers restart with the section
};
using TZqRTFSectionPropsSelect = TSet<TZqRTFSectionPropsSelectItem, zqsec_ResetPageNumber>;

enum TZqRTFSectionTraySelect : uint8_t { zqStandardTray, zqPrimaryTray, zqSecundaryTray };

enum TZqPageFrameProp : uint8_t {
  zqpag_Enabled,
  zqpag_Header,
  zqpag_Footer,
  zqpag_Top,
  zqpag_Bottom,
  zqpag_Left,
  zqpag_Right
};
using TZqPageFrameProps = TSet<TZqPageFrameProp, zqpag_Right>;

enum TZqBackgroundImageModeItem : uint8_t {
  zqbkTile,
  zqbkScaleAspectRatio,
  zqbkStretchW,
  zqbkStretchH,
  zqbkHCenter,
  zqbkRight,
  zqbkBottom,
  zqbkVCenter,
  zqbkPaintCellRect,
  zqbkFillAllLines
};
using TZqBackgroundImageMode = TSet<TZqBackgroundImageModeItem, zqbkFillAllLines>;

// Measuring unit of a document; tab positions are rounded in its steps.
enum TZqUnit : uint8_t { UnitCm, UnitIn, UnitPt, UnitPix };

// Paper sizes.
enum TZqPageSettings : uint8_t {
  zq_Custom,
  zq_Letter,
  zq_Legal,
  zq_Executive,
  zq_DinA1,
  zq_DinA2,
  zq_DinA3,
  zq_DinA4,
  zq_DinA5,
  zq_DinA6
};
constexpr int ZqPageSettingsCount = zq_DinA6 + 1;

// One row of the paper table: the printer's paper code (-1: none) and the
// size as stored, in inches or centimetres.
struct TZqPageSettingsDef {
  int32_t PaperCode;
  bool Inches;
  float Width;
  float Height;
  const char16_t* Text;
};
extern const TZqPageSettingsDef ZqPageSettingsDefs[ZqPageSettingsCount];
// The paper's width and height in twips; false (and 0 x 0) for zq_Custom
// and values outside the table.
bool ZqPageSettingsSize(TZqPageSettings size, int32_t& widthTW, int32_t& heightTW);

class TZqRTFSectionProps : public TPersistent {
public:
  // Page sizes above this are capped.
  static constexpr int32_t kMaxPageSize = 14400000;
  // Header and footer distances never come closer to the edge.
  static constexpr int32_t kMinHeaderFooterDistance = 254;

  // A section of the document rtfData (nullptr: free-standing).
  explicit TZqRTFSectionProps(TZqRTFDataCollectionBase* rtfData = nullptr);
  ~TZqRTFSectionProps() override;

  TZqRTFDataCollectionBase* RTFData() const { return FRTFData; }
  // The document's default layout; itself for the default layout, nullptr
  // for a free-standing section.
  TTextHeader* Header() const { return FHeader; }
  bool IsDefaultLayout() const;
  // The raw values of this object, whatever its select set says.
  const TZqLayout& Layout() const { return _Layout; }

  // ------------------------------------------------------------ page size
  // The visible size: the stored sizes exchange roles in landscape.
  int32_t PageWidth() const;
  void SetPageWidth(int32_t value);
  int32_t PageHeight() const;
  void SetPageHeight(int32_t value);
  // The stored sizes, whatever the orientation.
  int32_t LogPageWidth() const;
  void SetLogPageWidth(int32_t value);
  int32_t LogPageHeight() const;
  void SetLogPageHeight(int32_t value);
  // Changes the flag only, so the visible width and height swap.
  bool Landscape() const;
  void SetLandscape(bool value);
  TZqPageSettings PageSize() const;
  // Other values than zq_Custom set the page from the paper table.
  void SetPageSize(TZqPageSettings value);

  // -------------------------------------------------------------- margins
  int32_t LeftMargin() const;
  void SetLeftMargin(int32_t value);
  int32_t RightMargin() const;
  void SetRightMargin(int32_t value);
  int32_t TopMargin() const;
  void SetTopMargin(int32_t value);
  int32_t BottomMargin() const;
  void SetBottomMargin(int32_t value);
  // Stored without counting as a change of the layout.
  int32_t MarginHeader() const;
  void SetMarginHeader(int32_t value);
  int32_t MarginFooter() const;
  void SetMarginFooter(int32_t value);
  int32_t DefaultTabstop() const;
  void SetDefaultTabstop(int32_t value);
  // -1 for mirrored margins, else 0.
  int32_t marginmirror() const;
  void Setmarginmirror(bool value);
  TZqRTFSectionNumbering PageNumberingMode() const;
  void SetPageNumberingMode(TZqRTFSectionNumbering value);

  // ---------------------------------------------------------------- other
  int32_t PageFrameArt() const { return FPageFrameArt; }
  void SetPageFrameArt(int32_t value) { FPageFrameArt = value; }
  int32_t SectionID() const { return FSectionID; }
  void SetSectionID(int32_t id) { FSectionID = id; }
  const TZqRTFSectionPropsSelect& select() const { return FSelect; }
  // Ignored on the default layout, which always defines every value.
  void Setselect(const TZqRTFSectionPropsSelect& value);
  const TZqPageFrameProps& PageFrame() const { return FPageFrame; }
  void SetPageFrame(const TZqPageFrameProps& value) { FPageFrame = value; }
  TZqObject* BackgroundImage() const { return FBackgroundImage; }
  // The object joins the referenced objects of the document (or of its
  // shared properties when the document stores its objects there).
  void SetBackgroundImage(TZqObject* value);
  const TZqBackgroundImageMode& BackgroundImageMode() const { return FBackgroundImageMode; }
  void SetBackgroundImageMode(const TZqBackgroundImageMode& value) { FBackgroundImageMode = value; }
  TZqRTFSectionTraySelect TrayAllPages() const { return FTrayAllPages; }
  void SetTrayAllPages(TZqRTFSectionTraySelect value) { FTrayAllPages = value; }
  TZqRTFSectionTraySelect TrayFirstPage() const { return FTrayFirstPage; }
  void SetTrayFirstPage(TZqRTFSectionTraySelect value) { FTrayFirstPage = value; }
  int32_t LastCount() const { return FLastCount; }

  // Sets the page and the margins in one step. Sizes count when above 0,
  // margins when 0 or more, and either only when they differ from the
  // current value by more than toleranceTW. True when anything was set.
  // When a setter raises, the previous values come back.
  bool SetPageWH(int32_t widthTW, int32_t heightTW, int32_t margl, int32_t margr, int32_t margt,
                 int32_t margb, int32_t toleranceTW);
  // The same with screen pixels.
  bool SetPageWHPix(int32_t width, int32_t height, int32_t margl, int32_t margr, int32_t margt,
                    int32_t margb, int32_t toleranceTW);

  // Changes inside an update are performed once, by the outermost
  // EndUpdate, which answers whether there was one.
  void BeginUpdate();
  bool EndUpdate();
  // Keeps the pixel copy and the text size and asks the document to lay
  // everything out again.
  void RecalcLayout();
  void CopyLayoutData(const TZqRTFSectionProps* source);
  virtual void Clear();
  // The own values of a section become those of the default layout (as
  // Clear copies them), without a change: a group selected afterwards
  // shows what was seen before rather than zeros.
  void TakeDefaultLayoutValues();
  void Assign(const TPersistent* source) override;

  // A tab position rounded to the step of the document's unit.
  int32_t RoundTwips(int32_t tw) const;
  // The number of laid-out body pages of this section, remembered as
  // LastCount.
  int32_t PageCount();
  // The body paragraph that starts this section; nullptr when none.
  TParagraph* UsedByPar() const;
  bool SamePageSize(const TZqRTFSectionProps* asSection) const;

  // The section as style-string pairs, and back.
  AnsiString AGetZqSS() const;
  void ASetZqSS(const AnsiString& aZqCSSString);

  // While set on a section, every write goes to the default layout.
  bool _Locked = false;
  // Set by every completed change of the page size or margins; the print
  // preview reads and clears it.
  bool _UpdatedPageSize = false;
  // Text width and height in pixels.
  int32_t papWidth = 0;
  int32_t papHeight = 0;
  TZqLayout _Layout;
  // _Layout in pixels of the shared properties' resolution.
  TZqLayout LayoutPIX;

protected:
  TZqRTFSectionProps(TZqRTFDataCollectionBase* rtfData, TTextHeader* header);

  // A completed change of the layout: held back during an update.
  void Changed();
  // Stores into the raw layout of the object that takes writes to group,
  // as one change of that object.
  template <typename Store>
  void ChangeLayout(TZqRTFSectionPropsSelectItem group, Store store);
  // The object whose values answer for a group.
  const TZqRTFSectionProps* Reader(TZqRTFSectionPropsSelectItem group) const;
  // The object that takes a write to a group.
  TZqRTFSectionProps* Writer(TZqRTFSectionPropsSelectItem group);
  TZqRTFProps* SharedProps() const;

  TZqPageSettings FPageSize = zq_Custom;
  int32_t FLastCount = 0;
  int32_t FPageFrameArt = 0;
  int32_t FSectionID = 0;
  TZqRTFSectionPropsSelect FSelect;
  int32_t FLocked = 0;
  bool FNeedUpdate = false;
  TTextHeader* FHeader;
  TZqRTFSectionTraySelect FTrayAllPages = zqStandardTray;
  TZqRTFSectionTraySelect FTrayFirstPage = zqStandardTray;
  TZqRTFDataCollectionBase* FRTFData;
  TZqPageFrameProps FPageFrame;
  TZqObject* FBackgroundImage = nullptr;
  TZqBackgroundImageMode FBackgroundImageMode;
};

// The default layout that every document owns: it defines every value and
// keeps the defaults that Clear returns to.
class TTextHeader : public TZqRTFSectionProps {
public:
  explicit TTextHeader(TZqRTFDataCollectionBase* rtfData = nullptr);

  int32_t DefaultPageWidth() const { return FDefaultPageWidth; }
  void SetDefaultPageWidth(int32_t value) { FDefaultPageWidth = value; }
  int32_t DefaultPageHeight() const { return FDefaultPageHeight; }
  void SetDefaultPageHeight(int32_t value) { FDefaultPageHeight = value; }
  int32_t DefaultTopMargin() const { return FDefaultTopMargin; }
  void SetDefaultTopMargin(int32_t value) { FDefaultTopMargin = value; }
  int32_t DefaultBottomMargin() const { return FDefaultBottomMargin; }
  void SetDefaultBottomMargin(int32_t value) { FDefaultBottomMargin = value; }
  int32_t DefaultRightMargin() const { return FDefaultRightMargin; }
  void SetDefaultRightMargin(int32_t value) { FDefaultRightMargin = value; }
  int32_t DefaultLeftMargin() const { return FDefaultLeftMargin; }
  void SetDefaultLeftMargin(int32_t value) { FDefaultLeftMargin = value; }
  bool DefaultLandscape() const { return FDefaultLandscape; }
  void SetDefaultLandscape(bool value) { FDefaultLandscape = value; }
  int32_t DefaultMarginHeader() const { return FDefaultMarginHeader; }
  void SetDefaultMarginHeader(int32_t value) { FDefaultMarginHeader = value; }
  int32_t DefaultMarginFooter() const { return FDefaultMarginFooter; }
  void SetDefaultMarginFooter(int32_t value) { FDefaultMarginFooter = value; }
  TZqPageSettings DefaultPageSize() const { return FDefaultPageSize; }
  // Other values than zq_Custom set the default page from the paper table.
  void SetDefaultPageSize(TZqPageSettings value);
  TZqUnit Unit() const { return FUnit; }
  void SetUnit(TZqUnit value) { FUnit = value; }
  char16_t DecimalTabChar() const { return FDecimalTabChar; }
  void SetDecimalTabChar(char16_t value) { FDecimalTabChar = value; }
  bool PrintHeaderFooterInPageMargins() const { return FPrintHeaderFooterInPageMargins; }
  void SetPrintHeaderFooterInPageMargins(bool value) { FPrintHeaderFooterInPageMargins = value; }

  // The defaults take a section's stored size, margins, orientation and
  // distances.
  void SetDefaultWH(const TZqRTFSectionProps* sourcePW);
  void Clear() override;
  void Assign(const TPersistent* source) override;

private:
  int32_t FDefaultPageWidth = 12240;
  int32_t FDefaultPageHeight = 15840;
  int32_t FDefaultTopMargin = 1440;
  int32_t FDefaultBottomMargin = 1440;
  int32_t FDefaultRightMargin = 1880;
  int32_t FDefaultLeftMargin = 1880;
  bool FDefaultLandscape = false;
  int32_t FDefaultMarginHeader = 720;
  int32_t FDefaultMarginFooter = 720;
  TZqPageSettings FDefaultPageSize = zq_Custom;
  TZqUnit FUnit = UnitCm;
  char16_t FDecimalTabChar = 0;
  bool FPrintHeaderFooterInPageMargins = true;
};
