// The interfaces through which the document model reads data it does not
// own: the row-and-column adapter that fills grid tables, and the archive
// interface of the package formats.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqParagraphList.h"

class TMemoryStream;
class TParagraph;
class TStream;

enum TZqDataSetAdapterNaviMode : uint8_t { zqadRecordNumber, zqadFirstNext };
enum TZqDataSetAdapterOption : uint8_t { zqadRequireMasterGroup };
using TZqDataSetAdapterOptions = TSet<TZqDataSetAdapterOption, zqadRequireMasterGroup>;
enum TZqDataSetAbstractFieldType : uint8_t {
  zqftString,
  zqftInteger,
  zqftBoolean,
  zqftFloat,
  zqftCurrency,
  zqftDate,
  zqftTime,
  zqftDateTime,
  zqftGraphic,
  zqftTextBlob,
  zqftFmtTextBlob,
  zqftNone
};
enum TZqAdapterCellState : uint8_t {
  zqstIsTemplate,
  zqstIsRowBreak,
  zqstIsLabel,
  zqstIsHeader,
  zqstDataFreeText,
  zqstIsFooter,
  zqstRemoveThisCell
};
using TZqAdapterCellStates = TSet<TZqAdapterCellState, zqstRemoveThisCell>;

// Every operation has a harmless default; a concrete adapter overrides
// what its source supports. A group object identifies the data set walked.
class TZqDataSetAbstractAdapter : public TComponent {
public:
  explicit TZqDataSetAbstractAdapter(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  virtual TZqDataSetAdapterNaviMode NaviMode() const { return FNaviMode; }
  virtual void SetNaviMode(TZqDataSetAdapterNaviMode value) { FNaviMode = value; }
  virtual TZqDataSetAdapterOptions Options() { return {}; }
  virtual bool HandleException(const Exception& /*E*/, const UnicodeString& /*EMessage*/,
                               TParagraph*& /*DestPar*/) {
    return false;
  }
  virtual TObject* BeginGroupAPI() { return nullptr; }
  virtual void EndGroupAPI(TObject* /*GroupAPIObject*/) {}
  virtual void InitGroupRow(TObject* /*GroupAPIObject*/, TParagraph* /*row*/, bool /*IsHeader*/,
                            bool /*IsFooter*/) {}
  virtual TObject* EnterGroup(TObject* /*GroupAPIObject*/, const UnicodeString& /*Name*/,
                              const UnicodeString* /*MasterID*/) {
    return nullptr;
  }
  virtual void ExitGroup(TObject* /*GroupAPIObject*/, TObject* /*Group*/) {}
  virtual int32_t GetRowCount(TObject* /*GroupAPIObject*/) { return 0; }
  virtual bool GetRow(TObject* /*GroupAPIObject*/, int32_t /*index*/) { return false; }
  virtual bool GetFirstRow(TObject* /*GroupAPIObject*/) { return false; }
  virtual bool GetNextRow(TObject* /*GroupAPIObject*/, UnicodeString& ErrorString) {
    ErrorString = u"NOP";
    return false;
  }
  virtual bool SetRowNr(TObject* /*GroupAPIObject*/, int32_t /*RowNr*/) { return true; }
  virtual void PrepareRow(TObject* /*GroupAPIObject*/, int32_t /*RowNr*/) {}
  virtual int32_t GetColumnCount(TObject* /*GroupAPIObject*/) { return 0; }
  virtual bool InitializeFieldCell(TObject* /*GroupAPIObject*/, int32_t /*index*/,
                                   const TZqAdapterCellStates& /*state*/, TParagraph* /*aCell*/,
                                   TParagraph* /*aTemplateCell*/) {
    return false;
  }
  virtual void AfterTemplateGridCreation(TObject* /*GroupAPIObject*/,
                                         const UnicodeString& /*Tablename*/,
                                         TParagraph*& /*grid*/) {}
  virtual UnicodeString GetColFieldname(TObject* /*GroupAPIObject*/, int32_t /*index*/) {
    return {};
  }
  virtual int32_t GetColFieldindex(TObject* /*GroupAPIObject*/,
                                   const UnicodeString& /*FieldName*/) {
    return -1;
  }
  virtual UnicodeString GetColFieldTitle(TObject* GroupAPIObject, int32_t index) {
    return GetColFieldname(GroupAPIObject, index);
  }
  virtual int32_t GetColFieldSize(TObject* /*GroupAPIObject*/, int32_t /*index*/) { return 0; }
  virtual TZqDataSetAbstractFieldType GetColFieldType(TObject* /*GroupAPIObject*/,
                                                      int32_t /*index*/) {
    return zqftString;
  }
  virtual TZqListValue GetColFieldContents(TObject* /*GroupAPIObject*/, int32_t /*index*/) {
    return UnicodeString();
  }
  virtual UnicodeString GetColFieldString(TObject* /*GroupAPIObject*/, int32_t /*index*/) {
    return {};
  }
  virtual bool GetColFieldData(TObject* /*GroupAPIObject*/, int32_t /*index*/,
                               TMemoryStream* /*data*/) {
    return false;
  }
  // Sets up a cell of a new grid template; Row is the data row from 1 (0 in
  // header and footer rows). The adapter may change the state (for example
  // ask for zqstRemoveThisCell).
  virtual void TemplateUpdateCell(TObject* /*GroupAPIObject*/, int32_t /*index*/,
                                  TParagraph* /*aParagraph*/, int32_t /*Row*/,
                                  TZqAdapterCellStates& /*State*/) {}
  virtual UnicodeString GetRowNameAndKey(TObject* /*GroupAPIObject*/) { return {}; }
  virtual bool GotoRow(TObject* /*GroupAPIObject*/, const UnicodeString& /*KeyValue*/) {
    return false;
  }
  virtual UnicodeString GetRowID(TObject* /*GroupAPIObject*/) { return {}; }
  virtual UnicodeString GetMasterID(TObject* /*GroupAPIObject*/) { return {}; }
  virtual bool TestColFieldContents(const UnicodeString& /*FieldName*/,
                                    const TZqListValue& /*Value*/) {
    return false;
  }
  virtual bool SetColFieldContents(const UnicodeString& /*FieldName*/,
                                   const TZqListValue& /*Value*/) {
    return false;
  }

private:
  TZqDataSetAdapterNaviMode FNaviMode = zqadRecordNumber;
};

enum TZqGridUpdateProcessRowState : uint8_t {
  zqstGroupStart,
  zqstDataStart,
  zqstDataSingleRow,
  zqstGroupFinalize
};

// The rows a grid update made for one master row.
class TZqGridUpdateClientRows : public TObject {
public:
  explicit TZqGridUpdateClientRows(TParagraph* row) : FCurrent(row), FFirst(row) {}
  ~TZqGridUpdateClientRows() override {
    for (int32_t i = 0; i < Fields.Count(); ++i) delete Fields.Items(i);
  }

  bool FHasHeader = false;
  TParagraph* FCurrent;
  TParagraph* FFirst;
  TParagraph* FFooter = nullptr;
  TParagraph* FLast = nullptr;
  TList<TObject> Fields;
  std::vector<double> Values;
};

// An archive of named entries; a concrete class wraps the platform's
// archive support. An adapter is opened once, on a stream for reading or
// for writing, and closed once.
class TZqIoZIPInterfaceAbstract : public TObject {
public:
  virtual bool OpenRead(TStream& Stream) = 0;
  virtual bool OpenWrite(TStream& Stream) = 0;
  virtual void Close() = 0;
  virtual int32_t FileCount() = 0;
  virtual UnicodeString Filename(int32_t Index) = 0;
  virtual bool ExtractToStream(const UnicodeString& Filename, TStream& Stream) = 0;
  // Adds the whole stream as an entry; an entry of that name already there
  // stays and the new one is dropped.
  virtual void AddFromStream(const UnicodeString& Filename, TStream& Stream) = 0;
  // The entry as text: UTF-16 after a byte-order mark, else 8-bit text in
  // the process code page; empty when the entry cannot be extracted.
  UnicodeString ExtractToString(const UnicodeString& Filename);
};

enum TZqIoXMLNavigateMode : uint8_t {
  zqxmlFromRoot,
  zqxmlInner,
  zqxmlSibling,
  zqxmlFirstChild,
  zqxmlNextElement
};

// Read access to one XML text at a time: load it, move a current element
// through it and read that element's name, text and attributes.
class TZqIoXMLInterfaceAbstract : public TObject {
public:
  virtual void Initialize() = 0;
  virtual void Finalize() = 0;
  virtual bool LoadFromString(const UnicodeString& Text) = 0;
  // ParamName null: any element of that name.
  virtual bool NavigateTo(TZqIoXMLNavigateMode Mode, const UnicodeString& TagName,
                          const UnicodeString& ParamValue, const UnicodeString* ParamName) = 0;
  // ParamName null: the element's text.
  virtual UnicodeString ReadValue(const UnicodeString* ParamName) = 0;
  virtual UnicodeString ReadName() = 0;
};

// The adapter classes the package formats make their adapters from; null
// while no unit has stored one (the support is missing then).
using TZqIoZIPInterfaceClass = TZqIoZIPInterfaceAbstract* (*)();
using TZqIoXMLInterfaceClass = TZqIoXMLInterfaceAbstract* (*)();
extern TZqIoZIPInterfaceClass ZqIoZIPInterfaceClass;
extern TZqIoXMLInterfaceClass ZqIoXMLInterfaceClass;
