// The 300-page DOCX package the DOCX benchmarks share: per page a heading
// with its style, paragraphs of mixed runs, a three-item list of two levels
// and a table of four rows and three cells, with its styles and numbering.
#pragma once

#include <cstdint>
#include <string>

#include "bench_random.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIoZIPDOCX.h"

namespace docx_bench {

// Builds a complete DOCX package in memory, with no files read or written. MakePackage is the
// entry point: it zips the XML strings of the three part makers together with fixed content types
// and relationships, and returns the archive's bytes. The makers share no state and are tied only
// by ids: the document names styles that MakeStyles defines and the list number that MakeNumbering
// defines, so an id changed in one must change in the other.
inline constexpr int kPages = 300;

// Spliced into the root tag of each WordprocessingML part; the caller supplies the blank before it
// and the closing bracket after it.
inline const char* const kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Each page holds 21 paragraphs: 1 heading, 5 of body text, 3 list items and 12 in table cells, so
// 300 pages give 6300. One generator with a fixed seed supplies the words, so adding or moving a
// Words call changes the text that follows it.
inline std::string MakeDocument() {
  std::string body;
  TBenchRandom random(11);
  for (int page = 0; page < kPages; ++page) {
    body +=
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:pageBreakBefore/></w:pPr><w:r><w:t>"
        "Chapter " +
        std::to_string(page + 1) + "</w:t></w:r></w:p>\n";
    for (int par = 0; par < 5; ++par) {
      body += "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/><w:jc w:val=\"both\"/></w:pPr>";
      for (int run = 0; run < 6; ++run) {
        body += "<w:r>";
        // Runs 0 and 3 stay plain, 1 and 4 are bold, 2 and 5 italic and red, so neighbouring runs
        // always differ in format.
        if (run % 3 == 1) body += "<w:rPr><w:b/></w:rPr>";
        if (run % 3 == 2) body += "<w:rPr><w:i/><w:color w:val=\"C00000\"/></w:rPr>";
        body += "<w:t xml:space=\"preserve\">" + random.Words(80) + "</w:t></w:r>";
      }
      body += "</w:p>\n";
    }
    // Items 0 and 1 sit on level 0, item 2 on level 1. Every page uses the same list, so the
    // numbers run on: 1., 2., a. on the first page, then 3., 4., a. on the second.
    for (int item = 0; item < 3; ++item) {
      body += "<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"" +
              std::to_string(item == 2 ? 1 : 0) +
              "\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>" + random.Words(40) +
              "</w:t></w:r></w:p>\n";
    }
    // A width of 5000 in pct units is fiftieths of a percent, thus 100%. The three grid columns
    // must match the cell loop below.
    body +=
        "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders><w:top "
        "w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/><w:bottom w:val=\"single\" w:sz=\"4\" "
        "w:color=\"000000\"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
        "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
    for (int row = 0; row < 4; ++row) {
      body += "<w:tr>";
      for (int cell = 0; cell < 3; ++cell) {
        body += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/>";
        if (row == 0) body += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9D9D9\"/>";
        body += "</w:tcPr><w:p><w:pPr><w:jc w:val=\"" + std::string(cell == 2 ? "right" : "left") +
                "\"/></w:pPr><w:r><w:t>" + random.Words(20) + "</w:t></w:r></w:p></w:tc>";
      }
      body += "</w:tr>\n";
    }
    body += "</w:tbl>\n";
  }
  // The section properties have to be the last child of the body. The size is A4 in twips,
  // twentieths of a point.
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") +
         kNamespaces + "><w:body>" + body +
         "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1134\" "
         "w:bottom=\"1134\" w:left=\"1134\" w:header=\"708\" w:footer=\"708\"/></w:sectPr>"
         "</w:body></w:document>";
}

inline std::string MakeStyles() {
  std::string s = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles ") +
                  kNamespaces +
                  "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" "
                  "w:hAnsi=\"Calibri\"/><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault>"
                  "<w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr>"
                  "</w:pPrDefault></w:docDefaults>";
  for (const char* id : {"Normal", "Heading1", "BodyText", "ListParagraph"}) {
    // Normal must not be based on itself. The ids are wrapped in std::string because comparing two
    // char pointers would compare addresses, not text.
    s += std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id + "\"><w:name w:val=\"" +
         id + "\"/>" + (std::string(id) == "Normal" ? "" : "<w:basedOn w:val=\"Normal\"/>") +
         "<w:pPr><w:spacing w:before=\"120\"/></w:pPr><w:rPr>" +
         (std::string(id) == "Heading1" ? "<w:b/><w:sz w:val=\"32\"/>" : "") + "</w:rPr></w:style>";
  }
  return s + "</w:styles>";
}

inline std::string MakeNumbering() {
  std::string s = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering ") +
                  kNamespaces + "><w:abstractNum w:abstractNumId=\"0\">" +
                  "<w:multiLevelType w:val=\"hybridMultilevel\"/>";
  // Levels count from 0 but the placeholders in lvlText from 1: level 1 gets "%2.", lower-case
  // letters and a left indent of 1440 twips.
  for (int l = 0; l < 9; ++l) {
    s += "<w:lvl w:ilvl=\"" + std::to_string(l) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" +
         (l % 2 == 0 ? "decimal" : "lowerLetter") + "\"/><w:lvlText w:val=\"%" +
         std::to_string(l + 1) + ".\"/><w:pPr><w:ind w:left=\"" + std::to_string(720 * (l + 1)) +
         "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
  }
  return s +
         "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId "
         "w:val=\"0\"/></w:num></w:numbering>";
}

inline std::string MakePackage() {
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
      "Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
      "PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  const std::string rootRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  // These targets are relative to the folder of document.xml, so styles.xml means word/styles.xml.
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
      "Target=\"numbering.xml\"/></Relationships>";
  TMemoryStream out;
  TZqIoZIPInterfaceNative zip;
  zip.OpenWrite(out);
  auto add = [&zip](const char* name, const std::string& bytes) {
    TMemoryStream part;
    part.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, so the part is rewound before it is handed over for
    // reading.
    part.SetPosition(0);
    zip.AddFromStream(Utf8Decode(name), part);
  };
  add("[Content_Types].xml", types);
  add("_rels/.rels", rootRels);
  add("word/_rels/document.xml.rels", rels);
  add("word/document.xml", MakeDocument());
  add("word/styles.xml", MakeStyles());
  add("word/numbering.xml", MakeNumbering());
  // A zip archive ends with its central directory, so the archive is closed before the bytes are
  // copied out of the stream.
  zip.Close();
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

}  // namespace docx_bench
