// SPDX-License-Identifier: Apache-2.0
// The board window's queue of posted tasks on a real window: every task
// runs once on the window's thread, in the order each thread posted, never
// inside Post; a task that runs a message loop of its own does not let
// later tasks overtake it; after Close nothing runs and what waited is let
// go.
#include "tool/win32/task_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace dorvane::win32::testing {
namespace {

constexpr UINT kWake = WM_APP + 7;

class TaskQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    queue_ = std::make_unique<TaskQueue>(window_, kWake);
  }
  void TearDown() override { DestroyWindow(window_); }

  // The window's loop: the wake-up drains, as the board window's procedure
  // does.
  void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.hwnd == window_ && message.message == kWake) {
        queue_->Drain();
        continue;
      }
      DispatchMessageA(&message);
    }
  }

  HWND window_ = nullptr;
  std::unique_ptr<TaskQueue> queue_;
};

TEST_F(TaskQueueTest, TasksOfManyThreadsRunOnTheWindowsThreadInTheirOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  const DWORD uiThread = GetCurrentThreadId();
  std::vector<std::vector<int>> ran(kThreads);
  int onOtherThreads = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        queue_->Post([&, t, i] {
          if (GetCurrentThreadId() != uiThread) ++onOtherThreads;
          ran[t].push_back(i);
        });
      }
    });
  }
  for (std::thread& poster : posters) poster.join();
  Pump();
  EXPECT_EQ(onOtherThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(ran[t].size(), static_cast<std::size_t>(kEach)) << "thread " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(ran[t][i], i) << "thread " << t;
  }
}

TEST_F(TaskQueueTest, PostNeverRunsTheTaskItself) {
  bool ran = false;
  queue_->Post([&] { ran = true; });
  EXPECT_FALSE(ran);
  Pump();
  EXPECT_TRUE(ran);
}

TEST_F(TaskQueueTest, ATasksOwnLoopRunsTheNextTasksInTheirOrder) {
  // As a message box's loop runs while the first task waits for the user.
  std::vector<int> order;
  queue_->Post([&] {
    order.push_back(1);
    Pump();  // the nested loop drains what waits
    order.push_back(2);
  });
  queue_->Post([&] { order.push_back(3); });
  queue_->Post([&] { order.push_back(4); });
  Pump();
  EXPECT_THAT(order, ::testing::ElementsAre(1, 3, 4, 2));
}

TEST_F(TaskQueueTest, AfterCloseNothingRunsAndWhatWaitedIsLetGo) {
  auto held = std::make_shared<int>(0);
  bool ran = false;
  queue_->Post([held, &ran] { ran = true; });
  queue_->Close();
  queue_->Post([held, &ran] { ran = true; });
  Pump();
  EXPECT_FALSE(ran);
  EXPECT_EQ(held.use_count(), 1) << "a task kept after Close";
}

}  // namespace
}  // namespace dorvane::win32::testing
