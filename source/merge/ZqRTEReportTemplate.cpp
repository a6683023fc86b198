// Editing a report template: group and band marks put in at the cursor,
// text wrapped into groups, tables and whole letters turned into templates,
// generated groups with header, data and footer tables, deleting marks and
// finding groups by alias or path.
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

// The text a new group starts with; while it is this word a group starts
// without a first paragraph.
const char16_t* const kNoDefaultGroupText = u"<empty>";
const UnicodeString ZqDefaultGroupText = kNoDefaultGroupText;

// Bits of the cell attribute ZqAT_BorderFlags; they are combined with |, so a cell framed on all
// sides has 15.
constexpr uint32_t kBorderLeft = 1;
constexpr uint32_t kBorderTop = 2;
constexpr uint32_t kBorderRight = 4;
constexpr uint32_t kBorderBottom = 8;

// Accepts null and answers false, so callers can pass the cursor's paragraph unchecked.
bool IsGroup(const TParagraph* par) {
  return par != nullptr && par->ParagraphType() == zqIsReportGroup;
}

// Groups are left out on purpose of the test: DeleteActive removes a band mark outright but keeps
// the children of a group.
bool IsBandMark(const TParagraph* par) {
  if (par == nullptr) return false;
  const TZqParagraphType t = par->ParagraphType();
  return t == zqIsReportHeaderBand || t == zqIsReportDataBand || t == zqIsReportFooterBand;
}

TZqParagraphType MarkType(TZqMrgStyle style) {
  switch (style) {
    case zqmData:
      return zqIsReportDataBand;
    case zqmHeader:
      return zqIsReportHeaderBand;
    case zqmFooter:
      return zqIsReportFooterBand;
    case zqmGroup:
      return zqIsReportGroup;
    case zqmSection:
      break;
  }
  // A section has no mark type of its own here and falls to a plain paragraph; FindBand therefore
  // handles zqmSection before it calls this.
  return zqIsSTDPar;
}

// A new paragraph of a block, not linked anywhere yet.
std::unique_ptr<TParagraph> NewPar(TZqRTFDataBlock* block, TZqParagraphType type) {
  // The caller owns the paragraph until it links it into the tree with release(); if an exception
  // comes first, it is freed.
  auto par = std::make_unique<TParagraph>(block);
  par->SetParagraphType(type);
  return par;
}

// Frees a chain of paragraphs that is linked nowhere.
void FreeUnlinkedChain(TParagraph* first) {
  while (first != nullptr) {
    // The successor is read before the paragraph is unlinked and deleted, since the link is gone
    // afterwards.
    TParagraph* next = first->NextPar();
    first->LowLevelRemoveFromList();
    delete first;
    first = next;
  }
}

// The records made while the guard lives undo together, as one step.
class TTemplateUndoLevel {
public:
  // Unlike the two guards below, this one needs a data collection that is not null.
  explicit TTemplateUndoLevel(TZqRTFDataCollectionBase* data) : FData(data) {
    FData->StartUndolevel();
  }
  // Closes the level on exceptions as well, so that start and end stay paired.
  ~TTemplateUndoLevel() { FData->EndUndolevel(); }
  TTemplateUndoLevel(const TTemplateUndoLevel&) = delete;
  TTemplateUndoLevel& operator=(const TTemplateUndoLevel&) = delete;

private:
  TZqRTFDataCollectionBase* FData;
};

// Undo recording is off while the guard lives.
class TZqUndoOff {
public:
  // Null is accepted and makes the guard do nothing, which suits a table that belongs to no
  // collection.
  explicit TZqUndoOff(TZqRTFDataCollectionBase* data) : FData(data) {
    if (FData != nullptr) FData->UndoDisable();
  }
  ~TZqUndoOff() {
    if (FData != nullptr) FData->UndoEnable();
  }
  TZqUndoOff(const TZqUndoOff&) = delete;
  TZqUndoOff& operator=(const TZqUndoOff&) = delete;

private:
  TZqRTFDataCollectionBase* FData;
};

// Undo recording is locked while the guard lives.
class TZqUndoLocked {
public:
  explicit TZqUndoLocked(TZqRTFDataCollectionBase* data) : FData(data) {
    if (FData != nullptr) FData->UndoLock(true);
  }
  ~TZqUndoLocked() {
    if (FData != nullptr) FData->UndoLock(false);
  }
  TZqUndoLocked(const TZqUndoLocked&) = delete;
  TZqUndoLocked& operator=(const TZqUndoLocked&) = delete;

private:
  TZqRTFDataCollectionBase* FData;
};

// A field-list entry: the name before the first "=", the title after it;
// both are the whole entry when it has no "=".
struct TZqGroupField {
  UnicodeString Name;
  UnicodeString Title;
};

TZqGroupField SplitField(const UnicodeString& entry) {
  // "ID=Number" gives the name ID and the title Number, "City" gives City for both. Just the first
  // sign splits, so "A=B=C" has the title "B=C".
  const size_t eq = entry.find(u'=');
  if (eq == UnicodeString::npos) return {entry, entry};
  return {entry.substr(0, eq), entry.substr(eq + 1)};
}

TZqMergeShowOptions ShowOptionOfRange(TZqPagePropertyRange range) {
  switch (range) {
    case zqraOnAllPages:
      return zqmShowAll;
    case zqraOnOddPages:
      return zqmShowOdd;
    case zqraOnEvenPages:
      return zqmShowEven;
    case zqraNotOnFirstPage:
      return zqmShowAllNotFirst;
    // A range without a case of its own makes the band hidden.
    default:
      break;
  }
  return zqmHide;
}

// After a change: the cursor to the given paragraph (when there is one),
// a new layout and a repaint of the template's editors.
void ShowEdited(TZqRTFDataCollection* source, TParagraph* cursorPar) {
  if (source == nullptr) return;
  if (cursorPar != nullptr && cursorPar->RTFDataBlock() != nullptr) {
    TZqRTFDataCursor* cursor = source->Cursor();
    cursor->HideSelection();
    // If the cursor cannot be moved there in the regular way, its fields are set directly, so that
    // it does not stay on a paragraph that the change may have removed.
    if (!cursor->MoveTo(cursorPar, 0)) {
      cursor->active_paragraph = cursorPar;
      cursor->active_posinpar = 0;
    }
  }
  // Runs even without a cursor paragraph, because the text may have changed all the same.
  source->ReformatAll(false);
}

}  // namespace

// ============================================================= marks

TParagraph* TZqSuperMerge::AddBand(TZqMrgStyle style, bool PlusParagraph, TThreeState InsideGroup) {
  // Both checks come before the first change, so a failure here leaves the template and its undo
  // list untouched.
  if (FSource == nullptr) throw Exception(u"Source has not been assigned");
  TZqRTFDataCursor* cursor = FSource->Cursor();
  TParagraph* c = cursor->active_paragraph;
  if (c == nullptr) throw Exception(u"Source has no cursor");
  FSource->SetModified(true);
  // Opened before the snapshot, so that the snapshot and later records fall into the same step.
  TTemplateUndoLevel step(FSource);
  FSource->UndoStoreComplete();

  TZqRTFDataBlock* block = c->RTFDataBlock();
  // The unique_ptr owns the mark until one of the branches below links it; v is a plain pointer
  // that remains usable after release().
  std::unique_ptr<TParagraph> made = NewPar(block, MarkType(style));
  TParagraph* v = made.get();

  // A new group takes the selected paragraphs; they leave a gap that the
  // group fills.
  TParagraph* gapBefore = nullptr;
  TParagraph* gapParent = nullptr;
  TParagraph* gapAfter = nullptr;
  bool taken = false;
  if (style == zqmGroup && cursor->IsSelected()) {
    int32_t spos = 0;
    int32_t epos = 0;
    TParagraph* s = cursor->GetBlockStart(spos);
    TParagraph* e = cursor->GetBlockEnd(epos);
    if (s != nullptr && e != nullptr) {
      // An end of the selection inside a cell is widened to its row. The neighbours read next are
      // then rows of the table and not paragraphs within the cell.
      if (TParagraph* row = s->ParentRow(); row != nullptr && s->Cell() != nullptr) s = row;
      if (TParagraph* row = e->ParentRow(); row != nullptr && e->Cell() != nullptr) e = row;
      // The neighbours must be read before GetSelectedParTree takes the paragraphs out; afterwards
      // these links no longer describe the gap.
      gapBefore = s->PrevPar();
      gapParent = s->ParentPar();
      gapAfter = e->NextPar();
    }
    if (TParagraph* tree = cursor->GetSelectedParTree()) {
      v->SetChildPar(tree);
      taken = true;
    }
  }
  if (style == zqmGroup && !taken && !NoDefaultParagraph &&
      ZqDefaultGroupText != kNoDefaultGroupText) {
    v->AppendChild(nullptr)->Insert(0, ZqDefaultGroupText, 0);
  }

  TParagraph* result = v;
  // Read again, because taking out the selection may have moved the cursor.
  c = cursor->active_paragraph;
  if (taken) {
    // Selected rows came out of a table: the group goes beside that table.
    if (gapParent != nullptr && gapParent->ParagraphType() == zqIsTable) {
      // With rows left before the gap the group goes behind the table, otherwise in front of it.
      // If rows 2 and 3 of 4 were selected, the group follows the table that still holds rows 1
      // and 4.
      if (gapBefore != nullptr) {
        gapParent->SetNextPar(made.release());
      } else {
        gapParent->SetPrevPar(made.release());
      }
    } else if (gapBefore != nullptr) {
      // The gap is filled from the nearest neighbour known: after the paragraph before it, else as
      // child of its parent, else before the paragraph after it. Without any of them the group
      // becomes the block's first paragraph.
      gapBefore->SetNextPar(made.release());
    } else if (gapParent != nullptr) {
      gapParent->SetChildPar(made.release());
    } else if (gapAfter != nullptr) {
      gapAfter->SetPrevPar(made.release());
    } else {
      block->SetFirstPar(made.release());
    }
  } else if (c == nullptr) {
    block->AppendPar(made.release());
  } else if (IsGroup(c) && InsideGroup == tsTRUE) {
    // For a cursor on a group the caller decides: tsTRUE puts the mark inside, tsFALSE behind the
    // group. Other values fall through to the tests of position below.
    c->SetChildPar(made.release());
  } else if (IsGroup(c) && InsideGroup == tsFALSE) {
    c->SetNextPar(made.release());
  } else if (InsideGroup == tsFALSE && c->ParentGroup() != nullptr) {
    // With tsFALSE a mark asked for from within a group's content goes behind the whole enclosing
    // group.
    c->ParentGroup()->SetNextPar(made.release());
  } else if (c->ParagraphType() == zqIsTable) {
    c->SetPrevPar(made.release());
  } else if (TParagraph* row = c->ParagraphType() == zqIsTableRow ? c : c->ParentRow();
             row != nullptr && row->ParentPar() != nullptr) {
    // Marks cannot stand between rows, so the table is divided at the cursor's row and the mark
    // put between the halves: with the cursor in row 2 of 5 it stands between rows 1 to 2 and rows
    // 3 to 5.
    TParagraph* table = row->ParentPar();
    // A split at the last row would only add an empty table.
    if (row->NextPar() != nullptr) row->SplitTable(false);
    table->SetNextPar(made.release());
  } else if (c->prop.Contains(paprNewPage) && c->Empty({}, true, false)) {
    // The empty page-break paragraph becomes the mark itself; a group's
    // first paragraph moves into it.
    c->ClearText(false);
    c->SetParagraphType(v->ParagraphType());
    if (TParagraph* children = v->ChildPar()) {
      // The children are detached first, so that they no longer hang on the new paragraph when
      // made.reset() frees it.
      children->UnlinkParagraphList();
      c->AppendChild(children);
    }
    made.reset();
    // The paragraph made above is gone, so v and result must point to the one that took over its
    // role.
    v = c;
    result = c;
  } else if (c->prop.Contains(paprNewPage)) {
    // The mark goes in front of the paragraph, so the page break, the section start and the
    // section number move to it. Left behind, they would part the mark from its text.
    v->prop.Include(paprNewPage);
    c->prop.Exclude(paprNewPage);
    if (c->prop.Contains(paprNewSection)) {
      v->prop.Include(paprNewSection);
      c->prop.Exclude(paprNewSection);
    }
    v->SectionID = c->SectionID;
    c->SectionID = 0;
    c->SetPrevPar(made.release());
  } else {
    c->SetNextPar(made.release());
  }

  // A group receives the extra paragraph as a child, a band as the paragraph after it. That
  // paragraph, not the mark, is then returned and gets the cursor.
  if (PlusParagraph) {
    if (v->ParagraphType() == zqIsReportGroup) {
      result = v->AppendChild(nullptr);
    } else {
      result = v->AppendNewPar(true);
    }
  }
  ShowEdited(FSource, result);
  return result;
}

// Answers false in cases where AddGroup would return null: no source, a position that is already a
// group, or no group around the cursor for the other modes.
bool TZqSuperMerge::AddGroupTest(TZqMrgGroupCreate mode) const {
  if (FSource == nullptr) return false;
  TParagraph* c = FSource->Cursor()->active_paragraph;
  if (mode == zqatPosition) return !IsGroup(c);
  return c != nullptr && c->ParentGroup() != nullptr;
}

TParagraph* TZqSuperMerge::AddGroup(TZqMrgGroupCreate mode, bool CreateEmptyPar) {
  if (FSource == nullptr) return nullptr;
  FSource->SetModified(true);
  TParagraph* c = FSource->Cursor()->active_paragraph;
  if (mode == zqatPosition) {
    if (IsGroup(c)) return nullptr;
    // AddBand reads NoDefaultParagraph as a hidden argument. The former value is put back both
    // after success and after an exception.
    const bool saved = NoDefaultParagraph;
    NoDefaultParagraph = !CreateEmptyPar;
    try {
      // Because the style is zqmGroup, selected paragraphs are wrapped into the new group here
      // too.
      TParagraph* group = AddBand(zqmGroup, false, tsIgnore);
      NoDefaultParagraph = saved;
      return group;
    } catch (...) {
      NoDefaultParagraph = saved;
      throw;
    }
  }
  TParagraph* g = c != nullptr ? c->ParentGroup() : nullptr;
  if (g == nullptr) return nullptr;
  TTemplateUndoLevel step(FSource);
  FSource->UndoStoreComplete();
  std::unique_ptr<TParagraph> made = NewPar(g->RTFDataBlock(), zqIsReportGroup);
  TParagraph* v = made.get();
  switch (mode) {
    case zqatOutside:
      // The new group must already stand directly before g, since the next call makes g a child of
      // its previous paragraph.
      g->SetPrevPar(made.release());
      g->AsChildOfPreviousPar();
      break;
    case zqatInsideStart:
      g->SetChildPar(made.release());
      break;
    case zqatInsideEnd:
    // Listed for a complete switch; this mode has already returned above.
    case zqatPosition:
      g->AppendChild(made.release());
      break;
  }
  ShowEdited(FSource, v);
  return v;
}

bool TZqSuperMerge::DeleteActive() {
  if (FSource == nullptr) throw Exception(u"Source has not been assigned");
  TZqRTFDataCursor* cursor = FSource->Cursor();
  TParagraph* c = cursor->active_paragraph;
  TParagraph* next = nullptr;
  if (c != nullptr) {
    TTemplateUndoLevel step(FSource);
    FSource->UndoStoreComplete();
    if (IsGroup(c) && c->PrevPar() == nullptr) {
      // The group's place keeps a paragraph before it.
      c->SetPrevPar(NewPar(c->RTFDataBlock(), zqIsSTDPar).release());
    }
    if (IsBandMark(c)) {
      // Called while the mark still exists; after the deletion there would be no band left to
      // leave.
      LeaveBand();
      c->ADel(ZqAT_ParProtected);
      next = c->DeleteParagraph();
    } else if (IsGroup(c)) {
      // The protection is taken off first, as for a band mark. The group's contents stay in the
      // text; just the group around them goes.
      c->ADel(ZqAT_ParProtected);
      next = c->DeleteParagraphKeepChildren();
    }
  }
  // If the cursor was on neither a band mark nor a group, nothing was deleted and next is null:
  // the cursor stays, and the layout is merely renewed.
  ShowEdited(FSource, next);
  return false;
}

// ========================================================= conversions

TParagraph* TZqSuperMerge::ConvertTableIntoGroup(TParagraph* tablepar) {
  if (tablepar == nullptr || tablepar->ParagraphType() != zqIsTable ||
      tablepar->RowFirst() == nullptr) {
    throw Exception(u"The argument for ConvertTableIntoGroup must be a zqIsTable paragraph!");
  }
  TZqRTFDataCollectionBase* data = tablepar->RTFDataCollection();
  // The snapshot must come before recording is switched off. It is the one record of this
  // conversion, and the single changes below add none.
  if (data != nullptr) data->UndoStoreComplete();
  TZqUndoOff undoOff(data);

  std::vector<TParagraph*> rows;
  for (TParagraph* r = tablepar->ChildPar(); r != nullptr; r = r->NextPar()) {
    if (r->ParagraphType() == zqIsTableRow) rows.push_back(r);
  }
  TZqRTFDataBlock* block = tablepar->RTFDataBlock();
  // Header, data and footer come from the first, second and last row. Of 5 rows these are 1, 2 and
  // 5, and rows 3 and 4 are dropped; of 2 rows the second serves twice, and a single row serves
  // for all three.
  TParagraph* sources[3] = {rows.front(), rows.size() > 1 ? rows[1] : rows.front(), rows.back()};
  const TZqParagraphType marks[3] = {zqIsReportHeaderBand, zqIsReportDataBand,
                                     zqIsReportFooterBand};

  // The new parts are made before the rows go.
  TParagraph* chainFirst = nullptr;
  // The chain hangs on no block while it is built, so the handler below can free it whole and
  // leave the table as it was.
  TParagraph* chainLast = nullptr;
  auto append = [&](TParagraph* p) {
    if (chainLast == nullptr) {
      chainFirst = p;
    } else {
      chainLast->SetNextPar(p);
    }
    chainLast = p;
  };
  try {
    for (int i = 0; i < 3; ++i) {
      TParagraph* mark = NewPar(block, marks[i]).release();
      append(mark);
      if (i != 1) {
        TZqBand* band = ZqReportBand(mark);
        band->Cond = TZqMergeConditions{zqmOutsideData, zqmBetweenData};
      }
      TParagraph* table = NewPar(block, zqIsTable).release();
      // The qualified call copies the text style part alone, not the paragraph's type or its rows.
      table->TZqTextStyle::Assign(static_cast<const TZqTextStyle*>(tablepar));
      append(table);
      // Copies are needed because one row can serve several bands and the originals are deleted
      // afterwards.
      table->AppendChild(sources[i]->CreateCopy(block, TZqTextObjTypes{}));
    }
  } catch (...) {
    FreeUnlinkedChain(chainFirst);
    throw;
  }

  while (TParagraph* r = tablepar->ChildPar()) r->DeleteParagraph();
  // The table paragraph itself becomes the group, so its place in the text and the caller's
  // pointer stay valid.
  tablepar->SetParagraphType(zqIsReportGroup);
  tablepar->AppendChild(chainFirst);
  // Cleared last, after the new tables have copied the style from it.
  tablepar->ClearProps();
  return tablepar;
}

TParagraph* TZqSuperMerge::ConvertLetterIntoTemplate() {
  if (FSource == nullptr) throw Exception(u"Source has not been assigned");
  TZqRTFDataBlock* body = FSource->Body();
  if (body == nullptr) body = FSource->Get(zqIsBody, zqraOnAllPages, u"");
  TZqRTFDataCursor* cursor = FSource->Cursor();
  // The snapshot covers the cursor's block, which must be the body.
  if (cursor->RTFData() != body && !cursor->MoveTo(body->FirstPar(), 0)) cursor->EnterBlock(body);

  // The header blocks (and then the footer blocks) that become bands, from
  // the last to the first.
  auto blocksOf = [&](TZqPagePropertyKind kind) {
    std::vector<TZqRTFDataBlock*> blocks;
    for (int32_t i = FSource->Count() - 1; i >= 0; --i) {
      TZqRTFDataBlock* b = FSource->GetItem(i);
      // Left out are the body itself, blocks tied to a section, and named or ignored ranges; they
      // stay headers and footers.
      if (b == nullptr || b == body || b->Kind() != kind || b->UsedForSectionID() != 0 ||
          b->Range() == zqraNamed || b->Range() == zqraIgnored) {
        continue;
      }
      blocks.push_back(b);
    }
    return blocks;
  };
  // Both lists are complete before content is moved, as the undo snapshots below need them too.
  const std::vector<TZqRTFDataBlock*> headers = blocksOf(zqIsHeader);
  const std::vector<TZqRTFDataBlock*> footers = blocksOf(zqIsFooter);

  // One undo step brings back the letter with its headers and footers:
  // their blocks stay (emptied) so that their snapshots can be restored.
  {
    TTemplateUndoLevel step(FSource);
    FSource->UndoStoreComplete();
    for (const auto* list : {&headers, &footers}) {
      for (TZqRTFDataBlock* b : *list) {
        if (TParagraph* first = b->_FFirstPar()) {
          FSource->UndoBufferSaveTo(first, zquReplaceCompleteText, zqutAny);
        }
      }
    }
  }
  // Set after the snapshots are stored, because the lock would keep them out. It holds until the
  // method returns, so moving the paragraphs adds no records.
  TZqUndoLocked undoLocked(FSource);

  TParagraph* letter = body->_FFirstPar();
  // Detaches the letter's chain from the body, which is then built up anew; the chain comes back
  // later as the group's content.
  if (letter != nullptr) letter->UnlinkParagraphList();

  TParagraph* last = nullptr;
  auto append = [&](TParagraph* p) {
    if (last == nullptr) {
      body->SetFirstPar(p);
    } else {
      last->SetNextPar(p);
    }
    // p may be the head of a whole chain, so the next part has to follow its last sibling. Keeping
    // p itself would insert the next mark in the middle of a header's text.
    last = p->LastSibling();
  };
  auto convert = [&](const std::vector<TZqRTFDataBlock*>& blocks) {
    for (TZqRTFDataBlock* b : blocks) {
      TZqParagraphType type = zqIsReportDataBand;
      if (b->Kind() == zqIsHeader) type = zqIsReportHeaderBand;
      if (b->Kind() == zqIsFooter) type = zqIsReportFooterBand;
      TParagraph* mark = NewPar(body, type).release();
      append(mark);
      // The range of the old block becomes the page selection of the band, so a header for odd
      // pages turns into a band shown on odd pages.
      ZqReportBand(mark)->SetShowOnPage(ShowOptionOfRange(b->Range()));
      if (TParagraph* content = b->_FFirstPar()) {
        // The content is moved, not copied: it must leave its block before it can be linked into
        // the body.
        content->UnlinkParagraphList();
        append(content);
      }
      b->FirstPar();
    }
  };

  // The order of these calls is the order in the body: header bands, the group with the letter,
  // footer bands.
  convert(headers);
  TParagraph* group = NewPar(body, zqIsReportGroup).release();
  append(group);
  if (letter != nullptr) group->SetChildPar(letter);
  convert(footers);
  ShowEdited(FSource, group);
  return group;
}

// ======================================================= report groups

TParagraph* TZqSuperMerge::AddReportGroup(const UnicodeString& AliasName,
                                          const TZqAddReportGroupMode& Mode,
                                          const UnicodeString& FieldList,
                                          const TZqTableAddCellEvent& CallBack, int32_t RowCount) {
  TStringList list;
  // The text is parsed as a comma list. An empty text gives an empty list, not a null one, so the
  // fields known to the merge are not used in its place.
  list.SetCommaText(FieldList);
  return AddReportGroup(AliasName, Mode, &list, CallBack, RowCount);
}

TParagraph* TZqSuperMerge::AddReportGroup(const UnicodeString& AliasName,
                                          const TZqAddReportGroupMode& Mode,
                                          const TStrings* FieldList,
                                          const TZqTableAddCellEvent& CallBack, int32_t RowCount) {
  if (FSource == nullptr) throw Exception(u"ZqSuperMerge requires call to SetSourceDest()!");
  // One undo step takes the whole group back.
  FSource->UndoStoreComplete();
  // AddGroup and AddBand store snapshots of their own. With recording off these add nothing, and
  // the snapshot taken above remains the single step.
  TZqUndoOff undoOff(FSource);
  TParagraph* c = FSource->Cursor()->active_paragraph;
  // A cursor on a group rules out zqatPosition, which AddGroup refuses there.
  TParagraph* g = IsGroup(c) ? AddGroup(zqatInsideEnd, false) : AddGroup(zqatPosition, false);
  if (g == nullptr) return nullptr;
  ZqReportBand(g)->Alias = AliasName;

  std::vector<TZqGroupField> fields;
  if (FieldList != nullptr) {
    for (int32_t i = 0; i < FieldList->Count(); ++i)
      fields.push_back(SplitField(FieldList->Strings(i)));
  } else {
    for (int32_t i = 0; i < FFields->Count(); ++i) {
      TZqReporterFields* item = FFields->Items(i);
      if (item->ParentDatasetName != AliasName) continue;
      // Otherwise the dataset goes in front: the entry "ID=Number" of Orders becomes
      // "Orders.ID=Number", with the name Orders.ID and the title Number.
      const bool simple = FFields->SimpleFieldNames || item->ParentDatasetName.empty();
      for (int32_t k = 0; k < item->FieldNames()->Count(); ++k) {
        const UnicodeString entry = item->FieldNames()->Strings(k);
        if (entry.empty()) continue;
        fields.push_back(SplitField(simple ? entry : item->ParentDatasetName + u"." + entry));
      }
    }
  }
  const int32_t count = static_cast<int32_t>(fields.size());
  // Cells per row, rounded up: 7 fields in 3 rows give (7 + 2) / 3 = 3, so the last two of the 9
  // cells stay empty. With a RowCount of 1 or less the fields are counted as one row.
  const int32_t n = RowCount > 1 ? (count + RowCount - 1) / RowCount : count;
  const int32_t rows = RowCount < 1 ? 0 : RowCount;
  const bool borders = Mode.Contains(zqCreateBorders);
  TZqRTFDataBlock* block = g->RTFDataBlock();

  enum class TPart { Header, Data, Footer };
  // A band mark with a table of rowCount rows of n cells (an empty
  // paragraph instead when there are no cells).
  auto addBand = [&](TZqParagraphType markType, TPart part, int32_t rowCount, bool titles) {
    TParagraph* mark = g->AppendChild(NewPar(block, markType).release());
    TZqBand* band = ZqReportBand(mark);
    if (part != TPart::Data) band->Cond = TZqMergeConditions{zqmOutsideData, zqmBetweenData};
    if (n <= 0 || rowCount <= 0) {
      g->AppendChild(nullptr);
      return;
    }
    TParagraph* table = g->AppendChild(NewPar(block, zqIsTable).release());
    for (int32_t r = 0; r < rowCount; ++r) {
      TParagraph* row = table->AppendNewRow(true);
      const bool lastRow = r == rowCount - 1;
      for (int32_t col = 0; col < n; ++col) {
        TParagraph* cell = row->AppendNewCell(true);
        // Fields are laid out row by row. Cells past the last field get no content, but still
        // their borders and the callback.
        const int32_t k = r * n + col;
        if (k < count) {
          const TZqGroupField& f = fields[static_cast<size_t>(k)];
          if (part == TPart::Data) {
            TZqTextObj* opening = cell->AppendNewObjectPair(zqobjMergeField, f.Title, 0);
            // Opening and closing tag must carry the same name; the title is the text the field
            // starts with.
            opening->SetName(f.Name);
            if (TZqTextObj* closing = opening->EndTag()) closing->SetName(f.Name);
          } else if (titles) {
            cell->Insert(0, f.Title, 0);
          }
        }
        if (borders) {
          // Left and top lines are set for all cells, right and bottom ones just at the outer
          // edge, so that neighbours do not draw a line twice. The last cell of a footer gets 1 +
          // 2 + 8 + 4 = 15.
          uint32_t flags = kBorderLeft | kBorderTop;
          if (part == TPart::Footer && lastRow) flags = kBorderLeft | kBorderTop | kBorderBottom;
          if (col == n - 1) flags |= kBorderRight;
          if (part == TPart::Data && lastRow && Mode.Contains(zqCreateBottomBorder)) {
            flags |= kBorderBottom;
          }
          cell->ASet(ZqAT_BorderWidth, 10);
          cell->ASet(ZqAT_BorderFlags, static_cast<int32_t>(flags));
        }
        if (CallBack) {
          // The number tells the callback which part it is in: data rows count 1, 2, 3, header
          // rows -1, -3, -5 and footer rows -2, -4, -6. Columns count from 1.
          int32_t rowNr = r + 1;
          if (part == TPart::Header) rowNr = -(2 * r + 1);
          if (part == TPart::Footer) rowNr = -(2 * r + 2);
          CallBack(rowNr, col + 1, cell);
        }
      }
    }
  };

  if (Mode.Contains(zqCreateHeaderRow)) {
    // The full header wins when both header options are set; the small one has a single row of
    // cells without titles. The footers follow the same rule.
    addBand(zqIsReportHeaderBand, TPart::Header, rows, true);
  } else if (Mode.Contains(zqCreateSmallHeaderRow)) {
    addBand(zqIsReportHeaderBand, TPart::Header, rows > 0 ? 1 : 0, false);
  }
  if (Mode.Contains(zqCreateDataRow)) addBand(zqIsReportDataBand, TPart::Data, rows, true);
  if (Mode.Contains(zqCreateFooterRow)) {
    addBand(zqIsReportFooterBand, TPart::Footer, std::max(RowCount, 0), true);
  } else if (Mode.Contains(zqCreateSmallFooterRow)) {
    addBand(zqIsReportFooterBand, TPart::Footer, 1, false);
  }
  // A top-level group at the end of the text gets a plain paragraph after it, so that there is a
  // place to write below the group.
  if (g->NextPar() == nullptr && g->ParentPar() == nullptr) {
    g->SetNextPar(NewPar(block, zqIsSTDPar).release());
  }
  ShowEdited(FSource, g);
  return g;
}

// ============================================================= finding

TParagraph* TZqSuperMerge::FindGroup(const UnicodeString& GroupAliasName) const {
  if (FSource == nullptr || FSource->Body() == nullptr) return nullptr;
  // Next() is used instead of NextPar(), so that the search goes on into nested groups. The first
  // match wins when an alias occurs twice, and upper and lower case are not told apart.
  for (TParagraph* p = FSource->Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (!IsGroup(p)) continue;
    if (SameText(ZqReportBand(p)->Alias, GroupAliasName)) return p;
  }
  return nullptr;
}

UnicodeString TZqSuperMerge::GetPathStr(TParagraph* par) const {
  UnicodeString path;
  bool collected = false;
  // Walks from the inside out and puts each outer name in front: Orders within Customers gives
  // "Customers#Orders". Unnamed groups are skipped until the first name is found; after that they
  // add an empty part, as in "#Orders".
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (!IsGroup(p)) continue;
    const UnicodeString name = ZqReportBand(p)->Name;
    if (!collected) {
      if (name.empty()) continue;
      path = name;
      collected = true;
    } else {
      path = name + u"#" + path;
    }
  }
  return path;
}

TParagraph* TZqSuperMerge::FindGroupFromPath(const UnicodeString& GroupAliasPath) const {
  if (FSource == nullptr || FSource->Body() == nullptr) return nullptr;
  for (TParagraph* p = FSource->Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    // The path is made of group names, not aliases. An unnamed group has the same path as the
    // named one around it; the outer group comes first in the text and is the one returned.
    if (IsGroup(p) && SameText(GetPathStr(p), GroupAliasPath)) return p;
  }
  return nullptr;
}

TParagraph* TZqSuperMerge::FindBand(TZqMrgStyle Style, TZqMergeShowOptions ShowOpt,
                                    TParagraph* stargrouppar) const {
  TParagraph* p = stargrouppar;
  // The search starts at the first paragraph of the body for null, at the first child for a group,
  // and otherwise at the given paragraph itself.
  if (p == nullptr) {
    if (FSource == nullptr || FSource->Body() == nullptr) return nullptr;
    p = FSource->Body()->_FFirstPar();
  } else if (IsGroup(p)) {
    p = p->ChildPar();
  }
  // zqmSection and zqmGroup both look for group paragraphs, so the style alone does not tell them
  // apart here.
  const TZqParagraphType wanted = Style == zqmSection ? zqIsReportGroup : MarkType(Style);
  // Goes through siblings and does not enter groups, so a band inside a nested group is found just
  // by passing that group as the start.
  for (; p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() != wanted) continue;
    if (ZqReportBand(p)->ShowOnPage() == ShowOpt) return p;
  }
  return nullptr;
}
