// The toolbar's boxes as a user works them with the mouse and the keys:
// what is typed into the size or font box stays there until Return applies
// it to the selected text; an open list or a press held by a box steers no
// later click; no list opens over a modal dialog; and a command of a list
// that fails is shown while the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/ZqOneStyleDlg.h"
#include "controls/ZqTBCombo.h"
#include "controls/ZqTbar.h"
#include "platform/qt/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_boxes_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

std::vector<std::string> Paragraphs(TZqRichText& editor) {
  std::vector<std::string> texts;
  for (TParagraph* par = editor.Memo()->Body()->FirstPar(); par != nullptr; par = par->NextPar())
    texts.push_back(Utf8Encode(par->WideText().substr(0, static_cast<size_t>(par->CharCount))));
  return texts;
}

// The font name and the size in points the first paragraph's character at
// pos is shown in.
std::pair<std::string, int32_t> FontAt(TZqRichText& editor, int32_t pos) {
  TZqRTFEnginePaint* engine = editor.Memo();
  TParagraph* par = engine->Body()->FirstPar();
  UnicodeString name;
  int32_t size = 0;
  engine->FontAt(par, pos, engine->CharEntryAt(par, pos), name, size);
  return {Utf8Encode(name), (size + 50) / 100};
}

// A point of a box's field, on its text, away from the drop-down button.
QPoint OnTheText(TZqTBCombo& box) { return QPoint(8, box.Widget()->height() / 2); }
QPoint OnTheButton(TZqTBCombo& box) {
  return QPoint(box.Widget()->width() - 8, box.Widget()->height() / 2);
}

class MainWindowBoxes : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    Dir = std::filesystem::temp_directory_path() /
          ("main_window_boxes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    ASSERT_TRUE(Window->LoadFile(UnicodeString(Copy("small.rtf").u16string())));
    PumpMainWindow();
  }
  // A writable copy of a file of the test data's real-11 folder.
  std::filesystem::path Copy(const char* name) {
    const std::filesystem::path copy = Dir / name;
    std::filesystem::copy_file(std::filesystem::path(ZQ_TEST_DATA_DIR) / "app/real-11" / name,
                               copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return copy;
  }
  void TearDown() override {
    SetMessageBoxResponder(nullptr);
    MainWindow::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }

  // Typed as the desktop types: into whatever holds the keyboard.
  void TypeHere(const char* text) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing holds the keyboard";
    QTest::keyClicks(focused, text);
    PumpMainWindow();
  }
  void KeyHere(Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing holds the keyboard";
    QTest::keyClick(focused, key);
    PumpMainWindow();
  }

  // A press on a box as the desktop delivers it when the program has
  // handled the press before the button comes up: a list that opened on
  // the press holds the mouse and takes the release.
  void PressAndRelease(TZqTBCombo& box, QPoint at) {
    QWidget* field = box.Widget();
    const QPoint global = field->mapToGlobal(at);
    QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, at);
    PumpMainWindow();
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* target = popup != nullptr ? popup : field;
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFromGlobal(global));
    PumpMainWindow();
  }

  // Picks item index of the open list with the mouse.
  void PickInOpenList(TZqTBCombo& box, int32_t index) {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the list did not open";
    ASSERT_TRUE(box.DroppedDown());
    // The list shows its items from the top when the choice is near it.
    const int top = std::max(0, box.ItemIndex() - box.DropDownCount() + 1);
    const QPoint at(10, 1 + (index - top) * box.ItemHeight() + box.ItemHeight() / 2);
    ASSERT_TRUE(popup->rect().contains(at)) << "item " << index << " is not shown";
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, at);
    PumpMainWindow();
  }

  std::filesystem::path Dir;
};

// A click on the text of the size or the font box gives the box the
// keyboard; what is typed there stays out of the document, and Return sets
// the selected text (a word, or all of it) in that size or font and gives
// the keyboard back to the editor.
TEST_F(MainWindowBoxes, WhatIsTypedIntoTheSizeOrFontBoxIsAppliedToTheSelection) {
  TZqRichText& ed = *Window->ZqRichText1;
  TZqToolbar& bar = *Window->ZqToolbar1;
  const std::vector<std::string> text = Paragraphs(ed);
  ASSERT_EQ(text, (std::vector<std::string>{"Alpha beta gamma.", "Second line here."}));
  const auto before = FontAt(ed, 0);
  ASSERT_EQ(before.second, 11);
  // A font of the box's fixed list other than the text's.
  TZqTBCombo& fonts = *bar.GetFontBox();
  std::string otherFont;
  for (int32_t i = fonts.Items().Count() - 1; i >= 0 && otherFont.empty(); --i) {
    const std::string name = Utf8Encode(Trim(fonts.Items().Strings(i)));
    if (name != before.first && name.find(' ') == std::string::npos) otherFont = name;
  }
  ASSERT_FALSE(otherFont.empty());

  struct TCase {
    const char* Name;
    bool SizeBox;
    int32_t Length;  // of the selection from the text's start; -1: all
  } const cases[] = {
      {"size box, a word selected", true, 5},
      {"size box, the whole text selected", true, -1},
      {"font box, a word selected", false, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ed.SetFocus();
    if (c.Length < 0) {
      ed.SelectAll();
    } else {
      ed.SetSelPosLen(0, c.Length, true);
    }
    PumpMainWindow();
    TZqTBCombo& box = c.SizeBox ? *bar.GetSizeBox() : fonts;
    PressAndRelease(box, OnTheText(box));
    EXPECT_EQ(QApplication::focusWidget(), box.Widget()) << "the box has no keyboard";
    EXPECT_EQ(GetFocus(), static_cast<HWND>(&box));
    EXPECT_FALSE(box.DroppedDown());
    // The first click selected the box's text: typing replaces it.
    TypeHere(c.SizeBox ? "20" : otherFont.c_str());
    EXPECT_EQ(Paragraphs(ed), text) << "keys of the box reached the document";
    EXPECT_EQ(Utf8Encode(Trim(box.Text())), c.SizeBox ? "20" : otherFont);
    KeyHere(Qt::Key_Return);
    EXPECT_EQ(Paragraphs(ed), text);
    EXPECT_EQ(GetFocus(), static_cast<HWND>(&ed));
    EXPECT_EQ(QApplication::focusWidget(), ed.Widget());
    const auto first = FontAt(ed, 0);
    const auto sixth = FontAt(ed, 6);  // "beta"
    if (c.SizeBox) {
      EXPECT_EQ(first.second, 20);
      EXPECT_EQ(sixth.second, c.Length < 0 ? 20 : 11);
    } else {
      EXPECT_EQ(first.first, otherFont);
      EXPECT_EQ(sixth.first, before.first);
    }
    // Escape takes a half-typed value back; the document keeps its own.
    PressAndRelease(box, OnTheText(box));
    const UnicodeString shown = box.Text();
    TypeHere("9");
    KeyHere(Qt::Key_Escape);
    EXPECT_EQ(box.Text(), shown);
    EXPECT_EQ(Paragraphs(ed), text);
    ed.Undo();
    PumpMainWindow();
    EXPECT_EQ(FontAt(ed, 0), before);
    // The keys typed into the box are no step of the document's: nothing
    // is left to redo but the change Return made.
    ed.Redo();
    ed.Redo();
    PumpMainWindow();
    EXPECT_EQ(Paragraphs(ed), text);
    ed.Undo();
    PumpMainWindow();
    ASSERT_EQ(FontAt(ed, 0), before);
  }
}

// After a font is picked from the open list, the editor has the keyboard,
// and a click on the grey desk beside the page keeps it there: the word
// typed next goes into the document.
TEST_F(MainWindowBoxes, AfterAListPickAClickBesideThePageLeavesTheKeyboardWithTheEditor) {
  TZqRichText& ed = *Window->ZqRichText1;
  TZqTBCombo& fonts = *Window->ZqToolbar1->GetFontBox();
  ed.SetFocus();
  ed.SetSelPosLen(0, 5, true);
  PumpMainWindow();
  PressAndRelease(fonts, OnTheButton(fonts));
  ASSERT_TRUE(fonts.DroppedDown());
  // A neighbour that names another font: the document's own fonts come
  // first, with a blank line under them.
  const std::string shown = FontAt(ed, 0).first;
  auto another = [&](int32_t i) {
    const UnicodeString name = fonts.Items().Strings(i);
    return name.find_first_not_of(u" \u00A0") != UnicodeString::npos &&
           Utf8Encode(Trim(name)) != shown;
  };
  int32_t pick = fonts.ItemIndex() > 0 ? fonts.ItemIndex() - 1 : fonts.ItemIndex() + 1;
  while (pick + 1 < fonts.Items().Count() && !another(pick)) ++pick;
  PickInOpenList(fonts, pick);
  EXPECT_FALSE(fonts.DroppedDown());
  EXPECT_EQ(GetFocus(), static_cast<HWND>(&ed));
  EXPECT_EQ(QApplication::focusWidget(), ed.Widget());
  EXPECT_EQ(FontAt(ed, 0).first, Utf8Encode(Trim(fonts.Items().Strings(pick))));

  // The desk left of the page.
  ed.SetSelPosLen(6, 0, true);
  PumpMainWindow();
  QTest::mouseClick(ed.Widget(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(4, ed.Widget()->height() / 2));
  PumpMainWindow();
  EXPECT_EQ(GetFocus(), static_cast<HWND>(&ed));
  EXPECT_EQ(QApplication::focusWidget(), ed.Widget());
  const UnicodeString box = fonts.Text();
  TypeHere("Okapi");
  EXPECT_EQ(fonts.Text(), box);
  const std::string first = Paragraphs(ed).front();
  EXPECT_NE(first.find("Okapi"), std::string::npos) << first;
}

// The style box's <New Style...> opens the style dialog; while it is up a
// click in it opens no list of the main window, a second style dialog is
// refused, and the first one closes as usual with the document unchanged.
TEST_F(MainWindowBoxes, NoListOpensOverTheStyleDialogAndASecondOneIsRefused) {
  TZqRichText& ed = *Window->ZqRichText1;
  TZqTBCombo& styles = *Window->ZqToolbar1->GetStyleBox();
  const std::vector<std::string> text = Paragraphs(ed);
  ed.SetFocus();
  PumpMainWindow();
  PressAndRelease(styles, OnTheButton(styles));
  ASSERT_TRUE(styles.DroppedDown());
  const int32_t last = styles.Items().Count() - 1;
  ASSERT_EQ(Utf8Encode(styles.Items().Strings(last)), "<New Style...>");

  TZqOneStyleDlg& dlg = *Window->ZqOneStyleDlg1;
  bool shown = false, secondRefused = false, listOpened = true, otherListOpened = true;
  std::string failure;
  dlg.OnFormShown = [&](TZqOneStyleDefinition& form) {
    if (shown) return;
    shown = true;
    QWidget* w = form.Widget();
    // One click inside the dialog, away from its controls.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() - 4, w->height() - 4));
    PumpMainWindow();
    listOpened = styles.DroppedDown() || QApplication::activePopupWidget() != nullptr;
    // A list of the main window asked to open directly stays shut too.
    Window->ZqToolbar1->GetSizeBox()->OpenPopup();
    otherListOpened = Window->ZqToolbar1->GetSizeBox()->DroppedDown() ||
                      QApplication::activePopupWidget() != nullptr;
    if (QWidget* popup = QApplication::activePopupWidget()) popup->hide();
    try {
      secondRefused = !ed.OpenDialog(zqdiaEditCurrentStyle, {});
    } catch (const std::exception& e) {
      failure = e.what();
    }
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
      QString caption = b->text();
      caption.remove(QLatin1Char('&'));
      if (caption == QLatin1String("Cancel")) {
        QTimer::singleShot(0, b, [b] { b->click(); });
        break;
      }
    }
  };
  PickInOpenList(styles, last);
  dlg.OnFormShown = nullptr;
  ASSERT_TRUE(shown);
  EXPECT_FALSE(listOpened) << "the style list opened over the dialog";
  EXPECT_FALSE(otherListOpened) << "the size list opened over the dialog";
  EXPECT_TRUE(failure.empty()) << failure;
  EXPECT_TRUE(secondRefused);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(Window->Widget()->isVisible());
  EXPECT_EQ(Paragraphs(ed), text);
}

// A command of a list that raises an exception is shown in a box; the list
// closes and the program goes on with the document as it was.
TEST_F(MainWindowBoxes, AFailingCommandOfAListIsShownAndTheProgramGoesOn) {
  TZqRichText& ed = *Window->ZqRichText1;
  TZqToolbar& bar = *Window->ZqToolbar1;
  TZqTBCombo& sizes = *bar.GetSizeBox();
  const std::vector<std::string> text = Paragraphs(ed);
  ed.SetFocus();
  ed.SetSelPosLen(0, 5, true);
  PumpMainWindow();
  std::vector<std::string> boxes;
  SetMessageBoxResponder([&boxes](const TMessageBoxRequest& request) {
    boxes.push_back(Utf8Encode(request.Text));
    return IDOK;
  });
  const TZqSelectEvent saved = bar.OnSelection;
  bar.OnSelection = [](TObject*, TZqSelNr&, const UnicodeString&, int32_t) {
    throw Exception(u"The size cannot be set here");
  };
  PressAndRelease(sizes, OnTheButton(sizes));
  ASSERT_TRUE(sizes.DroppedDown());
  EXPECT_NO_THROW(PickInOpenList(sizes, sizes.ItemIndex() + 1));
  bar.OnSelection = saved;
  EXPECT_EQ(boxes, std::vector<std::string>{"The size cannot be set here"});
  EXPECT_FALSE(sizes.DroppedDown());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(Paragraphs(ed), text);
  EXPECT_EQ(FontAt(ed, 0).second, 11);
  EXPECT_TRUE(Window->Widget()->isVisible());
}

// The style box's list opened and shut again with Escape chooses nothing:
// the document is not marked changed (no "*" in the title, no question on
// closing) and holds no step to undo.
TEST_F(MainWindowBoxes, TheStyleListShutWithEscapeLeavesTheDocumentUnmarked) {
  const std::filesystem::path copy = Dir / "start.rtf";
  std::filesystem::copy_file(std::filesystem::path(ZQ_TEST_DATA_DIR) / "app/real-11/start.rtf",
                             copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_TRUE(Window->LoadFile(UnicodeString(copy.u16string())));
  PumpMainWindow();
  TZqRichText& ed = *Window->ZqRichText1;
  TZqTBCombo& styles = *Window->ZqToolbar1->GetStyleBox();
  ed.SetFocus();
  PumpMainWindow();
  ASSERT_FALSE(ed.Modified());
  ASSERT_FALSE(Window->Caption().starts_with(u"*"));
  PressAndRelease(styles, OnTheButton(styles));
  ASSERT_TRUE(styles.DroppedDown());
  QWidget* list = QApplication::activePopupWidget();
  ASSERT_NE(list, nullptr) << "the list did not open";
  QTest::keyClick(list, Qt::Key_Escape);
  PumpMainWindow();
  EXPECT_FALSE(styles.DroppedDown());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_FALSE(ed.Modified());
  EXPECT_FALSE(Window->Caption().starts_with(u"*"));
  EXPECT_FALSE(ed.CanUndo());
}

// On a page 2.1 in high a line of 400 pt fits on no page: the size typed
// into the size box is refused once, with a box that says so, and the
// words typed next go into the text in the size it had, without another
// box. A size that fits is taken as usual.
TEST_F(MainWindowBoxes, ASizeThatFitsOnNoPageIsRefusedOnceAndTypingGoesOn) {
  TZqRichText& ed = *Window->ZqRichText1;
  TZqTBCombo& sizes = *Window->ZqToolbar1->GetSizeBox();
  std::vector<std::string> boxes;
  SetMessageBoxResponder([&boxes](const TMessageBoxRequest& request) {
    boxes.push_back(Utf8Encode(request.Text));
    return IDOK;
  });
  struct TCase {
    const char* Size;
    int32_t Shown;  // the size of the words typed, in points
    bool Refused;
  } const cases[] = {{"400", 11, true}, {"20", 20, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    ASSERT_TRUE(Window->LoadFile(UnicodeString(Copy("fn.rtf").u16string())));
    PumpMainWindow();
    ed.SetFocus();
    ed.SetSelStart(0);
    PumpMainWindow();
    const std::string first = Paragraphs(ed).front();
    boxes.clear();
    PressAndRelease(sizes, OnTheText(sizes));
    TypeHere(c.Size);
    KeyHere(Qt::Key_Return);
    if (c.Refused) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes.front().find("fits on no page"), std::string::npos) << boxes.front();
      EXPECT_EQ(Utf8Encode(Trim(sizes.Text())), "11") << "the box shows the size kept";
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    boxes.clear();
    ASSERT_EQ(QApplication::focusWidget(), ed.Widget());
    TypeHere("Zulu");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(Paragraphs(ed).front(), "Zulu" + first);
    EXPECT_EQ(FontAt(ed, 0).second, c.Shown);
    EXPECT_GE(ed.CountPages(), 1);
    // The next case loads the file again without a question.
    ed.SetModified(false);
  }
}

}  // namespace main_window_boxes_test
