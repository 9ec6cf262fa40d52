// The relay's only door to the operating system: the monotonic clock, sleeping,
// the process id, directories, the executable's path, the journal's local time,
// the reader thread with the line queue's lock and wake-ups, the opening of the
// image files, the large-stack run of the main work and the crash report. One
// .cpp per platform implements it.
#pragma once
#include <cstdio>

// Stack of the thread that runs the relay's work (the executable's main stack).
constexpr unsigned long MAIN_STACK_BYTES = 16777216;

// Returns seconds of a monotonic clock with an arbitrary origin.
double now_seconds();

// Blocks the calling thread for the duration in seconds (truncated to the clock's unit).
void sleep_seconds(double seconds);

// Returns the id of the running process.
int process_id();

// Creates that one directory; an existing directory or any error is ignored.
void make_directory(const char* path);

// Writes the running executable's path into out (capacity bytes, NUL-terminated);
// argument0 (main's argument 0) serves where the system cannot tell.
void find_executable_path(char* out, int capacity, const char* argument0);

// Reads the local wall-clock time of day.
void local_time_of_day(int* hour, int* minute, int* second);

// Installs the crash report for the main thread (nothing where there is none) and
// makes a closed standard output harmless where writing to it raises a signal.
void install_crash_report();

// Ends the process at once with the status, without any clean-up.
[[noreturn]] void exit_process_now(int status);

// Runs body(argc, argv) on a thread with MAIN_STACK_BYTES of stack and returns its result.
int run_with_large_stack(int (*body)(int, char**), int argc, char** argv);

// Starts the reader thread on stdin_reader; its handle is not kept.
void start_reader_thread();

// Prepares the line queue's lock and wake-ups (nothing where they are static).
void ring_primitives_init();

// Takes ring_lock for queuing a line; never waits for room (the queue always has some).
void ring_lock_for_queue();

// Wakes the main thread for the line just queued and releases ring_lock.
void ring_unlock_after_queue();

// Releases ring_lock after the reader queued nothing (a dropped line).
void ring_unlock_without_queue();

// Takes ring_lock once at least one line is queued (waits while none is).
void ring_lock_for_take();

// Takes ring_lock and returns 1 when a line is queued; returns 0 at once otherwise.
int ring_lock_for_poll();

// Releases ring_lock after one line was taken.
void ring_unlock_after_take();

// Releases ring_lock after a poll that found a line but left it queued.
void ring_unlock_keeping_line();

// Opens an image file for reading as raw bytes, without ever blocking: a path
// that is not a regular file (a FIFO, a device, a directory) is refused like a
// missing one. Returns nullptr when refused or when it cannot be opened.
FILE* open_image_file(const char* path);

// Sleeps like sleep_seconds, but returns as soon as wake_sleeper is called; a
// wake-up that came while nothing slept ends the next such sleep at once.
void sleep_until_woken(double seconds);

// Ends the sleep_until_woken in progress, or else the next one; any thread may call it.
void wake_sleeper();
