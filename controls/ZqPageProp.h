// The page properties dialog: paper size (from the editor's paper list or
// a custom size), orientation, the four margins and the header and footer
// distances of the document's page layout or of one section, with a scaled
// picture of the page; the printer setup dialog may choose another printer
// and paper. The values reach the section on OK only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include <QString>

#include "controls/ZqUtil.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QWidget;
class TZqPagePropDlg;
class TZqRTFSectionProps;
class TZqValueEdit;

// Where the parts of the page picture lie, in pixels of the paint box
// (rectangles as left, top, right, bottom with right and bottom outside).
struct TZqPagePicture {
  float Scale = 0;
  // The page before it shrinks by its frame.
  RECT Page{};
  // The text area.
  int32_t TextLeft = 0, TextTop = 0, TextRight = 0, TextBottom = 0;
  // Distance of two text lines.
  int32_t LineStep = 1;
};

// The picture of a page of the portrait size w x h (landscape turns it) in
// a paint box of that size; margins in twips.
TZqPagePicture ZqPagePictureGeometry(int32_t BoxWidth, int32_t BoxHeight, int32_t w, int32_t h,
                                     bool Landscape, int32_t ML, int32_t MT, int32_t MR,
                                     int32_t MB);

class TZqPageProp : public TZqShadedForm {
public:
  explicit TZqPageProp(TComponent* AOwner);
  // Takes the texts of the language, then widens what they no longer fit.
  void LoadLocStrings() override;
  ~TZqPageProp() override;

  QWidget* PreviewPanel = nullptr;
  QWidget* PagePreview = nullptr;
  QWidget* Panel2 = nullptr;
  QWidget* PaintBox1 = nullptr;
  QGroupBox* PaperSize = nullptr;
  QComboBox* cbxPaperSize = nullptr;
  QLabel* lblWidth = nullptr;
  TZqValueEdit* PW = nullptr;
  QLabel* lblHeight = nullptr;
  TZqValueEdit* PH = nullptr;
  QGroupBox* Margins = nullptr;
  QLabel* lblLeft = nullptr;
  TZqValueEdit* ML = nullptr;
  QLabel* lblRight = nullptr;
  TZqValueEdit* MR = nullptr;
  QLabel* lblTop = nullptr;
  TZqValueEdit* MT = nullptr;
  QLabel* lblBottom = nullptr;
  TZqValueEdit* MB = nullptr;
  QLabel* lblHeader = nullptr;
  TZqValueEdit* MH = nullptr;
  QLabel* lblFooter = nullptr;
  TZqValueEdit* MF = nullptr;
  TZqRadioGroup* Orientation = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnPrinter = nullptr;

  // Lower bounds of the margins (twips): 0 until the printer setup chose
  // a printer, then its unprintable border (unless the dialog ignores it).
  int32_t MinML = 0, MinMT = 0, MinMR = 0, MinMB = 0;
  // The margins last painted.
  int32_t OldML = 0, OldMT = 0, OldMR = 0, OldMB = 0;
  // Set while values are filled in: size changes then select no paper.
  bool FLocked = false;
  bool FNoMimimumMargins = false;
  TZqPagePropDlg* FDialogCtr = nullptr;
  // One section is edited (not the document's page layout).
  bool FSectionMode = false;
  // The editor whose paper list is offered.
  TZqCustomRtfEdit* EditBox = nullptr;

  // Whether MH and MF are offered (set by the dialog before it shows).
  bool HeaderFooterShown() const { return FHeaderFooterShown; }
  void ShowHeaderFooter();
  void ShowPreview(bool Show);
  // Repaints the picture (counted, for those who watch it).
  void RepaintPicture();
  int PictureRepaints() const { return FPictureRepaints; }

  void FormActivate();
  void FormShow() {}
  void btnOKClick();
  // With Sender nil (not from the button) it returns at once.
  void btnPrinterClick(TObject* Sender);
  // The page's size and orientation become the printer's (its paper the
  // one of that size, or a size of its own).
  void PassPageToPrinter();
  void MLUnitChange(TZqValueEdit* Edit);
  void PaperSizeChange();
  void MLChange();
  void MTChange();
  void MRChange();
  void MBChange();
  void MHChange();
  void CheckMargins();
  void cbxPaperSizeChange();
  void OrientationClick();
  void PagePreviewPaint(QPainter& Painter);
  void PaintBox1Paint() {}

  // The value of a length edit in twips: exactly what the dialog put in
  // while its text still shows that value, else what the text says.
  int32_t Twips(TZqValueEdit* Edit);
  // Puts an exact value into a length edit; with Fire its change handler
  // runs.
  void PutTwips(TZqValueEdit* Edit, int32_t Value, bool Fire);

  // Width and height in and out, twips.
  void ReadPrinterPaper(int32_t& Width, int32_t& Height);
  void FillPaperList(int32_t w, int32_t h);
  void SelectPaperBySize();
  void UpdateSizeEdits();

protected:
  void DoShow() override;

private:
  TZqRTFSectionProps* Section() const;
  // The printer setup dialog over the program's printer; false when
  // cancelled.
  bool RunPrinterSetup();
  void Arrange();
  // An exact value the dialog put in, the text and unit it showed in;
  // typing drops it.
  struct TExact {
    int32_t Twips = 0;
    QString Text;
    int Unit = 0;
  };
  // The exact value of an edit whose unit may just have changed.
  bool ExactBeforeUnitChange(TZqValueEdit* Edit, int32_t& Value) const;
  std::map<TZqValueEdit*, TExact> FExact;
  bool FHeaderFooterShown = false;
  bool FPreviewShown = true;
  bool FActivated = false;
  bool FInUnitChange = false;
  int FPictureRepaints = 0;
};

enum TZqPagePropOption : uint8_t {
  ppoNoPagePreview,
  ppoGetPrinterPaperList,
  ppoHeaderFooterMargins,
  ppoNoMimimumMargins
};
using TZqPagePropOptions = TSet<TZqPagePropOption, ppoNoMimimumMargins>;

// The dialog component (the dialog collection's page dialog).
class TZqPagePropDlg : public TZqCustomAttrDlg {
public:
  explicit TZqPagePropDlg(TComponent* AOwner = nullptr);
  bool Execute() override;
  // Edits the section Sec, the form a child of ParentHandle when it is
  // not 0.
  bool ExecuteEx(TZqRTFSectionProps* Sec, HWND ParentHandle);

  // OK outside section mode passes the chosen paper size and orientation
  // to the printer.
  bool UpdatePrinter = false;
  TZqPagePropOptions Options{ppoGetPrinterPaperList, ppoHeaderFooterMargins};
  // The form during a run.
  TZqPageProp* dia = nullptr;
  // The section being edited; nil outside a run.
  TZqRTFSectionProps* FSecProp = nullptr;
  // Runs while the form is up (after it showed); for hosts that drive it.
  std::function<void(TZqPageProp&)> OnFormShown;
};
