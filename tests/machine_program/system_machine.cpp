// Test driver of the machine's program: the boot, key presses, sensor moves
// and set-up sequences exactly as the relay makes them, on the real ROM run by
// the emulator.
#include "system_machine.h"

#include <cstdio>
#include <cstring>

#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "rules.h"
#include "translated_rom/run_loop.h"

// Loads the images and powers the machine on like the relay's boot, and runs.
int machine_start(const char* rom_path, const char* module_path, uint64_t boot_cycles)
{
    if (!load_rom_image(std::fopen(rom_path, "rb"))) {
        return 0;
    }
    int module_read = load_module_image(module_path ? std::fopen(module_path, "rb") : nullptr);
    if (module_path != nullptr && !module_read) {
        return 0;
    }
    machine_power_on();
    relay_board start;
    set_start_position(&start);
    sensors_show(&start);
    run_cycles(boot_cycles);
    return 1;
}

// Runs the machine for the given number of cycles from now.
void run_cycles(uint64_t cycles)
{
    machine_run_until(cpu_state.cycles + cycles);
}

// Presses a key for 60 ms and releases its whole byte for 60 ms.
void press(int key)
{
    key_matrix[key >> 3] = static_cast<uint8_t>(key_matrix[key >> 3] | (1 << (key & 7)));
    run_cycles(KEY_HOLD_CYCLES);
    key_matrix[key >> 3] = 0;
    run_cycles(KEY_HOLD_CYCLES);
}

// Reads a byte of the memory image.
int ram(int address)
{
    return machine_memory[address];
}

// Sets the sensors to the board's occupancy.
void sensors_show(const relay_board* board)
{
    for (int row = 0; row < 8; row++) {
        sensor_board[row] = 0;
    }
    for (int square = 0; square < 64; square++) {
        if (board->squares[square] != 0) {
            sensor_board[square >> 3] = static_cast<uint8_t>(sensor_board[square >> 3] | (1 << (square & 7)));
        }
    }
}

// Clears a square's sensor bit.
static void lift(int square)
{
    sensor_board[square >> 3] = static_cast<uint8_t>(sensor_board[square >> 3] & ~(1 << (square & 7)));
}

// Sets a square's sensor bit.
static void place(int square)
{
    sensor_board[square >> 3] = static_cast<uint8_t>(sensor_board[square >> 3] | (1 << (square & 7)));
}

// Makes one move on the sensors: en passant, capture, castling or plain.
void sensors_move(const relay_board* before, int from, int to)
{
    int piece = before->squares[from];
    int type = piece < 0 ? -piece : piece;
    if (type == PIECE_PAWN && to == before->ep && before->squares[to] == 0) {
        lift(from);
        run_cycles(SENSOR_PAUSE_CYCLES);
        lift(piece > 0 ? to - 8 : to + 8);
        run_cycles(SENSOR_PAUSE_CYCLES);
        place(to);
        run_cycles(SENSOR_PAUSE_CYCLES);
    } else if (before->squares[to] != 0) {
        lift(from);
        run_cycles(SENSOR_PAUSE_CYCLES);
        lift(to);
        run_cycles(SENSOR_PAUSE_CYCLES);
        place(to);
        run_cycles(SENSOR_PAUSE_CYCLES);
    } else if (type == PIECE_KING && (to - from == 2 || from - to == 2)) {
        lift(from);
        place(to);
        lift(to > from ? from + 3 : from - 4);
        place(to > from ? from + 1 : from - 1);
        run_cycles(SENSOR_PAUSE_CYCLES);
    } else {
        lift(from);
        run_cycles(SENSOR_PAUSE_CYCLES);
        place(to);
        run_cycles(SENSOR_PAUSE_CYCLES);
    }
}

// Polls the state every 5 ms, 100 times at most.
int wait_for_state(int state)
{
    for (int round = 0; round < 100 && ram(RAM_STATE) != state; round++) {
        run_cycles(POLL_CYCLES);
    }
    return ram(RAM_STATE) == state;
}

// Compares the machine's board and side with the record.
int machine_matches(const relay_board* board)
{
    for (int square = 0; square < 64; square++) {
        if (ram(RAM_BOARD + machine_square_of(square)) !=
            machine_piece_code(board->squares[square])) {
            return 0;
        }
    }
    return ram(RAM_SIDE) == (board->side == 1 ? 0 : SIDE_BLACK);
}

// Looks a UCI move up among the legal moves.
int legal_move(const relay_board* board, const char* text, relay_move* move)
{
    return find_move(board, text, move);
}

// Plays a move on the machine like the relay's play_move_on_machine.
int play_on_machine(relay_board* board, const char* text)
{
    relay_move move;
    if (!find_move(board, text, &move)) {
        return 0;
    }
    int side0 = ram(RAM_SIDE);
    int state0 = ram(RAM_STATE);
    sensors_move(board, move.from, move.to);
    int promoted = 0;
    for (int pass = 0; pass < 600; pass++) {
        if (ram(RAM_STATE) == MACHINE_STATE_PROMOTION && move.promo != 0 && !promoted) {
            press(promotion_keys[move.promo]);
            promoted = 1;
        }
        int state = ram(RAM_STATE);
        if (ram(RAM_SIDE) != side0 ||
            (state0 == MACHINE_STATE_WAITING &&
             (state == MACHINE_STATE_THINKING || state == MACHINE_STATE_SHOWING_MOVE))) {
            make_move(board, &move);
            return 1;
        }
        run_cycles(POLL_CYCLES);
    }
    return 0;
}

// Sets a position up through POS exactly as the relay's set-up does.
int pos_setup(const char* fen, relay_board* board)
{
    if (!load_fen(fen, board)) {
        return 0;
    }
    sensors_show(board);
    press(KEY_POS);
    if (!wait_for_state(MACHINE_STATE_SETUP)) {
        return 0;
    }
    for (int square = 0; square < 64; square++) {
        int piece = board->squares[square];
        if (piece == 0) {
            continue;
        }
        press(piece > 0 ? KEY_WHITE : KEY_BLACK);
        press(coordinate_keys[piece < 0 ? -piece : piece]);
        press(coordinate_keys[1 + (square & 7)]);
        press(coordinate_keys[1 + (square >> 3)]);
        press(KEY_ENT);
    }
    press(board->side == 1 ? KEY_WHITE : KEY_BLACK);
    press(KEY_ENT);
    press(KEY_LEAVE_MODE);
    return wait_for_state(MACHINE_STATE_WAITING);
}

// Reads the uint32 node counter.
uint32_t nodes()
{
    return static_cast<uint32_t>(ram(RAM_NODES) | ram(RAM_NODES + 1) << 8 | ram(RAM_NODES + 2) << 16 |
                                 ram(RAM_NODES + 3) << 24);
}

// Writes a machine move as UCI text through the relay's move text.
std::string machine_move_text(int from88, int to88, int promo)
{
    relay_move move{static_cast<uint8_t>(relay_square_of(from88)),
                    static_cast<uint8_t>(relay_square_of(to88)), static_cast<uint8_t>(promo)};
    char text[6];
    move_to_text(&move, text);
    return text;
}

// Reads the shown move as UCI text.
std::string shown_text()
{
    return machine_move_text(ram(RAM_SHOWN_MOVE), ram(RAM_SHOWN_MOVE + 1), ram(RAM_SHOWN_MOVE + 2));
}

// Opens and closes the file to see whether it is there.
bool file_exists(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}
