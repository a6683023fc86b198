/*
 * Holds the one process-wide environment and answers which embedded-object class serves a file
 * extension. Units fill the lists through the inline registration methods, and a lookup asks the
 * event before it walks the object list. A replacement environment gets the lists only if the
 * caller runs Assign before the swap. The resolution getters compute their value at each call, so
 * a change of ZqScreenResolution or ZqHighResolutionMode shows at once.
 */
#include "source/model/ZqRTFClassRegistry.h"

#include "platform/graphics/bitmap.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqRTEPlatform.h"

bool ZqHighResolutionMode = false;

namespace {

// The environment holds device contexts over drawing objects of other
// units; the units' shut-down frees it. A program that ends without shutting
// the units down leaves it alone rather than freeing it after those objects.
std::unique_ptr<TQuorvexBasicEnviroment>& GlobalEnviroment() {
  // The holder itself is never deleted, so no static destructor frees the environment at exit;
  // only ZqSetGlobalEnviroment does.
  static auto* enviroment = new std::unique_ptr<TQuorvexBasicEnviroment>;
  return *enviroment;
}

bool NoExtension(const UnicodeString&) { return false; }

// The printer resolution until a printer reference device reports its own.
constexpr int32_t kPrinterPixelsPerInch = 600;

// With the mode on, 96 becomes 768 and the printer's 600 becomes 4800.
int32_t Scaled(int32_t ppi) { return ZqHighResolutionMode ? ppi * 8 : ppi; }

int32_t ScreenPixelsPerInch() { return ZqScreenResolution > 0 ? ZqScreenResolution : 96; }

}  // namespace

TZqObjectClass ZqObjectBaseClass() {
  // The record is static because its address is the identity of the class: lists store and compare
  // the pointer.
  static const TZqObjectClassRecord record{u"TZqObject", &NoExtension, nullptr};
  return &record;
}

TZqObjectClass ZqTempSaveTextObjHelperClass() {
  static const TZqObjectClassRecord record{u"TZqTempSaveTextObjHelper", &NoExtension, nullptr};
  return &record;
}

TQuorvexBasicEnviroment::TQuorvexBasicEnviroment(TComponent* AOwner)
    : TComponent(AOwner), FDoubleBuffer(std::make_unique<TBitmap>()) {}

TQuorvexBasicEnviroment::~TQuorvexBasicEnviroment() {
  global_doublebuffer_reference = nullptr;
  globale_PaperDEFCodes.clear();
  globale_PaperDEFSizes.clear();
  globale_PaperDEFNames.clear();
}

int32_t TQuorvexBasicEnviroment::ScreenPixelsPerInchX() const {
  return Scaled(ScreenPixelsPerInch());
}
int32_t TQuorvexBasicEnviroment::ScreenPixelsPerInchY() const {
  return Scaled(ScreenPixelsPerInch());
}
int32_t TQuorvexBasicEnviroment::PrinterPixelsPerInchX() const {
  return Scaled(kPrinterPixelsPerInch);
}
int32_t TQuorvexBasicEnviroment::PrinterPixelsPerInchY() const {
  return Scaled(kPrinterPixelsPerInch);
}

TZqObjectClass TQuorvexBasicEnviroment::GetZqObjectForExtension(
    TZqRTFDataCollectionBase* RTFData, const UnicodeString& FileExtension) {
  UnicodeString ext = FileExtension;
  // Only one dot goes: ".png" becomes "png", but "..png" becomes ".png".
  if (!ext.empty() && ext.front() == u'.') ext.erase(0, 1);
  TZqObjectClass result = nullptr;
  if (FOnCreateObject) FOnCreateObject(RTFData, ext, result);
  // The event's choice is final, and an empty extension is not offered to the registered classes.
  if (result == nullptr && !ext.empty()) {
    // The last accepting class wins: a later unit overrides an earlier one.
    for (TZqObjectClass c : FZqObjectList) {
      if (c->UseForExtension != nullptr && c->UseForExtension(ext)) result = c;
    }
  }
  if (result == nullptr && SameText(ext, u"TZqObject")) result = ZqObjectBaseClass();
  return result;
}

void TQuorvexBasicEnviroment::Assign(const TPersistent* Source) {
  const auto* other = dynamic_cast<const TQuorvexBasicEnviroment*>(Source);
  if (other == nullptr || other == this) return;
  // The graphic list, the mail-merge event, the paper tables and the printing state stay those of
  // this environment.
  FReaderList = other->FReaderList;
  FWriterList = other->FWriterList;
  FZqObjectList = other->FZqObjectList;
  FOnCreate = other->FOnCreate;
  FOnCreateObject = other->FOnCreateObject;
}

void TQuorvexBasicEnviroment::Loaded() {
  TComponent::Loaded();
  if (FOnCreate) FOnCreate(this);
}

TQuorvexBasicEnviroment* ZqGlobalEnviroment() { return GlobalEnviroment().get(); }

void ZqSetGlobalEnviroment(std::unique_ptr<TQuorvexBasicEnviroment> Enviroment) {
  GlobalEnviroment() = std::move(Enviroment);
}
