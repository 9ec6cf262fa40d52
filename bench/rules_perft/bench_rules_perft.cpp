// Measures the relay's chess rules: counts the leaf nodes of a fixed-depth move
// tree (perft) on the start position and on a busy middlegame position, and
// prints the node counts with the leaf nodes per second of one core.
#include "board.h"
#include "rules.h"
#include "test_boards.h"

#include <chrono>
#include <cstdio>

// Counts the leaf nodes of the move tree to the depth; the last level is counted
// from the length of the legal move list.
static uint64_t perft(const relay_board* board, int depth)
{
    relay_move list[MOVE_LIST_CAPACITY];
    int count = legal_moves(board, list);
    if (depth <= 1) {
        return static_cast<uint64_t>(count);
    }
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        relay_board next = *board;
        make_move(&next, &list[i]);
        nodes += perft(&next, depth - 1);
    }
    return nodes;
}

struct bench_position {
    const char* name;
    const char* fen;
    int depth;
    uint64_t expected;
};

static const bench_position positions[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4, 4085603},
};

// Each position is counted this many times; the figure is over all rounds.
constexpr int BENCH_ROUNDS = 5;

// Counts each position BENCH_ROUNDS times and prints its nodes, time and leaf
// nodes per second; the exit status is 1 when a count differs from the reference.
int main()
{
    uint64_t total_nodes = 0;
    double total_seconds = 0;
    int failures = 0;
    for (const bench_position& position : positions) {
        relay_board board;
        if (!load_fen(position.fen, &board)) {
            std::printf("%-9s FEN refused\n", position.name);
            return 1;
        }
        auto start = std::chrono::steady_clock::now();
        uint64_t nodes = 0;
        int ok = 1;
        for (int round = 0; round < BENCH_ROUNDS; round++) {
            uint64_t round_nodes = perft(&board, position.depth);
            ok &= round_nodes == position.expected;
            nodes += round_nodes;
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        double seconds = elapsed.count();
        failures += !ok;
        std::printf("%-9s depth %d x%d  nodes %11llu  %s  %7.3f s  %6.2f M leaf nodes/s\n",
                    position.name, position.depth, BENCH_ROUNDS,
                    static_cast<unsigned long long>(nodes), ok ? "ok   " : "WRONG", seconds,
                    nodes / seconds / 1e6);
        total_nodes += nodes;
        total_seconds += seconds;
    }
    std::printf("total                 nodes %11llu         %7.3f s  %6.2f M leaf nodes/s\n",
                static_cast<unsigned long long>(total_nodes), total_seconds,
                total_nodes / total_seconds / 1e6);
    return failures == 0 ? 0 : 1;
}
