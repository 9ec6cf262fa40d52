// End-to-end UCI dialogues through the relay executable (bound to the fake
// machine, with no ROM image, so every go that needs a search answers with the
// emergency move): the answers on standard output and the journal's lines.
#include "relay_process.h"
#include "relay_rules/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sys/stat.h>

namespace {

// Runs dialogues against a real relay process: a test starts it through relay_process, writes
// command lines to its input, then compares what it prints and what it journals. The environment
// names ROM and module files inside a new temporary folder, so the boot fails with a known message
// and the answers can be foretold exactly. Two threads of the relay matter here: a reader that
// takes in lines and reacts at once to stop and quit, and a main thread that answers the queued
// lines in order. Tests of pending searches therefore wait for a known output line before sending
// the next command, and the journal is read once the awaited output or the exit has been seen.
const char* const RELAY = FAKE_RELAY_EXE;
// Limit for waits that should succeed. Waits that expect no bestmove use 0.3 instead, because in a
// passing test they run for their whole length.
const double WAIT = 10.0;

// GoogleTest builds a new fixture for each test, so each test gets its own folder and its files
// cannot meet those of another test.
struct RelayDialogue : ::testing::Test {
    std::string dir = make_temp_dir();
    std::vector<relay_env> env() const
    {
        // Nothing creates these two files. The ROM path also appears word for word in the relay's
        // error line, which is why the expected answers are built from dir.
        return {{"ORVA_ROM", dir + "/absent.bin"}, {"ORVA_MODULE", dir + "/absent-module.bin"}};
    }
};

// Counts the journal lines that equal text.
int count_lines(const std::vector<std::string>& lines, const std::string& text)
{
    return (int)std::count(lines.begin(), lines.end(), text);
}

// Compares whole lines, unlike relay.wait_for, which is also content with a part of a line such as
// "info string coup de secours".
bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    return count_lines(lines, text) > 0;
}

// The expected output holds no ROM error, so uci must be answered without trying to boot the
// machine.
TEST_F(RelayDialogue, UciAnswersItsFiveLinesTheSameEveryRun)
{
    const std::vector<std::string> expected = {
        "id name Torvane Quillon RX + KT770 v19b KV UCI",
        "id author Tavik Orsen (Torvane)",
        "option name Vitesse type combo default maximum var x1 var x2 var x3.66 var x4 var x5 "
        "var x10 var x20 var x50 var x100 var maximum",
        "option name Ponder type check default false",
        "uciok",
    };
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        relay_process relay(RELAY, env());
        relay.send("uci");
        relay.close_input();
        EXPECT_EQ(relay.drain(WAIT), expected);
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        std::vector<std::string> journal = relay.journal();
        // Seven lines are the least possible: the received uci, its five answers and the closing
        // quit. The assertion must be fatal because the checks below index the journal up to 5.
        ASSERT_GE(journal.size(), 7u);
        EXPECT_EQ(journal[0], "< uci");
        EXPECT_EQ(journal[1], "> " + expected[0]);
        EXPECT_EQ(journal[5], "> uciok");
        // The test never sends quit: the end of the input is journaled as a received quit line.
        EXPECT_EQ(journal.back(), "< quit");
    }
}

// A failed boot is not remembered as final: the second isready reports the missing ROM again, and
// readyok still follows each report.
TEST_F(RelayDialogue, IsreadyAnswersReadyokEvenWhenTheBootFails)
{
    relay_process relay(RELAY, env());
    relay.send("isready");
    relay.send("isready");
    relay.close_input();
    std::vector<std::string> out = relay.drain(WAIT);
    std::vector<std::string> expected = {
        "info string ROM illisible : " + dir + "/absent.bin", "readyok",
        "info string ROM illisible : " + dir + "/absent.bin", "readyok"};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
}

// Setoption prints nothing on standard output, so the journal is the only place where its effect
// can be seen.
TEST_F(RelayDialogue, SetoptionJournalsTheOptionsItKnows)
{
    relay_process relay(RELAY, env());
    const char* lines[] = {
        "setoption name Vitesse value x3.66",
        "setoption name Vitesse value maximum",
        "setoption name Vitesse value x0",
        "setoption name Vitesse value",
        "setoption foo Vitesse value x2",
        "setoption name Ponder value true",
        "setoption name Ponder value True",
        "setoption name Ponder value false value true",
        "setoption name Hash value 64",
        "setoption",
        "setoption name",
    };
    for (const char* line : lines)
        relay.send(line);
    relay.close_input();
    EXPECT_TRUE(relay.drain(WAIT).empty());
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    std::vector<std::string> expected;
    for (const char* line : lines)
        expected.push_back(std::string("< ") + line);
    // Each index counts the lines inserted before it. The third command, x0, stands at 4 after two
    // insertions, so its effect goes in at 5. The effects show the parsing rules: x0 falls back to
    // maximum, a missing value changes nothing, the word before the option's name is not checked
    // (foo still sets x2), "True" counts as non because case matters, and the last value wins in
    // "false value true".
    expected.insert(expected.begin() + 1, "vitesse : x3.66");
    expected.insert(expected.begin() + 3, "vitesse : maximum");
    expected.insert(expected.begin() + 5, "vitesse : maximum");
    expected.insert(expected.begin() + 8, "vitesse : x2");
    expected.insert(expected.begin() + 10, "ponder : oui");
    expected.insert(expected.begin() + 12, "ponder : non");
    expected.insert(expected.begin() + 14, "ponder : oui");
    // Hash, the bare setoption and the setoption without a name leave only their received lines,
    // so nothing is inserted between them and the quit.
    expected.push_back("< quit");
    EXPECT_EQ(relay.journal(), expected);
}

// One dialogue: the position and go lines to send, and the complete output expected, in order. An
// extra or missing info line fails the case too.
struct go_case {
    const char* position;
    const char* go;
    std::vector<std::string> answer;
};

// The ROM error comes first in every case, even with mate on the board, so go tries to boot before
// it looks at the position. The refused cases are a board without kings, an illegal move (e2e5)
// and a promotion written with a capital letter (e7e8Q); they get no emergency move but 0000.
TEST_F(RelayDialogue, GoAnswersWithoutSearchWhereNoneIsPossible)
{
    const std::string refused = "info string position recue illisible ou coup illegal";
    const std::string emergency = "info string coup de secours : la machine ne donne pas de coup "
                                  "(partie qu'elle declare terminee, ou panne ; voir le journal)";
    const std::string no_rom = "info string ROM illisible : " + dir + "/absent.bin";
    const go_case cases[] = {
        // Stalemate and mate: at once, even for go infinite, without an info line.
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go infinite", {no_rom, "bestmove 0000"}},
        {"position startpos moves f2f3 e7e5 g2g4 d8h4",
         "go wtime 1000 btime 1000",
         {no_rom, "bestmove 0000"}},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "go", {no_rom, refused, "bestmove 0000"}},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e5",
         "go",
         {no_rom, refused, "bestmove 0000"}},
        {"position fen k7/4P3/4K3/8/8/8/8/8 w - - 0 1 moves e7e8Q",
         "go",
         {no_rom, refused, "bestmove 0000"}},
        // A machine that cannot boot: the emergency move.
        {"position startpos", "go movetime 100", {no_rom, emergency, "bestmove b1c3"}},
        {"position startpos moves e2e4", "go", {no_rom, emergency, "bestmove a7a5"}},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves f2f3 e7e5",
         "go",
         {no_rom, emergency, "bestmove e1f2"}},
    };
    for (const go_case& c : cases) {
        SCOPED_TRACE(c.position);
        // A new process for each case, so that no position or search state passes from one case to
        // the next.
        relay_process relay(RELAY, env());
        relay.send(c.position);
        relay.send(c.go);
        relay.close_input();
        EXPECT_EQ(relay.drain(WAIT), c.answer);
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
    }
}

// No position line is sent, and the answer is the one for the start position: a go without a
// position plays from there.
TEST_F(RelayDialogue, EmergencyMoveIsJournaled)
{
    relay_process relay(RELAY, env());
    relay.send("go");
    relay.close_input();
    relay.drain(WAIT);
    std::vector<std::string> journal = relay.journal();
    EXPECT_TRUE(contains(journal, "COUP DE SECOURS b1c3"));
    EXPECT_TRUE(contains(journal, "> bestmove b1c3"));
}

TEST_F(RelayDialogue, GoPonderWaitsForStopOrPonderhit)
{
    {
        relay_process relay(RELAY, env());
        relay.send("position startpos");
        relay.send("go ponder wtime 1000 btime 1000");
        relay.send("isready");
        std::string line;
        // The readyok comes while the ponder is still pending, and the information lines of the go
        // have passed before it. That is why the very next line after the stop must be the
        // bestmove.
        ASSERT_TRUE(relay.wait_for("readyok", WAIT));
        relay.send("stop");
        ASSERT_TRUE(relay.read_line(&line, WAIT));
        EXPECT_EQ(line, "bestmove b1c3");
        // go_count counted the ponder: a go infinite now waits for its own stop.
        relay.send("go infinite");
        relay.send("isready");
        // Here the isready is held back, unlike during the ponder above: its readyok is awaited
        // after the bestmove below.
        EXPECT_FALSE(relay.wait_for("bestmove", 0.3));
        relay.send("stop");
        EXPECT_TRUE(relay.wait_for("bestmove b1c3", WAIT));
        EXPECT_TRUE(relay.wait_for("readyok", WAIT));
    }
    {
        relay_process relay(RELAY, env());
        relay.send("position startpos moves e2e4");
        relay.send("go ponder infinite");
        relay.send("ponderhit");
        // The ponderhit turns the ponder into a go infinite, which still owes its answer to a
        // stop; answering at the ponderhit would be wrong.
        EXPECT_FALSE(relay.wait_for("bestmove", 0.3));
        relay.send("stop");
        EXPECT_TRUE(relay.wait_for("bestmove a7a5", WAIT));
        relay.close_input();
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        std::vector<std::string> journal = relay.journal();
        EXPECT_EQ(count_lines(journal, "< ponderhit"), 1);
    }
}

// Commands are case-sensitive, so STOP is just an unknown line. The empty line and the one of
// three blanks are both journaled as "< " with nothing behind, since blanks at the ends are
// removed.
TEST_F(RelayDialogue, PonderhitAndStopWithoutPendingPonderAreIgnored)
{
    relay_process relay(RELAY, env());
    relay.send("ponderhit");
    relay.send("stop");
    relay.send("STOP");
    relay.send("");
    relay.send("   ");
    relay.send("bogus command");
    relay.close_input();
    EXPECT_TRUE(relay.drain(WAIT).empty());
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    std::vector<std::string> expected = {"< ponderhit", "< stop",          "< STOP", "< ",
                                         "< ",          "< bogus command", "< quit"};
    EXPECT_EQ(relay.journal(), expected);
}

TEST_F(RelayDialogue, QuitDuringAGoInfiniteEndsAtOnce)
{
    relay_process relay(RELAY, env());
    relay.send("go infinite");
    // The go is answered by the emergency move, which now waits for its stop.
    ASSERT_TRUE(relay.wait_for("info string coup de secours", WAIT));
    // The input stays open, so only this line can end the process. The blanks around it are
    // removed before it is recognised, and the journal shows it as "< quit".
    relay.send("   quit  ");
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    std::vector<std::string> out = relay.drain(1.0);
    // Unlike a stop, a quit gives no bestmove to the search it cuts off.
    for (const std::string& line : out)
        EXPECT_EQ(line.find("bestmove"), std::string::npos) << line;
    // The main thread may still journal the tail of its answer while the reader
    // ends the process, so only the received lines are ordered.
    std::string last_received;
    for (const std::string& line : relay.journal())
        if (line.rfind("< ", 0) == 0)
            last_received = line;
    EXPECT_EQ(last_received, "< quit");
}

TEST_F(RelayDialogue, StopAfterAFullRingOfLinesEndsAGoInfiniteAndLosesNoLine)
{
    // The machine cannot boot, so the isready lines wait for the end of the go:
    // far more than the ring holds, while only a stop can end it.
    for (int lines : {400, 1000, 20000}) {
        SCOPED_TRACE(lines);
        relay_process relay(RELAY, env());
        relay.send("go infinite");
        ASSERT_TRUE(relay.wait_for("info string coup de secours", WAIT));
        std::string burst;
        for (int i = 0; i < lines; i++)
            burst += "isready\n";
        // The stop sits behind all the isready lines in one write, and the main thread takes none
        // of them while the go waits. It can only work if the reader acts on the stop as it reads
        // it, before its turn in the queue. The uci behind it marks the end: once uciok is seen,
        // everything queued earlier has been answered.
        relay.send_raw(burst + "stop\nuci\n");
        std::vector<std::string> seen;
        ASSERT_TRUE(relay.wait_for("bestmove b1c3", WAIT, &seen));
        // A readyok before the bestmove would mean that a queued line was answered during the go.
        EXPECT_EQ(count_lines(seen, "readyok"), 0);
        // Every line that waited comes next, in order, and the line after the stop too.
        seen.clear();
        ASSERT_TRUE(relay.wait_for("uciok", WAIT, &seen));
        // Counts only the lines equal to readyok, because each of them comes with its own ROM
        // error line.
        EXPECT_EQ(count_lines(seen, "readyok"), lines);
        EXPECT_EQ(seen.back(), "uciok");
        relay.send("quit");
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
    }
}

// The quit must overtake 5,000 waiting lines: the reader ends the process on reading it, and the
// search gets no bestmove.
TEST_F(RelayDialogue, QuitAfterAFullRingOfLinesEndsAtOnce)
{
    relay_process relay(RELAY, env());
    relay.send("go infinite");
    ASSERT_TRUE(relay.wait_for("info string coup de secours", WAIT));
    std::string burst;
    for (int i = 0; i < 5000; i++)
        burst += "isready\n";
    relay.send_raw(burst + "quit\n");
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    for (const std::string& line : relay.drain(1.0))
        EXPECT_EQ(line.find("bestmove"), std::string::npos) << line;
}

TEST_F(RelayDialogue, LongBurstsOfLinesLoseNothingWhenNoStopIsAwaited)
{
    relay_process relay(RELAY, env());
    // The stop follows the go at once, so the main thread may find it already read when the go
    // begins. The go must still end, with exactly one bestmove.
    std::string burst = "go infinite\nstop\n";
    for (int i = 0; i < 2000; i++)
        burst += "isready\n";
    relay.send_raw(burst + "uci\n");
    std::vector<std::string> seen;
    // A longer limit than WAIT, since 2,000 isready lines each report the failed boot before their
    // readyok.
    ASSERT_TRUE(relay.wait_for("uciok", 30.0, &seen));
    EXPECT_EQ(count_lines(seen, "readyok"), 2000);
    EXPECT_EQ(count_lines(seen, "bestmove b1c3"), 1);
}

// Only a bare quit is handled by the reader. This one is journaled as received and then ends the
// process in its turn, without the extra "< quit" that the end of the input adds; hence a journal
// of exactly one line.
TEST_F(RelayDialogue, QuitWithMoreWordsIsLeftToTheLoop)
{
    relay_process relay(RELAY, env());
    relay.send("quit now");
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    std::vector<std::string> journal = relay.journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0], "< quit now");
}

// The end of the input acts as a stop for the running go, which still prints its bestmove before
// the process exits, whereas a quit line drops the answer.
TEST_F(RelayDialogue, EndOfInputStopsARunningGoAndAnswersIt)
{
    relay_process relay(RELAY, env());
    relay.send("go infinite");
    relay.close_input();
    EXPECT_TRUE(relay.wait_for("bestmove b1c3", WAIT));
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
}

TEST_F(RelayDialogue, OverlongLinesArriveInPieces)
{
    relay_process relay(RELAY, env());
    relay.send(std::string(10000, 'x'));
    relay.send(std::string(8191, 'y'));
    relay.send("  go infinite  ");
    relay.send("stop");
    relay.close_input();
    relay.drain(WAIT);
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    // A piece holds at most 8,191 characters. The 10,000 x give 8,191 and 1,809. The 8,191 y fill
    // a piece exactly, so their newline is left over and arrives as an empty line.
    std::vector<std::string> expected = {"< " + std::string(8191, 'x'),
                                         "< " + std::string(1809, 'x'),
                                         "< " + std::string(8191, 'y'), "< ", "< go infinite"};
    std::vector<std::string> journal = relay.journal();
    ASSERT_GE(journal.size(), expected.size());
    // Only the first five lines are compared, because what follows mixes the answers to the go
    // with the received stop.
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 5), expected);
}

TEST_F(RelayDialogue, JournalLinesCarryTimeStampsAndMarkers)
{
    relay_process relay(RELAY, env());
    relay.send("uci");
    relay.send("position startpos moves e2e4");
    relay.send("go");
    relay.close_input();
    relay.drain(WAIT);
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    // Reads the raw file, because relay.journal() returns the lines without their time stamps.
    std::string text = read_file(relay.journal_path);
    std::regex stamp("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] .*");
    int lines = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the journal ends without a newline";
        std::string line = text.substr(start, end - start);
        EXPECT_TRUE(std::regex_match(line, stamp)) << line;
        start = end + 1;
        lines++;
    }
    // Also fails on an empty journal, for which the loop checks nothing. The uci gives six lines;
    // the position, the go, the emergency marker, the bestmove and the quit bring the count to at
    // least eleven.
    EXPECT_GT(lines, 8);
    std::vector<std::string> journal = relay.journal();
    EXPECT_EQ(journal[0], "< uci");
    EXPECT_TRUE(contains(journal, "< position startpos moves e2e4"));
    EXPECT_TRUE(contains(journal, "> bestmove a7a5"));
    EXPECT_TRUE(contains(journal, "COUP DE SECOURS a7a5"));
}

TEST_F(RelayDialogue, HostileInputNeitherCrashesNorHangs)
{
    relay_process relay(RELAY, env());
    std::string binary;
    // 37 is odd, so i * 37 % 256 runs through all 256 byte values in every 256 steps, zero and
    // newline included. The block therefore reaches the relay as several lines with null bytes in
    // them.
    for (int i = 0; i < 3000; i++)
        binary += (char)(i * 37 % 256);
    relay.send_raw(binary + "\n");
    std::string tokens;
    // Half a million characters, far beyond one piece of 8,191, so the relay also receives tails
    // that begin in the middle of a move list.
    for (int i = 0; i < 100000; i++)
        tokens += "e2e4 ";
    relay.send("position startpos moves " + tokens);
    // These numbers exceed 64 bits, and the lines after it add the smallest 32-bit value and move
    // counts of zero and below, which must lead neither to an overflow nor to a division by zero.
    relay.send("go wtime 99999999999999999999999 btime -99999999999999999999 movestogo 0");
    relay.send("go movetime 99999999999999999999999999");
    relay.send("go wtime 1 winc -2147483648 movestogo -1");
    std::string many_pieces = "position fen ";
    // Forty ranks of eight queens describe 320 squares, and the 5,000 digits further down describe
    // 40,000, where a board has 64. A FEN reader that trusts the text would write past its board.
    for (int i = 0; i < 40; i++)
        many_pieces += "QQQQQQQQ/";
    relay.send(many_pieces + " w KQkqKQkq e3e3 999999999999 -1 extra fields");
    relay.send("go");
    relay.send("position fen " + std::string(5000, '8') + " w - -");
    relay.send("go");
    // The speeds are a value too large for a double, one almost zero and one that is not a number.
    relay.send("setoption name Vitesse value x1e400");
    relay.send("setoption name Vitesse value x1e-300");
    relay.send("setoption name Vitesse value nan");
    relay.send("setoption " + tokens);
    relay.send("position " + tokens);
    relay.send("go " + tokens);
    relay.send("isready");
    // The isready is the last line, so its answer shows that every line before it was taken and
    // each go came to an end.
    EXPECT_TRUE(relay.wait_for("readyok", 60.0));
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
}

// The whole command has 6,523 characters (23, then 1,300 times 5), so it fits in one piece of
// 8,191: the limit met here is the one on moves, not the one on line length.
TEST_F(RelayDialogue, LongMoveListsKeepTheirFirstMoves)
{
    // 1,300 knight moves back and forth: the first 1,199 are kept, which leaves
    // black to move after g1f3 g8f6 ... (1,199 is odd).
    std::string moves;
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 1300; i++)
        moves += std::string(" ") + cycle[i % 4];
    relay_process relay(RELAY, env());
    relay.send("position startpos moves" + moves);
    relay.send("go");
    relay.close_input();
    std::vector<std::string> out = relay.drain(WAIT);
    ASSERT_FALSE(out.empty());
    // Move 1,199 is f3g1: black is to move with its knight on f6, so the answer is
    // a black move (with 1,200 or 1,300 moves it would be a white one).
    relay_board board;
    set_start_position(&board);
    // Replays the kept moves on the test's own board with the relay's rules, so that the legality
    // of the answer is judged in the position the relay should have reached.
    for (int i = 0; i < 1199; i++) {
        relay_move move;
        ASSERT_TRUE(find_move(&board, cycle[i % 4], &move));
        make_move(&board, &move);
    }
    // Must be fatal: substr(9) below throws on a text shorter than nine characters.
    ASSERT_EQ(out.back().compare(0, 9, "bestmove "), 0);
    relay_move answer;
    EXPECT_TRUE(find_move(&board, out.back().substr(9).c_str(), &answer)) << out.back();
}

// The emergency rule looks at the replies to each candidate, so its work grows with the moves of
// both sides. Seven queens a side on open files give very many; the second board is full, with 31
// queens and a king on each side. Both must be answered within the limit, whatever the move.
TEST_F(RelayDialogue, CrowdedPositionsAreAnsweredInTime)
{
    relay_process relay(RELAY, env());
    relay.send("position fen qqqqqqqk/8/8/8/8/8/8/QQQQQQQK w - - 0 1");
    relay.send("go");
    relay.send(
        "position fen QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQKQQQQ/qqqkqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq w");
    relay.send("go");
    relay.close_input();
    std::vector<std::string> out = relay.drain(60.0);
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    int answers = 0;
    for (const std::string& line : out)
        answers += line.compare(0, 9, "bestmove ") == 0;
    EXPECT_EQ(answers, 2);
}

TEST_F(RelayDialogue, EmptyJournalPathWritesNoFile)
{
    std::vector<relay_env> e = env();
    e.push_back({"ORVA_JOURNAL", ""});
    relay_process relay(RELAY, e);
    relay.send("uci");
    relay.close_input();
    relay.drain(WAIT);
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    struct stat info;
    EXPECT_NE(stat((dir + "/journal.txt").c_str(), &info), 0);
}

// With process id 4321, for example, j_%p_%p.txt becomes j_4321_%p.txt.
TEST_F(RelayDialogue, OnlyTheFirstPercentPBecomesTheProcessId)
{
    std::vector<relay_env> e = env();
    e.push_back({"ORVA_JOURNAL", dir + "/j_%p_%p.txt"});
    relay_process relay(RELAY, e);
    relay.send("uci");
    relay.close_input();
    relay.drain(WAIT);
    // Copied before wait_exit, so the file name does not depend on what is left in the relay
    // object after the process has ended.
    int pid = relay.pid;
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    std::string text = read_file(dir + "/j_" + std::to_string(pid) + "_%p.txt");
    EXPECT_NE(text.find("< uci"), std::string::npos);
}

TEST_F(RelayDialogue, DefaultsLieBesideTheExecutable)
{
    // A copy of the relay in a folder of its own: no images, journaux created there.
    std::string copy = dir + "/machine-relay";
    write_file(copy, read_file(RELAY));
    // The copy is written as plain data, so it needs the execute permission before it can be
    // started.
    chmod(copy.c_str(), 0755);
    std::vector<relay_env> e = {
        {"ORVA_ROM", "", true}, {"ORVA_MODULE", "", true}, {"ORVA_JOURNAL", "", true}};
    relay_process relay(copy, e);
    relay.send("isready");
    relay.close_input();
    std::vector<std::string> out = relay.drain(WAIT);
    int pid = relay.pid;
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "info string ROM illisible : " + dir + "/quillonrx.bin");
    // The test never creates journaux, so finding the file there shows that the relay made the
    // folder and put its process id in the name.
    std::string journal = read_file(dir + "/journaux/journal_" + std::to_string(pid) + ".txt");
    EXPECT_NE(journal.find("< isready"), std::string::npos);
}

} // namespace
