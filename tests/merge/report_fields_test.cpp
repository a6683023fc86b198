// Field lists of a report merge: the menu built from them, its captions,
// submenus and tags, and the field names the tags give back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/menus.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"

namespace {

// "caption" for an item, "caption[...]" for a submenu, "!" after a
// disabled one.
std::string MenuOutline(const TMenuItem& item) {
  std::string out;
  for (int i = 0; i < item.Count(); ++i) {
    const TMenuItem* child = item.Items(i);
    if (!out.empty()) out += " ";
    out += Utf8Encode(child->Caption());
    if (!child->Enabled()) out += "!";
    // Field items are never disabled; submenus are when empty.
    if (child->Count() > 0 || !child->Enabled()) {
      // The nested call returns the inner level without brackets, so an empty disabled submenu
      // named Void comes out as "Void![]".
      out += "[" + MenuOutline(*child) + "]";
    }
  }
  return out;
}

// A template whose cursor can stand inside a group of alias "orders".
struct FieldsTemplate {
  // Member order matters: doc takes the address of props, and merge uses doc as its source, so
  // each must be created after, and destroyed before, what it refers to.
  TZqRTFProps props;
  TZqRTFDataCollection doc{nullptr, &props};
  TParagraph* text = nullptr;
  TParagraph* inGroup = nullptr;
  TZqSuperMerge merge{nullptr};

  // Builds one paragraph outside any group and a group holding a data band and the paragraph
  // inGroup. Tests move the cursor between text and inGroup to change which field lists apply.
  FieldsTemplate() {
    TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
    text = body->FirstPar();
    text->Insert(0, u"Fields go here", 0);
    TParagraph* group = body->AppendNewPar(true, zqIsReportGroup);
    ZqReportBand(group)->Alias = u"Orders";
    TParagraph* data = group->AppendChild(nullptr);
    data->SetParagraphType(zqIsReportDataBand);
    inGroup = group->AppendChild(nullptr);
    merge.SetSource(&doc);
  }
};

}  // namespace

TEST(ReportFields, SubmenusBySortedDescriptionWithQualifiedCaptionsAndTags) {
  TZqSuperMerge merge(nullptr);
  TZqReporterFieldsCollection* fields = merge.Fields();
  EXPECT_EQ(fields->Merge(), &merge);
  EXPECT_EQ(fields->Owner(), &merge);
  // An entry may carry its own caption after an equals sign; such a caption is shown as it is. A
  // name that already contains a dot, like X.Y, gets no dataset prefix in the menu.
  fields->AddFields(u"ORDERS", u"Beta", {u"TOTAL", u"NAME", u"DATE=Order date", u"X.Y"});
  fields->AddFields(u"CUSTOMERS", u"Alpha", {u"NAME", u"CITY"});
  fields->AddFields(u"ITEMS", u"Beta", {u"NAME", u"PRICE"});
  TStringList loose;
  loose.Add(u"TODAY");
  loose.Add(u"PAGE");
  // An empty description means no submenu: these fields go directly into the menu, ahead of the
  // submenus, although the list was added last.
  fields->AddFields(u"SYS", u"", &loose);

  TMenu menu(nullptr);
  int clicks = 0;
  TObject* clicked = nullptr;
  fields->AppendToMenu(&menu, [&](TObject* sender) {
    ++clicks;
    clicked = sender;
  });
  EXPECT_EQ(MenuOutline(menu.Items()),
            "TODAY PAGE Alpha[CUSTOMERS.NAME CUSTOMERS.CITY] "
            "Beta[ORDERS.TOTAL ORDERS.NAME Order date X.Y ITEMS.NAME ITEMS.PRICE]");
  // Position 3 follows TODAY, PAGE and Alpha. Beta joins the two lists that share this
  // description.
  const TMenuItem* beta = menu.Items().Items(3);
  const TMenuItem* total = beta->Items(0);
  EXPECT_EQ(total->Tag(), 0);
  EXPECT_EQ(fields->GetFieldName(static_cast<int32_t>(total->Tag())), u"ORDERS.TOTAL");
  const TMenuItem* title = beta->Items(2);
  EXPECT_EQ(title->Tag(), 2);
  // The tag leads back to the whole entry, caption part included, and not just to the field name.
  EXPECT_EQ(fields->GetFieldName(2), u"ORDERS.DATE=Order date");
  const TMenuItem* price = beta->Items(5);
  // A tag is the index of the list times 65536 plus the index of the field in it. ITEMS is list 2
  // and PRICE its field 1, so the tag is 131073; the order of the menu plays no part.
  EXPECT_EQ(price->Tag(), 2 * 65536 + 1);
  EXPECT_EQ(fields->GetFieldName(2 * 65536 + 1), u"ITEMS.PRICE");
  EXPECT_EQ(menu.Items().Items(0)->Tag(), 3 * 65536);
  EXPECT_EQ(fields->GetFieldName(3 * 65536), u"SYS.TODAY");
  beta->Items(1)->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(clicked, beta->Items(1));

  // Out of range in either half.
  for (int32_t tag : {4, 2 * 65536 + 2, 4 * 65536, -1}) {
    // Tag 4 is one past the four ORDERS fields, 2 * 65536 + 2 one past the two of ITEMS, and 4 *
    // 65536 one past the last list.
    EXPECT_TRUE(fields->GetFieldName(tag).empty()) << tag;
  }

  // Without dataset prefixes the NAME of ITEMS would repeat that of ORDERS in the same submenu, so
  // it appears only once.
  fields->SimpleFieldNames = true;
  TMenu simple(nullptr);
  fields->AppendToMenu(&simple, nullptr);
  EXPECT_EQ(MenuOutline(simple.Items()),
            "TODAY PAGE Alpha[NAME CITY] Beta[TOTAL NAME Order date X.Y PRICE]");
  EXPECT_EQ(fields->GetFieldName(0), u"TOTAL");
  EXPECT_EQ(fields->GetFieldName(2), u"DATE=Order date");
}

TEST(ReportFields, RequiredGroupsFollowTheCursorAndEmptySubmenusAreDisabled) {
  FieldsTemplate t;
  TZqReporterFieldsCollection* fields = t.merge.Fields();
  fields->AddFields(u"LINES", u"Lines", {u"QTY"}, u"orders");
  fields->AddFields(u"SHOP", u"Shop", {u"NAME"}, u"orders");
  fields->AddFields(u"SHOP", u"Shop", {u"ADDRESS"});
  // The type is spelled out because plain braces could also stand for a null list pointer, the
  // other overload.
  fields->AddFields(u"EMPTY", u"Void", std::initializer_list<UnicodeString>{});

  // The cursor's paragraph decides which required groups are met. Here LINES keeps its submenu but
  // loses its entries, while SHOP still shows the list that requires no group.
  t.doc.Cursor()->active_paragraph = t.text;
  TMenu outside(nullptr);
  fields->AppendToMenu(&outside, nullptr);
  EXPECT_EQ(MenuOutline(outside.Items()), "Lines![] Shop[SHOP.ADDRESS] Void![]");

  t.doc.Cursor()->active_paragraph = t.inGroup;
  TMenu inside(nullptr);
  fields->AppendToMenu(&inside, nullptr);
  EXPECT_EQ(MenuOutline(inside.Items()), "Lines[LINES.QTY] Shop[SHOP.NAME SHOP.ADDRESS] Void![]");
  // The alias is "Orders", so the comparison ignores case. An empty name counts as met, which is
  // how lists without a required group always appear.
  EXPECT_TRUE(t.merge.InsideGroup(u"ORDERS"));
  EXPECT_TRUE(t.merge.InsideGroup(u""));
  EXPECT_FALSE(t.merge.InsideGroup(u"other"));

  // Without a merge no required group is ever met.
  TZqReporterFieldsCollection loose(nullptr, nullptr);
  loose.Assign(fields);
  ASSERT_EQ(loose.Count(), 4);
  TMenu none(nullptr);
  loose.AppendToMenu(&none, nullptr);
  EXPECT_EQ(MenuOutline(none.Items()), "Lines![] Shop[SHOP.ADDRESS] Void![]");
}

TEST(ReportFields, ItemsCopyAndNameTheirFields) {
  TZqReporterFieldsCollection fields(nullptr, nullptr);
  TZqReporterFields* item = fields.AddFields(u"ORDERS", u"Orders", {u"TOTAL", u"DATE=Date"});
  item->RequiredParentGroup = u"g";
  EXPECT_EQ(item->DisplayName(), u"ORDERS.TOTAL, ORDERS.DATE=Date");
  TZqReporterFields* plain = fields.AddFields(u"", u"", {u"A", u"B"});
  EXPECT_EQ(plain->DisplayName(), u"A, B");
  // List 1, field 0; without a dataset name there is no prefix.
  EXPECT_EQ(fields.GetFieldName(65536), u"A");

  TZqReporterFields* copy = fields.Add();
  copy->Assign(item);
  EXPECT_EQ(copy->ParentDatasetName, u"ORDERS");
  EXPECT_EQ(copy->ParentDatasetDescription, u"Orders");
  EXPECT_EQ(copy->RequiredParentGroup, u"g");
  EXPECT_EQ(copy->FieldNames()->Text(), item->FieldNames()->Text());
  // Emptying the original must not touch the copy, which has a string list of its own.
  item->FieldNames()->Clear();
  EXPECT_EQ(copy->FieldNames()->Count(), 2);

  TZqSuperMerge merge(nullptr);
  merge.SetFields(&fields);
  ASSERT_EQ(merge.Fields()->Count(), 3);
  // The copied collection keeps its order, so the item made by Add is third and still names both
  // fields. The new collection belongs to the merge although its source had none.
  EXPECT_EQ(merge.Fields()->Items(2)->DisplayName(), u"ORDERS.TOTAL, ORDERS.DATE=Date");
  EXPECT_EQ(merge.Fields()->Merge(), &merge);
}
