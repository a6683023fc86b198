// Insert > Insert Embedded Data, run as the menu runs it with a small file
// chosen in the open dialog: in the text, in a table's last cell, in a
// footnote and in the page header the file goes in at the caret as a data
// container, the document is marked and hears of the change, and the
// saved RTF gives the file's bytes and name back.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_embed_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

const std::filesystem::path kData = std::filesystem::path(ZQ_TEST_DATA_DIR) / "app";

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first data container of a document, in any of its texts.
TZqODataContainer* FindContainer(TZqRTFDataCollectionBase& doc) {
  for (int32_t i = 0; i < doc.Count(); ++i) {
    for (TParagraph* p = doc.GetItem(i)->FirstPar(); p != nullptr; p = p->Next()) {
      for (int32_t k = 0; k < p->CharCount; ++k) {
        if (!p->IsCharObject(k)) continue;
        if (auto* c = dynamic_cast<TZqODataContainer*>(p->GetObjectRef(k)->ObjRef())) return c;
      }
    }
  }
  return nullptr;
}

// The file a container holds, without its element header.
std::string HeldBytes(TZqODataContainer& container) {
  TMemoryStream* s = container.GetOLEData(TZqODataContainer::StreamNameForMode(0));
  if (s == nullptr || s->Size() < ZqDataElementHeaderSize) return "<none>";
  return std::string(reinterpret_cast<const char*>(s->Memory()) + ZqDataElementHeaderSize,
                     static_cast<size_t>(s->Size() - ZqDataElementHeaderSize));
}

class MainWindowEmbed : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    SetFileDialogResponder([this](const TFileDialogRequest&, UnicodeString& name, int&) {
      name = (kData / "attachment.dat").u16string();
      return true;
    });
    // No message is expected; one that comes fails the test instead of
    // waiting for a user.
    SetMessageBoxResponder([](const TMessageBoxRequest& request) {
      ADD_FAILURE() << "message: " << Utf8Encode(request.Text);
      return IDNO;
    });
  }
  void TearDown() override {
    SetFileDialogResponder(nullptr);
    SetMessageBoxResponder(nullptr);
    MainWindow::TearDown();
  }

public:
  TZqRichText& Ed() { return *Window->ZqRichText1; }

  void Menu(const char* name) {
    QAction* action = Window->MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    PumpMainWindow();
  }
  void Type(const char* text) {
    QTest::keyClicks(Ed().Widget(), text);
    PumpMainWindow();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Ed().Widget(), key, modifiers);
    PumpMainWindow();
  }

  // The empty document with a line typed into it.
  void Start() {
    // What the last place left is not to be saved.
    Ed().SetModified(false);
    ASSERT_TRUE(Window->LoadFile((kData / "empty.rtf").u16string()));
    PumpMainWindow();
    Ed().SetFocus();
    PumpMainWindow();
    Type("A line of text");
  }

  // Runs the menu item and counts the change events it sends.
  int Embed() {
    int changes = 0;
    const auto told = Ed().OnChange;
    Ed().OnChange = [&changes, told](TObject* sender) {
      ++changes;
      if (told) told(sender);
    };
    Menu("InsertEmbeddedData1");
    Ed().OnChange = told;
    return changes;
  }
};

struct TPlace {
  const char* Name;
  void (*Go)(MainWindowEmbed&);
};

const TPlace kPlaces[] = {
    {"InTheText", [](MainWindowEmbed&) {}},
    {"InATablesLastCell",
     [](MainWindowEmbed& t) {
       t.Key(Qt::Key_Return);
       ASSERT_NE(t.Ed().AddTable(2, 2, true), nullptr);
       PumpMainWindow();
       t.Type("cell");
       ASSERT_NE(t.Ed().TextCursor()->active_paragraph->ParentPar(), nullptr) << "not in a cell";
     }},
    {"InAFootnote",
     [](MainWindowEmbed& t) {
       t.Menu("InsFootnote");
       t.Type("Note");
       ASSERT_EQ(t.Ed().ActiveText()->Kind(), zqIsFootnote);
     }},
    {"InTheHeader",
     [](MainWindowEmbed& t) {
       t.Menu("InsHeadertext");
       t.Type("Head");
       ASSERT_EQ(t.Ed().ActiveText()->Kind(), zqIsHeader);
     }},
};

TEST_F(MainWindowEmbed, PutsTheFileInAtTheCaretAndKeepsItInRtf) {
  const std::string bytes = FileBytes(kData / "attachment.dat");
  ASSERT_FALSE(bytes.empty());
  for (const TPlace& place : kPlaces) {
    SCOPED_TRACE(place.Name);
    Start();
    if (HasFatalFailure()) return;
    place.Go(*this);
    if (HasFatalFailure()) return;
    TParagraph* par = Ed().TextCursor()->active_paragraph;
    ASSERT_NE(par, nullptr);
    const int32_t pos = Ed().TextCursor()->active_posinpar;
    Ed().SetModified(false);

    EXPECT_GT(Embed(), 0) << "no change event";
    EXPECT_TRUE(Ed().Modified());
    // The container stands where the caret stood, the caret behind it.
    ASSERT_EQ(Ed().TextCursor()->active_paragraph, par);
    ASSERT_LT(pos, par->CharCount);
    ASSERT_TRUE(par->IsCharObject(pos));
    TZqTextObj* holder = par->GetObjectRef(pos);
    EXPECT_EQ(holder->Width(), 1440);
    EXPECT_EQ(holder->Height(), 1440);
    auto* container = dynamic_cast<TZqODataContainer*>(holder->ObjRef());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(HeldBytes(*container), bytes);
    EXPECT_EQ(container->UniFileName(), u"attachment.dat");
    EXPECT_EQ(container->Icon(), zqemPushPin);

    // Saved as RTF and read again: the file and its name come back.
    TMemoryStream rtf;
    ASSERT_TRUE(Ed().RTFData()->SaveToStream(rtf, u"RTF"));
    rtf.SetPosition(0);
    TZqRTFProps props;
    TZqRTFDataCollectionBase reread(&props);
    ASSERT_TRUE(reread.LoadFromStream(rtf, u"RTF", false));
    TZqODataContainer* back = FindContainer(reread);
    ASSERT_NE(back, nullptr) << "the saved RTF holds no data container";
    EXPECT_EQ(HeldBytes(*back), bytes);
    EXPECT_EQ(back->UniFileName(), u"attachment.dat");
  }
}

// A file larger than a document keeps of one object is refused when it is
// chosen, with a message that says so; the document stays as it was.
TEST_F(MainWindowEmbed, TellsWhenTheFileIsTooLargeAndLeavesTheDocument) {
  Start();
  if (HasFatalFailure()) return;
  const std::filesystem::path big =
      std::filesystem::temp_directory_path() / ("zq_embed_big_" + std::to_string(::getpid()));
  std::ofstream(big, std::ios::binary).put('x');
  std::filesystem::resize_file(big, static_cast<uintmax_t>(ZqMaxObjectDataBytes) + 1);  // sparse
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString& name, int&) {
    name = big.u16string();
    return true;
  });
  UnicodeString told;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    told += request.Text;
    return IDOK;
  });
  Ed().SetModified(false);
  const int32_t chars = Ed().TextCursor()->active_paragraph->CharCount;
  EXPECT_EQ(Embed(), 0);
  std::filesystem::remove(big);
  EXPECT_NE(told.find(u"too large"), UnicodeString::npos) << Utf8Encode(told);
  EXPECT_FALSE(Ed().Modified());
  EXPECT_EQ(Ed().TextCursor()->active_paragraph->CharCount, chars);
  EXPECT_EQ(FindContainer(*Ed().RTFData()), nullptr);
}

}  // namespace main_window_embed_test
