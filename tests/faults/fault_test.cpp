// Faults around the relay while it runs: the ROM or the module replaced or cut
// between two go commands (the next set-up from scratch reads them again), the
// journal's folder removed or made unusable, standard output closed, standard
// input closed in the middle of a search.
#include "relay_process.h"
#include "test_boards.h"

#include "relay_rules/board.h"
#include "relay_rules/rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

static const std::string FEN = "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3";

// Counts the journal lines that begin with the text.
static int journal_count(const relay_process& relay, const std::string& text)
{
    int n = 0;
    for (const std::string& line : relay.journal())
        if (line.compare(0, text.size(), text) == 0)
            n++;
    return n;
}

// Tells whether the move of a bestmove line is legal in the FEN position.
static bool legal_in_fen(const std::string& fen, const std::string& bestmove_line)
{
    char move[16] = {};
    if (sscanf(bestmove_line.c_str(), "bestmove %15s", move) != 1)
        return false;
    relay_board board;
    relay_move found;
    return load_fen(fen.c_str(), &board) && find_move(&board, move, &found);
}

// The relay with copies of both images in a folder of the test's own.
class ImageFaults : public ::testing::Test {
  protected:
    void SetUp() override
    {
        dir = make_temp_dir();
        rom = dir + "/quillonrx.bin";
        module = dir + "/kt770.bin";
        rom_bytes = read_file(std::string(IMAGE_DIR) + "/quillonrx.bin");
        module_bytes = read_file(std::string(IMAGE_DIR) + "/kt770.bin");
        ASSERT_EQ(rom_bytes.size(), 32768u);
        ASSERT_GE(module_bytes.size(), 16384u);
        write_file(rom, rom_bytes);
        write_file(module, module_bytes);
        relay = new relay_process(MACHINE_RELAY_EXE, {{"ORVA_ROM", rom}, {"ORVA_MODULE", module}});
        relay->send("isready");
        ASSERT_TRUE(relay->wait_for("readyok", 10.0));
    }
    void TearDown() override
    {
        delete relay;
    }

    // Sends a new game from the FEN (a set-up from scratch) and returns the go's output.
    std::vector<std::string> fresh_go()
    {
        relay->send("ucinewgame");
        relay->send("position fen " + FEN);
        relay->send("go movetime 150");
        std::vector<std::string> seen;
        EXPECT_TRUE(relay->wait_for("bestmove ", 60.0, &seen));
        return seen;
    }

    std::string dir, rom, module, rom_bytes, module_bytes;
    relay_process* relay = nullptr;
};

// Tells whether a line of the output equals the text.
static bool has_line(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST_F(ImageFaults, RomCutOrChangedBetweenGoesIsReadAgainAtTheNextSetUp)
{
    struct {
        const char* name;
        std::string bytes;
        std::string info;
    } cases[] = {
        {"cut", rom_bytes.substr(0, 1000), "info string ROM illisible : " + rom},
        {"changed", rom_bytes.substr(0, 100) + char(rom_bytes[100] ^ 1) + rom_bytes.substr(101),
         "info string ROM differente de celle qui a ete traduite (quillonrx.bin attendu)"},
        {"removed", "", "info string ROM illisible : " + rom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int emergencies = journal_count(*relay, "COUP DE SECOURS");
        if (std::string(c.name) == "removed")
            unlink(rom.c_str());
        else
            write_file(rom, c.bytes);
        std::vector<std::string> seen = fresh_go();
        EXPECT_TRUE(has_line(seen, c.info));
        EXPECT_EQ(journal_count(*relay, "COUP DE SECOURS"), emergencies + 1);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(legal_in_fen(FEN, seen.back()));

        // The good image back: the next set-up boots it and the machine plays again.
        write_file(rom, rom_bytes);
        seen = fresh_go();
        EXPECT_FALSE(has_line(seen, c.info));
        EXPECT_EQ(journal_count(*relay, "COUP DE SECOURS"), emergencies + 1);
        EXPECT_TRUE(legal_in_fen(FEN, seen.back()));
    }
    relay->send("quit");
    EXPECT_EQ(relay->wait_exit(10.0), 0);
}

TEST_F(ImageFaults, ModuleCutBetweenGoesTakesTheBookAwayUntilItComesBack)
{
    // From the start position after 1. e4 the book answers at once.
    auto book_go = [&]() {
        relay->send("ucinewgame");
        relay->send("position startpos moves e2e4");
        relay->send("go movetime 300");
        EXPECT_TRUE(relay->wait_for("bestmove ", 60.0));
        relay->send("isready");
        EXPECT_TRUE(relay->wait_for("readyok", 10.0));
    };
    book_go();
    int book = journal_count(*relay, "  livre :");
    EXPECT_EQ(book, 1);

    write_file(module, module_bytes.substr(0, 16383));
    book_go();
    EXPECT_EQ(journal_count(*relay, "  livre :"), book);
    EXPECT_EQ(journal_count(*relay, "  reflexion :"), 1);

    write_file(module, module_bytes);
    book_go();
    EXPECT_EQ(journal_count(*relay, "  livre :"), book + 1);
    EXPECT_EQ(journal_count(*relay, "COUP DE SECOURS"), 0);
}

// Runs one timed go on the start position and returns its bestmove line.
static std::string timed_go(relay_process* relay, const std::string& moves)
{
    relay->send("position startpos moves " + moves);
    relay->send("go movetime 100");
    std::vector<std::string> seen;
    if (!relay->wait_for("bestmove ", 60.0, &seen))
        return "";
    return seen.back();
}

TEST(JournalFaults, FolderRemovedOrUnusableWhileRunningTheEngineGoesOn)
{
    std::string dir = make_temp_dir() + "/journaux";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    std::string path = dir + "/journal.txt";
    relay_process relay(MACHINE_RELAY_EXE, {{"ORVA_JOURNAL", path}});
    relay.send("isready");
    ASSERT_TRUE(relay.wait_for("readyok", 10.0));
    EXPECT_NE(timed_go(&relay, "e2e4"), "");
    EXPECT_FALSE(relay.journal().empty());

    ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    EXPECT_NE(timed_go(&relay, "d2d4"), "");
    // A folder where the file should be: every open of the journal fails.
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
    EXPECT_NE(timed_go(&relay, "c2c4"), "");
    relay.send("uci");
    EXPECT_TRUE(relay.wait_for("uciok", 10.0));
    relay.send("quit");
    EXPECT_EQ(relay.wait_exit(10.0), 0);
}

TEST(StreamFaults, StandardOutputClosedNeitherKillsNorHangsTheRelay)
{
    relay_process relay(MACHINE_RELAY_EXE, {});
    relay.send("isready");
    ASSERT_TRUE(relay.wait_for("readyok", 10.0));
    relay.close_output();
    // Every answer now goes nowhere; the relay still works through its commands.
    relay.send("uci");
    relay.send("position startpos moves e2e4 e7e5");
    relay.send("go movetime 200");
    relay.send("isready");
    relay.send("go infinite");
    // The journal shows how far the relay is: the search taken, then the third
    // readyok, which follows the infinite search's bestmove.
    ASSERT_TRUE(relay.wait_journal("< go infinite", 1, 30.0));
    relay.send("stop");
    relay.send("isready");
    ASSERT_TRUE(relay.wait_journal("> readyok", 3, 30.0));
    EXPECT_EQ(relay.wait_exit(0.0), -2) << "the relay ended";
    EXPECT_GE(journal_count(relay, "< stop"), 1);
    EXPECT_EQ(journal_count(relay, "> bestmove "), 2);
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(10.0), 0);
}

TEST(StreamFaults, StandardInputClosedDuringASearchStopsAndAnswersIt)
{
    for (const char* go : {"go infinite", "go movetime 20000", "go wtime 600000 btime 600000"}) {
        SCOPED_TRACE(go);
        relay_process relay(MACHINE_RELAY_EXE, {});
        relay.send("position fen " + FEN);
        relay.send(go);
        ASSERT_TRUE(relay.wait_for("info depth", 30.0));
        relay.close_input();
        std::vector<std::string> seen;
        ASSERT_TRUE(relay.wait_for("bestmove ", PROMPT_ANSWER_SECONDS, &seen));
        EXPECT_TRUE(legal_in_fen(FEN, seen.back()));
        EXPECT_EQ(relay.wait_exit(5.0), 0);
        EXPECT_EQ(journal_count(relay, "< quit"), 1);
    }
}

TEST(StreamFaults, StandardInputClosedWhileTheMachinePondersEndsTheProcess)
{
    relay_process relay(MACHINE_RELAY_EXE, {});
    relay.send("setoption name Ponder value true");
    relay.send("position fen " + FEN);
    // The machine ponders only when its search went two plies deep; a slow
    // (instrumented, loaded) host may need a longer think for that.
    std::string answer;
    for (const char* go : {"go movetime 300", "go movetime 1500", "go movetime 6000"}) {
        relay.send(go);
        std::vector<std::string> seen;
        ASSERT_TRUE(relay.wait_for("bestmove ", 30.0, &seen));
        answer = seen.back();
        if (answer.find(" ponder ") != std::string::npos)
            break;
        relay.send("position fen " + FEN);
    }
    ASSERT_NE(answer.find(" ponder "), std::string::npos) << answer;
    // The machine now thinks on the expected reply until the next command.
    ASSERT_TRUE(relay.wait_journal("permanent brain : la machine reflechit sur", 1, 30.0));
    EXPECT_EQ(journal_count(relay, "permanent brain : la machine reflechit sur"), 1);
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(5.0), 0);
    EXPECT_EQ(journal_count(relay, "< quit"), 1);
}
