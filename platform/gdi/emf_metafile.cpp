/*
 * Turns bytes from memory or a file into metafile handles and gives the bytes, the header or
 * copies back out. Outside data takes one path: it is gathered into a vector, and
 * MetafileFromBytes makes a TEnhMetaFile only after the layout has been read and the records
 * checked. Copying skips those checks, because its bytes come from an object that already holds
 * checked data. Refused arguments and stream errors come back as null, 0 or false. A handle is a
 * plain heap object that the caller owns until DeleteEnhMetaFile.
 */
#include "platform/gdi/emf_metafile.h"

#include <algorithm>
#include <memory>

#include "platform/rtl/streams.h"

TEnhMetaFile::TEnhMetaFile(std::vector<uint8_t> data, const TEmfLayout& layout)
    : FData(std::move(data)), FLayout(layout) {
  // Bytes after the metafile proper are not part of it.
  FData.resize(FLayout.Length);
}

namespace {

HENHMETAFILE MetafileFromBytes(std::vector<uint8_t> data) {
  TEmfLayout layout;
  if (!ReadEmfLayout(data, layout, nullptr)) return nullptr;
  if (!CheckEnhMetaFile(data, nullptr)) return nullptr;
  return new TEnhMetaFile(std::move(data), layout);
}

bool WriteFile(const char16_t* fileName, std::span<const uint8_t> data) {
  try {
    TFileStream file(UnicodeString(fileName), fmCreate);
    file.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  if (data == nullptr) return nullptr;
  return MetafileFromBytes(std::vector<uint8_t>(data, data + size));
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data) {
  if (metafile == nullptr) return 0;
  const std::span<const uint8_t> bytes = metafile->Data();
  if (data == nullptr) return static_cast<UINT>(bytes.size());
  if (size < bytes.size()) return 0;
  std::copy(bytes.begin(), bytes.end(), data);
  return static_cast<UINT>(bytes.size());
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header) {
  if (metafile == nullptr) return 0;
  if (header == nullptr) return sizeof(ENHMETAHEADER);
  const UINT copied = std::min<UINT>(size, sizeof(ENHMETAHEADER));
  // A smaller size copies just the leading fields: size 88 copies 88 bytes and answers 88.
  std::memcpy(header, &metafile->Header(), copied);
  return copied;
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE metafile, const char16_t* fileName) {
  if (metafile == nullptr) return nullptr;
  const std::span<const uint8_t> bytes = metafile->Data();
  // The file is written before the copy is made, so a failed write leaves no handle to free.
  if (fileName != nullptr && !WriteFile(fileName, bytes)) return nullptr;
  TEmfLayout layout;
  layout.Header = metafile->Header();
  layout.Length = bytes.size();
  layout.RecordCount = metafile->RecordCount();
  return new TEnhMetaFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), layout);
}

HENHMETAFILE GetEnhMetaFileW(const char16_t* fileName) {
  if (fileName == nullptr) return nullptr;
  std::vector<uint8_t> data;
  try {
    TFileStream file(UnicodeString(fileName), fmOpenRead | fmShareDenyWrite);
    const int64_t size = file.Size();
    // The upper bound keeps the length within the 32-bit UINT that GetEnhMetaFileBits answers.
    if (size <= 0 || size > static_cast<int64_t>(UINT32_MAX)) return nullptr;
    data.resize(static_cast<size_t>(size));
    file.ReadBuffer(data.data(), size);
  } catch (const Exception&) {
    return nullptr;
  }
  return MetafileFromBytes(std::move(data));
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  if (metafile == nullptr) return false;
  delete metafile;
  return true;
}
