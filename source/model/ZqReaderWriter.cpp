#include "source/model/ZqReaderWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

// Hexadecimal output starts a new line after this many digits.
constexpr int32_t kHexLineLength = 128;

UnicodeString TrimmedOption(std::u16string_view option) {
  size_t start = 0;
  size_t end = option.size();
  while (start < end && option[start] <= u' ') ++start;
  while (end > start && option[end - 1] <= u' ') --end;
  option = option.substr(start, end - start);
  while (!option.empty() && option.front() == u'-') option.remove_prefix(1);
  return LowerCase(option);
}

}  // namespace

TQuorvexReaderWriter::~TQuorvexReaderWriter() = default;

void TQuorvexReaderWriter::SetOptions(const UnicodeString& Format) {
  const size_t dash = Format.find(u'-');
  if (dash == UnicodeString::npos) return;
  std::u16string_view rest(Format);
  rest.remove_prefix(dash);
  while (!rest.empty()) {
    const size_t comma = rest.find(u',');
    UnicodeString option = TrimmedOption(rest.substr(0, comma));
    if (!option.empty()) FOptions.push_back(std::move(option));
    if (comma == std::u16string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

bool TQuorvexReaderWriter::HasOption(std::u16string_view Option) const {
  const UnicodeString wanted = TrimmedOption(Option);
  return std::find(FOptions.begin(), FOptions.end(), wanted) != FOptions.end();
}

TZqCustomTextWriter::~TZqCustomTextWriter() = default;

bool TZqCustomTextWriter::WriteText(TStream& Stream, TZqRTFDataBlock* Block, int32_t aEpos,
                                    int32_t aSpos, TParagraph* aEpar, TParagraph* aSpar) {
  FOutput = &Stream;
  FBuffer.clear();
  FNeedBlank = false;
  if (aSpar != nullptr || aEpar != nullptr) {
    spar = aSpar;
    epar = aEpar;
    spos = aSpos;
    epos = aEpos;
  }
  bool ok = false;
  try {
    ok = WriteBody(Block);
    ok = Flush() && ok;
  } catch (...) {
    FBuffer.clear();
    FOutput = nullptr;
    throw;
  }
  FOutput = nullptr;
  return ok;
}

bool TZqCustomTextWriter::Flush() {
  if (FBuffer.empty()) return true;
  if (FOutput == nullptr) return false;
  const int64_t count = static_cast<int64_t>(FBuffer.size());
  const int64_t written = FOutput->Write(FBuffer.data(), count);
  FBuffer.clear();
  return written == count;
}

bool TZqCustomTextWriter::Append(const void* Bytes, size_t Count) {
  if (WriteLocked) return true;
  const auto* p = static_cast<const uint8_t*>(Bytes);
  while (Count > 0) {
    if (FBuffer.size() >= kBufferSize && !Flush()) return false;
    const size_t room = kBufferSize - FBuffer.size();
    const size_t n = std::min(room, Count);
    FBuffer.insert(FBuffer.end(), p, p + n);
    p += n;
    Count -= n;
  }
  return true;
}

bool TZqCustomTextWriter::WriteString(std::u16string_view Text) {
  if (Text.empty()) return true;
  if (FNeedBlank) {
    FNeedBlank = false;
    if (!WriteString(u' ')) return false;
  }
  if (WriteUnicode) return Append(Text.data(), Text.size() * sizeof(char16_t));
  std::string bytes(Text.size(), '\0');
  for (size_t i = 0; i < Text.size(); ++i) bytes[i] = static_cast<char>(Text[i] & 0xFF);
  return Append(bytes.data(), bytes.size());
}

bool TZqCustomTextWriter::WriteString(std::string_view Text) {
  if (Text.empty()) return true;
  if (!WriteUnicode) {
    if (FNeedBlank) {
      FNeedBlank = false;
      if (!Append(" ", 1)) return false;
    }
    return Append(Text.data(), Text.size());
  }
  UnicodeString wide(Text.size(), u'\0');
  for (size_t i = 0; i < Text.size(); ++i) wide[i] = static_cast<uint8_t>(Text[i]);
  return WriteString(std::u16string_view(wide));
}

bool TZqCustomTextWriter::WriteString(char16_t Code) {
  return WriteString(std::u16string_view(&Code, 1));
}

bool TZqCustomTextWriter::WriteInteger(int32_t Value) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", Value);
  return WriteString(std::string_view(digits, static_cast<size_t>(n)));
}

bool TZqCustomTextWriter::WriteStringAndValue(std::string_view Keyword, int32_t Value) {
  FNeedBlank = false;
  const bool ok = WriteString(Keyword) && WriteInteger(Value);
  FNeedBlank = true;
  return ok;
}

bool TZqCustomTextWriter::WriteHex(const uint8_t* Bytes, int64_t Count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line;
  line.reserve(static_cast<size_t>(std::min<int64_t>(Count, 4096)) * 2 + 64);
  for (int64_t i = 0; i < Count; ++i) {
    line.push_back(kDigits[Bytes[i] >> 4]);
    line.push_back(kDigits[Bytes[i] & 15]);
    FHexColumn += 2;
    if (FHexColumn >= kHexLineLength) {
      line.append("\r\n");
      FHexColumn = 0;
    }
    if (line.size() >= 8192) {
      if (!WriteString(std::string_view(line))) return false;
      line.clear();
    }
  }
  return WriteString(std::string_view(line));
}

bool TZqCustomTextWriter::WriteBuffer(const void* Buffer, int64_t Size, bool AsHex) {
  if (Buffer == nullptr || Size <= 0) return true;
  if (AsHex) return WriteHex(static_cast<const uint8_t*>(Buffer), Size);
  if (FNeedBlank) {
    FNeedBlank = false;
    if (!WriteString(u' ')) return false;
  }
  return Append(Buffer, static_cast<size_t>(Size));
}

bool TZqCustomTextWriter::WriteStream(TStream& Source, bool AsHex, int64_t Offset) {
  const int64_t size = Source.Size();
  if (size <= 0 || Offset >= size) return true;
  const int64_t keep = Source.Position();
  Source.SetPosition(std::max<int64_t>(Offset, 0));
  std::vector<uint8_t> chunk(64 * 1024);
  bool ok = true;
  for (;;) {
    const int64_t n = Source.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
    if (n <= 0) break;
    if (!WriteBuffer(chunk.data(), n, AsHex)) {
      ok = false;
      break;
    }
  }
  Source.SetPosition(keep);
  return ok;
}

int64_t TZqCustomTextWriter::GetWritePosition() {
  Flush();
  return FOutput != nullptr ? FOutput->Position() : 0;
}

void TZqCustomTextWriter::SetWritePosition(int64_t Position) {
  FBuffer.clear();
  if (FOutput != nullptr) FOutput->SetPosition(Position);
}

std::unique_ptr<TZqCustomTextReader> ZqCreateReader(TZqReaderWriterClass Class,
                                                    TZqRTFDataCollectionBase* Owner) {
  if (Class == nullptr || Class->Create == nullptr) return nullptr;
  std::unique_ptr<TQuorvexReaderWriter> made = Class->Create(Owner);
  auto* reader = dynamic_cast<TZqCustomTextReader*>(made.get());
  if (reader == nullptr) return nullptr;
  made.release();
  return std::unique_ptr<TZqCustomTextReader>(reader);
}

std::unique_ptr<TZqCustomTextWriter> ZqCreateWriter(TZqReaderWriterClass Class,
                                                    TZqRTFDataCollectionBase* Owner) {
  if (Class == nullptr || Class->Create == nullptr) return nullptr;
  std::unique_ptr<TQuorvexReaderWriter> made = Class->Create(Owner);
  auto* writer = dynamic_cast<TZqCustomTextWriter*>(made.get());
  if (writer == nullptr) return nullptr;
  made.release();
  return std::unique_ptr<TZqCustomTextWriter>(writer);
}

namespace {

std::filesystem::path FilePath(const UnicodeString& name) {
  return std::filesystem::path(Utf8Encode(name));
}

}  // namespace

bool ZqWriteFileWithBackup(const UnicodeString& FileName, bool KeepBackup,
                           const std::function<bool(TStream& Stream)>& Write) {
  namespace fs = std::filesystem;
  const fs::path target = FilePath(FileName);
  fs::path backup;
  std::error_code error;
  if (fs::exists(target, error)) {
    for (int n = 1;; ++n) {
      backup = FilePath(FileName + u".~" + IntToStr(n) + u"~");
      if (!fs::exists(backup, error)) break;
    }
    fs::rename(target, backup);  // raises when the file cannot be moved aside
  }
  auto restore = [&]() {
    std::error_code ignored;
    fs::remove(target, ignored);
    if (!backup.empty()) fs::rename(backup, target, ignored);
  };
  bool ok = false;
  try {
    TFileStream stream(FileName, fmCreate);
    ok = Write(stream);
  } catch (...) {
    restore();
    throw;
  }
  if (!ok) {
    restore();
    return false;
  }
  if (!backup.empty() && !KeepBackup) fs::remove(backup, error);
  return true;
}
