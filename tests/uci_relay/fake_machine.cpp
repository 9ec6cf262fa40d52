// The fake translation: defines every name of the run-loop header, so that the
// relay links without a translated ROM. The machine it runs does nothing unless a
// test installs a model of its own.
#include "fake_machine.h"
#include "machine_core/cpu.h"
#include "translated_rom/rom_digest.h"
#include "translated_rom/run_loop.h"

uint64_t next_nmi_cycle = NMI_PERIOD;
uint64_t interp_passages = 0;
uint64_t interp_instructions = 0;
void (*fake_machine_model)(uint64_t deadline) = nullptr;
uint64_t fake_machine_runs = 0;

// Byte i of the test ROM.
static constexpr uint8_t pattern_byte(uint32_t i)
{
    return static_cast<uint8_t>((i * 7 + 3) ^ (i >> 8));
}

// Digest of the test ROM, computed the way rom_digest does.
static constexpr uint64_t pattern_digest()
{
    uint64_t h = ROM_DIGEST_START;
    for (uint32_t i = 0; i < ROM_IMAGE_BYTES; i++) {
        h ^= pattern_byte(i);
        h *= FNV64_PRIME;
    }
    return h;
}

const uint16_t ROM_NMI_HANDLER = 0x8000;
const uint64_t ROM_DIGEST_EXPECTED = pattern_digest();
const uint16_t ROM_ENTRY_LAST = 0x8000;
const uint8_t rom_translated_bitmap[8192] = {};

// Nothing is translated in the fake.
int rom_is_translated(uint16_t)
{
    return 0;
}

// Hands the run to the model, or moves the cycle count to the deadline.
int machine_run_until(uint64_t deadline)
{
    fake_machine_runs++;
    if (fake_machine_model != nullptr)
        fake_machine_model(deadline);
    if (cpu_state.cycles < deadline)
        cpu_state.cycles = deadline;
    return 0;
}

// Writes the pattern.
void fake_rom_pattern(uint8_t* out)
{
    for (uint32_t i = 0; i < ROM_IMAGE_BYTES; i++)
        out[i] = pattern_byte(i);
}

// Back to the do-nothing machine.
void fake_machine_reset()
{
    fake_machine_model = nullptr;
    fake_machine_runs = 0;
    next_nmi_cycle = NMI_PERIOD;
    interp_passages = 0;
    interp_instructions = 0;
}
