// The field lists that an application offers for insertion into a report
// template, and the menu built from them.
#include <algorithm>
#include <vector>

#include "platform/qt/menus.h"
#include "platform/rtl/strutils.h"
#include "source/merge/ZqRTEReport.h"

namespace {

// The field name of an entry, qualified by the data-set name.
UnicodeString Qualified(const UnicodeString& DatasetName, const UnicodeString& Entry) {
  // An empty data-set name adds no dot: "Total" stays "Total", while "Orders" and "Total" give
  // "Orders.Total".
  return DatasetName.empty() ? Entry : DatasetName + u"." + Entry;
}

}  // namespace

// ================================================================ item

TZqReporterFields::TZqReporterFields(TCollection* Collection)
    : TCollectionItem(Collection), FFieldNames(std::make_unique<TStringList>()) {}

TZqReporterFields::~TZqReporterFields() = default;

void TZqReporterFields::SetFieldNames(const TStrings* Value) {
  // The own list, as FieldNames() hands it out, may come back here and then stays as it is.
  if (Value == FFieldNames.get()) return;
  if (Value == nullptr) {
    FFieldNames->Clear();
  } else {
    FFieldNames->Assign(Value);
  }
}

// The names are copied into the item's own list, so the two items share nothing afterwards. A
// source of another class is left to the base class.
void TZqReporterFields::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TZqReporterFields*>(Source);
  if (source == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  if (source == this) return;
  ParentDatasetName = source->ParentDatasetName;
  ParentDatasetDescription = source->ParentDatasetDescription;
  RequiredParentGroup = source->RequiredParentGroup;
  SetFieldNames(source->FieldNames());
}

// Joins the qualified entries: data set "Orders" with "No" and "Total" shows "Orders.No,
// Orders.Total". Without entries the name is empty.
UnicodeString TZqReporterFields::GetDisplayName() const {
  UnicodeString out;
  for (int32_t i = 0; i < FFieldNames->Count(); ++i) {
    if (i > 0) out += u", ";
    out += Qualified(ParentDatasetName, FFieldNames->Strings(i));
  }
  return out;
}

// ========================================================== collection

TZqReporterFieldsCollection::TZqReporterFieldsCollection(TPersistent* AOwner, TZqSuperMerge* Merge)
    : TCollection(&NewCollectionItem<TZqReporterFields>, AOwner), FMerge(Merge) {}

TZqReporterFields* TZqReporterFieldsCollection::AddFields(
    const UnicodeString& ParentDatasetName, const UnicodeString& ParentDatasetDescription,
    std::initializer_list<UnicodeString> FieldNames, const UnicodeString& RequiredParentGroup) {
  TZqReporterFields* item = Add();
  item->ParentDatasetName = ParentDatasetName;
  item->ParentDatasetDescription = ParentDatasetDescription;
  item->RequiredParentGroup = RequiredParentGroup;
  for (const UnicodeString& name : FieldNames) item->FieldNames()->Add(name);
  return item;
}

TZqReporterFields* TZqReporterFieldsCollection::AddFields(
    const UnicodeString& ParentDatasetName, const UnicodeString& ParentDatasetDescription,
    const TStrings* FieldNames, const UnicodeString& RequiredParentGroup) {
  TZqReporterFields* item = Add();
  item->ParentDatasetName = ParentDatasetName;
  item->ParentDatasetDescription = ParentDatasetDescription;
  item->RequiredParentGroup = RequiredParentGroup;
  // A null list gives an item without entries. If no other item fills its submenu, AppendToMenu
  // shows that submenu disabled.
  if (FieldNames != nullptr) item->FieldNames()->AddStrings(*FieldNames);
  return item;
}

// Works in two passes: it gathers the distinct descriptions, then builds one submenu for each from
// all items that carry it. The tag of each entry is what GetFieldName needs to find the field
// again after a click.
void TZqReporterFieldsCollection::AppendToMenu(TMenu* Menu,
                                               const TNotifyEvent& OnClickEvent) const {
  if (Menu == nullptr) return;
  std::vector<UnicodeString> descriptions;
  for (int32_t i = 0; i < Count(); ++i) {
    const UnicodeString& d = Items(i)->ParentDatasetDescription;
    if (std::find(descriptions.begin(), descriptions.end(), d) == descriptions.end()) {
      descriptions.push_back(d);
    }
  }
  std::sort(descriptions.begin(), descriptions.end(),
            [](const UnicodeString& a, const UnicodeString& b) {
              // The comparison of the text decides first. CompareStr settles ties such as "Orders"
              // and "orders", which count as two descriptions, so their order is fixed.
              const int byText = WideCompareText(a, b);
              return byText != 0 ? byText < 0 : CompareStr(a, b) < 0;
            });

  for (const UnicodeString& d : descriptions) {
    TMenuItem* parent = &Menu->Items();
    TMenuItem* submenu = nullptr;
    // Entries with an empty description go straight into the menu, without a submenu.
    if (!d.empty()) {
      // Items without an owner belong to the menu item they are added to.
      submenu = new TMenuItem(nullptr);
      submenu->SetCaption(d);
      parent->Add(submenu);
      parent = submenu;
    }
    std::vector<UnicodeString> captions;
    bool considered = false;
    for (int32_t i = 0; i < Count(); ++i) {
      const TZqReporterFields* item = Items(i);
      if (item->ParentDatasetDescription != d) continue;
      // An item bound to a group is offered only while the merge reports that group as open.
      // Without a merge it is left out.
      if (!item->RequiredParentGroup.empty() &&
          (FMerge == nullptr || !FMerge->InsideGroup(item->RequiredParentGroup))) {
        continue;
      }
      const TStrings* names = item->FieldNames();
      for (int32_t f = 0; f < names->Count(); ++f) {
        considered = true;
        const UnicodeString entry = names->Strings(f);
        const size_t eq = entry.find(u'=');
        UnicodeString caption;
        // The text after the equals sign is the caption: "Total=Order total" shows "Order total".
        if (eq != UnicodeString::npos) {
          caption = entry.substr(eq + 1);
        } else if (SimpleFieldNames || d.empty() || entry.find(u'.') != UnicodeString::npos) {
          caption = entry;
        } else {
          caption = item->ParentDatasetName + u"." + entry;
        }
        // Within one description the first entry with a caption wins, and a click yields that
        // entry's tag.
        if (std::find(captions.begin(), captions.end(), caption) != captions.end()) continue;
        captions.push_back(caption);
        auto* menuItem = new TMenuItem(nullptr);
        menuItem->SetCaption(caption);
        menuItem->OnClick = OnClickEvent;
        // Packs both indexes into one number: item 2, entry 5 gives 2 * 65536 + 5 = 131077. An
        // item must stay below 65536 entries, or the entry index would run into the item index.
        menuItem->SetTag(static_cast<intptr_t>(i) * 65536 + f);
        parent->Add(menuItem);
      }
    }
    if (submenu != nullptr && !considered) submenu->SetEnabled(false);
  }
}

// Undoes the tag of AppendToMenu: 131077 / 65536 is item 2, and the remainder 5 is the entry. The
// indexes refer to the collection as it is now, so removing or reordering items after the menu was
// built makes old tags point elsewhere. Tags out of range give an empty text.
UnicodeString TZqReporterFieldsCollection::GetFieldName(int32_t IndexTag) const {
  if (IndexTag < 0) return UnicodeString();
  const int32_t itemIndex = IndexTag / 65536;
  const int32_t entryIndex = IndexTag % 65536;
  if (itemIndex >= Count()) return UnicodeString();
  const TZqReporterFields* item = Items(itemIndex);
  if (entryIndex >= item->FieldNames()->Count()) return UnicodeString();
  const UnicodeString entry = item->FieldNames()->Strings(entryIndex);
  if (SimpleFieldNames) return entry;
  return Qualified(item->ParentDatasetName, entry);
}
