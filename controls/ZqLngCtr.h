// The language control: holds the language data (captions and hints of
// forms and actions, the message table, the names of header and footer
// kinds and page ranges, the default unit, per language) and serves it
// as the localization service; the string localizer; the choice of a
// language from the system's.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "controls/ZqUtil.h"
#include "source/formats/xml/ZqXMLint.h"

class QObject;
class TMenuItem;
class TZqLanguageControl;

using TZqLanguageControlBeforeEvent = std::function<void(
    TZqLanguageControl* Sender, TWinControl* Form, TZqXMLOneLevel* XMLEntry, bool& Ignore)>;
using TZqLanguageControlAfterEvent =
    std::function<void(TZqLanguageControl* Sender, TWinControl* Form, TZqXMLOneLevel* XMLEntry)>;
// Per part of a form: Done skips the default handling of that part.
using TZqLocalLoadObjectStrings = std::function<void(QObject* Control, TStrings& Entries,
                                                     bool& Done, bool& NoDefault)>;
using TZqLocalSaveObjectStrings = TZqLocalLoadObjectStrings;

class TZqLanguageControl : public TZqCustomXMLTree, public IZqLocalizationInterface {
public:
  explicit TZqLanguageControl(TComponent* AOwner = nullptr);
  ~TZqLanguageControl() override;

  const UnicodeString& XMLParent() const { return FXMLParent; }
  void SetXMLParent(const UnicodeString& Value) { FXMLParent = Value; }
  const UnicodeString& GlobalLanguage() const { return FGlobalLanguage; }
  // The first '&' goes (menu captions carry one); stored when it differs
  // exactly.
  void SetGlobalLanguage(UnicodeString Value);
  bool Active() const;
  void SetActive(bool Value);
  bool AutoLoadStrings() const { return false; }
  bool AutoSaveStrings() const { return false; }
  UnicodeString FileName;

  // Reads language data (XML text) into the tree; OnLoaded fires.
  void SetXMLData(std::string_view Data);
  // Reads the language data built into the program.
  void LoadBuiltInData();

  TZqLanguageControlBeforeEvent BeforeLoadForm, BeforeSaveForm;
  TZqLanguageControlAfterEvent AfterLoadForm, AfterSaveForm;
  TZqLocalLoadObjectStrings ZqLocalLOadObjectStrings;
  TZqLocalSaveObjectStrings ZqLocalSaveObjectStrings;
  TNotifyEvent OnLoaded;

  // The localization service.
  void SaveForm(const UnicodeString& Name, TWinControl* Form, bool Menus, bool Captions,
                bool Hints) override;
  // Captions and hints are always loaded; only Menus counts.
  void LoadForm(const UnicodeString& Name, TWinControl* Form, bool Menus, bool Captions,
                bool Hints) override;
  void SaveStrings(const UnicodeString& Name, TStrings& Entries, int32_t Charset) override;
  bool LoadStrings(const UnicodeString& Name, TStrings& Entries, int32_t& Charset) override;
  void SaveString(const UnicodeString& Name, const UnicodeString& Text, int32_t Charset) override;
  bool LoadString(const UnicodeString& Name, UnicodeString& Text, int32_t& Charset) override;

  // Writes a form's texts into the data; the form's element (nil when
  // skipped or when Form is no form).
  virtual TZqXMLOneLevel* SaveFormEx(const UnicodeString& Name, TWinControl* Form, bool Menus,
                                     bool Captions, bool Hints);
  void LoadVCLStrings() {}
  void SaveVCLStrings() {}
  // Chooses the language by the system's.
  void ZqAutoLocalize();

protected:
  void DoLoaded() override;

private:
  AnsiString PathOf(const UnicodeString& Name) const;
  void LoadMenuItems(TMenuItem& Items, TZqXMLOneLevel& Element);
  UnicodeString Decode(const AnsiString& Bytes) const;
  AnsiString Encode(const UnicodeString& Text) const;
  UnicodeString FXMLParent = u"loc";
  UnicodeString FGlobalLanguage;
};

// The active language control (nil: none).
TZqLanguageControl* ZqActiveLanguageControl();

// The language data built into the program (UTF-8 XML).
std::string_view ZqBuiltInLanguageData();

// Refreshes the message table, the names of header and footer kinds and of
// page ranges from ZqLangInterface, and the default unit from the message
// table.
void ZqLocalizeAllStrings();

// The English name of the user's language, from the system's locale.
UnicodeString ZqGetSystemLanguageName();
// The name of a Windows language identifier; empty when unknown.
UnicodeString ZqLanguageNameOfId(uint16_t Id);
// The Windows language identifier of a locale name ("de_DE.UTF-8",
// "fr-CA", "C"); 0 when it names no language of the table.
uint16_t ZqLanguageIdOfLocale(std::string_view Locale);
// Tests give the locale in place of the system's (empty: the system's).
void ZqSetSystemLocaleForTest(const std::string& Locale);
