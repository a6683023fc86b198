// The base classes of every reader and writer, and the class records through
// which the registry makes them. A format unit derives its reader from
// TZqCustomTextReader and its writer from TZqCustomTextWriter and registers
// ZqReaderWriterClassOf<ItsClass>() with the global environment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TObject;
class TParagraph;
class TStream;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFProps;
class TZqRTFSectionProps;
class TZqOwnedCharAttrInterface;

// The Base64 alphabet of the writers (and of the decode tables the
// document model builds from it at start-up).
inline constexpr char ZqBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Store options of writers.
enum TZqStoreOption : uint32_t {
  soAlwaysEmbedFilesInRTF = 1u << 0,
  soWriteCellsAsParagraphs = 1u << 1,
  soDontWriteOpenTagsAutsideOfStartPar = 1u << 2,
  soNoPageFormatInRTF = 1u << 3,
  // Every style of the collection is written, used or not.
  soAllStylesInCollection = 1u << 20,
  // Embedded objects are written as binary RTF data.
  soWriteObjectsAsRTFBinary = 1u << 21,
};

// Load options of readers.
enum TZqLoadOption : uint32_t {
  loIgnoreUnknownStyles = 1u << 0,
  loDontOverwriteExistingStyles = 1u << 1,
};

class TQuorvexReaderWriter : public TObject {
public:
  explicit TQuorvexReaderWriter(TZqRTFDataCollectionBase* Owner) : FRTFDataCollection(Owner) {}
  ~TQuorvexReaderWriter() override;

  // Reads the options of a format string: everything after the name, each
  // option introduced by "-" and separated by ",". Options are kept in
  // lower case; a later call adds to the earlier ones.
  virtual void SetOptions(const UnicodeString& Format);
  // Whether an option ("complete" or "-complete") was given.
  bool HasOption(std::u16string_view Option) const;
  const std::vector<UnicodeString>& Options() const { return FOptions; }

  TZqRTFDataCollectionBase* FRTFDataCollection;

private:
  std::vector<UnicodeString> FOptions;
};

class TZqCustomTextReader : public TQuorvexReaderWriter {
public:
  using TQuorvexReaderWriter::TQuorvexReaderWriter;

  // Reads the stream into a new block of the container and answers it; nil
  // when nothing was read. A failure raises.
  virtual TZqRTFDataBlock* Parse(TStream& Stream) = 0;

  // Set by the container before parsing.
  // The attributes new text starts with (nil: the reader's own defaults).
  TZqOwnedCharAttrInterface* FStartAttr = nullptr;
  int64_t ReadBufferInitPos = 0;
  int64_t ReadBufferStart = 0;
  TZqRTFProps* FRTFProps = nullptr;
  bool FLoadBodyOnly = true;
  TZqRTFSectionProps* FCurrentSectionProps = nullptr;
  UnicodeString FLoadPath;
  UnicodeString FLoadName;
  UnicodeString DestParagraphStyle;
  // The attribute-cache entry new text starts with (0: plain).
  uint32_t FStartCharAttr = 0;
  uint32_t FLoadOptions = 0;
  bool FLOptProtect = false;
  uint32_t FLoadHTMLOptions = 0;
  bool FLHTMLOptProtect = false;
  uint32_t FCustomLoadOptions = 0;
  TObject* FParamObj = nullptr;
  bool UseHTMLStruct = false;
  // Read back by the container.
  UnicodeString FCssPath;
  bool UseImageElements = false;
  // Tables may not be nested into cells (set by the "dontnesttable" option).
  bool DontNestTables() const { return HasOption(u"dontnesttable"); }
};

class TZqCustomTextWriter : public TQuorvexReaderWriter {
public:
  static constexpr size_t kBufferSize = 8192;

  using TQuorvexReaderWriter::TQuorvexReaderWriter;
  ~TZqCustomTextWriter() override;

  // Writes a block, or the range from (spar, spos) to (epar, epos) of it
  // (nil paragraphs: the whole block); true on success. The base writes
  // nothing of its own: it binds the output stream, calls WriteBody and
  // flushes.
  virtual bool WriteText(TStream& Stream, TZqRTFDataBlock* Block, int32_t epos, int32_t spos,
                         TParagraph* epar, TParagraph* spar);
  // Writes text escaped for the target format; the base writes it as is.
  virtual bool WriteEscapedText(std::u16string_view Text) { return WriteString(Text); }

  // Output through the buffer; false only when flushing fails. A writer
  // with WriteUnicode writes text as UTF-16, else as 8-bit text (bytes as
  // the low 8 bits of each code unit).
  bool WriteString(std::u16string_view Text);
  bool WriteString(std::string_view Text);
  bool WriteString(char16_t Code);
  bool WriteInteger(int32_t Value);
  // The keyword and the number; a blank separates following text.
  bool WriteStringAndValue(std::string_view Keyword, int32_t Value);
  bool WriteStream(TStream& Source, bool AsHex, int64_t Offset);
  bool WriteBuffer(const void* Buffer, int64_t Size, bool AsHex);
  // Flushes and answers the output position.
  int64_t GetWritePosition();
  // Drops the buffered output and moves the output to Position.
  void SetWritePosition(int64_t Position);
  bool Flush();

  bool WriteUnicode = false;
  bool WriteLocked = false;
  // Set by the container.
  UnicodeString FilenameAndPath;
  bool FOptNoStyles = false;
  bool FOptNoCompression = false;
  bool FOptAlwaysEmbed = false;
  uint32_t FStoreOptions = 0;
  uint32_t FHTMLStoreOptions = 0;
  TZqRTFDataBlock* body = nullptr;
  bool UseHTMLStruct = false;
  UnicodeString FSavePath;
  UnicodeString FSaveName;
  bool WriteOnlySelection = false;
  bool WriteCellSelection = false;
  TParagraph* spar = nullptr;
  TParagraph* epar = nullptr;
  int32_t spos = 0;
  int32_t epos = 0;
  UnicodeString FCurrentImageName;

protected:
  // Writes the content; called by WriteText with the output bound.
  virtual bool WriteBody(TZqRTFDataBlock* Block) = 0;
  TStream* Output() const { return FOutput; }

private:
  bool Append(const void* Bytes, size_t Count);
  bool WriteHex(const uint8_t* Bytes, int64_t Count);

  TStream* FOutput = nullptr;
  std::vector<uint8_t> FBuffer;
  bool FNeedBlank = false;
  int32_t FHexColumn = 0;
};

// What the registry knows of a reader or writer class: its name (format
// choice gives names containing "HTML" the last say by content), the two
// class tests and its constructor.
struct TQuorvexReaderWriterClass {
  const char16_t* ClassName;
  // True when a 500-character 8-bit sample is in the class's format.
  bool (*AcceptsContent)(const AnsiString& Sample);
  // True when the class handles the format name (any case).
  bool (*AcceptsFormatName)(const UnicodeString& Name);
  std::unique_ptr<TQuorvexReaderWriter> (*Create)(TZqRTFDataCollectionBase* Owner);
};
using TZqReaderWriterClass = const TQuorvexReaderWriterClass*;

// The one class record of a reader or writer class T, which provides the
// static members ClassNameOfClass(), AcceptsContent(sample) and
// AcceptsFormatName(name).
template <class T>
TZqReaderWriterClass ZqReaderWriterClassOf() {
  static const TQuorvexReaderWriterClass record{
      T::ClassNameOfClass(), &T::AcceptsContent, &T::AcceptsFormatName,
      [](TZqRTFDataCollectionBase* Owner) -> std::unique_ptr<TQuorvexReaderWriter> {
        return std::make_unique<T>(Owner);
      }};
  return &record;
}

// Events around loading and saving. Abort stops a load; LoadedText may be
// replaced (the handler then owns the former block's fate).
using TZqIOLoadWithReader =
    std::function<void(TZqRTFDataCollectionBase* RTFData, TStream* Stream,
                       TZqCustomTextReader* Reader, bool OnlyBodyText, bool& Abort)>;
using TZqIOAfterLoadWithReader = std::function<void(
    TZqRTFDataCollectionBase* RTFData, TStream* Stream, TZqCustomTextReader* Reader,
    bool OnlyBodyText, TZqRTFDataBlock*& LoadedText)>;
using TZqIOSaveWithWriter =
    std::function<void(TZqRTFDataCollectionBase* RTFData, TZqCustomTextWriter* Writer,
                       TStream* Stream, TZqRTFDataBlock* DisplayedRTFBlock, TParagraph* par_s,
                       TParagraph* par_e, int32_t pos_in_par_s, int32_t pos_in_par_e)>;
// Answers the contents of a linked resource; Handled stops the search.
using TZqRequestHTTPStringEvent = std::function<void(
    TZqRTFDataCollectionBase* RTFData, TZqCustomTextReader* Reader, const UnicodeString& LoadPath,
    const UnicodeString& url, AnsiString& Result, bool& Handled)>;

// Makes a reader (or writer) of a class; nil when the class makes another
// kind of object.
std::unique_ptr<TZqCustomTextReader> ZqCreateReader(TZqReaderWriterClass Class,
                                                    TZqRTFDataCollectionBase* Owner);
std::unique_ptr<TZqCustomTextWriter> ZqCreateWriter(TZqReaderWriterClass Class,
                                                    TZqRTFDataCollectionBase* Owner);

// Writes a file so that a failure never costs the user the file they had:
// an existing file is first renamed to the first free name FileName +
// ".~n~" (n = 1, 2, ...); when Write fails (false or an exception) the new
// file is deleted and the old one renamed back, the exception passing on;
// after success the backup is deleted unless KeepBackup. Answers Write's
// result.
bool ZqWriteFileWithBackup(const UnicodeString& FileName, bool KeepBackup,
                           const std::function<bool(TStream& Stream)>& Write);
