// Stored contents: the text of one block, or a blob of formatted text that
// an engine's document applies and updates, kept in a format string's
// format ("QUORVEX" unless set otherwise).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/types.h"

class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;

class TZqRTFDataContents : public TPersistent {
public:
  explicit TZqRTFDataContents(TZqRTFDataBlock* Source) : FSource(Source) {}

  // Reads by content ("AUTO"); on success the block takes the loaded
  // paragraphs. The document is laid out again in every case.
  bool LoadFromStream(TStream& Stream);
  // "AUTO" writes with the writer for SaveFormat taken as extension, any
  // other SaveFormat with the writer of FFormat.
  bool SaveToStream(TStream& Stream, const UnicodeString& SaveFormat);
  AnsiString AsANSIString(const UnicodeString& SaveFormat);
  AnsiString AsString() { return AsANSIString(FFormat); }
  void SetAsString(const AnsiString& Text);
  void Assign(const TPersistent* Source) override;

  TZqRTFDataBlock* Source() const { return FSource; }
  UnicodeString FFormat = u"QUORVEX";

private:
  TZqRTFDataBlock* FSource;
};

class TZqRTFBlobContents : public TPersistent {
public:
  // Bound to the document of an engine (nil: data only).
  explicit TZqRTFBlobContents(TZqRTFDataCollectionBase* Engine = nullptr) : FRTFEngine(Engine) {}

  bool Empty() const { return FData.Size() == 0; }
  void SetEmpty(bool value) {
    if (value) Clear();
  }
  void Clear() { FData.SetSize(0); }
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const UnicodeString& FileName);
  // Written with a backup that is put back when writing fails.
  void SaveToFile(const UnicodeString& FileName);
  AnsiString AsString() const;
  void SetAsString(const AnsiString& Text);
  // The engine's document loads the data ("AUTO"); OnApply instead when
  // set. Raises without an engine.
  void Apply();
  // Like Apply, but the engine's document is cleared completely and loads
  // the data without variables; the variables it had stay as they were.
  void ApplyDontLoadVars();
  // The data becomes the engine's document in FFormat; without
  // AlsoSavePageSize no page format is written.
  void Update(bool AlsoSavePageSize = false);
  // "Empty [V<version>]", or the size and the kind of text.
  UnicodeString GetDescription() const;
  void Assign(const TPersistent* Source) override;

  TMemoryStream& Data() { return FData; }
  TZqRTFDataCollectionBase* FRTFEngine;
  UnicodeString FFormat = u"QUORVEX";
  std::function<void(TZqRTFBlobContents* Sender)> FOnApply;
  uint32_t FContentsModes = 0;

private:
  // Runs OnApply (false) or rewinds the data for loading (true); false
  // when empty, raises without an engine.
  bool ReadyToApply();

  TMemoryStream FData;
};
