// The line ring between the reader and the main thread: order of arrival, the
// non-blocking poll, the cut of long texts and the full ring that makes the
// reader wait instead of overwriting a line not yet taken.
#include "line_queue.h"
#include "relay_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

struct LineQueue : ::testing::Test {
    void SetUp() override
    {
        line_queue_reset();
        relay_state_reset();
    }
};

TEST_F(LineQueue, PollTakesLinesInOrderAndNeverWaits)
{
    EXPECT_EQ(poll_line(), 0);
    queue_line("first");
    EXPECT_EQ(poll_line(), 1);
    EXPECT_STREQ(command_line, "first");
    EXPECT_EQ(poll_line(), 0);
    queue_line("a");
    queue_line("");
    queue_line("c");
    take_line();
    EXPECT_STREQ(command_line, "a");
    take_line();
    EXPECT_STREQ(command_line, "");
    EXPECT_EQ(poll_line(), 1);
    EXPECT_STREQ(command_line, "c");
}

TEST_F(LineQueue, LongTextsAreCutToTheSlot)
{
    std::string text(20000, 'k');
    queue_line(text.c_str());
    take_line();
    EXPECT_EQ(std::string(command_line), std::string(LINE_SLOT_BYTES - 1, 'k'));
}

TEST_F(LineQueue, IndicesWrapAroundTheRing)
{
    for (int i = 0; i < 3 * LINE_RING_SLOTS; i++) {
        queue_line(std::to_string(i).c_str());
        take_line();
        ASSERT_EQ(std::string(command_line), std::to_string(i));
    }
}

TEST_F(LineQueue, FullRingMakesTheReaderWait)
{
    const int capacity = LINE_RING_SLOTS - 1;
    for (int i = 0; i < capacity; i++)
        queue_line(std::to_string(i).c_str());
    std::atomic<int> queued{0};
    std::thread reader([&] {
        queue_line("late");
        queued = 1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(queued.load(), 0) << "the reader overwrote a line not yet taken";
    take_line();
    EXPECT_STREQ(command_line, "0");
    reader.join();
    EXPECT_EQ(queued.load(), 1);
    for (int i = 1; i < capacity; i++) {
        take_line();
        ASSERT_EQ(std::string(command_line), std::to_string(i));
    }
    take_line();
    EXPECT_STREQ(command_line, "late");
    EXPECT_EQ(poll_line(), 0);
}

TEST_F(LineQueue, TimedQueueGivesUpOnAFullRingAndKeepsEveryLine)
{
    const int capacity = LINE_RING_SLOTS - 1;
    for (int i = 0; i < capacity; i++)
        ASSERT_EQ(queue_line_within(std::to_string(i).c_str(), 0.01), 1);
    EXPECT_EQ(queue_line_within("late", 0.02), 0);
    take_line();
    EXPECT_STREQ(command_line, "0");
    EXPECT_EQ(queue_line_within("late", 0.02), 1);
    for (int i = 1; i < capacity; i++) {
        take_line();
        ASSERT_EQ(std::string(command_line), std::to_string(i));
    }
    take_line();
    EXPECT_STREQ(command_line, "late");
    EXPECT_EQ(poll_line(), 0);
}

TEST_F(LineQueue, TakeWaitsForTheNextLine)
{
    std::thread reader([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        queue_line("go infinite");
    });
    take_line();
    EXPECT_STREQ(command_line, "go infinite");
    reader.join();
}

} // namespace
