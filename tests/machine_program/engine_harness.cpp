// Host side of the engine tests and benchmark: the test image in the emulator
// (machine_core's interpreter, with the NMI schedule of the run loop), routine
// calls through a trap, and positions and moves shared with the relay's rules.
#include "engine_harness.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "machine_core/interpreter.h"

static uint8_t rom_image[32768];
static uint64_t next_nmi_due;

// Runs the machine in the interpreter until the cycle count reaches the
// deadline, taking the NMI every NMI_PERIOD cycles (the interpreter path of
// the run loop; the cycle counts are the same as with a translation).
static void run_until(uint64_t deadline)
{
    while (cpu_state.cycles < deadline) {
        if (cpu_state.cycles >= next_nmi_due) {
            next_nmi_due += NMI_PERIOD;
            cpu_nmi();
        } else {
            interpret_one();
        }
    }
}
static std::map<std::string, uint16_t> labels;
static bool files_loaded = false;

// Reads the image and the ld65 label file ("al 00ADDR .name" lines).
static bool load_files()
{
    if (files_loaded) {
        return true;
    }
    FILE* f = fopen(ENGINE_TEST_ROM, "rb");
    if (!f) {
        return false;
    }
    size_t n = fread(rom_image, 1, sizeof rom_image, f);
    fclose(f);
    if (n != sizeof rom_image) {
        return false;
    }
    f = fopen(ENGINE_TEST_LABELS, "r");
    if (!f) {
        return false;
    }
    char line[256];
    while (fgets(line, sizeof line, f)) {
        unsigned address;
        char name[200];
        if (sscanf(line, "al %x .%199s", &address, name) == 2) {
            labels[name] = static_cast<uint16_t>(address);
        }
    }
    fclose(f);
    files_loaded = true;
    return true;
}

uint16_t engine_label(const char* name)
{
    auto it = labels.find(name);
    return it == labels.end() ? 0 : it->second;
}

bool engine_boot()
{
    if (!load_files()) {
        return false;
    }
    memset(machine_memory, 0, sizeof machine_memory);
    memcpy(machine_memory + 0x8000, rom_image, sizeof rom_image);
    memset(machine_memory + 0x4000, 0xFF, 0x4000);
    bus_reset_devices();
    cpu_state = cpu_record{};
    cpu_reset();
    cpu_state.cycles = 8;
    next_nmi_due = NMI_PERIOD;
    uint16_t idle = engine_label("test_idle");
    for (int i = 0; i < 100 && cpu_state.pc != idle; i++) {
        run_until(cpu_state.cycles + 10000);
    }
    return cpu_state.pc == idle;
}

// Sets the registers and the stack for a JSR-like entry that returns to the trap.
static void enter_routine(uint16_t address, uint8_t a, uint8_t x)
{
    uint16_t back = static_cast<uint16_t>(engine_label("test_trap") - 1);
    machine_memory[0x01FF] = static_cast<uint8_t>(back >> 8);
    machine_memory[0x01FE] = static_cast<uint8_t>(back & 0xFF);
    cpu_state.s = 0xFD;
    cpu_state.a = a;
    cpu_state.x = x;
    cpu_state.y = 0;
    cpu_state.pc = address;
}

static call_result finish(bool returned, uint64_t start)
{
    return call_result{returned,   cpu_state.cycles - start, cpu_state.a, cpu_state.x, cpu_state.y,
                       cpu_state.p};
}

call_result engine_call(const char* name, uint8_t a, uint8_t x, uint64_t limit_cycles,
                        uint64_t slice_cycles)
{
    uint16_t trap = engine_label("test_trap");
    uint64_t start = cpu_state.cycles;
    enter_routine(engine_label(name), a, x);
    while (cpu_state.pc != trap && cpu_state.cycles - start < limit_cycles) {
        run_until(cpu_state.cycles + slice_cycles);
    }
    return finish(cpu_state.pc == trap, start);
}

call_result engine_step_call(const char* name, uint8_t a, uint8_t x, uint64_t limit_cycles,
                             step_hook hook)
{
    uint16_t trap = engine_label("test_trap");
    uint64_t start = cpu_state.cycles;
    enter_routine(engine_label(name), a, x);
    while (cpu_state.pc != trap && cpu_state.cycles - start < limit_cycles) {
        if (hook) {
            hook(cpu_state.pc, cpu_state.cycles);
        }
        interpret_one();
    }
    // Stepping takes no NMI: move the schedule past the present so that the
    // next run does not take a burst of overdue ones.
    next_nmi_due = (cpu_state.cycles / NMI_PERIOD + 1) * NMI_PERIOD;
    return finish(cpu_state.pc == trap, start);
}

void engine_start(const char* name, uint8_t a, uint8_t x)
{
    enter_routine(engine_label(name), a, x);
}

bool engine_run_for(uint64_t cycles, uint64_t slice_cycles)
{
    uint16_t trap = engine_label("test_trap");
    uint64_t end = cpu_state.cycles + cycles;
    while (cpu_state.pc != trap && cpu_state.cycles < end) {
        uint64_t next = cpu_state.cycles + slice_cycles;
        run_until(next < end ? next : end);
    }
    return cpu_state.pc == trap;
}

bool board_from_text(const char* fen, relay_board* board)
{
    int count = 0;
    const char* p = fen;
    while (*p && count < FEN_FIELD_SLOTS) {
        while (*p == ' ') {
            p++;
        }
        if (!*p) {
            break;
        }
        int n = 0;
        while (p[n] && p[n] != ' ' && n < FEN_FIELD_BYTES - 1) {
            fen_fields[count][n] = p[n];
            n++;
        }
        fen_fields[count][n] = 0;
        p += n;
        count++;
    }
    return board_from_fen(count, board) != 0;
}

uint8_t square_0x88(int square)
{
    return static_cast<uint8_t>((square >> 3) * 16 + (square & 7));
}

int square_64(uint8_t square)
{
    return (square >> 4) * 8 + (square & 7);
}

void engine_set_position(const relay_board& board)
{
    engine_call("board_clear", 0, 0, 1000000);
    for (int sq = 0; sq < 64; sq++) {
        int piece = board.squares[sq];
        if (piece) {
            uint8_t code = static_cast<uint8_t>(piece > 0 ? piece : (-piece) | 8);
            engine_call("board_put", code, square_0x88(sq), 1000000);
        }
    }
    machine_memory[RAM_CASTLING_CELL] = static_cast<uint8_t>(board.castling);
    machine_memory[RAM_SIDE_CELL] = board.side ? 0 : 8;
}

void engine_get_position(relay_board* board)
{
    for (int sq = 0; sq < 64; sq++) {
        uint8_t code = machine_memory[RAM_BOARD_CELLS + square_0x88(sq)];
        int type = code & 7;
        board->squares[sq] = static_cast<int8_t>(code & 8 ? -type : type);
    }
    board->side = machine_memory[RAM_SIDE_CELL] ? 0 : 1;
    board->castling = machine_memory[RAM_CASTLING_CELL];
    board->ep = -1;
}

static bool move_less(const relay_move& a, const relay_move& b)
{
    if (a.from != b.from) {
        return a.from < b.from;
    }
    if (a.to != b.to) {
        return a.to < b.to;
    }
    return a.promo < b.promo;
}

std::vector<relay_move> engine_legal_moves()
{
    engine_call("gen_legal", 0, 0, 10000000);
    std::vector<relay_move> moves;
    int count = machine_memory[ZP_LEGAL_COUNT];
    for (int i = 0; i < count; i++) {
        const uint8_t* e = machine_memory + RAM_LEGAL_LIST + 4 * i;
        moves.push_back(relay_move{static_cast<uint8_t>(square_64(e[0])),
                                   static_cast<uint8_t>(square_64(e[1])), e[2]});
    }
    std::sort(moves.begin(), moves.end(), move_less);
    return moves;
}

std::vector<relay_move> relay_legal_moves(const relay_board& board)
{
    relay_move list[MOVE_LIST_CAPACITY];
    int n = legal_moves(&board, list);
    std::vector<relay_move> moves(list, list + n);
    std::sort(moves.begin(), moves.end(), move_less);
    return moves;
}

uint64_t relay_perft(const relay_board& board, int depth)
{
    relay_move list[MOVE_LIST_CAPACITY];
    int n = legal_moves(&board, list);
    if (depth <= 1) {
        return static_cast<uint64_t>(n);
    }
    uint64_t total = 0;
    for (int i = 0; i < n; i++) {
        relay_board next = board;
        make_move(&next, &list[i]);
        total += relay_perft(next, depth - 1);
    }
    return total;
}

uint32_t read_u32(uint16_t address)
{
    return static_cast<uint32_t>(machine_memory[address]) |
           static_cast<uint32_t>(machine_memory[address + 1]) << 8 |
           static_cast<uint32_t>(machine_memory[address + 2]) << 16 |
           static_cast<uint32_t>(machine_memory[address + 3]) << 24;
}

int16_t read_i16(uint16_t address)
{
    return static_cast<int16_t>(machine_memory[address] | machine_memory[address + 1] << 8);
}
