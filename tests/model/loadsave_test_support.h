// A small line-based reader and writer for the load and save tests: one
// paragraph per line, "[a|b]" a table row (rows on consecutive lines make
// one table), "!fail" a reader failure after the lines before it were
// read. Registered with the global environment for the lifetime of a
// fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqReaderWriter.h"
#include "tests/model/container_test_support.h"

namespace loadsave_test {

inline std::string ReadRest(TStream& stream) {
  std::string bytes;
  char chunk[4096];
  for (int64_t n; (n = stream.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
  return bytes;
}

class TLineReader : public TZqCustomTextReader {
public:
  using TZqCustomTextReader::TZqCustomTextReader;
  static const char16_t* ClassNameOfClass() { return u"TLineReader"; }
  static bool AcceptsContent(const AnsiString& sample) { return sample.rfind("#lines", 0) == 0; }
  static bool AcceptsFormatName(const UnicodeString& name) { return SameText(name, u"LINES"); }

  TZqRTFDataBlock* Parse(TStream& stream) override {
    std::string text = ReadRest(stream);
    if (text.rfind("#lines\n", 0) == 0) text.erase(0, 7);
    TZqRTFDataBlock* block = FRTFDataCollection->Append(zqIsLoadedBody, zqraIgnored, u"");
    size_t start = 0;
    TParagraph* table = nullptr;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const UnicodeString line = Utf8Decode(text.substr(start, end - start));
      start = end + 1;
      if (line == u"!fail") throw Exception("broken input");
      if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
        if (table == nullptr) table = block->CreateTable(block->LastPar());
        AppendRow(table, line.substr(1, line.size() - 2));
        continue;
      }
      table = nullptr;
      TParagraph* par = block->AppendNewPar(true);
      par->Insert(0, line, 0);
    }
    return block;
  }

private:
  // Cells separated by "|"; a leading "^" gives a cell a top border line,
  // "~" stands for a cell merged into the one before it.
  static void AppendRow(TParagraph* table, const UnicodeString& cells) {
    TParagraph* row = table->AppendNewRow(true);
    size_t start = 0;
    for (;;) {
      const size_t bar = cells.find(u'|', start);
      UnicodeString text = cells.substr(start, bar == UnicodeString::npos ? bar : bar - start);
      TParagraph* cell = row->AppendNewCell(true);
      if (text == u"~") {
        cell->prop.Include(paprColMerge);
      } else {
        if (!text.empty() && text.front() == u'^') {
          cell->ASetBorderFlags(2);
          text.erase(0, 1);
        }
        cell->Insert(0, text, 0);
      }
      if (bar == UnicodeString::npos) break;
      start = bar + 1;
    }
  }
};

// Writes the text of a block or range, one line per paragraph.
class TLineWriter : public TZqCustomTextWriter {
public:
  using TZqCustomTextWriter::TZqCustomTextWriter;
  static const char16_t* ClassNameOfClass() { return u"TLineWriter"; }
  static bool AcceptsContent(const AnsiString&) { return false; }
  static bool AcceptsFormatName(const UnicodeString& name) { return SameText(name, u"LINES"); }

  // The range in tree order, one line per paragraph.
  void WriteMainText() override {
    TParagraph* first = par_s != nullptr ? par_s : FRTFData->_FFirstPar();
    for (TParagraph* p = first; p != nullptr; p = p->Next()) {
      const int32_t from = p == par_s ? posinpar_s : 0;
      const int32_t to = p == par_e ? posinpar_e : p->CharCount;
      if (!WriteString(
              std::string_view(Utf8Encode(p->WideText().substr(from, std::max(0, to - from))))) ||
          !WriteString(std::string_view("\n"))) {
        FError = true;
        return;
      }
      if (p == par_e) break;
    }
  }
};

class TRtfLikeWriter : public TLineWriter {
public:
  using TLineWriter::TLineWriter;
  static const char16_t* ClassNameOfClass() { return u"TRtfLikeWriter"; }
  static bool AcceptsFormatName(const UnicodeString& name) { return SameText(name, u"RTF"); }

  bool WriteHeader() override { return WriteString(std::string_view("{rtf}")); }
};

// Writes half a line, then fails.
class TFailingWriter : public TLineWriter {
public:
  using TLineWriter::TLineWriter;
  static const char16_t* ClassNameOfClass() { return u"TFailingWriter"; }
  static bool AcceptsFormatName(const UnicodeString& name) { return SameText(name, u"FAILW"); }

  void WriteMainText() override {
    WriteString(std::string_view("partial"));
    Flush();
    throw Exception("disk full");
  }
};

// Registers the line classes for the lifetime of the fixture, over a
// document with a body.
class LineFormats : public container_test::Document {
protected:
  LineFormats() {
    env()->RegisterReader({Reader()});
    env()->RegisterWriter({Writer(), RtfWriter(), FailingWriter()});
    body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  }
  ~LineFormats() override {
    env()->UnRegisterReader({Reader()});
    env()->UnRegisterWriter({Writer(), RtfWriter(), FailingWriter()});
  }
  static TQuorvexBasicEnviroment* env() { return ZqGlobalEnviroment(); }
  static TZqReaderWriterClass Reader() { return ZqReaderWriterClassOf<TLineReader>(); }
  static TZqReaderWriterClass Writer() { return ZqReaderWriterClassOf<TLineWriter>(); }
  static TZqReaderWriterClass RtfWriter() { return ZqReaderWriterClassOf<TRtfLikeWriter>(); }
  static TZqReaderWriterClass FailingWriter() { return ZqReaderWriterClassOf<TFailingWriter>(); }

  bool Load(const std::string& bytes, const UnicodeString& format, bool insert) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return doc.LoadFromStream(stream, format, insert);
  }
  std::string Save(const UnicodeString& format) {
    TMemoryStream stream;
    doc.SaveToStream(stream, format);
    stream.SetPosition(0);
    return ReadRest(stream);
  }

  TZqRTFDataBlock* body = nullptr;
};

}  // namespace loadsave_test
