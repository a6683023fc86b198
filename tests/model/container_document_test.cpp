/*
 * Tests operations on a document as a whole: clearing, assigning, appending another document as a
 * section, requesting styles, calling hooks, and collecting the fonts in use. Text stores numbers
 * that lead into the attribute cache, fonts and styles of a properties object, and several
 * documents may share that object. Many tests therefore add a second document, either on the same
 * props or on properties of its own, and check whether the numbers still lead to the right values.
 * The last part follows the character attribute stack, which saves a record when an object opens
 * and restores it when its partner closes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "container_test_support.h"
#include "platform/graphics/graphics_objects.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqCharAttrStack.h"
#include "source/model/ZqFont.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

using container_test::Document;
using container_test::Fill;
using container_test::Texts;
using Codes = std::vector<int32_t>;

// The body is created while the fixture is constructed, after the base class has set up doc, so
// each test starts with an empty body block.
class WholeDocument : public Document {
protected:
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");

  // Searches the messages recorded since the last Reset, whatever their order.
  bool Contains(int32_t code) const {
    for (int32_t c : engine.Codes()) {
      if (c == code) return true;
    }
    return false;
  }
};

TEST_F(WholeDocument, NewPropertiesNeedEverythingClearedAndAreThenTaken) {
  Fill(body, {u"kept"});
  // This object is destroyed at the end of the test, while doc lives on in the fixture. The
  // document must therefore be attached to props again before the test returns.
  TZqRTFProps other;
  engine.Reset();
  try {
    doc.Clear(true, false, &other);
    ADD_FAILURE() << "page information must go too";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"When a new RTFProp object should be set all data must be deleted");
  }
  // The arguments are checked before anything else happens: no message was sent and the text is
  // still there, so a refused call leaves the document as it was.
  EXPECT_TRUE(engine.messages.empty());
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"kept"}));

  doc.Clear(true, true, &other);
  EXPECT_EQ(doc.RTFProps(), &other);
  EXPECT_EQ(props.AttachedRTFDataCount(), 0);
  EXPECT_EQ(other.AttachedRTFDataCount(), 1);
  EXPECT_EQ(doc.DefaultFont()->Name(), u"Arial");
  doc.Clear(true, true, &props);  // back before other goes
  EXPECT_EQ(other.AttachedRTFDataCount(), 0);
}

TEST_F(WholeDocument, ClearingKeepsTheVariablesFlaggedToStay) {
  TZqRTFExtraDataCollection* vars = doc.RTFVariables();
  vars->SetString(u"Kept", u"a");
  vars->SetString(u"Emptied", u"b");
  vars->SetString(u"Gone", u"c");
  // The two options differ in what survives: zqxDoNotClear keeps the entry with its value, while
  // zqxDoNotRemoveOnClear keeps the entry but empties its text. Gone has neither option and
  // disappears.
  vars->Find(u"Kept", zqxText)->SetOptions({zqxDoNotClear});
  vars->Find(u"Emptied", zqxText)->SetOptions({zqxDoNotRemoveOnClear});
  props.ParStyles()->AddStyle(u"Custom", ZqStyleUsedByAll);
  // A size other than the initial 11 shows that the value is carried over the reset and not just
  // set again.
  doc.DefaultFont()->SetSize(14);

  doc.Clear(false, false);  // without styles the variables stay
  EXPECT_EQ(vars->Count(), 3);
  doc.Clear(true, true);
  EXPECT_EQ(vars->GetString(u"Kept"), u"a");
  ASSERT_NE(vars->Find(u"Emptied", zqxText), nullptr);
  EXPECT_EQ(vars->GetString(u"Emptied"), u"");
  EXPECT_EQ(vars->Find(u"Gone", zqxText), nullptr);
  EXPECT_EQ(props.ParStyles()->GetStyle(u"Custom"), nullptr);
  // The default attributes survive the reset of the properties.
  EXPECT_EQ(doc.DefaultFont()->Name(), u"Arial");
  EXPECT_EQ(doc.DefaultFont()->Size(), 14.0f);

  vars->SetString(u"Gone", u"c");
  // Locking protects the whole collection, so even the variable without options survives a full
  // clear.
  vars->SetLocked(true);
  doc.Clear(true, true);
  EXPECT_EQ(vars->GetString(u"Gone"), u"c");
}

TEST_F(WholeDocument, ClearingLeavesSharedPropertiesToTheOtherDocuments) {
  // This second document uses the same props. Its paragraph refers to a style and a cache entry by
  // number, so removing either while doc is cleared would leave those numbers pointing at nothing
  // or at something else.
  TZqRTFDataCollectionBase neighbour(&props);
  const int32_t styleNr = props.ParStyles()->Add(u"Shared", ZqStyleUsedByAll)->StyleID();
  TParagraph* par = neighbour.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();
  par->ASetBaseStyle(styleNr);
  TZqCharAttr ca;
  // Font sizes are stored in hundredths of a point, so 1800 is 18 points.
  ca.Set(ZqAT_CharFontSize, 1800);
  par->Insert(0, u"big", static_cast<uint32_t>(props.Attributes()->GetIndex(ca)));
  const int32_t cached = props.Attributes()->CacheCount();

  doc.Clear(true, true);
  EXPECT_NE(props.ParStyles()->GetStyle(styleNr), nullptr);
  EXPECT_EQ(props.Attributes()->CacheCount(), cached);
  TZqCharAttr read;
  EXPECT_TRUE(props.Attributes()->GetCharAttr(par->GetCharAttr(0), read));
  EXPECT_EQ(read.Value(ZqAT_CharFontSize), 1800);
}

TEST_F(WholeDocument, AssignCopiesBlocksLayoutsAndVariables) {
  TZqRTFDataCollectionBase source(&props);
  Fill(source.Get(zqIsBody, zqraOnAllPages, u""), {u"one", u"two"});
  TZqRTFDataBlock* header = source.Append(zqIsHeader, zqraOnEvenPages, u"Even");
  header->SetUsedForSectionID(2);
  Fill(header, {u"head"});
  source.GetSectionProps(2)->Setselect({zqsec_PageSize});
  source.GetSectionProps(2)->SetPageWidth(20000);
  source.Header().SetLeftMargin(999);
  source.RTFVariables()->SetString(u"Title", u"Copied");
  Fill(body, {u"replaced"});

  doc.Assign(&source);
  // The two blocks of the source stand in place of the old body instead of being added to it.
  ASSERT_EQ(doc.Count(), 2);
  EXPECT_EQ(Texts(doc.Body()), (std::vector<UnicodeString>{u"one", u"two"}));
  TZqRTFDataBlock* copied = doc.GetItem(1);
  EXPECT_EQ(copied->Kind(), zqIsHeader);
  EXPECT_EQ(copied->Range(), zqraOnEvenPages);
  EXPECT_EQ(copied->Name(), u"Even");
  EXPECT_EQ(copied->UsedForSectionID(), 2);
  EXPECT_EQ(Texts(copied), (std::vector<UnicodeString>{u"head"}));
  EXPECT_EQ(doc.GetSectionProps(2)->PageWidth(), 20000);
  EXPECT_EQ(doc.Header().LeftMargin(), 999);
  EXPECT_EQ(doc.RTFVariables()->GetString(u"Title"), u"Copied");
  // The paragraphs are copies, so the source can be changed or destroyed without affecting doc.
  EXPECT_NE(doc.Body()->_FFirstPar(), source.Body()->_FFirstPar());

  // Across properties, the styles of the paragraphs go by name.
  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase foreign(&otherProps);
  // Style numbers are valid within one properties object. Quote is unknown to props, so Assign has
  // to add it there and give the copied paragraph the new number.
  TParagraph* quoted = foreign.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();
  otherProps.ParStyles()->AddStyle(u"Quote", ZqStyleUsedByAll)->ASet(ZqAT_SpaceAfter, 33);
  quoted->SetABaseStyleName(u"Quote");
  doc.Assign(&foreign);
  const TZqRTFStyleElement* style = props.ParStyles()->GetStyle(u"Quote");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(doc.Body()->_FFirstPar()->BaseStyleNr(), style->StyleID());
}

TEST_F(WholeDocument, AnotherBodyIsAppendedAsANewSection) {
  Fill(body, {u"a"});
  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase other(&otherProps);
  Fill(other.Get(zqIsBody, zqraOnAllPages, u""), {u"b", u"c"});
  Fill(other.Append(zqIsFooter, zqraOnAllPages, u""), {u"foot"});
  // The layout is set in the other document's header, not in a section. Appending turns it into
  // section properties of doc, with page size and margins selected so that they apply. A4 is 210 x
  // 297 mm, which rounds to 11906 x 16838 twips.
  other.Header().SetPageSize(zq_DinA4);
  engine.Reset();

  TZqRTFSectionProps* section = doc.AppendAsSection(&other, {});
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"a", u"b", u"c"}));
  // The second paragraph is the first one taken over. It carries the marks for the new section and
  // the new page, and its SectionID links it to the returned layout.
  TParagraph* start = body->_FFirstPar()->NextPar();
  EXPECT_TRUE(start->prop.Contains(paprNewSection));
  EXPECT_TRUE(start->prop.Contains(paprNewPage));
  EXPECT_EQ(start->SectionID, section->SectionID());
  EXPECT_TRUE(section->select().Contains(zqsec_PageSize));
  EXPECT_TRUE(section->select().Contains(zqsec_Margins));
  EXPECT_EQ(section->PageWidth(), 11906);
  EXPECT_EQ(section->PageHeight(), 16838);
  // The footer came from a document where it had no section; here it is found under the new
  // section's id, so it does not apply to the pages before.
  TZqRTFDataBlock* footer = doc.Find(zqIsFooter, zqraOnAllPages, section->SectionID(), u"*");
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(Texts(footer), (std::vector<UnicodeString>{u"foot"}));
  EXPECT_TRUE(Contains(zqnTextLoaded));
  EXPECT_FALSE(Contains(zqnAppendedIntoEmptyBody));

  // Into an empty body: no page break, and the views hear of it.
  TZqRTFDataCollectionBase empty(&props);
  // The listener is declared after the document and so is destroyed before it. It has to be
  // detached at the end, or the document would keep a pointer to a destroyed object.
  container_test::RecordingEngine listener;
  empty.SetRTFEngine(&listener, true);
  TZqRTFSectionProps* first = empty.AppendAsSection(&other, {zqDontSetPageBreak});
  TParagraph* firstPar = empty.Body()->_FFirstPar();
  EXPECT_EQ(firstPar->WideText(), u"b");
  EXPECT_EQ(firstPar->SectionID, first->SectionID());
  EXPECT_FALSE(firstPar->prop.Contains(paprNewPage));
  EXPECT_EQ(listener.Codes().back(), zqnAppendedIntoEmptyBody);
  empty.SetRTFEngine(&listener, false);
  // Appending a document to itself is refused with a null result.
  EXPECT_EQ(doc.AppendAsSection(&doc, {}), nullptr);
}

TEST_F(WholeDocument, MarkupTagsRequestStylesWithTheirDefaults) {
  struct Expected {
    const char16_t* tag;
    int32_t before, left, after, size, mode;
    bool bold;
  };
  // A value of -1 means that the style does not define the attribute, because the lookups below
  // pass -1 as their default. Sizes are in hundredths of a point, so h1 gets 24 points, and tags
  // are matched without case.
  const Expected cases[] = {
      {u"H1", 75, 0, 0, 2400, -1, true}, {u"h2", 75, 0, 75, 1800, -1, true},
      {u"h5", 75, 0, 0, 1000, -1, true}, {u"P", 0, 0, 150, 900, -1, false},
      {u"ul", 0, 495, 0, -1, 24, false}, {u"ol", 0, 495, 0, -1, 1, false},
  };
  for (const Expected& c : cases) {
    std::unique_ptr<TZqTextStyle> style = doc.RequestStyle(c.tag, 0);
    EXPECT_EQ(style->AGetDef(ZqAT_SpaceBefore, -1), c.before) << std::u16string(c.tag).size();
    EXPECT_EQ(style->AGetDef(ZqAT_IndentLeft, -1), c.left);
    EXPECT_EQ(style->AGetDef(ZqAT_IndentRight, -1), 0);
    EXPECT_EQ(style->AGetDef(ZqAT_SpaceAfter, -1), c.after);
    EXPECT_EQ(style->AGetDef(ZqAT_CharFontSize, -1), c.size);
    EXPECT_EQ(style->AGetDef(ZqAT_NumberMode, -1), c.mode);
    EXPECT_EQ(style->AGetCharStyle(ZqStyleBit(afsBold)), c.bold ? tsTRUE : tsIgnore);
  }
  // A tag without defaults still yields a style object, just one with no attributes, so the result
  // can be used without a null check here.
  EXPECT_EQ(doc.RequestStyle(u"li", 0)->_AGetZqAT_Count(), 0);
  // An installed handler takes over from the built-in defaults: h1 would set a space after of 0,
  // but the 7 passed as level comes back.
  doc.FOnRequestStyleEvent = [](TZqRTFDataCollectionBase*, TZqRTFProps* p, const UnicodeString&,
                                int32_t level, std::unique_ptr<TZqTextStyle>& style) {
    style = std::make_unique<TZqTextStyle>(p);
    style->ASet(ZqAT_SpaceAfter, level);
  };
  EXPECT_EQ(doc.RequestStyle(u"h1", 7)->AGetDef(ZqAT_SpaceAfter, 0), 7);

  TParagraph* par = body->FirstPar();
  // Without a handler deletion is allowed. With one, the handler's answer counts, and here it
  // protects this one paragraph.
  EXPECT_TRUE(doc.MayDeletePar(par, zqIsSTDPar));
  doc.FOnCheckParagraphDeletion = [&](TZqRTFDataCollectionBase*, TParagraph* p, TZqParagraphType,
                                      bool& mayDelete) { mayDelete = p != par; };
  EXPECT_FALSE(doc.MayDeletePar(par, zqIsSTDPar));
}

TEST_F(WholeDocument, OwnPropertiesAndTheHooksOfReportsAndTheFormatter) {
  TZqRTFDataCollectionBase own;
  EXPECT_EQ(own.RTFProps(), nullptr);
  // The document starts without properties. The first call creates and attaches them, and later
  // calls return the same object.
  TZqRTFProps* made = own.MakeRTFProps();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(own.MakeRTFProps(), made);
  EXPECT_EQ(made->AttachedRTFDataCount(), 1);
  EXPECT_EQ(own.DefaultFont()->Name(), u"Arial");

  TParagraph* band = body->FirstPar();
  RECT r{0, 0, 10, 10};
  doc.PaintBand(nullptr, nullptr, band, r, zqBandNormal, 0);  // no painter: nothing
  EXPECT_FALSE(doc.PaintBandHandled());
  doc.InternalPaintBand = [&](TZqRTFDataCollectionBase* sender, TZqRTFEngineBasis*, TCanvas*,
                              TParagraph* par, RECT& rect, TZqPaintBandMode mode, uint64_t modes) {
    EXPECT_EQ(sender, &doc);
    EXPECT_EQ(par, band);
    EXPECT_EQ(mode, zqBandClosed);
    EXPECT_EQ(modes, 6u);
    // The rectangle is passed by reference through PaintBand, so a painter can report back the
    // area it used; the caller sees 99 afterwards.
    rect.right = 99;
  };
  EXPECT_TRUE(doc.PaintBandHandled());
  doc.PaintBand(nullptr, nullptr, band, r, zqBandClosed, 6);
  EXPECT_EQ(r.right, 99);

  bool keep = false;
  // With no handler set the flag is left as the caller had it, which is why it is initialised
  // first.
  doc.DoBeforeFormatTable(band, keep);
  EXPECT_FALSE(keep);
  doc.FBeforeFormatTable = [](TZqRTFDataCollectionBase*, TParagraph*, bool& together) {
    together = true;
  };
  doc.DoBeforeFormatTable(band, keep);
  EXPECT_TRUE(keep);
}

TEST_F(WholeDocument, TheDefaultFontLivesInTheDefaultAttributes) {
  TZqFont* font = doc.DefaultFont();
  EXPECT_EQ(font->Name(), u"Arial");
  EXPECT_EQ(font->Size(), 11.0f);
  EXPECT_EQ(font->Color(), clNone);
  TZqCharAttr first;
  // The font is a view on the document's default attributes: its 11.0 points appear as 1100 in the
  // record a new paragraph is loaded with, and its name as a font number.
  props.Attributes()->GetCharAttr(body->FirstPar()->LoadedCharAttr(), first);
  EXPECT_EQ(first.Value(ZqAT_CharFontSize), 1100);
  EXPECT_EQ(props.GetFontName(first.Value(ZqAT_CharFont)), u"Arial");

  // A change of the default attributes reaches an empty cursor paragraph.
  body->SetWorkOnText(true);
  font->SetStyle(ZqStyleBit(afsItalic));
  font->SetColor(clRed);
  TZqCharAttr loaded;
  props.Attributes()->GetCharAttr(body->_FFirstPar()->LoadedCharAttr(), loaded);
  EXPECT_NE(loaded.Value(ZqAT_CharStyleON) & ZqStyleBit(afsItalic), 0);
  EXPECT_EQ(font->Style(), ZqStyleBit(afsItalic));

  // Copied into an interface: unset colours stay unset.
  font->SetColor(clNone);
  font->SetBKColor(clBlue);
  // The interface receives the attributes from the font. The target must report a colour as
  // missing, and not as some default, when the font has clNone.
  TZqStoredCharAttrInterface target(&props);
  font->AssignTo(&target);
  TColor color = 0;
  EXPECT_FALSE(target.GetColor(color));
  EXPECT_FALSE(target.GetBGColor(color));  // the background colour is not in use
  float size = 0;
  EXPECT_TRUE(target.GetFontSize(size));
  EXPECT_EQ(size, 11.0f);

  // A font of its own, then applied to a document.
  TZqFont loose;
  TFont drawing;
  drawing.SetName(u"Courier New");
  drawing.SetSize(9);
  drawing.SetStyle(TFontStyles{fsBold, fsUnderline});
  loose.Assign(&drawing);
  EXPECT_EQ(loose.Name(), u"Courier New");
  EXPECT_EQ(loose.Style(), ZqStyleBit(afsBold) | ZqStyleBit(afsUnderline));
  // A font without a parent has no document to write to, so Apply raises. After SetParent the same
  // call stores its values as the defaults of that document.
  EXPECT_THROW(loose.Apply(), EAssertionFailed);
  TZqRTFDataCollectionBase target2(&props);
  loose.SetParent(&target2);
  loose.Apply();
  EXPECT_EQ(target2.DefaultFont()->Name(), u"Courier New");
  EXPECT_EQ(target2.DefaultFont()->Style(), ZqStyleBit(afsBold) | ZqStyleBit(afsUnderline));
  // Reads the values back into a drawing font, which completes the round trip: size and underline
  // return as they were set on the first one.
  TFont back;
  back.Assign(target2.DefaultFont());
  EXPECT_EQ(back.Size(), 9);
  EXPECT_TRUE(back.Style().Contains(fsUnderline));
}

TEST_F(WholeDocument, FontFavoritesAndTheFontTableOfAWriter) {
  const int32_t times = props.AddFontName(u"Times New Roman");
  const int32_t courier = props.AddFontName(u"Courier New");
  // Makes a cache entry from pairs of code and value and returns its index, which is the number
  // that characters carry.
  auto record = [&](std::initializer_list<std::pair<int32_t, int32_t>> codes) {
    TZqCharAttr ca;
    for (const auto& [code, value] : codes) ca.Set(code, value);
    return static_cast<uint32_t>(props.Attributes()->GetIndex(ca));
  };
  const uint32_t timesText = record({{ZqAT_CharFont, times}, {ZqAT_CharCharset, 0}});
  const uint32_t courierText = record({{ZqAT_CharFont, courier}});
  const uint32_t sizeOnly = record({{ZqAT_CharFontSize, 800}});
  TParagraph* par = body->FirstPar();
  par->Insert(0, u"ttt", timesText);
  par->Append(u"c", courierText);
  par->Append(u"s", sizeOnly);
  TParagraph* symbols = body->AppendNewPar(true);
  symbols->ASet(ZqAT_CharFont, courier);
  symbols->ASet(ZqAT_CharCharset, 2);

  TStringList favorites;
  // The limit of 2 cuts Courier New, which is used by fewer characters than Times New Roman. The
  // limit shortens the returned list, not the counting: the used font list still holds three
  // fonts.
  props.Attributes()->GetFontFavorites(&doc, favorites, 2);
  ASSERT_EQ(favorites.Count(), 2);
  EXPECT_EQ(favorites.Strings(0), u"Arial");  // the default attributes count most
  EXPECT_EQ(favorites.Strings(1), u"Times New Roman");
  EXPECT_EQ(props.Attributes()->UsedFontList().Count(), 3);

  TStringList fonts;
  // The map is indexed by cache entry and needs at least one element more than the cache count. It
  // is made exactly one too short here, and the push_back below brings it to the smallest valid
  // size.
  std::vector<int32_t> map(static_cast<size_t>(props.Attributes()->CacheCount()));
  try {
    props.Attributes()->GetFontCharsetList(&doc, &fonts, map, {});
    ADD_FAILURE() << "the map must hold more entries than the cache";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Wrong parameters for GetFontCharsetList!");
  }
  map.push_back(0);
  props.Attributes()->GetFontCharsetList(&doc, &fonts, map, {});
  // The character set is stored as a number in the object slot of each string, so the slot must
  // not be treated as a pointer.
  auto pair = [&](int32_t index) {
    return std::make_pair(fonts.Strings(index),
                          static_cast<int32_t>(reinterpret_cast<intptr_t>(fonts.Objects(index))));
  };
  ASSERT_GE(fonts.Count(), 4);
  EXPECT_EQ(pair(0), std::make_pair(UnicodeString(u"Arial"), 1));
  EXPECT_EQ(pair(map[timesText]), std::make_pair(UnicodeString(u"Times New Roman"), 0));
  // The record for Courier New names no character set, and its table entry gets 1, as the entry of
  // the default font does.
  EXPECT_EQ(pair(map[courierText]), std::make_pair(UnicodeString(u"Courier New"), 1));
  // A record that sets no font maps to -1, so a caller must check for that before using the map as
  // an index into the table.
  EXPECT_EQ(map[sizeOnly], -1);
  EXPECT_EQ(map[body->FirstPar()->LoadedCharAttr()], 0);
  EXPECT_GE(fonts.IndexOf(u"Courier New"), 0);
  // This pair comes from the attributes of a paragraph without text. No cache entry leads to it,
  // so the table itself has to be searched.
  bool symbolPair = false;
  for (int32_t i = 0; i < fonts.Count(); ++i) {
    symbolPair = symbolPair || pair(i) == std::make_pair(UnicodeString(u"Courier New"), 2);
  }
  EXPECT_TRUE(symbolPair);

  // Without character sets the font name alone decides, so the map entry and a search by name give
  // the same index.
  props.Attributes()->GetFontCharsetList(&doc, &fonts, map, {zqgfignore_Charset});
  EXPECT_EQ(fonts.Strings(map[courierText]), u"Courier New");
  EXPECT_EQ(map[timesText], fonts.IndexOf(u"Times New Roman"));
}

TEST_F(WholeDocument, FontCharsetsGatheredByTheCallerGiveTheSameTable) {
  const int32_t times = props.AddFontName(u"Times New Roman");
  const int32_t courier = props.AddFontName(u"Courier New");
  TZqRTFDataBlock* header = doc.Get(zqIsHeader, zqraOnAllPages, u"");
  Fill(header, {u"h1", u"h2"});
  header->_FFirstPar()->ASet(ZqAT_CharFont, courier);
  header->_FFirstPar()->ASet(ZqAT_CharCharset, 238);
  Fill(body, {u"a", u"b"});
  // More character sets than the table takes for one font, some twice.
  for (int32_t charset = 0; charset < 14; ++charset) {
    TParagraph* par = body->AppendNewPar(true);
    par->ASet(ZqAT_CharFont, times);
    par->ASet(ZqAT_CharCharset, charset % 13);
  }
  // Turns the last paragraph, the one with the repeated character set 0, over to Courier New. That
  // is where the 0 at the front of the Courier New list below comes from; 238 is from the header
  // and 204 from the style.
  body->LastPar()->ASet(ZqAT_CharFont, courier);
  TZqRTFStyleElement* styled = props.ParStyles()->Add(u"Styled", ZqStyleUsedByAll);
  styled->GetTextStyle()->ASet(ZqAT_CharFont, courier);
  styled->GetTextStyle()->ASet(ZqAT_CharCharset, 204);

  // Returns the table and the map together, so one comparison covers both the entries with their
  // order and the numbers leading to them.
  auto table = [&](const TZqGetFontCharsetList& ignore, const TZqFontCharsetUse* gathered) {
    TStringList fonts;
    std::vector<int32_t> map(static_cast<size_t>(props.Attributes()->CacheCount()) + 1);
    props.Attributes()->GetFontCharsetList(&doc, &fonts, map, ignore, gathered);
    std::vector<std::pair<UnicodeString, intptr_t>> entries;
    for (int32_t i = 0; i < fonts.Count(); ++i) {
      entries.emplace_back(fonts.Strings(i), reinterpret_cast<intptr_t>(fonts.Objects(i)));
    }
    return std::make_pair(entries, map);
  };
  // Visits the blocks in list order and their paragraphs in turn, adding the styles last. The
  // order is part of the result, because character sets are kept in the order in which they were
  // first met.
  auto gather = [&](bool styles) {
    TZqFontCharsetUse use(props.FontMaxAnz());
    for (int32_t b = 0; b < doc.Count(); ++b) {
      for (TParagraph* p = doc.GetItem(b)->_FFirstPar(); p != nullptr; p = p->Next()) {
        if (p->ParagraphType() == zqIsSTDPar) use.AddStore(*p);
      }
    }
    if (styles) use.AddStyles(props);
    return use;
  };
  const TZqFontCharsetUse all = gather(true);
  const auto walked = table({}, nullptr);
  EXPECT_EQ(table({}, &all), walked);
  EXPECT_EQ(static_cast<int32_t>(all.Charsets(times).size()), TZqRTFFont::kMaxCharsets);
  // Body (the first block) before the header, paragraphs before styles.
  EXPECT_EQ(all.Charsets(courier), (std::vector<int32_t>{0, 238, 204}));
  bool styleCharset = false;
  for (const auto& [name, charset] : walked.first) {
    styleCharset = styleCharset || (name == u"Courier New" && charset == 204);
  }
  EXPECT_TRUE(styleCharset);
  const TZqFontCharsetUse paragraphsOnly = gather(false);
  // The gathered data must match the ignore options: when styles are ignored, they must not have
  // been gathered either. The last check makes sure that the styles do change the table, so the
  // comparison means something.
  EXPECT_EQ(table({zqgfignore_Styles}, &paragraphsOnly), table({zqgfignore_Styles}, nullptr));
  EXPECT_NE(table({zqgfignore_Styles}, nullptr), walked);
}

TEST_F(WholeDocument, OverwritingParagraphsOfAStyleDropsWhatTheStyleDefines) {
  TZqRTFStyleElement* big = props.ParStyles()->Add(u"Big", ZqStyleUsedByAll);
  big->GetTextStyle()->ASet(ZqAT_SpaceBefore, 200);
  big->GetTextStyle()->ASet(ZqAT_CharFontSize, 2000);
  // The entry holds a size, which the style defines too, and a colour, which it does not.
  // Overwriting must drop the first and keep the second.
  TZqCharAttr ca;
  ca.Set(ZqAT_CharFontSize, 2000);
  ca.Set(ZqAT_CharColor, 4);
  const uint32_t entry = static_cast<uint32_t>(props.Attributes()->GetIndex(ca));
  Fill(body, {u"x", u"y", u"z"});
  TParagraph* styled = body->_FFirstPar();
  for (TParagraph* p : {styled, styled->NextPar()}) {
    p->ASetBaseStyle(big->StyleID());
    p->ASet(ZqAT_SpaceBefore, 50);
    p->SetCharAttr(0, entry);
  }
  TZqRTFDataCollectionBase second(&props);
  second.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar()->ASetBaseStyle(big->StyleID());
  // The 3 are the two paragraphs in doc and the one in the second document, which shares the
  // properties. Paragraphs count by their style, even if they have nothing to drop, like the one
  // in second.
  EXPECT_EQ(big->OverwritePar(true, true), 3);
  EXPECT_FALSE(styled->AHasAttrib(ZqAT_SpaceBefore));
  TZqCharAttr after;
  // The character now has to be read through its new cache number. The old entry is shared by
  // index and still describes size and colour together.
  props.Attributes()->GetCharAttr(styled->GetCharAttr(0), after);
  EXPECT_FALSE(after.Has(ZqAT_CharFontSize));
  EXPECT_EQ(after.Value(ZqAT_CharColor), 4);
  EXPECT_EQ(styled->NextPar()->NextPar()->GetCharAttr(0), 0u);  // another style: untouched
}

TEST_F(WholeDocument, TheStyleOfTheBlockLiesBelowTheStyleChain) {
  TZqRTFStyleElement* blockStyle = props.ParStyles()->Add(u"Box", ZqStyleUsedByAll);
  blockStyle->GetTextStyle()->ASet(ZqAT_CharColor, 6);
  TZqRTFStyleElement* base = props.ParStyles()->Add(u"Base", ZqStyleUsedByAll);
  base->GetTextStyle()->ASet(ZqAT_CharFontSize, 1600);
  TZqRTFDataBlock* box = doc.Append(zqIsOwnerSelected, zqraNamed, u"box");
  box->SetStyleNr(blockStyle->StyleID());
  TParagraph* par = box->FirstPar();
  par->ASetBaseStyle(base->StyleID());
  TZqCharAttr shown;
  // The block's style supplies the colour and the paragraph's own style the size, so both show up
  // in one record.
  EXPECT_TRUE(par->AGetStyleCharAttr(shown, true, true));
  EXPECT_EQ(shown.Value(ZqAT_CharColor), 6);
  EXPECT_EQ(shown.Value(ZqAT_CharFontSize), 1600);
  // With the second argument false the block's style is left out. The colour from the first call
  // is gone as well, so the record is filled anew and not added to.
  EXPECT_FALSE(par->AGetStyleCharAttr(shown, false, true));
  EXPECT_FALSE(shown.Has(ZqAT_CharColor));
}

}  // namespace

namespace {

using container_test::Document;

// Provides one paragraph in which objects are placed, and styles for them to refer to by name.
class CharAttrStack : public Document {
protected:
  TParagraph* par = doc.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();

  // An opening object and its partner are made with the same type and tag, which is how the tests
  // pair them.
  TZqTextObj* Object(TZqTextObjType type, bool closing, intptr_t tag,
                     const UnicodeString& styleName = u"") {
    TZqTextObj* obj = par->AppendNewObject(type, true, closing, 0);
    obj->SetTag(tag);
    obj->SetStyleName(styleName);
    return obj;
  }
  TZqTextStyle* Style(const UnicodeString& name, int32_t code, int32_t value) {
    TZqTextStyle* style = props.ParStyles()->AddStyle(name, ZqStyleUsedByAll);
    style->ASet(code, value);
    return style;
  }
};

TEST_F(CharAttrStack, OpeningObjectsApplyTheirStylesAndTheirPartnersRestore) {
  Style(u"Link", ZqAT_CharColor, 5);
  Style(u"Listing", ZqAT_CharFontSize, 900);
  TZqCharAttrStack stack(&doc);
  // These attributes lie below the styles of the objects. They must be back unchanged once the
  // last partner has closed.
  stack.ca.Set(ZqAT_CharFontSize, 1100);  // the base record
  EXPECT_FALSE(stack.Handle(nullptr));

  TZqTextObj* link = Object(zqobjHyperlink, false, 1, u"Link");
  EXPECT_TRUE(stack.Handle(link));
  EXPECT_EQ(stack.ca.Value(ZqAT_CharColor), 5);
  // A span whose style is missing is still saved for its partner.
  EXPECT_FALSE(stack.Handle(Object(zqobjSPANStyle, false, 2, u"Missing")));
  EXPECT_EQ(stack.Count(), 2);
  // The span with tag 2 is still open on top, so the closing hyperlink with tag 1 is ignored and
  // nothing is removed. After the span is closed, an object with the same type and tag succeeds.
  EXPECT_FALSE(stack.Handle(Object(zqobjHyperlink, true, 1)));  // not on top
  EXPECT_EQ(stack.Count(), 2);
  EXPECT_TRUE(stack.Handle(Object(zqobjSPANStyle, true, 2)));
  EXPECT_TRUE(stack.Handle(Object(zqobjHyperlink, true, 1)));
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_FALSE(stack.ca.Has(ZqAT_CharColor));
  EXPECT_EQ(stack.ca.Value(ZqAT_CharFontSize), 1100);

  // Code objects take the style of their name only when the document asks.
  TZqTextObj* code = Object(zqobjCode, false, 3);
  // The style is looked up by the object's name here, not by its style name. With the option off
  // the object is not even saved, so the count stays 0.
  code->SetName(u"Listing");
  EXPECT_FALSE(stack.Handle(code));
  EXPECT_EQ(stack.Count(), 0);
  doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqfCodeObjectCheckParStyles);
  EXPECT_TRUE(stack.Handle(code));
  EXPECT_EQ(stack.ca.Value(ZqAT_CharFontSize), 900);

  // An own style applies after the named one.
  TZqTextObj* own = Object(zqobjSPANStyle, false, 4, u"Link");
  own->MakeStyle(true);
  own->Style()->ASet(ZqAT_CharColor, 8);
  EXPECT_TRUE(stack.Handle(own));
  EXPECT_EQ(stack.ca.Value(ZqAT_CharColor), 8);
  EXPECT_TRUE(stack.Used());

  // The arrays grow in steps and keep their room when cleared.
  for (int i = 0; i < 25; ++i) stack.Push();
  EXPECT_EQ(stack.Capacity(), 30);
  stack.Clear();
  EXPECT_FALSE(stack.Used());
  // Popping an empty stack is harmless and reports false. Clear has also emptied the current
  // record, so its mask is 0.
  EXPECT_FALSE(stack.Pop());
  EXPECT_EQ(stack.Capacity(), 30);
  EXPECT_EQ(stack.ca.Mask(), 0);
}

TEST_F(CharAttrStack, AParagraphFillsTheStackWithWhatAppliesBeforeAPosition) {
  doc.ANSITextAttr()->SetFontName(u"Courier New");
  TZqTextStyle* big = Style(u"Big", ZqAT_CharFontSize, 1600);
  (void)big;
  par->SetABaseStyleName(u"Big");
  par->Append(u"ab", 0);
  TZqTextObj* span = Object(zqobjSPANStyle, false, 9);
  span->MakeStyle(true);
  span->Style()->ASet(ZqAT_CharColor, 2);
  par->Append(u"cd", 0);
  TZqCharAttrStack stack(&doc);
  // The text is "ab", the span object, then "cd". Position 1 lies before the span, so the
  // paragraph's style and the font of the ANSI text attributes apply, but not the span's colour.
  par->AGetBaseAndSpan(stack, 1);
  EXPECT_TRUE(stack.Used());
  EXPECT_EQ(stack.ca.Value(ZqAT_CharFontSize), 1600);
  EXPECT_EQ(props.GetFontName(stack.ca.Value(ZqAT_CharFont)), u"Courier New");
  EXPECT_FALSE(stack.ca.Has(ZqAT_CharColor));
  par->AGetBaseAndSpan(stack, par->CharCount);
  EXPECT_EQ(stack.ca.Value(ZqAT_CharColor), 2);
  // The span is never closed and stays on the stack at the end. The count is 1 because the call
  // fills the stack from scratch.
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_FALSE(par->prop.Contains(paprIgnoreSPANStyles));

  // Without spans the paragraph is not walked again.
  TParagraph* plain = par->AppendNewPar(true);
  plain->AppendNewObject(zqobjBookmark, 0);
  // Walking this paragraph finds a bookmark but no span, and the flag records that for later
  // calls. The earlier paragraph did not get the flag, as it has a span.
  plain->AGetBaseAndSpan(stack, plain->CharCount);
  EXPECT_TRUE(plain->prop.Contains(paprIgnoreSPANStyles));
  // With this option the same call that gave colour 2 before now leaves the span out, although the
  // paragraph is unchanged.
  doc.SetFormatOptions(doc.FormatOptions() | zqDontUseSPANStyles);
  par->AGetBaseAndSpan(stack, par->CharCount);
  EXPECT_FALSE(stack.ca.Has(ZqAT_CharColor));
}

}  // namespace
