// The set-up protocol: the cheapest of three paths brings the machine to the
// go's received position: the opponent's move on a machine in step (A), ENT on a
// fresh machine (B), or a new boot with POS and MEM set-up (C). Every refusal
// ends in the emergency move.
#include "setup_protocol.h"
#include "emergency_move.h"
#include "machine_boot.h"
#include "machine_keys.h"
#include "machine_ram.h"
#include "relay_state.h"
#include "think_loop.h"
#include "journal.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "relay_rules/rules.h"

#include <cstring>

// Tests the state, then polls 5 ms slices at most SETUP_WAIT_ROUNDS times.
static int wait_for_state(uint8_t state)
{
    for (int round = 0; round < SETUP_WAIT_ROUNDS && machine_memory[RAM_STATE] != state; round++)
        run_machine_for(POLL_CYCLES);
    return machine_memory[RAM_STATE] == state;
}

// Tells whether the machine's game is the received game minus its last move.
static int continues_machine_game()
{
    if (!machine_context.machine_in_sync ||
        received_move_count != machine_context.machine_move_count + 1 ||
        strcmp(received_fen_key, machine_context.machine_fen_key) != 0 ||
        machine_memory[RAM_STATE] != MACHINE_STATE_WAITING)
        return 0;
    for (int i = 0; i < machine_context.machine_move_count; i++)
        if (strcmp(received_moves[i], machine_context.machine_moves[i]) != 0)
            return 0;
    return 1;
}

// Tells whether the machine stands untouched in the start position and the go wants it.
static int fresh_machine_wanted()
{
    return machine_context.machine_in_sync && machine_context.machine_move_count == 0 &&
           machine_context.machine_fen_key[0] == 0 &&
           machine_memory[RAM_STATE] == MACHINE_STATE_WAITING &&
           machine_board_matches(&machine_context.machine_board) &&
           cpu_state.cycles < FRESH_MACHINE_LIMIT && received_fen_key[0] == 0 &&
           received_move_count == 0;
}

// Reports a POS failure and puts the machine out of step.
static int pos_failure(const char* journal_format, int state)
{
    journal_printf(journal_format, state);
    uci_printf("info string position FEN non mise en place sur la machine");
    machine_context.machine_in_sync = 0;
    return 0;
}

// Enters every piece from a1 to h8 with five keys, then the side to move.
int pos_setup(const relay_board* board)
{
    set_sensors(board);
    press_key(KEY_POS);
    if (!wait_for_state(MACHINE_STATE_SETUP))
        return pos_failure("mise en place : la machine n'entre pas en mode POS (etat %d)",
                           machine_memory[RAM_STATE]);
    for (int s = 0; s < 64; s++) {
        int piece = board->squares[s];
        if (piece == 0)
            continue;
        int kind = piece < 0 ? -piece : piece;
        press_key(piece > 0 ? KEY_WHITE : KEY_BLACK);
        press_key(coordinate_keys[kind]);
        press_key(coordinate_keys[1 + (s & 7)]);
        press_key(coordinate_keys[1 + (s >> 3)]);
        press_key(KEY_ENT);
    }
    press_key(board->side == 1 ? KEY_WHITE : KEY_BLACK);
    press_key(KEY_ENT);
    press_key(KEY_LEAVE_MODE);
    if (!wait_for_state(MACHINE_STATE_WAITING) || !machine_board_matches(board))
        return pos_failure("mise en place : position de la machine differente (etat %d)",
                           machine_memory[RAM_STATE]);
    // The machine derives its castling rights from the kings and rooks; they are
    // only reported, never entered.
    uint8_t castling = machine_memory[RAM_CASTLING];
    if (castling != board->castling) {
        journal_printf("mise en place : droits de roque de la machine %x, de la FEN %x", castling,
                       (unsigned)board->castling);
        uci_printf("info string roques : la machine deduit ses droits de roque de la place des "
                   "rois et des tours (%x), la FEN dit %x",
                   castling, (unsigned)board->castling);
    }
    if (board->ep != -1)
        uci_printf("info string la machine ne connait pas la prise en passant de la FEN");
    machine_context.machine_board = *board;
    snprintf(machine_context.machine_fen_key, FEN_KEY_BYTES, "%s", received_fen_key);
    return 1;
}

// Plays every received move on the machine in MEM edit mode.
int mem_replay()
{
    press_key(KEY_MEM);
    if (!wait_for_state(MACHINE_STATE_EDIT)) {
        journal_printf("mode edition (MEM) refuse, etat %d", machine_memory[RAM_STATE]);
        machine_context.machine_in_sync = 0;
        return 0;
    }
    for (int i = 0; i < received_move_count; i++) {
        relay_move move;
        if (!find_move(&machine_context.machine_board, received_moves[i], &move) ||
            !play_move_on_machine(&move)) {
            machine_context.machine_in_sync = 0;
            return 0;
        }
    }
    press_key(KEY_LEAVE_MODE);
    if (!wait_for_state(MACHINE_STATE_WAITING)) {
        journal_printf("sortie du mode edition refusee, etat %d", machine_memory[RAM_STATE]);
        machine_context.machine_in_sync = 0;
        return 0;
    }
    return 1;
}

// Boots the machine afresh and sets the received game up on it.
static int set_game_up_again()
{
    journal_printf("partie remise en place (%d coups%s)", received_move_count,
                   received_fen_key[0] != 0 ? ", depuis une FEN" : "");
    if (!machine_boot())
        return 0;
    if (received_fen_key[0] != 0 && !pos_setup(&received_base_board))
        return 0;
    if (received_move_count > 0 && !mem_replay())
        return 0;
    if (!machine_board_matches(&machine_context.machine_board)) {
        journal_printf("partie remise en place : position de la machine differente");
        machine_context.machine_in_sync = 0;
        return 0;
    }
    press_key(KEY_ENT);
    return 1;
}

// Takes path A, B or C, then the think loop; the emergency move on any refusal.
void setup_machine(const go_plan* go)
{
    if (continues_machine_game()) {
        relay_move move;
        // Always found: machine_board is the received position before that move.
        if (find_move(&machine_context.machine_board, received_moves[received_move_count - 1],
                      &move)) {
            if (!play_move_on_machine(&move)) {
                machine_context.machine_in_sync = 0;
                emergency_move(go);
                return;
            }
            think_loop(go);
            return;
        }
    }
    if (fresh_machine_wanted()) {
        press_key(KEY_ENT);
        think_loop(go);
        return;
    }
    if (!set_game_up_again()) {
        emergency_move(go);
        return;
    }
    think_loop(go);
}
