// The Linux side of the relay's platform layer: CLOCK_MONOTONIC, nanosleep,
// getpid, mkdir, /proc/self/exe, the reader thread on pthreads, the line queue's
// mutex with its condition variable, the non-blocking open of image files and the
// sleep that a wake-up ends early. Linux has no crash report; a broken pipe on
// standard output is ignored.
#include "platform.h"
#include "../line_queue.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

static pthread_mutex_t ring_lock = PTHREAD_MUTEX_INITIALIZER;
// Signalled when a line is queued: the main thread waits on it in take_line.
static pthread_cond_t lines_ready = PTHREAD_COND_INITIALIZER;

// Reads CLOCK_MONOTONIC as seconds.
double now_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Sleeps whole seconds and the rest in nanoseconds; an early wake-up is not resumed.
void sleep_seconds(double seconds)
{
    if (!(seconds > 0.0))
        return;
    // Keeps the conversion to time_t defined whatever the caller computed.
    if (seconds > 1e6)
        seconds = 1e6;
    timespec ts;
    ts.tv_sec = (time_t)seconds;
    ts.tv_nsec = (long)((seconds - (double)ts.tv_sec) * 1e9);
    if (ts.tv_nsec > 999999999)
        ts.tv_nsec = 999999999;
    nanosleep(&ts, nullptr);
}

// Returns getpid.
int process_id()
{
    return (int)getpid();
}

// Creates the directory with mode 0777 and ignores the result.
void make_directory(const char* path)
{
    (void)mkdir(path, 0777);
}

// Reads /proc/self/exe, or copies argument 0 when that link cannot be read.
void find_executable_path(char* out, int capacity, const char* argument0)
{
    out[0] = 0;
    if (capacity < 2)
        return;
    ssize_t n = readlink("/proc/self/exe", out, (size_t)capacity - 1);
    if (n >= 1) {
        out[n] = 0;
        return;
    }
    if (argument0 == nullptr)
        argument0 = "";
    snprintf(out, (size_t)capacity, "%s", argument0);
}

// Converts time() with localtime.
void local_time_of_day(int* hour, int* minute, int* second)
{
    time_t t = time(nullptr);
    tm parts;
    if (localtime_r(&t, &parts) == nullptr) {
        *hour = *minute = *second = 0;
        return;
    }
    *hour = parts.tm_hour;
    *minute = parts.tm_min;
    *second = parts.tm_sec;
}

// Installs no report: a fatal signal takes the system's default action. SIGPIPE
// alone is ignored, so that an interface that closed its end of standard output
// does not kill the relay in the middle of a line: the writes fail, the commands
// go on being handled and the end of input ends the process with status 0.
void install_crash_report()
{
    signal(SIGPIPE, SIG_IGN);
}

// Calls _exit.
void exit_process_now(int status)
{
    _exit(status);
}

struct large_stack_call {
    int (*body)(int, char**);
    int argc;
    char** argv;
    int result;
};

// Runs the body of a large_stack_call on its thread.
static void* large_stack_entry(void* argument)
{
    large_stack_call* call = (large_stack_call*)argument;
    call->result = call->body(call->argc, call->argv);
    return nullptr;
}

// Starts a pthread with a 16 MB stack (the executable header's request is ignored
// by the kernel and by qemu) and joins it; runs the body here when that fails.
int run_with_large_stack(int (*body)(int, char**), int argc, char** argv)
{
    static large_stack_call call;
    call = {body, argc, argv, 0};
    pthread_attr_t attributes;
    pthread_t thread;
    int started = 0;
    if (pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setstacksize(&attributes, MAIN_STACK_BYTES) == 0 &&
            pthread_create(&thread, &attributes, large_stack_entry, &call) == 0)
            started = 1;
        pthread_attr_destroy(&attributes);
    }
    if (!started)
        return body(argc, argv);
    pthread_join(thread, nullptr);
    return call.result;
}

// Calls stdin_reader on the reader thread.
static void* reader_entry(void*)
{
    stdin_reader();
    return nullptr;
}

// Starts the reader thread with default attributes; without it no command could
// ever arrive, so a failure ends the process with a message on standard error.
void start_reader_thread()
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, reader_entry, nullptr) != 0) {
        fprintf(stderr, "machine-relay: impossible de lancer la lecture de l'entree\n");
        exit_process_now(1);
    }
}

// Nothing to do: the mutex and the condition variable are static initialisers.
void ring_primitives_init() {}

// Takes the mutex: the queue always has room, the reader never waits here.
void ring_lock_for_queue()
{
    pthread_mutex_lock(&ring_lock);
}

// Signals lines_ready with the lock held, then releases it.
void ring_unlock_after_queue()
{
    pthread_cond_signal(&lines_ready);
    pthread_mutex_unlock(&ring_lock);
}

// Releases the mutex; nothing was queued, so nobody is woken.
void ring_unlock_without_queue()
{
    pthread_mutex_unlock(&ring_lock);
}

// Takes the mutex; waits on lines_ready while no line is queued.
void ring_lock_for_take()
{
    pthread_mutex_lock(&ring_lock);
    while (ring_count == 0)
        pthread_cond_wait(&lines_ready, &ring_lock);
}

// Takes the mutex and keeps it only when a line is queued.
int ring_lock_for_poll()
{
    pthread_mutex_lock(&ring_lock);
    if (ring_count != 0)
        return 1;
    pthread_mutex_unlock(&ring_lock);
    return 0;
}

// Releases the mutex.
void ring_unlock_after_take()
{
    pthread_mutex_unlock(&ring_lock);
}

// Releases the mutex; the line stays queued and counted by ring_count.
void ring_unlock_keeping_line()
{
    pthread_mutex_unlock(&ring_lock);
}

// Opens the path non-blocking (a plain open of a FIFO with no writer would wait for
// ever) and closes it again unless it is a regular file; the descriptor then goes
// back to blocking reads.
FILE* open_image_file(const char* path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr)
        close(fd);
    return file;
}

// The sleep that a wake-up ends: a flag under its own mutex and a condition
// variable on the monotonic clock, so that a change of the wall clock neither
// stretches nor cuts the sleep.
static pthread_mutex_t sleeper_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t sleeper_woken;
static pthread_once_t sleeper_once = PTHREAD_ONCE_INIT;
// 1 from a wake_sleeper until a sleep_until_woken has seen it, under sleeper_lock.
static int wake_pending;

// Makes sleeper_woken wait on CLOCK_MONOTONIC.
static void sleeper_init()
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&sleeper_woken, &attributes);
    pthread_condattr_destroy(&attributes);
}

// Waits on sleeper_woken until the duration has passed or a wake-up is pending,
// then clears the pending wake-up.
void sleep_until_woken(double seconds)
{
    pthread_once(&sleeper_once, sleeper_init);
    if (!(seconds > 0.0))
        return;
    // Keeps the conversion to time_t defined whatever the caller computed.
    if (seconds > 1e6)
        seconds = 1e6;
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    long long nanoseconds = until.tv_nsec + (long long)((seconds - (double)(time_t)seconds) * 1e9);
    until.tv_sec += (time_t)seconds + (time_t)(nanoseconds / 1000000000LL);
    until.tv_nsec = (long)(nanoseconds % 1000000000LL);
    pthread_mutex_lock(&sleeper_lock);
    while (!wake_pending)
        if (pthread_cond_timedwait(&sleeper_woken, &sleeper_lock, &until) != 0)
            break;
    wake_pending = 0;
    pthread_mutex_unlock(&sleeper_lock);
}

// Sets the pending wake-up and signals sleeper_woken.
void wake_sleeper()
{
    pthread_once(&sleeper_once, sleeper_init);
    pthread_mutex_lock(&sleeper_lock);
    wake_pending = 1;
    pthread_cond_signal(&sleeper_woken);
    pthread_mutex_unlock(&sleeper_lock);
}
