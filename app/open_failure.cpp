/*
 * Turns a failed load or layout into the words of a message box. For a file, it reopens the path,
 * looks at the first bytes and, where these settle nothing, matches the reason text passed in
 * against known beginnings or phrases. That yields one cause, which picks a sentence from the
 * language data or its English fallback. For a failed layout only the message is matched, as no
 * file is involved. The matched phrases must agree with the wording of the messages raised
 * elsewhere, or the cause falls back to a more general one.
 */
#include "app/open_failure.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/ZqUtil.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

enum class TWhy { Missing, Empty, OtherFormat, UnknownFormat, Damaged, TooLargeForPage, NoLayout };

// The name of a format the program does not read, told by the file's
// first bytes; empty when they tell none.
UnicodeString ForeignFormatName(const std::string& head) {
  // A head shorter than the magic compares unequal, so short and empty files need no length check.
  auto starts = [&](std::string_view magic) { return head.compare(0, magic.size(), magic) == 0; };
  if (starts("%PDF")) return u"PDF";
  if (starts("PK\x03\x04")) {
    // An OpenDocument package names its kind in an uncompressed first
    // entry "mimetype".
    constexpr std::string_view kOpenDocument = "mimetypeapplication/vnd.oasis.opendocument.";
    // A zip entry's fixed header takes 30 bytes; the entry name and its stored content follow
    // directly. The strict size test leaves at least one byte of the kind to read.
    if (head.size() > 30 + kOpenDocument.size() &&
        head.compare(30, kOpenDocument.size(), kOpenDocument) == 0) {
      std::string kind;
      for (size_t i = 30 + kOpenDocument.size(); i < head.size(); ++i) {
        const char c = head[i];
        // The kind ends at the first byte that is neither a lower-case letter nor a hyphen, such
        // as the "P" opening the next zip header: "text" gives "OpenDocument text".
        if (!((c >= 'a' && c <= 'z') || c == '-')) break;
        kind += c;
      }
      return kind.empty() ? UnicodeString(u"OpenDocument") : u"OpenDocument " + Utf8Decode(kind);
    }
    // Other zip packages stay unnamed, so the reader's reason decides about them.
    return {};
  }
  if (starts("\x89PNG")) return u"PNG";
  if (starts("\xFF\xD8\xFF")) return u"JPEG";
  if (starts("GIF8")) return u"GIF";
  return {};
}

// The localized text of a key, else the English one.
UnicodeString Text(IZqLocalizationInterface* language, const char16_t* key,
                   const char16_t* english) {
  UnicodeString text;
  int32_t charset = 0;
  // An empty translation counts as none, and a null language goes straight to the English text.
  if (language != nullptr && language->LoadString(UnicodeString(u"ZqMiniEd/") + key, text, charset) &&
      !text.empty()) {
    return text;
  }
  return english;
}

}  // namespace

UnicodeString ZqOpenFailureText(const UnicodeString& FileName, const UnicodeString& Reason,
                                IZqLocalizationInterface* Language) {
  const std::filesystem::path path(Utf8Encode(FileName));
  std::string head;
  // Damaged stands unless a test below finds something more exact.
  TWhy why = TWhy::Damaged;
  std::error_code error;
  std::ifstream in(path, std::ios::binary);
  // Opening a directory as a stream can succeed on some systems, hence the separate test; the
  // error code overload keeps it from throwing.
  if (!in || std::filesystem::is_directory(path, error)) {
    why = TWhy::Missing;
  } else {
    std::array<char, 512> buffer{};
    in.read(buffer.data(), buffer.size());
    // A file under 512 bytes makes the read fail at its end, yet gcount still gives the bytes that
    // arrived.
    head.assign(buffer.data(), static_cast<size_t>(in.gcount()));
    const UnicodeString foreign = ForeignFormatName(head);
    if (head.empty()) {
      why = TWhy::Empty;
    } else if (!foreign.empty()) {
      // The bytes outrank the reason: a PNG that no reader accepted is named as PNG, not as an
      // unknown format.
      why = TWhy::OtherFormat;
    } else if (Reason.find(u"No matching reader class") != UnicodeString::npos) {
      why = TWhy::UnknownFormat;
    } else if (Reason.rfind(u"Page too small", 0) == 0) {
      why = TWhy::TooLargeForPage;
    } else if (Reason.rfind(u"Problem in Text", 0) == 0) {
      why = TWhy::NoLayout;
    }
  }
  // The layout's own reasons carry nothing beyond what the plain words say
  // (the page limit's number least of all): they are not shown.
  const bool technical = why != TWhy::TooLargeForPage && why != TWhy::NoLayout;
  UnicodeString plain;
  switch (why) {
    case TWhy::Missing:
      plain = Text(Language, u"OpenMissing", u"It does not exist or cannot be read.");
      break;
    case TWhy::Empty:
      plain = Text(Language, u"OpenEmpty", u"It is empty.");
      break;
    case TWhy::OtherFormat:
      plain = StringReplaceAll(
          Text(Language, u"OpenOtherFormat", u"It is a file in the %s format, which this program does not read."),
          u"%s", ForeignFormatName(head));
      break;
    case TWhy::UnknownFormat:
      plain = Text(Language, u"OpenUnknownFormat",
                   u"It is in a format this program does not read.");
      break;
    case TWhy::Damaged:
      plain = Text(Language, u"OpenDamaged", u"It is damaged or incomplete.");
      break;
    case TWhy::TooLargeForPage:
      plain = Text(Language, u"OpenTooLargeForPage",
                   u"It was read, but its pages could not be laid out: some of its content "
                   u"fits on no page.");
      break;
    case TWhy::NoLayout:
      plain = Text(Language, u"OpenNoLayout",
                   u"It was read, but its text could not be laid out.");
      break;
  }
  const UnicodeString name = Utf8Decode(path.filename().string());
  UnicodeString text =
      StringReplaceAll(Text(Language, u"OpenFailed", u"The file \"%s\" could not be opened."),
                       u"%s", name.empty() ? FileName : name) +
      u" " + plain;
  if (technical && !Reason.empty()) text += u"\n" + Reason;
  return text;
}

UnicodeString ZqLayoutFailureText(const UnicodeString& Message,
                                  IZqLocalizationInterface* Language) {
  if (Message.rfind(u"Page too small", 0) == 0) {
    return Text(Language, u"LayoutTooLargeForPage",
                u"The pages could not be laid out: some of the text fits on no page.");
  }
  if (Message.rfind(u"Problem in Text", 0) == 0) {
    return Text(Language, u"LayoutFailed", u"The text could not be laid out.");
  }
  // Anything unmatched passes through untouched, an empty message included.
  return Message;
}
