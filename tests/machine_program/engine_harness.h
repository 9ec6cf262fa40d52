// Host side of the engine tests and benchmark: boots the engine's test image
// in the emulator, calls single routines of it through a trap return address,
// and moves positions and move lists between the program and the relay's rules.
// The cells the relay reads come from the machine's interface; the engine's own
// cells and routines from the test image's debug file, by their names there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "machine_interface.h"
#include "test_boards.h"
#include "relay_rules/board.h"
#include "relay_rules/rules.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "translated_rom/run_loop.h" // NMI_PERIOD

// Address of a label or an equate of the test image, by its name in the
// program's sources (0 when the image has none, or more than one value).
uint16_t engine_label(const char* name);

// Reads one field (key=value, the value maybe in double quotes) of a line of the
// ca65/ld65 debug file; empty when absent.
std::string debug_field(const char* line, const char* key);

// Cells of the engine's interface (engine.inc) that the tests read or set.
extern const uint16_t ZP_MV_FROM;      // mv_from
extern const uint16_t ZP_MV_TO;        // mv_to
extern const uint16_t ZP_MV_PROMO;     // mv_promo
extern const uint16_t ZP_SEARCH_MODE;  // search_mode
extern const uint16_t ZP_BEST_FROM;    // best_from
extern const uint16_t ZP_BEST_TO;      // best_to
extern const uint16_t ZP_BEST_PROMO;   // best_promo
extern const uint16_t ZP_LEGAL_COUNT;  // legal_count
extern const uint16_t RAM_LEGAL_LIST;  // legal_list
extern const uint16_t RAM_PERFT_COUNT; // perft_count
extern const uint16_t ZP_HASH;         // hz, engine-internal: the 24-bit position hash
// Cells of the stand-in system (engine_test_system.s).
extern const uint16_t RAM_TEST_STOP; // TEST_STOP
extern const uint16_t RAM_TEST_HIT;  // TEST_HIT

// Result of a routine call.
struct call_result {
    bool returned;   // the routine came back to the trap
    uint64_t cycles; // machine cycles from the call to the return
    uint8_t a, x, y, p;
};

// Called before every interpreted instruction of a stepped call.
typedef void (*step_hook)(uint16_t pc, uint64_t cycles);

// Powers the machine on with the test image and no module, then runs it until
// the image idles. Returns false when the image or its debug file is missing.
bool engine_boot();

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

uint32_t read_u32(uint16_t address);
int16_t read_i16(uint16_t address);
