/*
 * Checks that exceptions carry their text in UTF-16 and UTF-8 and can be caught through their base
 * classes.
 */
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, MessageKeepsUnicodeAndUtf8Form) {
  EConvertError e(u"Wert \u00e4 ung\u00fcltig");
  EXPECT_EQ(e.Message(), u"Wert \u00e4 ung\u00fcltig");
  EXPECT_STREQ(e.what(), "Wert \xc3\xa4 ung\xc3\xbcltig");
  // The UTF-8 text behind what() must be renewed too, or handlers would go on reading the old
  // message.
  e.SetMessage(u"other");
  EXPECT_STREQ(e.what(), "other");
}

TEST(Exceptions, AssertionNamesUnitAndIsCatchableAsException) {
  try {
    ZQ_ASSERT(1 + 1 == 3, "pos_in_par may not be < 0 ");
    FAIL() << "assertion did not raise";
  } catch (const Exception& e) {
    auto* a = dynamic_cast<const EAssertionFailed*>(&e);
    ASSERT_NE(a, nullptr);
    // Unit is the bare file name, without the directories in front.
    EXPECT_EQ(a->Unit(), "exceptions_test.cpp");
    EXPECT_EQ(a->Text(), "pos_in_par may not be < 0 ");
    EXPECT_NE(std::string(e.what()).find("exceptions_test.cpp, line "), std::string::npos);
  }
  EXPECT_NO_THROW(ZQ_ASSERT(true, "never"));
}

TEST(Exceptions, StreamErrorsShareABase) {
  EXPECT_THROW(throw EReadError("Stream read error"), EStreamError);
  EXPECT_THROW(throw EFOpenError("x"), Exception);
}
