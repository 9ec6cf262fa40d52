// The program's move generator and do/undo of moves checked against the relay's
// rules: perft counts on the reference positions, and the legal-move lists and
// positions after every move to depth 2 (castling, en passant, promotions).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include "engine_harness.h"

namespace {

struct perft_row {
    const char* fen;
    int depth;
    uint64_t nodes;
};

// clang-format off
const perft_row perft_rows[] = {
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20 },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902 },
    { "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1, 48 },
    { "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039 },
    { "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812 },
    { "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2, 264 },
    { "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486 },
};

// Deeper counts: minutes of machine time, seconds of host time.
const perft_row deep_rows[] = {
    { "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862 },
    { "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238 },
    { "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467 },
    { "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379 },
};
// clang-format on

class EngineMoves : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine_boot());
    }
};

// Runs the program's perft on the row's position and compares it with the
// known count and with the relay's own count.
void check_perft(const perft_row& row)
{
    SCOPED_TRACE(row.fen);
    SCOPED_TRACE(row.depth);
    relay_board board;
    ASSERT_TRUE(load_fen(row.fen, &board));
    engine_set_position(board);
    call_result r = engine_call("perft", static_cast<uint8_t>(row.depth), 0, 4000000000ull, 200000);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(read_u32(RAM_PERFT_COUNT), row.nodes);
    EXPECT_EQ(relay_perft(board, row.depth), row.nodes);
    relay_board after;
    engine_get_position(&after);
    for (int sq = 0; sq < 64; sq++) {
        ASSERT_EQ(after.squares[sq], board.squares[sq]) << "square " << sq;
    }
    EXPECT_EQ(after.castling, board.castling);
}

TEST_F(EngineMoves, PerftCountsOfReferencePositions)
{
    for (const perft_row& row : perft_rows) {
        check_perft(row);
    }
}

TEST_F(EngineMoves, DeepPerftCounts)
{
    for (const perft_row& row : deep_rows) {
        check_perft(row);
    }
}

// Writes a sorted move list as one line of UCI texts.
std::string move_texts(const std::vector<relay_move>& moves)
{
    std::string out;
    for (const relay_move& m : moves) {
        char text[6];
        move_to_text(&m, text);
        out += text;
        out += ' ';
    }
    return out;
}

// Keeps the engine's position (board_save) and plays a relay move on it.
call_result save_and_play(const relay_move& m)
{
    engine_call("board_save", 0, 0, 100000);
    machine_memory[ZP_MV_FROM] = machine_square_of(m.from);
    machine_memory[ZP_MV_TO] = machine_square_of(m.to);
    machine_memory[ZP_MV_PROMO] = m.promo;
    return engine_call("play_move", 0, 0, 1000000);
}

// Compares the program's legal moves with the relay's here and, through
// play_move with board_save/board_restore, in every position below to depth;
// also the position and the hash that play_move leaves.
void compare_tree(const relay_board& board, int depth, int* positions)
{
    std::vector<relay_move> mine = engine_legal_moves();
    std::vector<relay_move> theirs = relay_legal_moves(board);
    (*positions)++;
    ASSERT_EQ(move_texts(mine), move_texts(theirs));
    if (depth <= 1) {
        return;
    }
    for (const relay_move& m : theirs) {
        char text[6];
        move_to_text(&m, text);
        SCOPED_TRACE(text);
        call_result r = save_and_play(m);
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(r.p & 1, 0) << "play_move refused a legal move";
        relay_board next = board;
        make_move(&next, &m);
        relay_board seen;
        engine_get_position(&seen);
        for (int sq = 0; sq < 64; sq++) {
            ASSERT_EQ(seen.squares[sq], next.squares[sq]) << "square " << sq;
        }
        ASSERT_EQ(seen.side, next.side);
        ASSERT_EQ(seen.castling, next.castling);
        // the hash kept move by move equals the one built from the board,
        // which gen_legal (inside compare_tree) builds afresh
        uint8_t kept[3] = {machine_memory[ZP_HASH], machine_memory[ZP_HASH + 1],
                           machine_memory[ZP_HASH + 2]};
        compare_tree(next, depth - 1, positions);
        ASSERT_EQ(kept[0], machine_memory[ZP_HASH]);
        ASSERT_EQ(kept[1], machine_memory[ZP_HASH + 1]);
        ASSERT_EQ(kept[2], machine_memory[ZP_HASH + 2]);
        engine_call("board_restore", 0, 0, 100000);
    }
}

TEST_F(EngineMoves, LegalListsMatchTheRelayToDepthTwo)
{
    for (const perft_row& row : perft_rows) {
        if (row.depth != 1 && row.nodes != 264 && row.nodes != 1486 && row.nodes != 2812) {
            continue;
        }
        SCOPED_TRACE(row.fen);
        relay_board board;
        ASSERT_TRUE(load_fen(row.fen, &board));
        engine_set_position(board);
        int positions = 0;
        compare_tree(board, 2, &positions);
        EXPECT_GT(positions, 1);
    }
}

// Engine-internal cells of the move generator (engine_zp.inc).
const uint16_t ZP_GEN_SP = engine_label("sp_lo");         // move stack top, 2 bytes
const uint16_t ZP_GEN_MODE = engine_label("gmode");       // 0 every move, 1 captures only
const uint16_t ZP_GEN_INCHECK = engine_label("gincheck"); // non-zero: no castling
const uint16_t ZP_GEN_POLL = engine_label("gpoll");       // non-zero: look at the mailbox
const uint16_t RAM_MS_FROM = engine_label("MS_FROM");     // move stack: four arrays
const uint16_t MS_ENTRIES = engine_label("MOVE_STACK");   // of this many entries

// Runs gen_moves in one mode at move-stack entry 0 and returns its entries
// as sorted texts "from to kind score" (hex).
std::vector<std::string> generated(int mode, bool captures_of_full)
{
    machine_memory[ZP_GEN_SP] = 0;
    machine_memory[ZP_GEN_SP + 1] = 0;
    engine_call("set_list_ptrs", 0, 0, 100000);
    machine_memory[ZP_GEN_MODE] = static_cast<uint8_t>(mode);
    machine_memory[ZP_GEN_POLL] = 0;
    call_result check = engine_call("in_check", 0, 0, 100000);
    machine_memory[ZP_GEN_INCHECK] = check.p & 1;
    call_result r = engine_call("gen_moves", 0, 0, 1000000);
    std::vector<std::string> out;
    for (int i = 0; i < r.y; i++) {
        uint8_t kind = machine_memory[RAM_MS_FROM + 2 * MS_ENTRIES + i];
        // promotions to the queen alone, with or without a capture
        bool kept = (kind & 0x08) != 0 ? ((kind >> 4) & 7) == 5 : (kind & 0x01) != 0;
        if (captures_of_full && !kept) {
            continue;
        }
        char text[32];
        snprintf(text, sizeof text, "%02x %02x %02x %02x", machine_memory[RAM_MS_FROM + i],
                 machine_memory[RAM_MS_FROM + MS_ENTRIES + i], kind,
                 machine_memory[RAM_MS_FROM + 3 * MS_ENTRIES + i]);
        out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Compares the captures-only list (the quiescence search's) with the captures
// and queen promotions of the full list, here and in every position below to
// depth (played through play_move, so en passant squares arise).
void compare_captures(const relay_board& board, int depth, int* positions)
{
    std::vector<std::string> full = generated(0, true);
    std::vector<std::string> captures = generated(1, false);
    (*positions)++;
    ASSERT_EQ(captures, full);
    if (depth <= 1) {
        return;
    }
    for (const relay_move& m : relay_legal_moves(board)) {
        char text[6];
        move_to_text(&m, text);
        SCOPED_TRACE(text);
        ASSERT_TRUE(save_and_play(m).returned);
        relay_board next = board;
        make_move(&next, &m);
        compare_captures(next, depth - 1, positions);
        engine_call("board_restore", 0, 0, 100000);
    }
}

TEST_F(EngineMoves, CapturesOnlyListsAreTheCapturesOfFullLists)
{
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "4k3/8/8/8/2p1p2p/8/3P2P1/4K3 w - - 0 1", // en passant on both sides of d4
        "4k3/3p2p1/8/2P1P2P/8/8/8/4K3 b - - 0 1", // and of d5, at the h-file edge
        "rnbqkbnr/pp1pp1pp/8/2pPPp2/8/8/PPP2PPP/RNBQKBNR w KQkq - 0 1",
        "rnb1k2r/NN5N/8/3N4/8/8/n6n/R1BQK1NR w - - 0 1", // knights at the edges
        "rnbqkbnr/8/n6n/8/8/N6N/8/RNBQKBNR b - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        relay_board board;
        ASSERT_TRUE(load_fen(fen, &board));
        engine_set_position(board);
        int positions = 0;
        compare_captures(board, 2, &positions);
        EXPECT_GT(positions, 5);
    }
}

// A move that is not legal leaves the position as it was.
TEST_F(EngineMoves, PlayMoveRefusesIllegalMoves)
{
    relay_board board;
    ASSERT_TRUE(load_fen("4k3/8/8/8/8/8/4r3/4K2R w K - 0 1", &board));
    engine_set_position(board);
    struct {
        uint8_t from, to, promo;
    } refused[] = {
        {0x04, 0x06, 0}, // castling out of check
        {0x07, 0x17, 0}, // a rook move that leaves the king in check
        {0x13, 0x23, 0}, // no piece there
        {0x07, 0x08, 0}, // off the board
    };
    for (auto& m : refused) {
        machine_memory[ZP_MV_FROM] = m.from;
        machine_memory[ZP_MV_TO] = m.to;
        machine_memory[ZP_MV_PROMO] = m.promo;
        call_result r = engine_call("play_move", 0, 0, 1000000);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.p & 1, 1) << std::hex << int(m.from) << "-" << int(m.to);
        relay_board seen;
        engine_get_position(&seen);
        for (int sq = 0; sq < 64; sq++) {
            ASSERT_EQ(seen.squares[sq], board.squares[sq]);
        }
        EXPECT_EQ(seen.side, board.side);
        EXPECT_EQ(seen.castling, board.castling);
    }
}

} // namespace
