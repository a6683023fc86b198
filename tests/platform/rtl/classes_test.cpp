/*
 * Drives the persistence, component and collection base classes through small subclasses that
 * record what the base calls on them. Pens, brushes and styles show how an assignment is offered
 * first to the destination and then to the source. TPart writes notifications, loading and
 * destruction to a log shared by reference, while TColumns keeps a log of its own. The tests clear
 * a log after setup and compare it as a whole sequence, so the order of the callbacks is checked
 * along with their content.
 */
#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"

namespace {
// --- persistence -----------------------------------------------------------

class TPen : public TPersistent {
public:
  int Width = 1;
  // Copies from another pen and leaves the rest to the base, which lets the source try its
  // AssignTo before raising EConvertError. A null source fails the dynamic_cast too, so it ends in
  // the base as well and is reported there as "nil".
  void Assign(const TPersistent* Source) override {
    if (auto* pen = dynamic_cast<const TPen*>(Source)) {
      Width = pen->Width;
      return;
    }
    TPersistent::Assign(Source);
  }
};

// Overrides neither Assign nor AssignTo, so it serves as the class that can neither take nor give
// a value.
class TBrush : public TPersistent {};

// Knows how to copy itself into a pen, which does not know it.
class TPenStyle : public TPersistent {
protected:
  // Reached through the base Assign once the destination has not recognised the style. The value 7
  // differs from a pen's default 1 and from the 3 used earlier in the test, so the result shows
  // that this path ran.
  void AssignTo(TPersistent* Dest) const override {
    if (auto* pen = dynamic_cast<TPen*>(Dest)) {
      pen->Width = 7;
      return;
    }
    TPersistent::AssignTo(Dest);
  }
};

namespace inner {
// A template inside a nested namespace gives a type name with qualifiers both in front and within
// the argument list, which is what the class name test needs.
template <typename T>
class TBox : public TObject {};
}  // namespace inner

// --- components ------------------------------------------------------------

// Logs what happens to it and drops its link to a component that goes.
class TPart : public TComponent {
public:
  // The log is held by reference, so it must outlive the part; the tests declare it before the
  // parts for that reason.
  TPart(TComponent* owner, std::string tag, std::vector<std::string>& log)
      : TComponent(owner), FTagText(std::move(tag)), FLog(log) {}
  // Destroying() is called while the overrides of this class still work, so the owned parts get
  // their mark before anything is freed. The base destructor runs after this body, hence "free x"
  // precedes the entries of the components it frees and of the owner it leaves. From then on
  // virtual calls no longer reach this class, and the part logs nothing more about itself.
  ~TPart() override {
    Destroying();
    FLog.push_back("free " + FTagText);
  }

  // A plain pointer that owns nothing; it would dangle if Notification did not clear it when its
  // target goes.
  TComponent* Link = nullptr;

protected:
  // Builds entries such as "b -A": the receiver's tag, an optional star, the operation, then the
  // other component's name. An unnamed component leaves the end empty, as in "c* -".
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    std::string other = AComponent ? Utf8Encode(AComponent->Name()) : "";
    // A '*' marks a notification received while this component is destroying.
    FLog.push_back(FTagText + (ComponentState().Contains(csDestroying) ? "*" : "") +
                   (Operation == opInsert ? " +" : " -") + other);
    // Removal of some other component must leave the link alone, so the identity is compared as
    // well as the operation.
    if (Operation == opRemove && AComponent == Link) Link = nullptr;
  }
  void Loaded() override {
    TComponent::Loaded();
    FLog.push_back("loaded " + FTagText);
  }

private:
  // Kept apart from Name(), so that a part can be told in the log even while it has no name.
  std::string FTagText;
  std::vector<std::string>& FLog;
};

// --- collections -----------------------------------------------------------

class TColumn : public TCollectionItem {
public:
  using TCollectionItem::TCollectionItem;
  int Width = 0;
  // Set by the member initialiser, so reading "new" proves that the TColumn part of an item was
  // constructed before the collection reported it.
  std::string Caption = "new";
  // Copies the width but not the caption, then reports the change of this one item.
  void Assign(const TPersistent* Source) override {
    if (auto* column = dynamic_cast<const TColumn*>(Source)) {
      Width = column->Width;
      Changed(false);
      return;
    }
    TCollectionItem::Assign(Source);
  }
  void Touch() { Changed(false); }
};

class TColumns : public TCollection {
public:
  // The collection makes its items through this factory function, and the static_casts to TColumn
  // below rely on that.
  explicit TColumns(TPersistent* owner = nullptr)
      : TCollection(NewCollectionItem<TColumn>, owner) {}
  TColumn* Column(int32_t i) const { return static_cast<TColumn*>(Items(i)); }
  // The width is set after Add has returned and without Changed, so a report sent by Add still
  // sees width 0 and the assignment itself adds no log entry.
  TColumn* AddColumn(int width) {
    auto* column = static_cast<TColumn*>(Add());
    column->Width = width;
    return column;
  }

  std::vector<std::string> Log;
  std::function<void()> OnUpdate;

protected:
  // A null Item stands for a change to the collection as a whole, otherwise just that item
  // changed. The callback runs before the entry is logged.
  void Update(TCollectionItem* Item) override {
    if (OnUpdate) OnUpdate();
    Log.push_back(Item ? "update " + std::to_string(Item->ID()) : "update all");
  }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    // Indexed by the notification's numeric value, so the order of these strings must follow the
    // order of the enumerators.
    static const char* kNames[] = {"added ", "extracting ", "deleting "};
    Log.push_back(kNames[Action] + std::to_string(Item->ID()));
  }
};

// Lists the widths in index order, so one comparison covers both the number of items and their
// positions.
std::vector<int> Widths(const TColumns& columns) {
  std::vector<int> out;
  for (int32_t i = 0; i < columns.Count(); ++i) out.push_back(columns.Column(i)->Width);
  return out;
}
}  // namespace

TEST(Persistent, AssignFallsThroughToTheSourceThenFails) {
  TPen pen, other;
  other.Width = 3;
  pen.Assign(&other);
  EXPECT_EQ(pen.Width, 3);

  TPenStyle style;
  pen.Assign(&style);  // the pen does not know the style, the style knows the pen
  EXPECT_EQ(pen.Width, 7);

  TBrush brush;
  // Neither side can help in these pairs: the style, for one, knows pens but not brushes. The
  // message names the source first, then the destination.
  struct Case {
    TPersistent* dest;
    const TPersistent* source;
    const char16_t* message;
  } cases[] = {
      {&pen, &brush, u"Cannot assign a TBrush to a TPen"},
      {&brush, &pen, u"Cannot assign a TPen to a TBrush"},
      {&brush, &style, u"Cannot assign a TPenStyle to a TBrush"},
      {&pen, nullptr, u"Cannot assign a nil to a TPen"},
  };
  for (const Case& c : cases) {
    try {
      c.dest->Assign(c.source);
      ADD_FAILURE() << "no error for " << Utf8Encode(c.message);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(Persistent, ClassNamesAreUnqualified) {
  // The qualifiers before TBox go, but those inside the angle brackets stay; cutting at the last
  // "::" of the full name would leave just "TPen>".
  EXPECT_EQ(inner::TBox<TPen>().ClassName(), u"TBox<(anonymous namespace)::TPen>");
  EXPECT_EQ(TColumns().ClassName(), u"TColumns");
  EXPECT_EQ(ClassNameOf(typeid(TComponent)), u"TComponent");
}

TEST(Components, OwnerFreesItsComponentsLastFirstAndTellsTheOthers) {
  std::vector<std::string> log;
  auto* form = new TPart(nullptr, "form", log);
  auto* a = new TPart(form, "a", log);
  a->SetName(u"A");
  auto* b = new TPart(form, "b", log);
  b->SetName(u"B");
  auto* c = new TPart(b, "c", log);
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_EQ(c->Owner(), b);
  log.clear();

  // The form's own part is gone when its base frees the components, so
  // only the components hear; each already carries the destroying mark.
  delete form;
  // A leaving component is announced to the parts below a sibling before the sibling itself, so c
  // hears of B ahead of b. When c leaves in turn, b is silent because its own destructor body has
  // already run.
  EXPECT_EQ(log, (std::vector<std::string>{"free form",                 //
                                           "c* -B", "b* -B", "a* -B",   // b leaves
                                           "free b", "c* -", "free c",  // c leaves b
                                           "a* -A", "free a"}));
}

TEST(Components, DeletingAComponentLeavesItsOwner) {
  std::vector<std::string> log;
  TPart form(nullptr, "form", log);
  auto* a = new TPart(&form, "a", log);
  auto* b = new TPart(&form, "b", log);
  a->SetName(u"A");
  b->Link = a;
  log.clear();
  // The name is still readable while a leaves, so the entries can show "-A". The part b is not
  // deleted here, since form frees it at the end of the scope.
  delete a;
  EXPECT_EQ(log, (std::vector<std::string>{"free a", "b -A", "form -A"}));
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(b->Link, nullptr);  // the sibling heard of it through the owner
}

TEST(Components, FreeNotificationClearsLinksAcrossOwnersBothWays) {
  std::vector<std::string> log;
  auto* editor = new TPart(nullptr, "editor", log);
  auto* ruler = new TPart(nullptr, "ruler", log);
  ruler->Link = editor;
  // The two have no common owner, so without this request ruler would not be told and its link
  // would dangle.
  editor->FreeNotification(ruler);
  delete editor;
  EXPECT_EQ(ruler->Link, nullptr);

  // The one that asked goes first: nothing is left pointing at it.
  auto* other = new TPart(nullptr, "other", log);
  other->FreeNotification(ruler);
  // Its destruction must withdraw the request held by other, or deleting other would notify a
  // freed object.
  delete ruler;
  log.clear();
  delete other;
  EXPECT_EQ(log, (std::vector<std::string>{"free other"}));

  // A withdrawn request is not answered.
  auto* x = new TPart(nullptr, "x", log);
  auto* y = new TPart(nullptr, "y", log);
  x->FreeNotification(y);
  x->RemoveFreeNotification(y);
  log.clear();
  delete x;
  EXPECT_EQ(log, (std::vector<std::string>{"free x"}));
  delete y;
}

TEST(Components, InsertAndRemoveTransferOwnership) {
  std::vector<std::string> log;
  TPart left(nullptr, "left", log);
  TPart right(nullptr, "right", log);
  auto* item = new TPart(&left, "item", log);
  item->SetName(u"Item");
  log.clear();

  // Both steps appear in the log: the removal reaches the item and the old owner, then the
  // insertion reaches the item and the new owner.
  right.InsertComponent(item);  // moves it out of left
  EXPECT_EQ(left.ComponentCount(), 0);
  EXPECT_EQ(item->Owner(), &right);
  EXPECT_EQ(log,
            (std::vector<std::string>{"item -Item", "left -Item", "item +Item", "right +Item"}));

  right.RemoveComponent(item);
  EXPECT_EQ(item->Owner(), nullptr);
  EXPECT_EQ(right.ComponentCount(), 0);
  delete item;  // now ours to free

  EXPECT_THROW(right.InsertComponent(&right), EAssertionFailed);
  auto* child = new TPart(&right, "child", log);
  EXPECT_THROW(child->InsertComponent(&right), EAssertionFailed);  // no ownership cycle
}

TEST(Components, NamesAreIdentifiersUniqueWithinTheOwner) {
  std::vector<std::string> log;
  TPart form(nullptr, "form", log);
  auto* a = new TPart(&form, "a", log);
  auto* b = new TPart(&form, "b", log);
  a->SetName(u"Button1");
  EXPECT_EQ(form.FindComponent(u"BUTTON1"), a);
  EXPECT_EQ(form.FindComponent(u"Button2"), nullptr);

  struct Case {
    const char16_t* name;
    const char16_t* message;
  } bad[] = {
      {u"button1", u"A component named button1 already exists"},
      {u"1st", u"'1st' is not a valid component name"},
      {u"two words", u"'two words' is not a valid component name"},
  };
  // "button1" clashes with "Button1" because names are compared without regard to case; the
  // message quotes the spelling that was tried.
  for (const Case& c : bad) {
    try {
      b->SetName(c.name);
      ADD_FAILURE() << Utf8Encode(c.name) << " accepted";
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(b->Name(), u"");
  a->SetName(u"BUTTON1");  // a new spelling of its own name
  b->SetName(u"_Label2");
  EXPECT_EQ(form.FindComponent(u"_label2"), b);

  // A named component cannot join an owner that already has the name.
  TPart other(nullptr, "other", log);
  auto* twin = new TPart(&other, "twin", log);
  twin->SetName(u"Button1");
  // The clash is found before twin leaves its owner, so a refused insertion changes nothing.
  EXPECT_THROW(form.InsertComponent(twin), EComponentError);
  EXPECT_EQ(twin->Owner(), &other);
  b->SetTag(-5);
  EXPECT_EQ(b->Tag(), -5);
}

TEST(Components, LoadingEndsWithLoadedChildrenFirst) {
  std::vector<std::string> log;
  TPart form(nullptr, "form", log);
  auto* a = new TPart(&form, "a", log);
  // Marks the owned components along with the form; EndLoading later clears the marks and calls
  // Loaded on the child before its owner.
  form.BeginLoading();
  EXPECT_TRUE(a->ComponentState().Contains(csLoading));
  log.clear();
  form.EndLoading();
  EXPECT_EQ(log, (std::vector<std::string>{"loaded a", "loaded form"}));
  EXPECT_FALSE(form.ComponentState().Contains(csLoading));
  EXPECT_FALSE(a->ComponentState().Contains(csLoading));
  form.SetDesigning(true);
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
}

TEST(Collections, ItemsKeepIdsAndMoveByIndex) {
  TPen owner;
  TColumns columns(&owner);
  EXPECT_EQ(columns.Owner(), &owner);
  for (int w : {10, 20, 30}) columns.AddColumn(w);
  // The items made so far have IDs 0, 1 and 2 in order of creation. The inserted one gets the next
  // ID, 3, although its index is 1.
  TColumn* inserted = static_cast<TColumn*>(columns.Insert(1));
  inserted->Width = 15;
  EXPECT_EQ(Widths(columns), (std::vector<int>{10, 15, 20, 30}));
  EXPECT_EQ(inserted->ID(), 3);
  EXPECT_EQ(inserted->Index(), 1);
  EXPECT_EQ(inserted->GetOwner(), &columns);
  EXPECT_EQ(columns.FindItemID(3), inserted);

  columns.Column(3)->SetIndex(0);
  EXPECT_EQ(Widths(columns), (std::vector<int>{30, 10, 15, 20}));
  // With four items, index 4 is out of range for a move and 5 for an insertion. The count
  // afterwards shows that the failed Insert left no item behind.
  EXPECT_THROW(inserted->SetIndex(4), EListError);
  EXPECT_THROW(columns.Insert(5), EListError);
  EXPECT_EQ(columns.Count(), 4);

  columns.Delete(0);
  // Delete(0) removed width 30, so this is width 10, the item with ID 0; its ID is then no longer
  // found.
  delete columns.Column(0);  // an item freed directly leaves its collection
  EXPECT_EQ(Widths(columns), (std::vector<int>{15, 20}));
  EXPECT_EQ(columns.FindItemID(0), nullptr);
  EXPECT_EQ(columns.Column(0)->DisplayName(), u"TColumn");
  EXPECT_THROW(columns.Items(2), EListError);

  TColumns other;
  columns.Column(0)->SetCollection(&other);
  EXPECT_EQ(columns.Count(), 1);
  EXPECT_EQ(other.Column(0)->Width, 15);
}

TEST(Collections, UpdatesNestAndReportOnceAtTheEnd) {
  TColumns columns;
  columns.BeginUpdate();
  columns.AddColumn(1);
  columns.BeginUpdate();
  columns.AddColumn(2)->Touch();
  columns.EndUpdate();
  // The inner EndUpdate just lowers the nesting count. Adding still notifies at once, but the
  // updates, including the one from Touch, wait for the outer EndUpdate.
  EXPECT_EQ(columns.Log, (std::vector<std::string>{"added 0", "added 1"}));
  columns.EndUpdate();
  EXPECT_EQ(columns.Log.back(), "update all");
  EXPECT_EQ(columns.Log.size(), 3u);

  columns.Log.clear();
  columns.EndUpdate();  // unmatched: ignored, does not hold back later reports
  EXPECT_EQ(columns.UpdateCount(), 0);
  columns.Column(1)->Touch();
  columns.Delete(0);
  EXPECT_EQ(columns.Log,
            (std::vector<std::string>{"update 1", "deleting 0", "extracting 0", "update all"}));
}

TEST(Collections, UpdateSeesTheNewItemComplete) {
  TColumns columns;
  std::vector<std::string> captions;
  // Looks at the last item at the moment of each report. Two calls give three reports, and none
  // may come before the new item is fully constructed.
  columns.OnUpdate = [&] { captions.push_back(columns.Column(columns.Count() - 1)->Caption); };
  columns.Add();
  columns.Insert(0);
  EXPECT_EQ(captions, (std::vector<std::string>{"new", "new", "new"}));
}

TEST(Collections, AssignCopiesItemsInOneUpdate) {
  TColumns source, target;
  source.AddColumn(5);
  source.AddColumn(6);
  // An item already present shows that Assign replaces the contents instead of appending to them.
  target.AddColumn(99);
  target.Log.clear();
  target.Assign(&source);
  EXPECT_EQ(Widths(target), (std::vector<int>{5, 6}));
  EXPECT_EQ(std::count(target.Log.begin(), target.Log.end(), "update all"), 1);
  target.SetItems(0, source.Column(1));
  EXPECT_EQ(Widths(target), (std::vector<int>{6, 6}));

  TPen pen;
  EXPECT_THROW(target.Assign(&pen), EConvertError);
  EXPECT_THROW(target.Column(0)->Assign(&pen), EConvertError);
  // The failed assignments must not leave an update open, since that would hold back later
  // reports.
  EXPECT_EQ(target.UpdateCount(), 0);
}
