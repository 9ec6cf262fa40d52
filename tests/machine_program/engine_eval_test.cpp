// The program's evaluation: colour symmetry, one pair of positions per term
// (bishop pair, pawn structure, passed pawns, rooks on files, king shelter,
// known draws) that turns round when the term is switched off, and the endgame
// sums that do_move keeps by ply, checked against the board at every
// evaluation of a search.
#include <gtest/gtest.h>
#include <cstdlib>
#include "engine_harness.h"

namespace {

// Engine cells the checks read (engine_zp.inc).
const uint16_t ZP_CPLY = engine_label("cply");
const uint16_t ZP_EG_HI = engine_label("eg_hi");        // endgame sums by slot, high bytes
const uint16_t RAM_EG_LO = engine_label("eg_lo");       // low bytes
const uint16_t RAM_NULL_MARKS = engine_label("n_null"); // reached by a null move
constexpr uint16_t RAM_BOARD_SIZE = 128;

class EngineEval : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine_boot());
    }
};

// Puts a position on the program and returns eval_stm's score (side to move's view).
int evaluate(const relay_board& board)
{
    engine_set_position(board);
    engine_call("board_sync", 0, 0, 1000000);
    call_result r = engine_call("eval_stm", 0, 0, 1000000);
    EXPECT_TRUE(r.returned);
    return static_cast<int16_t>(r.a | (r.x << 8));
}

int evaluate(const char* fen)
{
    relay_board board;
    EXPECT_TRUE(load_fen(fen, &board)) << fen;
    return evaluate(board);
}

// The same position with the colours exchanged: ranks mirrored, the other side to move.
relay_board colours_swapped(const relay_board& board)
{
    relay_board swapped = board;
    for (int sq = 0; sq < 64; sq++) {
        swapped.squares[sq ^ 56] = static_cast<int8_t>(-board.squares[sq]);
    }
    swapped.side = !board.side;
    swapped.castling = 0;
    swapped.ep = -1;
    return swapped;
}

// clang-format off
const char* const swap_rows[] = {
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",   // middlegame
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/2RQ1RK1 b - - 0 11", // castled kings, shelter
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", // bishop pair, open files
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",                          // endgame, passed pawns
    "6k1/5pp1/8/P7/8/8/5PPP/3R2K1 w - - 0 1",                             // a free passer, mixed phase
    "4k3/1pp5/1p6/8/8/8/PPP5/4K3 b - - 0 1",                               // doubled pawns
};
// clang-format on

// Exchanging the colours (and the side to move) leaves the score the same.
TEST_F(EngineEval, ColourSwapKeepsTheScore)
{
    for (const char* fen : swap_rows) {
        SCOPED_TRACE(fen);
        relay_board board;
        ASSERT_TRUE(load_fen(fen, &board));
        EXPECT_EQ(evaluate(board), evaluate(colours_swapped(board)));
    }
}

// A position and its colour swap with the same side to move score opposite;
// a symmetric position scores 0.
TEST_F(EngineEval, SymmetricPositionsScoreZero)
{
    EXPECT_EQ(evaluate("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0);
    EXPECT_EQ(evaluate("r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7"), 0);
    EXPECT_EQ(evaluate("4k3/2p5/8/8/8/8/2P5/4K3 b - - 0 1"), 0);
}

struct better_row {
    const char* term;
    const char* better;
    const char* worse;
    int at_least; // centipawns between them, white to move in both
};

// Each pair of the first part differs in one term alone: the rest of the
// evaluation (material, placement, the other terms) scores the two the same or
// favours the worse one, so the pair turns round when its term is switched off
// or reversed. The known draws score 0, which beats facing a pawn and loses to
// a pawn up, whatever the pieces and kings would give. The last rows are
// broader preferences with their margins.
// clang-format off
const better_row better_rows[] = {
    // two bishops (one on a2) against bishop and knight (the knight on d3)
    { "bishop pair", "rnbqk2r/8/8/8/8/8/B7/R1BQK2R w - - 0 1", "rnbqk2r/8/8/8/8/3N4/8/R1BQK2R w - - 0 1", 1 },
    // b2 c3 d2 against c2 c3 d2: the same placement, no pawn isolated
    { "doubled pawns", "4k3/1ppp4/8/8/8/2P5/1P1P4/4K3 w - - 0 1", "4k3/1ppp4/8/8/8/2P5/2PP4/4K3 w - - 0 1", 1 },
    // c2 d2 against c2 e2 against the same black pawns
    { "isolated pawns", "4k3/2ppp3/8/8/8/8/2PP4/4K3 w - - 0 1", "4k3/2ppp3/8/8/8/8/2P1P3/4K3 w - - 0 1", 1 },
    // c5 free against c5 held by a black pawn on d7 (h7 is free too, far behind)
    { "passed pawns", "4k3/7p/8/2P5/8/8/8/4K3 w - - 0 1", "4k3/3p4/8/2P5/8/8/8/4K3 w - - 0 1", 1 },
    // the rook on the open c-file against the rook on d1 behind its pawn
    { "rook on an open file", "4k3/pp1pp3/8/8/8/8/PP1PP3/2R1K3 w - - 0 1", "4k3/pp1pp3/8/8/8/8/PP1PP3/3RK3 w - - 0 1", 1 },
    // the rook on the c-file that holds a black pawn alone against the rook on d1
    { "rook on a half-open file", "4k3/ppppp3/8/8/8/8/PP1PP3/2R1K3 w - - 0 1", "4k3/ppppp3/8/8/8/8/PP1PP3/3RK3 w - - 0 1", 1 },
    // the pawns on f2 g2 h2 in front of the king on g1 against the same pawns on a2 b2 c2
    { "king shelter, first rank", "3qr1k1/ppp2ppp/8/8/8/8/5PPP/3QR1K1 w - - 0 1", "3qr1k1/ppp2ppp/8/8/8/8/PPP5/3QR1K1 w - - 0 1", 1 },
    // the same a rank further: f3 g3 h3 against a3 b3 c3
    { "king shelter, second rank", "3qr1k1/ppp2ppp/8/8/8/5PPP/8/3QR1K1 w - - 0 1", "3qr1k1/ppp2ppp/8/8/8/PPP5/8/3QR1K1 w - - 0 1", 1 },
    // king against king, the white king in the corner, against the centred king facing a pawn
    { "known draw KvK", "8/8/8/3k4/8/8/8/K7 w - - 0 1", "8/p7/8/3K4/8/8/8/k7 w - - 0 1", 1 },
    // a pawn up against a bishop up, which is a draw
    { "known draw KBvK", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4KB2 w - - 0 1", 1 },
    // a pawn up against a knight up, which is a draw
    { "known draw KNvK", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 1 },
    // connected pawns against doubled isolated ones
    { "pawn structure", "4k3/2pp4/8/8/8/8/2PP4/4K3 w - - 0 1", "4k3/2pp4/8/8/8/2P5/2P5/4K3 w - - 0 1", 15 },
    // a rook on the open d-file against one behind its own pawn
    { "rook activity", "4k3/8/8/8/8/8/8/3RK3 w - - 0 1", "4k3/8/3p4/8/8/3P4/8/3RK3 w - - 0 1", 15 },
    // a passed pawn on the sixth against a blocked one
    { "advanced passed pawn", "4k3/p7/2P5/8/8/8/P7/4K3 w - - 0 1", "4k3/p1p5/2P5/8/8/8/P7/4K3 w - - 0 1", 120 },
    // the castled king behind its pawns against the pawns pushed
    { "castled king", "r4rk1/ppp2ppp/8/8/8/8/PPPQ1PPP/R4RK1 w - - 0 1", "r4rk1/ppp2ppp/8/8/8/5PPP/PPPQ4/R4RK1 w - - 0 1", 10 },
};
// clang-format on

// Each term prefers the position a player would choose.
TEST_F(EngineEval, TermsPreferTheBetterPosition)
{
    for (const better_row& row : better_rows) {
        SCOPED_TRACE(row.term);
        int better = evaluate(row.better);
        int worse = evaluate(row.worse);
        EXPECT_GE(better - worse, row.at_least) << row.better << " scores " << better << ", "
                                                << row.worse << " scores " << worse;
    }
}

// Sums the endgame tables over the board as the host sees it.
int host_endgame_sum(uint16_t tables)
{
    int sum = 0;
    for (int sq = 0; sq < RAM_BOARD_SIZE; sq++) {
        uint8_t code = machine_memory[RAM_BOARD + sq];
        if ((sq & 8) || code == 0) {
            continue;
        }
        uint16_t t = static_cast<uint16_t>(tables + code * 128 + sq);
        sum += static_cast<int16_t>(machine_memory[t] | (machine_memory[t + 8] << 8));
    }
    return static_cast<int16_t>(sum);
}

uint16_t eval_address, tables_address;
long evaluations, mismatches, after_null;

// At every entry of eval_stm inside the search: the slot of the ply (the one
// below after a null move) must hold the board's endgame sum.
void check_slot(uint16_t pc, uint64_t)
{
    int ply = machine_memory[ZP_CPLY];
    if (pc != eval_address || ply == 0) {
        return;
    }
    int slot = ply - machine_memory[RAM_NULL_MARKS + ply];
    int16_t kept = static_cast<int16_t>(machine_memory[RAM_EG_LO + slot] |
                                        (machine_memory[ZP_EG_HI + slot] << 8));
    evaluations++;
    for (int p = 1; p <= ply; p++) {
        if (machine_memory[RAM_NULL_MARKS + p]) {
            after_null++;
            break;
        }
    }
    if (kept != host_endgame_sum(tables_address)) {
        mismatches++;
    }
}

// clang-format off
const char* const slot_rows[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", // castling, captures
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",    // promotions
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",                          // en passant
    "4k3/8/8/3r4/8/3R4/4P3/4K3 w - - 0 1",                                // null moves
};
// clang-format on

// Captures, promotions, castling, en passant and null moves all leave the
// endgame sum of each ply equal to the board's.
TEST_F(EngineEval, EndgameSumsFollowEveryMove)
{
    eval_address = engine_label("eval_stm");
    tables_address = engine_label("pst_eg");
    ASSERT_NE(eval_address, 0);
    ASSERT_NE(tables_address, 0);
    long total_after_null = 0;
    for (const char* fen : slot_rows) {
        SCOPED_TRACE(fen);
        relay_board board;
        ASSERT_TRUE(load_fen(fen, &board));
        engine_set_position(board);
        machine_memory[ZP_SEARCH_MODE] = 0;
        machine_memory[RAM_TEST_STOP] = 0;
        evaluations = mismatches = after_null = 0;
        engine_step_call("search_run", 0, 0, 5 * 4915200ull, check_slot);
        EXPECT_GT(evaluations, 1000);
        EXPECT_EQ(mismatches, 0);
        total_after_null += after_null;
    }
    EXPECT_GT(total_after_null, 0) << "no evaluation below a null move";
}

} // namespace

