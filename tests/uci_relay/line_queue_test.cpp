// The line queue between the reader and the main thread: order of arrival through
// the ring and the overflow behind it, the non-blocking poll, the cut of long
// texts, the overflow's bound, the isready taken only from the head, and the
// go line that a stop belongs to.
#include "line_queue.h"
#include "journal.h"
#include "relay_process.h"
#include "relay_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

struct LineQueue : ::testing::Test {
    std::string dir = make_temp_dir();
    void SetUp() override
    {
        line_queue_reset();
        relay_state_reset();
        snprintf(journal_path, PATH_BYTES, "%s/journal.txt", dir.c_str());
    }
    void TearDown() override
    {
        journal_path[0] = 0;
        line_queue_reset();
    }
    std::vector<std::string> journal() const
    {
        std::vector<std::string> lines;
        std::string text = read_file(dir + "/journal.txt");
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            lines.push_back(text.substr(start + 9, end - start - 9));
            start = end + 1;
        }
        return lines;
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

// Line i of the tests below: its number, then a length that runs through empty
// texts (for i divisible by 7) and whole slots.
std::string numbered_text(int i)
{
    if (i % 7 == 0)
        return "";
    std::string text = std::to_string(i) + ":";
    size_t length = i % 97 == 1 ? LINE_SLOT_BYTES - 1 : (size_t)(i % 50);
    text.resize(std::max(length, text.size()), 'x');
    return text;
}

TEST_F(LineQueue, LinesBehindAFullRingWaitInOrderAndNoQueueWaits)
{
    // Queued on this thread alone: a queue that waited for a taken line would hang.
    const int first_burst = 20 * LINE_RING_SLOTS;
    for (int i = 0; i < first_burst; i++)
        ASSERT_EQ(queue_line(numbered_text(i).c_str()), 1) << i;
    // Takes and queues interleaved, so that lines pass from the overflow into the
    // ring at every place of the ring while new ones arrive behind them.
    int taken = 0;
    int queued = first_burst;
    for (int round = 0; round < 3000; round++) {
        for (int k = 0; k < 3; k++) {
            ASSERT_EQ(poll_line(), 1);
            ASSERT_EQ(std::string(command_line), numbered_text(taken)) << taken;
            taken++;
        }
        for (int k = 0; k < 2; k++)
            ASSERT_EQ(queue_line(numbered_text(queued++).c_str()), 1);
    }
    while (taken < queued) {
        take_line();
        ASSERT_EQ(std::string(command_line), numbered_text(taken)) << taken;
        taken++;
    }
    EXPECT_EQ(poll_line(), 0);
    // The emptied queue takes its next lines straight into the ring again.
    queue_line("after");
    EXPECT_EQ(poll_line(), 1);
    EXPECT_STREQ(command_line, "after");
}

TEST_F(LineQueue, OverflowKeepsItsOrderAcrossTheEndOfItsBuffer)
{
    // Lines of uneven lengths keep passing through an overflow that never empties,
    // more bytes than its buffer holds, so lines are split across its end.
    auto text = [](int i) { return std::to_string(i) + std::string((size_t)(i * 37 % 8000), 'w'); };
    int queued = 0;
    for (; queued < LINE_RING_SLOTS + 1000; queued++)
        ASSERT_EQ(queue_line(text(queued).c_str()), 1);
    size_t passed = 0;
    int taken = 0;
    while (passed < LINE_OVERFLOW_BUFFER_BYTES + 4 * LINE_SLOT_BYTES) {
        ASSERT_EQ(poll_line(), 1);
        ASSERT_EQ(std::string(command_line), text(taken)) << taken;
        passed += strlen(command_line) + 1;
        taken++;
        ASSERT_EQ(queue_line(text(queued++).c_str()), 1);
    }
    while (poll_line()) {
        ASSERT_EQ(std::string(command_line), text(taken)) << taken;
        taken++;
    }
    EXPECT_EQ(taken, queued);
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

TEST_F(LineQueue, FullOverflowDropsAllButStopAndQuitWithOneJournalLine)
{
    // Lines of a whole slot take 8,192 bytes of the overflow each.
    const std::string slot_line(LINE_SLOT_BYTES - 1, 'z');
    const int overflow_capacity = (int)(LINE_OVERFLOW_BYTES / LINE_SLOT_BYTES);
    const std::string drop_line = "file des commandes pleine (64 Mo en attente) : lignes "
                                  "ignorees jusqu'a ce qu'elle se vide, sauf stop et quit";
    for (int episode = 1; episode <= 2; episode++) {
        SCOPED_TRACE(episode);
        int accepted = 0;
        while (queue_line(slot_line.c_str()) == 1)
            accepted++;
        EXPECT_EQ(accepted, LINE_RING_SLOTS + overflow_capacity);
        EXPECT_EQ(queue_line("isready"), 0);
        EXPECT_EQ(queue_line("stop"), 1);
        int go_lines = reader_go_count.load();
        reader_handle_line("go infinite");
        EXPECT_EQ(reader_go_count.load(), go_lines) << "a dropped go line was counted";
        reader_handle_line("stop");
        EXPECT_EQ(stop_requested.load(), 1);
        EXPECT_EQ(queue_line("quit"), 1);
        std::vector<std::string> j = journal();
        EXPECT_EQ(std::count(j.begin(), j.end(), drop_line), episode);
        for (int i = 0; i < accepted; i++) {
            ASSERT_EQ(poll_line(), 1);
            ASSERT_EQ(strlen(command_line), slot_line.size());
        }
        for (const char* last : {"stop", "stop", "quit"}) {
            ASSERT_EQ(poll_line(), 1);
            EXPECT_STREQ(command_line, last);
        }
        EXPECT_EQ(poll_line(), 0);
    }
}

struct head_case {
    const char* head; // nullptr: nothing queued
    int taken;
};

TEST_F(LineQueue, OnlyAnIsreadyAtTheHeadIsTakenAhead)
{
    const head_case cases[] = {
        {"isready", 1}, {"isready now", 1}, {"isready\tnow", 1},      {"isreadyx", 0},
        {"Isready", 0}, {"stop", 0},        {"position startpos", 0}, {"", 0},
        {nullptr, 0},
    };
    for (const head_case& c : cases) {
        SCOPED_TRACE(c.head ? c.head : "(empty queue)");
        line_queue_reset();
        if (c.head)
            queue_line(c.head);
        queue_line("isready");
        char out[LINE_SLOT_BYTES] = "";
        if (!c.head) {
            ASSERT_EQ(poll_line(), 1);
            ASSERT_EQ(take_isready_line(out), 0);
            continue;
        }
        EXPECT_EQ(take_isready_line(out), c.taken);
        ASSERT_EQ(poll_line(), 1);
        EXPECT_STREQ(command_line, c.taken ? "isready" : c.head);
        if (c.taken)
            EXPECT_STREQ(out, c.head);
        else
            EXPECT_EQ(take_isready_line(out), 1);
    }
}

TEST_F(LineQueue, IsreadyBehindAFullRingComesToTheHeadInItsTurn)
{
    queue_line("position startpos");
    for (int i = 0; i < 2 * LINE_RING_SLOTS; i++)
        queue_line("isready");
    char out[LINE_SLOT_BYTES];
    EXPECT_EQ(take_isready_line(out), 0);
    take_line();
    EXPECT_STREQ(command_line, "position startpos");
    int ready = 0;
    while (take_isready_line(out))
        ready++;
    EXPECT_EQ(ready, 2 * LINE_RING_SLOTS);
    EXPECT_EQ(poll_line(), 0);
}

struct go_line_case {
    std::vector<const char*> read; // lines in the order the reader reads them
    int go_line;                   // the go line whose search runs
    int stopped;                   // stop_read_after_go_line once the lines are taken
};

TEST_F(LineQueue, AStopBelongsToTheGoLinesBeforeIt)
{
    const go_line_case cases[] = {
        // "ponderhit" then "stop" in one write: the stop ends the search that the
        // ponderhit starts, which runs the go ponder's line, though the ponderhit
        // clears the flag.
        {{"go ponder", "ponderhit", "stop"}, 1, 1},
        // A stop before the go ponder is none of its search.
        {{"stop", "go ponder", "ponderhit"}, 1, 0},
        // A go read after the stop clears the flag, but the earlier search keeps its stop.
        {{"go infinite", "stop", "go movetime 100"}, 1, 1},
        {{"go infinite", "stop", "go movetime 100"}, 2, 0},
        // Every line beginning with "go" is numbered on both sides.
        {{"gofast", "stop", "go infinite"}, 2, 0},
        {{"gofast", "go infinite", "stop"}, 2, 1},
    };
    for (const go_line_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.read) + " line " + std::to_string(c.go_line));
        line_queue_reset();
        for (const char* line : c.read)
            reader_handle_line(line);
        for (const char* line : c.read) {
            ASSERT_EQ(poll_line(), 1);
            EXPECT_STREQ(command_line, line);
        }
        EXPECT_EQ(taken_go_lines, reader_go_count.load());
        // What a ponderhit does, and what a later go line did already.
        stop_requested = 0;
        EXPECT_EQ(stop_read_after_go_line(c.go_line), c.stopped);
    }
}

} // namespace
