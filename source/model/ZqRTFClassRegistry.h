// The process-wide environment: the registries of reader, writer and
// embedded-object classes through which documents find code they do not know
// at compile time, and the reference devices, double-buffer bitmap, printing
// state and paper tables that engines and printing code share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"
#include "source/model/ZqReaderWriter.h"

class TBitmap;
class TObject;
class TZqRTFDataCollectionBase;

// What the registry knows of an embedded-object class: its name, whether it
// is the object for a file extension (without the dot), and its constructor
// with the container as owner (nil while the class is only known by name).
struct TZqObjectClassRecord {
  const char16_t* ClassName;
  bool (*UseForExtension)(const UnicodeString& FileExtension);
  std::unique_ptr<TObject> (*Create)(TZqRTFDataCollectionBase* Owner);
};
using TZqObjectClass = const TZqObjectClassRecord*;

// The base class of embedded objects, and the helper that stores text
// objects temporarily; neither stands for any extension.
TZqObjectClass ZqObjectBaseClass();
TZqObjectClass ZqTempSaveTextObjHelperClass();

// A class list: ordered, duplicates allowed.
template <class TClass>
class TZqClassList {
public:
  void Register(std::initializer_list<TClass> classes) {
    for (TClass c : classes) FItems.push_back(c);
  }
  // Removes the first occurrence of each class.
  void UnRegister(std::initializer_list<TClass> classes) {
    for (TClass c : classes) {
      for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (*it == c) {
          FItems.erase(it);
          break;
        }
      }
    }
  }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TClass operator[](int32_t index) const { return FItems[static_cast<size_t>(index)]; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  std::vector<TClass> FItems;
};

using TZqCreateObjectEvent =
    std::function<void(TZqRTFDataCollectionBase* RTFData, const UnicodeString& FileExtension,
                       TZqObjectClass& ObjectClass)>;

// The environment's mail-merge question: the field name and the merge's
// contents object.
using TZqEnviromentMailMergeGetTextEvent = std::function<void(
    TObject* Sender, const UnicodeString& inspname, TObject* MMInsertTextContents)>;

class TQuorvexBasicEnviroment : public TComponent {
public:
  explicit TQuorvexBasicEnviroment(TComponent* AOwner = nullptr);
  ~TQuorvexBasicEnviroment() override;

  // Reference devices (nil unless a subclass makes them).
  virtual TObject* GetScreenReference() { return FScreenReference; }
  virtual TObject* GetPrinterReference() { return FPrinterReference; }
  // Resolutions in pixels per inch, times 8 while ZqHighResolutionMode is on.
  virtual int32_t ScreenPixelsPerInchX() const;
  virtual int32_t ScreenPixelsPerInchY() const;
  virtual int32_t PrinterPixelsPerInchX() const;
  virtual int32_t PrinterPixelsPerInchY() const;
  // The object class for a file extension (one leading dot ignored): the
  // event first, then the last registered class that accepts it, then the
  // base class for "TZqObject"; nil otherwise.
  virtual TZqObjectClass GetZqObjectForExtension(TZqRTFDataCollectionBase* RTFData,
                                                 const UnicodeString& FileExtension);

  void RegisterReader(std::initializer_list<TZqReaderWriterClass> AClasses) {
    FReaderList.Register(AClasses);
  }
  void RegisterWriter(std::initializer_list<TZqReaderWriterClass> AClasses) {
    FWriterList.Register(AClasses);
  }
  void RegisterZqObject(std::initializer_list<TZqObjectClass> AClasses) {
    FZqObjectList.Register(AClasses);
  }
  void UnRegisterReader(std::initializer_list<TZqReaderWriterClass> AClasses) {
    FReaderList.UnRegister(AClasses);
  }
  void UnRegisterWriter(std::initializer_list<TZqReaderWriterClass> AClasses) {
    FWriterList.UnRegister(AClasses);
  }
  void UnRegisterZqObject(std::initializer_list<TZqObjectClass> AClasses) {
    FZqObjectList.UnRegister(AClasses);
  }
  const TZqClassList<TZqReaderWriterClass>& ReaderList() const { return FReaderList; }
  const TZqClassList<TZqReaderWriterClass>& WriterList() const { return FWriterList; }
  const TZqClassList<TZqObjectClass>& ZqObjectList() const { return FZqObjectList; }
  // Classes of further graphic kinds that hosts may register; the document
  // model does not consult them.
  TZqClassList<TZqObjectClass>& GraphicList() { return FGraphicList; }

  // Copies the three lists and the two creation events from another
  // environment; any other source changes nothing.
  void Assign(const TPersistent* Source) override;
  void Loaded() override;

  std::function<void(TObject* Sender)> FOnCreate;
  TZqCreateObjectEvent FOnCreateObject;
  // Asked by the mail merge for every field; the last argument is the
  // merge's contents object (TZqMMInsertTextContents).
  TZqEnviromentMailMergeGetTextEvent FOnMailMergeGetText;

  // Shared painting bitmap and the engine whose picture it holds.
  TBitmap* global_doublebuffer() const { return FDoubleBuffer.get(); }
  TObject* global_doublebuffer_reference = nullptr;

  // Printing state shared by the printing code.
  // Nesting count of the open print jobs.
  int32_t globale_Printing = 0;
  bool globale_PrintingNeedEndPage = false;
  bool globale_JustStartedPrinting = false;
  uint32_t globale_PrintOptions = 0;
  int32_t globale_PrintingPageNr = 0;
  bool globale_InPrintPages = false;
  int32_t FCombinedPrintPageCount = 0;
  // Paper tables: codes, sizes in points and names.
  std::vector<uint16_t> globale_PaperDEFCodes;
  std::vector<std::pair<int32_t, int32_t>> globale_PaperDEFSizes;  // width, height
  std::vector<UnicodeString> globale_PaperDEFNames;
  intptr_t globale_LastInitPrinterHandle = 0;

protected:
  TObject* FLockedDC = nullptr;
  TObject* FScreenReference = nullptr;
  TObject* FPrinterReference = nullptr;

private:
  TZqClassList<TZqReaderWriterClass> FReaderList;
  TZqClassList<TZqReaderWriterClass> FWriterList;
  TZqClassList<TZqObjectClass> FZqObjectList;
  TZqClassList<TZqObjectClass> FGraphicList;
  std::unique_ptr<TBitmap> FDoubleBuffer;
};

// Off at start; nothing in this system turns it on.
extern bool ZqHighResolutionMode;

// The global environment (nil before the document model starts and after it
// shuts down).
TQuorvexBasicEnviroment* ZqGlobalEnviroment();
// Replaces the global environment by another one (which takes over the
// lists through Assign when the caller wants them); nil frees it.
void ZqSetGlobalEnviroment(std::unique_ptr<TQuorvexBasicEnviroment> Enviroment);
