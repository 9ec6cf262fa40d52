// The machine model of the driver tests: between the relay's runs it reads the
// key edges and the settled sensor occupancy, moves through the machine states
// as the ROM does, and publishes its board, side, search record and nodes in RAM.
#include "model_machine.h"
#include "fake_machine.h"
#include "machine_keys.h"
#include "machine_ram.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "relay_rules/rules.h"

#include <cstring>

// The model stands in for the program through one entry, model_run, which the fake machine calls
// with a cycle deadline. A run powers on if a boot was just made, passes new key presses to on_key
// and then a changed occupancy to on_sensors, and adds nodes while the state is thinking. The
// position lives in game and the mode in state; publish copies both to RAM at the end of each run,
// so RAM edits to the board, side or state do not reach the model. Call model_machine_install
// first, since it hooks the model in and clears the faults and counters.
model_faults model_fault;
int model_ent_presses;
int model_pos_presses;
int model_mem_presses;
int model_resets;
std::string model_next_move;

namespace {

relay_board game;
uint8_t state;
// This and pending_promotion have meaning only in the promotion state: on_sensors fills them and
// on_key uses them once the piece key arrives.
uint8_t state_before_promotion;
relay_move pending_promotion;
uint8_t last_keys[2];
uint8_t last_sensors[8];
// Square that was filled most recently, or -1 after a move was taken. It tells apart moves that
// leave the same occupancy.
int last_placed;
// Keys of one setup entry in order: colour, piece type, file, rank. pos_length says how many are
// held.
int pos_sequence[5];
int pos_length;
uint32_t nodes;
bool stray_pawn;

// Reads the occupancy bit of a square.
bool occupied(const uint8_t* sensors, int s)
{
    // Eight squares share a byte: square 28 is bit 4 of byte 3.
    return (sensors[s >> 3] >> (s & 7)) & 1;
}

// Writes the board, side, state and counters into RAM.
void publish()
{
    memset(machine_memory + RAM_BOARD, 0, 0x78);
    for (int s = 0; s < 64; s++)
        machine_memory[RAM_BOARD + machine_square_of(s)] = machine_piece_code(game.squares[s]);
    // The extra pawn goes in after the board loop, which would otherwise overwrite it. It is
    // absent from game, so the RAM board and the model's own position disagree on purpose.
    if (stray_pawn)
        machine_memory[RAM_BOARD + 0x33] = 1;
    machine_memory[RAM_SIDE] = game.side == 1 ? 0 : SIDE_BLACK;
    machine_memory[RAM_STATE] = state;
    memcpy(machine_memory + RAM_NODES, &nodes, 4);
}

// Powers the program on: signature, level, start position, state 0.
void power_on()
{
    memset(machine_memory, 0, 0x2000);
    memcpy(machine_memory + RAM_SIGNATURE, MACHINE_SIGNATURE, sizeof MACHINE_SIGNATURE - 1);
    machine_memory[RAM_ROM_VERSION] = 1;
    machine_memory[RAM_LEVEL] = ANALYSIS_LEVEL;
    set_start_position(&game);
    machine_memory[RAM_CASTLING] = 15;
    state = MACHINE_STATE_WAITING;
    // Pieces already standing at power-on become the baseline and do not count as a change. Keys
    // start as released, so one held through the boot acts as a fresh press in the same run.
    memcpy(last_sensors, sensor_board, 8);
    memset(last_keys, 0, 2);
    last_placed = -1;
    nodes = 0;
    stray_pawn = false;
    model_resets++;
}

// Returns the index of a coordinate key (1..8), or 0.
int coordinate_of(int key)
{
    for (int i = 1; i <= 8; i++)
        if (coordinate_keys[i] == key)
            return i;
    return 0;
}

// Chooses the move to show: model_next_move when legal, else the first legal move.
bool choose_move(relay_move* out)
{
    relay_move moves[MOVE_LIST_CAPACITY];
    int n = legal_moves(&game, moves);
    if (n == 0)
        return false;
    // A wanted move is used once and then emptied. If it is not legal here it stays stored, and
    // the first legal move is taken instead.
    if (!model_next_move.empty() && find_move(&game, model_next_move.c_str(), out)) {
        model_next_move.clear();
        return true;
    }
    *out = moves[0];
    return true;
}

// Writes the search record of a search on the current position.
void publish_search(const relay_move* best)
{
    // The length is zero while the moves are rewritten and gets its real value last, so it never
    // covers a move that is not there yet.
    machine_memory[RAM_PV_LENGTH] = 0;
    // The depth climbs by one per 20000 nodes and wraps after 20: 50000 nodes give 1 + 2 = 3, and
    // 400000 give 1 again.
    machine_memory[RAM_DEPTH] = (uint8_t)(1 + nodes / 20000 % 20);
    machine_memory[RAM_SCORE] = 25;
    machine_memory[RAM_SCORE + 1] = 0;
    machine_memory[RAM_PV] = machine_square_of(best->from);
    machine_memory[RAM_PV + 1] = machine_square_of(best->to);
    relay_board after = game;
    make_move(&after, best);
    relay_move replies[MOVE_LIST_CAPACITY];
    // The line holds the best move plus the first legal reply. A move that leaves no reply, such
    // as mate, gives length 1.
    int length = 1;
    if (legal_moves(&after, replies) > 0) {
        machine_memory[RAM_PV + 2] = machine_square_of(replies[0].from);
        machine_memory[RAM_PV + 3] = machine_square_of(replies[0].to);
        length = 2;
    }
    machine_memory[RAM_PV_LENGTH] = (uint8_t)length;
}

// Shows the chosen move in state 2.
void show_move()
{
    relay_move best;
    // With the fault set, choose_move is not called, so the wanted move is kept. Without a legal
    // move the state also falls back to waiting.
    if (model_fault.shows_nothing || !choose_move(&best)) {
        state = MACHINE_STATE_WAITING;
        return;
    }
    publish_search(&best);
    machine_memory[RAM_SHOWN_MOVE] = machine_square_of(best.from);
    machine_memory[RAM_SHOWN_MOVE + 1] = machine_square_of(best.to);
    machine_memory[RAM_SHOWN_MOVE + 2] = best.promo;
    // Overrides come after the real bytes so that they win. Negative means no override, which
    // leaves 0 usable as a forced byte. The move is not played on game here; that waits until the
    // sensors show it.
    for (int i = 0; i < 3; i++)
        if (model_fault.shown_override[i] >= 0)
            machine_memory[RAM_SHOWN_MOVE + i] = (uint8_t)model_fault.shown_override[i];
    state = MACHINE_STATE_SHOWING_MOVE;
}

// Acts on one newly pressed key.
void on_key(int key)
{
    // Any key ends pondering before it acts.
    machine_memory[RAM_PONDERING] = 0;
    // Setup handles each key itself and returns, so ENT presses made here are not counted in
    // model_ent_presses.
    if (state == MACHINE_STATE_SETUP) {
        if (key == KEY_LEAVE_MODE) {
            // Castling rights follow from kings and rooks on their home squares. The start
            // position gives 1 + 2 + 4 + 8 = 15, the same value power_on writes.
            int c = 0;
            if (game.squares[4] == PIECE_KING && game.squares[7] == PIECE_ROOK)
                c |= 1;
            if (game.squares[4] == PIECE_KING && game.squares[0] == PIECE_ROOK)
                c |= 2;
            if (game.squares[60] == -PIECE_KING && game.squares[63] == -PIECE_ROOK)
                c |= 4;
            if (game.squares[60] == -PIECE_KING && game.squares[56] == -PIECE_ROOK)
                c |= 8;
            game.castling = c;
            machine_memory[RAM_CASTLING] = (uint8_t)c;
            // The occupancy after setup becomes the new baseline, so the pieces just placed are
            // not read as a move.
            memcpy(last_sensors, sensor_board, 8);
            state = MACHINE_STATE_WAITING;
        } else if (key == KEY_WHITE || key == KEY_BLACK) {
            // A colour key restarts the entry wherever it stood. ENT after the colour alone sets
            // the side to move; ENT after four keys places a piece.
            pos_sequence[0] = key;
            pos_length = 1;
        } else if (key == KEY_ENT && pos_length == 1) {
            game.side = pos_sequence[0] == KEY_WHITE ? 1 : 0;
            pos_length = 0;
        } else if (key == KEY_ENT && pos_length == 4) {
            int type = coordinate_of(pos_sequence[1]);
            // File index 5 and rank index 1 give (5 - 1) + 8 * (1 - 1) = 4, the white king's home
            // square.
            int square =
                (coordinate_of(pos_sequence[2]) - 1) + 8 * (coordinate_of(pos_sequence[3]) - 1);
            if (type >= 1 && type <= 6 && square >= 0 && square < 64)
                game.squares[square] = (int8_t)(pos_sequence[0] == KEY_WHITE ? type : -type);
            pos_length = 0;
        } else if (pos_length > 0 && pos_length < 4) {
            pos_sequence[pos_length++] = key;
        }
        return;
    }
    if (state == MACHINE_STATE_PROMOTION) {
        // Four keys name the piece; another key leaves the question open and the move unplayed.
        int code = key == 8 ? 5 : key == 15 ? 4 : key == 14 ? 3 : key == 13 ? 2 : 0;
        if (code == 0)
            return;
        pending_promotion.promo = (uint8_t)code;
        make_move(&game, &pending_promotion);
        state = state_before_promotion == MACHINE_STATE_EDIT ? MACHINE_STATE_EDIT
                                                             : MACHINE_STATE_THINKING;
        return;
    }
    if (key == KEY_ENT) {
        model_ent_presses++;
        if (state == MACHINE_STATE_WAITING)
            state = MACHINE_STATE_THINKING;
        else if (state == MACHINE_STATE_THINKING && !model_fault.keeps_thinking)
            show_move();
    } else if (key == KEY_POS && state == MACHINE_STATE_WAITING && !model_fault.ignores_pos_key) {
        model_pos_presses++;
        // The board is emptied, but castling rights keep their old value until setup is left and
        // they are worked out again.
        memset(game.squares, 0, 64);
        game.side = 1;
        game.ep = -1;
        pos_length = 0;
        state = MACHINE_STATE_SETUP;
    } else if (key == KEY_MEM && state == MACHINE_STATE_WAITING && !model_fault.ignores_mem_key) {
        model_mem_presses++;
        state = MACHINE_STATE_EDIT;
    } else if (key == KEY_LEAVE_MODE && state == MACHINE_STATE_EDIT) {
        state = MACHINE_STATE_WAITING;
    }
}

// Finds the one legal move that the occupancy and the last placed square show.
bool recognise_move(relay_move* out)
{
    relay_move moves[MOVE_LIST_CAPACITY];
    int n = legal_moves(&game, moves);
    int found = 0;
    for (int i = 0; i < n; i++) {
        // Each legal move is tried on a copy and its resulting occupancy compared with the
        // sensors. A piece with two captures leaves the same occupancy after either, so the last
        // placed square decides. The output may be written even when the result is false.
        relay_board after = game;
        make_move(&after, &moves[i]);
        bool same = true;
        for (int s = 0; s < 64 && same; s++)
            same = (after.squares[s] != 0) == occupied(sensor_board, s);
        int piece = game.squares[moves[i].from];
        // Castling moves two pieces and the rook may be set down last, so it is accepted whatever
        // square was filled last. A king's index changes by 2 in no other move.
        bool castling = (piece == PIECE_KING || piece == -PIECE_KING) &&
                        (moves[i].to - moves[i].from == 2 || moves[i].from - moves[i].to == 2);
        if (same && (castling || moves[i].to == last_placed)) {
            if (found == 0 || moves[i].promo > 2)
                *out = moves[i];
            found++;
        }
    }
    // The four promotion pieces count as one move.
    return found == 1 || (found == 4 && out->promo != 0);
}

// Acts on a changed occupancy in the states that take moves.
void on_sensors()
{
    // Lifting a piece leaves last_placed alone. If several squares fill between two looks, the
    // highest one is kept.
    for (int s = 0; s < 64; s++)
        if (!occupied(last_sensors, s) && occupied(sensor_board, s))
            last_placed = s;
    // The change is consumed before the early returns, so one ignored by a fault or state is not
    // handled again in the next run.
    memcpy(last_sensors, sensor_board, 8);
    if (model_fault.ignores_moves)
        return;
    relay_move move;
    if (state == MACHINE_STATE_SHOWING_MOVE) {
        if (!recognise_move(&move) || model_fault.stays_showing)
            return;
        // The move played is the one the sensors show; it is not compared with the shown move.
        make_move(&game, &move);
        last_placed = -1;
        state = MACHINE_STATE_WAITING;
        if (model_fault.board_differs)
            stray_pawn = true;
        if (model_fault.ponders)
            machine_memory[RAM_PONDERING] = 1;
        return;
    }
    if (state != MACHINE_STATE_WAITING && state != MACHINE_STATE_EDIT)
        return;
    if (!recognise_move(&move))
        return;
    machine_memory[RAM_PONDERING] = 0;
    last_placed = -1;
    // A promotion is held back unplayed, because the occupancy cannot tell which piece was chosen.
    if (move.promo != 0) {
        pending_promotion = move;
        state_before_promotion = state;
        state = MACHINE_STATE_PROMOTION;
        return;
    }
    // In edit mode the move is played and the mode stays, so moves of both sides can follow. In
    // the waiting state it starts the thinking.
    make_move(&game, &move);
    if (state == MACHINE_STATE_WAITING) {
        state = MACHINE_STATE_THINKING;
        if (model_fault.shows_book_move)
            show_move();
    }
}

// One run: the reset after a boot, then keys before sensors, then thinking.
void model_run(uint64_t deadline)
{
    if (cpu_state.cycles == 8)
        power_on();
    for (int k = 0; k < 16; k++) {
        bool down = (key_matrix[k >> 3] >> (k & 7)) & 1;
        bool was = (last_keys[k >> 3] >> (k & 7)) & 1;
        // Only the change from up to down acts, so a key held over several runs counts once.
        if (down && !was)
            on_key(k);
    }
    memcpy(last_keys, key_matrix, 2);
    // A change seen while a key is down is put off, not lost: last_sensors stays old until the
    // keys are released.
    if (memcmp(last_sensors, sensor_board, 8) != 0 && key_matrix[0] == 0 && key_matrix[1] == 0)
        on_sensors();
    if (state == MACHINE_STATE_THINKING) {
        // One node per 100 cycles: a run of 2000000 cycles adds 20000 nodes. This needs the old
        // cycle count, which is set to the deadline only at the end.
        nodes += (uint32_t)((deadline - cpu_state.cycles) / 100);
        // The search record names the move it will show, without choosing it yet.
        std::string keep = model_next_move;
        relay_move best;
        if (choose_move(&best))
            publish_search(&best);
        // choose_move empties the wanted move on use, so it is put back for show_move.
        model_next_move = keep;
    }
    publish();
    cpu_state.cycles = deadline;
}

} // namespace

void model_machine_install()
{
    fake_machine_reset();
    fake_machine_model = model_run;
    model_fault = model_faults();
    model_ent_presses = model_pos_presses = model_mem_presses = model_resets = 0;
    model_next_move.clear();
    memset(&game, 0, sizeof game);
    state = 0;
}
