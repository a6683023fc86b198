// Tables bound to a data source: the template chain of a grid table and
// rebuilding its rows from an adapter, one group of rows per data row.
#include <algorithm>
#include <memory>
#include <vector>

#include "source/model/ZqDataSetAdapter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// Template cells with this bit in their flags are copied into the data row but get no field value.
constexpr int32_t kIndentCellBit = 4;
constexpr int32_t kRed = 255;

// zqAssignCopyToSourceTemplateRef is left out on purpose for these copies: with it, each fill
// would redirect the template to the newest row made from it.
const TZqCopyParModes kCopyModes{zqParCopyName, zqParCopyStyles, zqNoParagraphObjects};

// The rows made for one master row, found again by its row id when its
// details come in the second pass of a master-detail scan.
struct TGridClient {
  UnicodeString id;
  std::unique_ptr<TZqGridUpdateClientRows> rows;
};
using TGridClients = std::vector<TGridClient>;

// Settings handed down through the levels by const reference. A level that needs other values,
// such as a new row height, changes a copy, so its caller is unaffected. The pointers are borrowed
// and must outlive the run.
struct TGridRun {
  TZqDataSetAbstractAdapter* adapter;
  TZqGridUpdateModes mode;
  int32_t rowHeight;
  // The adapter can step from row to row only, so the loop has no row count and stops when
  // GetNextRow fails.
  bool sequential;
  TParagraph* onlyRow;  // row mode: the row to fill
  TZqRTFDataCollectionBase* data = nullptr;
  TParagraph* grid = nullptr;
  TZqGridUpdateClientRows* own = nullptr;  // follows the rows for the event
  TGridClients* clients = nullptr;         // second pass: the masters by row id
};

// The next sibling as limit ends the copy after p; for the last paragraph it is null and the chain
// ends by itself.
TParagraph* CopyAlone(TParagraph* p, bool withText) {
  return p->CreateCopyList(withText, p->NextPar(), kCopyModes);
}

// Without a previous row the new one goes to the end of P; otherwise it is inserted right behind
// previous, which may be in the middle of the table. previous then names the new row, so repeated
// calls keep their order.
void Link(TParagraph* P, TParagraph*& previous, TParagraph* row) {
  if (previous != nullptr) {
    previous->SetNextPar(row);
  } else {
    P->AppendChild(row);
  }
  previous = row;
}

// A copy of a header or footer template of level L for data row i.
TParagraph* CopyBandRow(const TGridRun& run, TObject* g, TParagraph* tmpl, int32_t i, int32_t L,
                        bool footer) {
  TParagraph* copy = CopyAlone(tmpl, true);
  copy->SetSourceTemplate(tmpl);
  // On a row the index is the number of the data row; on cells the same property holds the column
  // field index.
  copy->SetSourceTemplateIndex(i);
  copy->SetName(run.adapter->GetRowNameAndKey(g));
  copy->ASet(ZqAT_GROUPLEVEL, L);
  if (!copy->AHasAttrib(ZqAT_BoxMaxHeight)) copy->ASet(ZqAT_BoxMaxHeight, run.rowHeight);
  if (!footer) copy->prop.Exclude(paprIsHeader);
  // The footer mark survives on a level 0 footer that is made once. Footers of inner levels, or
  // ones repeated for each master, become ordinary rows.
  if (footer && (L > 0 || run.mode.Contains(zqRepeatMasterFooter))) {
    copy->prop.Exclude(paprIsFooter);
  }
  run.adapter->InitGroupRow(g, copy, !footer, footer);
  TParagraph* t = tmpl->ChildPar();
  // Copy and template cells are walked side by side to pair them; the walk ends with the shorter
  // chain.
  for (TParagraph* c = copy->ChildPar(); c != nullptr && t != nullptr;
       c = c->NextPar(), t = t->NextPar()) {
    c->SetSourceTemplate(t);
    if (footer) {
      const int32_t idx = t->Name().empty() ? -1 : run.adapter->GetColFieldindex(g, t->Name());
      c->SetSourceTemplateIndex(idx);
      // The result is not used here: the footer cell already carries the template text, and the
      // adapter may change it in this call.
      run.adapter->InitializeFieldCell(g, idx, {zqstIsFooter}, c, t);
    }
  }
  return copy;
}

// The cells of a data row copied from the template row and filled.
void FillDataCells(const TGridRun& run, TObject* g, TParagraph* row, TParagraph* tmpl) {
  // Builds the cells from the template in either data mode, but asks the adapter for values only
  // with zqLoadDataCells.
  const bool load = run.mode.Contains(zqLoadDataCells);
  const bool replace = run.mode.Contains(zqDontAppendToTemplateText);
  // In row mode the row already stands in the table with its old cells, which must go before new
  // ones are appended.
  row->SetChildPar(nullptr);
  for (TParagraph* t = tmpl->ChildPar(); t != nullptr; t = t->NextPar()) {
    TParagraph* cell = CopyAlone(t, !replace);
    row->AppendChild(cell);
    if (load && (t->AGetDef(ZqAT_CELLFlags, 0) & kIndentCellBit) == 0) {
      // Cells that belong to a merge get blank text, and the adapter is not asked about them.
      if (t->prop.Contains(paprColMerge) || t->prop.Contains(paprRowMerge)) {
        cell->SetWideText(u"");
      } else {
        // FillLevel stores the field index in the template cells for a full update but not in row
        // mode, so there the index is looked up by name.
        const int32_t idx = run.onlyRow != nullptr ? run.adapter->GetColFieldindex(g, t->Name())
                                                   : t->SourceTemplateIndex();
        cell->SetSourceTemplateIndex(idx);
        TZqAdapterCellStates state;
        if (idx < 0) state.Include(zqstDataFreeText);
        // A true answer means that the adapter has filled the cell itself, and the default text
        // below is skipped.
        if (!run.adapter->InitializeFieldCell(g, idx, state, cell, t)) {
          const bool label = t->prop.Contains(paprIsCellLabel);
          bool hasText = true;
          UnicodeString text;
          if (idx >= 0) {
            text = label ? run.adapter->GetColFieldTitle(g, idx)
                         : run.adapter->GetColFieldString(g, idx);
          } else if (run.onlyRow != nullptr) {
            // In row mode a cell without a matching field shows this text; in a full update it
            // keeps what was copied from the template.
            text = u"{ERR}";
          } else {
            hasText = false;
          }
          if (hasText) {
            // Otherwise the value follows the template text: a template reading "Total: " and the
            // value "12" give "Total: 12". Labels replace the text, since the title stands for the
            // whole cell.
            if (replace || cell->CharCount == 0 || label) {
              cell->SetWideText(text);
            } else {
              cell->SetWideText(cell->WideText() + text);
            }
          }
        }
      }
    }
    // This mode drops the link of the cells; the row keeps its own link, which a later update of
    // that single row depends on.
    if (!run.mode.Contains(zqDisconnectTemplateCell)) cell->SetSourceTemplate(t);
    cell->prop.Include(paprMustInit);
    cell->prop.Exclude(paprMustReformat);
  }
  row->prop.Exclude(paprGridDataRowNeedData);
}

// Declared ahead because FillGroup and FillLevel call each other, one round per nested group.
TParagraph* FillLevel(const TGridRun& run, TObject* g, const UnicodeString& N, TParagraph* P,
                      TParagraph* H, int32_t L, TParagraph* T, TParagraph*& handUp);

void Notify(const TGridRun& run, TZqGridUpdateProcessRowState state, const UnicodeString& set,
            const UnicodeString& master, TZqGridUpdateClientRows* client) {
  if (run.data != nullptr && run.data->FOnGridUpdateProcessRow) {
    run.data->FOnGridUpdateProcessRow(run.data, state, run.mode, run.grid, set, master, client);
  }
}

// A group template without a level of its own nests one level down.
int32_t GroupLevel(TParagraph* group, int32_t L) { return group->AGetDef(ZqAT_GROUPLEVEL, L + 1); }

// Fills level L from a group template inside EnterGroup/ExitGroup; the
// adapter may take over an exception, leaving the rows made so far.
TParagraph* FillGroup(const TGridRun& run, TObject* g, TParagraph* group, const UnicodeString* key,
                      TParagraph* P, TParagraph* previous, int32_t L, int32_t rowHeight,
                      TGridClients* clients, TParagraph*& handUp) {
  // The adapter may answer null for the group object, in which case the outer object g serves the
  // nested level.
  TObject* sub = run.adapter->EnterGroup(g, group->Name(), key);
  try {
    TGridRun nested = run;
    nested.rowHeight = rowHeight;
    // Replaces the list inherited from the outer run, so the masters reach just the level whose
    // details are being placed.
    nested.clients = clients;
    previous = FillLevel(nested, sub != nullptr ? sub : g, group->Name(), P, previous, L,
                         group->NextPar(), handUp);
  } catch (const Exception& e) {
    // If the adapter declines, the group is still closed before the exception travels on. If it
    // accepts, previous keeps the value from before the group.
    if (!run.adapter->HandleException(e, e.Message(), previous)) {
      run.adapter->ExitGroup(g, sub);
      throw;
    }
  }
  run.adapter->ExitGroup(g, sub);
  return previous;
}

// Fills one level (data set N) from the template chain T; answers the last
// row made. With sequential groups a group template of a lower level is
// handed up through handUp.
TParagraph* FillLevel(const TGridRun& run, TObject* g, const UnicodeString& N, TParagraph* P,
                      TParagraph* H, int32_t L, TParagraph* T, TParagraph*& handUp) {
  // Sorts the templates into headers, data rows and footers, then walks the data rows of the
  // adapter and links the copies behind H. A nested group is filled after its master row, in a
  // second pass, or behind the whole level, depending on the modes.
  std::vector<TParagraph*> headers, data, footers;
  TParagraph* group = nullptr;
  const bool rowMode = run.onlyRow != nullptr;
  const bool twoPass = run.mode.Contains(zqTwoPassCompleteScan);
  const bool sequentialGroups = run.mode.Contains(zqAllowSequentialGroups);
  if (rowMode) {
    // In row mode T is itself the template of the one row; headers, footers and groups are left
    // out.
    data.push_back(T);
  } else {
    for (TParagraph* p = T; p != nullptr; p = p->NextPar()) {
      if (p->ParagraphType() == zqIsTableRowGroup) {
        group = p;
        // The first group ends this level. What follows it in the chain belongs to the group, as
        // FillGroup starts at its next sibling.
        break;
      }
      if (p->prop.Contains(paprIsHeader)) {
        headers.push_back(p);
      } else if (p->prop.Contains(paprIsFooter)) {
        footers.push_back(p);
      } else {
        data.push_back(p);
      }
    }
    // If there is no other row, the header templates serve as data rows. The swap empties headers,
    // so they are not also made as bands.
    if (data.empty()) data.swap(headers);
    if (run.mode.Contains(zqInitDataCells) || run.mode.Contains(zqLoadDataCells)) {
      // Field indexes are looked up once per template cell here, so FillDataCells need not search
      // by name for each data row.
      for (TParagraph* d : data) {
        for (TParagraph* c = d->ChildPar(); c != nullptr; c = c->NextPar()) {
          if (c->Name().empty()) {
            if (!c->prop.Contains(paprIsCellLabel)) c->SetSourceTemplateIndex(-1);
          } else {
            c->SetSourceTemplateIndex(run.adapter->GetColFieldindex(g, c->Name()));
          }
        }
      }
    }
  }
  // A group of this level or a lower one follows the rows of this level
  // instead of nesting under each of them.
  TParagraph* follow = nullptr;
  // At level 1 a group marked level 1 follows the rows, while one without a level counts as 2 and
  // nests under each row.
  if (sequentialGroups && group != nullptr && GroupLevel(group, L) <= L) follow = group;
  const bool nestPerRow = group != nullptr && follow == nullptr && !rowMode;
  // Masters of a two-pass scan wait here for their details.
  TGridClients clients;
  // This level holds details of masters already placed, so each row must first find its master
  // instead of following the row before it.
  const bool secondPass = run.clients != nullptr && L == 1 && twoPass;
  TParagraph* previous = H;
  int32_t rowHeight = run.rowHeight;
  int32_t count = 0;
  if (!data.empty()) {
    if (rowMode) {
      run.adapter->GotoRow(g, run.onlyRow->Name());
      count = 1;
    } else if (run.sequential) {
      // The number is an upper bound, not a row count; it stays below the int32_t limit, so i + 1
      // cannot overflow.
      count = run.adapter->GetFirstRow(g) ? 2147483637 : 0;
    } else {
      count = run.adapter->GetRowCount(g);
    }
  }
  // Row 1 is selected before the loop and each later row at the end of a turn, so the body starts
  // on a prepared row.
  if (count > 0) {
    run.adapter->SetRowNr(g, 1);
    run.adapter->PrepareRow(g, 1);
  }
  for (int32_t i = 1; i <= count; ++i) {
    if ((twoPass || run.mode.Contains(zqLoadDataCells)) && !rowMode && !run.sequential) {
      run.adapter->GetRow(g, i);
    }
    TZqGridUpdateClientRows* client = nullptr;
    UnicodeString master;
    bool skip = false;
    if (secondPass) {
      master = run.adapter->GetMasterID(g);
      // The binary search relies on the sort by id done before the second pass; with equal ids it
      // finds the first one.
      auto it =
          std::lower_bound(run.clients->begin(), run.clients->end(), master,
                           [](const TGridClient& c, const UnicodeString& id) { return c.id < id; });
      if (it != run.clients->end() && it->id == master) client = it->rows.get();
      // A detail without a known master makes no rows, but the loop still moves on to the next
      // data row.
      skip = client == nullptr || client->FCurrent == nullptr;
      if (skip) client = nullptr;
    }
    if (!skip) {
      // This is reported before the first detail of a master, while it has neither a header nor a
      // last row.
      if (client != nullptr && client->FLast == nullptr && !client->FHasHeader) {
        Notify(run, zqstGroupStart, N, master, client);
      }
      const bool headerDue = client != nullptr
                                 ? !client->FHasHeader
                                 : i == 1 || (L == 0 && run.mode.Contains(zqRepeatMasterHeader));
      // In the second pass a master gets its header once, when its first detail arrives; in the
      // normal pass the header comes at row 1, or before each level 0 row if repeated.
      if (!rowMode && !headers.empty() && headerDue) {
        if (client != nullptr) {
          client->FHasHeader = true;
          // Details can arrive in any order of masters, so the header is linked behind this
          // master's own row and not behind the row made last.
          previous = client->FFirst;
        }
        TGridRun band = run;
        band.rowHeight = rowHeight;
        for (TParagraph* h : headers) Link(P, previous, CopyBandRow(band, g, h, i, L, false));
        if (client != nullptr) client->FCurrent = previous;
      }
      if (client != nullptr) Notify(run, zqstDataStart, N, master, client);
      for (TParagraph* d : data) {
        if (d->ParagraphType() == zqIsTableRowGroup) continue;
        TParagraph* row = nullptr;
        if (rowMode) {
          row = run.onlyRow;
          row->prop.Exclude(paprGridDataRowNeedData);
        } else {
          row = new TParagraph(P->RTFProps(), P->RTFDataBlock());  // linked below
          row->SetParagraphType(zqIsTableRow);
          row->Assign(d, false);
          row->SetName(run.adapter->GetRowNameAndKey(g));
          row->ASet(ZqAT_GROUPLEVEL, L);
          row->SetSourceTemplate(d);
          row->SetSourceTemplateIndex(i);
          int32_t own = 0;
          if (d->AGet(ZqAT_BoxMaxHeight, own)) {
            // The height carries on: after a template with height 300, rows from templates without
            // a height also get 300, and so do the bands.
            rowHeight = own;
          } else {
            row->ASet(ZqAT_BoxMaxHeight, rowHeight);
          }
          run.adapter->InitGroupRow(g, row, false, false);
        }
        if (run.mode.Contains(zqInitDataCells) || run.mode.Contains(zqLoadDataCells)) {
          FillDataCells(run, g, row, d);
          if (!rowMode) row->prop = d->prop;
          // The assignment before this copies the template's whole set of flags, so the mark that
          // FillDataCells removed has to be removed again.
          row->prop.Exclude(paprGridDataRowNeedData);
        } else if (!rowMode) {
          row->prop = d->prop;
          // Without cells to give it a height, the row gets a minimum height.
          row->ASet(ZqAT_BoxMinHeight, rowHeight);
        }
        // The row joins the last detail of its own master, wherever the preceding turn of the loop
        // left off.
        if (client != nullptr) previous = client->FCurrent;
        // The row of row mode is already in the table and must not be linked a second time.
        if (!rowMode) Link(P, previous, row);
        previous = row;
        if (client != nullptr) {
          client->FCurrent = row;
          // With footers present, the last row is set when the footer is made.
          if (footers.empty()) client->FLast = row;
          Notify(run, zqstDataSingleRow, N, master, client);
        } else if (run.data != nullptr && run.data->FOnGridUpdateProcessRow && run.own != nullptr) {
          run.own->FCurrent = row;
          const UnicodeString& name = row->Name();
          // The row name is split for the event: "ORDERS=1042" reports set "ORDERS" and key
          // "1042"; without an equals sign the whole name is the set and the key is empty.
          const size_t eq = name.find(u'=');
          Notify(run, zqstDataSingleRow, name.substr(0, eq),
                 eq == UnicodeString::npos ? UnicodeString() : name.substr(eq + 1), run.own);
        }
      }
      if (nestPerRow && client == nullptr) {
        if (L == 0 && twoPass) {
          // Nothing is nested yet: the master's id and last row are noted, and its details are
          // placed after the loop.
          clients.push_back(
              {run.adapter->GetRowID(g), std::make_unique<TZqGridUpdateClientRows>(previous)});
        } else {
          // The group is entered with the name of the master row as its key, and its rows go
          // directly behind that master.
          const UnicodeString key = previous != nullptr ? previous->Name() : UnicodeString();
          TParagraph* handed = nullptr;
          previous = FillGroup(run, g, group, &key, P, previous, L + 1, rowHeight, nullptr, handed);
          // The nested level met a group that belongs to this level or further out; it is filled
          // after the loop, once, and not under each master.
          if (handed != nullptr) follow = handed;
        }
      }
    }
    bool last = i == count;
    // The step to the next row comes before the footer decision, because a sequential source
    // reveals here whether this row was the last.
    if (rowMode || run.sequential) {
      UnicodeString error;
      if (!run.adapter->GetNextRow(g, error)) {
        last = true;
        // "NOP" is the answer of a source that simply has no more rows.
        if (!error.empty() && error != u"NOP" && previous != nullptr && !rowMode) {
          // An error text from the source becomes a row of its own at the end of the data, so the
          // rows loaded so far stay visible.
          auto* errRow = new TParagraph(P->RTFProps(), P->RTFDataBlock());  // linked below
          errRow->SetParagraphType(zqIsTableRow);
          auto* cell = new TParagraph(P->RTFProps(), P->RTFDataBlock());  // owned by errRow
          cell->prop.Include(paprIsTable);
          cell->SetWideText(error);
          cell->ASet(ZqAT_BGColor, kRed);
          cell->ASet(ZqAT_FGColor, kRed);
          cell->ASet(ZqAT_ShadingValue, 10);
          errRow->AppendChild(cell);
          Link(P, previous, errRow);
        }
      }
      run.adapter->SetRowNr(g, i + 1);
    } else if (!last && !run.adapter->SetRowNr(g, i + 1)) {
      // The count may promise more rows than the adapter can reach; a failed step closes the level
      // early, footers included.
      last = true;
    }
    // A master gets its footer once, after its first detail; later details
    // go in before it. A skipped detail has no rows to close.
    const bool footerDue =
        client != nullptr
            ? client->FFooter == nullptr
            : !secondPass && (last || (L == 0 && run.mode.Contains(zqRepeatMasterFooter)));
    if (!rowMode && !footers.empty() && footerDue) {
      // The footer goes behind the master's newest detail. FCurrent is not moved on to the footer,
      // so the next detail is linked between the two.
      if (client != nullptr) previous = client->FCurrent;
      TGridRun band = run;
      band.rowHeight = rowHeight;
      for (TParagraph* f : footers) {
        Link(P, previous, CopyBandRow(band, g, f, i, L, true));
        if (client != nullptr && client->FFooter == nullptr) client->FFooter = previous;
      }
      if (client != nullptr) client->FLast = previous;
    }
    if (last) break;
    run.adapter->PrepareRow(g, i + 1);
  }
  // Second pass: every detail row goes to the rows of its master.
  if (L == 0 && twoPass && !clients.empty()) {
    // Needed for the binary search in the second pass; the stable sort keeps masters with equal
    // ids in table order.
    std::stable_sort(clients.begin(), clients.end(),
                     [](const TGridClient& a, const TGridClient& b) { return a.id < b.id; });
    TParagraph* handed = nullptr;
    // Runs at level 1 with the list of masters. No previous row is passed, because each detail
    // takes its place from its master.
    FillGroup(run, g, group, nullptr, P, nullptr, L + 1, rowHeight, &clients, handed);
    if (handed != nullptr) follow = handed;
    if (run.data != nullptr && run.data->FOnGridUpdateProcessRow) {
      // FillGroup has already left the group, so it is entered again to let the event handlers
      // read from it.
      TObject* sub = run.adapter->EnterGroup(g, group->Name(), nullptr);
      try {
        for (TGridClient& c : clients) {
          // Masters that received no details are not reported.
          if (c.rows->FLast == nullptr) continue;
          Notify(run, zqstGroupFinalize, group->Name(), c.id, c.rows.get());
        }
      } catch (...) {
        run.adapter->ExitGroup(g, sub);
        throw;
      }
      run.adapter->ExitGroup(g, sub);
    }
  }
  if (follow != nullptr) {
    // A group for level 1 met at level 2 is handed up, and the caller at level 1 fills it behind
    // its own rows. A group of the same level is filled here.
    if (GroupLevel(follow, L) < L) {
      handUp = follow;
    } else if (GroupLevel(follow, L) == L) {
      // handUp is passed along, since the chain behind this group may hold another one for an
      // outer level.
      previous = FillGroup(run, g, follow, nullptr, P, previous, L, rowHeight, nullptr, handUp);
    }
  }
  return previous;
}

}  // namespace

bool TParagraph::GridActivate(const UnicodeString& gridname, int32_t DefaultRowHeight,
                              int32_t MaxDatarowCount) {
  // Turns a table into a grid: its rows are copied into the template chain, while the visible rows
  // stay and point to their copies. Other kinds of paragraph answer false and are left unchanged.
  if (FParagraphType != zqIsTable) return false;
  SetName(gridname);
  ASet(ZqAT_ROWDefaultHeight, DefaultRowHeight);
  prop.Include(paprGridTable);
  SetTemplatePar(nullptr);
  int32_t dataRows = 0;
  TParagraph* first = nullptr;
  TParagraph* last = nullptr;
  for (TParagraph* p = FChildPar; p != nullptr; p = p->FNextPar) {
    const bool isData = p->FParagraphType == zqIsTableRow && !p->prop.Contains(paprIsHeader) &&
                        !p->prop.Contains(paprIsFooter);
    // Data rows beyond the limit stay visible but do not enter the template. With a limit of 1, a
    // header, three data rows and a footer give a template of header, first data row and footer.
    if (isData && ++dataRows > MaxDatarowCount) continue;
    AppendToChain(
        first, last,
        p->CreateCopyList(true, p->FNextPar,
                          {zqParCopyName, zqParCopyStyles, zqAssignCopyToSourceTemplateRef}));
  }
  // AppendToChain sets sibling links alone, so the chain gets its parent here. A table without
  // rows ends up without a template, and GridUpdate then throws.
  if (first != nullptr) {
    AdoptChain(first, this);
    FTemplatePar = first;
  }
  return true;
}

TParagraph* TParagraph::MoveChildrenToTemplate() {
  // The children themselves become the end of the template, and the table shows fresh copies of
  // the whole template chain, older template rows included. The returned paragraph is the former
  // first child, now part of the template.
  if (FChildPar == nullptr) return nullptr;
  TParagraph* former = FChildPar;
  TParagraph* kids = FChildPar;
  // The children are unhooked first, so the same paragraphs do not hang in both chains.
  FChildPar = nullptr;
  if (FTemplatePar == nullptr) {
    FTemplatePar = kids;
  } else {
    TParagraph* t = FTemplatePar;
    while (t->FNextPar != nullptr) t = t->FNextPar;
    t->FNextPar = kids;
    kids->FPrevPar = t;
  }
  if (FTemplatePar != nullptr) {
    TParagraph* copy = FTemplatePar->CreateCopyList(true, {zqParCopyName, zqParCopyStyles});
    AdoptChain(copy, this);
    FChildPar = copy;
  }
  return former;
}

TParagraph* TParagraph::MoveChildrenToTemplate(TParagraph* Source, bool CreateRowGroup,
                                               int32_t GroupLevel) {
  // Takes the children of Source over into the template, optionally behind a new group. Returns
  // the group if one was made, otherwise the first paragraph moved, or null if there was nothing
  // to move.
  TParagraph* result = nullptr;
  TParagraph* last = FTemplatePar;
  while (last != nullptr && last->FNextPar != nullptr) last = last->FNextPar;
  auto append = [&](TParagraph* p) {
    if (last == nullptr) {
      FTemplatePar = p;
      p->FPrevPar = nullptr;
    } else {
      last->FNextPar = p;
      p->FPrevPar = last;
    }
    // p can head a whole chain, so each paragraph in it gets the new parent and block, and last
    // ends on the true tail.
    while (p != nullptr) {
      p->FParentPar = this;
      p->BindTree(RTFDataBlock());
      last = p;
      p = p->FNextPar;
    }
  };
  if (CreateRowGroup) {
    auto* group = new TParagraph(RTFProps(), RTFDataBlock());  // owned by the chain
    group->FParagraphType = zqIsTableRowGroup;
    // A negative level leaves the attribute unset, and the fill then treats the group as one level
    // below its surroundings.
    if (GroupLevel >= 0) group->ASet(ZqAT_GROUPLEVEL, GroupLevel);
    append(group);
    result = group;
  }
  if (Source != nullptr && Source->FChildPar != nullptr) {
    TParagraph* kids = Source->FChildPar;
    // Source lets go of its children before they are linked here, so they have one owner.
    Source->FChildPar = nullptr;
    if (!CreateRowGroup) result = kids;
    append(kids);
  }
  return result;
}

TParagraph* TParagraph::MoveTemplateToChildren() {
  // The current children are given up and the template paragraphs themselves take their place, not
  // copies. The table has no template afterwards, so a new one is needed before GridUpdate can
  // run.
  SetChildPar(nullptr);
  TParagraph* t = FTemplatePar;
  FTemplatePar = nullptr;
  FChildPar = t;
  return nullptr;
}

bool TParagraph::GridUpdate(const TZqGridUpdateModes& mode, TZqDataSetAbstractAdapter* adapter) {
  // A table is rebuilt as a whole from its template; a single row is refilled from the template
  // row it points to. Both paths answer false, and failures arrive as exceptions.
  if (FParagraphType == zqIsTable) {
    if (!prop.Contains(paprGridTable)) throw Exception(u"Paragraph is not a dynamic table!");
    TZqRTFDataCollectionBase* data = RTFDataCollection();
    // The event is asked for an adapter just when the caller gave none; the check after it catches
    // a handler that supplied nothing.
    if (adapter == nullptr && data != nullptr && data->FOnGridUpdateGetDataAdapter) {
      data->FOnGridUpdateGetDataAdapter(data, NameFirstPart(), adapter, this, nullptr, nullptr,
                                        nullptr, mode);
    }
    if (adapter == nullptr) throw Exception(u"Need data adapter!");
    if (FTemplatePar == nullptr) throw Exception(u"No template defined in this table!");
    TZqGridUpdateClientRows own(nullptr);
    TGridRun run{adapter,
                 mode,
                 AGetDef(ZqAT_ROWDefaultHeight, 200),
                 adapter->NaviMode() == zqadFirstNext,
                 nullptr,
                 data,
                 this,
                 &own};
    TObject* g = adapter->BeginGroupAPI();
    TObject* master = nullptr;
    const bool entered = adapter->Options().Contains(zqadRequireMasterGroup);
    if (entered) master = adapter->EnterGroup(g, NameFirstPart(), nullptr);
    try {
      // The old rows are removed after the checks have passed, so a missing adapter or template
      // leaves the table as it was.
      SetChildPar(nullptr);
      TParagraph* handUp = nullptr;
      FillLevel(run, g, NameFirstPart(), this, nullptr, 0, FTemplatePar, handUp);
    } catch (...) {
      // The calls are undone in reverse order: the master group first, then the group API, on the
      // failing path as on the normal one.
      if (entered) adapter->ExitGroup(g, master);
      adapter->EndGroupAPI(g);
      throw;
    }
    if (entered) adapter->ExitGroup(g, master);
    adapter->EndGroupAPI(g);
    return false;
  }
  auto* tmpl = dynamic_cast<TParagraph*>(SourceTemplate());
  // A row without a template link is left unchanged. The link comes from the fill that made the
  // row, or from GridActivate.
  if (FParagraphType != zqIsTableRow || tmpl == nullptr) return false;
  TParagraph* table = ParentTable();
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  if (adapter == nullptr && data != nullptr && data->FOnGridUpdateGetDataAdapter) {
    data->FOnGridUpdateGetDataAdapter(data, table != nullptr ? table->NameFirstPart() : u"",
                                      adapter, table, FParentPar, this, tmpl, mode);
  }
  if (adapter == nullptr) throw Exception(u"ZqDataSetAdapter is required!");
  TZqGridUpdateModes m = mode;
  // A single row has no second pass in which details could be matched to masters.
  m.Exclude(zqTwoPassCompleteScan);
  TZqGridUpdateClientRows own(nullptr);
  TGridRun run{adapter,
               m,
               AGetDef(ZqAT_ROWDefaultHeight, 200),
               adapter->NaviMode() == zqadFirstNext,
               this,
               data,
               table,
               &own};
  TObject* g = adapter->BeginGroupAPI();
  try {
    // The cells come back only if the mode includes zqInitDataCells or zqLoadDataCells; with
    // neither, the row stays without cells.
    SetChildPar(nullptr);
    TParagraph* handUp = nullptr;
    // The row's own name tells the adapter which data row to go to, so the name given during the
    // full update must still be in place.
    FillLevel(run, g, Name(), FParentPar, this, 0, tmpl, handUp);
  } catch (...) {
    adapter->EndGroupAPI(g);
    throw;
  }
  adapter->EndGroupAPI(g);
  return false;
}
