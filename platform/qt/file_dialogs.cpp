/*
 * Runs the open and save dialogs: the filter text becomes the toolkit's name filters, the user or
 * a responder chooses, and the name and filter entry are written back. Execute takes one of two
 * paths, the responder or a QFileDialog, and both use the same suffix functions for a save. The
 * filter text is read as pairs split at "|", with descriptions at even positions and patterns at
 * odd ones, while filter indexes count from 1. A cancelled dialog leaves FileName and FilterIndex
 * as they were.
 */
#include "platform/qt/file_dialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "platform/qt/dialogs.h"
#include "platform/rtl/strutils.h"

namespace {

TFileDialogResponder& Responder() {
  static TFileDialogResponder responder;
  return responder;
}

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

UnicodeString FromQString(const QString& s) {
  return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// The parts of text between the separator, empty ones included.
std::vector<UnicodeString> Split(const UnicodeString& text, char16_t separator) {
  // "a;;b" gives "a", "" and "b", and an empty text gives one empty part. The result is therefore
  // never empty, which the front() call in FileDialogDefaultSuffix relies on.
  std::vector<UnicodeString> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == UnicodeString::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// The extension a pattern names ("*.PDF" gives "pdf"), or nothing for a
// pattern that matches more than one extension ("*.*", "*.htm?").
UnicodeString PatternExtension(UnicodeString pattern) {
  pattern = Trim(pattern);
  // Leading stars and dots go, so "*.pdf", ".pdf" and "pdf" all end as "pdf". A dot left inside,
  // as in "*.tar.gz", makes the result empty.
  while (!pattern.empty() && (pattern.front() == u'*' || pattern.front() == u'.')) {
    pattern.erase(0, 1);
  }
  if (pattern.find_first_of(u"*?./\\") != UnicodeString::npos) return UnicodeString();
  return WideLowerCase(pattern);
}

}  // namespace

UnicodeString FileDialogDefaultSuffix(const UnicodeString& filter, int filterIndex,
                                      const UnicodeString& defaultExt) {
  if (defaultExt.empty()) return UnicodeString();
  // The entry chosen names the extension where its first pattern is one;
  // else the dialog's own.
  const std::vector<UnicodeString> parts = Split(filter, u'|');
  // Entry n has its patterns at part 2n - 1. For "PDF|*.pdf|Text|*.txt;*.log" and index 2 that is
  // part 3, whose first pattern gives "txt". An index below 1 wraps around here and is turned away
  // by the next test.
  const size_t at = 2 * static_cast<size_t>(filterIndex - 1) + 1;
  if (filterIndex >= 1 && at < parts.size()) {
    const UnicodeString fromFilter = PatternExtension(Split(parts[at], u';').front());
    if (!fromFilter.empty()) return fromFilter;
  }
  return PatternExtension(defaultExt);
}

UnicodeString FileNameWithSuffix(const UnicodeString& fileName, const UnicodeString& suffix) {
  if (suffix.empty() || fileName.empty()) return fileName;
  const size_t slash = fileName.find_last_of(u"/\\");
  // Only the part after the last slash is searched for a dot: "/a.b/doc" with "pdf" becomes
  // "/a.b/doc.pdf", while "doc." and ".profile" stay as they are.
  const size_t nameStart = slash == UnicodeString::npos ? 0 : slash + 1;
  // A path ending in a slash has no name to extend.
  if (nameStart >= fileName.size()) return fileName;
  if (fileName.find(u'.', nameStart) != UnicodeString::npos) return fileName;
  return fileName + u"." + suffix;
}

void SetFileDialogResponder(TFileDialogResponder responder) { Responder() = std::move(responder); }

std::vector<UnicodeString> FileDialogNameFilters(const UnicodeString& filter) {
  std::vector<UnicodeString> out;
  // For example, "Docs (*.doc)|*.doc;*.txt" comes out as "Docs (*.DOC *.doc *.TXT *.txt)".
  const std::vector<UnicodeString> parts = Split(filter, u'|');
  for (size_t i = 0; i < parts.size(); i += 2) {
    const UnicodeString description = Trim(parts[i]);
    // A last description without patterns is still an entry, and it ends up matching everything.
    const UnicodeString patterns = i + 1 < parts.size() ? parts[i + 1] : UnicodeString();
    // An empty filter text, or a trailing "|", makes such a blank pair and adds no entry.
    if (description.empty() && Trim(patterns).empty()) continue;
    UnicodeString list;
    auto add = [&list](const UnicodeString& p) {
      if (p.empty()) return;
      if (!list.empty()) list += u' ';
      list += p;
    };
    for (const UnicodeString& raw : Split(patterns, u';')) {
      const UnicodeString pattern = Trim(raw);
      if (pattern.empty()) continue;
      if (pattern == u"*.*" || pattern == u"*") {
        add(u"*");
        continue;
      }
      const UnicodeString upper = WideUpperCase(pattern);
      const UnicodeString lower = WideLowerCase(pattern);
      add(upper);
      // A pattern without letters, such as "*.123", is the same in both cases and is listed once.
      if (lower != upper) add(lower);
    }
    if (list.empty()) list = u"*";
    // A pattern list the description ends with gives way to the one the
    // toolkit reads.
    UnicodeString text = description;
    if (!text.empty() && text.back() == u')') {
      // The last opening bracket counts, so "Image (raw) (*.bmp)" keeps "Image (raw)".
      const size_t open = text.rfind(u'(');
      if (open != UnicodeString::npos) text = TrimRight(text.substr(0, open));
    }
    out.push_back(text + u" (" + list + u")");
  }
  return out;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
  FSave = true;
  // ofOverwritePrompt is not among these, so a save dialog asks about overwriting only when the
  // caller adds it.
  Options = {ofHideReadOnly, ofEnableSizing};
}

bool TOpenDialog::Execute() {
  const std::vector<UnicodeString> filters = FileDialogNameFilters(Filter);
  const int count = static_cast<int>(filters.size());
  // With three entries, 0 and 4 both become 1.
  const int startIndex = FilterIndex >= 1 && FilterIndex <= count ? FilterIndex : 1;
  if (Responder()) {
    TFileDialogRequest request;
    request.Save = FSave;
    request.Title = Title;
    request.InitialDir = InitialDir;
    request.FileName = FileName;
    request.Filter = Filter;
    request.FilterIndex = startIndex;
    request.DefaultExt = DefaultExt;
    request.Options = Options;
    // Both start with the current values, so a responder that sets neither keeps them.
    UnicodeString chosen = FileName;
    int index = startIndex;
    if (!Responder()(request, chosen, index)) return false;
    FileName = FSave ? FileNameWithSuffix(chosen, FileDialogDefaultSuffix(Filter, index, DefaultExt))
                     : chosen;
    FilterIndex = index;
    return true;
  }

  // Declared before the dialog and so destroyed after it: the keyboard goes back once the dialog
  // is gone.
  const TKeyboardReturn keyboardBack;
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(FSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (!Title.empty()) dialog.setWindowTitle(ToQString(Title));
  if (FSave) {
    dialog.setFileMode(QFileDialog::AnyFile);
    // The toolkit asks unless told not to, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !Options.Contains(ofOverwritePrompt));
  } else {
    dialog.setFileMode(Options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
  }
  if (Options.Contains(ofForceShowHidden)) dialog.setFilter(dialog.filter() | QDir::Hidden);
  QStringList names;
  for (const UnicodeString& f : filters) names << ToQString(f);
  if (!names.isEmpty()) {
    dialog.setNameFilters(names);
    // A non-empty list guarantees that startIndex lies within it.
    dialog.selectNameFilter(names[startIndex - 1]);
  }
  // The directory goes first, so that a full path in FileName, selected next, can still lead to
  // its own folder.
  if (!InitialDir.empty()) dialog.setDirectory(ToQString(InitialDir));
  if (!FileName.empty()) dialog.selectFile(ToQString(FileName));
  // A name typed without extension gets the one of the entry chosen, in
  // lower case; the toolkit adds it before it asks about overwriting.
  auto suffixFor = [&](const QString& nameFilter) {
    // An unknown name filter gives -1 and falls back to the entry shown first.
    const int index = names.indexOf(nameFilter);
    return ToQString(FileDialogDefaultSuffix(Filter, index >= 0 ? index + 1 : startIndex, DefaultExt));
  };
  if (FSave) {
    dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
    // The suffix follows each change of entry while the dialog is open. The captured locals stay
    // valid because exec() below returns before they go.
    QObject::connect(&dialog, &QFileDialog::filterSelected,
                     [&](const QString& nameFilter) { dialog.setDefaultSuffix(suffixFor(nameFilter)); });
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  const int chosen = names.indexOf(dialog.selectedNameFilter());
  // Without name filters nothing is found, and FilterIndex keeps its value.
  if (chosen >= 0) FilterIndex = chosen + 1;
  FileName = FromQString(files.front());
  // A name the toolkit has already extended has a dot by now and passes unchanged.
  if (FSave) FileName = FileNameWithSuffix(FileName, FileDialogDefaultSuffix(Filter, FilterIndex, DefaultExt));
  return true;
}
