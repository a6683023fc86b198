// The program's main window: two editors over one shared document (the
// upper one full height, the lower one a split view), the page thumbnails
// at the left, the ruler, the toolbar and the strip of paragraph styles at
// the top, the bookmark panel at the right and the status line at the
// bottom. The window owns the shared document and its properties; the
// editors, the preview and the style strip only borrow them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/rtl/types.h"
#include "source/model/ZqRTEDefsTypes.h"

class QAction;
class QObject;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class TCustomActionList;
class TOpenDialog;
class TPopupMenu;
class TSaveDialog;
class TSplitter;
class TQuorvexCustomAction;
class TQuorvexCustomEditContolAction;
class TZqBulletDlg;
class TZqDialogCollection;
class TZqEditBoxLinkCollection;
class TZqImageList;
class TZqLanguageControl;
class TZqManageHeaderFooterDlg;
class TZqOneStyleDlg;
class TZqPagePropDlg;
class TZqParagraphBorderDlgEx;
class TZqParagraphPropDlg;
class TZqPreview;
class TZqPreviewDlg;
class TZqRTFDataCollection;
class TZqRTFProps;
class TZqRTFStorage;
class TZqReportBandsDialog;
class TZqRichText;
class TZqRuler;
class TZqSearchReplaceDlg;
class TZqStyleDlg;
class TZqStyleScroller;
class TZqSuperMerge;
class TZqSymbolDlgEx;
class TZqTabDlg;
class TZqTableDlg;
class TZqToolbar;
class TCanvas;
class TCharacterAttr;
class TParagraph;
class TZqMMInsertTextContents;
class TZqObject;
class TZqRTFDataBlock;
class TZqRTFEngineBasis;
class TZqRTFEngineEdit;
class TZqTextObj;

// The start document, built into the program: text in the QVX format.
AnsiString ZqMiniEdStartDocument();

// The screen cursor of a drag that copies: our own picture, installed as
// cursor crZqDragCopy by the unit's start-up and destroyed by its
// shut-down.
constexpr TCursor crZqDragCopy = -23;
void MiniUnit1Startup();
void MiniUnit1Shutdown();

// Whether a link opens without asking: only web pages and mail addresses;
// any other target (a file, a program) is opened only after a Yes.
bool ZqLinkOpensDirectly(const UnicodeString& url);

class TZqMiniEd : public TWinControl {
public:
  explicit TZqMiniEd(TComponent* AOwner);
  ~TZqMiniEd() override;

  // Shows the window. The first showing loads the start document into
  // the shared document; later ones (a restore after minimising among
  // them) keep what the user has written.
  void ShowWindow();
  // Minimises the window and restores it again.
  void Minimize();
  void Restore();
  // Whether the window may close (File > Close, or the frame's close): a
  // modified text is first saved (through Save As when it has no file
  // yet), dropped or kept, as the user answers.
  bool CloseQuery() override;

  // ---- the form's components ----
  QMenuBar* MainMenu1 = nullptr;
  TWinControl* MenuHost = nullptr;
  TWinControl* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  TZqToolbar* ZqToolbar1 = nullptr;
  TZqStyleScroller* ZqStyleScroller1 = nullptr;
  TZqPreview* ZqPreview1 = nullptr;
  TSplitter* Splitter2 = nullptr;
  TWinControl* EditPanel = nullptr;
  TZqRuler* ZqRuler1 = nullptr;
  TZqRichText* ZqRichText1 = nullptr;
  TSplitter* Splitter1 = nullptr;
  TZqRichText* ZqRichText2 = nullptr;
  TWinControl* GroupBox1 = nullptr;
  QListWidget* BookList = nullptr;
  QPushButton* InsBookmark = nullptr;
  TWinControl* StatusBar1 = nullptr;
  QStatusBar* StatusLine = nullptr;

  std::unique_ptr<TZqDialogCollection> ZqDialogCollection1;
  std::unique_ptr<TZqManageHeaderFooterDlg> ZqManageHeaderFooterDlg1;
  std::unique_ptr<TZqSymbolDlgEx> ZqSymbolDlgEx1;
  std::unique_ptr<TZqPagePropDlg> ZqPagePropDlg1;
  std::unique_ptr<TZqTabDlg> ZqTabDlg1;
  std::unique_ptr<TZqParagraphPropDlg> ZqParagraphPropDlg1;
  std::unique_ptr<TZqBulletDlg> ZqBulletDlg1;
  std::unique_ptr<TZqStyleDlg> ZqStyleDlg1;
  std::unique_ptr<TZqOneStyleDlg> ZqOneStyleDlg1;
  std::unique_ptr<TZqParagraphBorderDlgEx> ZqParagraphBorderDlgEx1;
  std::unique_ptr<TZqPreviewDlg> ZqPreviewDlg1;
  std::unique_ptr<TZqReportBandsDialog> ZqReportBandsDialog1;
  std::unique_ptr<TZqSearchReplaceDlg> ZqSearchReplaceDlg1;
  std::unique_ptr<TZqTableDlg> ZqTableDlg1;
  std::unique_ptr<TZqSuperMerge> ZqSuperMerge1;
  std::unique_ptr<TZqLanguageControl> ZqLanguageControl1;
  std::unique_ptr<TZqRTFStorage> ZqRTFStorage1;
  std::unique_ptr<TZqImageList> ZqImageList2;
  std::unique_ptr<TCustomActionList> ActionList1;
  TQuorvexCustomEditContolAction* QuorvexCustomEditContolAction1 = nullptr;
  std::unique_ptr<TPopupMenu> GraphicPopupMenu;
  std::unique_ptr<TOpenDialog> OpenDialog1;
  std::unique_ptr<TSaveDialog> SaveDialog2;
  std::unique_ptr<TSaveDialog> SaveDialog3;
  std::unique_ptr<TSaveDialog> SaveCopyDialog2;

  // Menu items that the window's own code reads or fills.
  QMenu* InsTextobject = nullptr;
  QAction* StyleScroller1 = nullptr;
  QAction* Syncronize1 = nullptr;
  QAction* Bookmarklist1 = nullptr;

  // ---- fields ----
  int32_t iMergeRun = 0;
  // The shared document and its properties; nil until an editor asks.
  TZqRTFDataCollection* RTFData = nullptr;
  // False once the window goes: a command step it opened is not closed on
  // a document that went with it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  TZqRTFProps* RTFDataProps = nullptr;
  // How often the shared document was made (once for the window's life).
  int32_t DocumentsMade() const { return FDocumentsMade; }
  bool StartDocumentLoaded() const { return FStartDocumentLoaded; }

  // ---- handlers ----
  void ZqRichText1InitializeRTFDataObject(TObject* Sender, TZqRTFDataCollection*& RTFDataObject,
                                          TZqRTFProps*& RTFPropsObject);
  void ZqRichText1AfterLoadText(TObject* Sender);
  void DoChangeCursorPos(TObject* Sender);
  void FormShow();
  void ZqRichText1MailMergeGetText(TObject* Sender, const UnicodeString& inspname,
                                   TZqMMInsertTextContents* Contents);
  void ZqRichText1PaintWatermark(TObject* Sender, TZqRTFEngineEdit* RTFEngine, TCanvas* toCanvas,
                                 const RECT& PageRect, int32_t XRes);
  void ZqRichText1PrepareParForPaint(TObject* Sender, TZqRTFEngineBasis* RTFEngine,
                                     TZqRTFDataBlock* RTFDataBlock, TParagraph* Par);
  void ZqRichText1TextObjGetTextEx(TZqTextObj* TXTObject, UnicodeString& PrintString);
  void ZqRichText1GetAttributeColor(TObject* Sender, TCharacterAttr*& CharStyle, TParagraph* par,
                                    int32_t posinpar);
  void ZqRichText1HyperLinkEvent(TObject* Sender, const UnicodeString& text,
                                 const UnicodeString& url, int32_t IgnoredNumber);
  void ZqRichText2TextObjectDblClick(TObject* Sender, TZqTextObj* pobj, TZqObject* obj,
                                     bool& Ignore);
  // Insert > Test Mailmerge: the next run over every merge field.
  void estMailmerge1Click();
  // Demo > Quorvex Language: the item's caption becomes the language.
  void ES1Click(QAction* Item);
  // The bookmark list: the cursor goes to the chosen bookmark.
  void BookListClick();
  // File > Export to PDF: the upper editor's pages into the file chosen,
  // which then opens with the desktop's program.
  void ExporttoPDF1Click();
  // Demo > Save/Load DOCX to/from Memorystream (+ Copy to file).
  void SaveLoadDOCXtofromMemorystream1Click(bool CopyToFile);
  // The image menu: the selected object's wrapping and position (Tag 1 to
  // 5), and its data saved into a file.
  void reltopagewrapleftandright1Click(int Tag);
  void Savetofile1Click();
  // Insert > Mergefield: a merge field of the name and text the user
  // gives, offered as FIELDn and Contentsn with n counting every query.
  void InsMergefieldClick();
  // Insert > Insert Embedded Data: a file of the open dialog, embedded.
  void InsertEmbeddedData1Click();
  // Insert > ZqReporter Sample: the sample report's eight bands.
  void InsZqReporterSampleClick();
  // Insert > Headertext and Footertext: the text of every page's header
  // or footer becomes the one edited.
  void ActivateHeaderFooter(TZqPagePropertyKind Kind);
  // File > New: after the save question, an empty document.
  void New1Click();
  // File > Load: the editor's open dialog and load. A file that cannot be
  // read is told in a box, in plain words, and leaves the text as it was.
  void Load1Click();
  // Opens a named file (the program's command line names it) as File >
  // Load opens the one chosen in its dialog, with the same box.
  bool LoadFile(const UnicodeString& FileName);
  // View > Splitscreen > Show/Hide Second Editor.
  void N2Editor1Click();
  // A zoom item of the View menu: the lower pane when it has the focus,
  // else the upper one, takes the item's zoom value.
  void humbnails1Click(QAction* Item);
  // View > RTL-Mode, checked or not.
  void RTLMode1Click(bool Checked);
  // An item of Insert > Textfield: a field of the item's kind at the
  // cursor of the editor that last had the focus.
  void InsTextobjectClick(QAction* Item);
  // View > Interactive Selectionmarker: the upper editor shows handles at
  // the ends of a selection while checked.
  void InteractiveSelectionmarker1Click(bool Checked);
  // Demo > Paragraph Properties (ZqCSS): the cursor paragraph outlined in
  // red while a box lists its attributes and those of the paragraphs
  // around it.
  void ParagraphPropertiesZqCSS1Click();
  // The text of that box for par and its parents.
  UnicodeString ParagraphPropertiesText(TParagraph* par) const;
  // The bookmark list's tag numbers, in list order.
  std::vector<int32_t> BookTags() const;
  // After a menu command: the editor it acted on (the one that last had
  // the focus, else the upper one) has the keyboard, unless the command
  // left a dialog open or closed the window.
  void FocusEditorAfterCommand();

private:
  friend class TZqMiniEdShowFilter;
  void BuildForm();
  void BuildMenu();
  void BuildGraphicPopupMenu();
  void SetUpEditors();
  void SetUpSharedAttributes();
  void BindEditorEvents();
  void FormCreate();
  void FormDestroy();
  void LayOutBanner();
  void LayOutBookmarks();
  // The captions and hints of the window's own actions follow the
  // language.
  void LocalizeOwnActions();
  // The title names the document's file ("Untitled" while it has none),
  // marked with a leading "*" while the text has unsaved changes, before
  // the program's caption.
  void UpdateTitle();
  // Runs a load of the upper editor; when it fails, the box tells which
  // file and why.
  bool LoadTold(const std::function<bool()>& Load);
  // After a load, one box tells which linked pictures could not be found.
  void TellMissingPictures();

  // The editor commands reached by their keys (Ctrl+B, Ctrl+E, Ctrl+F...).
  std::vector<std::unique_ptr<TQuorvexCustomAction>> FKeyActions;
  int32_t FDocumentsMade = 0;
  bool FStartDocumentLoaded = false;
  // Tells the window when an editor clears the shared document.
  std::unique_ptr<TZqEditBoxLinkCollection> FClearWatch;
  std::unique_ptr<QObject> FShowFilter;
  bool FCreated = false;
};
