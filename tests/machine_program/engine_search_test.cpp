// The program's search: mate and stalemate scores, the search record the
// relay reads, the stop rules (depth 1 first, ponder abort, ponder hit), the
// node counter, repetitions of the game history and the interval between
// calls of system_poll.
#include <gtest/gtest.h>
#include <string>
#include "engine_harness.h"

namespace {

constexpr uint64_t CYCLES_PER_MS = 4915;

class EngineSearch : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine_boot());
    }

    // Puts the position on the program and starts search_run in a mode.
    void start(const char* fen, uint8_t mode, bool stop_at_once = false, bool hit = false)
    {
        ASSERT_TRUE(load_fen(fen, &board));
        engine_set_position(board);
        machine_memory[ZP_SEARCH_MODE] = mode;
        machine_memory[RAM_TEST_STOP] = stop_at_once ? 1 : 0;
        machine_memory[RAM_TEST_HIT] = hit ? 1 : 0;
        engine_start("search_run", 0, 0);
    }

    // Presses the stand-in's stop and returns the cycles the search took to return.
    uint64_t stop_and_wait()
    {
        machine_memory[RAM_TEST_STOP] = 1;
        uint64_t from = cpu_state.cycles;
        EXPECT_TRUE(engine_run_for(100000000, 100));
        return cpu_state.cycles - from;
    }

    relay_board board;
};

// Decodes the published PV against the position with the relay's rules;
// returns the number of pairs that are legal moves in sequence.
int legal_pv_moves(const relay_board& start, relay_board* end)
{
    int length = machine_memory[RAM_PV_LENGTH];
    relay_board b = start;
    int good = 0;
    for (int i = 0; i < length && i < 8; i++) {
        uint8_t from = machine_memory[RAM_PV + 2 * i];
        uint8_t to = machine_memory[RAM_PV + 2 * i + 1];
        if ((from | to) & 0x88) {
            break;
        }
        bool found = false;
        for (const relay_move& m : relay_legal_moves(b)) {
            if (m.from == relay_square_of(from) && m.to == relay_square_of(to) &&
                (m.promo == 0 || m.promo == 5)) {
                make_move(&b, &m);
                found = true;
                break;
            }
        }
        if (!found) {
            break;
        }
        good++;
    }
    if (end) {
        *end = b;
    }
    return good;
}

bool checkmated(const relay_board& b)
{
    int king = -1;
    for (int sq = 0; sq < 64; sq++) {
        if (b.squares[sq] == (b.side ? PIECE_KING : -PIECE_KING)) {
            king = sq;
        }
    }
    return relay_legal_moves(b).empty() && king >= 0 && square_attacked(&b, king, !b.side);
}

struct mate_row {
    const char* fen;
    int plies; // mate given in that many plies; negative: mated
    const char* first_move;
};

// clang-format off
const mate_row mate_rows[] = {
    { "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8" },
    { "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 3, "a1a6" },
    { "k7/8/1K6/8/8/8/8/7R b - - 0 1", -2, "a8b8" }, // mated: its only move, then Rh8
};
// clang-format on

TEST_F(EngineSearch, FindsMatesWithTheirDistance)
{
    for (const mate_row& row : mate_rows) {
        SCOPED_TRACE(row.fen);
        start(row.fen, 0);
        ASSERT_FALSE(engine_run_for(3 * 4915200ull));
        stop_and_wait();
        int plies = row.plies > 0 ? row.plies : -row.plies;
        EXPECT_EQ(read_i16(RAM_SCORE), row.plies > 0 ? 30000 - plies : -(30000 - plies));
        relay_board end;
        ASSERT_EQ(legal_pv_moves(board, &end), plies);
        EXPECT_TRUE(checkmated(end));
        if (row.first_move) {
            relay_move best{static_cast<uint8_t>(relay_square_of(machine_memory[ZP_BEST_FROM])),
                            static_cast<uint8_t>(relay_square_of(machine_memory[ZP_BEST_TO])),
                            machine_memory[ZP_BEST_PROMO]};
            char text[6];
            move_to_text(&best, text);
            EXPECT_STREQ(text, row.first_move);
        }
        EXPECT_EQ(cpu_state.p & 1, 0);
    }
}

// A stalemated root has no move to give and publishes no PV.
TEST_F(EngineSearch, StalematedRootGivesNoMove)
{
    start("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0);
    ASSERT_TRUE(engine_run_for(4915200));
    EXPECT_EQ(cpu_state.p & 1, 1) << "no move in a stalemate";
    EXPECT_EQ(machine_memory[RAM_PV_LENGTH], 0);
}

// A position that stood in the game before (with the same side to move) is a
// draw: a side a queen down goes back to it.
TEST_F(EngineSearch, RepetitionOfTheGameHistoryIsADraw)
{
    ASSERT_TRUE(load_fen("6k1/5ppp/8/q7/8/8/5PPP/6K1 w - - 0 1", &board));
    engine_set_position(board);
    const uint8_t moves[4][2] = {{0x06, 0x07}, {0x76, 0x77}, {0x07, 0x06}, {0x77, 0x76}};
    for (const auto& m : moves) {
        machine_memory[ZP_MV_FROM] = m[0];
        machine_memory[ZP_MV_TO] = m[1];
        machine_memory[ZP_MV_PROMO] = 0;
        ASSERT_EQ(engine_call("play_move", 0, 0, 1000000).p & 1, 0);
    }
    machine_memory[ZP_SEARCH_MODE] = 0;
    machine_memory[RAM_TEST_STOP] = 0;
    engine_start("search_run", 0, 0);
    ASSERT_FALSE(engine_run_for(3 * 4915200ull));
    stop_and_wait();
    EXPECT_EQ(read_i16(RAM_SCORE), 0);
    EXPECT_EQ(machine_memory[ZP_BEST_FROM], 0x06);
    EXPECT_EQ(machine_memory[ZP_BEST_TO], 0x07);

    // without that history the same position is simply lost
    start("6k1/5ppp/8/q7/8/8/5PPP/6K1 w - - 0 1", 0);
    ASSERT_FALSE(engine_run_for(3 * 4915200ull));
    stop_and_wait();
    EXPECT_LT(read_i16(RAM_SCORE), -700);
}

// The transposition table lives on from one search to the next; the mate
// distances must come out exact all the same, in any order of positions.
TEST_F(EngineSearch, MateDistancesStayExactWithTheTableFilled)
{
    for (int round = 0; round < 2; round++) {
        for (const mate_row& row : mate_rows) {
            SCOPED_TRACE(row.fen);
            SCOPED_TRACE(round);
            start(row.fen, 0);
            ASSERT_FALSE(engine_run_for(2 * 4915200ull));
            stop_and_wait();
            int plies = row.plies > 0 ? row.plies : -row.plies;
            EXPECT_EQ(read_i16(RAM_SCORE), row.plies > 0 ? 30000 - plies : -(30000 - plies));
            EXPECT_EQ(legal_pv_moves(board, nullptr), plies);
        }
    }
}

struct draw_row {
    const char* fen;
    bool drawn;
};

// clang-format off
const draw_row draw_rows[] = {
    { "8/8/4k3/8/8/4K3/8/8 w - - 0 1", true },   // bare kings
    { "8/8/4k3/8/8/3BK3/8/8 w - - 0 1", true },  // a bishop alone
    { "8/8/4k3/8/8/3NK3/8/8 b - - 0 1", true },  // a knight alone, the bare king to move
    { "8/8/4k3/8/8/3RK3/8/8 w - - 0 1", false }, // a rook wins
    { "8/8/4k3/8/8/2NNK3/8/8 w - - 0 1", false }, // two knights still count as material
    { "8/8/4k3/8/8/3BK3/7P/8 w - - 0 1", false }, // a pawn besides
};
// clang-format on

// Neither side can mate with a single minor piece: such positions score 0.
TEST_F(EngineSearch, KnownDrawsScoreZero)
{
    for (const draw_row& row : draw_rows) {
        SCOPED_TRACE(row.fen);
        start(row.fen, 0);
        ASSERT_FALSE(engine_run_for(2 * 4915200ull));
        stop_and_wait();
        int score = read_i16(RAM_SCORE);
        if (row.drawn) {
            EXPECT_EQ(score, 0);
        } else {
            EXPECT_NE(score, 0);
        }
    }
}

// In the endgame a king belongs in the centre: the bare king keeps away from
// the corner when it can.
TEST_F(EngineSearch, EndgameKingHeadsForTheCentre)
{
    start("7k/8/8/8/8/8/8/R3K3 b - - 0 1", 0);
    ASSERT_FALSE(engine_run_for(2 * 4915200ull));
    stop_and_wait();
    EXPECT_EQ(machine_memory[ZP_BEST_FROM], 0x77);
    EXPECT_EQ(machine_memory[ZP_BEST_TO], 0x66) << "Kg7, towards the centre";
}

TEST_F(EngineSearch, MaterialCountsFromTheSideToMove)
{
    start("4k3/8/8/8/8/8/8/QQ2K3 b - - 0 1", 0);
    ASSERT_FALSE(engine_run_for(2 * 4915200ull));
    stop_and_wait();
    EXPECT_LT(read_i16(RAM_SCORE), -1500);
}

const char* const middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

TEST_F(EngineSearch, StopAnsweredWithinTwoMilliseconds)
{
    start(middlegame, 0);
    ASSERT_FALSE(engine_run_for(3 * 4915200ull));
    EXPECT_GE(machine_memory[RAM_DEPTH], 2);
    EXPECT_LE(stop_and_wait(), 2 * CYCLES_PER_MS);
    EXPECT_EQ(cpu_state.p & 1, 0);
    relay_board end;
    int length = machine_memory[RAM_PV_LENGTH];
    EXPECT_GE(length, 1);
    EXPECT_EQ(legal_pv_moves(board, &end), length);
    EXPECT_EQ(machine_memory[RAM_PV], machine_memory[ZP_BEST_FROM]);
    EXPECT_EQ(machine_memory[RAM_PV + 1], machine_memory[ZP_BEST_TO]);
    // the search leaves the position as it found it
    relay_board after;
    engine_get_position(&after);
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(after.squares[sq], board.squares[sq]);
    }
}

TEST_F(EngineSearch, StopBeforeDepthOneCompletesDepthOne)
{
    start(middlegame, 0, true);
    ASSERT_TRUE(engine_run_for(20 * 4915200ull));
    EXPECT_EQ(cpu_state.p & 1, 0);
    EXPECT_EQ(machine_memory[RAM_DEPTH], 1);
    EXPECT_EQ(legal_pv_moves(board, nullptr), 1);
    EXPECT_GT(read_u32(RAM_NODES), 30u);
}

TEST_F(EngineSearch, PonderSearchAbortsAtOnce)
{
    start(middlegame, 1, true);
    ASSERT_TRUE(engine_run_for(2 * CYCLES_PER_MS, 100));
    EXPECT_EQ(cpu_state.p & 1, 1) << "no move chosen";
}

TEST_F(EngineSearch, PonderHitContinuesTheCount)
{
    start(middlegame, 1, false, true);
    ASSERT_FALSE(engine_run_for(4915200));
    EXPECT_EQ(machine_memory[ZP_SEARCH_MODE], 0);
    uint32_t before = read_u32(RAM_NODES);
    ASSERT_FALSE(engine_run_for(4915200));
    EXPECT_GT(read_u32(RAM_NODES), before);
    stop_and_wait();
    EXPECT_EQ(cpu_state.p & 1, 0);

    // a new search counts from 0 again
    start(middlegame, 0, true);
    ASSERT_TRUE(engine_run_for(20 * 4915200ull));
    EXPECT_LT(read_u32(RAM_NODES), before);
}

// State of the stepped search below.
uint16_t poll_address;
uint64_t last_poll;
uint64_t longest_gap;
uint64_t stop_at;
int bad_records;
relay_board stepped_board;

// Watches every call of system_poll: the gap since the last one, and the
// record as the relay would read it at that moment.
void watch_polls(uint16_t pc, uint64_t cycles)
{
    if (pc != poll_address) {
        return;
    }
    if (last_poll && cycles - last_poll > longest_gap) {
        longest_gap = cycles - last_poll;
    }
    last_poll = cycles;
    int length = machine_memory[RAM_PV_LENGTH];
    if (length != 0 && (length > 8 || legal_pv_moves(stepped_board, nullptr) != length)) {
        bad_records++;
    }
    if (cycles >= stop_at) {
        machine_memory[RAM_TEST_STOP] = 1;
    }
}

TEST_F(EngineSearch, PollsEveryFiveThousandCyclesAndRecordStaysValid)
{
    const char* fens[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          middlegame,
                          "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/2RQ1RK1 w - - 0 11"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_TRUE(load_fen(fen, &stepped_board));
        engine_set_position(stepped_board);
        {
            relay_board seen;
            engine_get_position(&seen);
            for (int sq = 0; sq < 64; sq++) {
                ASSERT_EQ(seen.squares[sq], stepped_board.squares[sq]) << sq;
            }
        }
        machine_memory[ZP_SEARCH_MODE] = 0;
        machine_memory[RAM_TEST_STOP] = 0;
        poll_address = engine_label("system_poll");
        last_poll = 0;
        longest_gap = 0;
        bad_records = 0;
        stop_at = cpu_state.cycles + 2 * 4915200ull;
        call_result r = engine_step_call("search_run", 0, 0, 4 * 4915200ull, watch_polls);
        ASSERT_TRUE(r.returned);
        EXPECT_LE(longest_gap, 5000u);
        EXPECT_EQ(bad_records, 0);
    }
}

} // namespace
