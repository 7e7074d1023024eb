// The auto-scroll plug-in's steps: towards the pointer, faster while it stays far out and up to the
// largest steps, slower when it comes back; fixed directions and keys only once fast; the pointer's
// moves passed on between steps.
#include "GXAutoScroll.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorder : CGXAutoScrollTarget {
  BOOL ScrollRowsCols(int nDirection, int nCount) override {
    scrolls.push_back({nDirection, nCount});
    return bCanScroll;
  }
  void SendMouseMove(CPoint point) override { moves.push_back(point); }
  void SendKeyDown(UINT nKey, int nRepeat) override { keys.push_back({(int)nKey, nRepeat}); }
  std::vector<std::pair<int, int>> scrolls, keys;
  std::vector<CPoint> moves;
  BOOL bCanScroll = TRUE;
};

const CRect kInner(50, 40, 600, 400);

TEST(AutoScroll, ThePointerFarBelowSpeedsUpToTheLargestStepsAndComingBackSlowsDown) {
  CGXAutoScrollStepper stepper;
  Recorder grid;
  DWORD t = 1000;
  stepper.Start(t, CPoint(100, 400), kInner);
  const CPoint ptFar(100, 700);  // 300 below: the interval shrinks by 30 a step
  t += 80;
  stepper.Tick(t, ptFar, grid);
  ASSERT_EQ(grid.scrolls.size(), 1u);
  EXPECT_EQ(grid.scrolls[0], std::make_pair(3, 1));
  EXPECT_EQ(stepper.m_nInterval, 50);
  for (int i = 0; i < 200; ++i) {
    t += stepper.m_nInterval;
    stepper.Tick(t, ptFar, grid);
  }
  EXPECT_EQ(stepper.m_nAcceleration, (int)CGXAutoScrollStepper::kMaxAcceleration);
  EXPECT_EQ(stepper.m_nInterval, 0);
  EXPECT_EQ(grid.scrolls.back(), std::make_pair(3, 8));
  // Closer again: back to the start.
  t += 1;
  stepper.Tick(t, CPoint(100, 450), grid);
  EXPECT_EQ(stepper.m_nAcceleration, 1);
  EXPECT_EQ(stepper.m_nInterval, (int)CGXAutoScrollStepper::kStartInterval);
  EXPECT_FALSE(grid.moves.empty());  // the selection follows the pointer after each step
}

TEST(AutoScroll, HorizontalOnlyWhenNoVerticalStepAndNothingToScrollResets) {
  CGXAutoScrollStepper stepper;
  Recorder grid;
  stepper.Start(0, CPoint(300, 200), kInner);
  stepper.Tick(80, CPoint(20, 200), grid);  // left of the inner rectangle
  ASSERT_EQ(grid.scrolls.size(), 1u);
  EXPECT_EQ(grid.scrolls[0].first, 2);
  EXPECT_EQ(stepper.m_nInterval, 80 - 30 / 10 / 2);
  stepper.m_bHorzScroll = FALSE;
  stepper.Tick(200, CPoint(700, 200), grid);  // right, but horizontal scrolling is off
  EXPECT_EQ(grid.scrolls.size(), 1u);
  EXPECT_EQ(stepper.m_nInterval, 80);
  grid.bCanScroll = FALSE;  // at the end of the grid
  stepper.Tick(300, CPoint(100, 900), grid);
  EXPECT_EQ(stepper.m_nInterval, 80);
  EXPECT_EQ(stepper.m_nAcceleration, 1);
}

TEST(AutoScroll, FixedDirectionsAndKeysRepeatOnlyOnceFast) {
  CGXAutoScrollStepper fixed;
  Recorder grid;
  fixed.Start(0, CPoint(0, 0), kInner, 4);
  DWORD t = 0;
  for (int i = 0; i < 100; ++i) {
    t += fixed.m_nInterval;
    fixed.Tick(t, CPoint(0, 0), grid);
  }
  ASSERT_FALSE(grid.scrolls.empty());
  EXPECT_EQ(grid.scrolls.front(), std::make_pair(4, 1));
  EXPECT_EQ(grid.scrolls.size(), 100u - 41u);  // the first 41 steps only speed up, by 1 ms each
  EXPECT_TRUE(grid.moves.empty());

  CGXAutoScrollStepper keys;
  Recorder grid2;
  keys.Start(0, CPoint(0, 0), kInner, -1, 0x28);
  t = 0;
  for (int i = 0; i < 200; ++i) {
    t += keys.m_nInterval;
    keys.Tick(t, CPoint(0, 0), grid2);
  }
  ASSERT_FALSE(grid2.keys.empty());
  EXPECT_EQ(grid2.keys.front(), std::make_pair(0x28, 1));
  EXPECT_EQ(grid2.keys.back(), std::make_pair(0x28, 16));  // acceleration 80 / 5
  EXPECT_TRUE(grid2.moves.empty());
}

TEST(AutoScroll, BetweenStepsThePointersMovesReachTheGrid) {
  CGXAutoScrollStepper stepper;
  Recorder grid;
  stepper.Start(0, CPoint(100, 100), kInner);
  stepper.Tick(10, CPoint(102, 101), grid);  // small and too soon
  EXPECT_TRUE(grid.moves.empty());
  stepper.Tick(20, CPoint(110, 100), grid);  // a long move goes at once
  ASSERT_EQ(grid.moves.size(), 1u);
  EXPECT_EQ(stepper.m_nMouseInterval, 100);
  EXPECT_TRUE(grid.scrolls.empty());
}

}  // namespace
