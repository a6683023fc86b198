// Formula values and nodes built by hand: conversions between the value
// types, the operators of every type and the evaluator's errors.
#include <gtest/gtest.h>

#include "source/merge/ZqEval.h"

namespace {

TEST(EvalValues, ConstantReadsInEveryType) {
  TZqEvalVar node(nullptr);
  node.SetIntValue(7);
  EXPECT_EQ(node.IntValue(), 7);
  EXPECT_DOUBLE_EQ(node.FloatValue(), 7.0);
  EXPECT_EQ(node.StringValue(), u"7");
  EXPECT_TRUE(node.BoolValue());
}

}  // namespace
