// Table tests of the command side: the time budget, the speed factor, the
// splitting of lines, "position" with its FEN key and move list, and "setoption".
#include "command_loop.h"
#include "fake_machine.h"
#include "go_command.h"
#include "relay_state.h"
#include "startup.h"
#include "relay_rules/rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Calls the command side directly, without a relay process, and checks the returned values or the
// globals left behind. Time budget and speed factor are plain functions of their text. The
// CommandParsing fixture resets the shared state, then its run() splits a line and hands the
// tokens to a handler. Position handling has two stages: handle_position stores the fields and
// moves as text, even moves that make no sense, and build_received_position later turns them into
// a board or refuses. A test of the second stage must therefore run the first before it.
struct budget_case {
    const char* arguments;
    int side; // 1 white, 0 black
    // In seconds, while the arguments are in milliseconds: "movetime 1000" gives 0.97, which is 1
    // s less a margin of 0.03 s.
    double budget;
};

TEST(TimeBudget, FollowsTheGoArguments)
{
    // The clock rows agree with time / moves to go (30 if absent) + 0.8 of the increment - 0.03 s:
    // 60 / 10 + 1.6 - 0.03 = 7.57. A large increment is capped at 0.4 of the clock before the
    // margin, 4 - 0.03 = 3.97. Small results rise to 0.02 s, but not above 0.4 of the clock, so 10
    // ms gives 0.004. Without a usable time for the side to move the budget is 5 s. A movetime
    // wins over infinite, infinite wins over a clock, the last duplicate counts, and huge numbers
    // saturate at 2147483647 ms.
    const budget_case cases[] = {
        {"", 1, 5.0},
        {"infinite", 1, 86400.0},
        {"depth 10", 1, 5.0},
        {"nodes", 1, 5.0},
        {"wtime 300000 btime 300000", 1, 9.97},
        {"wtime 300000 btime 300000", 0, 9.97},
        {"wtime 60000 winc 2000 movestogo 10", 1, 7.57},
        {"wtime 60000 winc 2000 movestogo 10", 0, 5.0},
        {"btime 60000 binc 2000 movestogo 10", 0, 7.57},
        {"movetime 1000", 1, 0.97},
        {"movetime 0", 1, 0.02},
        {"movetime -5", 1, 5.0},
        {"wtime 1000", 1, 0.02},
        {"wtime -1", 1, 5.0},
        {"wtime -5", 1, 0.0},
        {"wtime 0", 1, 0.0},
        {"wtime 10", 1, 0.004},
        {"btime 40 wtime 60000", 0, 0.016},
        {"wtime 50", 1, 0.02},
        {"wtime 100", 1, 0.02},
        {"wtime 30 winc 1000", 1, 0.012},
        {"wtime 10x", 1, 5.0},
        {"wtime +3000", 1, 0.07},
        {"movetime 1000 infinite", 1, 0.97},
        {"infinite wtime 1000", 1, 86400.0},
        {"wtime 1000 infinite", 1, 86400.0},
        {"wtime 100000 wtime 3000", 1, 0.07},
        {"wtime 10000 winc 100000", 1, 3.97},
        {"wtime 99999999999999999999", 1, 2147483.647 / 30 - 0.03},
        {"movetime 99999999999999999999", 1, 2147483.647 - 0.03},
        {"movetime -99999999999999999999", 1, 5.0},
        {"wtime 30000 movestogo -1", 1, 0.02},
        {"wtime", 1, 5.0},
        {"movetime +", 1, 5.0},
    };
    for (const budget_case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // A writable copy with its terminator, because split_tokens takes a non-const line and the
        // table holds literals.
        std::vector<char> line(c.arguments, c.arguments + strlen(c.arguments) + 1);
        char* tokens[64];
        int n = split_tokens(line.data(), tokens, 64);
        EXPECT_NEAR(compute_time_budget(tokens, n, c.side), c.budget, 1e-9);
    }
}

TEST(TimeBudget, ShortOwnClockCapsTheMoveAtFortyPercent)
{
    // Every own time W from 0 to 100 ms, with and without increments and moves to go:
    // the floor never lifts a move above 0.4 W.
    const char* const tails[] = {
        "", " winc 1000", " winc 100000", " movestogo 1", " movestogo -1", " winc 50 movestogo 2"};
    // Steps through each millisecond around the point where the 0.02 s floor meets the cap: 0.4 of
    // 50 ms is exactly 20 ms, so below 50 the cap must win.
    for (int w = 0; w <= 100; w++) {
        for (const char* tail : tails) {
            for (int side = 0; side <= 1; side++) {
                // The other side always has 60 s. Reading the wrong clock would give about 1.97 s
                // without an increment, far above the 0.04 s allowed at most here.
                std::string text = std::string(side ? "wtime " : "btime ") + std::to_string(w) +
                                   (side ? " btime 60000" : " wtime 60000") + tail;
                if (side == 0) {
                    // The increments above name white's: give black the same one.
                    size_t at = text.find("winc");
                    if (at != std::string::npos)
                        text[at] = 'b';
                }
                SCOPED_TRACE(text);
                std::vector<char> line(text.begin(), text.end());
                line.push_back(0);
                char* tokens[64];
                int n = split_tokens(line.data(), tokens, 64);
                double budget = compute_time_budget(tokens, n, side);
                // At w = 0 this and the next check leave only zero, apart from the tolerance for
                // rounding.
                EXPECT_LE(budget, 0.4 * w / 1000 + 1e-12);
                EXPECT_GE(budget, 0.0);
            }
        }
    }
}

TEST(TimeBudget, OnlyTheFirst64ArgumentsCount)
{
    // 64 arguments of padding then "infinite": the budget ignores it.
    const char* arguments[70];
    for (int i = 0; i < 70; i++)
        arguments[i] = "x";
    arguments[64] = "infinite";
    // The count passed in is the limit: index 64 lies just past it, so the default of 5 s applies.
    EXPECT_EQ(compute_time_budget(arguments, 64, 1), 5.0);
    // Index 63 is the last one counted, so the same word now takes effect.
    arguments[63] = "infinite";
    EXPECT_EQ(compute_time_budget(arguments, 64, 1), 86400.0);
}

struct vitesse_case {
    const char* text;
    double factor;
};

// Zero stands for maximum speed and is also the result for absent, negative or unreadable text.
// One leading x of either case is skipped, but not two. Positive factors under 0.01 are raised to
// 0.01, and text after the number is ignored, so "7fast" gives 7.
TEST(ParseVitesse, ReadsMaximumAndMultiples)
{
    const vitesse_case cases[] = {
        {nullptr, 0},      {"", 0},          {"max", 0},     {"maximum", 0},  {"Maximum", 0},
        {"Max", 0},        {"MAX", 0},       {"MAXIMUM", 0}, {"x3.66", 3.66}, {"X10", 10},
        {"2", 2},          {"x", 0},         {"xx2", 0},     {"-3", 0},       {"x0", 0},
        {"x1", 1},         {"x100", 100},    {"x2.5e1", 25}, {"x0.5", 0.5},   {"nan", 0},
        {"x1e-300", 0.01}, {"x0.001", 0.01}, {"7fast", 7},
    };
    for (const vitesse_case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        EXPECT_DOUBLE_EQ(parse_vitesse(c.text), c.factor);
    }
}

TEST(SplitTokens, KeepsAtMostTheLimit)
{
    std::string text;
    // Sends 1,400 words, more than are kept, with mixed blanks before each. The first 1,299 stay
    // in order and the surplus is dropped without an error.
    for (int i = 0; i < 1400; i++)
        text += " \t w" + std::to_string(i);
    std::vector<char> line(text.begin(), text.end());
    line.push_back(0);
    static char* tokens[MAX_COMMAND_TOKENS];
    EXPECT_EQ(split_tokens(line.data(), tokens, MAX_COMMAND_TOKENS), 1299);
    EXPECT_STREQ(tokens[0], "w0");
    EXPECT_STREQ(tokens[1298], "w1298");
    // Blanks alone make no token, not even an empty one.
    char empty[] = " \t  ";
    EXPECT_EQ(split_tokens(empty, tokens, MAX_COMMAND_TOKENS), 0);
}

// Fixture for the handlers, which work on globals. Without the reset a test would see the moves
// and options of the one before it.
struct CommandParsing : ::testing::Test {
    void SetUp() override
    {
        relay_state_reset();
        fake_machine_reset();
        journal_path[0] = 0;
    }
    // Splits and hands one line to the handler.
    void run(void (*handler)(char**, int), const std::string& text)
    {
        line.assign(text.begin(), text.end());
        line.push_back(0);
        // Static, and the text is a member, so the tokens and the characters they point to are
        // still there when run() returns. The next run() overwrites both.
        static char* tokens[MAX_COMMAND_TOKENS];
        int n = split_tokens(line.data(), tokens, MAX_COMMAND_TOKENS);
        handler(tokens, n);
    }
    std::vector<char> line;
};

// One row: the line, then the number of FEN fields, the key made from them, and the count and last
// entry of the move list.
struct position_case {
    const char* line;
    int fen_fields;
    const char* key;
    int moves;
    const char* last_move;
};

TEST_F(CommandParsing, PositionKeepsFieldsKeyAndMoves)
{
    // The full FEN of the start position is treated like "startpos" and leaves no fields, but with
    // Black to move it is kept. The key holds at most the first four fields, each followed by a
    // space, so the move counters do not enter it. Fields after the sixth are dropped, and a move
    // is cut to five characters: "e7e8qxyz" becomes "e7e8q".
    const position_case cases[] = {
        {"position startpos moves e2e4 e7e5", 0, "", 2, "e7e5"},
        {"position xyz moves e2e4 e7e5", 0, "", 2, "e7e5"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5", 0,
         "", 2, "e7e5"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", 4,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - ", 0, ""},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", 6, "4k3/8/8/8/8/8/8/4K3 w - - ", 0, ""},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 x y z", 6, "4k3/8/8/8/8/8/8/4K3 w - - ", 0,
         ""},
        {"position fen 4k3/8/8/8/8/8/8/4K3", 1, "4k3/8/8/8/8/8/8/4K3 ", 0, ""},
        {"position fen", 0, "", 0, ""},
        {"position fen moves e2e4", 0, "", 1, "e2e4"},
        {"position startpos moves", 0, "", 0, ""},
        {"position moves e2e4", 0, "", 1, "e2e4"},
        {"position startpos moves e7e8qxyz", 0, "", 1, "e7e8q"},
        {"position", 0, "", 0, ""},
    };
    for (const position_case& c : cases) {
        SCOPED_TRACE(c.line);
        // Leftovers of an earlier command, set so that a handler that fails to clear one of them
        // is caught even where the row expects zero or an empty key.
        received_move_count = 7;
        fen_field_count = 3;
        strcpy(received_fen_key, "old ");
        run(handle_position, c.line);
        EXPECT_EQ(fen_field_count, c.fen_fields);
        EXPECT_STREQ(received_fen_key, c.key);
        EXPECT_EQ(received_move_count, c.moves);
        if (c.moves > 0) {
            EXPECT_STREQ(received_moves[c.moves - 1], c.last_move);
        }
    }
}

TEST_F(CommandParsing, EquivalentStartPositionsBuildTheSameBoard)
{
    const char* lines[] = {
        "position startpos moves e2e4 e7e5",
        "position xyz moves e2e4 e7e5",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5",
    };
    // The expected board comes from the rules code itself, by finding and making the same two
    // moves.
    relay_board reference;
    set_start_position(&reference);
    relay_move move;
    ASSERT_TRUE(find_move(&reference, "e2e4", &move));
    make_move(&reference, &move);
    ASSERT_TRUE(find_move(&reference, "e7e5", &move));
    make_move(&reference, &move);
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        run(handle_position, text);
        ASSERT_EQ(build_received_position(), 1);
        // Compares all bytes of the struct, so the boards must agree in their whole state and not
        // just in the placement of the pieces.
        EXPECT_EQ(memcmp(&received_board, &reference, sizeof reference), 0);
    }
}

TEST_F(CommandParsing, BuildRefusesUnknownMovesAndFens)
{
    // In order: an impossible pawn move, a second move that no longer fits the board, a promotion
    // letter in upper case, a board without kings, and a placement with nine ranks.
    const char* lines[] = {
        "position startpos moves e2e5",
        "position startpos moves e2e4 e2e4",
        "position fen k7/4P3/4K3/8/8/8/8/8 w - - 0 1 moves e7e8Q",
        "position fen 8/8/8/8/8/8/8/8 w - -",
        "position fen 4k3/8/8/8/8/8/8/4K3/P7 w - -",
    };
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        run(handle_position, text);
        EXPECT_EQ(build_received_position(), 0);
    }
    // The same position with a lower-case q is accepted, which shows that the letter alone caused
    // the refusal above.
    run(handle_position, "position fen k7/4P3/4K3/8/8/8/8/8 w - - 0 1 moves e7e8q");
    EXPECT_EQ(build_received_position(), 1);
}

TEST_F(CommandParsing, MoveListKeepsItsFirst1199Moves)
{
    std::string text = "position startpos moves";
    // The line has 1,303 words, of which the splitter keeps 1,299. After the three leading words
    // 1,296 moves reach the handler, so the limit of 1,199 is the handler's own.
    for (int i = 0; i < 1300; i++)
        text += " m" + std::to_string(i);
    run(handle_position, text);
    EXPECT_EQ(received_move_count, 1199);
    EXPECT_STREQ(received_moves[1198], "m1198");
    // The entry after the last move must stay empty.
    EXPECT_STREQ(received_moves[1199], "");
}

TEST_F(CommandParsing, FenKeyOfLongFieldsStopsAt399Characters)
{
    // Each field of 150 characters is first cut to 99. Three of them with their spaces take 300
    // characters in the key, and the fourth gets 98 and its space, 399 in all. The fifth is
    // counted but stays out of the key.
    std::string field(150, 'p');
    run(handle_position,
        "position fen " + field + " " + field + " " + field + " " + field + " " + field);
    EXPECT_EQ(fen_field_count, 5);
    EXPECT_EQ(strlen(fen_fields[0]), 99u);
    std::string p99(99, 'p');
    EXPECT_EQ(std::string(received_fen_key),
              p99 + " " + p99 + " " + p99 + " " + std::string(98, 'p') + " ");
}

// One row: the line and both options after it. Each row starts from speed 9 and Ponder off, so a 9
// means that the speed was left alone.
struct option_case {
    const char* line;
    double vitesse;
    int ponder;
};

TEST_F(CommandParsing, SetoptionChangesVitesseAndPonder)
{
    // Names and "true" must match in case, and the word after setoption is not checked. The last
    // value wins, as "x4 value x5" gives 5. A missing value changes nothing, whereas the unusable
    // "x0" sets maximum speed.
    const option_case cases[] = {
        {"setoption name Vitesse value x3.66", 3.66, 0},
        {"setoption name Vitesse value maximum", 0, 0},
        {"setoption name Vitesse value x0", 0, 0},
        {"setoption name Vitesse value", 9, 0},
        {"setoption foo Vitesse value x2", 2, 0},
        {"setoption name Vitesse", 9, 0},
        {"setoption name Vitesse value x4 value x5", 5, 0},
        {"setoption name Ponder value true", 9, 1},
        {"setoption name Ponder value True", 9, 0},
        {"setoption name Ponder value false value true", 9, 1},
        {"setoption name ponder value true", 9, 0},
        {"setoption name Hash value 64", 9, 0},
        {"setoption value", 9, 0},
        {"setoption", 9, 0},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.line);
        // No row expects 9 as a new speed, so an untouched option can be told from one that was
        // set.
        machine_context.vitesse = 9;
        ponder_option = 0;
        run(handle_setoption, c.line);
        EXPECT_DOUBLE_EQ(machine_context.vitesse, c.vitesse);
        EXPECT_EQ(ponder_option, c.ponder);
    }
}

} // namespace
