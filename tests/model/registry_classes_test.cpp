/*
 * Tests the environment object that keeps the registered reader, writer and object classes, and
 * the process-wide values that unit start-up fills in. The registry tests each build their own
 * local environment, so lists and events set there stay apart from the global one. The start-up
 * tests read the global environment and the clipboard key; the last of them shuts both down and
 * starts them again. That state is shared by the whole process, so that test has to rebuild it
 * fully before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/strutils.h"
#include "platform/rtl/unit_startup.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFSecurity.h"
#include "source/model/ZqTextStyle.h"

namespace {

// SameText ignores case, which is what lets the lookup of "JPG" further down find a class.
bool IsPng(const UnicodeString& ext) { return SameText(ext, u"png"); }
bool IsPngOrJpg(const UnicodeString& ext) { return IsPng(ext) || SameText(ext, u"jpg"); }

// The two records overlap on png only: a png lookup shows which registration wins, a jpg lookup
// shows that the earlier class is still reached.
const TZqObjectClassRecord kImage{u"TImage", &IsPngOrJpg, nullptr};
const TZqObjectClassRecord kBetterPng{u"TBetterPng", &IsPng, nullptr};

// Each call yields a new pointer, even for a repeated name, and the tests compare pointers, not
// names. The static vector owns the objects through unique_ptr, so its growth moves the owners but
// never the classes, and earlier pointers stay valid.
TZqReaderWriterClass FakeClass(const char16_t* name) {
  static std::vector<std::unique_ptr<TQuorvexReaderWriterClass>> made;
  made.push_back(std::make_unique<TQuorvexReaderWriterClass>(
      TQuorvexReaderWriterClass{name, nullptr, nullptr, nullptr}));
  return made.back().get();
}

TEST(ClassRegistry, ListsKeepDuplicatesAndUnregisterTheFirstOnly) {
  TQuorvexBasicEnviroment env;
  TZqReaderWriterClass a = FakeClass(u"A");
  TZqReaderWriterClass b = FakeClass(u"B");
  env.RegisterReader({a, b, a});
  ASSERT_EQ(env.ReaderList().Count(), 3);
  // Only the first match goes: {a, b, a} becomes {b, a}, so the order of the rest is kept.
  env.UnRegisterReader({a});
  ASSERT_EQ(env.ReaderList().Count(), 2);
  EXPECT_EQ(env.ReaderList()[0], b);
  EXPECT_EQ(env.ReaderList()[1], a);
  env.UnRegisterReader({FakeClass(u"C")});  // not listed: nothing
  EXPECT_EQ(env.ReaderList().Count(), 2);
}

TEST(ClassRegistry, ObjectClassForExtension) {
  TQuorvexBasicEnviroment env;
  env.RegisterZqObject({&kImage, &kBetterPng});
  // The later class wins for an extension both accept.
  EXPECT_EQ(env.GetZqObjectForExtension(nullptr, u".png"), &kBetterPng);
  // The dot is optional and case does not matter.
  EXPECT_EQ(env.GetZqObjectForExtension(nullptr, u"JPG"), &kImage);
  // The base class answers to its own name although it was never registered here.
  EXPECT_EQ(env.GetZqObjectForExtension(nullptr, u".TZqObject"), ZqObjectBaseClass());
  EXPECT_EQ(env.GetZqObjectForExtension(nullptr, u"gif"), nullptr);
  EXPECT_EQ(env.GetZqObjectForExtension(nullptr, u""), nullptr);

  // The event is asked first, with the dot removed; with an empty extension
  // only it can answer.
  UnicodeString asked = u"-";
  env.FOnCreateObject = [&](TZqRTFDataCollectionBase*, const UnicodeString& ext,
                            TZqObjectClass& cls) {
    // The handler leaves cls alone for a non-empty extension, so the png lookup below still falls
    // through to the registered classes.
    asked = ext;
    if (ext.empty()) cls = &kImage;
  };
  EXPECT_EQ(env.GetZqObjectForExtension(nullptr, u"."), &kImage);
  EXPECT_EQ(asked, u"");
  EXPECT_EQ(env.GetZqObjectForExtension(nullptr, u".png"), &kBetterPng);
  EXPECT_EQ(asked, u"png");
}

TEST(ClassRegistry, AssignCopiesListsOnlyFromAnEnvironment) {
  TQuorvexBasicEnviroment source;
  TZqReaderWriterClass r = FakeClass(u"R");
  TZqReaderWriterClass w = FakeClass(u"W");
  source.RegisterReader({r});
  source.RegisterWriter({w, w});
  source.RegisterZqObject({&kImage});
  int created = 0;
  source.FOnCreate = [&](TObject*) { ++created; };

  TQuorvexBasicEnviroment copy;
  // An entry made beforehand shows that Assign replaces a list: the count below is 1, not 2.
  copy.RegisterReader({w});
  copy.Assign(&source);
  EXPECT_EQ(copy.ReaderList().Count(), 1);
  EXPECT_EQ(copy.ReaderList()[0], r);
  EXPECT_EQ(copy.WriterList().Count(), 2);
  EXPECT_EQ(copy.ZqObjectList()[0], &kImage);
  // Loaded calls the creation event; the counter reaching 1 shows that Assign carried the handler
  // over as well.
  copy.Loaded();
  EXPECT_EQ(created, 1);

  TPersistent other;
  copy.Assign(&other);
  EXPECT_EQ(copy.ReaderList().Count(), 1);
}

TEST(ClassRegistry, ResolutionsOfTheBaseEnvironment) {
  TQuorvexBasicEnviroment env;
  EXPECT_EQ(env.GetScreenReference(), nullptr);
  EXPECT_EQ(env.ScreenPixelsPerInchX(), 96);
  // The flag is process-wide and multiplies the resolution by 8, here 96 to 768, so it has to be
  // reset before other tests run.
  ZqHighResolutionMode = true;
  EXPECT_EQ(env.ScreenPixelsPerInchY(), 96 * 8);
  ZqHighResolutionMode = false;
  EXPECT_NE(env.global_doublebuffer(), nullptr);
}

TEST(ModelStartup, ProcessWideValuesAfterStartup) {
  const auto names = RegisteredUnitNames();
  // Gives a unit's position in the registered order; a name that is not listed gives the size of
  // the list.
  const auto at = [&](const char* name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_LT(at("ZqRTEDefsConsts"), at("ZqRTEDefsUndoman"));
  EXPECT_LT(at("ZqRTEDefsUndoman"), at("ZqRTEDefs"));

  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  ASSERT_NE(env, nullptr);
  ASSERT_GE(env->ZqObjectList().Count(), 1);
  EXPECT_EQ(env->ZqObjectList()[0], ZqTempSaveTextObjHelperClass());

  ASSERT_EQ(ZqInternalClipboardKey.size(), 20u);
  for (char16_t c : ZqInternalClipboardKey) {
    EXPECT_GE(c, 65);
    EXPECT_LE(c, 96);
  }
  EXPECT_EQ(ZqNumberFormat.FloatToStr(1.5), u"1.5");
  // The tables are indexed by byte, hence the casts from char. A to Z take 0 to 25, so 'a' is 26
  // and '/' is the last digit, 63; '=' is padding and no digit.
  EXPECT_TRUE(ZqBase64IsChar[static_cast<uint8_t>('/')]);
  EXPECT_EQ(ZqBase64Value[static_cast<uint8_t>('/')], 63);
  EXPECT_EQ(ZqBase64Value[static_cast<uint8_t>('a')], 26);
  EXPECT_FALSE(ZqBase64IsChar[static_cast<uint8_t>('=')]);
  EXPECT_EQ(ZqFieldDelimiterOpen, u'\u00AB');
  EXPECT_EQ(ZqFieldDelimiterClose, u'\u00BB');
  EXPECT_EQ(ZqVersionNumber, 80002);
  EXPECT_EQ(ZqVersionText.substr(0, 4), u"8.00");
  EXPECT_EQ(ZqProductName.back(), u'\u00AE');
  EXPECT_NE(ZqDefaultBlockClass, nullptr);
  EXPECT_NE(ZqEntityHook, nullptr);
  for (int code : {59, 92, 93, 94, 126, 150, 168, 169}) EXPECT_FALSE(ZqTemplateRedirectCodes[code]);
  EXPECT_TRUE(ZqTemplateRedirectCodes[1]);
  EXPECT_TRUE(ZqTemplateRedirectCodes[255]);
}

TEST(ModelStartup, RunsOnceAndStartsAfreshAfterShutdown) {
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  const UnicodeString key = ZqInternalClipboardKey;
  ZqRTEDefsStartup();  // already started: nothing new
  EXPECT_EQ(ZqGlobalEnviroment(), env);
  EXPECT_EQ(ZqInternalClipboardKey, key);

  ZqRTEDefsShutdown();
  EXPECT_EQ(ZqGlobalEnviroment(), nullptr);
  EXPECT_TRUE(ZqInternalClipboardKey.empty());
  ZqRTEDefsShutdown();  // a second shut-down does nothing
  ZqRTEDefsStartup();
  ASSERT_NE(ZqGlobalEnviroment(), nullptr);
  // Only this unit has been started again, so its helper class is the single entry.
  EXPECT_EQ(ZqGlobalEnviroment()->ZqObjectList().Count(), 1);
  EXPECT_EQ(ZqInternalClipboardKey.size(), 20u);

  // The units after this one filled the environment too (object classes);
  // start everything afresh so that later tests find the process as the
  // program has it.
  FinishUnits();
  RegisterLinkedUnits();
  StartUnits();
  // More than one entry shows that the other units have registered their object classes again.
  EXPECT_GT(ZqGlobalEnviroment()->ZqObjectList().Count(), 1);
}

}  // namespace
