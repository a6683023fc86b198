// The PDF writer device and the objects it writes. Every object of a PDF
// file derives from TZqCustomPDFType: it gets its object number there, its
// cross-reference entry, the frame around its body and the RC4 encryption
// of its strings and stream data under a key of its own. All bytes reach the
// file through the device's raw writes, so stream positions are the offsets
// the cross-reference table records.
//
// ZqPDFDevObjects.cpp holds the object base and the cross-reference
// bookkeeping, ZqPDFDevOutput.cpp the device's output layer,
// ZqPDFDevValues.cpp the value and stream objects and ZqPDFDevFilters.cpp
// the stream filters.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/ZqPdfDC.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/streams.h"

class TZqPDFDevice;

// The failure of a PDF object or of the writer's output ("Device not open",
// "Object has no owner", "Problem in input PDF file", ...).
ZQ_DECLARE_EXCEPTION(EZqPDFError, Exception)

// ---- The object base ----

class TZqCustomPDFType : public TObject {
public:
  explicit TZqCustomPDFType(TZqPDFDevice* AOwner);
  ~TZqCustomPDFType() override;
  TZqCustomPDFType(const TZqCustomPDFType&) = delete;
  TZqCustomPDFType& operator=(const TZqCustomPDFType&) = delete;

  // Reads the dictionary that starts at Pos of an input file and hands its
  // text to SetAsString; a position of 0 or less does nothing.
  virtual void LoadFromStream(TStream& Stream, int64_t Pos);
  virtual std::string AsString();
  virtual void SetAsString(const std::string& Value, TStream& Stream);
  // "12 0 R"; reserves a number when the object has none yet.
  virtual std::string AsReferenceString();
  virtual uint32_t AsReferenceNr();
  virtual std::string AsReferenceArrayString();
  // Records the entry at the output's position; once per update.
  virtual void UpdateXRef();
  virtual void WriteIt();
  virtual void WriteListReferences(const std::string& Key,
                                   const std::vector<TZqCustomPDFType*>& List);
  virtual void WriteListResReferences(const std::string& Key, const std::string& ItemPrefix,
                                      int32_t StartNr,
                                      const std::vector<TZqCustomPDFType*>& List);

  // "12 0 obj", and CR LF "<<" unless the body is no dictionary.
  std::string ObjStart() const;

  // RC4 under the object key, in place (nothing when not encrypting).
  void Encrypt(void* Buffer, int64_t Len);
  std::string EncryptStr(std::string_view s);
  // The UTF-16 characters' bytes in memory order (little-endian), encrypted.
  std::string EncryptStrW(std::u16string_view s);
  // A text string ready to stand between "(" and ")".
  std::string EncryptClean(std::u16string_view s, bool NeverUnicode, bool BigEndian,
                           bool AlwaysUnicode = false);
  // "<feff...>" encrypted; "<>" for an empty text.
  std::string EncryptHex(std::u16string_view s);
  std::string EncryptHexNoFFFE(std::u16string_view s);

  // Whether strings and stream data of this object are encrypted now.
  bool Encrypting() const;

  TZqPDFDevice* Owner = nullptr;
  int32_t FWriteInUpdateNr = 0;
  uint32_t FObjNumber = 0;
  bool FIgnored = false;
  std::string FObjName;
  bool FIsReference = false;
  bool FWasWritten = false;
  bool FNoStartEndCodes = false;
  std::string FReferenceName;
  bool FDoNotEncrypt = false;
};

// The encryption dictionary. Its password algorithms belong to the security
// handler; here it only marks a document as encrypted and is itself never
// encrypted.
class TVESKEncryptInfo : public TZqCustomPDFType {
public:
  explicit TVESKEncryptInfo(TZqPDFDevice* AOwner);
};

// ---- Value objects ----

class TZqPDFString : public TZqCustomPDFType {
public:
  TZqPDFString(TZqPDFDevice* AOwner, std::string AValue);
  std::string AsString() override;

  std::string Value;  // 8-bit text, or PDF code with AsPDFCode
  bool AsPDFCode = false;
};

class TZqPDFName : public TZqCustomPDFType {
public:
  TZqPDFName(TZqPDFDevice* AOwner, std::string AValue);
  std::string AsString() override;

  std::string Value;
};

class TZqPDFNull : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  std::string AsString() override;
};

// Numbers written as an array that leaves out the last one (a widths array
// holds one entry past its range).
class TZqPDFNumArray : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  void Append(int32_t Value) { FList.push_back(Value); }
  void Clear() { FList.clear(); }
  int32_t Value(int32_t Index) const;
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  std::string AsString() override;

  std::vector<int32_t> FList;
};

// A container of objects; its owner writes their references.
class TZqPDFArray : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  ~TZqPDFArray() override;
  void Append(TZqCustomPDFType* Item) { FList.push_back(Item); }

  std::vector<TZqCustomPDFType*> FList;
  bool DontFreeElements = false;
};

// Keys and values, in pairs; frees both.
class TZqPDFDictionary : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  ~TZqPDFDictionary() override;
  void Append(TZqCustomPDFType* Key, TZqCustomPDFType* Value);

  std::vector<TZqCustomPDFType*> FList;
};

// A dictionary of named entries, each with an optional referenced object.
class TZqPDFArrayObj : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  void AddReference(const std::string& Name, TZqCustomPDFType* Obj);
  void AddName(const std::string& Name, const std::string& Value);
  void WriteIt() override;

  struct TEntry {
    std::string Text;
    TZqCustomPDFType* Obj = nullptr;  // not owned
  };
  std::vector<TEntry> FNames;
};

// An encoding dictionary body built by the font resources.
class TZqEncodingVector : public TZqCustomPDFType {
public:
  TZqEncodingVector(TZqPDFDevice* AOwner, std::string AValue, uint32_t ACharSet);
  std::string AsString() override;

  uint32_t CharSet = 0;
  std::string Value;
};

// ---- Text helpers ----

// "D:20170501130509": no separators and no time zone.
std::string PDFDateStr(TDateTime Value);
// Characters at or below 32 and # ( ) / \ as #XX.
std::string EscapeName(std::string_view s);
// FE FF and the text's UTF-16 big-endian bytes; "" for "".
std::string UTF8ToPDFUnicode(std::string_view s);

// ---- Streams ----

// Stream kinds.
constexpr uint16_t kZqStreamContents = 84;  // pages, forms, metadata
constexpr uint16_t kZqStreamEmbedded = 69;  // embedded files

// The most an input stream may inflate to, whatever the file's size.
constexpr int64_t kZqMaxInflatedStream = int64_t{256} << 20;

class TZqPDFStream : public TZqCustomPDFType {
public:
  TZqPDFStream(TZqPDFDevice* AOwner, uint16_t ATypC);
  ~TZqPDFStream() override;

  virtual void WriteStart();
  virtual void WriteParams();
  virtual void WriteEnd();

  // Data writers (WriteStart first).
  void RawWrite(std::string_view s);
  void RawWrite(std::u16string_view s);
  void RawWriteLN(std::string_view s);
  void Append(std::string_view s);
  void AppendW(std::u16string_view s);

  // ---- Filters ----
  void EncodeFlate(int LevelIndex);
  void EncodeRunLength();
  void EncodeASCII85();
  void EncodeASCIIHex();
  void EncodeDCT(bool Encode);
  void EncodeCCITT(bool Encode);
  // Undoes ASCII85 and Flate of a stream read from an input file of
  // InputFileSize bytes (0 when unknown). Inflating stops at a limit taken
  // from the file's size and at MaxInflated; reaching it is an error.
  void DecodeStream(int64_t InputFileSize = 0, int64_t MaxInflated = kZqMaxInflatedStream);
  void DecodeASCII85();

  // The data as bytes (for readers of decoded input streams and tests).
  std::string Data() const;
  void SetData(std::string_view Bytes);

  uint32_t BoxW = 0, BoxH = 0;
  uint8_t ImgModes = 0, PDFInput = 0, FIsForm = 0;
  bool FJPEGCompressed = false;
  uint16_t FTypC = 0;
  std::string FFilters;
  std::string FPresetFilter;
  uint32_t FLength1 = 0;
  TZqPDFStream* next = nullptr;
  std::string imagename;
  int32_t imagew = 0, imageh = 0;
  std::string SMaskRef;
  int64_t bitmap_size = 0;
  int64_t bitmap_wh = 0;
  std::array<uint8_t, 32> bitmap_hash{};
  uint32_t Bitmap_ObjNr = 0;
  bool FNoFilter = false;
  std::unique_ptr<TMemoryStream> FContents;
  bool FDontEncryptThisStream = false;
  bool Compressed = false;
  bool IsBinary = false;
  std::string AnyStreamParams;

private:
  void SwapIn(std::unique_ptr<TMemoryStream> Result, const char* FilterName);
  TMemoryStream& Contents();
};

// ---- The device ----

// Document information texts.
class TZqDeviceInfoBlock : public TPersistent {
public:
  void Assign(const TPersistent* Source) override;

  std::string Author, Date, ModDate, Creator, Producer, Title, Subject, Keywords;
  bool DontSaveInfo = false;
  std::vector<std::string> OtherInfoTexts;  // key=value lines
  bool IsUTF8 = false;
  std::string CopyrightNotice, CopyrightURL;
  bool CopyrightPublicDomain = false;
};

enum TZqCompressStreamMethod : uint8_t {
  zqCompressNone,
  zqCompressFlate,
  zqCompressRunlength,
  zqCompressFastFlate,
};
enum TZqEncodeStreamMethod : uint8_t { zqEncodeNone, zqASCII85Encode, zqASCIIHexEncode };

using TVESKInfoEvent =
    std::function<void(TZqPDFDevice* Sender, int32_t id, int32_t num, const std::string& text)>;
using TZqWriteObjectEvent = std::function<void(TZqPDFDevice* Sender, TZqCustomPDFType* Obj)>;

class TZqPDFDevice : public TZqGenericPSDevice {
public:
  TZqPDFDevice();
  ~TZqPDFDevice() override;

  // ---- Raw writes (raise "Device not open" outside a document) ----
  void RawWrite(std::string_view s);
  void RawWrite(std::u16string_view s);
  void RawWrite(const char* s) { RawWrite(std::string_view(s)); }
  void RawWriteLN(std::string_view s);
  void RawWriteLN(std::u16string_view s);
  void RawWriteLN(const char* s) { RawWriteLN(std::string_view(s)); }
  void RawWriteW(std::u16string_view s);
  void RawWriteFloat(long double Value);
  void RawWriteMediabox(long double Width, long double Height);
  void WriteString(TZqCustomPDFType* Obj, std::string_view Key, std::string_view Contents);
  void WriteString(TZqCustomPDFType* Obj, std::u16string_view Key,
                   std::u16string_view Contents);
  void WriteStringW(TZqCustomPDFType* Obj, std::string_view Key, std::u16string_view Contents);

  static std::string HexString(const void* Bytes, int64_t Count);

  virtual void CheckOpenPage();
  virtual void Finish();

  TZqPDFString* FieldResource();
  void SetInfo(const TZqDeviceInfoBlock& Value);
  // Frees an own stream; a non-nil stream becomes the foreign output.
  void SetOutStream(TStream* Value);
  TStream* OutStream() const { return FOutStream; }

  // ---- The finished document ----
  int64_t GetSize();
  int64_t GetBuf(int64_t BufSize, void* Buffer);
  void WriteToBuffer(void* Buffer, int64_t Count);
  void WriteToFile(const UnicodeString& FileName);
  void WriteToStream(TStream& Stream);

  // Reports a numbered message; never raises.
  void Error(int32_t Number, const std::string& Param);
  static std::string ErrorMessage(int32_t Number, const std::string& Param);

  static int64_t EmbedStreamWrite(TStream* Stream, const void* Buffer, int64_t Count);
  static int64_t EmbedStreamRead(TStream* Stream, void* Buffer, int64_t Count);

  // Opens the cross-reference list of the next incremental update.
  void StartIncrementalUpdate();

  // ---- Fields ----
  std::vector<std::vector<std::string>> FXRef;  // one list per update
  std::vector<uint32_t> FXRefPos;
  int32_t FIncUpd = 0;
  TStream* FOutStream = nullptr;  // owned unless FForeignOutStream
  bool FForeignOutStream = false;
  bool FStreamIsOpen = false;
  bool FPageIsOpen = false;
  UnicodeString FFilename;
  int32_t ReadPDFMode = 0;
  TZqDeviceInfoBlock FInfo;
  std::unique_ptr<TZqPDFString> FFieldResource;
  TVESKInfoEvent FONInfo;
  TVESKEncryptInfo* FEncryptInfo = nullptr;  // not owned here
  int32_t FSecurity = 0;                    // 0 40-bit, 1 128-bit
  std::array<uint8_t, 16> FEncryptKey{};
  TZqWriteObjectEvent FOnWriteObject;
  TZqCompressStreamMethod FCompressStreamMethod = zqCompressNone;
  TZqEncodeStreamMethod FEncodeStreamMethod = zqEncodeNone;
};

// Numbers of the object layer: 3 decimals in fixed notation, never in
// exponent form (the range is clamped as in page content).
std::string ZqFormatFixed3(long double Value);
// "0", "1", whole numbers in decimal, otherwise 3 decimals.
std::string FloatToPDFStr(long double Value);
