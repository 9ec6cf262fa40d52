// The standard-input reader thread and the line queue between it and the main
// thread: a ring of fixed line slots under ring_lock, and the three integers
// that carry "go" and "stop" to the main thread the moment they are read.
#pragma once
#include <atomic>

constexpr int LINE_SLOT_BYTES = 8192;
constexpr int LINE_RING_SLOTS = 256;

extern char line_ring[LINE_RING_SLOTS][LINE_SLOT_BYTES];
// Next slot to fill (reader only) and next slot to take (main thread only), under ring_lock.
extern int ring_write;
extern int ring_read;

// Set by "stop" and the end of input, cleared by every "go..." line and by "ponderhit".
extern std::atomic<int> stop_requested;
// Lines beginning with "go" seen by the reader.
extern std::atomic<int> reader_go_count;
// reader_go_count at the last "stop" or at the end of input.
extern std::atomic<int> stop_go_count;
// Set by the main thread to go_count while it handles a go infinite, 0 otherwise.
// While it exceeds stop_go_count only a stop can end that go, so a full ring makes
// the reader read on for the stop instead of waiting for a slot.
extern std::atomic<int> stop_awaited_go;

// Reads, trims and queues standard input until its end; ends the process on "quit".
int stdin_reader();

// Copies one text (at most 8,191 characters) into the ring, waiting for a free slot.
void queue_line(const char* text);

// Copies one text into the ring when a slot is or becomes free within the time-out;
// returns 1 when it was queued.
int queue_line_within(const char* text, double timeout_seconds);

// Waits for a queued line and moves the oldest into command_line.
void take_line();

// Moves the oldest queued line into command_line and returns 1, or returns 0 at once.
int poll_line();

// Empties the ring and clears the shared integers (for tests).
void line_queue_reset();
