// The Windows side of the relay's platform layer: the performance counter, Sleep,
// GetCurrentProcessId, _mkdir, GetModuleFileNameA, _localtime64, the reader thread
// through _beginthreadex, the line queue's critical section with its counting
// semaphore, the opening of image files that refuses anything but a disk file,
// the sleep that a wake-up ends early (an auto-reset event), and crash_filter,
// which leaves the crash report in the journal.
#include "platform.h"
#include "../journal.h"
#include "../line_queue.h"

#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Stack kept free for crash_filter when the main thread overflows its stack.
constexpr ULONG STACK_GUARANTEE_BYTES = 65536;
// Highest count of lines_ready: above the most lines the queue can hold (its
// overflow holds at most one line per byte), so a release never fails.
constexpr LONG LINES_READY_MAXIMUM = 0x7FFFFFFF;
static_assert(LINE_RING_SLOTS + LINE_OVERFLOW_BUFFER_BYTES < (size_t)LINES_READY_MAXIMUM);

static CRITICAL_SECTION ring_lock;
// Counts the lines queued and not yet taken: the main thread waits on it.
static HANDLE lines_ready;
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

// Initialises ring_lock and creates lines_ready with no line queued. Without them
// no command could be passed on, so a failure ends the process with a message.
void ring_primitives_init()
{
    InitializeCriticalSection(&ring_lock);
    lines_ready = CreateSemaphoreA(nullptr, 0, LINES_READY_MAXIMUM, nullptr);
    if (lines_ready == nullptr) {
        fprintf(stderr, "machine-relay: impossible de preparer la file des lignes\n");
        exit_process_now(1);
    }
}

// Enters ring_lock: the queue always has room, the reader never waits here.
void ring_lock_for_queue()
{
    EnterCriticalSection(&ring_lock);
}

// Leaves ring_lock, then releases lines_ready once for the line just queued.
void ring_unlock_after_queue()
{
    LeaveCriticalSection(&ring_lock);
    ReleaseSemaphore(lines_ready, 1, nullptr);
}

// Leaves ring_lock; nothing was queued, so the count stays.
void ring_unlock_without_queue()
{
    LeaveCriticalSection(&ring_lock);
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

// Leaves ring_lock; the count of the taken line was taken by the wait.
void ring_unlock_after_take()
{
    LeaveCriticalSection(&ring_lock);
}

// Leaves ring_lock and gives back the count that the poll took for a line left queued.
void ring_unlock_keeping_line()
{
    LeaveCriticalSection(&ring_lock);
    ReleaseSemaphore(lines_ready, 1, nullptr);
}

// Opens the path with CreateFileA, which returns at once for a pipe with no server
// and refuses a directory, and keeps the handle only when it is a disk file (not a
// pipe, the console or another device); it then becomes a C stream for raw reads.
FILE* open_image_file(const char* path)
{
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    int fd = _open_osfhandle((intptr_t)handle, _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "rb");
    if (file == nullptr)
        _close(fd);
    return file;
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
