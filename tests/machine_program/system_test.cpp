// Tests of the system half of the machine's program: the boot contract, the
// states and their transitions, move recognition on the sensors, POS set-up,
// MEM replay, ENT and pondering, all driven as the relay drives the machine.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "rules.h"
#include "system_machine.h"

namespace {

// A machine booted from the ROM without a module, at the start position.
class SystemMachine : public ::testing::Test {
protected:
    relay_board board{};

    void SetUp() override
    {
        ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
        set_start_position(&board);
    }

    // ENT in state 0, thinking for a while, ENT again: the machine shows a move.
    void think_and_force(uint64_t think_cycles)
    {
        press(KEY_ENT);
        ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
        run_cycles(think_cycles);
        press(KEY_ENT);
        ASSERT_TRUE(wait_for_state(MACHINE_STATE_SHOWING_MOVE));
    }

    // Makes the shown move on the sensors and waits for state 0.
    void make_shown_move()
    {
        relay_move move;
        ASSERT_TRUE(legal_move(&board, shown_text().c_str(), &move)) << shown_text();
        sensors_move(&board, move.from, move.to);
        ASSERT_TRUE(wait_for_state(MACHINE_STATE_WAITING));
        make_move(&board, &move);
    }
};

TEST(SystemBoot, ContractStandsWithinAHundredMs)
{
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, 100 * MS));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(machine_memory + RAM_SIGNATURE), 3),
              MACHINE_SIGNATURE);
    EXPECT_EQ(ram(RAM_ROM_VERSION), 2); // raised with each change of the program's behaviour
    EXPECT_EQ(ram(RAM_LEVEL), ANALYSIS_LEVEL);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    EXPECT_EQ(ram(RAM_SIDE), 0);
    EXPECT_EQ(ram(RAM_CASTLING), 15);
    EXPECT_EQ(ram(RAM_PONDERING), 0);
    EXPECT_EQ(ram(RAM_PV_LENGTH), 0);
    relay_board start;
    set_start_position(&start);
    EXPECT_TRUE(machine_matches(&start));
}

TEST(SystemBoot, NmiBeforeTheRamClearIsHarmless)
{
    // RAM left full of the gate's open value, as power-on garbage could be.
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, 0));
    std::memset(machine_memory, 0xA5, 0x2000);
    run_cycles(BOOT_CYCLES);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    EXPECT_EQ(ram(RAM_LEVEL), ANALYSIS_LEVEL);
    relay_board start;
    set_start_position(&start);
    EXPECT_TRUE(machine_matches(&start));
    // And the machine works: it answers ENT.
    press(KEY_ENT);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
}

TEST_F(SystemMachine, EntThinksAndEntShowsTheMoveAtOnce)
{
    press(KEY_ENT);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
    run_cycles(500 * MS);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
    EXPECT_GT(nodes(), 0u);
    // From the press to the shown move: one NMI to see the key, then 2 ms.
    key_matrix[0] = 1 << KEY_ENT;
    uint64_t pressed = cpu_state.cycles;
    while (ram(RAM_STATE) == MACHINE_STATE_THINKING && cpu_state.cycles - pressed < 50 * MS) {
        run_cycles(MS / 10);
    }
    uint64_t taken = cpu_state.cycles - pressed;
    key_matrix[0] = 0;
    run_cycles(KEY_HOLD_CYCLES);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_SHOWING_MOVE);
    EXPECT_LT(taken, 0x2000 + 2 * MS);
    relay_move move;
    ASSERT_TRUE(legal_move(&board, shown_text().c_str(), &move)) << shown_text();
    int length = ram(RAM_PV_LENGTH);
    ASSERT_GE(length, 1);
    ASSERT_LE(length, 8);
    EXPECT_EQ(ram(RAM_PV), ram(RAM_SHOWN_MOVE));
    EXPECT_EQ(ram(RAM_PV + 1), ram(RAM_SHOWN_MOVE + 1));
    // Keys mean nothing while the move is shown; only that move is taken.
    press(KEY_ENT);
    press(KEY_MEM);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_SHOWING_MOVE);
    make_shown_move();
    EXPECT_TRUE(machine_matches(&board) || ram(RAM_PONDERING) != 0);
}

TEST_F(SystemMachine, ShowingTakesOnlyTheShownMove)
{
    think_and_force(200 * MS);
    relay_move shown;
    ASSERT_TRUE(legal_move(&board, shown_text().c_str(), &shown));
    // Another legal move of the same side is not taken.
    relay_move moves[256];
    int count = legal_moves(&board, moves);
    int other = 0;
    while (moves[other].from == shown.from && moves[other].to == shown.to) {
        other++;
    }
    ASSERT_LT(other, count);
    sensors_move(&board, moves[other].from, moves[other].to);
    run_cycles(100 * MS);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_SHOWING_MOVE);
    EXPECT_EQ(ram(RAM_SIDE), 0);
    // Put it back, then the shown move is taken.
    sensors_show(&board);
    run_cycles(SENSOR_PAUSE_CYCLES);
    make_shown_move();
    EXPECT_EQ(ram(RAM_SIDE), SIDE_BLACK);
}

TEST_F(SystemMachine, ModesEnterAndLeave)
{
    press(KEY_MEM);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_EDIT);
    press(KEY_ENT); // no thinking in MEM
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_EDIT);
    press(KEY_LEAVE_MODE);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    EXPECT_TRUE(machine_matches(&board));
    press(KEY_POS);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_SETUP);
    press(KEY_LEAVE_MODE);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    // An empty board has no legal move: ENT leaves the machine waiting.
    relay_board empty{};
    empty.side = 1;
    EXPECT_TRUE(machine_matches(&empty));
    EXPECT_EQ(ram(RAM_CASTLING), 0);
    press(KEY_ENT);
    run_cycles(100 * MS);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
}

TEST_F(SystemMachine, MoveInStateZeroStartsTheAnswer)
{
    ASSERT_TRUE(play_on_machine(&board, "e2e4"));
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
    EXPECT_EQ(ram(RAM_SIDE), SIDE_BLACK);
    run_cycles(300 * MS);
    press(KEY_ENT);
    ASSERT_TRUE(wait_for_state(MACHINE_STATE_SHOWING_MOVE));
    relay_move move;
    EXPECT_TRUE(legal_move(&board, shown_text().c_str(), &move)) << shown_text();
}

TEST_F(SystemMachine, LiftedAndPutBackDoesNothing)
{
    press(KEY_MEM);
    sensor_board[1] = static_cast<uint8_t>(sensor_board[1] & ~(1 << 4)); // e2 up
    run_cycles(SENSOR_PAUSE_CYCLES);
    sensor_board[1] = static_cast<uint8_t>(sensor_board[1] | (1 << 4)); // e2 down again
    run_cycles(SENSOR_PAUSE_CYCLES);
    EXPECT_EQ(ram(RAM_SIDE), 0);
    EXPECT_TRUE(machine_matches(&board));
    // The lifted piece is then moved for real.
    ASSERT_TRUE(play_on_machine(&board, "e2e3"));
    EXPECT_TRUE(machine_matches(&board));
}

struct recognition_case {
    const char* name;
    const char* fen;
    const char* moves; // UCI moves made in MEM, separated by spaces
};

const recognition_case recognition_cases[] = {
    {"quiet pawn move", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4"},
    {"capture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5"},
    {"queen takes on h5, d7 also attacked", "4k3/3p4/8/7p/8/8/8/3QK3 w - - 0 1", "d1h5"},
    {"queen takes on d7, h5 also attacked", "4k3/3p4/8/7p/8/8/8/3QK3 w - - 0 1", "d1d7"},
    {"rook captures sharing an origin", "4k3/8/8/8/p6p/8/8/R3K3 w - - 0 1", "a1a4 e8e7 a4h4"},
    {"en passant after the double step", "4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "d7d5 e5d6"},
    {"black en passant", "4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1", "e2e4 f4e3"},
    {"castling both sides", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e8c8"},
    {"castling queen side then king side", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1 e8g8"},
    {"promotion to a queen", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q"},
    {"under-promotion with capture", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n"},
    {"black under-promotion to a rook", "4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1r"},
    {"black promotion to a bishop", "4k3/8/8/8/8/8/1p6/2R1K3 b - - 0 1", "b2c1b"},
    // En passant as the first move after a set-up: the machine never got the
    // FEN's square, so every pawn standing where a double step ends counts.
    {"set-up en passant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6 g8f6"},
    {"set-up en passant on the other side", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "e5d6 c7d6"},
    {"black set-up en passant", "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 0 3", "e4f3 g1f3"},
    {"black set-up en passant on the other side", "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq d3 0 3", "e4d3 c2d3"},
    {"set-up en passant, lower of two pawns", "4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1", "c5d6"},
    {"set-up en passant, upper of two pawns", "4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1", "e5d6"},
    {"set-up en passant onto the h file", "4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1", "g5h6"},
    {"black set-up en passant onto the b file", "4k3/8/8/8/pP6/8/8/4K3 b - b3 0 1", "a4b3"},
};

class SystemMoves : public ::testing::TestWithParam<recognition_case> {};

TEST_P(SystemMoves, RecognisedInEditMode)
{
    const recognition_case& test = GetParam();
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
    relay_board board;
    ASSERT_TRUE(pos_setup(test.fen, &board));
    ASSERT_TRUE(machine_matches(&board));
    press(KEY_MEM);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_EDIT);
    char moves[64];
    std::snprintf(moves, sizeof moves, "%s", test.moves);
    for (char* text = std::strtok(moves, " "); text != nullptr; text = std::strtok(nullptr, " ")) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(play_on_machine(&board, text));
        EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_EDIT);
        EXPECT_TRUE(machine_matches(&board));
    }
    press(KEY_LEAVE_MODE);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SystemMoves, ::testing::ValuesIn(recognition_cases),
                         [](const ::testing::TestParamInfo<recognition_case>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; c++) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

TEST(SystemPromotion, AsksForItsPieceThenAnswers)
{
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
    relay_board board;
    ASSERT_TRUE(pos_setup("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", &board));
    relay_move move;
    ASSERT_TRUE(legal_move(&board, "b7b8r", &move));
    sensors_move(&board, move.from, move.to);
    run_cycles(POLL_CYCLES);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_PROMOTION);
    press(KEY_ENT); // not a piece key: still asking
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_PROMOTION);
    press(KEY_COORDINATE_4); // rook
    make_move(&board, &move);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
    press(KEY_ENT);
    ASSERT_TRUE(wait_for_state(MACHINE_STATE_SHOWING_MOVE));
    EXPECT_EQ(ram(RAM_BOARD + 0x71), 4); // the rook on b8
    EXPECT_TRUE(machine_matches(&board));
}

struct castling_case {
    const char* fen;
    int rights;
};

const castling_case castling_cases[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 15},
    {"r3k3/8/8/8/8/8/8/4K2R w K - 0 1", 1 | 8},
    {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", 2 | 4},
    {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 4 | 8}, // the white king off its square
};

TEST(SystemSetup, FenWithCastlingRightsFromThePlaces)
{
    for (const castling_case& test : castling_cases) {
        SCOPED_TRACE(test.fen);
        ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
        relay_board board;
        ASSERT_TRUE(pos_setup(test.fen, &board));
        EXPECT_TRUE(machine_matches(&board));
        EXPECT_EQ(ram(RAM_CASTLING), test.rights);
    }
}

TEST(SystemSetup, ColourKeyDropsAnUnfinishedEntry)
{
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
    press(KEY_POS);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_SETUP);
    // White, knight, file c, then a colour key: nothing is put.
    press(KEY_WHITE);
    press(KEY_COORDINATE_2); // knight
    press(KEY_COORDINATE_3); // file c
    press(KEY_BLACK);
    press(KEY_COORDINATE_6); // king
    press(KEY_COORDINATE_5); // file e
    press(KEY_COORDINATE_8); // rank 8
    press(KEY_ENT);
    press(KEY_WHITE);
    press(KEY_COORDINATE_6);
    press(KEY_COORDINATE_5);
    press(KEY_COORDINATE_1); // rank 1
    press(KEY_ENT);
    press(KEY_LEAVE_MODE);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    relay_board expected;
    ASSERT_TRUE(load_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1", &expected));
    EXPECT_TRUE(machine_matches(&expected));
}

TEST(SystemSetup, PositionLookingLikeAMoveIsSetUpNotPlayed)
{
    // After 1. e4 the occupancy is that of the start position after e2e4: the
    // sensors change in the very instant POS is pressed.
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
    relay_board board;
    const char* fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    ASSERT_TRUE(load_fen(fen, &board));
    sensors_show(&board);
    key_matrix[0] = 1 << KEY_POS;
    for (int slice = 0; slice < 24; slice++) {
        run_cycles(KEY_HOLD_CYCLES / 12);
        ASSERT_NE(ram(RAM_STATE), MACHINE_STATE_THINKING);
        ASSERT_NE(ram(RAM_STATE), MACHINE_STATE_SHOWING_MOVE);
        ASSERT_EQ(ram(RAM_SIDE), 0);
        if (slice == 11) {
            key_matrix[0] = 0;
        }
    }
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_SETUP);
    ASSERT_TRUE(pos_setup(fen, &board)); // POS again: the set-up starts afresh
    EXPECT_TRUE(machine_matches(&board));
    EXPECT_EQ(ram(RAM_CASTLING), 15);
    run_cycles(200 * MS);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    // Black to move thinks and answers with a black move.
    press(KEY_ENT);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
    run_cycles(200 * MS);
    press(KEY_ENT);
    ASSERT_TRUE(wait_for_state(MACHINE_STATE_SHOWING_MOVE));
    relay_move move;
    EXPECT_TRUE(legal_move(&board, shown_text().c_str(), &move)) << shown_text();
}

// The squares of a UCI move's text.
int text_square(const char* text)
{
    return (text[0] - 'a') + 8 * (text[1] - '1');
}

// Makes an en-passant capture's sensor events (lift the pawn, lift the pawn
// beside it, place on the target) whatever the record's en-passant square.
void en_passant_shape(const relay_board& board, const char* text)
{
    relay_board shaped = board;
    shaped.ep = text_square(text + 2);
    sensors_move(&shaped, text_square(text), text_square(text + 2));
}

// Expects that nothing was made: same state, side and board after 200 ms.
void expect_refused(const relay_board& board, int state)
{
    run_cycles(200 * MS);
    EXPECT_EQ(ram(RAM_STATE), state);
    EXPECT_EQ(ram(RAM_SIDE), board.side == 1 ? 0 : SIDE_BLACK);
    EXPECT_TRUE(machine_matches(&board));
}

struct refused_case {
    const char* name;
    const char* fen;
    const char* move; // shaped as a capture en passant on the sensors
};

const refused_case refused_cases[] = {
    {"the pawn beside is not on the double step's rank", "4k3/8/8/8/3pP3/8/8/4K3 w - - 0 1", "e4d5"},
    {"black: the pawn beside is not on the double step's rank", "4k3/8/8/3Pp3/8/8/8/4K3 b - - 0 1", "e5d4"},
    {"a knight beside", "4k3/8/8/3nP3/8/8/8/4K3 w - - 0 1", "e5d6"},
    {"a pawn of the own side beside", "4k3/8/8/3PP3/8/8/8/4K3 w - - 0 1", "e5d6"},
    {"the side not to move", "4k3/8/8/3pP3/8/8/8/4K3 b - - 0 1", "e5d6"},
    {"both pawns gone would expose the king", "4k3/8/8/K2pP2r/8/8/8/8 w - - 0 1", "e5d6"},
};

TEST(SystemSetupEnPassant, RefusedWhereNoDoubleStepCanHaveEnded)
{
    for (const refused_case& test : refused_cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
        relay_board board;
        ASSERT_TRUE(pos_setup(test.fen, &board));
        press(KEY_MEM);
        ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_EDIT);
        en_passant_shape(board, test.move);
        expect_refused(board, MACHINE_STATE_EDIT);
    }
}

// A set-up where white may take en passant on d6, black's king on e8.
const char* const setup_d6 = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";

TEST(SystemSetupEnPassant, LapsesAfterTheFirstMove)
{
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
    relay_board board;
    ASSERT_TRUE(pos_setup(setup_d6, &board));
    press(KEY_MEM);
    ASSERT_TRUE(play_on_machine(&board, "e1e2"));
    ASSERT_TRUE(play_on_machine(&board, "e8e7"));
    en_passant_shape(board, "e5d6");
    expect_refused(board, MACHINE_STATE_EDIT);
}

TEST(SystemSetupEnPassant, LapsesWhenMemIsLeftWithoutAMove)
{
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
    relay_board board;
    ASSERT_TRUE(pos_setup(setup_d6, &board));
    press(KEY_MEM);
    press(KEY_LEAVE_MODE);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    en_passant_shape(board, "e5d6");
    expect_refused(board, MACHINE_STATE_WAITING);
    // The other moves stand: put the pawns back and play one.
    sensors_show(&board);
    run_cycles(SENSOR_PAUSE_CYCLES);
    ASSERT_TRUE(play_on_machine(&board, "e5e6"));
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
}

TEST(SystemSetupEnPassant, NewPosGrantsItAgain)
{
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
    relay_board board;
    ASSERT_TRUE(pos_setup(setup_d6, &board));
    press(KEY_MEM);
    ASSERT_TRUE(play_on_machine(&board, "e1d1"));
    press(KEY_LEAVE_MODE);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    ASSERT_TRUE(pos_setup(setup_d6, &board));
    press(KEY_MEM);
    ASSERT_TRUE(play_on_machine(&board, "e5d6"));
    EXPECT_TRUE(machine_matches(&board));
}

TEST(SystemSetupEnPassant, TakenInStateZeroButNeverBySearch)
{
    // White's only move is the capture en passant: the search finds none and
    // the machine stays waiting; the opponent may still make it.
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
    relay_board board;
    ASSERT_TRUE(pos_setup("4k3/8/4b3/3pP3/8/8/5q2/7K w - d6 0 1", &board));
    press(KEY_ENT);
    run_cycles(200 * MS);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    ASSERT_TRUE(machine_matches(&board));
    ASSERT_TRUE(play_on_machine(&board, "e5d6"));
    press(KEY_ENT);
    ASSERT_TRUE(wait_for_state(MACHINE_STATE_SHOWING_MOVE));
    EXPECT_TRUE(machine_matches(&board)); // the pawn on d5 is gone
    relay_move move;
    EXPECT_TRUE(legal_move(&board, shown_text().c_str(), &move)) << shown_text();
}

TEST_F(SystemMachine, MemReplaysAGame)
{
    press(KEY_MEM);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_EDIT);
    const char* game[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5c6", "d7c6", "e1g1", "f7f6"};
    for (const char* text : game) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(play_on_machine(&board, text));
        EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_EDIT);
    }
    press(KEY_LEAVE_MODE);
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    EXPECT_TRUE(machine_matches(&board));
    EXPECT_EQ(ram(RAM_CASTLING), 4 | 8);
    think_and_force(300 * MS);
    relay_move move;
    EXPECT_TRUE(legal_move(&board, shown_text().c_str(), &move)) << shown_text();
}

TEST_F(SystemMachine, NoLegalMoveStaysWaiting)
{
    relay_board mated;
    ASSERT_TRUE(pos_setup("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", &mated));
    press(KEY_ENT);
    run_cycles(200 * MS);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    // A move that mates the machine: taken, and the machine stays waiting.
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, nullptr, BOOT_CYCLES));
    ASSERT_TRUE(pos_setup("7k/8/6K1/8/8/8/8/Q7 w - - 0 1", &mated));
    ASSERT_TRUE(play_on_machine(&mated, "a1a8"));
    run_cycles(200 * MS);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    EXPECT_EQ(ram(RAM_SIDE), SIDE_BLACK);
}

// A machine that thought on 1. e4 and shows its move; make_machine_move
// makes that move on the sensors, after which the machine ponders.
class SystemPonder : public SystemMachine {
protected:
    std::string expected;
    relay_move shown{};
    uint8_t snapshot[RAM_PV + 16 - RAM_DEPTH];

    void SetUp() override
    {
        SystemMachine::SetUp();
        ASSERT_TRUE(play_on_machine(&board, "e2e4"));
        run_cycles(1500 * MS);
        press(KEY_ENT);
        ASSERT_TRUE(wait_for_state(MACHINE_STATE_SHOWING_MOVE));
        ASSERT_GE(ram(RAM_PV_LENGTH), 2);
        ASSERT_TRUE(legal_move(&board, shown_text().c_str(), &shown));
        std::memcpy(snapshot, machine_memory + RAM_DEPTH, sizeof snapshot);
    }

    // Makes the shown move as the relay does and reads the expected reply.
    void make_machine_move()
    {
        sensors_move(&board, shown.from, shown.to);
        ASSERT_TRUE(wait_for_state(MACHINE_STATE_WAITING));
        make_move(&board, &shown);
        ASSERT_NE(ram(RAM_PONDERING), 0);
        read_expected();
    }

    void read_expected()
    {
        expected = machine_move_text(ram(RAM_PV + 2), ram(RAM_PV + 3), 0);
        relay_move reply;
        ASSERT_TRUE(legal_move(&board, expected.c_str(), &reply)) << expected;
    }

    // The record, depth to PV, as the finished search left it.
    bool record_unchanged()
    {
        const uint8_t* record = machine_memory + RAM_DEPTH;
        const int pv_first = RAM_PV_LENGTH - RAM_DEPTH;
        return std::memcmp(snapshot, record, RAM_SCORE + 2 - RAM_DEPTH) == 0 &&
               std::memcmp(snapshot + pv_first, record + pv_first, RAM_PV + 16 - RAM_PV_LENGTH) ==
                   0;
    }
};

TEST_F(SystemPonder, RecordStandsForAHundredMsThenThePonderSearchRuns)
{
    // A quiet reply to 1. e4: lift, pause, place, then watch the state closely.
    ASSERT_EQ(board.squares[shown.to], 0);
    sensor_board[shown.from >> 3] = static_cast<uint8_t>(sensor_board[shown.from >> 3] & ~(1 << (shown.from & 7)));
    run_cycles(SENSOR_PAUSE_CYCLES);
    sensor_board[shown.to >> 3] = static_cast<uint8_t>(sensor_board[shown.to >> 3] | (1 << (shown.to & 7)));
    while (ram(RAM_STATE) != MACHINE_STATE_WAITING) {
        ASSERT_TRUE(record_unchanged());
        run_cycles(MS / 4);
        ASSERT_LT(cpu_state.cycles, 100000000u);
    }
    EXPECT_NE(ram(RAM_PONDERING), 0);
    make_move(&board, &shown);
    read_expected();
    uint64_t entered = cpu_state.cycles;
    while (cpu_state.cycles - entered < 100 * MS + MS) {
        ASSERT_TRUE(record_unchanged()) << (cpu_state.cycles - entered) / MS << " ms";
        run_cycles(MS / 4);
    }
    run_cycles(1000 * MS);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_WAITING);
    EXPECT_NE(ram(RAM_PONDERING), 0);
    EXPECT_GT(nodes(), 0u);
    EXPECT_FALSE(record_unchanged());
}

TEST_F(SystemPonder, HitContinuesTheSearch)
{
    make_machine_move();
    run_cycles(1000 * MS);
    uint32_t before = nodes();
    int depth_before = ram(RAM_DEPTH);
    ASSERT_GT(before, 0u);
    ASSERT_TRUE(play_on_machine(&board, expected.c_str()));
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
    EXPECT_EQ(ram(RAM_PONDERING), 0);
    EXPECT_GE(nodes(), before);
    EXPECT_GE(ram(RAM_DEPTH), depth_before);
    press(KEY_ENT);
    ASSERT_TRUE(wait_for_state(MACHINE_STATE_SHOWING_MOVE));
    relay_move move;
    EXPECT_TRUE(legal_move(&board, shown_text().c_str(), &move)) << shown_text();
    EXPECT_TRUE(machine_matches(&board));
}

TEST_F(SystemPonder, OtherMoveStartsANewSearch)
{
    make_machine_move();
    run_cycles(1000 * MS);
    uint32_t before = nodes();
    relay_move moves[256];
    int count = legal_moves(&board, moves);
    int other = 0;
    char text[6];
    do {
        move_to_text(&moves[other], text);
    } while (expected == text && ++other < count);
    ASSERT_LT(other, count);
    ASSERT_TRUE(play_on_machine(&board, text));
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
    EXPECT_EQ(ram(RAM_PONDERING), 0);
    EXPECT_LT(nodes(), before);
    run_cycles(200 * MS);
    press(KEY_ENT);
    ASSERT_TRUE(wait_for_state(MACHINE_STATE_SHOWING_MOVE));
    relay_move move;
    EXPECT_TRUE(legal_move(&board, shown_text().c_str(), &move)) << shown_text();
    EXPECT_TRUE(machine_matches(&board));
}

TEST_F(SystemPonder, KeyAbortsPonderingThenActs)
{
    make_machine_move();
    run_cycles(500 * MS);
    press(KEY_MEM);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_EDIT);
    EXPECT_EQ(ram(RAM_PONDERING), 0);
    EXPECT_TRUE(machine_matches(&board));
    // The expected reply made in MEM is only made, not answered.
    ASSERT_TRUE(play_on_machine(&board, expected.c_str()));
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_EDIT);
    EXPECT_TRUE(machine_matches(&board));
}

} // namespace
