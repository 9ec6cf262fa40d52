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

// Keys of the files, ranks and piece types, entry i for i = 1..8; 0 and 9
// are the colour keys.
static const int coordinate_keys[10] = {6, 11, 13, 14, 15, 8, 9, 10, 12, 7};
// Promotion key by promotion code (2 knight .. 5 queen).
static const int promotion_keys[6] = {0, 0, 13, 14, 15, 8};

// Reads a whole image file to the address; returns 0 when it is shorter.
static int load_image(const char* path, uint16_t address, size_t bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return 0;
    }
    size_t got = std::fread(machine_memory + address, 1, bytes, file);
    std::fclose(file);
    return got == bytes;
}

// Loads the images, resets devices and CPU like the relay's boot, and runs.
int machine_start(const char* rom_path, const char* module_path, uint64_t boot_cycles)
{
    std::memset(machine_memory, 0, sizeof machine_memory);
    if (!load_image(rom_path, 0x8000, 0x8000)) {
        return 0;
    }
    std::memset(machine_memory + 0x4000, 0xFF, 0x4000);
    if (module_path != nullptr && !load_image(module_path, 0x4000, 0x4000)) {
        return 0;
    }
    bus_reset_devices();
    cpu_state = cpu_record{};
    cpu_reset();
    cpu_state.cycles = 8;
    next_nmi_cycle = NMI_PERIOD;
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
    run_cycles(KEY_HOLD);
    key_matrix[key >> 3] = 0;
    run_cycles(KEY_HOLD);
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
        run_cycles(SENSOR_PAUSE);
        lift(piece > 0 ? to - 8 : to + 8);
        run_cycles(SENSOR_PAUSE);
        place(to);
        run_cycles(SENSOR_PAUSE);
    } else if (before->squares[to] != 0) {
        lift(from);
        run_cycles(SENSOR_PAUSE);
        lift(to);
        run_cycles(SENSOR_PAUSE);
        place(to);
        run_cycles(SENSOR_PAUSE);
    } else if (type == PIECE_KING && (to - from == 2 || from - to == 2)) {
        lift(from);
        place(to);
        lift(to > from ? from + 3 : from - 4);
        place(to > from ? from + 1 : from - 1);
        run_cycles(SENSOR_PAUSE);
    } else {
        lift(from);
        run_cycles(SENSOR_PAUSE);
        place(to);
        run_cycles(SENSOR_PAUSE);
    }
}

// Polls the state every 5 ms, 100 times at most.
int wait_for_state(int state)
{
    for (int round = 0; round < 100 && ram(0x0206) != state; round++) {
        run_cycles(POLL);
    }
    return ram(0x0206) == state;
}

// Compares the machine's board and side with the record.
int machine_matches(const relay_board* board)
{
    for (int square = 0; square < 64; square++) {
        int piece = board->squares[square];
        int expected = piece == 0 ? 0 : (piece < 0 ? -piece + 8 : piece);
        if (ram(0x0300 + square_88(square)) != expected) {
            return 0;
        }
    }
    return ram(0x0207) == (board->side == 1 ? 0 : 8);
}

// Splits a FEN into the relay's fields and reads it.
int fen_board(const char* fen, relay_board* board)
{
    int count = 0;
    const char* c = fen;
    while (*c != '\0' && count < FEN_FIELD_SLOTS) {
        while (*c == ' ') {
            c++;
        }
        if (*c == '\0') {
            break;
        }
        int length = 0;
        while (*c != '\0' && *c != ' ' && length < FEN_FIELD_BYTES - 1) {
            fen_fields[count][length++] = *c++;
        }
        fen_fields[count][length] = '\0';
        count++;
    }
    return board_from_fen(count, board);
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
    int side0 = ram(0x0207);
    int state0 = ram(0x0206);
    sensors_move(board, move.from, move.to);
    int promoted = 0;
    for (int pass = 0; pass < 600; pass++) {
        if (ram(0x0206) == STATE_PROMOTION && move.promo != 0 && !promoted) {
            press(promotion_keys[move.promo]);
            promoted = 1;
        }
        int state = ram(0x0206);
        if (ram(0x0207) != side0 || (state0 == STATE_WAITING && (state == STATE_THINKING || state == STATE_SHOWING))) {
            make_move(board, &move);
            return 1;
        }
        run_cycles(POLL);
    }
    return 0;
}

// Sets a position up through POS exactly as the relay's set-up does.
int pos_setup(const char* fen, relay_board* board)
{
    if (!fen_board(fen, board)) {
        return 0;
    }
    sensors_show(board);
    press(KEY_POS);
    if (!wait_for_state(STATE_SETUP)) {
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
    press(KEY_LEAVE);
    return wait_for_state(STATE_WAITING);
}

// rank * 16 + file of a relay square.
int square_88(int square)
{
    return (square >> 3) * 16 + (square & 7);
}

// rank * 8 + file of a 0x88 square.
int square_relay(int square88)
{
    return (square88 >> 4) * 8 + (square88 & 7);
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
    relay_move move{static_cast<uint8_t>(square_relay(from88)), static_cast<uint8_t>(square_relay(to88)),
                    static_cast<uint8_t>(promo)};
    char text[6];
    move_to_text(&move, text);
    return text;
}

// Reads the shown move as UCI text.
std::string shown_text()
{
    return machine_move_text(ram(RAM_SHOWN), ram(RAM_SHOWN + 1), ram(RAM_SHOWN + 2));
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
