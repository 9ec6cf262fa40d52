// The machine's boot from its image files, the board comparison against machine
// RAM and the sensory-board set-up; with the two helpers that every driver unit
// uses to read machine time and run a slice.
#include "machine_boot.h"
#include "machine_ram.h"
#include "relay_state.h"
#include "journal.h"
#include "platform/platform.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "translated_rom/rom_digest.h"
#include "translated_rom/run_loop.h"
#include "relay_rules/board.h"

#include <cstdio>
#include <cstring>

// Divides the cycle count by MACHINE_CLOCK_HZ.
double machine_seconds()
{
    return (double)cpu_state.cycles / (double)MACHINE_CLOCK_HZ;
}

// Runs machine_run_until to the current count plus the slice.
void run_machine_for(uint64_t cycles)
{
    machine_run_until(cpu_state.cycles + cycles);
}

// Tests signature, level, state and board after the boot run.
static int boot_checks_pass()
{
    return memcmp(machine_memory + RAM_SIGNATURE, MACHINE_SIGNATURE,
                  sizeof MACHINE_SIGNATURE - 1) == 0 &&
           machine_memory[RAM_LEVEL] == ANALYSIS_LEVEL &&
           machine_memory[RAM_STATE] == MACHINE_STATE_WAITING &&
           machine_board_matches(&machine_context.machine_board);
}

// Writes the module and "demarrage" lines of the first boot of the process.
static void journal_first_boot(int ready)
{
    if (machine_context.module_missing) {
        journal_printf("module kt770.bin absent ou illisible : machine sans livre");
        uci_printf("info string module kt770.bin absent : Orva joue sans livre d'ouvertures");
    } else {
        const uint8_t* tag = machine_memory + MODULE_BASE;
        journal_printf("module KT770 : %c%c%c%c format %d", tag[0], tag[1], tag[2], tag[3], tag[4]);
    }
    journal_printf("demarrage : ROM Quillon v%d, niveau %d (analyse), %s",
                   machine_memory[RAM_ROM_VERSION], machine_memory[RAM_LEVEL],
                   ready ? "prete" : "ETAT INATTENDU");
}

// Loads both images, resets the machine, checks the digest, runs 300 ms and checks RAM.
int machine_boot()
{
    boot_count += 1;
    machine_context.machine_ready = 0;
    // A path that is not a regular file (a FIFO, a device, a directory) counts as
    // unreadable: open_image_file refuses it.
    if (!load_rom_image(open_image_file(machine_context.rom_path))) {
        uci_printf("info string ROM illisible : %s", machine_context.rom_path);
        return 0;
    }
    machine_context.module_missing =
        !load_module_image(open_image_file(machine_context.module_path));
    machine_power_on();

    uint64_t digest = rom_digest(machine_memory + ROM_BASE);
    if (digest != ROM_DIGEST_EXPECTED) {
        uci_printf(
            "info string ROM differente de celle qui a ete traduite (quillonrx.bin attendu)");
        journal_printf("ROM differente %016llx", (unsigned long long)digest);
        return 0;
    }

    set_start_position(&machine_context.machine_board);
    machine_context.machine_fen_key[0] = 0;
    machine_context.machine_move_count = 0;
    set_sensors(&machine_context.machine_board);
    machine_run_until(cpu_state.cycles + BOOT_CYCLES);

    int ready = boot_checks_pass();
    if (boot_count == 1)
        journal_first_boot(ready);
    if (!ready) {
        journal_printf("demarrage : etat inattendu (signature %02x %02x %02x, niveau %d, etat %d)",
                       machine_memory[RAM_SIGNATURE], machine_memory[RAM_SIGNATURE + 1],
                       machine_memory[RAM_SIGNATURE + 2], machine_memory[RAM_LEVEL],
                       machine_memory[RAM_STATE]);
        return 0;
    }
    machine_context.machine_in_sync = 1;
    machine_context.machine_ready = 1;
    return 1;
}

// Compares the 64 squares in the 0x88 layout, then the side to move.
int machine_board_matches(const relay_board* board)
{
    for (int s = 0; s < 64; s++)
        if (machine_memory[RAM_BOARD + machine_square_of(s)] !=
            machine_piece_code(board->squares[s]))
            return 0;
    uint8_t side = machine_memory[RAM_SIDE];
    return board->side == 1 ? side == 0 : side == SIDE_BLACK;
}

// Clears the eight sensor bytes and sets the bit of every occupied square.
void set_sensors(const relay_board* board)
{
    memset(sensor_board, 0, sizeof sensor_board);
    for (int s = 0; s < 64; s++)
        if (board->squares[s] != 0)
            sensor_board[s >> 3] |= (uint8_t)(1u << (s & 7));
}
