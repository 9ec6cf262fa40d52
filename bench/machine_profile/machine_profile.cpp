// Profiles the machine program's search: runs it instruction by instruction
// on fixed middlegame positions for a fixed machine time each, and prints the
// share of machine cycles spent in each routine (.proc scope) and at each
// label, with the names from the engine image's debug file, and how often
// each routine was entered per node.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "engine_harness.h"

// A named address of the image: a label or the start of a scope.
struct named_address {
    uint16_t address;
    std::string name;
};

static uint64_t cycles_at[65536];
static uint64_t entered_at[65536];
static uint16_t last_pc;
static uint64_t last_cycles;
static uint64_t stop_at;
static bool counting;

// Charges the previous instruction with the cycles it took; asks the search
// to stop once the position's machine time is spent.
static void profile_hook(uint16_t pc, uint64_t cycles)
{
    if (counting) {
        cycles_at[last_pc] += cycles - last_cycles;
    }
    counting = true;
    entered_at[pc]++;
    last_pc = pc;
    last_cycles = cycles;
    if (cycles >= stop_at) {
        machine_memory[RAM_TEST_STOP] = 1;
    }
}

// Reads the labels (sym lines of type lab with a value) and the routines
// (the scopes that carry a label of the same name) of the debug file.
static bool read_names(std::vector<named_address>* labels, std::vector<named_address>* routines)
{
    FILE* f = fopen(ENGINE_TEST_DBGFILE, "r");
    if (f == nullptr) {
        return false;
    }
    std::vector<std::string> scope_names;
    std::vector<named_address> all;
    char line[1024];
    while (fgets(line, sizeof line, f) != nullptr) {
        if (strncmp(line, "scope", 5) == 0 && debug_field(line, "type") == "scope") {
            scope_names.push_back(debug_field(line, "name"));
        } else if (strncmp(line, "sym", 3) == 0 && debug_field(line, "type") == "lab") {
            std::string value = debug_field(line, "val");
            if (!value.empty()) {
                all.push_back({static_cast<uint16_t>(strtol(value.c_str(), nullptr, 0)),
                               debug_field(line, "name")});
            }
        }
    }
    fclose(f);
    for (const named_address& n : all) {
        if (n.address < 0x8000) {
            continue;
        }
        labels->push_back(n);
        if (std::find(scope_names.begin(), scope_names.end(), n.name) != scope_names.end()) {
            routines->push_back(n);
        }
    }
    auto by_address = [](const named_address& a, const named_address& b) {
        return a.address < b.address;
    };
    std::sort(labels->begin(), labels->end(), by_address);
    std::sort(routines->begin(), routines->end(), by_address);
    return true;
}

// Adds the cycles of every address to the nearest name at or below it and
// prints the names that took at least 0.3 % of the total, largest first.
static void print_shares(const char* title, const std::vector<named_address>& names,
                         uint64_t total)
{
    std::vector<uint64_t> sums(names.size(), 0);
    size_t k = 0;
    for (uint32_t a = 0x8000; a < 0x10000; a++) {
        while (k + 1 < names.size() && names[k + 1].address <= a) {
            k++;
        }
        if (!names.empty() && names[k].address <= a) {
            sums[k] += cycles_at[a];
        }
    }
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); i++) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sums[a] > sums[b]; });
    printf("%s\n", title);
    for (size_t i : order) {
        double share = 100.0 * static_cast<double>(sums[i]) / static_cast<double>(total);
        if (share < 0.3) {
            break;
        }
        printf("  %5.1f %%  %04X  %s\n", share, names[i].address, names[i].name.c_str());
    }
}

int main(int argc, char** argv)
{
    static const char* const positions[] = {
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bqk2r/pp1nbppp/2p1pn2/3p4/2PP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq - 2 7",
        "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/2RQ1RK1 w - - 0 11",
        "r2q1rk1/1b2bppp/p2ppn2/1p6/3BP3/2NB1Q2/PPP2PPP/R4RK1 w - - 0 13",
    };
    double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    if (seconds <= 0) {
        seconds = 3.0;
    }
    std::vector<named_address> labels;
    std::vector<named_address> routines;
    if (!read_names(&labels, &routines)) {
        fprintf(stderr, "machine_profile: cannot read %s\n", ENGINE_TEST_DBGFILE);
        return 1;
    }
    uint64_t total = 0;
    uint64_t nodes = 0;
    for (const char* fen : positions) {
        relay_board board;
        if (!engine_boot() || !load_fen(fen, &board)) {
            fprintf(stderr, "machine_profile: cannot set up %s\n", fen);
            return 1;
        }
        engine_set_position(board);
        machine_memory[ZP_SEARCH_MODE] = 0;
        machine_memory[RAM_TEST_STOP] = 0;
        uint64_t start = cpu_state.cycles;
        stop_at = start + static_cast<uint64_t>(seconds * MACHINE_CLOCK_HZ);
        counting = false;
        engine_step_call("search_run", 0, 0, static_cast<uint64_t>(seconds + 10) * MACHINE_CLOCK_HZ,
                         profile_hook);
        total += cpu_state.cycles - start;
        nodes += read_u32(RAM_NODES);
    }
    printf("%llu machine cycles, %llu nodes, %.0f cycles per node\n",
           static_cast<unsigned long long>(total), static_cast<unsigned long long>(nodes),
           nodes ? static_cast<double>(total) / static_cast<double>(nodes) : 0.0);
    print_shares("by routine:", routines, total);
    print_shares("by label:", labels, total);
    printf("entries per node (routines entered at least once every 20 nodes):\n");
    for (const named_address& r : routines) {
        double per_node = nodes ? static_cast<double>(entered_at[r.address]) / nodes : 0.0;
        if (per_node >= 0.05) {
            printf("  %6.2f  %s\n", per_node, r.name.c_str());
        }
    }
    return 0;
}
