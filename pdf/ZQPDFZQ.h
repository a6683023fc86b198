// The editor-bound PDF export: the laid-out pages of a rich-text control
// (Source) become PDF pages. Every page starts a PDF page of the page's
// size at the document's resolution; the control's page painter draws it
// into the export canvas together with the records of links, bookmarks
// and structure tags; the paragraph styles go out as layout classes and
// the outline levels of headings as outline entries.
//
// The source is held through the engine's control interface, so that the
// export needs no editor: the program hands it its editor, tests a double
// over a paint engine with a laid-out document.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pdf/ZQPDFR1.h"
#include "platform/graphics/colors.h"
#include "source/engine/ZqRTFEngineTypes.h"

class TParagraph;
class TZqObject;
class TZqRTFEnginePaint;
class TZqTextObj;

// Before and after a page: its index (from 0) and a text range (always 0, 0).
using TZqPDFPrintPageEvent =
    std::function<void(TObject* Sender, int32_t Number, int32_t FromPos, int32_t Length)>;
// Kept and copied for applications; the export does not call it.
using TZqPDFPrintObjectEvent =
    std::function<void(TZqCustomPDFExport* Sender, TZqRTFEnginePaint* Memo, TZqTextObj* PObj,
                       TZqObject* Obj, const RECT& R, bool& Abort)>;
// Before an outline entry is made: the handler may change caption and
// level, or skip the entry with Abort.
using TZqPDFPrintOutlineEvent =
    std::function<void(TZqCustomPDFExport* Sender, TZqRTFEnginePaint* Memo, TParagraph* par,
                       int32_t posinpar, UnicodeString& Caption, int32_t& level, bool& Abort)>;

class TZqPDFExport : public TZqCustomPDFExport {
public:
  explicit TZqPDFExport(TComponent* AOwner);
  ~TZqPDFExport() override;

  // Uses the engine sizing values of the editor export, then starts.
  void BeginDoc() override;
  // Ends the document, then repaints the source.
  void EndDoc() override;
  // Without a source: clears StartPageAtOnce. Otherwise fills the record
  // with the document's paper size at the given resolution, so that the
  // first page's size reaches the engine at BeginDoc.
  void GetStartPageInit(int32_t PageNumber, TZqPDF_InitRec& rec, int32_t yres,
                        int32_t xres) override;
  // The base's properties, and from another editor export also its own.
  void Assign(const TPersistent* Source) override;

  // All pages.
  void Print();
  void Execute();
  // Pages first to last (from 0; clamped to the laid-out pages). Opens and
  // ends the document unless one is open already.
  void PrintPages(int32_t first, int32_t last);

  // ---- Published ----
  TZqCustomRTFControl* Source() const { return FSource; }
  void SetSource(TZqCustomRTFControl* value);
  TZqPDFPrintPageEvent OnBeforePrintPage;
  TZqPDFPrintPageEvent OnAfterPrintPage;
  TZqPDFPrintObjectEvent OnPrintObject;
  TZqPDFPrintOutlineEvent OnPrintOutline;
  // Paragraph styles go out as layout classes (also with a PDF/A mode).
  bool CreatePDFTags = true;
  // Kept and copied; the export does not use them.
  bool ReplaceBullets = false;
  bool ConvertMetafileToBitmaps = false;
  bool AutoOutlineLevels = false;
  // The colour of headers and footers, handed to the engine with each page.
  TColor HeaderFooterColor() const { return FHeaderFooterColor; }
  void SetHeaderFooterColor(TColor value) { FHeaderFooterColor = value; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // The pages of an open document.
  void ExportPages(int32_t first, int32_t last);
  // Pages first to last of ExportPages painted here while the page before
  // goes into the file on a second thread.
  void ExportPagesAhead(int32_t first, int32_t last,
                        const std::function<void(int32_t, int32_t&, int32_t&)>& pageSize,
                        const std::function<void(int32_t, TCanvas&)>& paint,
                        const std::function<void(int32_t)>& gauge);
  void WriteStyleRecords();
  void AddOutlines(TZqRTFEnginePaint& engine, int32_t pageIndex, int32_t xres, int32_t yres);

  TZqCustomRTFControl* FSource = nullptr;
  TComponent* FSourceComponent = nullptr;
  // The last outline entry made at each level 0 to 10, and the level of
  // the last entry.
  std::array<int32_t, 11> FOutlineNr{};
  int32_t FLastOutlineNr = 0;
  // The images a document got so far: the next export into the same open
  // document numbers its images on from here.
  int32_t FDocImageNr = 0;
};
