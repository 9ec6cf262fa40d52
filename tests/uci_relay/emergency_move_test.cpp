// The emergency move's choices on known positions: captures and mates allowed
// by a candidate, the king's distance from the centre, and ties.
#include "emergency_move.h"
#include "test_boards.h"
#include "relay_rules/rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// Builds a position from a FEN text (fields split at blanks) and the moves.
relay_board position(const char* fen, const char* moves)
{
    relay_board board;
    if (fen == nullptr) {
        set_start_position(&board);
    } else {
        EXPECT_EQ(load_fen(fen, &board), 1) << fen;
    }
    EXPECT_EQ(play_moves(&board, moves), "");
    return board;
}

// Returns the text of the move the emergency rule picks.
std::string choice(const relay_board& board)
{
    relay_move moves[MOVE_LIST_CAPACITY];
    int n = legal_moves(&board, moves);
    EXPECT_GT(n, 0);
    move_text text;
    move_to_text(&moves[choose_emergency_move(&board, moves, n)], text);
    return text;
}

struct emergency_case {
    const char* fen; // null: the start position
    const char* moves;
    const char* chosen;
};

TEST(EmergencyMove, ChoosesAsTheScoringRuleSays)
{
    const emergency_case cases[] = {
        // Every candidate -30: the first legal move.
        {nullptr, "", "b1c3"},
        // a7a6 lets the f1 bishop take; a7a5 is the first safe move.
        {nullptr, "e2e4", "a7a5"},
        // g2g4 allows Qh4 mate; Ke1-f2 brings the king nearer the centre.
        {nullptr, "f2f3 e7e5", "e1f2"},
        // A single legal move, whatever it allows.
        {"7k/8/8/8/8/8/r7/7K w - - 0 1", "", "h1g1"},
        // The mating a1a8 scores only its king term (-30); the king's step up wins.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "g1g2"},
        // The en-passant reply d4xe3 is no capture: e2e4 keeps 0, e2e3 gets -1000.
        {"4k3/8/8/4K3/3p4/8/4P3/8 w - - 0 1", "", "e2e4"},
    };
    for (const emergency_case& c : cases) {
        SCOPED_TRACE(std::string(c.fen ? c.fen : "startpos") + " " + c.moves);
        EXPECT_EQ(choice(position(c.fen, c.moves)), c.chosen);
    }
}

TEST(EmergencyMove, KingDistanceFromTheCentre)
{
    const struct {
        int square;
        int distance;
    } cases[] = {{27, 0}, {28, 0}, {35, 0}, {36, 0}, {0, 3}, {63, 3}, {4, 3}, {18, 1}, {13, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.square);
        EXPECT_EQ(king_centre_distance(c.square), c.distance);
    }
}

} // namespace
