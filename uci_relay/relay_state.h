// The relay's record of what the emulated machine holds (machine_context), the
// command-side variables that keep the last received position and the go
// bookkeeping, and the building of the received position into boards.
#pragma once
#include "journal.h"
#include "line_queue.h"
#include "relay_rules/board.h"

#include <cstdint>

constexpr int MACHINE_MOVE_SLOTS = 1200;
constexpr int MAX_RECEIVED_MOVES = 1199;
constexpr int FEN_KEY_BYTES = 400;
constexpr int PONDER_TEXT_BYTES = 8;
constexpr int RAM_SNAPSHOT_BYTES = 32;

struct machine_record {
    int32_t machine_ready;   // booted successfully
    int32_t module_missing;  // module image missing or short at the last boot
    int32_t machine_in_sync; // the machine's game equals machine_board and machine_moves
    relay_board machine_board;
    move_text machine_moves[MACHINE_MOVE_SLOTS];
    int32_t machine_move_count;
    char machine_fen_key[FEN_KEY_BYTES]; // received_fen_key of its set-up; empty for the start
    int32_t last_go_played;              // 1 when the last go was answered with the machine's move
    char ponder_text[PONDER_TEXT_BYTES]; // the reply the machine expects, empty when none
    relay_move ponder_move;
    uint8_t ram_snapshot[RAM_SNAPSHOT_BYTES]; // RAM from RAM_DEPTH on, right after its move
    double vitesse; // 0 as fast as the host allows, f > 0 f times real speed
    char rom_path[PATH_BYTES];
    char module_path[PATH_BYTES];
};

extern machine_record machine_context;

extern char command_line[LINE_SLOT_BYTES];
extern move_text received_moves[MACHINE_MOVE_SLOTS];
extern int received_move_count;
extern int fen_field_count;
extern char received_fen_key[FEN_KEY_BYTES];
extern int go_count;
extern char saved_go[LINE_SLOT_BYTES];
extern int go_ponder_pending;
// The number, among the go lines taken from the queue, of the pending go ponder's
// line, which the search that its ponderhit starts keeps.
extern int saved_go_line;
// Set by "ponderhit" for the go command it runs from saved_go.
extern int go_from_ponderhit;
extern int ponder_option;
extern int boot_count;
extern relay_board received_base_board;
extern relay_board received_board;

// Builds received_base_board and received_board from the received position; 1 usable, 0 refused.
int build_received_position();

// Appends the move to machine_moves and makes it on machine_board; a full list
// (which the set-up rules never let happen) puts the machine out of step instead.
void record_machine_move(const relay_move* move, const char* text);

// Puts machine_context and the command-side variables back to zero (for tests).
void relay_state_reset();
