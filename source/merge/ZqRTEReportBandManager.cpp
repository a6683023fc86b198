// How band marks look, and the band paragraphs of a merge's template by
// index and at the cursor.
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

// Finds the band paragraphs of a merge's template and hands out the TZqBand behind each, next to
// the font, colours and height used for their marks. The index is the running number of group,
// header, data and footer paragraphs, met in a walk from FirstBodyPar over Next. Nothing is
// cached, so an index shifts as soon as a band paragraph is added or removed before it.
// ZqReportBand turns the paragraph found into its band object.
bool IsBandPar(const TParagraph* par) {
  switch (par->ParagraphType()) {
    case zqIsReportGroup:
    case zqIsReportHeaderBand:
    case zqIsReportDataBand:
    case zqIsReportFooterBand:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ====================================================== band properties

TZqBandProps::TZqBandProps() : FFont(std::make_unique<TFont>()) {
  FFont->SetName(u"Arial");
  FFont->SetSize(11);
}

TZqBandProps::~TZqBandProps() = default;

// Copies into the owned font, so the caller keeps Value; null leaves the font as it is.
void TZqBandProps::SetFont(const TFont* Value) {
  if (Value != nullptr && Value != FFont.get()) FFont->Assign(Value);
}

void TZqBandProps::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TZqBandProps*>(Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  // The font goes first: in a manager its change recomputes BandHeightTW, and the line after it
  // then puts the source's height in force.
  SetFont(source->Font());
  BandHeightTW = source->BandHeightTW;
  HeaderColor = source->HeaderColor;
  FooterColor = source->FooterColor;
  DataColor = source->DataColor;
  GroupColor = source->GroupColor;
  HeaderFontColor = source->HeaderFontColor;
  FooterFontColor = source->FooterFontColor;
  DataFontColor = source->DataFontColor;
  GroupFontColor = source->GroupFontColor;
}

// ========================================================= band manager

TZqBandManager::TZqBandManager(TZqSuperMerge* Merge) : FMerge(Merge) {
  // Hooked after the defaults: a new manager keeps its height of 283
  // though its font has 11 points.
  Font()->OnChange = [this](TObject* Sender) { DoChangeFont(Sender); };
}

void TZqBandManager::DoChangeFont(TObject* Sender) {
  (void)Sender;
  // Size 12 gives 12 * 20 + 90 = 330, replacing a height that was set by hand.
  BandHeightTW = Font()->Size() * 20 + 90;
}

TZqRTFDataCollection* TZqBandManager::Source() const {
  return FMerge != nullptr ? FMerge->Source() : nullptr;
}

int32_t TZqBandManager::Count() const {
  TZqRTFDataCollection* source = Source();
  if (source == nullptr) return 0;
  int32_t count = 0;
  for (TParagraph* par = source->FirstBodyPar(); par != nullptr; par = par->Next()) {
    if (IsBandPar(par)) ++count;
  }
  return count;
}

TParagraph* TZqBandManager::BandParagraph(int32_t Index) const {
  TZqRTFDataCollection* source = Source();
  if (source == nullptr) throw Exception(u"Source not assigned");
  // A negative index skips the walk and ends in the same exception as one past the last band.
  if (Index >= 0) {
    int32_t count = 0;
    for (TParagraph* par = source->FirstBodyPar(); par != nullptr; par = par->Next()) {
      if (!IsBandPar(par)) continue;
      if (count == Index) return par;
      ++count;
    }
  }
  throw Exception(u"Band [" + IntToStr(Index) + u"] not found!");
}

TParagraph* TZqBandManager::CurrentBandPar() const {
  TZqRTFDataCollection* source = Source();
  if (source == nullptr || source->Cursor() == nullptr) return nullptr;
  TParagraph* par = source->Cursor()->active_paragraph;
  return par != nullptr && IsBandPar(par) ? par : nullptr;
}

TZqBand* TZqBandManager::CurrentBand() const { return ZqReportBand(CurrentBandPar()); }

TZqBand* TZqBandManager::GetBand(int32_t Index) const { return ZqReportBand(BandParagraph(Index)); }

// A bad index throws before x is looked at, and a null x changes nothing. Variables and band
// options of the target stay.
void TZqBandManager::SetBand(int32_t Index, const TZqBand* x) const { GetBand(Index)->Assign(x); }
