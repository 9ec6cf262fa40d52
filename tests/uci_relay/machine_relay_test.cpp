// End-to-end tests of the deliverable machine-relay with the real ROM and book
// beside it: the set-up paths across a game, FEN and move-list set-ups, the
// search commands (infinite, ponder, movetime), the speed factor, short clocks,
// stops at low speed factors, and a game of the engine against itself.
#include "relay_process.h"
#include "test_boards.h"
#include "relay_rules/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <time.h>

namespace {

const char* const RELAY = MACHINE_RELAY_EXE;
const double WAIT = 60.0;

// Reads the monotonic clock.
double seconds_now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Builds the position after the moves (UCI texts separated by blanks).
relay_board board_after(const std::string& moves)
{
    relay_board board;
    set_start_position(&board);
    EXPECT_EQ(play_moves(&board, moves), "");
    return board;
}

// Waits for the bestmove line and returns its move ("" on a time-out).
std::string read_bestmove(relay_process& relay, std::string* ponder = nullptr)
{
    std::vector<std::string> seen;
    if (!relay.wait_for("bestmove ", WAIT, &seen))
        return "";
    std::istringstream in(seen.back());
    std::string word, move, ponder_word, ponder_move;
    in >> word >> move >> ponder_word >> ponder_move;
    if (ponder)
        *ponder = ponder_word == "ponder" ? ponder_move : "";
    return move;
}

TEST(MachineRelay, BootsReady)
{
    relay_process relay(RELAY, {});
    relay.send("isready");
    EXPECT_TRUE(relay.wait_for("readyok", WAIT));
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    std::vector<std::string> journal = relay.journal();
    EXPECT_EQ(count_prefix(journal, "demarrage : ROM Quillon v"), 1);
    EXPECT_EQ(count_prefix(journal, "demarrage : etat inattendu"), 0);
    bool ready = false;
    for (const std::string& l : journal)
        ready |= l.find("niveau 9 (analyse), prete") != std::string::npos;
    EXPECT_TRUE(ready);
}

TEST(MachineRelay, GameMoveByMoveContinuesOnTheMachine)
{
    relay_process relay(RELAY, {});
    std::string moves;
    relay.send("position startpos");
    relay.send("go movetime 300");
    for (int ply = 0; ply < 6; ply++) {
        std::string answer = read_bestmove(relay);
        ASSERT_FALSE(answer.empty());
        relay_board board = board_after(moves);
        relay_move move;
        ASSERT_EQ(find_move(&board, answer.c_str(), &move), 1) << answer;
        moves += (moves.empty() ? "" : " ") + answer;
        board = board_after(moves);
        relay_move replies[MOVE_LIST_CAPACITY];
        int n = legal_moves(&board, replies);
        ASSERT_GT(n, 0);
        move_text reply;
        move_to_text(&replies[n / 2], reply);
        moves += std::string(" ") + reply;
        relay.send("position startpos moves " + moves);
        relay.send("go movetime 300");
    }
    ASSERT_FALSE(read_bestmove(relay).empty());
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    std::vector<std::string> journal = relay.journal();
    EXPECT_EQ(count_prefix(journal, "partie remise en place"), 0);
    EXPECT_EQ(count_prefix(journal, "COUP DE SECOURS"), 0);
    EXPECT_GT(count_prefix(journal, "> info depth"), 0);
}

TEST(MachineRelay, FenIsSetUpWithPosAndItsReports)
{
    relay_process relay(RELAY, {});
    relay.send("position fen r3k2r/8/8/3pP3/8/8/8/4K2R w KQkq d6 0 1");
    relay.send("go movetime 300");
    std::vector<std::string> seen;
    ASSERT_TRUE(relay.wait_for("bestmove", WAIT, &seen));
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    auto has = [&](const std::string& l) {
        return std::find(seen.begin(), seen.end(), l) != seen.end();
    };
    EXPECT_TRUE(has("info string roques : la machine deduit ses droits de roque de la place des "
                    "rois et des tours (d), la FEN dit f"));
    EXPECT_TRUE(has("info string la machine ne connait pas la prise en passant de la FEN"));
    std::vector<std::string> journal = relay.journal();
    EXPECT_EQ(count_prefix(journal, "partie remise en place (0 coups, depuis une FEN)"), 1);
    EXPECT_EQ(count_prefix(journal, "mise en place : droits de roque de la machine d, de la FEN f"),
              1);
    EXPECT_EQ(count_prefix(journal, "COUP DE SECOURS"), 0);
}

// Builds the position of a FEN after the moves (UCI texts separated by blanks).
relay_board board_after_fen(const std::string& fen, const std::string& moves)
{
    relay_board board;
    EXPECT_EQ(load_fen(fen.c_str(), &board), 1) << fen;
    EXPECT_EQ(play_moves(&board, moves), "");
    return board;
}

struct fen_game_case {
    const char* fen;
    const char* first; // the capture en passant the game opens with
};

// The machine never gets the FEN's en-passant square: it takes the capture
// made right after the set-up all the same, and the game goes on by moves.
const fen_game_case fen_game_cases[] = {
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6"},
    {"rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 0 3", "e4f3"},
};

TEST(MachineRelay, FenGameOpeningEnPassantGoesOnWithoutSettingUpAgain)
{
    for (const fen_game_case& test : fen_game_cases) {
        SCOPED_TRACE(test.fen);
        relay_process relay(RELAY, {});
        const std::string fen = test.fen;
        std::string moves = test.first;
        relay.send("position fen " + fen + " moves " + moves);
        relay.send("go movetime 500");
        for (int go = 0; go < 6; go++) {
            std::string answer = read_bestmove(relay);
            ASSERT_FALSE(answer.empty()) << "go " << go;
            relay_board board = board_after_fen(fen, moves);
            relay_move move;
            ASSERT_EQ(find_move(&board, answer.c_str(), &move), 1) << "go " << go << ": " << answer;
            moves += " " + answer;
            board = board_after_fen(fen, moves);
            relay_move replies[MOVE_LIST_CAPACITY];
            ASSERT_GT(legal_moves(&board, replies), 0);
            move_text reply;
            move_to_text(&replies[0], reply);
            moves += std::string(" ") + reply;
            if (go < 5) {
                relay.send("position fen " + fen + " moves " + moves);
                relay.send("go movetime 300");
            }
        }
        relay.close_input();
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        std::vector<std::string> journal = relay.journal();
        EXPECT_EQ(count_prefix(journal, "partie remise en place (1 coups, depuis une FEN)"), 1);
        EXPECT_EQ(count_prefix(journal, "partie remise en place"), 1);
        EXPECT_EQ(count_prefix(journal, "coup " + std::string(test.first) + " non pris"), 0);
        EXPECT_EQ(count_prefix(journal, "COUP DE SECOURS"), 0);
    }
}

TEST(MachineRelay, LongMoveListIsReplayedAndNewGameSetsUpAgain)
{
    const std::string moves = "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 "
                              "a4b3 d7d6 c2c3 e8g8 h2h3 c6a5 b3c2 c7c5";
    relay_process relay(RELAY, {});
    relay.send("position startpos moves " + moves);
    relay.send("go movetime 300");
    std::string answer = read_bestmove(relay);
    ASSERT_FALSE(answer.empty());
    relay.send("ucinewgame");
    relay.send("position startpos moves e2e4");
    relay.send("go movetime 300");
    ASSERT_FALSE(read_bestmove(relay).empty());
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    std::vector<std::string> journal = relay.journal();
    EXPECT_EQ(count_prefix(journal, "partie remise en place (20 coups)"), 1);
    EXPECT_EQ(count_prefix(journal, "partie remise en place (1 coups)"), 1);
    EXPECT_EQ(count_prefix(journal, "COUP DE SECOURS"), 0);
}

TEST(MachineRelay, GoInfiniteWaitsForStop)
{
    relay_process relay(RELAY, {});
    relay.send("isready");
    ASSERT_TRUE(relay.wait_for("readyok", WAIT));
    relay.send("position startpos moves e2e4");
    relay.send("go infinite");
    EXPECT_FALSE(relay.wait_for("bestmove", 1.0));
    // The stop is acted on at once: well before any budget of the relay's own.
    double sent = seconds_now();
    relay.send("stop");
    EXPECT_FALSE(read_bestmove(relay).empty());
    EXPECT_LT(seconds_now() - sent, PROMPT_ANSWER_SECONDS);
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
}

TEST(MachineRelay, QuitDuringASearchEndsAtOnce)
{
    relay_process relay(RELAY, {});
    relay.send("position startpos moves a2a3 h7h6 h2h3");
    relay.send("go infinite");
    ASSERT_TRUE(relay.wait_for("info depth", WAIT));
    relay.send("quit");
    EXPECT_EQ(relay.wait_exit(PROMPT_ANSWER_SECONDS), 0);
    // The search may journal the info lines it was writing while the reader ended the
    // process (a shallow search writes several within a millisecond), but nothing else.
    std::vector<std::string> journal = relay.journal();
    auto quit = std::find(journal.begin(), journal.end(), "< quit");
    ASSERT_NE(quit, journal.end());
    for (auto line = quit + 1; line != journal.end(); ++line)
        EXPECT_EQ(line->rfind("> info", 0), 0u) << *line;
    EXPECT_EQ(count_prefix(journal, "> bestmove"), 0);
}

TEST(MachineRelay, GoPonderWithPonderhitAndStop)
{
    relay_process relay(RELAY, {});
    relay.send("setoption name Ponder value true");
    relay.send("position startpos moves e2e4");
    relay.send("go movetime 500");
    std::string ponder;
    std::string answer = read_bestmove(relay, &ponder);
    ASSERT_FALSE(answer.empty());
    std::string moves = "e2e4 " + answer;
    if (ponder.empty()) {
        relay_board board = board_after(moves);
        relay_move replies[MOVE_LIST_CAPACITY];
        ASSERT_GT(legal_moves(&board, replies), 0);
        move_text text;
        move_to_text(&replies[0], text);
        ponder = text;
    }
    moves += " " + ponder;
    relay.send("position startpos moves " + moves);
    relay.send("go ponder wtime 2000 btime 2000");
    EXPECT_FALSE(relay.wait_for("bestmove", 0.5));
    relay.send("ponderhit");
    std::string second = read_bestmove(relay, &ponder);
    ASSERT_FALSE(second.empty());
    relay_board board = board_after(moves);
    relay_move move;
    EXPECT_EQ(find_move(&board, second.c_str(), &move), 1) << second;
    // A go ponder ended by stop answers at once with the first legal move.
    moves += " " + second + " " + (ponder.empty() ? "a7a6" : ponder);
    relay.send("position startpos moves " + moves);
    relay.send("go ponder wtime 2000 btime 2000");
    relay.send("stop");
    EXPECT_FALSE(read_bestmove(relay).empty());
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    std::vector<std::string> journal = relay.journal();
    EXPECT_EQ(count_prefix(journal, "COUP DE SECOURS"), 0);
    // With Ponder on, the machine ran between the commands.
    EXPECT_GT(count_prefix(journal, "permanent brain : "), 0);
}

TEST(MachineRelay, MovetimeIsKept)
{
    relay_process relay(RELAY, {});
    relay.send("isready");
    ASSERT_TRUE(relay.wait_for("readyok", WAIT));
    // Not before the budget (the movetime less 30 ms, counted from the go's
    // reception, which load can only delay) less the time the answer takes after
    // ENT, which the relay presses that much early (well under a millisecond at
    // full speed; 50 ms allowed), and within ten times the movetime: for 300 ms
    // that is below the 5 s of a go without time.
    for (int movetime : {300, 1000}) {
        SCOPED_TRACE(movetime);
        // Out of the book, so that the machine thinks.
        relay.send("position startpos moves a2a3 h7h6 h2h3 a7a6");
        double sent = seconds_now();
        relay.send("go movetime " + std::to_string(movetime));
        ASSERT_FALSE(read_bestmove(relay).empty());
        double took = seconds_now() - sent;
        EXPECT_GE(took, movetime / 1000.0 - 0.03 - 0.05);
        EXPECT_LT(took, movetime / 100.0);
    }
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    EXPECT_EQ(count_prefix(relay.journal(), "  reflexion : "), 2);
}

TEST(MachineRelay, VitesseOneKeepsMachineTimeToRealTime)
{
    relay_process relay(RELAY, {});
    relay.send("setoption name Vitesse value x1");
    relay.send("position startpos moves a2a3 h7h6 h2h3");
    relay.send("go movetime 3000");
    ASSERT_FALSE(read_bestmove(relay).empty());
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
    double machine_s = 0, real_s = 0;
    bool found = false;
    for (const std::string& l : relay.journal())
        if (sscanf(l.c_str(), "  reflexion : %lf s de machine en %lf s reelles", &machine_s,
                   &real_s) == 2)
            found = true;
    ASSERT_TRUE(found);
    ASSERT_GT(real_s, 2.0);
    // The regulation never lets the machine run ahead of real time, however
    // busy the host: only the ENT press that ends the search (120 ms of machine
    // time) and one slice run unregulated. A busy host can only hold the machine
    // back, and even then not to a tenth of real time (the host runs it some
    // hundred times faster). relay_timing_bench prints how close it stays.
    EXPECT_LE(machine_s, 1.03 * real_s + 0.14);
    EXPECT_GT(machine_s, real_s / 10);
}

// Picks black's reply in a game the test plays against the relay: the middle one of
// the legal moves; "" when there is none.
std::string middle_reply(const std::string& moves)
{
    relay_board board = board_after(moves);
    relay_move replies[MOVE_LIST_CAPACITY];
    int n = legal_moves(&board, replies);
    if (n == 0)
        return "";
    move_text reply;
    move_to_text(&replies[n / 2], reply);
    return reply;
}

TEST(MachineRelay, ShortOwnClockAnswersEveryGoOfAGame)
{
    // The relay plays white with W ms on its clock at every move (none at all for
    // W = 0), out of the book from the first go; the game goes on move by move on
    // the same machine, at full speed and at x1, where the regulation holds every
    // slice to real time as well.
    const char* const speeds[] = {"maximum", "x1"};
    const int own_times[] = {0, 10, 20, 40, 80};
    for (const char* speed : speeds)
        for (int w : own_times) {
            SCOPED_TRACE(std::string(speed) + " wtime " + std::to_string(w));
            relay_process relay(RELAY, {{"ORVA_VITESSE", speed}});
            std::string moves = "a2a3 h7h6 h2h3 a7a6";
            int answered = 0;
            for (int move_number = 0; move_number < 8; move_number++) {
                relay.send("position startpos moves " + moves);
                double sent = seconds_now();
                relay.send("go wtime " + std::to_string(w) + " btime 60000");
                std::string answer = read_bestmove(relay);
                ASSERT_FALSE(answer.empty()) << "move " << move_number;
                // Far above the few milliseconds such a go takes; a budget of seconds trips it.
                EXPECT_LT(seconds_now() - sent, 1.0) << "move " << move_number;
                relay_board board = board_after(moves);
                relay_move move;
                ASSERT_EQ(find_move(&board, answer.c_str(), &move), 1) << answer;
                answered++;
                moves += " " + answer;
                std::string reply = middle_reply(moves);
                if (reply.empty())
                    break;
                moves += " " + reply;
            }
            relay.close_input();
            EXPECT_EQ(relay.wait_exit(WAIT), 0);
            std::vector<std::string> journal = relay.journal();
            EXPECT_EQ(count_prefix(journal, "> bestmove"), answered);
            // The machine's own moves: no emergency move, and only the first go sets the game up.
            EXPECT_EQ(count_prefix(journal, "COUP DE SECOURS"), 0);
            EXPECT_EQ(count_prefix(journal, "partie remise en place"), 1);
            EXPECT_EQ(count_prefix(journal, "la machine ne montre pas de coup"), 0);
        }
}

struct slow_stop_case {
    const char* vitesse;
    const char* go;
    double delay; // seconds from the go to the stop
};

TEST(MachineRelay, StopAtLowSpeedIsAnsweredAtOnce)
{
    // At x0.01 one 20 ms slice of machine time is 2 s of real time: a stop in the
    // set-up, the first slice or later must not wait for the regulation.
    const slow_stop_case cases[] = {
        {"x1", "go infinite", 0.0},
        {"x1", "go infinite", 0.3},
        {"x0.01", "go infinite", 0.0},
        {"x0.01", "go infinite", 0.3},
        {"x0.01", "go infinite", 2.5},
        {"x0.01", "go movetime 20000", 0.3},
        {"x0.01", "go wtime 600000 btime 600000", 0.3},
    };
    for (const slow_stop_case& c : cases) {
        SCOPED_TRACE(std::string(c.vitesse) + " " + c.go + " stop after " +
                     std::to_string(c.delay));
        relay_process relay(RELAY, {});
        relay.send(std::string("setoption name Vitesse value ") + c.vitesse);
        relay.send("isready");
        ASSERT_TRUE(relay.wait_for("readyok", WAIT));
        relay.send("position startpos moves a2a3 h7h6 h2h3 a7a6");
        relay.send(c.go);
        if (c.delay > 0) {
            EXPECT_FALSE(relay.wait_for("bestmove", c.delay));
        }
        double sent = seconds_now();
        relay.send("stop");
        EXPECT_FALSE(read_bestmove(relay).empty());
        EXPECT_LT(seconds_now() - sent, 1.0);
        relay.close_input();
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        EXPECT_EQ(count_prefix(relay.journal(), "COUP DE SECOURS"), 0);
    }
}

TEST(MachineRelay, StopOfAGoPonderAtLowSpeedIsAnsweredAtOnce)
{
    // The machine thinks on the opponent's time in 2 s sleeps of regulation at x0.01.
    relay_process relay(RELAY, {});
    relay.send("setoption name Vitesse value x0.01");
    relay.send("setoption name Ponder value true");
    std::string moves = "a2a3 h7h6 h2h3 a7a6";
    relay.send("position startpos moves " + moves);
    relay.send("go movetime 300");
    std::string ponder;
    std::string answer = read_bestmove(relay, &ponder);
    ASSERT_FALSE(answer.empty());
    moves += " " + answer;
    moves += " " + (ponder.empty() ? middle_reply(moves) : ponder);
    relay.send("position startpos moves " + moves);
    relay.send("go ponder wtime 60000 btime 60000");
    EXPECT_FALSE(relay.wait_for("bestmove", 0.3));
    double sent = seconds_now();
    relay.send("stop");
    EXPECT_FALSE(read_bestmove(relay).empty());
    EXPECT_LT(seconds_now() - sent, 1.0);
    relay.close_input();
    EXPECT_EQ(relay.wait_exit(WAIT), 0);
}

TEST(MachineRelay, PlaysAGameAgainstItself)
{
    relay_process white(RELAY, {});
    relay_process black(RELAY, {});
    white.send("ucinewgame");
    black.send("ucinewgame");
    std::string moves;
    relay_board board;
    set_start_position(&board);
    const int PLY_LIMIT = 60;
    int ply = 0;
    for (; ply < PLY_LIMIT; ply++) {
        relay_move list[MOVE_LIST_CAPACITY];
        if (legal_moves(&board, list) == 0)
            break;
        relay_process& side = board.side == 1 ? white : black;
        side.send(moves.empty() ? "position startpos" : "position startpos moves " + moves);
        side.send("go wtime 4000 btime 4000 winc 50 binc 50");
        std::string answer = read_bestmove(side);
        relay_move move;
        ASSERT_EQ(find_move(&board, answer.c_str(), &move), 1) << "ply " << ply << ": " << answer;
        make_move(&board, &move);
        moves += (moves.empty() ? "" : " ") + answer;
    }
    white.close_input();
    black.close_input();
    EXPECT_EQ(white.wait_exit(WAIT), 0);
    EXPECT_EQ(black.wait_exit(WAIT), 0);
    EXPECT_EQ(count_prefix(white.journal(), "COUP DE SECOURS"), 0);
    EXPECT_EQ(count_prefix(black.journal(), "COUP DE SECOURS"), 0);
    // White starts a fresh machine, black continues its booted one: neither sets up again.
    EXPECT_EQ(count_prefix(white.journal(), "partie remise en place"), 0);
    EXPECT_EQ(count_prefix(black.journal(), "partie remise en place"), 0);
}

} // namespace
