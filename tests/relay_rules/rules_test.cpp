// Tests of the relay's rules: the fixed order of the legal moves, castling and
// en passant, making moves, the attack test, move lookup by text, and what the
// rules do with positions that no game reaches.
#include "board.h"
#include "rules.h"
#include "test_boards.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using texts = std::vector<std::string>;

// Reads a FEN that the test needs accepted.
relay_board board_of(const char* fen)
{
    relay_board board;
    EXPECT_EQ(load_fen(fen, &board), 1) << fen;
    return board;
}

// Returns the legal moves of the board that start on the square, in list order.
texts moves_from(const relay_board& board, const char* square)
{
    texts result;
    for (const std::string& text : legal_texts(board)) {
        if (text.compare(0, 2, square) == 0) {
            result.push_back(text);
        }
    }
    return result;
}

// Plays a move found by its text on the board; fails the test when it is not legal.
void play(relay_board* board, const char* text)
{
    relay_move move;
    ASSERT_EQ(find_move(board, text, &move), 1) << text;
    make_move(board, &move);
}

} // namespace

TEST(RulesOrder, StartPositionListsKnightsFirst)
{
    relay_board board;
    set_start_position(&board);
    const texts expected = {"b1c3", "b1a3", "g1h3", "g1f3", "a2a3", "a2a4", "b2b3",
                            "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                            "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
    EXPECT_EQ(legal_texts(board), expected);
}

TEST(RulesOrder, BlackAfterE2e4)
{
    relay_board board;
    set_start_position(&board);
    play(&board, "e2e4");
    EXPECT_EQ(board.ep, 20);
    EXPECT_EQ(board.side, 0);
    texts list = legal_texts(board);
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(texts(list.begin(), list.begin() + 3), (texts{"a7a6", "a7a5", "b7b6"}));
    EXPECT_EQ(texts(list.end() - 4, list.end()), (texts{"b8c6", "b8a6", "g8h6", "g8f6"}));
}

TEST(RulesOrder, PromotionsQueenRookBishopKnightPushThenCaptures)
{
    relay_board white = board_of("3r1r2/4P3/8/8/8/8/8/k3K3 w - -");
    EXPECT_EQ(moves_from(white, "e7"),
              (texts{"e7e8q", "e7e8r", "e7e8b", "e7e8n", "e7d8q", "e7d8r", "e7d8b", "e7d8n",
                     "e7f8q", "e7f8r", "e7f8b", "e7f8n"}));
    relay_board black = board_of("4k3/8/8/8/8/8/3p4/2N1NK2 b - -");
    EXPECT_EQ(moves_from(black, "d2"),
              (texts{"d2d1q", "d2d1r", "d2d1b", "d2d1n", "d2c1q", "d2c1r", "d2c1b", "d2c1n",
                     "d2e1q", "d2e1r", "d2e1b", "d2e1n"}));
}

TEST(RulesOrder, PiecesInTableOrder)
{
    // Queen d4 on an empty board: rays +file, -file, +rank, -rank, then the
    // diagonals, each from the nearest square outward; the king its eight steps.
    relay_board board = board_of("7k/8/8/8/3Q4/8/8/K7 w - -");
    EXPECT_EQ(moves_from(board, "d4"),
              (texts{"d4e4", "d4f4", "d4g4", "d4h4", "d4c4", "d4b4", "d4a4", "d4d5", "d4d6",
                     "d4d7", "d4d8", "d4d3", "d4d2", "d4d1", "d4e5", "d4f6", "d4g7", "d4h8",
                     "d4e3", "d4f2", "d4g1", "d4c5", "d4b6", "d4a7", "d4c3", "d4b2"}));
    relay_board kings = board_of("7k/8/8/8/3K4/8/8/8 w - -");
    EXPECT_EQ(moves_from(kings, "d4"),
              (texts{"d4e4", "d4c4", "d4d5", "d4d3", "d4e5", "d4e3", "d4c5", "d4c3"}));
    relay_board knight = board_of("7k/8/8/8/3N4/8/8/K7 w - -");
    EXPECT_EQ(moves_from(knight, "d4"),
              (texts{"d4e6", "d4f5", "d4f3", "d4e2", "d4c2", "d4b3", "d4b5", "d4c6"}));
}

TEST(RulesCastling, RightsSquaresAndAttacks)
{
    struct row {
        const char* fen;
        texts king_moves;
    };
    // clang-format off
    const row rows[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ -", {"e1f1", "e1d1", "e1e2", "e1f2", "e1d2", "e1g1", "e1c1"}},
        {"4k3/8/8/8/8/8/8/R3K2R w K -", {"e1f1", "e1d1", "e1e2", "e1f2", "e1d2", "e1g1"}},
        {"4k3/8/8/8/8/8/8/R3K2R w Q -", {"e1f1", "e1d1", "e1e2", "e1f2", "e1d2", "e1c1"}},
        {"4k3/8/8/8/8/8/8/R3K2R w kq -", {"e1f1", "e1d1", "e1e2", "e1f2", "e1d2"}},
        // A rook attacking f1 stops short castling, one on g1 too (final test).
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ -", {"e1d1", "e1e2", "e1d2", "e1c1"}},
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ -", {"e1f1", "e1d1", "e1e2", "e1f2", "e1d2", "e1c1"}},
        // Long castling: d1 attacked stops it, b1 attacked does not.
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ -", {"e1f1", "e1e2", "e1f2", "e1g1"}},
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -",
         {"e1f1", "e1d1", "e1e2", "e1f2", "e1d2", "e1g1", "e1c1"}},
        // In check: no castling at all.
        {"k3r3/8/8/8/8/8/8/R3K2R w KQ -", {"e1f1", "e1d1", "e1f2", "e1d2"}},
        // A piece between, or no rook on the corner, stops that side.
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ -", {"e1f1", "e1d1", "e1e2", "e1f2", "e1d2"}},
        {"4k3/8/8/8/8/8/8/1R2K1R1 w KQ -", {"e1f1", "e1d1", "e1e2", "e1f2", "e1d2"}},
        {"4k3/8/8/8/8/8/8/r3K2r w KQ -", {"e1e2", "e1f2", "e1d2"}},
        // Black from e8.
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", {"e8f8", "e8d8", "e8e7", "e8f7", "e8d7", "e8g8", "e8c8"}},
        {"r3k2r/8/8/8/8/8/8/4K3 b KQ -", {"e8f8", "e8d8", "e8e7", "e8f7", "e8d7"}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.fen);
        relay_board board = board_of(r.fen);
        const char* home = board.side ? "e1" : "e8";
        EXPECT_EQ(moves_from(board, home), r.king_moves);
    }
}

TEST(RulesEnPassant, CaptureEmptiesTheSquareBehind)
{
    relay_board board = board_of("4k3/8/8/8/3p4/8/4P3/4K3 w - -");
    play(&board, "e2e4");
    EXPECT_EQ(board.ep, square_of("e3"));
    play(&board, "d4e3");
    EXPECT_EQ(board.squares[square_of("e3")], -PIECE_PAWN);
    EXPECT_EQ(board.squares[square_of("e4")], 0);
    EXPECT_EQ(board.squares[square_of("d4")], 0);
    EXPECT_EQ(board.ep, -1);
}

TEST(RulesEnPassant, NotWhenItUncoversTheKingAlongTheRank)
{
    relay_board pinned = board_of("8/8/8/K2pP2r/8/8/8/7k w - d6");
    EXPECT_EQ(moves_from(pinned, "e5"), (texts{"e5e6"}));
    relay_board free = board_of("8/8/7r/K2pP3/8/8/8/7k w - d6");
    EXPECT_EQ(moves_from(free, "e5"), (texts{"e5e6", "e5d6"}));
}

TEST(RulesMakeMove, Rows)
{
    struct square_code {
        const char* square;
        int code;
    };
    struct row {
        const char* fen;
        const char* move;
        square_code after[4];
        int castling;
        int ep;
    };
    // clang-format off
    const row rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", {{"g1", 6}, {"f1", 4}, {"h1", 0}, {"e1", 0}}, 12, -1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", {{"c1", 6}, {"d1", 4}, {"a1", 0}, {"e1", 0}}, 12, -1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", {{"g8", -6}, {"f8", -4}, {"h8", 0}, {"e8", 0}}, 3, -1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", {{"c8", -6}, {"d8", -4}, {"a8", 0}, {"b8", 0}}, 3, -1},
        // Captures on a rook's corner and rook moves clear that side's rights.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8", {{"a8", 4}, {"a1", 0}, {"e8", -6}, {"h8", -4}}, 5, -1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", {{"h8", 4}, {"h1", 0}, {"a8", -4}, {"a1", 4}}, 10, -1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8a1", {{"a1", -4}, {"a8", 0}, {"e1", 6}, {"h1", 4}}, 5, -1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1e2", {{"e2", 6}, {"e1", 0}, {"a1", 4}, {"h1", 4}}, 12, -1},
        // Any piece touching a right's square clears it, rooks present or not.
        {"4k3/8/8/8/8/1N6/8/4K3 w Q -", "b3a1", {{"a1", 2}, {"b3", 0}, {"e1", 6}, {"e8", -6}}, 0, -1},
        // Double steps set the square passed over; everything else clears it.
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e4", {{"e4", 1}, {"e2", 0}, {"e3", 0}, {"e1", 6}}, 0, 20},
        {"4k3/4p3/8/8/8/8/8/4K3 b - -", "e7e5", {{"e5", -1}, {"e7", 0}, {"e6", 0}, {"e8", -6}}, 0, 44},
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e3", {{"e3", 1}, {"e2", 0}, {"e4", 0}, {"e1", 6}}, 0, -1},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3", "e8d8", {{"d8", -6}, {"e8", 0}, {"e4", 1}, {"e1", 6}}, 0, -1},
        // Promotions replace the pawn.
        {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8n", {{"a8", 2}, {"a7", 0}, {"e8", -6}, {"e1", 6}}, 0, -1},
        {"4k3/8/8/8/8/8/p7/4K3 b - -", "a2a1q", {{"a1", -5}, {"a2", 0}, {"e8", -6}, {"e1", 6}}, 0, -1},
        // An en-passant square read from a FEN counts whatever stands behind it.
        {"4k3/8/8/3Pn3/8/8/8/4K3 w - e6", "d5e6", {{"e6", 1}, {"e5", 0}, {"d5", 0}, {"e8", -6}}, 0, -1},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.move);
        relay_board board = board_of(r.fen);
        int side_before = board.side;
        play(&board, r.move);
        for (const square_code& sc : r.after) {
            SCOPED_TRACE(sc.square);
            EXPECT_EQ(board.squares[square_of(sc.square)], sc.code);
        }
        EXPECT_EQ(board.castling, r.castling);
        EXPECT_EQ(board.ep, r.ep);
        EXPECT_EQ(board.side, side_before ? 0 : 1);
    }
}

TEST(RulesAttack, Rows)
{
    struct row {
        const char* fen;
        const char* square;
        int by_white;
        int expected;
    };
    // clang-format off
    const row rows[] = {
        // Pawns take diagonally forward only.
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "d5", 1, 1},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "f5", 1, 1},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "e5", 1, 0},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "d3", 1, 0},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "d5", 0, 0},
        {"4k3/8/8/4p3/8/8/8/4K3 w - -", "d4", 0, 1},
        {"4k3/8/8/4p3/8/8/8/4K3 w - -", "f4", 0, 1},
        {"4k3/8/8/4p3/8/8/8/4K3 w - -", "d6", 0, 0},
        {"4k3/8/8/8/P7/8/8/4K3 w - -", "h5", 1, 0},
        {"4k3/8/8/8/7P/8/8/4K3 w - -", "a5", 1, 0},
        // Knights, without wrapping round the board's edge.
        {"4k3/8/8/8/8/N7/8/4K3 w - -", "c4", 1, 1},
        {"4k3/8/8/8/8/N7/8/4K3 w - -", "b1", 1, 1},
        {"4k3/8/8/8/8/N7/8/4K3 w - -", "g3", 1, 0},
        {"4k3/8/8/8/8/N7/8/4K3 w - -", "h4", 1, 0},
        {"4k3/8/8/8/8/7n/8/4K3 w - -", "g1", 0, 1},
        {"4k3/8/8/8/8/7n/8/4K3 w - -", "a2", 0, 0},
        // The square's content is not looked at; nothing attacks through a piece.
        {"4k3/8/8/p7/8/8/8/R3K3 w - -", "a5", 1, 1},
        {"4k3/8/8/P7/8/8/8/R3K3 w - -", "a5", 1, 1},
        {"4k3/8/8/P7/8/8/8/R3K3 w - -", "a6", 1, 0},
        {"4k3/8/8/p7/8/8/8/R3K3 w - -", "a6", 1, 0},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "a5", 0, 0},
        // Rooks on lines, bishops on diagonals, queens on both.
        {"4k3/8/8/8/8/8/8/2B1K3 w - -", "f4", 1, 1},
        {"4k3/8/8/8/8/8/8/2B1K3 w - -", "c5", 1, 0},
        {"4k3/8/8/8/8/8/8/2R1K3 w - -", "f4", 1, 0},
        {"4k3/8/8/8/8/8/8/2R1K3 w - -", "c8", 1, 1},
        {"4k3/8/8/8/8/8/8/2Q1K3 w - -", "h6", 1, 1},
        {"4k3/8/8/8/8/8/8/2Q1K3 w - -", "c7", 1, 1},
        {"4k3/8/8/8/8/8/8/2Q1K3 w - -", "d3", 1, 0},
        // Kings attack the next square only.
        {"4k3/8/8/8/8/8/8/4K3 w - -", "e2", 1, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - -", "d2", 1, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - -", "e3", 1, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - -", "e7", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - -", "e6", 0, 0},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.square +
                     (r.by_white ? " by white" : " by black"));
        relay_board board = board_of(r.fen);
        EXPECT_EQ(square_attacked(&board, square_of(r.square), r.by_white), r.expected);
    }
}

TEST(RulesFindMove, Rows)
{
    struct row {
        const char* fen;
        const char* text;
        int found;
        relay_move move;
    };
    const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    const char* const castle = "4k3/8/8/8/8/8/8/R3K2R w KQ -";
    const char* const promote = "3r1r2/4P3/8/8/8/8/8/k3K3 w - -";
    // clang-format off
    const row rows[] = {
        {start, "e2e4", 1, {12, 28, 0}},   {start, "g1f3", 1, {6, 21, 0}},
        {start, "E2E4", 0, {}},            {start, "e2e4q", 0, {}},
        {start, "e2e4 ", 0, {}},           {start, "e2e", 0, {}},
        {start, "", 0, {}},                {start, "0000", 0, {}},
        {start, "e2e5", 0, {}},            {start, "e7e5", 0, {}},
        {castle, "e1g1", 1, {4, 6, 0}},    {castle, "e1c1", 1, {4, 2, 0}},
        {castle, "e1h1", 0, {}},           {castle, "e1a1", 0, {}},
        {promote, "e7e8q", 1, {52, 60, 5}}, {promote, "e7f8n", 1, {52, 61, 2}},
        {promote, "e7e8Q", 0, {}},         {promote, "e7e8", 0, {}},
        {promote, "e7e8k", 0, {}},         {promote, "e7e8p", 0, {}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " [" + r.text + "]");
        relay_board board = board_of(r.fen);
        relay_move out = {99, 99, 99};
        EXPECT_EQ(find_move(&board, r.text, &out), r.found);
        relay_move expected = r.found ? r.move : relay_move{99, 99, 99};
        EXPECT_EQ(out.from, expected.from);
        EXPECT_EQ(out.to, expected.to);
        EXPECT_EQ(out.promo, expected.promo);
    }
}

TEST(RulesOddPositions, KingCaptureLeavesNoMoves)
{
    // Black stands in check with white to move: the king may be taken, and the
    // side without a king then has no move at all.
    relay_board board = board_of("4k3/8/8/8/8/8/8/4RK2 w - -");
    play(&board, "e1e8");
    EXPECT_TRUE(legal_texts(board).empty());
    relay_move out = {99, 99, 99};
    EXPECT_EQ(find_move(&board, "h2h3", &out), 0);
    EXPECT_EQ(find_move(&board, "a1a1", &out), 0);
    EXPECT_EQ(out.from, 99);
}

TEST(RulesOddPositions, WithoutTheMoversKingNothingIsLegal)
{
    relay_board board = board_of("4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - -");
    board.squares[square_of("e1")] = 0;
    EXPECT_TRUE(legal_texts(board).empty());
    relay_move out = {99, 99, 99};
    EXPECT_EQ(find_move(&board, "e2e4", &out), 0);
    EXPECT_EQ(out.from, 99);
}

TEST(RulesOddPositions, OnlyTheFirstKingFromA1IsTested)
{
    // The a1 king is in check along the a-file; nothing the e1 king or the rook
    // does answers it, castling included. a1a2 is kept: after it the first king
    // from a1 is the one on e1, which nothing attacks.
    relay_board board = board_of("4k3/r7/8/8/8/8/8/K3K2R w K -");
    EXPECT_EQ(legal_texts(board), (texts{"a1b1", "a1a2", "a1b2"}));
    // With the check gone, the second king on e1 may castle.
    relay_board quiet = board_of("4k3/8/8/8/8/8/8/K3K2R w K -");
    EXPECT_EQ(moves_from(quiet, "e1").back(), "e1g1");
}

TEST(RulesOddPositions, PawnsOnTheirFirstAndLastRanks)
{
    relay_board first = board_of("4k3/8/8/8/8/8/8/P3K3 w - -");
    EXPECT_EQ(moves_from(first, "a1"), (texts{"a1a2"}));
    relay_board last = board_of("P3k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_TRUE(moves_from(last, "a8").empty());
    relay_board black_first = board_of("4k2p/8/8/8/8/8/8/4K3 b - -");
    EXPECT_EQ(moves_from(black_first, "h8"), (texts{"h8h7"}));
}

TEST(RulesOddPositions, EnPassantSquareCountsWhateverItHolds)
{
    // The FEN's square e6 holds a white knight: the d5 pawn may still move there.
    relay_board board = board_of("4k3/8/4N3/3P4/8/8/8/4K3 w - e6");
    EXPECT_EQ(moves_from(board, "d5"), (texts{"d5d6", "d5e6"}));
}
