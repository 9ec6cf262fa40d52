// Tests of the board record: the start position, the lenient FEN reading with
// what it accepts and refuses, and the UCI text of moves.
#include "board.h"
#include "test_boards.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct fen_row {
    const char* fields[4];
    int field_count;
    int result;
    int side;
    int castling;
    int ep;
};

const char* const KINGS = "4k3/8/8/8/8/8/8/4K3";

// clang-format off
const fen_row fen_rows[] = {
    // placement, side, castling, en passant          count result side castling ep
    {{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-"}, 4, 1, 1, 15, -1},
    {{KINGS, "b", "KQkq", "e3"},                                        1, 1, 1, 0, -1},
    {{KINGS, "b", "KQkq", "e3"},                                        2, 1, 0, 0, -1},
    {{KINGS, "b", "KQkq", "e3"},                                        3, 1, 0, 15, -1},
    {{KINGS, "w", "-", "-"},                                            0, 0, 1, 0, -1},
    {{KINGS, "w", "-", "-"},                                            -3, 0, 1, 0, -1},
    {{"8/8/8/8/8/8/8/8", "w", "-", "-"},                                4, 0, 1, 0, -1},
    {{"", "w", "-", "-"},                                               4, 0, 1, 0, -1},
    {{"4K3/8/8/8/8/8/8/8", "w", "-", "-"},                              4, 0, 1, 0, -1},
    {{"4k3/8/8/8/8/8/8/8", "w", "-", "-"},                              4, 0, 1, 0, -1},
    // Rank strings after the eighth: refused only when they place a piece.
    {{"4k3/8/8/8/8/8/8/4K3/P7", "w", "-", "-"},                         4, 0, 1, 0, -1},
    {{"4k3/8/8/8/8/8/8/4K3/8", "w", "-", "-"},                          4, 1, 1, 0, -1},
    {{"4k3/8/8/8/8/8/8/8/4K3", "w", "-", "-"},                          4, 0, 1, 0, -1},
    // Files past h: digits are counted, a piece there is refused.
    {{"4k4p/8/8/8/8/8/8/4K3", "w", "-", "-"},                           4, 0, 1, 0, -1},
    {{"4k31/8/8/8/8/8/8/4K3", "w", "-", "-"},                           4, 1, 1, 0, -1},
    {{"4k3/8/8/8/8/8/8/RNBQKBNRR", "w", "-", "-"},                      4, 0, 1, 0, -1},
    // Short ranks and missing rank strings leave squares empty.
    {{"k/8/8/8/8/8/8/K", "w", "-", "-"},                                4, 1, 1, 0, -1},
    {{"4k3/4K3", "w", "-", "-"},                                        4, 1, 1, 0, -1},
    // Foreign characters.
    {{"4k3/8/8/8/0/8/8/4K3", "w", "-", "-"},                            4, 0, 1, 0, -1},
    {{"4k3/8/8/8/9/8/8/4K3", "w", "-", "-"},                            4, 0, 1, 0, -1},
    {{"4k3/8/8/8/x7/8/8/4K3", "w", "-", "-"},                           4, 0, 1, 0, -1},
    {{"4k3/8/8/8 8/8/8/4K3", "w", "-", "-"},                            4, 0, 1, 0, -1},
    // Positions no game reaches are accepted.
    {{"4k3/8/8/8/8/8/8/P3K2K", "w", "-", "-"},                          4, 1, 1, 0, -1},
    {{"QQQQkQQQ/QQQQQQQQ/8/8/8/8/8/4K3", "w", "-", "-"},                4, 1, 1, 0, -1},
    // Side: only a leading lower-case b means black.
    {{KINGS, "B", "-", "-"},                                            4, 1, 1, 0, -1},
    {{KINGS, "-", "-", "-"},                                            4, 1, 1, 0, -1},
    {{KINGS, "bx", "-", "-"},                                           4, 1, 0, 0, -1},
    {{KINGS, "", "-", "-"},                                             4, 1, 1, 0, -1},
    // Castling letters count anywhere, whatever kings and rooks stand where.
    {{KINGS, "w", "qK", "-"},                                           4, 1, 1, 9, -1},
    {{KINGS, "w", "x-Kyq", "-"},                                        4, 1, 1, 9, -1},
    {{KINGS, "w", "kqKQ", "-"},                                         4, 1, 1, 15, -1},
    {{KINGS, "w", "KK", "-"},                                           4, 1, 1, 1, -1},
    // En passant: any square a1..h8 from its first two characters.
    {{KINGS, "w", "-", "e3"},                                           4, 1, 1, 0, 20},
    {{KINGS, "w", "-", "e3x"},                                          4, 1, 1, 0, 20},
    {{KINGS, "w", "-", "a1"},                                           4, 1, 1, 0, 0},
    {{KINGS, "w", "-", "h8"},                                           4, 1, 1, 0, 63},
    {{KINGS, "w", "-", "e9"},                                           4, 1, 1, 0, -1},
    {{KINGS, "w", "-", "i3"},                                           4, 1, 1, 0, -1},
    {{KINGS, "w", "-", "E3"},                                           4, 1, 1, 0, -1},
    {{KINGS, "w", "-", "e"},                                            4, 1, 1, 0, -1},
};
// clang-format on

// Fills fen_fields with the row's four fields and junk in the two unread ones.
void fill_fields(const fen_row& row)
{
    std::memset(fen_fields, 'J', sizeof fen_fields);
    for (int i = 0; i < 4; i++) {
        std::strcpy(fen_fields[i], row.fields[i]);
    }
    fen_fields[4][FEN_FIELD_BYTES - 1] = '\0';
    fen_fields[5][FEN_FIELD_BYTES - 1] = '\0';
}

} // namespace

TEST(BoardFen, AcceptsAndRefusesRows)
{
    for (const fen_row& row : fen_rows) {
        SCOPED_TRACE(std::string(row.fields[0]) + " | " + row.fields[1] + " | " + row.fields[2] +
                     " | " + row.fields[3] + " | count " + std::to_string(row.field_count));
        fill_fields(row);
        relay_board board;
        std::memset(&board, 0x55, sizeof board);
        EXPECT_EQ(board_from_fen(row.field_count, &board), row.result);
        EXPECT_EQ(board.side, row.side);
        EXPECT_EQ(board.castling, row.castling);
        EXPECT_EQ(board.ep, row.ep);
    }
}

TEST(BoardFen, StartFenGivesTheStartPosition)
{
    relay_board from_fen;
    relay_board start;
    std::memset(&from_fen, 0x55, sizeof from_fen);
    std::memset(&start, 0x55, sizeof start);
    ASSERT_EQ(load_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", &from_fen), 1);
    set_start_position(&start);
    EXPECT_EQ(std::memcmp(&from_fen, &start, sizeof start), 0);

    const int8_t back_rank[8] = {4, 2, 3, 5, 6, 3, 2, 4};
    for (int file = 0; file < 8; file++) {
        SCOPED_TRACE(file);
        EXPECT_EQ(start.squares[file], back_rank[file]);
        EXPECT_EQ(start.squares[8 + file], 1);
        for (int rank = 2; rank < 6; rank++) {
            EXPECT_EQ(start.squares[rank * 8 + file], 0);
        }
        EXPECT_EQ(start.squares[48 + file], -1);
        EXPECT_EQ(start.squares[56 + file], -back_rank[file]);
    }
    EXPECT_EQ(start.side, 1);
    EXPECT_EQ(start.castling, 15);
    EXPECT_EQ(start.ep, -1);
}

TEST(BoardFen, PlacesPiecesWhereTheQuirksPutThem)
{
    relay_board board;
    // A short first rank string, a file counted to 9 and a missing last rank.
    ASSERT_EQ(load_fen("k/2p31/8/8/8/8/3K4", &board), 1);
    for (int square = 0; square < 64; square++) {
        SCOPED_TRACE(square);
        int8_t expected = 0;
        if (square == square_of("a8")) {
            expected = -PIECE_KING;
        } else if (square == square_of("c7")) {
            expected = -PIECE_PAWN;
        } else if (square == square_of("d2")) {
            expected = PIECE_KING;
        }
        EXPECT_EQ(board.squares[square], expected);
    }
}

TEST(BoardFen, ReadsOnlyWithinTheSlot)
{
    // A placement slot filled to its last byte without a terminator: the reading
    // stops at the slot's end; read on, the queen of the next slot would stand
    // beyond the h-file and the position would be refused.
    std::memset(fen_fields, 0, sizeof fen_fields);
    std::memset(fen_fields[0], '1', FEN_FIELD_BYTES);
    std::memcpy(fen_fields[0], "k/K/", 4);
    std::strcpy(fen_fields[1], "Q");
    relay_board board;
    EXPECT_EQ(board_from_fen(1, &board), 1);
}

TEST(BoardMoveText, WritesCoordinatesAndPromotion)
{
    struct row {
        relay_move move;
        const char* text;
    };
    const row rows[] = {
        {{12, 28, 0}, "e2e4"}, {{52, 60, 5}, "e7e8q"}, {{4, 6, 0}, "e1g1"},   {{0, 63, 0}, "a1h8"},
        {{11, 3, 2}, "d2d1n"}, {{49, 56, 4}, "b7a8r"}, {{14, 7, 3}, "g2h1b"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        char out[6];
        std::memset(out, 'X', sizeof out);
        move_to_text(&r.move, out);
        EXPECT_STREQ(out, r.text);
        EXPECT_EQ(out[5], '\0');
    }
}
