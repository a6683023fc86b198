// The command lines of merge fields, interpreted in the two calls the merge
// makes for every field it fills.
#include "source/merge/ZqRTEReportCommands.h"

#include <algorithm>
#include <filesystem>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineMerge.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

// An explicit null state decides first: zqFieldIsNull is empty, and a state other than
// zqFieldDefault counts as filled even with an empty text. Only in the default state does the
// replace mode choose which text is tested; content of another kind, such as an object, is never
// empty.
bool FieldIsEmpty(const TZqMMInsertTextContents& contents) {
  if (contents.IsNull() == zqFieldIsNull) return true;
  if (contents.IsNull() != zqFieldDefault) return false;
  switch (contents.ReplaceMode()) {
    case zqconNoChange:
      return true;
    case zqconStringValue:
      return contents.StringValue().empty();
    case zqconWideStringValue:
      return contents.WideStringValue().empty();
    default:
      return false;
  }
}

bool FileExists(const UnicodeString& name) {
  if (name.empty()) return false;
  // The error code keeps the test from throwing, so a path that can't be examined counts as
  // missing, as a directory does.
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(Utf8Encode(name)), ec);
}

// Deletes the selected text and inserts text at the cursor in the merge's
// attributes; the cursor ends behind it.
void InsertAtCursor(TZqRTFDataCursor* cursor, const TZqMMInsertTextContents& contents,
                    const UnicodeString& text) {
  ZqMergeDeleteSelection(cursor);
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return;
  int32_t index = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  // The cursor takes the paragraph that InsertEx returns, not par, because the inserted text may
  // end in another paragraph than it began in; index has to belong to that same paragraph.
  TParagraph* last = par->InsertEx(index, text, contents.MergeAttr()->GetCharAttr());
  cursor->active_paragraph = last;
  cursor->active_posinpar = index;
}

}  // namespace

// Both calls walk all lines. A line that yields text acts in one of them, chosen by comparing
// before with After; the option commands run in both, where including an option twice changes
// nothing. The result reports inserted text only, so a line that just sets an option or loads a
// file leaves it false.
bool MergeFieldCommand(TZqRTFDataBlockEd* Block, bool After, TZqMMInsertTextContents* Contents,
                       TZqRTFDataCursor* Cursor) {
  (void)Block;
  if (Contents == nullptr || Cursor == nullptr) return false;
  TZqTextObj* field = Contents->StartInspObject();
  const TStringList* extra = field != nullptr ? field->Extra() : nullptr;
  if (extra == nullptr || extra->Count() == 0) return false;
  // The lines are copied: a load below may change the field.
  std::vector<UnicodeString> lines;
  lines.reserve(static_cast<size_t>(extra->Count()));
  for (int32_t i = 0; i < extra->Count(); ++i) lines.push_back(extra->Strings(i));

  // Judged once, ahead of the loop, so a file loaded below doesn't change which signs fit: the
  // field is still judged by the value that named the file.
  bool empty = FieldIsEmpty(*Contents);
  bool inserted = false;
  for (UnicodeString line : lines) {
    if (line.empty()) continue;
    const char16_t sign = line[0];
    if (sign != u'+' && sign != u'-' && sign != u'\\') continue;
    bool before = false;
    // A closing slash moves the text in front of the value: "+tab" acts in the After call, "+tab/"
    // in the call before it. The slash has to go before the words are compared.
    if (line.size() > 1 && line.back() == u'/') {
      before = true;
      line.pop_back();
    }
    const UnicodeString command = line.substr(1);
    if (command.empty()) continue;
    const UnicodeString lower = LowerCase(command);

    bool hasText = false;
    UnicodeString text;
    auto give = [&](const UnicodeString& value) {
      hasText = true;
      text = value;
    };
    // Whole words are tested ahead of the one-letter prefixes further down. "\ff" and "\remove"
    // would otherwise be caught by the f and r branches and handled as the texts "f" and "emove".
    if (lower == u"spc") {
      give(u" ");
    } else if (lower == u"ff") {
      give(u"\f");
    } else if (lower == u"tab") {
      give(u"\t");
    } else if (lower == u"nl") {
      give(u"\n");
    } else if (lower == u"cr") {
      give(u"\r");
    } else if (sign == u'\\' && lower == u"remove") {
      Contents->Options.Include(mmDeleteThisField);
    } else if (sign == u'\\' && lower == u"setattr") {
      Contents->Options.Include(mmUseFirstLoadedParProps);
    } else if (sign == u'\\' && lower == u"keepattr") {
      Contents->Options.Include(mmIgnoreNewParAttr);
    } else if (sign == u'\\' && lower == u"autosetattr") {
      Contents->Options.Include(mmUseFirstLoadedParProps);
      Contents->Options.Include(mmUseFirstLoadedParPropsAuto);
    } else if (sign == u'\\' && lower == u"loadimage") {
      // Loading belongs to the first call, while the value still holds the file name and is not
      // yet inserted. A name without a file leaves the contents as they are.
      if (!After) {
        const UnicodeString name = Contents->WideStringValue();
        if (FileExists(name)) Contents->LoadImageFromFile(name, 0, 0);
      }
    } else if (sign == u'\\' && lower == u"loadtext") {
      if (!After) {
        const UnicodeString name = Contents->WideStringValue();
        if (FileExists(name)) Contents->LoadTextFromFile(name);
      }
    } else if (sign == u'\\' && lower[0] == u'f') {
      give(ZqMergeUnquote(Trim(command.substr(1))));
      before = false;
    } else if (sign == u'-' && lower[0] == u'"') {
      give(ZqMergeUnquote(Trim(command)));
      before = false;
    } else if (sign == u'\\' && lower[0] == u'b') {
      give(ZqMergeUnquote(Trim(command.substr(1))));
      before = true;
    } else if (sign == u'\\' && lower[0] == u'r') {
      // The replace mode is reset in whichever call reaches this line. A quoted replacement also
      // clears empty, so it is inserted even for an empty field, while an unquoted one needs a
      // filled field. The cleared flag stays for the lines that follow, so a later "-" line no
      // longer fits.
      Contents->SetReplaceMode(zqconNoChange);
      const UnicodeString rest = Trim(command.substr(1));
      if (!rest.empty() && rest[0] == u'"') empty = false;
      give(ZqMergeUnquote(rest));
      before = true;
    }
    if (!hasText || text.empty()) continue;
    // "-" texts need an empty field, "+" and "\" texts a filled one. With an empty value, -"none"
    // inserts none in the After call and "+spc" inserts nothing.
    const bool signFits = sign == u'-' ? empty : !empty;
    if (!signFits || before == After) continue;
    InsertAtCursor(Cursor, *Contents, text);
    inserted = true;
  }
  return inserted;
}

void ZqRTEReportCommandsStartup() { TZqRTFDataBlockEd::MergeFieldCommandHook = &MergeFieldCommand; }

void ZqRTEReportCommandsShutdown() {
  // Removes the hook only while it still points here, so a handler installed later by other code
  // stays in place.
  if (TZqRTFDataBlockEd::MergeFieldCommandHook == &MergeFieldCommand) {
    TZqRTFDataBlockEd::MergeFieldCommandHook = nullptr;
  }
}
