// Runs the recorded single-step cases of the 65C02 against interpret_one: every
// case on the flat test bus, and the cases that stay out of the I/O window and
// write only RAM through the machine's own bus as well.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bus.h"
#include "cpu.h"
#include "interpreter.h"

namespace {

constexpr int NOT_COMPARED = -1;

struct memory_cell {
    uint16_t address;
    int value; // NOT_COMPARED for '-'
};

struct single_step_case {
    int line;
    bool needs_flat_bus; // "in*": touches the I/O window or writes at 0x2000 and above
    int in_regs[6];      // pc s a x y p
    std::vector<memory_cell> in_memory;
    int out_regs[6];
    int out_mask;
    int out_cycles;
    std::vector<memory_cell> out_memory;
};

// Parses one hexadecimal field, or '-' as NOT_COMPARED.
int parse_field(const char* text, int base = 16)
{
    if (text[0] == '-')
        return NOT_COMPARED;
    return static_cast<int>(std::strtol(text, nullptr, base));
}

// Splits a line into its space-separated words.
std::vector<std::string> words_of(const char* line)
{
    std::vector<std::string> words;
    std::string current;
    for (const char* c = line; *c; ++c) {
        if (*c == ' ' || *c == '\n' || *c == '\r' || *c == '\t') {
            if (!current.empty())
                words.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    if (!current.empty())
        words.push_back(current);
    return words;
}

// Parses "ADDR=VAL" words from index first on.
std::vector<memory_cell> cells_of(const std::vector<std::string>& words, size_t first)
{
    std::vector<memory_cell> cells;
    for (size_t i = first; i < words.size(); ++i) {
        size_t eq = words[i].find('=');
        cells.push_back({static_cast<uint16_t>(std::strtoul(words[i].c_str(), nullptr, 16)),
                         parse_field(words[i].c_str() + eq + 1)});
    }
    return cells;
}

// Loads every case of the recorded file; an empty list when it cannot be read.
std::vector<single_step_case> load_cases()
{
    std::vector<single_step_case> cases;
    std::FILE* file = std::fopen(CPU_TESTS_FILE, "r");
    if (!file)
        return cases;
    char line[4096];
    int number = 0;
    single_step_case current{};
    while (std::fgets(line, sizeof line, file)) {
        ++number;
        std::vector<std::string> w = words_of(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        if (w[0] == "in" || w[0] == "in*") {
            current = single_step_case{};
            current.line = number;
            current.needs_flat_bus = w[0] == "in*";
            for (int r = 0; r < 6; ++r)
                current.in_regs[r] = parse_field(w[1 + r].c_str());
            current.in_memory = cells_of(w, 7);
        } else if (w[0] == "out") {
            for (int r = 0; r < 5; ++r)
                current.out_regs[r] = parse_field(w[1 + r].c_str());
            const std::string& flags = w[6];
            size_t slash = flags.find('/');
            current.out_regs[5] = parse_field(flags.c_str());
            current.out_mask =
                slash == std::string::npos
                    ? 0xFF
                    : static_cast<int>(std::strtol(flags.c_str() + slash + 1, nullptr, 16));
            current.out_cycles = parse_field(w[7].c_str(), 10);
            current.out_memory = cells_of(w, 8);
            cases.push_back(current);
        }
    }
    std::fclose(file);
    return cases;
}

// Runs one case and returns an empty string when it passes, else what differs.
std::string run_case(const single_step_case& c)
{
    std::memset(machine_memory, 0, sizeof machine_memory);
    bus_reset_devices();
    for (const memory_cell& cell : c.in_memory)
        machine_memory[cell.address] = static_cast<uint8_t>(cell.value);
    cpu_state = {};
    cpu_state.pc = static_cast<uint16_t>(c.in_regs[0]);
    cpu_state.s = static_cast<uint8_t>(c.in_regs[1]);
    cpu_state.a = static_cast<uint8_t>(c.in_regs[2]);
    cpu_state.x = static_cast<uint8_t>(c.in_regs[3]);
    cpu_state.y = static_cast<uint8_t>(c.in_regs[4]);
    cpu_state.p = static_cast<uint8_t>(c.in_regs[5]);
    cpu_state.cycles = 1000;
    int charged = interpret_one();

    std::string diff;
    char text[96];
    const char* names[5] = {"pc", "s", "a", "x", "y"};
    int got[5] = {cpu_state.pc, cpu_state.s, cpu_state.a, cpu_state.x, cpu_state.y};
    for (int r = 0; r < 5; ++r) {
        if (c.out_regs[r] != NOT_COMPARED && c.out_regs[r] != got[r]) {
            std::snprintf(text, sizeof text, " %s=%x (want %x)", names[r], got[r], c.out_regs[r]);
            diff += text;
        }
    }
    if (c.out_regs[5] != NOT_COMPARED && ((cpu_state.p ^ c.out_regs[5]) & c.out_mask) != 0) {
        std::snprintf(text, sizeof text, " p=%02x (want %02x/%02x)", cpu_state.p, c.out_regs[5],
                      c.out_mask);
        diff += text;
    }
    if ((cpu_state.p & 0x30) != 0x30)
        diff += " p lost bits 4-5";
    uint64_t growth = cpu_state.cycles - 1000;
    if (static_cast<uint64_t>(charged) != growth)
        diff += " returned cycles differ from growth";
    if (c.out_cycles != NOT_COMPARED && growth != static_cast<uint64_t>(c.out_cycles)) {
        std::snprintf(text, sizeof text, " cycles=%d (want %d)", static_cast<int>(growth),
                      c.out_cycles);
        diff += text;
    }
    for (const memory_cell& cell : c.out_memory) {
        if (cell.value != NOT_COMPARED && machine_memory[cell.address] != cell.value) {
            std::snprintf(text, sizeof text, " [%04x]=%02x (want %02x)", cell.address,
                          machine_memory[cell.address], cell.value);
            diff += text;
        }
    }
    return diff;
}

// The build says which bus this program links: the flat test bus runs every case.
constexpr bool RUN_FLAT_BUS_CASES = CPU_TESTS_ON_FLAT_BUS != 0;

TEST(SingleStep, EveryRecordedCasePasses)
{
    std::vector<single_step_case> cases = load_cases();
    ASSERT_EQ(cases.size(), 10620u) << "cannot read " << CPU_TESTS_FILE;
    int run = 0;
    int failed = 0;
    for (const single_step_case& c : cases) {
        if (c.needs_flat_bus && !RUN_FLAT_BUS_CASES)
            continue;
        ++run;
        std::string diff = run_case(c);
        if (!diff.empty()) {
            ++failed;
            if (failed <= 20)
                ADD_FAILURE() << "line " << c.line << " opcode "
                              << static_cast<int>(machine_memory[c.in_regs[0]]) << ":" << diff;
        }
    }
    std::printf("single-step cases: %d run, %d passed\n", run, run - failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(run, RUN_FLAT_BUS_CASES ? 10620 : 8117);
}

} // namespace
