// The reader thread and the line ring. The reader trims every line, acts at once
// on "stop" and "quit", and queues the rest; the main thread takes lines in their
// order of arrival. A full ring makes the reader wait: no untaken line is lost.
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
        if (strcmp(line, "stop") == 0) {
            stop_requested = 1;
            stop_go_count = reader_go_count.load();
        }
        if (strcmp(line, "quit") == 0) {
            journal_printf("< quit");
            fflush(stdout);
            exit_process_now(0);
        }
        queue_line(line);
    }
    // End of input (or a read error): stop any search and let the main thread end.
    stop_requested = 1;
    stop_go_count = reader_go_count.load();
    queue_line("quit");
    return 0;
}

// Copies the text into slot ring_write under ring_lock and wakes the main thread.
void queue_line(const char* text)
{
    ring_lock_for_queue();
    char* slot = line_ring[ring_write];
    size_t n = strnlen(text, LINE_SLOT_BYTES - 1);
    memcpy(slot, text, n);
    slot[n] = 0;
    slot[LINE_SLOT_BYTES - 1] = 0;
    ring_write = (ring_write + 1) % LINE_RING_SLOTS;
    ring_unlock_after_queue();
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

// Puts the ring and the integers back to their start values.
void line_queue_reset()
{
    ring_write = 0;
    ring_read = 0;
    stop_requested = 0;
    reader_go_count = 0;
    stop_go_count = 0;
}
