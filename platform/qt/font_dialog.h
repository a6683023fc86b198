// The font dialog: face, size, styles and colour of a font, with the face
// list of the screen's or the printer's fonts. A driver set for tests runs
// the form in place of the user, so nothing waits for one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

class QDialog;

// Runs the form in place of the user: it may change the fields (found by
// object name) and answers OK (true) or Cancel.
using TFontDialogDriver = std::function<bool(QDialog& form)>;
void SetFontDialogDriver(TFontDialogDriver driver);

enum TFontDialogDevice { fdScreen, fdPrinter, fdBoth };
enum TFontDialogOption {
  fdAnsiOnly,
  fdTrueTypeOnly,
  fdEffects,
  fdFixedPitchOnly,
  fdForceFontExist,
  fdNoFaceSel,
  fdNoOEMFonts,
  fdNoSimulations,
  fdNoSizeSel,
  fdNoStyleSel,
  fdNoVectorFonts,
  fdShowHelp,
  fdWysiwyg,
  fdLimitSize,
  fdScalableOnly,
  fdApplyButton
};
using TFontDialogOptions = TSet<TFontDialogOption, fdApplyButton>;

// The form's fields: "face" (editable combo box of the device's fonts),
// "size" (spin box, points), "bold", "italic", "underline", "strikeOut"
// (check boxes) and "color" (line edit: "#RRGGBB", empty for no colour).
// With fdNoFaceSel the face starts empty, with fdNoSizeSel the size (an
// empty face or size on OK keeps the font's).
class TFontDialog : public TComponent {
public:
  explicit TFontDialog(TComponent* AOwner = nullptr);
  ~TFontDialog() override;

  // The font the dialog starts from and, after OK, the choice.
  TFont& Font() { return *FFont; }
  void SetFont(const TFont& font) { FFont->Assign(&font); }
  TFontDialogDevice Device = fdScreen;
  TFontDialogOptions Options{fdEffects};

  // The face names the form lists for Device.
  std::vector<UnicodeString> FaceNames() const;

  bool Execute();

private:
  std::unique_ptr<TFont> FFont;
};
