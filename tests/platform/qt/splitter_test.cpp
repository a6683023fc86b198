// The splitter bar: which control it resizes, how far a drag takes it, and
// the room it leaves the client-aligned control.
#include <gtest/gtest.h>

#include <QPoint>
#include <QTest>
#include <QWidget>

#include <vector>

#include "platform/qt/splitter.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// Drags the bar from its middle by (dx, dy), the mouse moving over the
// screen while the bar follows it.
void DragBar(TSplitter& bar, int dx, int dy) {
  QWidget* widget = bar.Widget();
  const QPoint start = widget->mapToGlobal(QPoint(bar.Width() / 2, bar.Height() / 2));
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFromGlobal(start));
  for (int k = 1; k <= 3; ++k) {
    QTest::mouseMove(widget, widget->mapFromGlobal(start + QPoint(dx * k / 3, dy * k / 3)));
    Pump();
  }
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier,
                      widget->mapFromGlobal(start + QPoint(dx, dy)));
  Pump();
}

TEST(Splitter, RightAndTopBarsMoveTheEdgeOfTheirControl) {
  std::vector<std::string> log;
  TRecorder parent("p", log);
  TRecorder top("t", log, &parent), right("r", log, &parent), client("c", log, &parent);
  top.SetBounds(0, 0, 10, 50);
  top.SetAlign(alTop);
  TSplitter topBar(nullptr);
  topBar.SetParent(&parent);
  topBar.SetAlign(alTop);
  topBar.SetBounds(0, 60, 10, 6);
  right.SetBounds(0, 0, 80, 10);
  right.SetAlign(alRight);
  TSplitter rightBar(nullptr);
  rightBar.SetParent(&parent);
  rightBar.SetAlign(alRight);
  rightBar.SetBounds(0, 0, 5, 10);
  client.SetAlign(alClient);
  rightBar.SetMinSize(20);
  topBar.SetMinSize(20);
  ShowAt(parent, 400, 300);
  ASSERT_EQ(rightBar.ResizedControl(), &right);
  ASSERT_EQ(topBar.ResizedControl(), &top);
  int moved = 0;
  rightBar.OnMoved = [&](TObject*) { ++moved; };

  // A bar at the right grows its control when dragged to the left.
  DragBar(rightBar, -30, 0);
  EXPECT_EQ(right.Width(), 110);
  EXPECT_EQ(client.Width(), 400 - 110 - 5);
  EXPECT_EQ(rightBar.Left() + rightBar.Width(), right.Left());
  EXPECT_GT(moved, 0);
  // Not smaller than MinSize, and the client keeps MinSize.
  DragBar(rightBar, 500, 0);
  EXPECT_EQ(right.Width(), 20);
  DragBar(rightBar, -900, 0);
  EXPECT_EQ(client.Width(), 20);

  // A bar below a top control grows it when dragged down.
  DragBar(topBar, 0, 40);
  EXPECT_EQ(top.Height(), 90);
  EXPECT_EQ(topBar.Top(), 90);
  EXPECT_EQ(client.Top(), 96);
  DragBar(topBar, 0, 900);
  EXPECT_EQ(client.Height(), 20);
}

TEST(Splitter, ABarWithoutANeighbourMovesNothing) {
  std::vector<std::string> log;
  TRecorder parent("p", log);
  TRecorder client("c", log, &parent);
  client.SetAlign(alClient);
  TSplitter bar(nullptr);
  bar.SetParent(&parent);
  bar.SetAlign(alLeft);
  bar.SetBounds(0, 0, 6, 10);
  ShowAt(parent, 200, 100);
  EXPECT_EQ(bar.ResizedControl(), nullptr);
  DragBar(bar, 40, 0);
  EXPECT_EQ(bar.Left(), 0);
  EXPECT_EQ(client.Width(), 194);
}

}  // namespace
