// Host side of the engine tests and benchmark: boots the engine's test image
// in the emulator, calls single routines of it through a trap return address,
// and moves positions and move lists between the program and the relay's rules.
#pragma once
#include <cstdint>
#include <vector>
#include "relay_rules/board.h"
#include "relay_rules/rules.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "translated_rom/run_loop.h" // NMI_PERIOD

// RAM cells of the program that the tests read or set.
constexpr uint16_t RAM_REC_DEPTH = 0x0200;
constexpr uint16_t RAM_REC_SCORE = 0x0201;
constexpr uint16_t RAM_REC_PVLEN = 0x0208;
constexpr uint16_t RAM_REC_PV = 0x0209;
constexpr uint16_t RAM_SIDE_CELL = 0x0207;
constexpr uint16_t RAM_CASTLING_CELL = 0x00D6;
constexpr uint16_t RAM_BOARD_CELLS = 0x0300;
constexpr uint16_t RAM_NODE_COUNT = 0x16D8;
constexpr uint16_t ZP_MV_FROM = 0x40;
constexpr uint16_t ZP_MV_TO = 0x41;
constexpr uint16_t ZP_MV_PROMO = 0x42;
constexpr uint16_t ZP_SEARCH_MODE = 0x43;
constexpr uint16_t ZP_BEST_FROM = 0x44;
constexpr uint16_t ZP_BEST_TO = 0x45;
constexpr uint16_t ZP_BEST_PROMO = 0x46;
constexpr uint16_t ZP_LEGAL_COUNT = 0x47;
constexpr uint16_t RAM_LEGAL_LIST = 0x16DC;
constexpr uint16_t ZP_HASH = 0x81; // engine-internal: the 24-bit position hash
constexpr uint16_t RAM_PERFT_COUNT = 0x1A4C;
// Cells of the stand-in system (engine_test_system.s).
constexpr uint16_t RAM_TEST_STOP = 0x0221;
constexpr uint16_t RAM_TEST_HIT = 0x0222;

// Result of a routine call.
struct call_result {
    bool returned;   // the routine came back to the trap
    uint64_t cycles; // machine cycles from the call to the return
    uint8_t a, x, y, p;
};

// Called before every interpreted instruction of a stepped call.
typedef void (*step_hook)(uint16_t pc, uint64_t cycles);

// Loads the test image and its labels once, then boots the machine: RAM
// cleared, reset run until the image idles. Returns false when the files are missing.
bool engine_boot();

// Address of a label of the test image (0 when it has none).
uint16_t engine_label(const char* name);

// Calls the routine with the NMI running, in slices of slice_cycles,
// until it returns or limit_cycles have passed.
call_result engine_call(const char* name, uint8_t a, uint8_t x, uint64_t limit_cycles,
                        uint64_t slice_cycles = 20000);

// Calls the routine one interpreted instruction at a time (no NMI), calling
// hook before each instruction, until it returns or limit_cycles have passed.
call_result engine_step_call(const char* name, uint8_t a, uint8_t x, uint64_t limit_cycles,
                             step_hook hook);

// Enters a routine (as engine_call) without running it; engine_run_for runs
// it for at most cycles in slices and returns true once it has returned.
void engine_start(const char* name, uint8_t a, uint8_t x);
bool engine_run_for(uint64_t cycles, uint64_t slice_cycles = 20000);

// Reads a FEN text into a relay board; false when it is refused.
bool board_from_text(const char* fen, relay_board* board);

// Puts a relay position on the program (board_clear, board_put, side and
// castling cells) and runs board_sync through a perft-free routine.
void engine_set_position(const relay_board& board);

// Reads the program's position back into a relay board (en passant left -1).
void engine_get_position(relay_board* board);

// Runs gen_legal and returns its list as relay moves (sorted).
std::vector<relay_move> engine_legal_moves();

// The relay's legal moves of a position, sorted like engine_legal_moves.
std::vector<relay_move> relay_legal_moves(const relay_board& board);

// Counts leaf nodes with the relay's rules.
uint64_t relay_perft(const relay_board& board, int depth);

// The 0x88 square of a relay square and back.
uint8_t square_0x88(int square);
int square_64(uint8_t square);

uint32_t read_u32(uint16_t address);
int16_t read_i16(uint16_t address);
