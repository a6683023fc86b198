// The zip and XML adapters of the DOCX reader and writer: the package
// through the platform's zip archive, the XML parts through the element
// tree.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rtl/zip.h"
#include "source/formats/xml/ZqXMLint.h"
#include "source/model/ZqDataSetAdapter.h"

class TZqIoZIPInterfaceNative : public TZqIoZIPInterfaceAbstract {
public:
  // A package stream larger than 4 GB raises ERangeError; a damaged one
  // raises EZipError.
  bool OpenRead(TStream& Stream) override;
  bool OpenWrite(TStream& Stream) override;
  void Close() override;
  int32_t FileCount() override;
  UnicodeString Filename(int32_t Index) override;
  // False for a missing or empty member (the target stays unchanged); a
  // name beginning with "/" also finds the member without it.
  bool ExtractToStream(const UnicodeString& Filename, TStream& Stream) override;
  void AddFromStream(const UnicodeString& Filename, TStream& Stream) override;

  TZipArchive* Archive() const { return FZip.get(); }
  int64_t PackageSize() const { return FPackageSize; }

private:
  int32_t IndexOfName(const UnicodeString& Filename) const;

  std::unique_ptr<TZipArchive> FZip;
  int64_t FPackageSize = 0;
};

class TZqIoXMLInterface : public TZqIoXMLInterfaceAbstract {
public:
  ~TZqIoXMLInterface() override;
  void Initialize() override;
  void Finalize() override;
  bool LoadFromString(const UnicodeString& Text) override;
  bool NavigateTo(TZqIoXMLNavigateMode Mode, const UnicodeString& TagName,
                  const UnicodeString& ParamValue, const UnicodeString* ParamName) override;
  UnicodeString ReadValue(const UnicodeString* ParamName) override;
  UnicodeString ReadName() override;

  TZqCustomXMLTree* XMLTree() const { return FXMLTree.get(); }
  TZqXMLOneLevel* Current() const { return FCurrent; }

private:
  UnicodeString ToText(const AnsiString& Bytes) const;

  std::unique_ptr<TZqCustomXMLTree> FXMLTree;
  TZqXMLOneLevel* FCurrent = nullptr;
};

// Unit start-up: stores the two adapter classes in the document model;
// shut-down clears the zip class.
void ZqIoZIPDOCXStartup();
void ZqIoZIPDOCXShutdown();
