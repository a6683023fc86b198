// The language control: the language code, entries by path, loading and
// saving forms, switching languages with the built-in data, the string
// localizer and the choice of a language from the system's locale.
#include <gtest/gtest.h>

#include <QLabel>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqUtil.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "tests/controls/controls_test_support.h"

namespace language_control_test {

using namespace controls_test;

// The tab dialog's form as far as the language data reaches it.
class TTabsForm : public TZqShadedForm {
public:
  // The object names are the keys of the lookup: "ZqTabDialog" and "AlignmentGroup" are matched
  // against elements of the language data, so renaming either one here leaves its texts
  // untranslated. Both captions start as "built-in", which no language uses, so a text that was
  // not replaced shows up at once.
  explicit TTabsForm(TComponent* AOwner) : TZqShadedForm(AOwner) {
    SetName(u"ZqTabDialog");
    SetCaption(u"built-in");
    Group = new TZqRadioGroup(Widget());
    Group->setObjectName(QStringLiteral("AlignmentGroup"));
    Group->setTitle(QStringLiteral("built-in"));
    for (int i = 0; i < 5; ++i) Group->AddItem(u"item");
  }
  TZqRadioGroup* Group;
};

class LanguageControl : public ::testing::Test {
protected:
  // The service in ZqLangInterface is built on a control that is local to a test body, so it must
  // not stay in place for the next test. The locale override is global as well.
  void TearDown() override {
    ZqLangInterface.reset();
    ZqSetSystemLocaleForTest("");
  }
  // The irregular entries are deliberate. CS is once "x" and twice "zwei" to stand for a character
  // set that is no number, Title has a hint without a caption, and AlignmentGroup gives I0 and I4,
  // an empty I2 and no I1 or I3. The tests below depend on these gaps.
  static constexpr const char* kData =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<loc>\n"
      " <DE>\n"
      "  <!-- Actions -->\n"
      "  <ZqAction><zqaBold C=\"Fett\" H=\"Fett hint\" CS=\"238\"/>"
      "<zqaItalic C=\"Kursiv\" CS=\"x\"/></ZqAction>\n"
      "  <ZqString><meTextNotFound>Text wurde nicht gefunden!</meTextNotFound>"
      "<meTkLeft CS=\"2\">Links</meTkLeft><meTkRight CS=\"zwei\">Rechts</meTkRight>"
      "<HFK><zqIsHeader>Kopfzeile</zqIsHeader></HFK>"
      "<HFR><zqraOnFirstPage>nur erste Seite</zqraOnFirstPage></HFR></ZqString>\n"
      "  <ZqTDlg>\n"
      "   <ZqSampleDialog C=\"Beispiel\" H=\"Beispielhinweis\" CS=\"zwei\">\n"
      "    <WidthLabel C=\"Breite\"/>\n"
      "    <Title H=\"nur Hinweis\"/>\n"
      "    <AlignmentGroup C=\"Ausrichtung\" I0=\"&amp;Links\" I2=\"\" I4=\"&amp;Leiste\"/>\n"
      "    <OKButton C=\"Übernehmen\" H=\"Werte übernehmen\"/>\n"
      "   </ZqSampleDialog>\n"
      "  </ZqTDlg>\n"
      " </DE>\n"
      "</loc>\n";
};

TEST_F(LanguageControl, TheLanguageCodeLosesItsAmpersandAndKeepsItsCase) {
  TZqLanguageControl language;
  language.SetXMLData(kData);
  language.SetGlobalLanguage(u"&DE");
  EXPECT_EQ(language.GlobalLanguage(), u"DE");
  // The code is kept as "de" although the data's element is DE, so the lookup that follows
  // succeeds only because names are compared without regard to case.
  language.SetGlobalLanguage(u"de");
  EXPECT_EQ(language.GlobalLanguage(), u"de");
  UnicodeString text;
  int32_t charset = 0;
  EXPECT_TRUE(language.LoadString(u"ZqString/meTextNotFound", text, charset));
  EXPECT_EQ(text, u"Text wurde nicht gefunden!");
  EXPECT_EQ(language.XMLParent(), u"loc");
  EXPECT_FALSE(language.AutoLoadStrings());
}

// The name ZqLocalizeLanguage is answered from the language code itself and needs no element. The
// character set starts at 7 so that the expected 1 proves the call wrote it.
TEST_F(LanguageControl, TheLanguageItselfAnswersWithoutData) {
  TZqLanguageControl language;
  language.SetGlobalLanguage(u"FR");
  UnicodeString text;
  int32_t charset = 7;
  EXPECT_TRUE(language.LoadString(u"ZqLocalizeLanguage", text, charset));
  EXPECT_EQ(text, u"FR");
  EXPECT_EQ(charset, 1);
}

TEST_F(LanguageControl, LoadStringAndItsCharset) {
  TZqLanguageControl language;
  language.SetXMLData(kData);
  language.SetGlobalLanguage(u"DE");
  struct Case {
    const char16_t* name;
    bool found;
    const char16_t* text;
    int32_t charset;  // starts at 5
  };
  // Four rules for the character set, seen from the starting value 5: no CS attribute leaves 5,
  // CS="2" gives 2, CS="zwei" gives 0, and an entry that is not found leaves 5 with an empty text.
  // The fourth row also mixes the case of its path and goes down into the nested group HFK.
  const Case cases[] = {
      {u"ZqString/meTextNotFound", true, u"Text wurde nicht gefunden!", 5},
      {u"ZqString/meTkLeft", true, u"Links", 2},
      {u"ZqString/meTkRight", true, u"Rechts", 0},
      {u"zqstring/HFK/ZQISHEADER", true, u"Kopfzeile", 5},
      {u"ZqString/meReady", false, u"", 5},
      {u"NoGroup/meReady", false, u"", 5},
  };
  for (const Case& c : cases) {
    // Both are declared inside the loop so that no case can pass on a value left by the one before
    // it.
    UnicodeString text;
    int32_t charset = 5;
    EXPECT_EQ(language.LoadString(c.name, text, charset), c.found);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(charset, c.charset);
  }
  // Without a language nothing is found.
  language.SetGlobalLanguage(u"");
  UnicodeString text;
  int32_t charset = 0;
  EXPECT_FALSE(language.LoadString(u"ZqString/meTextNotFound", text, charset));
  // Spelling out DE in the name does not replace the missing language. If an empty code were
  // simply dropped from the path, this name would lead to an existing entry.
  EXPECT_FALSE(language.LoadString(u"DE/ZqString/meTextNotFound", text, charset));
}

TEST_F(LanguageControl, LoadStringsGivesTheAttributesButTheCharset) {
  TZqLanguageControl language;
  language.SetXMLData(kData);
  language.SetGlobalLanguage(u"DE");
  TStringList entries;
  // This entry has to be gone after the load: the count of 2 below shows that a successful
  // LoadStrings replaces the list instead of adding to it.
  entries.Add(u"old");
  int32_t charset = 0;
  ASSERT_TRUE(language.LoadStrings(u"ZqAction/zqaBold", entries, charset));
  ASSERT_EQ(entries.Count(), 2);
  EXPECT_EQ(entries.Strings(0), u"C=Fett");
  EXPECT_EQ(entries.Strings(1), u"H=Fett hint");
  EXPECT_EQ(charset, 238);
  // CS="x" must overwrite the 238 of the previous call with 0, so a character set that cannot be
  // read is not the same as one that is absent.
  ASSERT_TRUE(language.LoadStrings(u"ZqAction/zqaItalic", entries, charset));
  EXPECT_EQ(entries.Count(), 1);
  EXPECT_EQ(charset, 0);
  EXPECT_FALSE(language.LoadStrings(u"ZqAction/zqaSave", entries, charset));
  // The failed lookup leaves the list as it was: the one entry is still that of zqaItalic.
  EXPECT_EQ(entries.Count(), 1);
}

TEST_F(LanguageControl, LoadFormSetsCaptionsHintsAndItems) {
  TZqLanguageControl language;
  language.SetXMLData(kData);
  language.SetGlobalLanguage(u"DE");
  TSampleForm form(nullptr);
  // An unusual value set in advance, so that the check further down can tell "left alone" from
  // "set to 0". LoadString turns the same "zwei" into 0, but a form keeps its font's character
  // set.
  form.SetFontCharset(3);
  int before = 0, after = 0;
  // The handler receives the form and the element that was found before the texts are applied. Its
  // last parameter, unused here, lets it call off the work, as the next test shows.
  language.BeforeLoadForm = [&](TZqLanguageControl*, TWinControl* f, TZqXMLOneLevel* e, bool&) {
    EXPECT_EQ(f, &form);
    EXPECT_NE(e, nullptr);
    ++before;
  };
  language.AfterLoadForm = [&](TZqLanguageControl*, TWinControl*, TZqXMLOneLevel*) { ++after; };
  language.LoadForm(u"ZqTDlg/ZqSampleDialog", &form, true, false, false);

  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(form.Caption(), u"Beispiel");
  EXPECT_EQ(form.Hint(), u"Beispielhinweis");
  // "zwei" is no character set: the font keeps its own.
  EXPECT_EQ(form.FontCharset(), 3);
  // A label that ends with a colon keeps it.
  EXPECT_EQ(form.WidthLabel->text().toStdString(), "Breite:");
  // The width label's entry has no hint: its hint is emptied.
  EXPECT_TRUE(form.WidthLabel->toolTip().isEmpty());
  // A hint alone empties the caption.
  EXPECT_TRUE(form.Title->text().isEmpty());
  EXPECT_EQ(form.Title->toolTip().toStdString(), "nur Hinweis");
  EXPECT_EQ(form.Group->title().toStdString(), "Ausrichtung");
  // Items are replaced one by one by index: I0 and I4 have texts and are taken over, while the
  // absent I1 and the empty I2 both leave the form's own "&Right" and "&Center".
  EXPECT_EQ(form.Group->Item(0), u"&Links");
  EXPECT_EQ(form.Group->Item(1), u"&Right");
  EXPECT_EQ(form.Group->Item(2), u"&Center");
  EXPECT_EQ(form.Group->Item(4), u"&Leiste");
  EXPECT_EQ(form.OkButton->text(), QString::fromUtf8("Übernehmen"));
  // Edit fields have no caption: their value stays.
  EXPECT_EQ(form.Edit->text().toStdString(), "0");
}

TEST_F(LanguageControl, LoadFormHandlersMaySkipTheWork) {
  TZqLanguageControl language;
  language.SetXMLData(kData);
  language.SetGlobalLanguage(u"DE");
  {
    TSampleForm form(nullptr);
    int after = 0;
    // Setting the flag stops the texts from being applied, so the caption stays "Sample", but the
    // after handler is still called once.
    language.BeforeLoadForm = [](TZqLanguageControl*, TWinControl*, TZqXMLOneLevel*,
                                 bool& ignore) { ignore = true; };
    language.AfterLoadForm = [&](TZqLanguageControl*, TWinControl*, TZqXMLOneLevel*) { ++after; };
    language.LoadForm(u"ZqTDlg/ZqSampleDialog", &form, true, true, true);
    EXPECT_EQ(form.Caption(), u"Sample");
    EXPECT_EQ(after, 1);
  }
  {
    // The after handler of the previous block refers to that block's local counter, so it has to
    // be removed before the next LoadForm would call it.
    language.BeforeLoadForm = nullptr;
    language.AfterLoadForm = nullptr;
    TSampleForm form(nullptr);
    std::vector<std::string> asked;
    // This handler is asked for each control that has an entry and gets the entry's attributes as
    // lines such as "C=Breite". Setting done tells LoadForm that the control is finished, so the
    // label keeps "Width:" while the group, for which done stays false, is still translated.
    language.ZqLocalLOadObjectStrings = [&](QObject* control, TStrings& entries, bool& done,
                                            bool&) {
      asked.push_back(control->objectName().toStdString());
      if (control->objectName() == QStringLiteral("WidthLabel")) {
        EXPECT_EQ(entries.Strings(0), u"C=Breite");
        done = true;
      }
    };
    language.LoadForm(u"ZqTDlg/ZqSampleDialog", &form, true, true, true);
    // The list also fixes the order, which is that of the entries in the data. The edit field is
    // not asked about because it has no entry.
    EXPECT_EQ(asked, (std::vector<std::string>{"WidthLabel", "Title", "AlignmentGroup", "OKButton"}));
    EXPECT_EQ(form.WidthLabel->text().toStdString(), "Width:");
    EXPECT_EQ(form.Group->title().toStdString(), "Ausrichtung");
  }
  {
    // A missing entry still tells the after handler, with no element.
    TSampleForm form(nullptr);
    // A pointer that is not null and is never dereferenced. Starting from null, the check could
    // not tell a handler that was given null from one that was not called.
    TZqXMLOneLevel* seen = reinterpret_cast<TZqXMLOneLevel*>(1);
    language.AfterLoadForm = [&](TZqLanguageControl*, TWinControl*, TZqXMLOneLevel* e) { seen = e; };
    language.LoadForm(u"ZqTDlg/ZqMissing", &form, true, true, true);
    // The lambda holds a reference to the local variable seen, so it is taken out before the block
    // ends.
    language.AfterLoadForm = nullptr;
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(form.Caption(), u"Sample");
  }
}

TEST_F(LanguageControl, SaveFormWritesWhatLoadFormReadsBack) {
  TZqLanguageControl language;
  // No data is loaded and XX has no element yet, so saving has to create the whole path from loc
  // down to the dialog.
  language.SetGlobalLanguage(u"XX");
  TSampleForm source(nullptr);
  source.SetHint(u"Hinweis");
  source.SetFontCharset(238);
  source.Title->setToolTip(QStringLiteral("Titelhinweis"));
  source.Group->SetItem(3, u"&Komma");
  // SaveLocStrings is given no control: it reaches the language through this global service, which
  // therefore must be in place before the call.
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  source.SaveLocStrings();

  // Find takes the full path with the root and the language, whereas the names passed to
  // LoadString and LoadForm start below the language.
  TZqXMLOneLevel* element = language.Find("/loc/XX/ZqTDlg/ZqSampleDialog");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetParamValue("C"), "Sample");
  EXPECT_EQ(element->GetParamValue("CS"), "238");
  TZqXMLOneLevel* group = element->Find("AlignmentGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetParamValue("I3"), "&Komma");
  // The value edit has no caption to write.
  TZqXMLOneLevel* edit = element->Find("WidthEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->HasParam("C"));

  // Through text and back into a form with other texts.
  const AnsiString xml = language.AsString();
  // A second control that knows nothing but the text, so whatever it finds has been through
  // writing and parsing, including the ampersand in "&Komma".
  TZqLanguageControl reread;
  reread.SetXMLData(xml);
  reread.SetGlobalLanguage(u"XX");
  TSampleForm target(nullptr);
  // The target is given different texts first. Otherwise a load that did nothing would pass,
  // because both forms are built with the same captions.
  target.SetCaption(u"other");
  target.Title->setText(QStringLiteral("other"));
  target.Group->SetItem(3, u"other");
  reread.LoadForm(u"ZqTDlg/ZqSampleDialog", &target, true, true, true);
  EXPECT_EQ(target.Caption(), u"Sample");
  EXPECT_EQ(target.Hint(), u"Hinweis");
  EXPECT_EQ(target.FontCharset(), 238);
  EXPECT_EQ(target.Title->text().toStdString(), "Title");
  EXPECT_EQ(target.Title->toolTip().toStdString(), "Titelhinweis");
  EXPECT_EQ(target.Group->Item(3), u"&Komma");
  // The colon survives the round trip exactly once; it is neither lost nor doubled.
  EXPECT_EQ(target.WidthLabel->text().toStdString(), "Width:");
}

TEST_F(LanguageControl, StringsSavedAreFoundAgain) {
  TZqLanguageControl language;
  language.SetGlobalLanguage(u"ES");
  // Character set 1 is not given back: the load below leaves the variable at its starting 0,
  // whereas a stored CS would have set it. The 4 of the next entry is stored and returned.
  language.SaveString(u"ZqString/meReady", u"Listo ñ", 1);
  language.SaveString(u"ZqString/meTkLeft", u"Izquierda", 4);
  TStringList lines;
  lines.Add(u"C=Negrita");
  lines.Add(u"H=Negrita");
  language.SaveStrings(u"ZqAction/zqaBold", lines, 0);
  UnicodeString text;
  int32_t charset = 0;
  EXPECT_TRUE(language.LoadString(u"ZqString/meReady", text, charset));
  EXPECT_EQ(text, u"Listo ñ");
  EXPECT_EQ(charset, 0);
  EXPECT_TRUE(language.LoadString(u"ZqString/meTkLeft", text, charset));
  EXPECT_EQ(charset, 4);
  TStringList back;
  EXPECT_TRUE(language.LoadStrings(u"ZqAction/zqaBold", back, charset));
  EXPECT_EQ(back.Strings(0), u"C=Negrita");
  EXPECT_EQ(back.Count(), 2);
}

TEST_F(LanguageControl, OneControlIsActive) {
  // Held by pointer so that the test can destroy this control while it is the active one.
  auto first = std::make_unique<TZqLanguageControl>();
  TZqLanguageControl second;
  first->SetActive(true);
  EXPECT_EQ(ZqActiveLanguageControl(), first.get());
  // Switching off a control that is not the active one must not clear the active one.
  second.SetActive(false);
  EXPECT_EQ(ZqActiveLanguageControl(), first.get());
  // Activating a control takes the role away from the previous holder, whose own Active() turns
  // false with it.
  second.SetActive(true);
  EXPECT_FALSE(first->Active());
  first->SetActive(true);
  // Destroying the active control clears the global pointer, so ZqActiveLanguageControl() gives
  // null and not a dead object.
  first.reset();
  EXPECT_EQ(ZqActiveLanguageControl(), nullptr);
}

TEST_F(LanguageControl, SwitchingLanguagesChangesNewFormsMessagesNamesAndTheUnit) {
  TSavedTexts saved;
  TZqLanguageControl language;
  language.LoadBuiltInData();
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  // The flag is global and decides whether new forms are translated. It is switched off again at
  // the end so that forms created by later tests keep their own texts.
  ZqLocalizeDialogsOnCreate = true;

  struct Case {
    const char16_t* code;
    const char* formCaption;
    const char* groupTitle;
    const char* item0;
    const char* hint;
    const char16_t* notFound;
    const char16_t* firstPage;
    const char16_t* header;
    uint8_t unit;
  };
  // EN comes first and last: the second time shows that nothing of the Spanish texts, names or
  // unit is left behind. The spaces around the group titles belong to the texts, and "&DE" is the
  // spelling with the ampersand that SetGlobalLanguage removes.
  const Case cases[] = {
      {u"EN", "Tabs", " Alignment ", "&Left", "How text lines up at the tab stop",
       u"Text not found", u"first page only", u"Header", ZqUnitInch},
      {u"&DE", "Tabulatoren", " Ausrichtung ", "&Links", "Wie der Text am Tabstopp ausgerichtet wird",
       u"Text wurde nicht gefunden!", u"nur erste Seite", u"Kopfzeile", ZqUnitCm},
      {u"FR", "Tabulations", " Alignement ", "À &gauche", "Alignement du texte sur la tabulation",
       u"Texte introuvable", u"première page seulement", u"En-tête", ZqUnitCm},
      {u"ES", "Tabulaciones", " Alineación ", "&Izquierda", "Cómo se alinea el texto en la tabulación",
       u"Texto no encontrado", u"solo la primera página", u"Encabezado", ZqUnitInch},
      {u"EN", "Tabs", " Alignment ", "&Left", "How text lines up at the tab stop",
       u"Text not found", u"first page only", u"Header", ZqUnitInch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.code));
    language.SetGlobalLanguage(c.code);
    // Setting the language alone does not refresh the program-wide message texts, range and kind
    // names and the default unit; this call does, so it has to follow SetGlobalLanguage.
    ZqLocalizeAllStrings();
    // The constructor of TTabsForm sets "built-in", yet the data's texts are expected, so the
    // translation has to run after the constructor has finished and the group exists.
    auto form = TZqLocalizeForm::Create<TTabsForm>(nullptr);
    EXPECT_EQ(Utf8Encode(form->Caption()), c.formCaption);
    EXPECT_EQ(form->Group->title().toStdString(), c.groupTitle);
    EXPECT_EQ(form->Group->Item(0), Utf8Decode(c.item0));
    EXPECT_EQ(form->Group->toolTip().toStdString(), c.hint);
    EXPECT_EQ(form->FontCharset(), 1);
    EXPECT_EQ(GetVCLString(meTextNotFound), c.notFound);
    EXPECT_EQ(GetPageRangeName(zqraOnFirstPage), c.firstPage);
    EXPECT_EQ(GetBlockKindName(zqIsHeader), c.header);
    // The unit is not looked up by language code. It follows from the text
    // meDefaultUnit_INCH_or_CM, which is "INCH" for EN and ES and "CM" for DE and FR.
    EXPECT_EQ(ZqDefaultMeasureUnit, c.unit);
    UnicodeString caption;
    int32_t charset = 0;
    EXPECT_TRUE(language.LoadString(u"ZqAction/zqaBold", caption, charset));
  }
  ZqLocalizeDialogsOnCreate = false;
}

TEST_F(LanguageControl, TheDefaultUnitFollowsInchOrCmOnly) {
  TSavedTexts saved;
  struct Case {
    const char16_t* text;
    uint8_t before;
    uint8_t after;
  };
  // "cm" and "Inch" are recognised whatever their case. "mm" is neither, and it appears with both
  // starting units to show that the unit is left as it was and not reset to a default.
  const Case cases[] = {
      {u"cm", ZqUnitInch, ZqUnitCm},
      {u"Inch", ZqUnitCm, ZqUnitInch},
      {u"mm", ZqUnitInch, ZqUnitInch},
      {u"mm", ZqUnitCm, ZqUnitCm},
  };
  for (const Case& c : cases) {
    SetVCLString(meDefaultUnit_INCH_or_CM, c.text);
    ZqDefaultMeasureUnit = c.before;
    ZqLocalizeAllStrings();  // also without a service
    EXPECT_EQ(ZqDefaultMeasureUnit, c.after);
  }
}

TEST_F(LanguageControl, TheBuiltInDataHasEveryEntryInEveryLanguage) {
  TZqLanguageControl language;
  language.LoadBuiltInData();
  for (const char* code : {"EN", "DE", "FR", "ES"}) {
    SCOPED_TRACE(code);
    const std::string base = std::string("/loc/") + code;
    TZqXMLOneLevel* actions = language.Find(base + "/ZqAction");
    ASSERT_NE(actions, nullptr);
    int actionCount = 0;
    for (int i = 0; i < actions->Count(); ++i) {
      TZqXMLOneLevel* a = actions->GetSubElement(i);
      // The sub-elements include text nodes, such as the white space between entries, which must
      // not be counted as actions.
      if (a->IsText()) continue;
      ++actionCount;
      EXPECT_TRUE(a->HasParam("C") && a->HasParam("H")) << a->Name();
    }
    // A fixed number, checked for each language, so an action missing from one language fails
    // there. It has to be changed whenever an action is added to or removed from the data.
    EXPECT_EQ(actionCount, 155);
    // Four texts are not the language's but the program's: the decimal
    // separator, the custom format's filter entry (which the DOCX reader
    // announces), the web-archive filter and the empty undo caption.
    for (int i = 0; i < ZqVCLStringCount; ++i) {
      const std::string name = ZqVCLStringName(static_cast<TZqVCLString>(i));
      const bool programs = name == "meDecimalSeperator" || name == "meFilterCustom" ||
                            name == "meFilterMime" || name == "meutNone";
      // The comparison works in both directions: a missing text fails, and so does an entry for
      // one of the four texts that belong to the program.
      EXPECT_EQ(language.Find(base + "/ZqString/" + name) != nullptr, !programs) << name;
    }
    for (int i = 0; i < ZqPagePropertyKindCount; ++i) {
      const char* name = ZqPagePropertyKindIdent(static_cast<TZqPagePropertyKind>(i));
      EXPECT_NE(language.Find(base + "/ZqString/HFK/" + name), nullptr) << name;
    }
    for (int i = 0; i < ZqPagePropertyRangeCount; ++i) {
      const char* name = ZqPagePropertyRangeIdent(static_cast<TZqPagePropertyRange>(i));
      EXPECT_NE(language.Find(base + "/ZqString/HFR/" + name), nullptr) << name;
    }
    for (const char* dialog :
         {"ZqStyleDefinition", "ZqOneStyleDefinition", "ZqPreviewForm", "ZqPageProp",
          "ZqParagraphProp", "ZqParagraphBord", "ZqParagraphBord2", "ZqTabDialog",
          "ZqSymbolDialog", "ZqTableDialog", "ZqBulletDialog", "ZqBulletStyleDialog",
          "ZqReportBandsDialogForm", "ZqManageHeaderFooter", "ZqFindReplace"}) {
      TZqXMLOneLevel* entry = language.Find(base + "/ZqTDlg/" + dialog);
      ASSERT_NE(entry, nullptr) << dialog;
      // The switching test relies on this value when it expects the form's font to have character
      // set 1.
      EXPECT_EQ(entry->GetParamValue("CS"), "1");
      EXPECT_FALSE(entry->GetParamValue("C").empty());
    }
  }
  // The texts the examples name.
  language.SetGlobalLanguage(u"DE");
  UnicodeString text;
  int32_t charset = 0;
  TStringList bold;
  ASSERT_TRUE(language.LoadStrings(u"ZqAction/zqaBold", bold, charset));
  EXPECT_EQ(bold.Strings(0), u"C=Fett");
  // The first element is spelled out as a pair so that the list has a type; the remaining braces
  // are converted to it.
  for (auto [code, unit] : {std::pair{u"EN", u"INCH"}, {u"DE", u"CM"}, {u"FR", u"CM"}, {u"ES", u"INCH"}}) {
    language.SetGlobalLanguage(code);
    ASSERT_TRUE(language.LoadString(u"ZqString/meDefaultUnit_INCH_or_CM", text, charset));
    EXPECT_EQ(text, unit);
  }
}

TEST(LanguageData, XmllintAcceptsTheBuiltInData) {
  struct stat info {};
  // Without the tool the test fails instead of being skipped, so the data cannot go unchecked
  // unnoticed.
  ASSERT_EQ(stat(ZQ_XMLLINT, &info), 0) << "xmllint is needed: " << ZQ_XMLLINT;
  ASSERT_TRUE(access(ZQ_XMLLINT, X_OK) == 0) << ZQ_XMLLINT;
  const std::string command = std::string(ZQ_XMLLINT) + " --noout '" + ZQ_LANGUAGE_DATA + "' 2>&1";
  // The result is a wait status and not the exit code: -1 means that no process could be started,
  // and WEXITSTATUS has a meaning only once WIFEXITED holds.
  const int status = std::system(command.c_str());
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The program carries exactly that file.
  std::ifstream file(ZQ_LANGUAGE_DATA, std::ios::binary);
  // The extra parentheses around the first iterator are needed; without them the line would
  // declare a function. Together with the binary mode this gives the file's bytes unchanged for
  // the comparison.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string(ZqBuiltInLanguageData()));
}

TEST_F(LanguageControl, AutoLocalizeChoosesByTheSystemsLanguage) {
  TZqLanguageControl language;
  language.LoadBuiltInData();
  struct Case {
    const char* locale;
    const char16_t* start;
    const char16_t* chosen;
  };
  // There are three outcomes. German, French, Spanish and English systems get their language
  // whatever the country, ja_JP and C get English, and nl_NL and it_IT keep the language that was
  // set. In the first two groups the start differs from the expected result, so doing nothing
  // cannot pass.
  const Case cases[] = {
      {"de_DE.UTF-8", u"EN", u"DE"}, {"de_AT", u"EN", u"DE"},   {"fr_CA", u"EN", u"FR"},
      {"es_MX", u"DE", u"ES"},       {"en_GB", u"DE", u"EN"},   {"ja_JP", u"DE", u"EN"},
      {"C", u"FR", u"EN"},           {"nl_NL", u"DE", u"DE"},   {"it_IT", u"ES", u"ES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ZqSetSystemLocaleForTest(c.locale);
    language.SetGlobalLanguage(c.start);
    language.ZqAutoLocalize();
    EXPECT_EQ(language.GlobalLanguage(), c.chosen);
  }

  // A German system whose data has no German keeps the language.
  TZqLanguageControl french;
  // EN is present on purpose: when the system's language has no element, the control stays with FR
  // and does not fall back to English.
  french.SetXMLData("<loc><EN/><FR/></loc>");
  french.SetGlobalLanguage(u"FR");
  ZqSetSystemLocaleForTest("de_CH");
  french.ZqAutoLocalize();
  EXPECT_EQ(french.GlobalLanguage(), u"FR");
}

TEST(SystemLanguage, NamesOfIdentifiersAndLocales) {
  struct Case {
    uint16_t id;
    const char16_t* name;
  };
  // The low ten bits of an identifier are the language and the upper six the variant. 0x040A and
  // 0x0C0A share the language 0x0A and differ in the variant, 1 and 3, so the name depends on the
  // whole value. An unknown identifier such as 0x1234 gives an empty name.
  const Case cases[] = {
      {0x0000, u"Language Neutral"},      {0x0400, u"Process Default Language"},
      {0x0407, u"German (Standard)"},     {0x0409, u"English (United States)"},
      {0x040A, u"Spanish (Traditional Sort)"}, {0x0C0A, u"Spanish (Modern Sort)"},
      {0x081A, u"Serbian"},               {0x0C1A, u"Serbian"},
      {0x3801, u"Arabic (U.A.E.)"},       {0x500A, u"Spanish (Puerto Rico)"},
      {0x0812, u"Korean (JoHab)"},        {0x1234, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ZqLanguageNameOfId(c.id), c.name) << c.id;

  struct Locale {
    const char* locale;
    const char16_t* name;
  };
  // The encoding after the dot and the part after "@" do not matter, and "-" separates as well as
  // "_". A language alone or with an unknown country, like fr_XX, gets its standard variant, while
  // a language that is not listed, like ga_IE, gives an empty name.
  const Locale locales[] = {
      {"de_DE.UTF-8", u"German (Standard)"}, {"de-AT", u"German (Austrian)"},
      {"de", u"German (Standard)"},          {"pt_BR", u"Portuguese (Brazilian)"},
      {"pt", u"Portuguese (Standard)"},      {"es_ES", u"Spanish (Modern Sort)"},
      {"en_US@euro", u"English (United States)"}, {"fr_XX", u"French (Standard)"},
      {"C", u"Language Neutral"},            {"POSIX", u"Language Neutral"},
      {"ga_IE", u""},
  };
  for (const Locale& l : locales) {
    ZqSetSystemLocaleForTest(l.locale);
    EXPECT_EQ(ZqGetSystemLanguageName(), l.name) << l.locale;
  }
  // This test does not use the fixture, so no TearDown resets the locale for it.
  ZqSetSystemLocaleForTest("");
}

}  // namespace language_control_test
