// One text block of a document: the body, a header, a footer, a footnote,
// the transient body of a load or the text of a text box. The block owns
// its paragraph tree through its first paragraph and the pages it was laid
// out on; attribute stores of its paragraphs reach their document through
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/model/ZqParagraphList.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqReferenceHolders.h"
#include "source/model/ZqTextObjTypes.h"

class TParagraph;
class TStream;
class IZqRTFEngine;
class TZqAbstractRTFDataBlockFormatter;
class TZqRTFDataCollectionBase;
class TZqReformatOneParProps;
class TZqRTFProps;
class TZqStoredCharAttrInterface;
class TZqTextObj;
class TZqTextStyle;
class TZqVirtPage;
class TZqVirtPageList;
struct TReformatProp;

using TZqPagePropertyKinds = TSet<TZqPagePropertyKind, 7>;
using TZqPagePropertyRanges = TSet<TZqPagePropertyRange, 15>;
using TZqParagraphTypes = TSet<TZqParagraphType, 31>;

class TZqRTFDataBlock : public TObject, public IZqReferenceHolder {
public:
  // A block of the document rtfData, made by the document (which sets
  // kind, range and name afterwards). A block made outside the document's
  // items must go before the document: its paragraphs report to the
  // document's cursor.
  explicit TZqRTFDataBlock(TZqRTFDataCollectionBase* rtfData);
  // Tells the engines, leaves the document's body and cursor and frees the
  // paragraphs and pages.
  ~TZqRTFDataBlock() override;
  TZqRTFDataBlock(const TZqRTFDataBlock&) = delete;
  TZqRTFDataBlock& operator=(const TZqRTFDataBlock&) = delete;

  // ------------------------------------------------ virtual operations
  // Called after text was loaded into the block; nothing here.
  virtual void DoMergeAfterLoadText(TZqRTFDataCollectionBase* RTFData, TStream* Stream);
  // Called by the formatter before each paragraph; 0 lays it out normally.
  virtual int32_t BeforeFormatPar(TZqVirtPage*& curr_page, TParagraph*& Par, bool& OnlyThis,
                                  TReformatProp& startprop, TReformatProp& subprop);
  // Hooks of numbering; the formatter calls InitNumberTree before it
  // evaluates numbers. Nothing here.
  virtual void InitNumberTree() {}
  virtual void AddToNumberTree(TParagraph* Par, TZqTextStyle* numsty);

  // ------------------------------------------------------------ identity
  TZqRTFDataCollectionBase* RTFData() const { return FDataCollection; }
  TZqRTFProps* RTFProps() const;
  // Unique in the process, from 1 on.
  int32_t ID() const { return FID; }
  TZqPagePropertyKind Kind() const { return FKind; }
  // zqIsBody first frees the document's former body. A kind that holds no
  // sections takes the section starts from the block's paragraphs.
  void SetKind(TZqPagePropertyKind kind);
  // Whether paragraphs of the block may start sections. Only the body's
  // text (and a text loaded to become or join it) is divided into
  // sections: a note, a header or footer and a text box stand within a
  // page of a section, and a file keeps their text in a group of its own
  // that a section break would end.
  bool HoldsSections() const { return FKind == zqIsBody || FKind == zqIsLoadedBody; }
  TZqPagePropertyRange Range() const { return FRange; }
  void SetRange(TZqPagePropertyRange range) { FRange = range; }
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& name) { FName = name; }
  int32_t UsedForSectionID() const { return FUsedForSectionID; }
  void SetUsedForSectionID(int32_t id) { FUsedForSectionID = id; }
  int32_t TransactionID() const { return FTransactionID; }
  void SetTransactionID(int32_t id) { FTransactionID = id; }
  bool Readonly() const { return FReadonly; }
  void SetReadonly(bool value) { FReadonly = value; }
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  // The cursor is in this block; setting it true puts the cursor here.
  bool WorkOnText() const;
  void SetWorkOnText(bool value);

  // ------------------------------------------------------------ contents
  // Without Complete, one empty paragraph stays, with the paragraph
  // attributes of the former first paragraph.
  void Clear(bool Complete);
  // Clears the attributes and the text of one paragraph.
  void ClearParagraph(TParagraph* Par);
  // No paragraph, or one without text, children and successor.
  bool Empty() const;
  void SetEmpty(bool value);
  // The top-level paragraphs as lines of text; setting replaces them all.
  TZqRtfStrings* Lines();
  void SetLines(const TStrings& lines);
  // The first paragraph, made when the block has none.
  TParagraph* FirstPar();
  // Clears the block; the chain of paragraphs becomes its tree.
  void SetFirstPar(TParagraph* chain);
  // The first-paragraph field itself, without making one.
  TParagraph* _FFirstPar() const { return FFirstPar; }
  TParagraph* _FirstPar() const { return FFirstPar; }
  // Stores the first paragraph only; for the tree's own linking.
  void _SetFFirstPar(TParagraph* par) {
    FFirstPar = par;
    TreeChanged();
  }
  // The last top-level paragraph (nil for an empty block).
  TParagraph* LastPar();
  // Paragraphs report changes that move the positions of later ones: a
  // changed length (par keeps its own start) or relinked paragraphs.
  void ParLengthChanged(const TParagraph* par) {
    if (par != FLastGetPositionPar) FLastGetPositionPar = nullptr;
  }
  void TreeChanged();
  // The caches drop what goes away (ZqRTFDataBlockReferences.cpp).
  void ParagraphsGoing(const TZqGoingParagraphs& going) override;
  void TextObjectGoing(const TZqTextObj* obj) override;
  // Copies the paragraphs of another block (nil clears).
  void Assign(const TZqRTFDataBlock* Source);

  // --------------------------------------------------- making paragraphs
  // Inserts text at a linear position; CR and FF start new paragraphs
  // (FF with a page break). Answers the paragraph that holds the end.
  TParagraph* InsertText(int32_t cpposition, const UnicodeString& text,
                         const UnicodeString& StyleString);
  TParagraph* AppendNewPar(bool DontCopyStyle, TZqParagraphType ParType = zqIsSTDPar);
  TParagraph* InsertPar(TParagraph* BeforePar, TZqParagraphType ParType = zqIsSTDPar);
  TParagraph* InsertParEx(TParagraph* ThePar, bool Before, TZqParagraphType ParType = zqIsSTDPar);
  TParagraph* InsertChildPar(TParagraph* ParentPar, TZqParagraphType ParType = zqIsSTDPar,
                             const TParagraph* knownLast = nullptr);
  // Moves Par (a new paragraph for nil) behind AfterPar (default: the last
  // paragraph).
  TParagraph* AppendPar(TParagraph* Par, TParagraph* AfterPar = nullptr);
  TParagraph* AppendTable(TParagraph* Par, TParagraph* AfterPar = nullptr);
  // Appends a copy of SourcePar (rows go into tables) and advances
  // SourcePar to its next sibling.
  TParagraph* AppendParCopy(TParagraph*& SourcePar, const TZqTextObjTypes& SkipObjects,
                            TParagraph* AfterPar = nullptr);
  // Unlinked copies of a chain of paragraphs, possibly of another
  // document (names, styles and sections included), bound to this block;
  // the caller links them in.
  TParagraph* CopyChain(const TParagraph* first) const;
  // The same for one paragraph with its subtree.
  TParagraph* CopySubtreeOf(const TParagraph* par) const;
  // Appends a copy of another block's paragraphs; answers the last one.
  TParagraph* AppendText(const TZqRTFDataBlock* SourceRTFBlock);
  TParagraph* CreateTable(TParagraph* AfterPar = nullptr);
  TParagraph* LastParWithType(TZqParagraphType ParType, TParagraph* StartPar = nullptr);

  // ------------------------------------------------------------- finding
  TParagraph* FindParByName(const UnicodeString& Name, TParagraph* StartWith = nullptr) const;
  TParagraph* FindParByNameEx(const UnicodeString& Name, const TZqParagraphTypes& AndTypeIn,
                              TParagraph* StartWith, bool use_zqat_parname) const;
  TParagraph* FindParWithText(const UnicodeString& findtext, TParagraph* StartWith = nullptr) const;
  // Par is reached from the first paragraph in tree order.
  bool Validate(const TParagraph* Par) const;

  // -------------------------------------------------- positions, numbers
  // The linear position of a paragraph position: the characters of all
  // earlier paragraphs in tree order plus one per paragraph end; 0 for
  // nil, -1 when the paragraph is not in the block.
  int32_t GetPosition(const TParagraph* Par, int32_t posinpar) const;
  // The paragraph and offset of a linear position; MaxInt is the end.
  TParagraph* SetPosition(int32_t pos, int32_t& posinpar);
  // 1-based paragraph paths: top-level paragraph, its child, and the
  // paragraph that many steps below that in tree order.
  TParagraph* ParagraphFind(int32_t FirstLevelNr, int32_t SecondLevelNr, int32_t ChildNr);
  void GetParagraphNr(const TParagraph* Par, int32_t& FirstLevelNr, int32_t& SecondLevelNr,
                      int32_t& ChildNr);
  // Computes Number and NumGroup of the numbered paragraphs.
  void RenumberText(TParagraph* startpar);
  int32_t TextLength() const;
  UnicodeString AsWidestring(const UnicodeString& ParBreaktext) const;

  // ------------------------------------------------------------------ other
  // Applies the attributes of span objects to the characters they enclose
  // (with and_remove, the span objects go).
  bool ApplySPANStyles(bool and_remove, bool ignore_charattr);
  // Brackets a change that may touch a text box; the outermost end fires
  // the document's text-box change event.
  void BeginTextBoxChange(TParagraph* Par);
  void EndTextBoxChange(TParagraph* Par);
  int32_t LockTextBoxChangeEventForCount() const { return FLockTextBoxChangeEventForCount; }

  bool ActivateUNDO() const { return FActivateUNDO; }
  void SetActivateUNDO(bool value) { FActivateUNDO = value; }
  bool NeedReformat() const { return FNeedReformat; }
  void SetNeedReformat(bool value) { FNeedReformat = value; }
  // The paragraph style of the block (0: none); paragraphs without a
  // base style of their own inherit from it.
  int32_t StyleNr() const { return FBlockStyleNr; }
  void SetStyleNr(int32_t styleNr) { FBlockStyleNr = styleNr; }
  // Heights in pixels of the laid-out text of a block that is not the body.
  int32_t TextHeight() const { return FTextHeight; }
  void SetTextHeight(int32_t height) { FTextHeight = height; }
  int32_t AbsoluteTextHeight() const { return FAbsoluteTextHeight; }
  void SetAbsoluteTextHeight(int32_t height) { FAbsoluteTextHeight = height; }
  // The laid-out pages of the body, and the one page of any other block.
  TZqVirtPageList& PageList() { return *FPageList; }
  const TZqVirtPageList& PageList() const { return *FPageList; }
  TZqVirtPage* StandardPage() const { return FStandardPage.get(); }
  // ------------------------------------------------------------ layout
  // Defined in ZqRTFDataBlockLayout.cpp.
  // Lays the block out with reformatfkt, else the document's formatter,
  // else (body as web page) WebPageFormatter, else the default one; sets
  // the document's NoReformatterFound when there is none.
  void Reformat(int32_t FromPage, int32_t ToPage, TZqAbstractRTFDataBlockFormatter* reformatfkt,
                TZqReformatOneParProps* rowparams);
  // A quick layout from FromPage to ToPage that, where the text does not
  // meet its old pages, may stop behind page RestBehind and leave the
  // pages after it for later (FLayoutRestFrom); EditedPar is the paragraph
  // the edit changed (nil: none).
  void ReformatLeavingRest(int32_t FromPage, int32_t ToPage, int32_t RestBehind,
                           TParagraph* EditedPar);
  // Lays a block other than the body out into its standard page; answers
  // its height in pixels (visible part only with HeightOfVisibleOnly). Not
  // re-entrant: a nested call answers the stored height.
  int32_t ReformatSpecial(int32_t XPixelsPerInch, int32_t YPixelsPerInch, int32_t WidthTW,
                          int32_t HeightTW, int32_t marginleft, int32_t margintop,
                          int32_t marginright, int32_t marginbottom, bool HeightOfVisibleOnly,
                          TZqAbstractRTFDataBlockFormatter* reformatfkt);
  // Re-breaks one paragraph; true when the block needs a new layout.
  bool ReformatPar(TParagraph* Par);
  // The body's page Index (made when missing, nil beyond 1,000,000 new
  // pages); the standard page for every other block.
  TZqVirtPage* GetPages(int32_t Index);
  TZqVirtPage* Pages(int32_t Index) { return GetPages(Index); }
  TZqVirtPage* GetAPage(int32_t Index) const;
  // The body's number of pages; 1 for every other block.
  int32_t PageCount() const;
  int32_t _PageListCount() const;
  // Prepares body page pnr (1-based): header, footer, margins, columns.
  void InitPage(TZqVirtPage* aPage, int32_t pnr);
  void ClearVirtPages();
  // Whether the engine (else the cursor's) shows this block.
  bool IsVisible(IZqRTFEngine* InRTFEngine) const;
  // Height of the laid-out text in pixels.
  int32_t Height() const;
  // The page number stored with a bookmark, -1 when not found.
  int32_t GetPageOfBookmark(const UnicodeString& BookmarkName);

  // Bookmark name to page number (in the object slot); the current list.
  TStringList& BookmarkList() { return FBookmarkList[FBookmarkListSelect ? 1 : 0]; }
  TStringList& BookmarkList(int32_t index) { return FBookmarkList[index != 0 ? 1 : 0]; }

  // The stored attribute record, bound to the document, in which the
  // character attribute sweeps of the block's paragraphs rewrite records.
  TZqStoredCharAttrInterface& FixCharAttrInterface() { return *FFixCharAttrInterface; }
  // The last translation of a character attribute sweep of the block's
  // paragraphs: the source it removed, the index it read and the index
  // that came out, so that runs of equal indexes are translated once, also
  // across paragraphs. Key holds what the source contributed, so that a
  // changed source or other sweep options never reuse a stale result.
  const TZqTextStyle* FFixCharAttrInterfaceLast_Source = nullptr;
  uint32_t FFixCharAttrInterfaceLast_B = 0;
  uint32_t FFixCharAttrInterfaceLast_new_a = 0;
  std::vector<int32_t> FFixCharAttrInterfaceLast_Key;

  // The paragraph-number cache of ParagraphFind and GetParagraphNr.
  bool old_parposcache = false;
  TParagraph* old_sPar = nullptr;
  TParagraph* old_FPar = nullptr;
  int32_t old_FirstLevelNr = 0;
  int32_t old_SecondLevelNr = 0;
  // Where the last position conversion stopped: a paragraph and the
  // linear position of its start (nil: none). Conversions start there.
  mutable TParagraph* FLastGetPositionPar = nullptr;
  mutable int32_t FLastGetPositionPos = 0;
  // Added to the margins when the standard page is set up (twips).
  int32_t FLeftMarginOffset = 0;
  int32_t FRightMarginOffset = 0;
  // Working values of the formatter and of mail merge.
  int32_t _frmColumns = 0;
  int32_t _frmColumns_x = 0;
  int32_t _frmColumnsFlags = 0;
  int32_t _frmColumns_y = 0;
  int32_t _LastColumnCount = 0;
  int32_t _TextNumber = 0;
  TZqTextObj* _ParentTxtObject = nullptr;  // owner of a text-box block
  bool _MergeDeletedDestPar = false;
  bool _TestNumberOnly = false;
  int32_t _TestNumberOnlyWidth = 0;
  TParagraph* FCurrentFormatPar = nullptr;
  int32_t FCurrentFormatPosInPar = 0;
  bool FInSpecialReformat = false;
  int32_t FLastPageCount = 0;
  // Pages from this index on still stand as an earlier layout left them:
  // a quick layout that was allowed to stop laid the text out only up to
  // the page before, and the rest waits for a later step. -1 when every
  // page is up to date.
  int32_t FLayoutRestFrom = -1;
  // Set for one ReformatLeavingRest: where the text does not meet its old
  // pages, the layout may stop behind this page and leave the pages after
  // it as they are (-1: it goes on until the text meets them), unless one
  // of the pages it leaves holds a line of FLayoutEditedPar (the paragraph
  // the edit changed), whose lines no longer match them.
  int32_t FLayoutRestBehind = -1;
  TParagraph* FLayoutEditedPar = nullptr;
  bool fMeasurePage = false;
  bool FBookmarkListSelect = false;
  // Order in which frames of this block were first placed (0: never).
  int32_t FDisplayOrder = 0;

private:
  // Frees the tree and the pages; with notify, engines hear of the empty
  // block.
  void DoClear(bool Complete, bool notify);
  // The paragraph behind which a new top-level paragraph goes.
  TParagraph* LastTopSibling();
  // A new unlinked paragraph of this block.
  TParagraph* NewPar(TZqParagraphType ParType);

  bool FNeedReformat = true;
  bool FActivateUNDO = false;
  int32_t FUsedForSectionID = 0;
  int32_t FBlockStyleNr = 0;
  TParagraph* FLastPar = nullptr;
  int32_t FTransactionID = 0;
  TZqRTFDataCollectionBase* FDataCollection;
  bool FModified = true;
  std::unique_ptr<TZqRtfStrings> FLines;
  int32_t FID;
  UnicodeString FName;
  TZqPagePropertyKind FKind = zqIsBody;
  bool FReadonly = false;
  TZqPagePropertyRange FRange = zqraIgnored;
  TParagraph* FFirstPar = nullptr;
  TParagraph* FLockTextBoxChangeEventFor = nullptr;
  int32_t FLockTextBoxChangeEventForCount = 0;
  std::unique_ptr<TZqVirtPage> FStandardPage;
  std::unique_ptr<TZqStoredCharAttrInterface> FFixCharAttrInterface;
  int32_t FTextHeight = 0;
  int32_t FAbsoluteTextHeight = 0;
  TStringList FBookmarkList[2];
  std::unique_ptr<TZqVirtPageList> FPageList;
};
