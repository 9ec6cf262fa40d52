// Lockstep test of the machine's own ROM: booted, set thinking, stopped, its
// move played on the sensors and answered, once through the full translation
// and once through an empty one, the machine states compared after every run.
#include <gtest/gtest.h>
#include <cstring>
#include "machine_core/interpreter.h"
#include "machine_core/opcode_table.h"
#include "machine_interface.h"
#include "test_machine.h"
#include "translated_rom/rom_digest.h"

DECLARE_TRANSLATION(rom_empty_path)

namespace {

constexpr uint64_t SLICE = MACHINE_CLOCK_HZ / 100;

uint8_t rom[32768];

// Drives both paths through the same script and compares them after every run.
class RomLockstep : public testing::Test {
  protected:
    machine_snapshot native;
    machine_snapshot interpreted;
    int failures = 0;

    void SetUp() override
    {
        ASSERT_TRUE(read_rom_image(MACHINE_ROM_IMAGE, rom));
        ASSERT_EQ(rom_digest(rom), ROM_DIGEST_EXPECTED) << "not the image that was translated";
        boot_machine(rom);
        take_snapshot(&native);
        take_snapshot(&interpreted);
    }

    // Runs both paths for the given machine cycles in slices, comparing after each.
    void run_for(uint64_t cycles)
    {
        uint64_t end = native.cpu.cycles + cycles;
        while (native.cpu.cycles < end && failures == 0) {
            uint64_t deadline = native.cpu.cycles + SLICE < end ? native.cpu.cycles + SLICE : end;
            restore_snapshot(&interpreted);
            rom_empty_path::machine_run_until(deadline);
            take_snapshot(&interpreted);
            static machine_snapshot before;
            before = native;
            restore_snapshot(&native);
            machine_run_until(deadline);
            take_snapshot(&native);
            std::string diff = compare_snapshots(native, interpreted, false);
            if (!diff.empty()) {
                failures++;
                ADD_FAILURE() << "after the run to " << deadline << ": " << diff << "; "
                              << first_divergence(before, deadline);
            }
        }
    }

    // Replays a run one boundary at a time on both paths; describes the first difference.
    std::string first_divergence(const machine_snapshot& start, uint64_t deadline)
    {
        static machine_snapshot from, a, b;
        from = start;
        while (from.cpu.cycles < deadline) {
            restore_snapshot(&from);
            machine_run_until(from.cpu.cycles + 1);
            take_snapshot(&a);
            restore_snapshot(&from);
            rom_empty_path::machine_run_until(from.cpu.cycles + 1);
            take_snapshot(&b);
            std::string diff = compare_snapshots(a, b, false);
            if (!diff.empty()) {
                char text[64];
                char line[160];
                uint16_t pc = from.cpu.pc;
                disassemble(text, sizeof text, pc, from.memory[pc], from.memory[(pc + 1) & 0xFFFF],
                            from.memory[(pc + 2) & 0xFFFF]);
                snprintf(line, sizeof line, "first at %04X  %s (a=%02X x=%02X y=%02X p=%02X): ", pc,
                         text, from.cpu.a, from.cpu.x, from.cpu.y, from.cpu.p);
                return line + diff;
            }
            from = b;
        }
        return "no single-step divergence";
    }

    // Changes the inputs of both machines alike.
    void set_key(int key, bool down)
    {
        for (machine_snapshot* s : {&native, &interpreted}) {
            if (down) {
                s->key_matrix[key >> 3] |= static_cast<uint8_t>(1 << (key & 7));
            } else {
                s->key_matrix[key >> 3] &= static_cast<uint8_t>(~(1 << (key & 7)));
            }
        }
    }
    void set_square(int square, bool occupied)
    {
        for (machine_snapshot* s : {&native, &interpreted}) {
            if (occupied) {
                s->sensor_board[square >> 3] |= static_cast<uint8_t>(1 << (square & 7));
            } else {
                s->sensor_board[square >> 3] &= static_cast<uint8_t>(~(1 << (square & 7)));
            }
        }
    }
    void press(int key)
    {
        set_key(key, true);
        run_for(KEY_HOLD_CYCLES);
        set_key(key, false);
        run_for(KEY_HOLD_CYCLES);
    }
    // Plays the move the machine shows on the sensors (0x88 squares), a capture
    // lifting the taken piece first.
    void play_shown_move()
    {
        int from = native.memory[RAM_SHOWN_MOVE];
        int to = native.memory[RAM_SHOWN_MOVE + 1];
        int from_square = relay_square_of(from);
        int to_square = relay_square_of(to);
        set_square(from_square, false);
        run_for(SENSOR_PAUSE_CYCLES);
        if (native.sensor_board[to_square >> 3] & (1 << (to_square & 7))) {
            set_square(to_square, false);
            run_for(SENSOR_PAUSE_CYCLES);
        }
        set_square(to_square, true);
        run_for(SENSOR_PAUSE_CYCLES);
    }
};

TEST_F(RomLockstep, ScriptedGameMatchesInterpreter)
{
    // The start position on the sensors: ranks 1, 2, 7 and 8.
    for (int square : {0, 8, 48, 56}) {
        for (int file = 0; file < 8; file++) {
            set_square(square + file, true);
        }
    }
    run_for(BOOT_CYCLES);
    for (int move = 0; move < 4 && failures == 0; move++) {
        press(KEY_ENT); // think
        run_for(MACHINE_CLOCK_HZ * 2);
        press(KEY_ENT); // stop and show
        run_for(MACHINE_CLOCK_HZ / 10);
        if (native.memory[RAM_STATE] == MACHINE_STATE_SHOWING_MOVE) {
            play_shown_move();
            run_for(MACHINE_CLOCK_HZ / 2); // pondering
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(native.cpu.cycles, MACHINE_CLOCK_HZ * 8);
}

TEST_F(RomLockstep, ThinkingWithoutSensorsMatchesInterpreter)
{
    run_for(BOOT_CYCLES);
    press(KEY_ENT);
    run_for(MACHINE_CLOCK_HZ * 5);
    EXPECT_EQ(failures, 0);
}

} // namespace
