// The reader thread and the line queue. The reader trims every line, acts at once
// on "stop" and "quit", and queues the rest without ever waiting: 256 lines wait
// in the ring, the lines behind them in an overflow of text that the main thread
// moves into the ring as it takes lines, so lines are always taken in their order
// of arrival. Only an overflow holding 64 MiB drops lines, "stop" and "quit" aside.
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
int ring_count;
std::atomic<int> stop_requested;
std::atomic<int> reader_go_count;
std::atomic<int> stop_go_count;
int taken_go_lines;

// The overflow: a circle of bytes holding each waiting line's text and its NUL,
// oldest first from overflow_start; all under ring_lock. Static storage that is
// touched only when lines wait behind a full ring.
static char line_overflow[LINE_OVERFLOW_BUFFER_BYTES];
static size_t overflow_start;
static size_t overflow_bytes;
static size_t overflow_lines;
// Set when the overflow dropped a line, so that one journal line says so; cleared
// when the overflow is empty again.
static int overflow_dropping;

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

// Sets the integers of a stop (also at the end of input): the count first, so
// that the main thread never sees the flag of a stop without its place.
static void note_stop()
{
    stop_go_count = reader_go_count.load();
    stop_requested = 1;
    wake_sleeper(); // the think loop's regulation sleep ends and it sees stop_requested
}

// Journals "< quit" and ends the process at once with status 0.
[[noreturn]] static void quit_now()
{
    journal_printf("< quit");
    fflush(stdout);
    exit_process_now(0);
}

// Acts on "go...", "stop" and "quit" at once, then queues the line.
void reader_handle_line(const char* line)
{
    // A prefix test: "go", "go ponder" and "gofast" all count as go lines.
    int go_line = line[0] == 'g' && line[1] == 'o';
    if (go_line)
        stop_requested = 0;
    if (strcmp(line, "stop") == 0)
        note_stop();
    if (strcmp(line, "quit") == 0)
        quit_now();
    // Counted only once queued, like the main thread that counts those it takes.
    if (queue_line(line) && go_line)
        reader_go_count += 1;
}

// Reads lines with fgets; a line longer than 8,191 characters arrives in pieces.
int stdin_reader()
{
    while (fgets(reader_line, sizeof reader_line, stdin) != nullptr)
        reader_handle_line(trim_line(reader_line));
    // End of input (or a read error): stop any search and let the main thread end.
    note_stop();
    queue_line("quit");
    return 0;
}

// Tells how many overflow bytes a line may find in use before it is dropped:
// "stop" and the end of input's "quit" may use the reserve, the end's "quit"
// even the room that the stops leave it.
static size_t overflow_limit(const char* text)
{
    if (strcmp(text, "quit") == 0)
        return LINE_OVERFLOW_BUFFER_BYTES;
    if (strcmp(text, "stop") == 0)
        return LINE_OVERFLOW_BUFFER_BYTES - sizeof "quit";
    return LINE_OVERFLOW_BYTES;
}

// Appends n characters and a NUL behind the overflow's last line; ring_lock is held.
static void overflow_append(const char* text, size_t n)
{
    size_t at = (overflow_start + overflow_bytes) % LINE_OVERFLOW_BUFFER_BYTES;
    for (size_t i = 0; i <= n; i++) {
        line_overflow[at] = i < n ? text[i] : 0;
        at = at + 1 == LINE_OVERFLOW_BUFFER_BYTES ? 0 : at + 1;
    }
    overflow_bytes += n + 1;
    overflow_lines += 1;
}

// Copies the text into the ring, or behind it into the overflow, under ring_lock,
// and wakes the main thread; a full overflow drops it with one journal line.
int queue_line(const char* text)
{
    size_t n = strnlen(text, LINE_SLOT_BYTES - 1);
    ring_lock_for_queue();
    if (ring_count < LINE_RING_SLOTS && overflow_lines == 0) {
        char* slot = line_ring[ring_write];
        memcpy(slot, text, n);
        slot[n] = 0;
        ring_write = (ring_write + 1) % LINE_RING_SLOTS;
        ring_count += 1;
    } else if (overflow_bytes + n + 1 <= overflow_limit(text)) {
        overflow_append(text, n);
    } else {
        int first_drop = !overflow_dropping;
        overflow_dropping = 1;
        ring_unlock_without_queue();
        if (first_drop)
            journal_printf("file des commandes pleine (%d Mo en attente) : lignes ignorees "
                           "jusqu'a ce qu'elle se vide, sauf stop et quit",
                           (int)(LINE_OVERFLOW_BYTES >> 20));
        return 0;
    }
    ring_unlock_after_queue();
    // Ends a regulation sleep, so that the permanent-brain loop, which polls for
    // lines between slices, takes this one at once: the wake-up of a stop comes
    // before its line is queued and may find the ring still empty.
    wake_sleeper();
    return 1;
}

// Moves the overflow's oldest line into the ring's free slot at ring_write; ring_lock is held.
static void refill_ring_from_overflow()
{
    char* slot = line_ring[ring_write];
    size_t n = 0;
    for (;;) {
        char c = line_overflow[overflow_start];
        overflow_start = overflow_start + 1 == LINE_OVERFLOW_BUFFER_BYTES ? 0 : overflow_start + 1;
        slot[n++] = c;
        if (c == 0)
            break;
    }
    overflow_bytes -= n;
    overflow_lines -= 1;
    if (overflow_lines == 0) {
        overflow_start = 0;
        overflow_dropping = 0;
    }
    ring_write = (ring_write + 1) % LINE_RING_SLOTS;
    ring_count += 1;
}

// Copies slot ring_read into out, advances ring_read and lets the overflow's oldest
// line into the freed slot; ring_lock is held and a line is queued.
static void move_oldest_line(char* out)
{
    memcpy(out, line_ring[ring_read], LINE_SLOT_BYTES);
    out[LINE_SLOT_BYTES - 1] = 0;
    if (out[0] == 'g' && out[1] == 'o')
        taken_go_lines += 1;
    ring_read = (ring_read + 1) % LINE_RING_SLOTS;
    ring_count -= 1;
    if (overflow_lines > 0)
        refill_ring_from_overflow();
}

// Blocks until a line is queued, then takes it.
void take_line()
{
    ring_lock_for_take();
    move_oldest_line(command_line);
    ring_unlock_after_take();
}

// Takes a queued line without waiting.
int poll_line()
{
    if (!ring_lock_for_poll())
        return 0;
    move_oldest_line(command_line);
    ring_unlock_after_take();
    return 1;
}

// Tells whether the line's first word is "isready" (the reader trimmed its start).
static int is_isready_line(const char* line)
{
    return strncmp(line, "isready", 7) == 0 && (line[7] == 0 || line[7] == ' ' || line[7] == '\t');
}

// Looks at the oldest queued line without waiting and takes it only when it is an isready.
int take_isready_line(char* out)
{
    if (!ring_lock_for_poll())
        return 0;
    if (!is_isready_line(line_ring[ring_read])) {
        ring_unlock_keeping_line();
        return 0;
    }
    move_oldest_line(out);
    ring_unlock_after_take();
    return 1;
}

// Compares the go line's number with the reader's count of go lines at the last
// stop (both count the same queued lines, the reader as it queues them); a stop
// flag still set was read after every go line read so far. A go that did not come
// through the queue (number 0) has only the flag.
int stop_read_after_go_line(int go_line)
{
    return stop_requested.load() != 0 || (go_line > 0 && stop_go_count.load() >= go_line);
}

// Puts the queue and the shared integers back to their start values.
void line_queue_reset()
{
    ring_write = 0;
    ring_read = 0;
    ring_count = 0;
    overflow_start = 0;
    overflow_bytes = 0;
    overflow_lines = 0;
    overflow_dropping = 0;
    stop_requested = 0;
    reader_go_count = 0;
    stop_go_count = 0;
    taken_go_lines = 0;
}
