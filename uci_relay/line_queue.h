// The standard-input reader thread and the line queue between it and the main
// thread: a ring of fixed line slots and, behind it, an overflow of line texts,
// both under ring_lock; and the integers that carry "go", "stop" and "ponderhit"
// to the main thread the moment they are read.
#pragma once
#include <atomic>
#include <cstddef>

constexpr int LINE_SLOT_BYTES = 8192;
constexpr int LINE_RING_SLOTS = 256;
// Text of the lines that wait behind a full ring (each line's characters and a
// NUL): far more than any interface sends while one search runs. Past it, lines
// other than "stop" and "quit" are dropped.
constexpr size_t LINE_OVERFLOW_BYTES = (size_t)64 << 20;
// Room kept beyond that bound for "stop" lines and the final "quit".
constexpr size_t LINE_OVERFLOW_RESERVE_BYTES = (size_t)64 << 10;
constexpr size_t LINE_OVERFLOW_BUFFER_BYTES = LINE_OVERFLOW_BYTES + LINE_OVERFLOW_RESERVE_BYTES;

extern char line_ring[LINE_RING_SLOTS][LINE_SLOT_BYTES];
// Next slot to fill, next slot to take and the lines in the ring, under ring_lock.
// Lines wait in the overflow only while the ring is full, so an empty ring means
// an empty queue.
extern int ring_write;
extern int ring_read;
extern int ring_count;

// Set by "stop" and the end of input, cleared by every "go..." line and by a
// "ponderhit" that starts a pending go ponder.
extern std::atomic<int> stop_requested;
// Lines beginning with "go" queued by the reader.
extern std::atomic<int> reader_go_count;
// reader_go_count at the last "stop" or at the end of input.
extern std::atomic<int> stop_go_count;
// Lines beginning with "go" taken from the queue by the main thread; under ring_lock.
extern int taken_go_lines;

// Reads, trims and queues standard input until its end; ends the process on "quit".
int stdin_reader();

// Acts on one trimmed line as the reader does: the go and stop integers, then
// the queue; "quit" ends the process.
void reader_handle_line(const char* line);

// Queues one text (at most 8,191 characters) without ever waiting: into the ring
// while it has a free slot and nothing waits behind it, else into the overflow.
// Returns 0 when the overflow is full and the line was dropped.
int queue_line(const char* text);

// Waits for a queued line and moves the oldest into command_line.
void take_line();

// Moves the oldest queued line into command_line and returns 1, or returns 0 at once.
int poll_line();

// Moves the oldest queued line into out (LINE_SLOT_BYTES) and returns 1 when its
// first word is "isready"; otherwise leaves the queue as it is and returns 0.
int take_isready_line(char* out);

// Tells whether a stop (or the end of input) was read after the go line that the
// main thread took as its go_line-th: that stop is the search's even when a later
// go line cleared stop_requested before the main thread reached the search.
// stop_requested set counts as such a stop.
int stop_read_after_go_line(int go_line);

// Empties the queue and clears the shared integers (for tests).
void line_queue_reset();
