// The UCI output of a search: info lines of a running search, the one-second
// line, the last line of a search and the bestmove answer. Scores beyond the mate
// threshold become mates in moves; times are whole milliseconds, truncated.
#include "uci_output.h"
#include "journal.h"

#include <cstdio>

// Scores beyond this are mates: 30000 - plies.
constexpr int32_t MATE_THRESHOLD = 29900;
constexpr int32_t MATE_BASE = 30001;
// Below this elapsed real time no node rate is given.
constexpr double NODE_RATE_MIN_SECONDS = 0.01;

// Divides the nodes since the base by the elapsed time, truncated.
uint64_t node_rate(uint64_t nodes, uint64_t base, double elapsed)
{
    if (!(elapsed > NODE_RATE_MIN_SECONDS) || nodes < base)
        return 0;
    return (uint64_t)((double)(nodes - base) / elapsed);
}

// Returns the real seconds as whole milliseconds, truncated.
static int milliseconds_of(double seconds)
{
    return (int)(seconds * 1000);
}

// Writes the score text; mates count moves with C's truncating division.
void append_score(char** cursor, int32_t score)
{
    int n;
    if (score > MATE_THRESHOLD)
        n = sprintf(*cursor, " score mate %d", (MATE_BASE - score) / 2);
    else if (score < -MATE_THRESHOLD)
        n = sprintf(*cursor, " score mate -%d", (score + MATE_BASE) / 2);
    else
        n = sprintf(*cursor, " score cp %d", score);
    *cursor += n;
}

// Writes " nodes %llu nps %llu time %d" at *cursor and advances it.
static void append_counts(char** cursor, const search_counts* counts)
{
    *cursor += sprintf(*cursor, " nodes %llu nps %llu time %d", (unsigned long long)counts->nodes,
                       (unsigned long long)counts->nps, milliseconds_of(counts->elapsed));
}

// Builds "info depth d score .. nodes .. nps .. time .. pv m1 m2 .." and sends it.
void send_search_line(const search_info* info, const search_counts* counts)
{
    // 8 moves of at most 6 characters with their blanks: far below the buffer.
    char line[256];
    char* cursor = line + sprintf(line, "info depth %d", info->depth);
    append_score(&cursor, info->score);
    append_counts(&cursor, counts);
    cursor += sprintf(cursor, " pv");
    for (int i = 0; i < info->pv_length && i < PV_SLOTS; i++)
        cursor += sprintf(cursor, " %s", info->pv[i]);
    uci_printf("%s", line);
}

// Builds "info depth d nodes .. nps .. time .." and sends it.
void send_one_second_line(int32_t depth, const search_counts* counts)
{
    char line[256];
    char* cursor = line + sprintf(line, "info depth %d", depth);
    append_counts(&cursor, counts);
    uci_printf("%s", line);
}

// A search gives its depth (1 at least), its score when the record decoded, and
// its counts, without PV; a move without a search gives depth 0, score cp 0 and the
// first move of the record.
void send_final_info(const final_info* final)
{
    if (final->counts.nodes != 0) {
        char line[256];
        char* cursor = line + sprintf(line, "info depth %d", final->depth != 0 ? final->depth : 1);
        if (final->decoded)
            append_score(&cursor, final->info.score);
        append_counts(&cursor, &final->counts);
        uci_printf("%s", line);
    } else if (final->decoded) {
        uci_printf("info depth 0 score cp 0 time %d pv %s", milliseconds_of(final->counts.elapsed),
                   final->info.pv[0]);
    }
}

// Sends "bestmove m" or "bestmove m ponder p".
void send_bestmove(const char* move, const char* ponder)
{
    if (ponder != nullptr && ponder[0] != 0)
        uci_printf("bestmove %s ponder %s", move, ponder);
    else
        uci_printf("bestmove %s", move);
}
