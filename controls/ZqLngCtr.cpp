/*
 * Keeps translated texts in an XML tree and addresses them by a path of parent tag, current
 * language and name. Loading copies texts from the tree into forms, menus and string lists; saving
 * builds tree elements from the texts a form shows now. The tree's UTF-8 flag decides how stored
 * bytes become text and back, and a language has to be set before a path can be found. The message
 * table is filled through the global localization interface, not from a particular control.
 */
#include "controls/ZqLngCtr.h"

#include <QComboBox>
#include <QLocale>
#include <QObject>

#include <string>

#include "platform/qt/menus.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEDefsTypes.h"

namespace {

// Not owned. The destructor clears it, so it never points to a destroyed control. Activating a
// second control simply takes the place of the first.
TZqLanguageControl* gActive = nullptr;

// The Western European Windows code page, for data that is not UTF-8. Decode and Encode must share
// it, or saved text would not read back the same.
constexpr uint32_t kDataCodePage = 1252;

// The text of a "CS" attribute as a number (0 when it is none).
int32_t CharsetOf(std::u16string_view text, bool& isNumber) {
  int32_t value = 0;
  // A text that is no number and the text "0" both give 0; isNumber tells them apart. LoadForm
  // depends on that difference, LoadString and LoadStrings do not.
  isNumber = TryStrToInt(text, value);
  return isNumber ? value : 0;
}

// The emptiness test comes first because back() of an empty string is undefined.
bool EndsWithColon(const UnicodeString& s) { return !s.empty() && s.back() == u':'; }

}  // namespace

TZqLanguageControl* ZqActiveLanguageControl() { return gActive; }

TZqLanguageControl::TZqLanguageControl(TComponent* AOwner) : TZqCustomXMLTree(AOwner) {
  AutoCreateClosedTags = true;
  HTMLMode = false;
  DontSaveEmptyTags = true;
  // A tree that was never loaded takes its unnamed root for text and
  // writes nothing below it; clearing makes it an element like a loaded
  // tree's root.
  Clear();
  // Data made here is written as UTF-8.
  TZqCustomXMLTree::UTF8 = true;
  // The tree and its interface base each have a UTF8 flag. Encode and Decode go by the tree's,
  // while SetXMLData takes over the base's, so both start out equal.
  TZqCustomXMLInterface::UTF8 = true;
  Encoding = "UTF-8";
}

TZqLanguageControl::~TZqLanguageControl() {
  // The data is never written back.
  if (gActive == this) gActive = nullptr;
}

bool TZqLanguageControl::Active() const { return gActive == this; }

// Switching off a control that is not the active one changes nothing, so it cannot unseat another.
void TZqLanguageControl::SetActive(bool Value) {
  if (Value) gActive = this;
  else if (gActive == this) gActive = nullptr;
}

void TZqLanguageControl::SetGlobalLanguage(UnicodeString Value) {
  // The result is tested because erase throws for a position past the end. "&DE" becomes "DE"; of
  // "&A&B" only the first mark goes, leaving "A&B".
  const size_t amp = Value.find(u'&');
  if (amp != UnicodeString::npos) Value.erase(amp, 1);
  if (Value != FGlobalLanguage) FGlobalLanguage = Value;
}

void TZqLanguageControl::SetXMLData(std::string_view Data) {
  LoadFromString(Data);
  // The contents are in the encoding the data declares.
  TZqCustomXMLTree::UTF8 = TZqCustomXMLInterface::UTF8;
  // Fired after the flag is copied, so a handler can look up texts at once and get them decoded
  // correctly.
  if (OnLoaded) OnLoaded(this);
}

void TZqLanguageControl::LoadBuiltInData() { SetXMLData(ZqBuiltInLanguageData()); }

void TZqLanguageControl::DoLoaded() { TZqCustomXMLTree::DoLoaded(); }

UnicodeString TZqLanguageControl::Decode(const AnsiString& Bytes) const {
  if (TZqCustomXMLTree::UTF8) return Utf8Decode(Bytes);
  return CodePageToUnicode(kDataCodePage, Bytes);
}

AnsiString TZqLanguageControl::Encode(const UnicodeString& Text) const {
  if (TZqCustomXMLTree::UTF8) return Utf8Encode(Text);
  return UnicodeToCodePage(kDataCodePage, Text);
}

// With parent "loc", language "DE" and name "ZqString/HFK/x" the path is "/loc/DE/ZqString/HFK/x":
// slashes inside a name address deeper levels. The path is encoded because the tree holds its tag
// names as bytes in the data's encoding.
AnsiString TZqLanguageControl::PathOf(const UnicodeString& Name) const {
  return Encode(u"/" + FXMLParent + u"/" + FGlobalLanguage + u"/" + Name);
}

namespace {
// Empty levels of a path address nothing (the tree itself skips them).
bool PathComplete(const UnicodeString& parent, const UnicodeString& language,
                  const UnicodeString& name) {
  // Without this test a missing language would turn "/loc//Name" into a lookup of "/loc/Name" and
  // could find an element of the wrong level.
  return !parent.empty() && !language.empty() && !name.empty();
}
}  // namespace

// ---------------------------------------------------------------- strings

bool TZqLanguageControl::LoadString(const UnicodeString& Name, UnicodeString& Text,
                                    int32_t& Charset) {
  // Answered before the path test, so this name works with no data loaded. With no language set
  // the text is empty, yet the result is still true.
  if (Name == u"ZqLocalizeLanguage") {
    Text = FGlobalLanguage;
    Charset = 1;
    return true;
  }
  // A failed lookup leaves Text and Charset as the caller set them, so they can hold defaults.
  if (!PathComplete(FXMLParent, FGlobalLanguage, Name)) return false;
  TZqXMLOneLevel* e = Tree()->FindPath(PathOf(Name));
  if (e == nullptr) return false;
  // The element's own flag wins over the tree's for its content. Attributes have no such flag and
  // go by the tree's encoding alone.
  Text = e->ContentIsUTF8 ? Utf8Decode(e->Content) : Decode(e->Content);
  if (e->HasParam("CS")) {
    bool isNumber = false;
    Charset = CharsetOf(Decode(e->GetParamValue("CS")), isNumber);
  }
  return true;
}

bool TZqLanguageControl::LoadStrings(const UnicodeString& Name, TStrings& Entries,
                                     int32_t& Charset) {
  if (!PathComplete(FXMLParent, FGlobalLanguage, Name)) return false;
  TZqXMLOneLevel* e = Tree()->FindPath(PathOf(Name));
  if (e == nullptr) return false;
  Entries.BeginUpdate();
  try {
    // Cleared only once the element is found, so a failed call keeps the caller's list.
    Entries.Clear();
    if (const TZqXMLParams* params = e->ParamsOrNull()) {
      for (int32_t i = 0; i < params->Count(); ++i) {
        const AnsiString name = params->Names(i);
        // CS is the charset, not an entry: it goes to the out parameter and stays out of the list.
        // The comparison ignores case, so an entry cannot be called "cs" either.
        if (SameText(name, "CS")) {
          bool isNumber = false;
          Charset = CharsetOf(Decode(params->ValueFromIndex(i)), isNumber);
          continue;
        }
        Entries.Add(Decode(name) + u"=" + Decode(params->ValueFromIndex(i)));
      }
    }
  } catch (...) {
    // BeginUpdate and EndUpdate must stay paired even when decoding or adding throws; otherwise
    // the list would remain in its updating state.
    Entries.EndUpdate();
    throw;
  }
  Entries.EndUpdate();
  return true;
}

void TZqLanguageControl::SaveString(const UnicodeString& Name, const UnicodeString& Text,
                                    int32_t Charset) {
  TZqXMLOneLevel* e = Tree()->AddTag(PathOf(Name));
  e->Content = Encode(Text);
  // Records how the content was encoded just above, so LoadString picks the matching decoder.
  e->ContentIsUTF8 = TZqCustomXMLTree::UTF8;
  // Charsets 0 and 1 are not written; on reading, a missing CS leaves the caller's value alone.
  if (Charset > 1) e->SetParamValue("CS", Encode(IntToStr(Charset)));
}

void TZqLanguageControl::SaveStrings(const UnicodeString& Name, TStrings& Entries,
                                     int32_t Charset) {
  TZqXMLOneLevel* e = Tree()->AddTag(PathOf(Name));
  for (int32_t i = 0; i < Entries.Count(); ++i) {
    const UnicodeString line = Entries.Strings(i);
    UnicodeString name, value;
    ZqSplitNameValue(line, name, value);
    // An attribute needs a name, so lines without one are left out.
    if (name.empty()) continue;
    e->SetParamValue(Encode(name), Encode(value));
  }
  if (Charset > 1) e->SetParamValue("CS", Encode(IntToStr(Charset)));
}

// ------------------------------------------------------------------ forms

// The items of a popup menu that the form owns, by name: each item named
// by a child of Element takes its C; a child may name the item's own
// items in turn.
void TZqLanguageControl::LoadMenuItems(TMenuItem& Items, TZqXMLOneLevel& Element) {
  for (int i = 0; i < Items.Count(); ++i) {
    TMenuItem* item = Items.Items(i);
    // An unnamed item cannot be matched, and its whole submenu is passed over with it. The same
    // holds for an item that has no entry in the data.
    if (item->Name().empty()) continue;
    TZqXMLOneLevel* entry = Element.Find(Encode(item->Name()));
    if (entry == nullptr) continue;
    if (entry->HasParam("C")) item->SetCaption(Decode(entry->GetParamValue("C")));
    // Submenus nest in the data as they do in the menu, so an item's own items are sought only
    // inside its entry.
    if (item->Count() > 0) LoadMenuItems(*item, *entry);
  }
}

void TZqLanguageControl::LoadForm(const UnicodeString& Name, TWinControl* Form, bool Menus, bool,
                                  bool) {
  // A null Form ends here too, before any event fires.
  auto* form = dynamic_cast<TZqLocalizeForm*>(Form);
  if (form == nullptr) return;
  TZqXMLOneLevel* element = nullptr;
  // The element stays null when the language or name is empty or the path is not found. Both
  // events still fire, so handlers must expect a null entry.
  if (PathComplete(FXMLParent, FGlobalLanguage, Name)) element = Tree()->FindPath(PathOf(Name));
  bool ignore = false;
  if (BeforeLoadForm) BeforeLoadForm(this, Form, element, ignore);
  if (!ignore && element != nullptr) {
    if (element->HasParam("C")) form->SetCaption(Decode(element->GetParamValue("C")));
    if (element->HasParam("H")) form->SetHint(Decode(element->GetParamValue("H")));
    if (element->HasParam("CS")) {
      bool isNumber = false;
      const int32_t cs = CharsetOf(Decode(element->GetParamValue("CS")), isNumber);
      // A CS that is no number keeps the form's present charset instead of setting 0.
      if (isNumber) form->SetFontCharset(cs);
    }
    for (int32_t i = 0; i < element->Count(); ++i) {
      TZqXMLOneLevel* child = element->GetSubElement(i);
      if (child->IsText()) continue;
      QObject* component = ZqFormText::FindComponent(*form, Decode(child->Name()));
      if (component == nullptr) {
        // Popup menus are components of the form, not parts of its window.
        auto* menu = dynamic_cast<TMenu*>(form->FindComponent(Decode(child->Name())));
        // Popup items are matched by LoadMenuItems, which goes down through submenus and sets
        // captions only.
        if (Menus && menu != nullptr) LoadMenuItems(menu->Items(), *child);
        continue;
      }
      if (Menus && ZqFormText::IsMenu(component)) {
        // The data is searched for each menu item, so entries that name no item are ignored.
        for (QObject* item : ZqFormText::MenuItems(component)) {
          TZqXMLOneLevel* entry = child->Find(Encode(ZqFormText::NameOf(item)));
          if (entry == nullptr) continue;
          ZqFormText::SetCaption(item, Decode(entry->GetParamValue("C")));
          ZqFormText::SetHint(item, Decode(entry->GetParamValue("H")));
        }
        continue;
      }
      if (!Menus && ZqFormText::IsMenuItem(component)) continue;
      bool done = false;
      bool noDefault = false;
      // The hook sees the part's attributes as lines before anything is applied. Setting done
      // makes it solely responsible for that part.
      if (ZqLocalLOadObjectStrings) {
        TStringList entries;
        if (const TZqXMLParams* params = child->ParamsOrNull()) {
          for (int32_t p = 0; p < params->Count(); ++p) entries.Add(Decode(params->Strings(p)));
        }
        ZqLocalLOadObjectStrings(component, entries, done, noDefault);
      }
      if (done) continue;
      UnicodeString current;
      if (ZqFormText::GetCaption(component, current)) {
        // With "Name:" on the form and "Nom" in the data the label becomes "Nom:". An empty
        // caption gets no colon, or it would show a lone ":".
        UnicodeString caption = Decode(child->GetParamValue("C"));
        // A label that ends with a colon keeps it in every language.
        if (EndsWithColon(current) && !caption.empty() && !EndsWithColon(caption)) {
          caption += u":";
        }
        ZqFormText::SetCaption(component, caption);
      }
      ZqFormText::SetHint(component, Decode(child->GetParamValue("H")));
      if (auto* group = dynamic_cast<TZqRadioGroup*>(component)) {
        for (int item = 0; item < group->ItemCount(); ++item) {
          // Items are keyed by position: I0 is the first, I1 the second. Reordering the items on
          // the form therefore shifts their translations.
          const UnicodeString text =
              Decode(child->GetParamValue("I" + std::to_string(item)));
          // An empty text keeps the present item, so a partial translation does not blank the
          // rest.
          if (!text.empty()) group->SetItem(item, text);
        }
      }
      // A list's entries are given like a radio group's items.
      if (auto* list = qobject_cast<QComboBox*>(component)) {
        for (int item = 0; item < list->count(); ++item) {
          const UnicodeString text =
              Decode(child->GetParamValue("I" + std::to_string(item)));
          if (!text.empty()) list->setItemText(item, QString::fromStdU16String(text));
        }
      }
    }
  }
  // Also fires when the load was ignored or no element was found.
  if (AfterLoadForm) AfterLoadForm(this, Form, element);
}

TZqXMLOneLevel* TZqLanguageControl::SaveFormEx(const UnicodeString& Name, TWinControl* Form,
                                               bool Menus, bool Captions, bool Hints) {
  // The element is made before the event so that the handler can fill it. It therefore stays in
  // the tree even when the handler then sets ignore.
  TZqXMLOneLevel* element = Tree()->AddTag(PathOf(Name));
  bool ignore = false;
  if (BeforeSaveForm) BeforeSaveForm(this, Form, element, ignore);
  auto* form = dynamic_cast<TZqLocalizeForm*>(Form);
  // Unlike LoadForm, a Form of another type gets both events here, and the result is null.
  if (ignore || form == nullptr) {
    if (AfterSaveForm) AfterSaveForm(this, Form, element);
    return nullptr;
  }
  element->SetParamValue("C", Encode(form->Caption()));
  element->SetParamValue("H", Encode(form->Hint()));
  element->SetParamValue("CS", Encode(IntToStr(form->FontCharset())));
  for (QObject* component : ZqFormText::Components(*form)) {
    const bool isItem = ZqFormText::IsMenuItem(component);
    if (!Menus && isItem) continue;
    const UnicodeString name = ZqFormText::NameOf(component);
    if (name.empty()) continue;
    TZqXMLOneLevel* child = element->AppendTagIfNeeded(Encode(name));
    child->WriteLineBreak = true;
    bool done = false;
    bool noDefault = false;
    // The hook receives the attributes the element holds before this save writes the part's own.
    if (ZqLocalSaveObjectStrings) {
      TStringList entries;
      if (const TZqXMLParams* params = child->ParamsOrNull()) {
        for (int32_t p = 0; p < params->Count(); ++p) entries.Add(Decode(params->Strings(p)));
      }
      ZqLocalSaveObjectStrings(component, entries, done, noDefault);
    }
    if (done) continue;
    if (ZqFormText::IsMenu(component)) {
      if (!Menus) continue;
      // Items are written inside their menu's element, where LoadForm looks for them.
      for (QObject* item : ZqFormText::MenuItems(component)) {
        const UnicodeString itemName = ZqFormText::NameOf(item);
        if (itemName.empty()) continue;
        TZqXMLOneLevel* entry = child->AppendTagIfNeeded(Encode(itemName));
        UnicodeString text;
        if (ZqFormText::GetCaption(item, text)) entry->SetParamValue("C", Encode(text));
        if (ZqFormText::GetHint(item, text)) entry->SetParamValue("H", Encode(text));
      }
      continue;
    }
    // Its texts belong to the menu's element, so only the hook above deals with an item met on its
    // own.
    if (isItem) continue;
    UnicodeString text;
    // Empty captions and hints are left out here, while those of menu items are written even when
    // empty.
    if (Captions && ZqFormText::GetCaption(component, text) && !text.empty()) {
      child->SetParamValue("C", Encode(text));
    }
    if (Hints && ZqFormText::GetHint(component, text) && !text.empty()) {
      child->SetParamValue("H", Encode(text));
    }
    if (auto* group = dynamic_cast<TZqRadioGroup*>(component)) {
      for (int item = 0; item < group->ItemCount(); ++item) {
        child->SetParamValue("I" + std::to_string(item), Encode(group->Item(item)));
      }
    }
  }
  if (AfterSaveForm) AfterSaveForm(this, Form, element);
  return element;
}

void TZqLanguageControl::SaveForm(const UnicodeString& Name, TWinControl* Form, bool Menus,
                                  bool Captions, bool Hints) {
  SaveFormEx(Name, Form, Menus, Captions, Hints);
}

// --------------------------------------------------------------- language

void TZqLanguageControl::ZqAutoLocalize() {
  const UnicodeString name = ZqGetSystemLanguageName();
  struct TChoice {
    const char16_t* part;
    const char16_t* code;
  };
  static constexpr TChoice kChoices[] = {
      {u"German", u"DE"}, {u"French", u"FR"},     {u"Spanish", u"ES"}, {u"Dutch", u"NL"},
      {u"Italian", u"IT"}, {u"Portuguese", u"PO"}, {u"Danish", u"DA"}, {u"Czech", u"CZ"},
  };
  UnicodeString code = u"EN";
  for (const TChoice& choice : kChoices) {
    // A part of the name is enough, so "German (Swiss)" and "German (Austrian)" both give DE. A
    // name that matches no row, or an empty one, stays EN.
    if (name.find(choice.part) != UnicodeString::npos) {
      code = choice.code;
      break;
    }
  }
  // The choice counts only if the data has that language. With a French system and no "/loc/FR"
  // the current language stays.
  if (Tree()->FindPath(Encode(u"/" + FXMLParent + u"/" + code)) == nullptr) code = FGlobalLanguage;
  SetGlobalLanguage(code);
}

void ZqLocalizeAllStrings() {
  // Without a service the tables keep their texts, but the default unit is still set below.
  if (ZqLangInterface) {
    UnicodeString text;
    int32_t charset = 0;
    for (int i = 0; i < ZqVCLStringCount; ++i) {
      const auto entry = static_cast<TZqVCLString>(i);
      const UnicodeString name = Utf8Decode(ZqVCLStringName(entry));
      // A text that is not found leaves the table's entry as it is, so a partial translation mixes
      // with the present texts.
      if (ZqLangInterface->LoadString(u"ZqString/" + name, text, charset)) {
        SetVCLString(entry, text);
      }
    }
    for (int i = 0; i < ZqPagePropertyKindCount; ++i) {
      const auto kind = static_cast<TZqPagePropertyKind>(i);
      const UnicodeString name = Utf8Decode(ZqPagePropertyKindIdent(kind));
      // Kinds sit one level deeper than the messages, under HFK, and page ranges under HFR, so
      // equal identifiers do not collide.
      if (ZqLangInterface->LoadString(u"ZqString/HFK/" + name, text, charset)) {
        SetBlockKindName(kind, text);
      }
    }
    for (int i = 0; i < ZqPagePropertyRangeCount; ++i) {
      const auto range = static_cast<TZqPagePropertyRange>(i);
      const UnicodeString name = Utf8Decode(ZqPagePropertyRangeIdent(range));
      if (ZqLangInterface->LoadString(u"ZqString/HFR/" + name, text, charset)) {
        SetPageRangeName(range, text);
      }
    }
  }
  // Read after the message table is refreshed, since the unit is itself one of its messages. A
  // text other than INCH or CM, in either case, leaves the unit unchanged.
  const UnicodeString unit = GetVCLString(meDefaultUnit_INCH_or_CM);
  if (SameText(unit, u"INCH")) ZqDefaultMeasureUnit = ZqUnitInch;
  else if (SameText(unit, u"CM")) ZqDefaultMeasureUnit = ZqUnitCm;
}
