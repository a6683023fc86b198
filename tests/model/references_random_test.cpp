// Random editing: before each step every holder is pointed at a random
// paragraph; after it each one must name nothing or a live paragraph of the
// body, and the block's caches (position memo, last paragraph, path cache)
// must answer as a walk over the rebuilt tree does.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "tests/model/cursor_test_support.h"

namespace {

// Each step runs PointHolders, Step and Check on the same document. The random choices all come
// from rng, so a seed replays its run of edits, and a new random call in one place shifts
// everything drawn after it.
class RandomEdits : public cursor_test::CursorDocument {
protected:
  // The body in tree order, walked afresh.
  std::vector<TParagraph*> Tree() const {
    std::vector<TParagraph*> tree;
    for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) tree.push_back(p);
    return tree;
  }
  // Gives 0 to n - 1. For n of 1 or less it returns 0 at once, as the distribution must not get an
  // upper bound below the lower.
  int Rand(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }
  TParagraph* Any() {
    const auto tree = Tree();
    return tree.empty() ? nullptr : tree[static_cast<size_t>(Rand(static_cast<int>(tree.size())))];
  }
  // A paragraph that holds text itself (no table, row or cell).
  TParagraph* AnyText() {
    // Gives up after 20 draws, so callers have to expect null even when such a paragraph exists.
    for (int tries = 0; tries < 20; ++tries) {
      TParagraph* p = Any();
      if (p != nullptr && p->ParagraphType() == zqIsSTDPar && !p->prop.Contains(paprIsTable) &&
          p->ParentPar() == nullptr) {
        return p;
      }
    }
    return nullptr;
  }

  void PointHolders() {
    cursor->active_paragraph = AnyText();
    cursor->active_posinpar = 0;
    cursor->block_s_par = Any();
    cursor->block_e_par = Any();
    cursor->block_complete_par = Any();
    cursor->block_s_lock_par = Any();
    cursor->block_e_lock_par = Any();
    cursor->Hot_s_par = Any();
    cursor->Hot_e_par = Any();
    cursor->FMouseSizePar = Any();
    cursor->NeedRepaintParLin.assign({{Any(), 0}, {Any(), 1}});
    // Picks up the markers of the step before, so that just the three dropped here are out.
    cursor->CollectAllMarker();
    for (int i = 0; i < 3; ++i) {
      TParagraph* p = Any();
      // Offsets run from 0 to CharCount inclusive: a marker may stand behind the last character.
      cursor->DropMarkerAt(p, Rand(p->CharCount + 1));
    }
    doc.WatchForPar = Any();
    doc.CurrentCalcPar = Any();
    doc.TableList().clear();
    for (TParagraph* p : Tree()) {
      if (p->ParagraphType() == zqIsTable) doc.TableList().push_back(p);
    }
    body->FCurrentFormatPar = Any();
    (void)body->GetPosition(Any(), 0);
    // Numbers one paragraph and looks it up again, so the path cache is filled before the edit and
    // a stale entry can show in Check.
    int32_t first = 0, second = 0, child = 0;
    body->GetParagraphNr(Any(), first, second, child);
    (void)body->ParagraphFind(first, second, child);
  }

  void Check(int step) {
    SCOPED_TRACE(step);
    const std::vector<TParagraph*> tree = Tree();
    const std::set<const TParagraph*> live(tree.begin(), tree.end());
    // Null is fine, since a holder may let go. Only addresses are compared and nothing is read
    // through p, so a dangling pointer is reported and not followed.
    auto ok = [&](const TParagraph* p) { return p == nullptr || live.count(p) > 0; };
    std::vector<const TParagraph*> named = {cursor->active_paragraph, cursor->block_s_par,
                                            cursor->block_e_par,      cursor->block_complete_par,
                                            cursor->block_s_lock_par, cursor->block_e_lock_par,
                                            cursor->Hot_s_par,        cursor->Hot_e_par,
                                            cursor->FMouseSizePar,    doc.WatchForPar,
                                            doc.CurrentCalcPar,       body->FCurrentFormatPar,
                                            body->FLastGetPositionPar};
    for (const auto& e : cursor->NeedRepaintParLin) named.push_back(e.Par);
    for (TParagraph* p : cursor->ClearedParList()) named.push_back(p);
    for (TParagraph* p : doc.TableList()) named.push_back(p);
    for (int32_t id = 1; id <= cursor->MarkerCount(); ++id)
      named.push_back(cursor->Marker(id)->ThePar);
    for (const TParagraph* p : named) EXPECT_TRUE(ok(p));

    // Positions against a walk over the rebuilt tree, from the memo of the
    // step and from one made here.
    std::vector<int32_t> starts;
    // Each paragraph takes CharCount + 1 positions, one for its end. The four starting texts, 10,
    // 5, 13 and 4 characters long, begin at 0, 11, 17 and 31, with a total of 36.
    int32_t total = 0;
    for (TParagraph* p : tree) {
      starts.push_back(total);
      total += p->CharCount + 1;
    }
    for (int i = 0; i < 4 && !tree.empty(); ++i) {
      const size_t k = static_cast<size_t>(Rand(static_cast<int>(tree.size())));
      ASSERT_EQ(body->GetPosition(tree[k], 1), starts[k] + 1);
      const int32_t pos = Rand(total + 2);
      size_t expected = 0;
      // A position on the end of a paragraph still belongs to it: 10 is the end of the first
      // starting text, 11 the start of the second. Past the end the last paragraph is kept and the
      // offset cut to its length, so 37 gives offset 4 there.
      while (expected + 1 < tree.size() && starts[expected] + tree[expected]->CharCount < pos) {
        ++expected;
      }
      int32_t posinpar = 0;
      ASSERT_EQ(body->SetPosition(pos, posinpar), tree[expected]) << pos;
      EXPECT_EQ(posinpar, std::min(std::max(pos, 0) - starts[expected], tree[expected]->CharCount));
    }
    // The last paragraph and the paths.
    TParagraph* last = body->_FFirstPar();
    while (last != nullptr && last->NextPar() != nullptr) last = last->NextPar();
    EXPECT_EQ(body->LastPar(), last);
    for (int i = 0; i < 3 && !tree.empty(); ++i) {
      TParagraph* p = tree[static_cast<size_t>(Rand(static_cast<int>(tree.size())))];
      int32_t first = 0, second = 0, child = 0;
      // A round trip: the three numbers must lead back to the same paragraph, be it a row or a
      // cell.
      body->GetParagraphNr(p, first, second, child);
      EXPECT_EQ(body->ParagraphFind(first, second, child), p);
    }
  }

  void Step() {
    // Table steps are not recorded and empty the undo stack: rarer.
    switch (Rand(16)) {
      case 0:
        if (TParagraph* p = AnyText()) p->Insert(Rand(p->CharCount + 1), u"xy", 0);
        break;
      case 1:
        if (TParagraph* p = AnyText()) p->DeleteChars(Rand(p->CharCount + 1), 1 + Rand(3));
        break;
      case 2:
        if (TParagraph* p = AnyText()) p->SplitAt(Rand(p->CharCount + 1), true);
        break;
      case 3:
        if (TParagraph* p = AnyText()) p->DeleteParagraphEnd();
        break;
      case 4: {
        TParagraph* a = AnyText();
        TParagraph* b = AnyText();
        if (a == nullptr || b == nullptr) break;
        const int32_t pa = body->GetPosition(a, 0);
        const int32_t pb = body->GetPosition(b, 0);
        // The range has to run forwards through the document.
        if (pb < pa) std::swap(a, b);
        cursor->ClearTextInbetween(a, Rand(a->CharCount + 1), b, Rand(b->CharCount + 1), true,
                                   false);
        break;
      }
      case 5:
        if (TParagraph* p = AnyText()) {
          AddTable(p, 1 + Rand(3), 1 + Rand(2));
          doc.UndoClear();  // not recorded: undo must not cross it
        }
        break;
      case 6:
        for (TParagraph* p : Tree()) {
          // Only a table with two or more rows loses one, so the table itself stays. The break
          // matters: the loop runs over a list made before the deletion, which still names the
          // removed row and its cells.
          if (p->ParagraphType() == zqIsTable && p->RowCount() > 1) {
            p->get_Rows(Rand(p->RowCount()))->DeleteParagraph();
            doc.UndoClear();
            break;
          }
        }
        break;
      case 7:
        // Leaves at least one paragraph, as this line and PointHolders read the body without a
        // test for an empty one.
        if (body->_FFirstPar()->NextPar() != nullptr) {
          if (TParagraph* p = AnyText()) p->DeleteParagraphWithUndo();
        }
        break;
      case 8:
      case 9:
      case 10:
      case 11:
        // Undo gets 4 of the 16 draws and redo 2, so edits are often walked back and partly
        // replayed.
        doc.Undo();
        break;
      case 12:
      case 13:
        doc.Redo();
        break;
      default:
        if (TParagraph* p = AnyText()) p->Insert(p->CharCount, u"\tz", 0);
        break;
    }
  }

  std::mt19937 rng;
};

TEST_F(RandomEdits, EveryHolderStaysValidAndCachesMatchARebuiltTree) {
  body->old_parposcache = true;
  doc.OptimizeLastPar = true;
  body->SetActivateUNDO(true);
  for (unsigned seed : {1u, 7u, 42u, 2024u, 65537u}) {
    rng.seed(seed);
    Pars({u"alpha beta", u"gamma", u"delta epsilon", u"zeta"});
    // Cuts off the history here, so no undo reaches back into the setup or the previous seed.
    doc.UndoClear();
    for (int step = 0; step < 400; ++step) {
      PointHolders();
      try {
        Step();
      } catch (const Exception&) {
        // A refused edit changes nothing the checks depend on.
      }
      Check(step);
      // A failed ASSERT leaves only Check, so the loops have to be ended here.
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
