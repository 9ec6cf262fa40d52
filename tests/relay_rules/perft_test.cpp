// Perft counts of the usual reference positions: every leaf of the move tree to
// a fixed depth, which checks the move generation as a whole against the
// published numbers. The deep rows run in the Slow suite.
#include "board.h"
#include "rules.h"
#include "test_boards.h"

#include <gtest/gtest.h>

namespace {

struct perft_row {
    const char* name;
    const char* fen;
    int depth;
    uint64_t nodes;
};

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
const char* const POSITION3 = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -";
const char* const POSITION4 = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
const char* const POSITION4_MIRRORED =
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
const char* const POSITION5 = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
const char* const POSITION6 =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// clang-format off
const perft_row quick_rows[] = {
    {"start",      START,              1, 20},
    {"start",      START,              2, 400},
    {"start",      START,              3, 8902},
    {"start",      START,              4, 197281},
    {"kiwipete",   KIWIPETE,           1, 48},
    {"kiwipete",   KIWIPETE,           2, 2039},
    {"kiwipete",   KIWIPETE,           3, 97862},
    {"position 3", POSITION3,          1, 14},
    {"position 3", POSITION3,          2, 191},
    {"position 3", POSITION3,          3, 2812},
    {"position 3", POSITION3,          4, 43238},
    {"position 3", POSITION3,          5, 674624},
    {"position 4", POSITION4,          1, 6},
    {"position 4", POSITION4,          2, 264},
    {"position 4", POSITION4,          3, 9467},
    {"position 4", POSITION4,          4, 422333},
    {"mirrored 4", POSITION4_MIRRORED, 4, 422333},
    {"position 5", POSITION5,          1, 44},
    {"position 5", POSITION5,          2, 1486},
    {"position 5", POSITION5,          3, 62379},
    {"position 6", POSITION6,          1, 46},
    {"position 6", POSITION6,          2, 2079},
    {"position 6", POSITION6,          3, 89890},
};

const perft_row deep_rows[] = {
    {"start",      START,              5, 4865609},
    {"kiwipete",   KIWIPETE,           4, 4085603},
    {"position 3", POSITION3,          6, 11030083},
    {"position 4", POSITION4,          5, 15833292},
    {"mirrored 4", POSITION4_MIRRORED, 5, 15833292},
    {"position 5", POSITION5,          4, 2103487},
    {"position 6", POSITION6,          4, 3894594},
    {"start",      START,              6, 119060324},
    {"kiwipete",   KIWIPETE,           5, 193690690},
    {"position 5", POSITION5,          5, 89941194},
};
// clang-format on

// Prints a row by its position's name and depth in test names and messages.
void PrintTo(const perft_row& row, std::ostream* out)
{
    *out << row.name << " depth " << row.depth;
}

// Counts the leaf nodes of the move tree to the depth, each child on a copy.
uint64_t perft(const relay_board& board, int depth)
{
    relay_move list[MOVE_LIST_CAPACITY];
    int count = legal_moves(&board, list);
    if (depth <= 1) {
        return static_cast<uint64_t>(count);
    }
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        relay_board next = board;
        make_move(&next, &list[i]);
        nodes += perft(next, depth - 1);
    }
    return nodes;
}

// Checks every row's count.
void check_rows(const perft_row* rows, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const perft_row& row = rows[i];
        SCOPED_TRACE(std::string(row.name) + " depth " + std::to_string(row.depth));
        relay_board board;
        ASSERT_EQ(load_fen(row.fen, &board), 1);
        EXPECT_EQ(perft(board, row.depth), row.nodes);
    }
}

} // namespace

TEST(RulesPerft, ReferencePositions)
{
    check_rows(quick_rows, std::size(quick_rows));
}

// One deep row per test, so that the long counts run side by side.
class RulesPerftSlow : public testing::TestWithParam<perft_row> {};

TEST_P(RulesPerftSlow, ReferencePositionDeep)
{
    check_rows(&GetParam(), 1);
}

// Names a deep row by its position and depth, letters and digits only.
std::string deep_row_name(const testing::TestParamInfo<perft_row>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; c++) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')) {
            name += *c;
        }
    }
    return name + "Depth" + std::to_string(info.param.depth);
}

INSTANTIATE_TEST_SUITE_P(Deep, RulesPerftSlow, testing::ValuesIn(deep_rows), deep_row_name);
