/*
 * Builds the font form for one run, fills it from the dialog's own font and copies the fields back
 * into that font after OK. The form runs modally unless a driver is set; then the driver gets the
 * form and its return value is the answer. Small helpers carry strings and colours between the
 * program's types and the toolkit's. The two colour helpers have to stay inverses, because an
 * untouched colour field is parsed again on OK.
 */
#include "platform/qt/font_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/graphics/colors.h"
#include "platform/qt/screen.h"
#include "platform/rtl/strutils.h"

namespace {

// Holds the one driver shared by all font dialogs; it starts as an empty function, which Execute
// takes to mean a real modal run.
TFontDialogDriver& Driver() {
  static TFontDialogDriver driver;
  return driver;
}

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

UnicodeString FromQString(const QString& s) {
  return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// "#RRGGBB" of a colour (TColor is 0x00BBGGRR); empty for no colour.
QString ColorText(TColor color) {
  if (color == clNone) return QString();
  // Red is the lowest byte of the reference, so the bytes are printed from low to high: 0x0080FF
  // gives "#FF8000".
  const COLORREF ref = ColorToColorRef(color);
  return QString::asprintf("#%02X%02X%02X", static_cast<unsigned>(ref & 0xFF),
                           static_cast<unsigned>((ref >> 8) & 0xFF),
                           static_cast<unsigned>((ref >> 16) & 0xFF));
}

// The colour of "#RRGGBB" (or "RRGGBB"); clNone for empty text; false for
// anything else.
bool ParseColor(QString text, TColor& color) {
  text = text.trimmed();
  if (text.isEmpty()) {
    color = clNone;
    return true;
  }
  if (text.startsWith(QLatin1Char('#'))) text.remove(0, 1);
  // Exactly six digits are required, so a short form such as "#F80" is refused and color stays
  // unwritten.
  if (text.size() != 6) return false;
  bool ok = false;
  const uint32_t rgb = text.toUInt(&ok, 16);
  if (!ok) return false;
  // Red and blue trade places while green stays: "#FF8000" reads as 0xFF8000 and becomes 0x0080FF.
  color = static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  return true;
}

}  // namespace

// Passing an empty function brings the modal run back.
void SetFontDialogDriver(TFontDialogDriver driver) { Driver() = std::move(driver); }

TFontDialog::TFontDialog(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

std::vector<UnicodeString> TFontDialog::FaceNames() const {
  // Every device draws with the same installed fonts.
  std::vector<UnicodeString> names;
  TStrings& fonts = Screen().Fonts();
  for (int i = 0; i < fonts.Count(); ++i) names.push_back(fonts.Strings(i));
  return names;
}

bool TFontDialog::Execute() {
  // The form lives on the stack and owns the widgets made below, so they go with it on return and
  // need no delete.
  QDialog form;
  form.setWindowTitle(QStringLiteral("Font"));
  auto* layout = new QVBoxLayout(&form);
  auto* fields = new QFormLayout;
  auto* face = new QComboBox(&form);
  face->setObjectName(QStringLiteral("face"));
  face->setEditable(true);
  for (const UnicodeString& name : FaceNames()) face->addItem(ToQString(name));
  // Adding items to an empty combo box selects the first one; the selection is cleared so that the
  // face shown is the text set next.
  face->setCurrentIndex(-1);
  face->setEditText(Options.Contains(fdNoFaceSel) ? QString() : ToQString(FFont->Name()));
  auto* size = new QSpinBox(&form);
  size->setObjectName(QStringLiteral("size"));
  // 0 shows empty: no size chosen.
  size->setRange(0, 1638);
  // The text is a blank because an empty string would turn the special value off and show 0.
  size->setSpecialValueText(QStringLiteral(" "));
  size->setValue(Options.Contains(fdNoSizeSel) ? 0 : FFont->Size());
  fields->addRow(QStringLiteral("&Font:"), face);
  fields->addRow(QStringLiteral("&Size:"), size);
  layout->addLayout(fields);
  const TFontStyles style = FFont->Style();
  auto check = [&](const char* name, const QString& caption, bool on) {
    auto* box = new QCheckBox(caption, &form);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    layout->addWidget(box);
    return box;
  };
  QCheckBox* bold = check("bold", QStringLiteral("&Bold"), style.Contains(fsBold));
  QCheckBox* italic = check("italic", QStringLiteral("&Italic"), style.Contains(fsItalic));
  QCheckBox* underline =
      check("underline", QStringLiteral("&Underline"), style.Contains(fsUnderline));
  QCheckBox* strikeOut =
      check("strikeOut", QStringLiteral("Stri&keout"), style.Contains(fsStrikeOut));
  auto* color = new QLineEdit(&form);
  color->setObjectName(QStringLiteral("color"));
  color->setText(ColorText(FFont->Color()));
  auto* colorRow = new QFormLayout;
  colorRow->addRow(QStringLiteral("&Color:"), color);
  layout->addLayout(colorRow);
  const bool effects = Options.Contains(fdEffects);
  // Hidden fields still hold the font's values, so without fdEffects an OK writes the same
  // underline, strikeout and colour back.
  underline->setVisible(effects);
  strikeOut->setVisible(effects);
  color->setVisible(effects);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &form, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &form, &QDialog::reject);
  layout->addWidget(buttons);

  const bool ok = Driver() ? Driver()(form) : form.exec() == QDialog::Accepted;
  // Nothing has been written to FFont up to here, so Cancel leaves it as it was.
  if (!ok) return false;
  const UnicodeString name = Trim(FromQString(face->currentText()));
  if (!name.empty()) FFont->SetName(name);
  // 0 stands for no size chosen and keeps the font's size.
  if (size->value() > 0) FFont->SetSize(size->value());
  TFontStyles chosen;
  if (bold->isChecked()) chosen.Include(fsBold);
  if (italic->isChecked()) chosen.Include(fsItalic);
  if (underline->isChecked()) chosen.Include(fsUnderline);
  if (strikeOut->isChecked()) chosen.Include(fsStrikeOut);
  FFont->SetStyle(chosen);
  TColor value = clNone;
  // A colour text that is no colour keeps the font's colour.
  if (ParseColor(color->text(), value)) FFont->SetColor(value);
  return true;
}
