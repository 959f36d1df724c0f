#include "graphics/drivers/windows/gwindow.h"
#include "graphics/drivers/windows/gwlayer.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/interrupt.h"
#include "platform/windows.h"

namespace korval {
namespace {

class AbortKey : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::reset_windows();
    reset_gwindow();
    ASSERT_TRUE(platform::register_window_class("DeviceWindow"));
    window = platform::create_window("DeviceWindow", "Graphics", 0, {0, 0, 640, 480},
                                     platform::ShowState::Normal);
  }
  void TearDown() override {
    reset_gwindow();
    platform::reset_windows();
  }
  platform::WindowHandle window = 0;
};

TEST_F(AbortKey, NotPolledBeforeADeviceWindowRegistersTheKey) {
  platform::post_hot_key(window, kAbortHotKey);
  int result = -1;
  PollAbortKey(result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(platform::message_boxes().empty());
  EXPECT_TRUE(platform::peek_message().has_value());  // the key still waits
}

TEST_F(AbortKey, ConfirmedAbortGivesTheCodeOnce) {
  GwRegisterAbortKey(window);
  platform::post_hot_key(window, kAbortHotKey);
  int result = 0;
  PollAbortKey(result);
  EXPECT_EQ(result, kAbortHotKey);
  ASSERT_EQ(platform::message_boxes().size(), 1u);
  EXPECT_EQ(platform::message_boxes()[0].caption, "Abort command");
  EXPECT_EQ(platform::message_boxes()[0].text, "Enter YES to abort command, NO to continue");
  EXPECT_EQ(platform::message_boxes()[0].buttons, platform::BoxButtons::YesNo);
  PollAbortKey(result);  // the key state was cleared
  EXPECT_EQ(result, 0);
  EXPECT_EQ(platform::message_boxes().size(), 1u);
}

TEST_F(AbortKey, AnswerNoContinues) {
  GwRegisterAbortKey(window);
  platform::post_hot_key(window, kAbortHotKey);
  platform::queue_box_answer(platform::BoxAnswer::No);
  int result = -1;
  PollAbortKey(result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(platform::message_boxes().size(), 1u);
}

// Only the first waiting message is looked at; a click before the key keeps both waiting.
TEST_F(AbortKey, OtherWaitingMessagesStayAndNothingIsAsked) {
  GwRegisterAbortKey(window);
  platform::post_click(window, 1000);
  platform::post_hot_key(window, kAbortHotKey);
  int result = -1;
  PollAbortKey(result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(platform::message_boxes().empty());
  auto first = platform::take_message();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->kind, platform::QueuedMessage::Kind::Click);
  PollAbortKey(result);
  EXPECT_EQ(result, kAbortHotKey);
}

// The terminal's interrupt key gives the abort code at the next poll without asking, before any
// device window registered the hot key; the poll takes it, so the next one gives 0. A second
// interrupt before the first was taken ends the program as an interrupt without the catch does.
TEST_F(AbortKey, InterruptGivesTheCodeUnaskedAndASecondOneEndsTheProgram) {
  platform::catch_interrupt();
  int result = -1;
  PollAbortKey(result);
  EXPECT_EQ(result, 0);
  raise(SIGINT);
  PollAbortKey(result);
  EXPECT_EQ(result, kAbortHotKey);
  EXPECT_TRUE(platform::message_boxes().empty());
  PollAbortKey(result);
  EXPECT_EQ(result, 0);
  EXPECT_EXIT(
      {
        raise(SIGINT);
        raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
  platform::release_interrupt();
}

// While a top-level device window exists the interrupt stands for the hot key: the question is asked
// and a NO continues; once the window is closed the interrupt aborts at once again.
TEST_F(AbortKey, WhileADeviceWindowExistsTheInterruptAsks) {
  reset_gwlayer();
  GwDisplay display;
  int status = -1;
  GwOpen(0, 0, display, status);
  GwGeometry g;
  g.width = 100;
  g.height = 80;
  ASSERT_TRUE(GwCreateWindow(1, 1, 0, g, "KOLP-F 01"));
  platform::catch_interrupt();
  platform::queue_box_answer(platform::BoxAnswer::No);
  raise(SIGINT);
  int result = -1;
  PollAbortKey(result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(platform::message_boxes().size(), 1u);
  raise(SIGINT);
  PollAbortKey(result);
  EXPECT_EQ(result, kAbortHotKey);  // YES, the default answer
  EXPECT_EQ(platform::message_boxes().size(), 2u);
  GwWindowOp(1, 1, 1, 0);
  raise(SIGINT);
  PollAbortKey(result);
  EXPECT_EQ(result, kAbortHotKey);
  EXPECT_EQ(platform::message_boxes().size(), 2u);  // not asked
  platform::release_interrupt();
  reset_gwlayer();
}

}  // namespace
}  // namespace korval
