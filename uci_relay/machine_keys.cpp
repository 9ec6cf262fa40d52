// Keys and sensors: the relay presses the machine's keys and moves pieces on its
// sensory board the way a player does; time passes only in fixed slices of
// machine time.
#include "machine_keys.h"
#include "machine_ram.h"
#include "relay_state.h"
#include "journal.h"
#include "machine_core/bus.h"
#include "relay_rules/rules.h"

// Sets the key's bit, runs, clears its whole byte, runs: 120 ms of machine time.
void press_key(int key)
{
    key_matrix[key >> 3] |= (uint8_t)(1u << (key & 7));
    run_machine_for(KEY_HOLD_CYCLES);
    key_matrix[key >> 3] = 0;
    run_machine_for(KEY_HOLD_CYCLES);
}

// Clears a square's sensor bit (a piece lifted).
static void lift(int square)
{
    sensor_board[square >> 3] &= (uint8_t) ~(1u << (square & 7));
}

// Sets a square's sensor bit (a piece placed).
static void place(int square)
{
    sensor_board[square >> 3] |= (uint8_t)(1u << (square & 7));
}

// Gives the machine SENSOR_PAUSE_CYCLES to see the change.
static void pause_sensors()
{
    run_machine_for(SENSOR_PAUSE_CYCLES);
}

// Tells en passant, capture, castling and the plain move apart by the board before it.
void sensor_move(const relay_board* board, uint8_t from, uint8_t to)
{
    int piece = board->squares[from];
    int kind = piece < 0 ? -piece : piece;
    if (kind == PIECE_PAWN && to == board->ep && board->squares[to] == 0) {
        lift(from);
        pause_sensors();
        lift(piece > 0 ? to - 8 : to + 8);
        pause_sensors();
        place(to);
        pause_sensors();
    } else if (board->squares[to] != 0) {
        lift(from);
        pause_sensors();
        lift(to);
        pause_sensors();
        place(to);
        pause_sensors();
    } else if (kind == PIECE_KING && (to - from == 2 || from - to == 2)) {
        // The four changes of a castling come at once, then a single pause.
        lift(from);
        place(to);
        lift(to > from ? from + 3 : from - 4);
        place(to > from ? from + 1 : from - 1);
        pause_sensors();
    } else {
        lift(from);
        pause_sensors();
        place(to);
        pause_sensors();
    }
}

// Watches for the machine to take the move: its side changes, or it starts thinking
// or answering from the waiting state; a promotion key is pressed once when asked.
int play_move_on_machine(const relay_move* move)
{
    uint8_t side0 = machine_memory[RAM_SIDE];
    uint8_t state0 = machine_memory[RAM_STATE];
    sensor_move(&machine_context.machine_board, move->from, move->to);
    int promotion_pressed = 0;
    int taken = 0;
    for (int pass = 0; pass < PLAY_MOVE_PASSES && !taken; pass++) {
        uint8_t state = machine_memory[RAM_STATE];
        if (state == MACHINE_STATE_PROMOTION && move->promo != 0 && move->promo < 6 &&
            !promotion_pressed) {
            press_key(promotion_keys[move->promo]);
            promotion_pressed = 1;
            state = machine_memory[RAM_STATE];
        }
        if (machine_memory[RAM_SIDE] != side0 ||
            (state0 == MACHINE_STATE_WAITING &&
             (state == MACHINE_STATE_THINKING || state == MACHINE_STATE_SHOWING_MOVE))) {
            taken = 1;
            break;
        }
        run_machine_for(POLL_CYCLES);
    }
    move_text text;
    move_to_text(move, text);
    if (!taken) {
        journal_printf("coup %s non pris par la machine (etat %d)", text,
                       machine_memory[RAM_STATE]);
        return 0;
    }
    record_machine_move(move, text);
    return 1;
}
