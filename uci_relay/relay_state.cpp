// The relay's static state for the whole process, and the one routine that turns
// the last received position (start position or FEN fields, then the moves) into
// the boards the go command works on.
#include "relay_state.h"
#include "relay_rules/rules.h"

#include <cstring>

machine_record machine_context;

char command_line[LINE_SLOT_BYTES];
move_text received_moves[MACHINE_MOVE_SLOTS];
int received_move_count;
int fen_field_count;
char received_fen_key[FEN_KEY_BYTES];
int go_count;
char saved_go[LINE_SLOT_BYTES];
int go_ponder_pending;
int saved_go_line;
int go_from_ponderhit;
int ponder_option;
int boot_count;
relay_board received_base_board;
relay_board received_board;

// Builds the base position, then makes every received move, which must match a
// legal move's text exactly.
int build_received_position()
{
    int usable = 1;
    if (received_fen_key[0] == 0)
        set_start_position(&received_base_board);
    else
        usable = board_from_fen(fen_field_count, &received_base_board);
    received_board = received_base_board;
    if (!usable)
        return 0;
    for (int i = 0; i < received_move_count; i++) {
        relay_move move;
        if (!find_move(&received_board, received_moves[i], &move))
            return 0;
        make_move(&received_board, &move);
    }
    return 1;
}

// Records one move the machine took on its board.
void record_machine_move(const relay_move* move, const char* text)
{
    if (machine_context.machine_move_count >= MACHINE_MOVE_SLOTS) {
        machine_context.machine_in_sync = 0;
        return;
    }
    char* slot = machine_context.machine_moves[machine_context.machine_move_count++];
    strncpy(slot, text, sizeof(move_text) - 1);
    slot[sizeof(move_text) - 1] = 0;
    make_move(&machine_context.machine_board, move);
}

// Zeroes every field and variable of this unit.
void relay_state_reset()
{
    memset(&machine_context, 0, sizeof machine_context);
    memset(command_line, 0, sizeof command_line);
    memset(received_moves, 0, sizeof received_moves);
    received_move_count = 0;
    fen_field_count = 0;
    memset(received_fen_key, 0, sizeof received_fen_key);
    go_count = 0;
    memset(saved_go, 0, sizeof saved_go);
    go_ponder_pending = 0;
    saved_go_line = 0;
    go_from_ponderhit = 0;
    ponder_option = 0;
    boot_count = 0;
    memset(&received_base_board, 0, sizeof received_base_board);
    memset(&received_board, 0, sizeof received_board);
}
