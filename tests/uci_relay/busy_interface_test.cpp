// End-to-end tests of the command path of the deliverable machine-relay under an
// interface that sends a lot while the machine searches: "stop" and "quit" act at
// once however many lines wait, no line is lost, "isready" is answered during a
// search, a stop written with its ponderhit ends the search, and image paths
// that are no regular files are refused without hanging the boot.
#include "relay_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const RELAY = MACHINE_RELAY_EXE;
const double WAIT = 60.0;
// Bounds far above the normal figures (a few milliseconds), for a loaded machine.
const double STOP_BOUND = 0.5;
const double READY_BOUND = 0.2;

// A middlegame out of the book: the machine searches it.
const char* const MIDDLEGAME =
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";

int count_lines(const std::vector<std::string>& lines, const std::string& text)
{
    return (int)std::count(lines.begin(), lines.end(), text);
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Boots the machine, then starts the go on the middlegame and waits for its first info line.
void start_search(relay_process& relay, const std::string& go)
{
    relay.send("isready");
    ASSERT_TRUE(relay.wait_for("readyok", WAIT));
    relay.send(MIDDLEGAME);
    relay.send(go);
    ASSERT_TRUE(relay.wait_for("info depth", WAIT));
}

// Reads until "uciok" after sending "uci": what comes before it is everything
// that the lines sent earlier still had to answer.
std::vector<std::string> read_to_uciok(relay_process& relay)
{
    relay.send("uci");
    std::vector<std::string> seen;
    EXPECT_TRUE(relay.wait_for("uciok", WAIT, &seen));
    return seen;
}

struct burst_case {
    const char* go;
    const char* head; // a line that waits at the head of the queue, or nullptr
    int isready;      // isready lines sent behind it
    const char* end;  // "stop" or "quit"
};

TEST(BusyInterface, StopAndQuitActAtOnceWhateverWaitsInTheQueue)
{
    // "debug on" is taken only after the search, so that the isready lines behind
    // it fill the ring and wait in the overflow; without it they are answered as
    // they reach the head.
    const burst_case cases[] = {
        {"go movetime 20000", nullptr, 300, "stop"},
        {"go movetime 20000", nullptr, 5000, "stop"},
        {"go movetime 20000", "debug on", 300, "stop"},
        {"go movetime 20000", "debug on", 5000, "stop"},
        {"go infinite", nullptr, 1000, "stop"},
        {"go infinite", "debug on", 1000, "stop"},
        {"go movetime 9223372036854775807", "debug on", 300, "stop"},
        {"go movetime 9223372036854775807", "debug on", 300, "quit"},
        {"go movetime 9223372036854775807", nullptr, 5000, "quit"},
        {"go infinite", "debug on", 5000, "quit"},
    };
    for (const burst_case& c : cases) {
        SCOPED_TRACE(std::string(c.go) + (c.head ? " behind " : " ") + std::to_string(c.isready) +
                     " isready, " + c.end);
        relay_process relay(RELAY, {});
        start_search(relay, c.go);
        std::string burst = c.head ? std::string(c.head) + "\n" : "";
        for (int i = 0; i < c.isready; i++)
            burst += "isready\n";
        relay.send_raw(burst);
        double sent = monotonic_seconds();
        relay.send(c.end);
        if (std::string(c.end) == "quit") {
            EXPECT_EQ(relay.wait_exit(2.0), 0);
            EXPECT_EQ(count_prefix(relay.drain(1.0), "bestmove"), 0);
            continue;
        }
        std::vector<std::string> seen;
        ASSERT_TRUE(relay.wait_for("bestmove ", WAIT, &seen));
        EXPECT_LT(monotonic_seconds() - sent, STOP_BOUND);
        if (c.head) {
            EXPECT_EQ(count_lines(seen, "readyok"), 0)
                << "an answer overtook the one owed to the line at the head";
        }
        std::vector<std::string> rest = read_to_uciok(relay);
        EXPECT_EQ(count_lines(seen, "readyok") + count_lines(rest, "readyok"), c.isready);
        EXPECT_EQ(count_prefix(rest, "bestmove"), 0);
        relay.close_input();
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        std::vector<std::string> journal = relay.journal();
        EXPECT_EQ(count_lines(journal, "< isready"), c.isready + 1);
        EXPECT_EQ(count_lines(journal, "> readyok"), c.isready + 1);
    }
}

TEST(BusyInterface, IsreadyDuringASearchIsAnsweredAtOnceAndInTurn)
{
    relay_process relay(RELAY, {});
    start_search(relay, "go infinite");
    usleep(300000);
    double sent = monotonic_seconds();
    relay.send("isready");
    std::vector<std::string> seen;
    ASSERT_TRUE(relay.wait_for("readyok", WAIT, &seen));
    EXPECT_LT(monotonic_seconds() - sent, READY_BOUND);
    EXPECT_EQ(count_prefix(seen, "bestmove"), 0);
    // Behind a line that waits for the end of the search, an isready waits too.
    relay.send("position startpos");
    relay.send("isready");
    EXPECT_FALSE(relay.wait_for("readyok", 0.5));
    relay.send("stop");
    seen.clear();
    ASSERT_TRUE(relay.wait_for("readyok", WAIT, &seen));
    EXPECT_EQ(count_prefix(seen, "bestmove "), 1);
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    // Each early answer is journaled like any other: the line received, then the answer.
    std::vector<std::string> journal = relay.journal();
    std::vector<std::string> dialogue;
    for (const std::string& l : journal)
        if (l == "< isready" || l == "> readyok" || l.compare(0, 11, "> bestmove ") == 0 ||
            l == "< position startpos")
            dialogue.push_back(l.compare(0, 11, "> bestmove ") == 0 ? "> bestmove" : l);
    const std::vector<std::string> expected = {"< isready", "> readyok",  "< isready",
                                               "> readyok", "> bestmove", "< position startpos",
                                               "< isready", "> readyok"};
    EXPECT_EQ(dialogue, expected);
}

TEST(BusyInterface, IsreadyWhileThePermanentBrainRunsIsAnsweredAtOnce)
{
    relay_process relay(RELAY, {});
    relay.send("setoption name Ponder value true");
    relay.send(MIDDLEGAME);
    relay.send("go movetime 300");
    ASSERT_TRUE(relay.wait_for("bestmove ", WAIT));
    usleep(300000);
    for (int i = 0; i < 3; i++) {
        double sent = monotonic_seconds();
        relay.send("isready");
        ASSERT_TRUE(relay.wait_for("readyok", WAIT));
        EXPECT_LT(monotonic_seconds() - sent, READY_BOUND);
    }
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    EXPECT_GT(count_prefix(relay.journal(), "permanent brain : "), 0);
}

struct ponderhit_case {
    const char* go;
    bool ponder_option;
};

TEST(BusyInterface, StopWrittenWithItsPonderhitEndsTheSearch)
{
    const ponderhit_case cases[] = {
        {"go ponder", false}, {"go ponder infinite", false}, {"go ponder movetime 20000", false},
        {"go ponder", true},  {"go ponder infinite", true},  {"go ponder movetime 20000", true},
    };
    for (const ponderhit_case& c : cases) {
        SCOPED_TRACE(std::string(c.go) + (c.ponder_option ? ", Ponder on" : ""));
        relay_process relay(RELAY, {});
        relay.send(std::string("setoption name Ponder value ") +
                   (c.ponder_option ? "true" : "false"));
        relay.send(MIDDLEGAME);
        // A first search, so that with Ponder on the machine thinks between the
        // commands; the go ponder continues that game.
        relay.send("go movetime 300");
        std::vector<std::string> seen;
        ASSERT_TRUE(relay.wait_for("bestmove ", WAIT, &seen));
        std::string answer = seen.back().substr(9, seen.back().find(' ', 9) - 9);
        relay.send(std::string(MIDDLEGAME) + " moves " + answer);
        relay.send(c.go);
        EXPECT_FALSE(relay.wait_for("bestmove", 0.3));
        relay.send_raw("ponderhit\nstop\n");
        double sent = monotonic_seconds();
        ASSERT_TRUE(relay.wait_for("bestmove ", WAIT));
        EXPECT_LT(monotonic_seconds() - sent, STOP_BOUND);
        // The stop line itself, taken afterwards, answers nothing more.
        EXPECT_EQ(count_prefix(read_to_uciok(relay), "bestmove"), 0);
        relay.close_input();
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        EXPECT_EQ(count_prefix(relay.journal(), "COUP DE SECOURS"), 0);
    }
}

struct image_case {
    const char* variable;               // the image whose path is not a regular file
    std::vector<std::string> uci_lines; // before "readyok"; "%s" stands for the path
    const char* journal_line;           // or nullptr
};

TEST(BusyInterface, ImagePathsThatAreNoRegularFilesAreRefusedAtOnce)
{
    const image_case cases[] = {
        {"ORVA_ROM", {"info string ROM illisible : %s"}, nullptr},
        {"ORVA_MODULE",
         {"info string module kt770.bin absent : Orva joue sans livre d'ouvertures"},
         "module kt770.bin absent ou illisible : machine sans livre"},
    };
    for (const image_case& c : cases) {
        SCOPED_TRACE(c.variable);
        // A FIFO that nobody writes: opening it for reading the plain way waits for ever.
        std::string fifo = make_temp_dir() + "/image.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        relay_process relay(RELAY, {{c.variable, fifo}});
        double sent = monotonic_seconds();
        relay.send("isready");
        std::vector<std::string> seen;
        ASSERT_TRUE(relay.wait_for("readyok", 10.0, &seen));
        EXPECT_LT(monotonic_seconds() - sent, 1.0);
        std::vector<std::string> expected;
        for (std::string line : c.uci_lines) {
            size_t at = line.find("%s");
            if (at != std::string::npos)
                line.replace(at, 2, fifo);
            expected.push_back(line);
        }
        expected.push_back("readyok");
        EXPECT_EQ(seen, expected);
        relay.close_input();
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        if (c.journal_line) {
            EXPECT_EQ(count_lines(relay.journal(), c.journal_line), 1);
        }
    }
}

TEST(BusyInterface, AStopBelongsToTheGoBeforeItWhateverGoFollows)
{
    // Written at once: the reader has read the second go (which clears the stop flag)
    // before the main thread starts the first search, which must still end at once.
    const char* const bursts[] = {
        "go infinite\nstop\ngo movetime 300\n",
        "go movetime 20000\nstop\ngo movetime 300\n",
        "go infinite\nstop\ngo infinite\nstop\n",
    };
    for (const char* burst : bursts) {
        SCOPED_TRACE(burst);
        relay_process relay(RELAY, {});
        relay.send("isready");
        ASSERT_TRUE(relay.wait_for("readyok", WAIT));
        relay.send(MIDDLEGAME);
        double sent = monotonic_seconds();
        relay.send_raw(burst);
        ASSERT_TRUE(relay.wait_for("bestmove", WAIT));
        ASSERT_TRUE(relay.wait_for("bestmove", WAIT));
        // Normally well under a second; a lost stop would keep the first search going.
        EXPECT_LT(monotonic_seconds() - sent, 15.0);
        relay.close_input();
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
    }
}

TEST(BusyInterface, AGoInfiniteWaitsForAStopReadAfterIt)
{
    // Lines the command loop does not count as searches (a go ponder that ucinewgame
    // drops, a gofast) and a stop before them: the book answers the go infinite at
    // once, but its bestmove waits for its own stop.
    const char* const openings[] = {
        "go ponder\nucinewgame\nstop\n",
        "gofast\nstop\n",
    };
    for (const char* opening : openings) {
        SCOPED_TRACE(opening);
        relay_process relay(RELAY, {});
        relay.send("isready");
        ASSERT_TRUE(relay.wait_for("readyok", WAIT));
        relay.send_raw(opening);
        relay.send("position startpos");
        relay.send("go infinite");
        relay.send("isready");
        std::vector<std::string> seen;
        ASSERT_TRUE(relay.wait_for("readyok", WAIT, &seen));
        std::vector<std::string> later = relay.drain(1.0);
        seen.insert(seen.end(), later.begin(), later.end());
        EXPECT_EQ(count_prefix(seen, "bestmove"), 0);
        relay.send("stop");
        ASSERT_TRUE(relay.wait_for("bestmove", WAIT));
        relay.close_input();
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
    }
}

} // namespace
