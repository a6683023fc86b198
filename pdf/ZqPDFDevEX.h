// The extended PDF device: interactive form fields (text fields, combo
// boxes, check boxes, signature fields) with their own appearance streams,
// annotations kept in the form, document-level JavaScript actions, and a
// catalog with /AcroForm and /OpenAction. Fields reach it as text commands
// of the comment channel, as its own UTF-16 comment records and as calls of
// the numbered engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/ZqPDFDev.h"

enum TZqFieldType : uint8_t { zqftEditfield, zqftSignature, zqftCombobox };

// A colour of the field state that is not set.
inline constexpr TColor kZqNoFieldColor = 536870911;  // 0x1FFFFFFF
// The magic (second 32-bit word) of the device's own UTF-16 comment records.
inline constexpr int32_t kZqExCommentMagic = 291102;
// Their header: command, magic, rectangle (bytes 8 to 23), reserved words,
// the data length at byte 48; the UTF-16 text follows.
inline constexpr int32_t kZqExCommentHeader = 52;

// A named JavaScript action, written as an object of its own.
class TZqPDFAction : public TZqCustomPDFType {
public:
  TZqPDFAction(TZqPDFDevice* AOwner, std::u16string Name, std::u16string Code);
  void WriteIt() override;

  std::u16string FActionCode;
  std::u16string FActionName;  // upper case
  // The actions run after this one (not owned), and an action dictionary
  // after them; written as /Next.
  std::vector<TZqPDFAction*> FNext;
  std::string FNextExtra;
};

// The interactive form: the widgets and annotations of the document.
class TVESKAcroForm : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  // Whether any field is written in the current incremental update or an
  // earlier one.
  bool NotEmpty() const;
  // The form resources (once) and the form dictionary.
  void WriteIt() override;

  std::vector<TZqPDFLink*> FFields;  // not owned
};

// The catalog of the extended device: adds /AcroForm and /OpenAction.
class TZqPDFCatalogEx : public TZqPDFCatalog {
public:
  explicit TZqPDFCatalogEx(TZqPDFDevice* AOwner);
  ~TZqPDFCatalogEx() override;
  // With open actions the opening view is the last of their chain.
  void WriteIt() override;
  void WriteExtraEntries() override;
  TZqCustomPDFType* AcroForm() override { return FAcroForm.get(); }
  // The form, made on first use.
  TVESKAcroForm& Form();

  std::unique_ptr<TVESKAcroForm> FAcroForm;
  // The actions run when the document opens (not owned); made on first use.
  std::unique_ptr<std::vector<TZqPDFAction*>> FOpenActions;
};

// Splits "name=value" at the first "="; false without one.
bool ZqSplitAtEquals(const std::u16string& s, std::u16string& name, std::u16string& value);

class TZqPDFDeviceEX : public TZqPDFDevice {
public:
  TZqPDFDeviceEX();
  ~TZqPDFDeviceEX() override;

  // ---- Fields and annotations (rectangles in points of the page, y from
  // the top: left, top, right, bottom) ----
  // PDFText begins with three flag digits (bit 0: a button with on and off
  // appearances, bit 1: with a border); the rest is widget dictionary text.
  // Nil when the text is shorter than its flags.
  TZqPDFLink* AddFormElement(const std::string& PDFText, const TZqRect& r, TColor LineColor,
                             TColor BorderColor, TColor BGColor, int32_t mode);
  // A text widget s (dictionary text) showing caption: its appearance
  // stream when the caption is not empty. FontSize is the size text of the
  // field state ("0" automatic).
  TZqPDFLink* AddEditWidget(const std::string& s, const std::u16string& caption,
                            TColor FontColor, TColor BorderColor, TColor FieldBGColor,
                            std::string& FontSize, int32_t mode, const TZqRect& r);
  // An annotation of type Typ (dictionary keys such as "/Subtype /Text")
  // over points; PopupID > 0 names the annotation that becomes its popup.
  // Params: comma-separated name=value pairs. Answers its number (0: none).
  int32_t AddAnnotation(const std::string& Typ, int32_t PopupID, const std::vector<TZqPoint>& pts,
                        int32_t mode, std::u16string_view Params);
  TZqPDFLink* AddSigAnnotation(const std::string& Typ, int32_t PopupID, const TZqRect& r,
                               int32_t mode, std::u16string_view Params);
  // A named JavaScript action; answers its object number.
  int32_t AddJavaAction(const std::u16string& name, const std::u16string& javacode);
  // Binds the actions of that name to the event (only "OPENACTION").
  void SelectJavaAction(const std::u16string& command, const std::u16string& name);
  // Page size num (from 1) of the input PDF; false when there is none.
  bool GetInputSize(int32_t num, int32_t& x, int32_t& y) const;
  // A command of the UTF-16 comment records.
  void PSNewCommand(TZqRect& r, int32_t command, bool& handled, const std::u16string& s);

  // ---- The text commands of fields (also reached by the engine) ----
  // 515: name "=" value "@@HINT@@" hint.
  void AddCheckBoxField(const TZqRect& r, const std::u16string& s);
  // 519, 2519: "@" name "=" value "@@HINT@@" hint.
  void AddTextField(const TZqRect& r, const std::u16string& s);
  // 518: option "=" value.
  void SetFieldOption(const std::u16string& s);
  // Puts the field state back to its reset values.
  void ResetFieldState();

  // ---- Overridden ----
  void GDIComment(int32_t buflen, const void* buffer) override;
  void PSCommand(TZqRect& R, int32_t command, const std::u16string& s, bool& handled) override;
  void PSBinCommand(TZqRect& R, int32_t command, const uint8_t* Data, int32_t datalen,
                    bool& handled) override;
  void EndDoc() override;
  void WriteFileEndCodeExtra() override;
  void AllFinish() override;

  // The catalog as the extended kind; nil outside a document.
  TZqPDFCatalogEx* CatalogEx() const;

  // ---- The field state ----
  std::vector<std::unique_ptr<TZqPDFAction>> FAActions;
  std::string fFieldFont = "Helv";
  std::string fFieldFontSize = "0";
  std::string fFieldAlign;
  std::u16string fFieldFontEx;
  bool fFieldMulti = false;
  int32_t fInitialFfValue = 0;
  int32_t fFieldModeBits = 0;
  int32_t fFieldFontCP = 0;
  int32_t fFieldCharSet = 0;
  TZqFieldType fFieldType = zqftEditfield;
  TColor fFieldBGColor = kZqNoFieldColor;
  TColor fFieldBorderColor = kZqNoFieldColor;
  TColor fFieldLineColor = kZqNoFieldColor;
  TColor fFieldFontColor = kZqNoFieldColor;
  std::u16string fFieldItems;

  // The page sizes of the input PDF, width * 10000 + height.
  std::vector<int64_t> FInputPageSizeList;

private:
  void AddFormElementText(const TZqRect& r, const std::u16string& s, bool numbered);
  // The appearance text of a caption inside the text field stream; true
  // when it is shown in the real field font (of the page resources).
  bool AppendAppearanceText(std::string& out, const std::u16string& caption, int32_t w,
                            int32_t h, int32_t size, int32_t mode);
  // Lines of a caption no wider than width points at size.
  std::vector<std::u16string> BreakLines(const std::u16string& caption, double width,
                                         int32_t size);
  // The PDF name and the encoded text of caption in the real field font,
  // registering the font; false when the font cannot be used.
  bool RealFontText(const std::u16string& caption, int32_t size, std::string& FontName,
                    std::vector<std::string>& Encoded, const std::vector<std::u16string>& Lines);
  TVESKAcroForm& Form();
};
