// The DOCX package: its members, content types, relationships, the
// property and settings parts, footnotes, options, and the element writer
// with its escaping.
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_writer_support.h"

namespace {

using docx_writer_test::Package;
using docx_writer_test::SaveDocx;
using docx_writer_test::Unzip;

class DocxWriterPackage : public docx_test::DocxDocument {};

TEST_F(DocxWriterPackage, AnEmptyDocumentIsAValidPackage) {
  Body();
  const std::string bytes = SaveDocx(doc);
  ASSERT_FALSE(bytes.empty());
  const Package p = Unzip(bytes);
  std::vector<std::string> names = p.names;
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {
      "[Content_Types].xml",  "_rels/.rels",           "word/_rels/document.xml.rels",
      "word/docProp/app.xml", "word/docProp/core.xml", "word/document.xml",
      "word/settings.xml",    "word/styles.xml"};
  EXPECT_EQ(names, expected);
  docx_writer_test::ExpectWellFormed(p);
  // Our reader opens it again.
  docx_test::FreshDocument again;
  EXPECT_EQ(docx_test::LoadInto(again.doc, bytes, u"DOCX"), "");
}

}  // namespace
