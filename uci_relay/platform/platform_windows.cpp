// The Windows side of the relay's platform layer: the performance counter, Sleep,
// GetCurrentProcessId, _mkdir, GetModuleFileNameA, _localtime64, the reader thread
// through _beginthreadex, the line queue's critical section with its counting
// semaphores, the sleep that a wake-up ends early (an auto-reset event), and
// crash_filter, which leaves the crash report in the journal.
#include "platform.h"
#include "../journal.h"
#include "../line_queue.h"

#include <windows.h>
#include <direct.h>
#include <process.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Stack kept free for crash_filter when the main thread overflows its stack.
constexpr ULONG STACK_GUARANTEE_BYTES = 65536;
// Highest count of lines_ready: far above the ring's 256 slots, never reached.
constexpr LONG LINES_READY_MAXIMUM = 0x100000;

static CRITICAL_SECTION ring_lock;
// Counts the lines queued and not yet taken: the main thread waits on it.
static HANDLE lines_ready;
// Counts the free slots of the ring: the reader waits on it while the ring is full.
static HANDLE slots_free;
// Ticks per second of the performance counter; 0 until the first clock reading.
static int64_t clock_frequency;

// Reads the performance counter as seconds; the first call reads its frequency.
double now_seconds()
{
    if (clock_frequency == 0) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        clock_frequency = frequency.QuadPart;
        // Keeps the division defined on a system that reports no counter.
        if (clock_frequency == 0)
            clock_frequency = 1;
    }
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)clock_frequency;
}

// Sleeps the duration truncated toward zero to whole milliseconds.
void sleep_seconds(double seconds)
{
    if (!(seconds > 0.0))
        return;
    // Keeps the conversion to DWORD defined whatever the caller computed.
    if (seconds > 1e6)
        seconds = 1e6;
    Sleep((DWORD)(seconds * 1000.0));
}

// Returns GetCurrentProcessId.
int process_id()
{
    return (int)GetCurrentProcessId();
}

// Creates the directory with _mkdir and ignores the result.
void make_directory(const char* path)
{
    (void)_mkdir(path);
}

// Asks GetModuleFileNameA for the running executable; empty when that fails.
void find_executable_path(char* out, int capacity, const char* argument0)
{
    (void)argument0;
    if (capacity < 1)
        return;
    out[0] = 0;
    DWORD n = GetModuleFileNameA(nullptr, out, (DWORD)capacity);
    // A path cut at the capacity is not terminated on every version of the system.
    if (n >= (DWORD)capacity)
        out[capacity - 1] = 0;
    else
        out[n] = 0;
}

// Converts _time64 with _localtime64.
void local_time_of_day(int* hour, int* minute, int* second)
{
    __time64_t t = _time64(nullptr);
    tm* parts = _localtime64(&t);
    if (parts == nullptr) {
        *hour = *minute = *second = 0;
        return;
    }
    *hour = parts->tm_hour;
    *minute = parts->tm_min;
    *second = parts->tm_sec;
}

// Journals the one line of the crash report and lets the system's handling go on.
LONG WINAPI crash_filter(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    const char* access = "?";
    void* access_address = nullptr;
    if (record->NumberParameters >= 2) {
        access = record->ExceptionInformation[0] == 0 ? "lecture" : "ecriture";
        access_address = (void*)record->ExceptionInformation[1];
    }
    HMODULE executable = GetModuleHandleA(nullptr);
    journal_printf("PLANTAGE Windows : code %08lX a %p (exe charge en %p) ; acces %s %p | %s",
                   (unsigned long)record->ExceptionCode, record->ExceptionAddress,
                   (void*)executable, access, access_address, "-");
    return EXCEPTION_CONTINUE_SEARCH;
}

// Keeps 64 KB of stack for the filter after an overflow, then installs crash_filter.
void install_crash_report()
{
    ULONG guarantee = STACK_GUARANTEE_BYTES;
    SetThreadStackGuarantee(&guarantee);
    SetUnhandledExceptionFilter(crash_filter);
}

// Calls _exit.
void exit_process_now(int status)
{
    _exit(status);
}

// Runs the body on the calling thread: the executable's header reserves
// MAIN_STACK_BYTES for the main thread, and the crash report guards that thread.
int run_with_large_stack(int (*body)(int, char**), int argc, char** argv)
{
    return body(argc, argv);
}

// Calls stdin_reader on the reader thread.
static unsigned __stdcall reader_entry(void*)
{
    return (unsigned)stdin_reader();
}

// Starts the reader thread with _beginthreadex and default attributes; without it
// no command could ever arrive, so a failure ends the process with a message.
void start_reader_thread()
{
    uintptr_t thread = _beginthreadex(nullptr, 0, reader_entry, nullptr, 0, nullptr);
    if (thread == 0) {
        fprintf(stderr, "machine-relay: impossible de lancer la lecture de l'entree\n");
        exit_process_now(1);
    }
}

// Initialises ring_lock and creates the two semaphores: no line queued, every
// slot free. Without them no command could be passed on, so a failure ends the
// process with a message.
void ring_primitives_init()
{
    InitializeCriticalSection(&ring_lock);
    lines_ready = CreateSemaphoreA(nullptr, 0, LINES_READY_MAXIMUM, nullptr);
    slots_free = CreateSemaphoreA(nullptr, LINE_RING_SLOTS, LINE_RING_SLOTS, nullptr);
    if (lines_ready == nullptr || slots_free == nullptr) {
        fprintf(stderr, "machine-relay: impossible de preparer la file des lignes\n");
        exit_process_now(1);
    }
}

// Takes one free slot (waiting at most the time-out while all 256 hold lines),
// then enters ring_lock; returns 0 without the lock on a time-out.
int ring_lock_for_queue(double timeout_seconds)
{
    // Whole milliseconds, kept inside what a DWORD time-out can say.
    double milliseconds = timeout_seconds * 1000;
    DWORD wait = milliseconds <= 0 ? 0 : milliseconds >= 4.0e9 ? 4000000000u : (DWORD)milliseconds;
    if (WaitForSingleObject(slots_free, wait) != WAIT_OBJECT_0)
        return 0;
    EnterCriticalSection(&ring_lock);
    return 1;
}

// Leaves ring_lock, then releases lines_ready once for the line just queued.
void ring_unlock_after_queue()
{
    LeaveCriticalSection(&ring_lock);
    ReleaseSemaphore(lines_ready, 1, nullptr);
}

// Waits on lines_ready without a time-out (taking one count), then enters ring_lock.
void ring_lock_for_take()
{
    WaitForSingleObject(lines_ready, INFINITE);
    EnterCriticalSection(&ring_lock);
}

// Waits on lines_ready with a time-out of 0; enters ring_lock only when a line is queued.
int ring_lock_for_poll()
{
    if (WaitForSingleObject(lines_ready, 0) != WAIT_OBJECT_0)
        return 0;
    EnterCriticalSection(&ring_lock);
    return 1;
}

// Leaves ring_lock, then gives the taken line's slot back to the reader.
void ring_unlock_after_take()
{
    LeaveCriticalSection(&ring_lock);
    ReleaseSemaphore(slots_free, 1, nullptr);
}

// The sleep that a wake-up ends: an auto-reset event, so that a wake-up that came
// while nothing slept stays set until the next wait takes it. Created before main
// runs, so that the reader thread never sees it missing.
static HANDLE sleeper_woken = CreateEventA(nullptr, FALSE, FALSE, nullptr);

// Waits on sleeper_woken for the duration truncated to whole milliseconds, as Sleep does.
void sleep_until_woken(double seconds)
{
    if (!(seconds > 0.0))
        return;
    // Keeps the conversion to DWORD defined whatever the caller computed.
    if (seconds > 1e6)
        seconds = 1e6;
    DWORD milliseconds = (DWORD)(seconds * 1000.0);
    if (sleeper_woken == nullptr) {
        Sleep(milliseconds);
        return;
    }
    WaitForSingleObject(sleeper_woken, milliseconds);
}

// Sets sleeper_woken.
void wake_sleeper()
{
    if (sleeper_woken != nullptr)
        SetEvent(sleeper_woken);
}
