// The reader thread and the line ring. The reader trims every line, acts at once
// on "stop" and "quit", and queues the rest; the main thread takes lines in their
// order of arrival. A full ring makes the reader wait: no untaken line is
// overwritten. Only while the main thread answers a go infinite, which nothing
// but a stop ends, does a full ring make the reader read on: it acts on "stop" and
// "quit" and drops the lines between (the interface sent hundreds in one search).
#include "line_queue.h"
#include "journal.h"
#include "relay_state.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

static char reader_line[LINE_SLOT_BYTES];
char line_ring[LINE_RING_SLOTS][LINE_SLOT_BYTES];
int ring_write;
int ring_read;
std::atomic<int> stop_requested;
std::atomic<int> reader_go_count;
std::atomic<int> stop_go_count;
std::atomic<int> stop_awaited_go;

// How long the reader waits for a slot of a full ring before it looks again
// whether the main thread waits for a stop.
constexpr double FULL_RING_RECHECK_SECONDS = 0.05;

// Tells the C locale's white space (space, \t, \n, \v, \f, \r) without isspace,
// which is undefined for the negative chars of binary input.
static int is_blank_char(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Cuts white space from both ends of the buffer and returns where the line starts.
static char* trim_line(char* line)
{
    size_t n = strlen(line);
    while (n > 0 && is_blank_char(line[n - 1]))
        line[--n] = 0;
    while (is_blank_char(*line))
        line++;
    return line;
}

// Sets the two integers of a stop (also at the end of input).
static void note_stop()
{
    stop_requested = 1;
    stop_go_count = reader_go_count.load();
    wake_sleeper(); // the think loop's regulation sleep ends and it sees stop_requested
}

// Journals "< quit" and ends the process at once with status 0.
[[noreturn]] static void quit_now()
{
    journal_printf("< quit");
    fflush(stdout);
    exit_process_now(0);
}

// Reads on while the ring is full and the main thread waits for a stop: "quit"
// ends the process, "stop" takes effect and returns 1, every other line is
// dropped without effect; returns 0 at the end of input.
static int read_on_for_stop()
{
    while (fgets(reader_line, sizeof reader_line, stdin) != nullptr) {
        char* line = trim_line(reader_line);
        if (strcmp(line, "quit") == 0)
            quit_now();
        if (strcmp(line, "stop") == 0)
            return 1;
    }
    return 0;
}

// Queues a line the reader has read, waiting for a free slot; when only a stop
// can free one, reads on for it, then queues the line and the stop. Returns 0
// when the input ended meanwhile.
static int queue_read_line(const char* line)
{
    static char held_line[LINE_SLOT_BYTES];
    if (queue_line_within(line, FULL_RING_RECHECK_SECONDS))
        return 1;
    snprintf(held_line, sizeof held_line, "%s", line);
    int stop_read = 0;
    int input_open = 1;
    while (!queue_line_within(held_line, FULL_RING_RECHECK_SECONDS)) {
        if (stop_read || !input_open || stop_awaited_go.load() <= stop_go_count.load())
            continue;
        input_open = read_on_for_stop();
        stop_read = input_open;
        note_stop();
    }
    if (stop_read)
        queue_line("stop");
    return input_open;
}

// Reads lines with fgets; a line longer than 8,191 characters arrives in pieces.
int stdin_reader()
{
    while (fgets(reader_line, sizeof reader_line, stdin) != nullptr) {
        char* line = trim_line(reader_line);
        // A prefix test: "go", "go ponder" and "gofast" all count as go lines.
        if (line[0] == 'g' && line[1] == 'o') {
            stop_requested = 0;
            reader_go_count += 1;
        }
        if (strcmp(line, "stop") == 0)
            note_stop();
        if (strcmp(line, "quit") == 0)
            quit_now();
        if (!queue_read_line(line))
            break;
    }
    // End of input (or a read error): stop any search and let the main thread end.
    note_stop();
    queue_line("quit");
    return 0;
}

// Waits for a free slot without end, then queues the text.
void queue_line(const char* text)
{
    while (!queue_line_within(text, FULL_RING_RECHECK_SECONDS)) {
    }
}

// Copies the text into slot ring_write under ring_lock and wakes the main thread.
int queue_line_within(const char* text, double timeout_seconds)
{
    if (!ring_lock_for_queue(timeout_seconds))
        return 0;
    char* slot = line_ring[ring_write];
    size_t n = strnlen(text, LINE_SLOT_BYTES - 1);
    memcpy(slot, text, n);
    slot[n] = 0;
    slot[LINE_SLOT_BYTES - 1] = 0;
    ring_write = (ring_write + 1) % LINE_RING_SLOTS;
    ring_unlock_after_queue();
    // Ends a regulation sleep, so that the permanent-brain loop, which polls for
    // lines between slices, takes this one at once: the wake-up of a stop comes
    // before its line is queued and may find the ring still empty.
    wake_sleeper();
    return 1;
}

// Copies slot ring_read into command_line and advances ring_read; ring_lock is held.
static void move_oldest_line()
{
    memcpy(command_line, line_ring[ring_read], LINE_SLOT_BYTES);
    command_line[LINE_SLOT_BYTES - 1] = 0;
    ring_read = (ring_read + 1) % LINE_RING_SLOTS;
}

// Blocks until a line is queued, then takes it.
void take_line()
{
    ring_lock_for_take();
    move_oldest_line();
    ring_unlock_after_take();
}

// Takes a queued line without waiting.
int poll_line()
{
    if (!ring_lock_for_poll())
        return 0;
    move_oldest_line();
    ring_unlock_after_take();
    return 1;
}

// Puts the ring and the shared integers back to their start values.
void line_queue_reset()
{
    ring_write = 0;
    ring_read = 0;
    stop_requested = 0;
    reader_go_count = 0;
    stop_go_count = 0;
    stop_awaited_go = 0;
}
