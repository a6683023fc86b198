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
// the stream filters. ZqPDFDevSecurity.cpp holds the security handler,
// ZqPDFDevOutline.cpp the outline tree and the document information,
// ZqPDFDevXMP.cpp the metadata packet, ZqPDFDevEncodings.cpp the encoding
// dictionaries of simple fonts and ZqPDFDevStartup.cpp the unit's start-up.
// ZqPDFDevTrueType.h reads the tables of font files; ZqPDFDevSubset.cpp
// writes the font programs, subset by ZqPDFDevSubset.h. ZqPDFDevFonts.h
// declares the fonts and their descriptors (loaded in ZqPDFDevFonts.cpp,
// registered and written in ZqPDFDevFontRegistry.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/ZqPdfDC.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/streams.h"

class TZqPDFDevice;
class TZqPDFFont;
class TZqPDFFontStream;
class TEnhMetaFile;
class TGraphic;

// The failure of a PDF object or of the writer's output ("Device not open",
// "Object has no owner", "Problem in input PDF file", ...).
ZQ_DECLARE_EXCEPTION(EZqPDFError, Exception)
// Encryption asked for in a PDF/A file.
ZQ_DECLARE_EXCEPTION(EPDFANotAllowed, EZqPDFError)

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

// The device an object belongs to; raises "Object has no owner" for an
// object made outside a device.
TZqPDFDevice& OwnerOf(const TZqCustomPDFType& Obj);

// The bits of the device's permission word (FPermission): bit 0 asks for
// encryption, the others are what a reader of the encrypted file may do.
enum TVESKEncryptionBit : uint8_t {
  zqEncryptFile = 0,
  zqEnablePrinting = 1,
  zqEnableChanging = 2,
  zqEnableCopying = 3,
  zqEnableForms = 4,
  zqLowQualityPrintOnly = 5,
  zqEnableDocAssembly = 6,
  zqEnableFormFieldFillIn = 7,
  zqEnableAccessibilityOp = 8,
};
// The device's FSecurity: the key length of the standard security handler.
enum TVESKSecurity : int32_t { zqp40bit = 0, zqp128bit = 1, zqpAES256 = 2 };

// The encryption dictionary of the standard security handler, revision 2
// (RC4, 40-bit key) and revision 3 (RC4, 128-bit key). Writing it computes
// the owner and user entries and leaves the file key in the device's
// FEncryptKey, with which every later string and stream is encrypted. The
// dictionary itself is never encrypted.
class TVESKEncryptInfo : public TZqCustomPDFType {
public:
  explicit TVESKEncryptInfo(TZqPDFDevice* AOwner);
  // "/Filter/Standard", the version, /O, /U and /P; raises "Illegal
  // security setting" for a selector the handler does not know.
  std::string AsString() override;
  // The body is made before anything of the object is written.
  void WriteIt() override;
  // The permission value (/P) as a negative 32-bit number, or the value the
  // device was given directly.
  int32_t PValue() const;

  // The entries of the last AsString, for readers of the dictionary.
  std::array<uint8_t, 32> FOValue{};
  std::array<uint8_t, 32> FUValue{};
};

// The password padding of the standard security handler.
extern const std::array<uint8_t, 32> kZqPasswordPadding;
// A password's 8-bit text (at most 32 bytes, up to its first zero byte)
// filled up to 32 bytes from the padding.
std::array<uint8_t, 32> ZqPadPassword(std::string_view Password);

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

// The body of the encoding dictionary that a simple font of the Windows
// character set CharSet needs, or "" when /WinAnsiEncoding serves as it is
// (the symbol set; under PDF/A levels A and B every set without a table of
// its own).
std::string ZqEncodingVectorBody(uint32_t CharSet, TZqPDFAMode PDFAMode);

// ---- Text helpers ----

// "D:20170501130509": no separators and no time zone.
std::string PDFDateStr(TDateTime Value);
// A name as a PDF name token (without the "/"): blanks, controls,
// delimiters, "#" and bytes past ASCII as #XX.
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
  // Flate over rows of 8-bit samples (PredictColors samples a pixel,
  // PredictColumns pixels a row) with the PNG row filters, when that packs
  // smaller than Flate alone; sets FDecodeParms then.
  void EncodeFlatePredicted(int LevelIndex);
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
  // Image rows that may go through the PNG row filters before Flate: the
  // samples of a pixel and the pixels of a row (0: not an image of rows).
  int32_t PredictColors = 0;
  int32_t PredictColumns = 0;
  std::string FDecodeParms;  // the parameters of the Flate filter, if any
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
  // A page's content stream: one of many, packed at the default level
  // whatever its size (the best level costs much time for little).
  bool PageContent = false;
  std::string AnyStreamParams;

private:
  void SwapIn(std::unique_ptr<TMemoryStream> Result, const char* FilterName);
  TMemoryStream& Contents();
};

// ---- Embedded font programs (ZqPDFDevSubset.cpp) ----

class TZQ_TTF_CMAP;
class TZqFontDescriptor;

// A TrueType font program (/FontFile2), shared by every font object of the
// same face and code page. It keeps the whole font file as the graphics
// system gave it, learns while the pages are written which codes and
// glyphs the text uses, and at the end writes a subset of the file (or the
// whole file when it cannot be subset). The font loader creates it, fills
// FProcessFontData, calls InitTable and keeps FNoSubsetPossible, FIsCIDFont
// and FFontName equal to the descriptor's.
class TZqPDFFontStream : public TZqPDFStream {
public:
  TZqPDFFontStream(TZqPDFDevice* AOwner, TZqFontDescriptor* ADescriptor);
  ~TZqPDFFontStream() override;

  void SetEmbedFont(bool Value) { FbEmbedFont = Value; }
  bool EmbedFont() const { return FbEmbedFont; }

  // Parses the font file: 0 when it can be subset (FTTFData is kept); 1
  // when it has a table directory but cannot be used (damaged, or outlines
  // that are not TrueType glyphs); 3 when it has no table directory. A nil
  // buffer, or a font already parsed, returns 0 and does nothing.
  int32_t InitTable(const void* Buffer, int64_t Length);
  // Records a used code (or, for CID fonts, glyph number) and marks its
  // glyph: the given glyph when Index is 0 or more, else the glyph of the
  // code (through the 8-bit map when EightBit is set and the font has one).
  // Always false.
  bool UseChar(int32_t Code, bool EightBit, int32_t Index);
  // UseChar of each character of wide text, by its code and, where Cids
  // holds one for it, by its glyph.
  void UseChars(const char16_t* Text, int32_t Len, const std::vector<uint16_t>& Cids);
  bool CodeUsed(int32_t Code) const;
  // Whether the glyph of Code in the font's own map was marked before;
  // notes it as marked from now on.
  bool CmapGlyphMarked(int32_t Code);
  // Writes the subset (or the whole file) as the stream's data, /Length1
  // its size, and the stream object.
  void WriteEnd() override;
  // Subsets through the platform's font-embedding library; false when there
  // is none (always on this system).
  bool SubsetByEmbeddingLibrary(TMemoryStream& Dest, const std::u16string& FaceName,
                                int32_t Style, bool GlyphNumbers,
                                const std::vector<char16_t>& Codes, int32_t CharSet);
  // Writes into the empty Dest the subset of Source holding the glyphs
  // whose GlyphUsed flag is set (and their components); CID fonts are
  // renumbered after GlyphIndex. False (Dest empty) when Source cannot be
  // subset. Raises EZqPDFError "Error when processing the font " + FFontName
  // for a CID font whose file lacks a table the renumbering needs.
  bool BuildSubset(TMemoryStream& Source, TMemoryStream& Dest, std::vector<bool>& GlyphUsed,
                   const std::vector<uint16_t>& GlyphIndex);

  std::unique_ptr<TZQ_TTF_CMAP> FTTFData;  // nil when the file could not be parsed
  // One bit per UTF-16 code (or glyph number of a CID font).
  std::array<uint16_t, 4098> FUniFlag{};
  int32_t FUniCount = 0;
  // Codes up to U+FFFF whose glyph in the font's own character map
  // (FCmapMarkedFor's) is marked already: text uses the same few codes
  // again and again, and marking is for good.
  std::vector<uint64_t> FCmapMarked;
  const TZQ_TTF_CMAP* FCmapMarkedFor = nullptr;
  bool FIsType1Font = false;
  // The file is an OpenType font with CFF outlines: written as /FontFile3
  // of subtype OpenType under a CIDFontType0 whose CIDs are its glyphs.
  bool FIsCFF = false;
  bool FCffSubset = false;  // ... and one that can be cut to the glyphs used
  TMemoryStream FProcessFontData;  // the whole font file
  bool FbEmbedFont = false;
  bool FNoSubsetPossible = false;
  TZqFontDescriptor* FDescriptor = nullptr;  // not owned
  // Copies of the descriptor's kind of CID font (0 none, 1 glyph numbers,
  // 3 compressed) and font name.
  uint8_t FIsCIDFont = 0;
  std::string FFontName;
};
// The one-bit word masks 1, 2, 4, ..., 32768 (index c mod 16).
extern const std::array<uint16_t, 16> ZqBitMask;

// ---- The device ----

// Document information texts. With IsUTF8 the 8-bit texts hold UTF-8
// bytes. The Written... texts are the ones the information dictionary
// wrote; the metadata repeats them.
class TZqDeviceInfoBlock : public TPersistent {
public:
  // Copies IsUTF8, the eight texts, DontSaveInfo and OtherInfoTexts.
  void Assign(const TPersistent* Source) override;
  // With IsUTF8 the text decoded and made a PDF text string (FE FF and
  // UTF-16 big-endian), else the text unchanged.
  std::string GetStr(const std::string& instr) const;
  // With IsUTF8 the decoded text, else the text read in the ANSI code page.
  UnicodeString GetWStr(const std::string& instr) const;
  // The value of the first "name=value" line of OtherInfoTexts whose name
  // equals Name (without regard to case); Found says whether there is one.
  std::string OtherInfo(std::string_view Name, bool* Found = nullptr) const;

  void SetProducer(const std::string& Value) { Producer = Value; }

  // Date and ModDate are PDF date texts ("D:YYYYMMDDHHmmSS" and a zone);
  // empty ones are written as the document's start time.
  std::string Author, Date, ModDate, Creator, Producer, Title, Subject, Keywords;
  bool DontSaveInfo = false;
  std::vector<std::string> OtherInfoTexts;  // key=value lines
  bool IsUTF8 = false;
  std::string CopyrightNotice, CopyrightURL;
  bool CopyrightPublicDomain = false;
  std::string WrittenCreator, WrittenProducer, WrittenTitle;
  // The dates the information dictionary wrote, for the metadata.
  std::string WrittenDate, WrittenModDate;
};

// ---- Dates ----

// A local time as a PDF date with its offset from UTC,
// "D:YYYYMMDDHHmmSS+HH'mm'" ("Z" where local time is UTC).
std::string ZqPDFLocalDate(TDateTime Value);
// A local time converted to UTC, as "YYYY-MM-DDTHH:mm:SSZ".
std::string ZqXMPUtcDate(TDateTime Value);
// A PDF date text as an XMP date of the same instant
// ("YYYY-MM-DDTHH:mm:SS" and "Z" or "+HH:mm"); "" when the text is no PDF
// date.
std::string ZqPDFDateToXMP(std::string_view PDFDate);

// The name the writer gives itself in files and information dictionaries.
extern const char* const kZqPDFProducer;

// ---- Document objects ----

class TZqPDFPages;
class TZqPDFLink;

// A page: its content streams, annotations and thumbnail.
class TZqPDFPage : public TZqCustomPDFType {
public:
  explicit TZqPDFPage(TZqPDFDevice* AOwner);
  ~TZqPDFPage() override;

  void AddContent(TZqPDFStream* Stream) { FContents.push_back(Stream); }
  // Writes the content streams not yet written and the pending images,
  // forms, colour spaces and patterns of the shared resources.
  void WritePageContents();
  void WriteIt() override;
  // A link over the rectangle (points, origin top left) to Dest, or with a
  // custom action; nothing for links PDF/A forbids.
  void AddIndexLink(const TZqRect& R, const std::u16string& Dest,
                    const std::u16string& CustomAction);
  TZqPDFLink* AddWidget(const TZqRect& R, const std::string& FieldText);
  // Thumbnails become images through the image writer; without it (and
  // without a bitmap) the page keeps none.
  void AddThumb(HBITMAP Bitmap);
  // "/Rect [left bottom right top]" numbers of a top-left rectangle.
  std::string RectText(const TZqRect& R) const;

  std::vector<TZqPDFStream*> FContents;  // owned until written
  TZqPDFPages* FParentPages = nullptr;
  uint32_t Rotate = 0;
  TZqPDFStream* Thumb = nullptr;  // owned
  bool FContentsWritten = false;
  int32_t FStructParents = -1;
  std::vector<TZqCustomPDFType*> FTagList;
  float CurrentPageSize72cx = 0, CurrentPageSize72cy = 0;
  float cy72 = 0;
  std::unique_ptr<TZqPDFArray> Annots;
  bool FHasSigFields = false;
  std::string FExtra;
  int32_t PageNo = 0;
};

// A node of the page tree. The root splits more than 110 pages into kids
// of 100 when it writes them.
class TZqPDFPages : public TZqCustomPDFType {
public:
  explicit TZqPDFPages(TZqPDFDevice* AOwner);
  ~TZqPDFPages() override;

  void AddPage(TZqPDFPage* Page);  // takes the page
  void WriteIt() override;
  // Reads the page tree of an input file below this dictionary text.
  void SetAsString(const std::string& Value, TStream& Stream) override;
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }

  std::vector<TZqPDFPage*> FList;  // owned by the root
  std::vector<TZqPDFPage*>* FWritePageList = nullptr;
  std::vector<std::unique_ptr<TZqPDFPages>> FPageKidPages;
  TZqPDFPages* parentpages = nullptr;

private:
  void WriteNode(const std::vector<TZqPDFPage*>& Pages);
  size_t LeafCount(const std::vector<TZqPDFPage*>& Pages) const;
  void ReadKids(const std::string& Value, TStream& Stream, int32_t Depth,
                std::vector<bool>& Visited);
};

// An annotation: a link, a widget or a signature field.
class TZqPDFLink : public TZqCustomPDFType {
public:
  explicit TZqPDFLink(TZqPDFDevice* AOwner);
  std::string AsString() override;
  void WriteIt() override;

  bool FLinkErrorReported = false;
  std::u16string FDestName;
  TZqPDFString* FFieldResoure = nullptr;  // not owned
  uint32_t FAnnotID = 0;
  uint32_t FAnnotMode = 0;
  std::vector<std::string> FParams;
  uint32_t FUsedOnPage = 0;
  TZqPDFLink* FPopup = nullptr;  // not owned
  std::string FValueStr;
};

// Where a destination name points.
class TVESKDestName {
public:
  TVESKDestName(TZqCustomPDFType* DestObj, int32_t x, int32_t y)
      : FDestObject(DestObj), FDestX(x), FDestY(y) {}
  explicit TVESKDestName(TZqCustomPDFType* aLink) : FLink(aLink) {}

  TZqCustomPDFType* FDestObject = nullptr;  // the page
  int32_t FDestX = 0, FDestY = 0;           // device units of the page
  TZqCustomPDFType* FLink = nullptr;
};

// A name tree of destinations (or, with link objects, of embedded files).
class TZqPDFNamedDest : public TZqCustomPDFType {
public:
  explicit TZqPDFNamedDest(TZqPDFDevice* AOwner);
  ~TZqPDFNamedDest() override;

  // Index of the escaped name, compared without regard to case; -1.
  int32_t Find(const std::string& Name) const;
  // False when the (escaped) name is there already.
  bool Add(const std::string& Name, int32_t x, int32_t y);
  bool Add(const std::string& Name, TZqCustomPDFType* Link);
  std::string Get(int32_t Index) const;
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  void WriteIt() override;

  std::vector<std::pair<std::string, std::unique_ptr<TVESKDestName>>> FList;
};

class TZqPDFNames : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  void WriteIt() override;
};

// An ICC colour space.
class TZqPDFColorSpaceStream : public TZqPDFStream {
public:
  explicit TZqPDFColorSpaceStream(TZqPDFDevice* AOwner) : TZqPDFStream(AOwner, 0) {}
  void WriteEnd() override;

  uint32_t FN = 3;
  std::string FAText;
};

class TZqPDFOutputIntents : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  std::string AsString() override;
};

// A tiling pattern of a hatched brush or of an image brush.
class TZqPDFPatternStream : public TZqPDFStream {
public:
  TZqPDFPatternStream(TZqPDFDevice* AOwner, long double Scale, int32_t HatchStyle);
  static std::unique_ptr<TZqPDFPatternStream> CreateImg(TZqPDFDevice* AOwner, int32_t ImageNr);
  void WriteEnd() override;

  int32_t FPatternType = 1;
  std::string FMatrix;
  std::string FParams;
  bool FColored = false;
  int32_t FImageNr = 0;

private:
  explicit TZqPDFPatternStream(TZqPDFDevice* AOwner);
};

// The metadata packet. Its text is built in UTF-16 and written as UTF-8.
enum TZqXMPMode : uint8_t { zqxmpStd, zqxmpSeq, zqxmpAlt, zqxmpBag };
using TZqXMPXMPMode = TZqXMPMode;

class TZqXMPString : public TZqPDFStream {
public:
  // Starts the packet: the header, the meta element and the RDF element.
  explicit TZqXMPString(TZqPDFDevice* AOwner);

  // A property of the open description: a simple value, an ordered list,
  // a language alternative or a comma-separated bag. Values are escaped;
  // characters XML does not allow are left out.
  void Add(const std::string& Name, std::u16string_view Value, TZqXMPMode Mode);
  // A local time as a UTC date.
  void AddDate(const std::string& Name, TDateTime Date);
  // 8-bit text as it is (UTF-8 with IsUTF8, else the system code page).
  void AddPlain(std::string_view Text);
  // 8-bit values: UTF-8 with IsUTF8, else the system code page.
  void AddString(const std::string& Name, const std::string& Text, TZqXMPMode Mode);
  void AddAnsi(const std::string& Name, const std::string& Text, TZqXMPMode Mode);
  // Closes the open description (its prefix stays current).
  void CloseLast();
  // Opens a description for the namespace unless it is the open one.
  void StartNameSpace(const std::string& ElementName, const std::string& Prefix,
                      const std::string& URI);
  // The packet as it stands (closed or not), as UTF-8.
  std::string Packet() const;
  // Nothing: the header was written at creation.
  void WriteStart() override {}
  // Closes the packet (with 512 blanks of padding in PDF/A files) and
  // writes it unfiltered as the metadata stream.
  void WriteEnd() override;

  bool HasData() const { return FHasData; }
  bool IsUTF8() const { return FIsUTF8; }
  void SetIsUTF8(bool v) { FIsUTF8 = v; }

  bool FIsUTF8 = false;
  bool FHasData = false;
  bool FClosed = false;
  std::u16string FContents;
  std::string FLastPropName;   // the open element; "" when none
  std::string FLastNameSpace;  // its namespace prefix

private:
  void CheckOpen() const;
};

// The information dictionary.
class TZqPDFInfo : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  std::string AsString() override;
};

class TZqPDFOutline;

// One bookmark: its caption, its destination and its links in the tree.
class TZqPDFOutlineNode : public TZqCustomPDFType {
public:
  // Takes the caption as it is; the character set is the owner's outline
  // character set.
  TZqPDFOutlineNode(TZqPDFDevice* aOwner, std::u16string Title, std::u16string DestName,
                    int32_t Mode, int32_t x, int32_t y, int32_t w, int32_t h, int32_t z);
  // The same, but with the owner's outline character set 65001 the
  // caption's characters are UTF-8 bytes and are decoded.
  static std::unique_ptr<TZqPDFOutlineNode> CreateStd(TZqPDFDevice* aOwner,
                                                      std::u16string Title,
                                                      std::u16string DestName, int32_t Mode,
                                                      int32_t x, int32_t y, int32_t w,
                                                      int32_t h, int32_t z);
  // The destination, then the links and, for a node with children, /Count.
  std::string AsString() override;
  // The frame with the /Title string (tabs as blanks) before AsString.
  void WriteIt() override;
  // The node and every node below it.
  int32_t SubtreeCount() const;

  std::u16string FTitle;
  std::u16string FDestName;
  TZqCustomPDFType* FDestPage = nullptr;  // not owned
  int32_t FDestMode = 0;
  int32_t FDestX = 0, FDestY = 0, FDestW = 0, FDestH = 0;
  int32_t FDestZoom = 0;
  int32_t FCharSet = 0;
  int32_t FCurrentID = 0;
  TZqPDFOutline* FParent = nullptr;
  TZqPDFOutlineNode* ParentNode = nullptr;
  TZqPDFOutlineNode* FFirst = nullptr;
  TZqPDFOutlineNode* FLast = nullptr;
  TZqPDFOutlineNode* FNext = nullptr;
  TZqPDFOutlineNode* FPrev = nullptr;
};

// The outline root. It owns every node placed in its tree.
class TZqPDFOutline : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  ~TZqPDFOutline() override;
  // The first top-level node; nil while there is none.
  TZqPDFOutlineNode* LastItem() const { return FFirst; }
  // Appends the node (taken) behind the last sibling of after, or at the
  // end of the top level without after.
  void Add(TZqPDFOutlineNode* after, TZqPDFOutlineNode* node);
  // Appends the node (taken) behind the parent's children; without parent
  // as Add(nil, node).
  void AddChild(TZqPDFOutlineNode* parent, TZqPDFOutlineNode* node);
  // "/Count", "/First" and "/Last"; nothing without nodes.
  std::string AsString() override;
  // Every node, each before its children, then the root.
  void WriteIt() override;

  TZqPDFOutlineNode* FFirst = nullptr;
  TZqPDFOutlineNode* FLastNode = nullptr;
};

class TZqPDFStructElement;
class TZqPDFParentTreeArr;
class TZqPDFParentTreeArrParent;
class TVESKLayoutElement;

// The structure tree root of tagged files: a document element, sections
// and the elements of tagged content, the parent tree of the pages' marked
// content and the layout classes. Its parts are declared in
// ZqPDFDevStructure.h.
class TZqPDFStructTreeRoot : public TZqCustomPDFType {
public:
  explicit TZqPDFStructTreeRoot(TZqPDFDevice* AOwner);
  ~TZqPDFStructTreeRoot() override;

  // A "Document" element at the top; sections start inside it.
  TZqPDFStructElement* StartDocument(const std::u16string& Title);
  // A "Sect" element: with FirstLevel (or outside any section) a child of
  // the document, else inside the current section. Starts a "NonStruct"
  // document when there is none.
  TZqPDFStructElement* StartChapter(const std::u16string& Title, bool FirstLevel);
  void EndChapter();
  // A new element inside the current section (or the document).
  TZqPDFStructElement* Add();
  // The page's structure-parents key: -1 for a page without tags, else the
  // key of the page's new parent tree entry.
  int32_t AddTagNums(TZqCustomPDFType* Ref, const std::vector<TZqCustomPDFType*>& TagList);
  // The layout class of a name, made with the values and role when new.
  TVESKLayoutElement* AddLayoutElement(const std::string& Name, const std::string& Values,
                                       const std::string& Role);
  // Elements, parent tree, layout classes with class and role maps, then
  // the root.
  void WriteIt() override;

  std::vector<std::unique_ptr<TZqPDFStructElement>> FKids;
  std::vector<std::unique_ptr<TZqPDFParentTreeArr>> FParentTreeNums;
  std::unique_ptr<TZqPDFParentTreeArrParent> FWriteParents;
  // Class name -> layout class, in order of creation.
  std::vector<std::pair<std::string, std::unique_ptr<TVESKLayoutElement>>> FAllLayoutElements;
  TZqPDFStructElement* FDocument = nullptr;
  TZqPDFStructElement* FChapter = nullptr;
  bool FHasUserTags = false;

private:
  TZqPDFStructElement* NewElement(TZqCustomPDFType* Parent, int32_t Level);
};

// The resource dictionary all pages share. Fonts come with the font
// registry; here it holds colour spaces, patterns and XObjects.
class TZqPDFResource : public TZqCustomPDFType {
public:
  explicit TZqPDFResource(TZqPDFDevice* AOwner);
  ~TZqPDFResource() override;
  void WriteIt() override;

  // Resource name -> object, in order of registration; owned.
  std::vector<std::pair<std::string, std::unique_ptr<TZqPDFColorSpaceStream>>> FColorSpace;
  std::vector<std::pair<std::string, std::unique_ptr<TZqPDFPatternStream>>> FPattern;
  std::vector<std::pair<std::string, std::unique_ptr<TZqPDFStream>>> FXObject;
  // Encoding dictionaries, at most one per character set; owned.
  std::vector<std::unique_ptr<TZqEncodingVector>> FEncodingVectors;
  bool FAddedUniFont = false;

  // ---- Fonts (ZqPDFDevFontRegistry.cpp) ----
  // The font for a face, character set, logical width and style (bit 0
  // bold, bit 1 italic), found or made: its number, 1 for the first font.
  // It becomes the current font. Raises only when neither the face nor
  // "Arial" in its place can be loaded.
  int32_t AddFontName(std::u16string FaceName, uint32_t CharSet, uint32_t Width, uint8_t Style);
  // Appends the font (taken); its number.
  int32_t AddFont(std::unique_ptr<TZqPDFFont> Font);
  // The fonts in order of creation; font i has number i + 1.
  std::vector<std::unique_ptr<TZqPDFFont>> FFont;
  TZqPDFFont* FCurrentFont = nullptr;
  // Kept empty; freed with the resource.
  std::vector<std::unique_ptr<TZqCustomPDFType>> FExtGState, FProcSet, FProperties, FShading;
  // ---- end of the fonts ----

  // The value after "/Encoding " of a simple font of the character set:
  // "/WinAnsiEncoding" or the reference of the set's encoding dictionary,
  // made at its first use. The font does not change the answer.
  std::string EncodingString(const TZqPDFFont* Font, uint32_t CharSet);

  TZqPDFPatternStream* FindPattern(const std::string& Name) const;
  TZqPDFColorSpaceStream* FindColorSpace(const std::string& Name) const;
};

// ====== attachments and signatures (ZqPDFDevAttachments.cpp, ZqPDFDevSignatures.cpp)

class TVESKFileSpec;

// The stream that carries one embedded file's bytes.
class TVESKEmbeddedFile : public TZqPDFStream {
public:
  // A new file is modified now.
  explicit TVESKEmbeddedFile(TZqPDFDevice* AOwner);

  void LoadData(const void* Data, int64_t Length);
  // Raises the file error of the run time when the file cannot be read.
  void LoadFromFile(const UnicodeString& FileName);
  // The stream from its start.
  void LoadDataFromStream(TStream& Stream);
  // The bytes become the stream's data, which is then written.
  void WriteIt() override;
  // /Type, /Subtype (the MIME type) and /Params with the dates.
  void WriteParams() override;

  // Days since 30 December 1899.
  TDateTime CreationDate = 0, ModDate = 0;
  // The key of the /EF dictionary: "F", "DOS", "Mac" or "Unix".
  std::string BaseType = "F";
  std::string Subtype;  // MIME type
  TMemoryStream FEmbeddedContents;
  // A file of an attachment annotation also writes its creation date.
  bool FOfAnnotation = false;
};

// A document-level associated file (a file specification listed in the
// catalog), or a file attachment annotation on a page, with its files.
class TVESKEmbeddedFiles : public TZqCustomPDFType {
public:
  explicit TVESKEmbeddedFiles(TZqPDFDevice* AOwner);
  ~TVESKEmbeddedFiles() override;

  // With FIsUTF8 the UTF-8 text as a Unicode text string (FE FF), else the
  // text unchanged.
  std::string GetStr(const std::string& instr) const;
  // The file streams first, then the file specification or the annotation
  // (and the annotation's file specification after it).
  void WriteIt() override;

  std::u16string FFileSpecNameStr;
  // 0 invisible, 1 PushPin, 2 Graph, 3 Paperclip, 4 Tag.
  uint8_t FIcon = 0;
  std::vector<std::unique_ptr<TVESKEmbeddedFile>> FElements;
  std::string FRectStr;
  // "name=value" entries of an annotation: Contents, Title, F (8-bit).
  std::vector<std::string> Params;
  bool FIsUTF8 = false;
  std::unique_ptr<TVESKFileSpec> FS;
  TZqPDFPage* parentpage = nullptr;
  std::u16string fDesc;
  bool fInAFArray = false;
  bool FAttachedToAnnot = false;

private:
  void WriteAssociatedFile();
  void WriteAnnotation();
};

// How a signature is to be signed: the certificate and where it comes from.
class TZqPDFCertificate : public TPersistent {
public:
  // Copies data (from the source stream's start), file name, password,
  // certificate name and mode; not the time-stamp address.
  void Assign(const TPersistent* Source) override;

  TMemoryStream FData;
  UnicodeString FFilename;
  UnicodeString FFilepassword;
  UnicodeString FCertName;
  uint8_t FMode = 0;
  UnicodeString FTimeStampURL;
};

// A signature: written in an incremental update of its own with room for a
// detached signature of up to 10,000 bytes, which the installed signer
// fills once the update is complete.
class TZqPDFDocMDP : public TZqCustomPDFType {
public:
  explicit TZqPDFDocMDP(TZqPDFDevice* AOwner);
  ~TZqPDFDocMDP() override;

  // The fields not yet written (and the pages that show them again), then
  // the signature dictionary with its placeholders.
  void WriteIt() override;
  // Fills in the byte range and, with a signer, the signature; the output
  // stays positioned at its end.
  void FinishSigning();

  int32_t StartInStream = 0;
  int32_t ByteRangeInStream = 0;
  std::array<int32_t, 4> ByteRange{};
  // Signature fields (widgets of mode 1) that show this signature.
  std::vector<TZqPDFLink*> FFields;  // not owned
  std::unique_ptr<TZqPDFCertificate> FCertificate;
  std::string Contents, Filter, name;
  TDateTime M = 0;
  UnicodeString Reason;
};

// The room a signature has in the file, in bytes (twice as many digits).
constexpr int32_t kZqSignatureRoom = 10000;

// The signer hook is declared in ZqPDFDevSignatures.h.
// ====== end of attachments and signatures

enum TZqPDFPageMode : uint8_t { pwUseNone, zqUseOutlines, zqUseThumbs, zqFullScreen };
enum TZqPDFZoomMode : uint8_t { zqDefaultZoom, zqFitPage, zqFitVertical, zqFitHorizontal };

// The document catalog: page tree, outline, names, structure tree,
// metadata and output intents.
class TZqPDFCatalog : public TZqCustomPDFType {
public:
  explicit TZqPDFCatalog(TZqPDFDevice* AOwner);
  ~TZqPDFCatalog() override;

  // Extra entries of a descendant catalog (forms, open actions).
  virtual void WriteExtraEntries() {}
  virtual TZqCustomPDFType* AcroForm() { return nullptr; }

  void AddPage(TZqPDFPage* Page);
  TZqPDFPage* GetPage(int32_t Index) const;
  void BuildXMPMetadata();
  void WriteIt() override;

  std::unique_ptr<TZqPDFPages> FPages;
  std::unique_ptr<TZqPDFOutline> FOutline;
  bool FCContentsWritten = false;
  std::unique_ptr<TZqPDFNames> FPDFNames;
  std::unique_ptr<TZqPDFNamedDest> FPDFNamedDest;
  std::unique_ptr<TZqPDFStructTreeRoot> FStructTreeRoot;
  std::unique_ptr<TZqXMPString> FXMPInfo;
  std::unique_ptr<TZqPDFOutputIntents> FOutputIntents;
  std::unique_ptr<TZqPDFNamedDest> FEmbeddedFiles;
  // ====== attachments and signatures
  // Document-level associated files, written with the catalog and listed
  // in /AF and the embedded-files name tree.
  std::vector<std::unique_ptr<TVESKEmbeddedFiles>> FAttachedFiles;
  // The file attachment annotations of the pages (written when added).
  std::vector<std::unique_ptr<TVESKEmbeddedFiles>> FAnnotAttachments;
  // Signatures; the n-th is written in incremental update n.
  std::vector<std::unique_ptr<TZqPDFDocMDP>> FDocMDP;
  // The empty appearance every icon-less attachment of the document shares.
  std::unique_ptr<TZqPDFStream> FInvisibleAppearance;
  // The signature of the update being written; nil in the file body.
  TZqPDFDocMDP* DocMDP() const;
  // Writes the associated files and enters those with a name into the
  // embedded-files name tree (made on first use).
  void WriteAttachedFiles();
  // ====== end of attachments and signatures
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

  // ---- Compressed objects (ZqPDFDevObjStreams.cpp) ----
  // With FObjectStreams asked for, a document that is neither encrypted
  // nor PDF/A, has no input file and no object hook writes PDF 1.5: its
  // objects other than streams go, compressed, into object streams, and
  // its cross-reference table is a compressed cross-reference stream.
  // Whether this document does so (decided as it begins).
  bool PacksObjects() const { return FPacking; }
  // Starts collecting the bytes of object Number (RawWrite gathers them
  // until the next object's entry or EndPackedObject).
  void BeginPackedObject(uint32_t Number);
  // Ends the collected object: its body goes into the object stream being
  // filled, or, when it is no plain object, into the file as collected.
  void EndPackedObject();
  // Writes the objects collected so far as one object stream.
  void WriteObjectStream();
  // Writes the current update's cross-reference stream, the trailer's
  // entries in its dictionary (PrevXRef > 0 adds /Prev), then startxref
  // and %%EOF; returns the stream's offset.
  int64_t WriteXRefStream(int64_t PrevXRef);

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
  int32_t FSecurity = 0;                    // TVESKSecurity
  // The file key of an encrypted document: 5 or 16 bytes, zeros after them.
  std::array<uint8_t, 33> FEncryptKey{};
  // The passwords of an encrypted document (written in the system code
  // page) and the permission value given directly (-1: computed).
  UnicodeString FOwnerPassword, FUserPassword;
  int32_t FCalculatedPValue = -1;
  // ====== numbered engine settings (ZQT2PDFDLL.cpp)
  // Whether the engine's commands ran without failure since the document
  // began; a failed command clears it.
  bool FAllOk = false;
  // The text that marks merge fields, and the owner's answer to the last
  // request for a merge field's text.
  std::u16string FMailMergeStart, FOnDLLGetTextResult;
  // JPEG data is not to be passed through unchanged: AddXBitmapData decodes
  // it and writes its samples (grey for type 7, else RGB).
  bool NOJpegEmbedding = false;
  // The decoded samples of JPEG data as an image; -1 (error 2) when the
  // data is no picture.
  int32_t AddDecodedJPEG(const uint8_t* buf, int32_t bufsiz, bool Grey);
  // ====== end of numbered engine settings
  TZqWriteObjectEvent FOnWriteObject;
  TZqCompressStreamMethod FCompressStreamMethod = zqCompressNone;
  // Asks for object streams and a cross-reference stream (see PacksObjects).
  bool FObjectStreams = false;
  bool FPacking = false;
  // The object whose bytes RawWrite collects (0: none) and those bytes.
  uint32_t FPackingNr = 0;
  std::string FPackingText;
  // The collected objects waiting for their object stream: number, body.
  std::vector<std::pair<uint32_t, std::string>> FPacked;
  size_t FPackedBytes = 0;
  TZqEncodeStreamMethod FEncodeStreamMethod = zqEncodeNone;

  // ---- The document (ZqPDFDevDevice.cpp) ----
  virtual bool BeginDoc(int32_t PageWidth, int32_t PageHeight, int32_t Resolution,
                        int32_t Rotate);
  virtual void EndDoc();
  virtual void EndPage();
  virtual void StartPage(int32_t PageWidth, int32_t PageHeight, int32_t XRes, int32_t YRes,
                         int32_t Rotate);
  virtual void WriteFileStartCodeExtra() {}
  virtual void WriteFileStartCodes();
  virtual void WriteFileEndCodeExtra() {}
  virtual void WriteFileEndCode();
  virtual void AllFinish();
  // Reads the input file (ZqPDFDevInput.cpp): its cross-reference table,
  // its page tree (pages, forms or one node by FInputFileMode) and, when the
  // device writes, copies it to the front of the new file. A missing file
  // sets FInputFileMode to 0; a file that cannot be read raises, leaving
  // nothing of it behind. A caller that set FInputStream (with FInputXRef
  // and FInputPagesObj) has the page tree read from that stream alone.
  virtual void ReadPDFFile(const UnicodeString& FileName);

  bool PSPlayStartPage(int32_t Width, int32_t Height, int32_t XRes, int32_t YRes) override;
  void PSPlayEndPage(bool Opened) override;
  bool PSCheckOutput() override;
  void PSThumbnailFillRect(int32_t x, int32_t y, int32_t w, int32_t h, TColor color) override;
  void PSCreateHyperLink(int32_t x, int32_t y, int32_t w, int32_t h, const std::u16string& url,
                         const std::u16string& custom_action) override;
  void PSAddColorSpace(const std::string& name, int32_t typ, const void* Data, int32_t datalen,
                       int32_t N, const std::string& AText) override;

  // ====== Type3 fonts (ZqPDFDevType3.cpp)
  // Gives each character of text its Type3 font object (subFonts) and code
  // (codes) in the current Type3 font, making the glyphs it lacks; nothing
  // without a current Type3 font.
  void PSPrepareType3(const LOGFONTW* font, const char16_t* text, int32_t count,
                      int32_t* subFonts, uint8_t* codes) override;
  // ====== end of Type3 fonts

  // Plays an enhanced metafile (also into the thumbnail) into the open page.
  void PlayMetafile(const TEnhMetaFile* Meta, int32_t x, int32_t y, int32_t w, int32_t h,
                    int32_t MetaXRes, int32_t MetaYRes);
  // Plays the bytes of an enhanced metafile into the open page.
  void PlayMetafile(const void* Buffer, int32_t BufLen, int32_t x, int32_t y, int32_t w,
                    int32_t h, int32_t MetaXRes, int32_t MetaYRes);
  void InitThumbnail();
  void RotateThumbNailPoint(int32_t& x, int32_t& y) const;
  void CloseLastStream();

  // ---- Names and destinations (ZqPDFDevNames.cpp) ----
  std::string MakeNamePDFConform(const std::u16string& Text) const;
  void AddDestName(const std::string& dest_name, int32_t x, int32_t y, bool store_name);
  // The destination text of a page and position, or of a registered name
  // (which replaces page, position, mode and zoom); "" for an unknown name.
  void BuildDestination(TZqCustomPDFType* Page, int32_t Mode, int32_t x, int32_t y, int32_t w,
                        int32_t h, int32_t zoom, const std::string& Name, bool NoBrackets,
                        std::string& Text);
  // The registered bookmark of an upper-case name; nil when none.
  TVESKDestName* FindBookmark(const std::string& Name) const;
  void XObjectReference(int32_t n, std::string& Text);
  void XObjectBoxSize(int32_t n, std::string& Text);

  // ====== outlines, annotations, forms and destinations
  // (ZqPDFDevOutline.cpp, ZqPDFDevAnnots.cpp, ZqPDFDevForms.cpp)
  // Places an outline node (taken) by a level mode: 1 (and 0 and others)
  // sibling after the last node; 2 one level up (level 0 adds the node
  // there, another level only moves up); 3 level - 1 empty entries deeper,
  // or up once per negative step; 4 child of the last node; 5 sibling after
  // node number level; 6 child of node number level. Its destination page
  // is the open page, else the page closed last. Answers the node's
  // number, its 1-based position among all nodes added.
  int32_t AddOutlineNode(std::unique_ptr<TZqPDFOutlineNode> node, int32_t levelmode,
                         int32_t level);
  // An annotation over the points (points of the page, y from the top
  // unless bit 1 of Mode is set); four points give /QuadPoints too.
  // FieldType holds the caller's keys (the subtype ...); Params is a
  // comma-separated list of name=value pairs: "#N=form" and the like make
  // appearances of registered forms, others text strings. Written at the end
  // of the document.
  TZqPDFLink* AddAnnot(const std::vector<TZqPoint>& pts, const std::string& FieldType,
                       int32_t Mode, std::u16string_view Params);
  // A widget annotation over a rectangle of the page (points, y from the
  // top); bit 0 of Mode makes it a signature field.
  TZqPDFLink* AddSigAnnot(const TZqRect& R, const std::string& FieldType, int32_t Mode);
  // Creates, registers under aName (or "qvx" and its number) and starts a
  // form of w by h device units at ResX by ResY dots per inch. Resources:
  // res, else object resourceobj, else the shared resources; bbox the
  // bounding box text, else the form's size.
  TZqPDFStream* AddXFORM(const std::string& aName, int32_t w, int32_t h, int32_t ResX,
                         int32_t ResY, int32_t Rotate, int32_t resourceobj,
                         const std::string& res, const std::string& bbox);
  // Writes the drawing operations that follow into a form, as into a page,
  // until EndXForm. Raises "Stream is active - XForm may not be created!"
  // inside a page.
  void StartXForm(const std::string& aName, int32_t w, int32_t h, int32_t XRes, int32_t YRes,
                  int32_t Rotate);
  void EndXForm();
  // The registered stream of that name (without regard to case); nil.
  TZqPDFStream* FindXForm(const std::string& Name) const;
  // Draws the form of that name (and the forms chained to it) into the
  // current content. The rectangle and rotation do not place it: a form
  // stands where its content was drawn.
  void DrawXForm(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t rotation);
  // Every outline node added, in order (node n at n - 1); the tree owns
  // those it placed.
  std::vector<TZqPDFOutlineNode*> FPDFAllOutlineNodes;
  // Nodes a level mode 2 call took without placing them.
  std::vector<std::unique_ptr<TZqPDFOutlineNode>> FUnplacedOutlineNodes;
  // Nesting of form drawing.
  int32_t DrawXFormLevel = 0;
  // Forgets the outline node list (the catalog's tree goes with the
  // catalog); at the start and end of each document.
  void ResetOutlineNodes();
  // Files an annotation: the mode, the open page's annotation array, the
  // document's list and the field count.
  void AttachAnnot(std::unique_ptr<TZqPDFLink> Link, int32_t Mode);
  // The page size and resolutions a form replaced while it is written.
  float FFormSavedCX = 0, FFormSavedCY = 0;
  int32_t FFormSavedXRes = 72, FFormSavedYRes = 72;
  // ====== end of outlines, annotations, forms and destinations

  // ---- Fields of the document ----
  UnicodeString FOutputFile;
  int32_t FInputFileMode = 0;
  int32_t FInputFilePageCount = 0;
  UnicodeString FInputFile;
  std::array<char16_t, 18> FFileIdBuf{};
  int32_t FPageCount = 0;
  std::unique_ptr<TZqPDFInfo> FInfoObj;
  std::unique_ptr<TVESKEncryptInfo> FOwnEncryptInfo;
  uint16_t FPermission = 0;
  // Makes the catalog; a descendant device may make its own kind.
  std::function<std::unique_ptr<TZqPDFCatalog>(TZqPDFDevice*)> FZqPDFCatalogClass;
  std::unique_ptr<TZqPDFCatalog> FCatalog;
  std::unique_ptr<TZqPDFNull> Contents, ProcSet;
  struct TSize72 {
    float cX = 0, cY = 0;
  };
  TSize72 InitialPageSize72, CurrentPageSize72;
  bool FIsFirstPage = true;
  TZqPDFStream* LastStream = nullptr;
  TZqPDFStream* LastXForm = nullptr;
  HBITMAP FThumbNail = nullptr;  // owned
  bool FThumbNailLock = false;
  bool Need14 = false;
  std::unique_ptr<TZqPDFResource> Resource;
  // The last font that the text state asked the resources for, and their
  // answer: while the resources hold the same fonts, the same question
  // finds the same font without a search.
  struct TZqFontAsked {
    const TZqPDFResource* resource = nullptr;
    size_t fonts = 0;
    std::u16string face;
    uint32_t charSet = 0, width = 0;
    uint8_t style = 0;
    int32_t fontMode = 0, cidMode = 0;
    int32_t nr = 0;
    bool uni = false;
  };
  TZqFontAsked FFontAsked;
  bool FTestFile = false;
  TZqPDFPage* CurrentPage = nullptr;  // owned while open
  TZqPDFPage* LastPage = nullptr;
  bool UseThumbNail = false, UseMonoThumbNail = false, RotateThumbNail = false;
  int32_t FThumbNailHeight = 0, FThumbNailWidth = 0;
  TZqPDFPageMode FPageMode = pwUseNone;
  TZqPDFZoomMode FZoomMode = zqDefaultZoom;
  std::string FXMPInfoExtension, FXMPInfoSchemaExtension;
  TZqPDFColorSpaceStream* FsRGBColorSpace = nullptr;     // held by Resource
  TZqPDFColorSpaceStream* FSpecialColorSpace = nullptr;  // held by Resource
  // Upper-case destination names; the first entry of a name wins.
  std::vector<std::pair<std::string, std::unique_ptr<TVESKDestName>>> FBookmarkNames;
  std::vector<std::unique_ptr<TZqPDFLink>> FAllAnnots;
  uint32_t FAnnotID = 0;
  int32_t FieldNo = 1;
  int32_t OutlineCharset = 0;
  // Outline entries with children show them when the file is opened.
  bool FOutlinesOpen = true;
  bool FPrintWordByWord = false;
  bool FAllAborted = false;
  // Pages taken over from an input file, added to the tree at the end.
  std::vector<std::unique_ptr<TZqPDFPage>> FPagesToAppend;
  int32_t inputpagesnum = 0;
  std::vector<int64_t>* FInputPageSizes = nullptr;  // width * 10000 + height
  float FReadPageWidth = 612, FReadPageHeight = 792;
  // The input file, given by its reader: the stream, each object's offset
  // (0 for none) and the page tree root's number.
  TStream* FInputStream = nullptr;  // not owned
  std::vector<int64_t> FInputXRef;
  uint32_t FInputPagesObj = 0;
  // The deepest page tree an input file may have.
  static constexpr int32_t kMaxInputTreeDepth = 256;
  // ====== input PDF files (ZqPDFDevInput.cpp, ZqPDFDevInputForms.cpp)
  // A part of the input file left out of the copy, [StartPos, EndPos); a
  // positive ObjID puts an empty object of that number in its place.
  struct TZqInputOmittedData {
    int32_t ObjID = 0;
    int64_t StartPos = 0, EndPos = 0;
  };
  std::vector<TZqInputOmittedData> FInputOmittedData;
  // Nesting of AddXFORMFromInputFile.
  int32_t FInAddXFORMFromInputFile = 0;
  // Pages handed to the global callback in read-only mode.
  int32_t FReadPage = 0;
  // The input file's size and the offset of its newest cross-reference
  // section, where the copy of the input ends.
  int64_t FInputFileSize = 0, FInputCopyEnd = 0;
  // The generation number of each input object (parallel to FInputXRef).
  std::vector<int32_t> FInputGeneration;
  // The pages under the input's page tree root, which mode 4 places in the
  // new tree as one node: the new tree counts them all.
  int32_t FInputTreePages = 0;
  // The input file while it is read, when the device opened it.
  std::unique_ptr<TStream> FOwnInputStream;
  // The page record of the read-only callback (code 3).
  static constexpr size_t kReadPageRecordSize = 92;

  // Makes a form from the input page InObjectNr, or from its content stream
  // cObj (nonzero) alone; nil when the page has no usable content.
  TZqPDFStream* AddXFORMFromInputFile(const std::string& aName, TStream& stream,
                                      int32_t InObjectNr, int32_t cObj);
  // The input offset of object n; 0 when unknown.
  int64_t XRefOffset(int64_t n) const;
  // The number after the first occurrence of Tag in Text (blanks and
  // control characters skipped); 0 without tag or digits. An empty tag reads
  // the number at the start.
  static int64_t NumberAfterTag(std::string_view Text, std::string_view Tag);
  // As NumberAfterTag, but a missing tag raises "Cannot find TAG " and the
  // tag; an indirect value "n g R" is read from object n unless NoReferences.
  int64_t ReadTagValue(TStream& stream, std::string_view Text, std::string_view Tag,
                       bool NoReferences);
  // Decimal digits at p after characters 1 to 32; 0 when none.
  static int64_t ReadUnsigned(std::string_view Text, size_t& p);
  // The text of the first dictionary of the object at an input offset, cut
  // behind the ">>" that closes it: at least Window bytes are looked at,
  // more while it is open; raises when it stays open past
  // kMaxInputDictionary bytes or the end of the file.
  static std::string ReadInputDictionary(TStream& stream, int64_t Pos, size_t Window);
  // Up to Count bytes of the input at Pos (fewer at the end of the file).
  static std::string ReadInputBytes(TStream& Stream, int64_t Pos, int64_t Count);
  static constexpr size_t kMaxInputDictionary = size_t{1} << 20;
  // Drops what was read of an input file (forms, pages, entries).
  void ForgetInputFile(size_t FormsBefore, size_t PagesBefore);
  // Copies the input up to its newest cross-reference section to the
  // output, with placeholders for the ranges left out, and gives its
  // objects their offsets in the output.
  void CopyInputFile(TStream& in);
  // ====== end of input PDF files
  // ---- Embedded font programs (ZqPDFDevSubset.cpp) ----
  // Every font program of the document, owned; written and freed at the end
  // of the file.
  std::vector<std::unique_ptr<TZqPDFFontStream>> FEmbeddedFontData;
  // Fonts are embedded whole, never subset.
  bool FNoFontSubsets = false;
  // Writes each program of FEmbeddedFontData not written yet; frees them all.
  void WriteEmbeddedFontPrograms();
  // ---- Fonts (ZqPDFDevFonts.cpp, ZqPDFDevFontRegistry.cpp) ----
  // Report each font file read for embedding (message 10).
  bool FMsgEmbedFont = false;
  // The face of the first font added.
  std::u16string FDefaultCharFont;
  // Faces (or "face-Style" names) never embedded; when the first entry of
  // IncludedFonts is not blank, only its faces are embedded.
  std::vector<std::u16string> ExcludedFonts, IncludedFonts;
  // Face replacements: a face found (ignoring case) in FontReplace becomes
  // the entry of FontReplaceAs whose index it carries.
  std::vector<std::pair<std::u16string, int32_t>> FontReplace;
  std::vector<std::u16string> FontReplaceAs;
  // The drawing layer answered another face than the one asked for (the
  // requested face, the style, the face found). Raising refuses the face:
  // the font is then made from "Arial" and message 5 reports it.
  std::function<void(TZqPDFDevice* Sender, const std::u16string& Requested, uint8_t Style,
                      const std::u16string& Found)>
      FOnEmbedFontError;
  // The stages of a font request: 0 before the face is substituted, 1 after
  // its name changed, 2 after it loaded, 3 after it failed. The face may be
  // changed.
  std::function<void(TZqPDFDevice* Sender, int32_t Stage, uint8_t Style, std::u16string& Face)>
      FOnCheckFontMessage;
  // ---- end of the fonts ----

  // ---- Text state, brushes and font queries (ZqPDFDevText.cpp,
  // ZqPDFDevBrushes.cpp) ----
  // Selects the PDF font of the state's font in the resources; with a
  // buffer it also writes every text state operator that differs from the
  // written state (font and size, render mode and stroke for outline text
  // and simulated bold, rise, fill colour, spacing, horizontal scaling).
  void PSWriteTextAttributes(TZqPDFDeviceWorkBuffer* aBuffer, float height) override;
  // A negative mode ends a pattern ("/DeviceRGB cs"); 70000 fills with the
  // tiling pattern of image id; any other mode is a hatch style.
  void PSSelectBrush(TZqPDFDeviceWorkBuffer& aBuffer, int32_t Mode, TColor color,
                     int32_t id) override;
  // The queries answer 0 or false without a current font.
  int32_t PSGetFontWidth() override;
  void PSFontHeight(float& base, float& height, float size) override;
  float PSTextWidth(const char* pText, int32_t Len, float size) override;
  float PSTextWidthW(const char16_t* pText, int32_t Len, float size) override;
  bool PSTextWidthArray(const char* p, int32_t Len, float size, std::vector<int32_t>& WidthArray,
                        float Mult) override;
  bool PSTextWidthArrayW(const char16_t* p, int32_t Len, float size,
                         std::vector<int32_t>& WidthArray, float Mult) override;
  bool PSIsBase14Font() override;
  // The text in the 8-bit code of the current font: the low bytes for a
  // symbol font, else the code page of the state's character set.
  std::string PSWideCharToMultiByte(const char16_t* pText, int32_t Len) override;
  void PSUsedChars(const char* pText, int32_t Len, const std::vector<uint16_t>& cids) override;
  void PSUsedCharsW(const char16_t* pText, int32_t Len,
                    const std::vector<uint16_t>& cids) override;
  // Registers the glyph in the current font; the code the font stored for
  // it (its CID in a CID font), 0 when the glyph index is to be written.
  int32_t PSUsedCharGID(char16_t unicode, int32_t gid, int32_t& w) override;
  int32_t PSUsedSupplementaryGID(uint32_t character, int32_t gid, int32_t& w) override;
  int32_t PSUsedShapedGID(const std::u16string& text, int32_t gid, int32_t& w) override;
  // The three above: the font's CID for the glyph of the character (or of
  // the shaped text).
  int32_t UsedGID(uint32_t unicode, int32_t gid, int32_t& w, const std::u16string* shaped);
  // The next text attributes are all written again.
  bool FNextTimeWriteAllTextAttr = false;
  // ---- end of the text state ----

  // ====== images (ZqPDFDevImages.cpp, ZqPDFDevBitmaps.cpp, ZqPDFDevImageMasks.cpp) ======
  // The image registry is Resource->FXObject: image and form streams in the
  // order of registration; an image number is the 1-based position there,
  // 0 or less means none. Images are written when they are made, before the
  // content that draws them.
  //
  // Appends a stream (image or form) under its name ("" for "qvx" and the
  // number) and answers its number; touches no mask state. Forms register
  // through this.
  int32_t RegisterXObject(std::unique_ptr<TZqPDFStream> Stream, const std::string& Name);
  // Registers a new image: a pending soft mask request makes it the mask of
  // the next image made (FCurrMaskImage), else the mask state is cleared.
  int32_t RegisterImage(std::unique_ptr<TZqPDFStream> Stream, const std::string& Name);
  // The registered stream of a number; nil outside the registry.
  TZqPDFStream* XObjectStream(int32_t n) const;
  // The number of the registered stream whose name equals Name (case
  // ignored); 0 when none.
  int32_t FindXObject(const std::string& Name) const;
  // Raw pixels: rows of Width pixels, 24 (bytes R, G, B) or 8 (grey) bits
  // each, the top row first; row i starts at BitData + i * BitDataStride (a
  // negative stride walks back from the row given, as bottom-up memory
  // does), and only Width pixels of each row are read. The
  // transparent colour and the pending mask identity enter the
  // fingerprint. Answers the image number, -1 (error 2) for bad arguments.
  int32_t AddXMemBitmap(const uint8_t* BitData, int32_t BitDataStride, int32_t Width,
                        int32_t Height, TColor TransparantColor, int32_t BitDepths);
  // Encoded or raw data of a type: 2 JPEG colour, 6 JPEG CMYK, 7 JPEG grey
  // (passed through), 8 raw RGB, 9 raw CMYK, 10 raw grey; 3, 4, 5 CCITT fax
  // (group 4, group 3 one-dimensional, group 3 two-dimensional). A valid
  // bitmap handle supplies width and height. The image number, or -1 (error
  // 2 "Invalid bitmap" for an unknown type, no data or data shorter than
  // the raw pixels need).
  int32_t AddXBitmapData(HBITMAP bitmaphandle, const uint8_t* buf, int32_t bufsiz,
                         int32_t buftype, int32_t w, int32_t h);
  // A PNG or JPEG picture from the stream, or without stream from the file;
  // the name's extension (".jpg", ".jpeg") chooses JPEG, else PNG. A PNG
  // with partial transparency becomes a grey soft mask and the colour image
  // that uses it. The image number, 0 or -1 when none was made; a picture
  // that cannot be loaded raises the loader's exception.
  int32_t AddBitmapPNGFile(const UnicodeString& filename, TStream* stream);
  // A bitmap handle (one-bit, 24-bit RGB or JPEG by the settings); -1 with
  // error 2 when no image can be made.
  int32_t AddXBitmap(HBITMAP bitmaphandle);
  // A TBitmap or TMetafile object (a metafile is drawn into a 24-bit bitmap
  // of its size first); -1 without error when no image can be made.
  int32_t AddXObject(const TGraphic* obj);
  // A negative value makes the next registered image a soft mask; 0 and up
  // registers (or reuses) a 1 by 1 grey mask of that value now, so the next
  // image is drawn with that constant opacity.
  void NextAddBitmapIsMask(int32_t AlphaValue) override;
  // Registers (or reuses) and draws a device-independent bitmap. pInfo is a
  // 40-byte header followed by its colour table (biClrUsed entries, or 2 to
  // the depth for palette depths when 0); POrgColors the same table. bits
  // hold the rows the header describes (RLE8: biSizeImage bytes). Answers
  // the image number; 0 when nothing was drawn or made.
  int32_t PSStretchDIBits(bool has_pal, float x, float y, float w, float h, int32_t sx,
                          int32_t sy, int32_t sw, int32_t sh, bool DoCropToSource,
                          const void* bits, const TZqBitmapInfo* pInfo,
                          const TZqPalletteEntry* POrgColors, uint32_t rop,
                          TPSStretchModes modes) override;
  // Cuts bottom-up 24-bit rows (4-byte aligned) of a Info-sized bitmap to
  // the source rectangle in place; Info gets the new size. False when the
  // rectangle lies outside the bitmap.
  static bool CropDIBits(uint8_t* bits, TZqBitmapInfo& Info, int32_t x, int32_t y, int32_t w,
                         int32_t h);
  // Draws image id (or, with id 0, the image named by FJPEGImageName) into
  // the rectangle; NeedColor writes the brush colour first (stencils).
  void DrawXObject(int32_t id, float x, float y, float w, float h, bool NeedColor) override;
  // The pixel size of an image; false for an unknown number or zero size.
  bool GetImageWH(int32_t ImageID, int32_t& w, int32_t& h) const;
  // The image stream of a bitmap handle, not registered (thumbnails); nil
  // when none can be made.
  std::unique_ptr<TZqPDFStream> MakeBitmapImage(HBITMAP bitmaphandle, const std::string& Name);

  // The name of the next embedded image, or of the image to draw with
  // number 0; cleared when used.
  std::string FJPEGImageName;
  // Convert 24-bit bitmaps to JPEG, with this quality.
  bool FJPEGCompress = false;
  int32_t FJPEGCompressQuality = 25;
  // Names (upper case) of registered images and their numbers; JPEG names
  // that matched a duplicate as "auto__" and the upper-case name.
  std::vector<std::pair<std::string, int32_t>> FImageClones;
  // The next registered image becomes a soft mask.
  bool FNextAddBitmapIsMask = false;
  // The soft mask attached to the next image made; nil when none.
  TZqPDFStream* FCurrMaskImage = nullptr;
  // Mixed into fingerprints so equal pixels with other masks stay apart.
  uint32_t FNextAddBitmapIsMaskID = 0;
  // The number of a name in FImageClones; 0 when absent.
  int32_t FindImageClone(const std::string& UpperName) const;
  void AddImageClone(const std::string& UpperName, int32_t Nr);
  // The pending image name (FImageCloneName) in upper case, cleared.
  std::string TakeImageCloneName();
  // A registered image is used (made or found again): with a pending mask
  // request it becomes the mask of the next image, else the mask state is
  // cleared.
  void UseRegisteredImage(int32_t Nr);
  // The first image with this data size, size, fingerprint and soft mask
  // (and, with NeedName, a name); 0 when none.
  int32_t FindImageDuplicate(int64_t Size, int64_t WH, const std::array<uint8_t, 32>& Hash,
                             const std::string& SMaskRef, bool NeedName) const;
  // The reference of the pending soft mask; "" when none.
  std::string PendingMaskRef() const;
  // "/SMask ..." for the image and the pending mask cleared; "" when none
  // is pending or a mask is being made.
  std::string AttachPendingMask(TZqPDFStream& Image);
  // Empties the image-name list and drops the pending names and masks
  // (a new document, or the registry freed).
  void ResetImageState();
  // ====== end of images ======

  // ====== attachments and signatures (ZqPDFDevAttachments.cpp, ZqPDFDevSignatures.cpp)
  // A document-level associated file. Dates are days since 30 December
  // 1899; a zero modification date keeps the time of adding (for a file,
  // its last write time), a zero creation date the modification date.
  void AddFileAttachment(const std::u16string& Name, const std::u16string& Description,
                         TDateTime CreationDate, TDateTime ModDate, const std::string& MimeType,
                         const void* Data, int64_t Length);
  void AddFileAttachment(const std::u16string& Name, const std::u16string& Description,
                         TDateTime CreationDate, TDateTime ModDate, const std::string& MimeType,
                         TStream& Stream);
  void AddFileAttachment(const std::u16string& Name, const std::u16string& Description,
                         TDateTime CreationDate, TDateTime ModDate, const std::string& MimeType,
                         const UnicodeString& FileName);
  // A file attachment annotation over the rectangle of the open (else the
  // last) page, from an attachment record of RecordLength bytes; Name
  // replaces the record's file name when not empty. Raises "Page not
  // started" before any page. Records that do not hold together add
  // nothing, file records that do not fit end the list.
  void AddFileAttachment(const TZqRect& R, const uint8_t* Record, const std::u16string& Name,
                         bool IsUTF8, int32_t RecordLength);
  // A signature, written in an update of its own after the file body.
  TZqPDFDocMDP* AddSignature();
  // One incremental update per signature, after the file body whose
  // cross-reference table starts at PrevXRef.
  void WriteSignatureUpdates(int64_t PrevXRef);
  // ====== end of attachments and signatures

  // ====== embedded commands (ZqPDFDevCommands.cpp, ZqPDFDevTagCommands.cpp) ======
  // The private comment records of page metafiles: text commands (below
  // 3000) and binary commands (3000 and up). Unknown commands do nothing.
  // The automatic tags of PDF/A level A come here as 3014 and 3015 too.
  void PSCommand(TZqRect& R, int32_t command, const std::u16string& s, bool& handled) override;
  void PSBinCommand(TZqRect& R, int32_t command, const uint8_t* Data, int32_t datalen,
                    bool& handled) override;
  // Closes the marked-content sequences a content stream leaves open.
  void PSEndOutput() override;
  // Forgets the state the commands carry between pages (BeginDoc, EndDoc).
  void ResetEmbeddedCommands();

  // The next 501 is skipped: its link came already with a 2501.
  bool FIgnoreNextLink = false;
  // Outline levels asked for by 504 without title, for the next 503.
  int32_t DevOutLevel = 0;
  // The name of the next file attachment (3009).
  std::u16string FAddFileAttachmentName;
  // Files are attached also in PDF/A files.
  bool FAlwaysAttachFiles = false;
  // The structure elements made by tag commands, in order, with the
  // references the painter gave them; owned by the open document's tree.
  struct TZqGroupElement {
    int32_t Reference = 0;
    TZqPDFStructElement* Element = nullptr;
  };
  std::vector<TZqGroupElement> FAllGroupElements;
  // Reference to the last element of FAllGroupElements with it.
  std::unordered_map<int32_t, TZqPDFStructElement*> FGroupElementIndex;
  // Marked-content sequences open in the current content stream.
  int32_t FBDCNesting = 0;

private:
  void EmbeddedLink(const TZqRect& R, const std::u16string& Target);
  void EmbeddedOutline(const TZqRect& R, int32_t command, const std::u16string& s);
  void EmbeddedLayoutElement(const TZqRect& R, const std::u16string& s);
  void EmbeddedInvisibleText(const std::u16string& s);
  void EmbeddedOutlineText(const std::u16string& s);
  void EmbeddedFileAttachment(const TZqRect& R, const uint8_t* Data, int32_t datalen,
                              bool Unicode, bool& handled);
  void EmbeddedMemBitmap(const uint8_t* Data, int32_t datalen);
  void EmbeddedDrawImage(const TZqRect& R, const std::string& Name);
  void EmbeddedJPEG(const TZqRect& R, const uint8_t* Data, int32_t datalen, bool& handled);
  // A PNG or JPEG picture (from the data, else from the file) drawn into
  // the rectangle; a picture that cannot be loaded draws nothing.
  void EmbeddedPicture(const TZqRect& R, const UnicodeString& FileName, const uint8_t* Data,
                       int32_t datalen);
  void TagGroupElement(const uint8_t* Data, int32_t datalen);
  void TagMarkedContent(const uint8_t* Data, int32_t datalen);
  void TagEndMarkedContent();
  // The last element of FAllGroupElements with the reference; nil.
  TZqPDFStructElement* FindGroupElement(int32_t Reference) const;
  // Whether page or form content can be written now.
  bool ContentReady();
  // A rectangle in the page's points in the units of its resolution.
  TZqRect PageUnitsToDevice(const TZqRect& R) const;

public:
  // ====== end of embedded commands ======

private:
  void ChooseOutput();
  std::ostringstream FContentBuffer;  // page content until its stream closes
};

// Numbers of the object layer: 3 decimals in fixed notation, never in
// exponent form (the range is clamped as in page content).
std::string ZqFormatFixed3(long double Value);
// "0", "1", whole numbers in decimal, otherwise 3 decimals.
std::string FloatToPDFStr(long double Value);

// ---- Unit start-up (ZqPDFDevStartup.cpp) ----

// Only the first start-up and the matching last shut-down act.
void ZqPDFDevStartup();
void ZqPDFDevShutdown();
// The system code page, recorded at start-up.
extern uint32_t ZqPDFDevACP;
// Held while a document writer creates its output file and while it copies
// the colour profile; one for the process.
std::mutex& ZqPDFDevLock();

// The functions of the font-embedding library. This system has none, so
// they stay empty and the fonts are embedded by the writer's own subsetter.
struct TZqFontEmbedding {
  using TTTEmbedFont = int32_t (*)(void*);
  using TTTLoadEmbeddedFont = int32_t (*)(void*);
  using TTTDeleteEmbeddedFont = int32_t (*)(void*);
  bool Loaded = false;  // the library was found
  TTTEmbedFont TTEmbedFont = nullptr;
  TTTLoadEmbeddedFont TTLoadEmbeddedFont = nullptr;
  TTTDeleteEmbeddedFont TTDeleteEmbeddedFont = nullptr;
};
extern TZqFontEmbedding ZqFontEmbedding;
// Looks the library up at start-up; the default finds none.
extern TZqFontEmbedding (*ZqFontEmbeddingLoader)();
// Where the unit's debugger messages go (the error stream unless replaced).
extern void (*ZqPDFDevDebugOutput)(const std::string& text);
