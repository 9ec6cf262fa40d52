// Child-process plumbing for the relay's end-to-end tests: fork and exec with
// two pipes, line reads with time-outs through poll, and the journal reader.
#include "relay_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// A relay_process runs the relay as a child whose standard input and output are pipes held by the
// test. The constructor builds the environment and starts it, send writes commands, and read_line
// cuts the output into lines that wait_for and drain build on. The journal calls read a separate
// file afresh each time, so they work whether or not the child still runs. The destructor ends the
// input, waits for the exit and kills a child that stays.
extern char** environ;

double monotonic_seconds()
{
    // This clock is not moved by changes to the system time, so time-outs hold. Only differences
    // between two readings mean anything.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

std::string make_temp_dir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/relay-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr)
        return "/tmp";
    return buffer.data();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as empty, so a journal not yet written simply has no
    // lines.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

relay_process::relay_process(const std::string& executable, const std::vector<relay_env>& env)
{
    journal_path = make_temp_dir() + "/journal.txt";
    std::vector<std::string> settings;
    bool journal_given = false;
    // An entry that unsets the journal variable counts as given too, which lets a test start the
    // relay without one.
    for (const relay_env& e : env)
        if (e.name == "ORVA_JOURNAL")
            journal_given = true;
    for (char** v = environ; *v; v++) {
        std::string entry = *v;
        bool changed = false;
        // The equals sign is part of the comparison, so a setting named AB does not remove ABC=1.
        for (const relay_env& e : env)
            if (entry.compare(0, e.name.size() + 1, e.name + "=") == 0)
                changed = true;
        // The relay's own variables never leak in from the test's environment.
        if (entry.compare(0, 5, "ORVA_") == 0)
            changed = true;
        if (!changed)
            settings.push_back(entry);
    }
    for (const relay_env& e : env) {
        if (!e.unset)
            settings.push_back(e.name + "=" + e.value);
        if (e.name == "ORVA_JOURNAL" && !e.unset)
            journal_path = e.value;
    }
    if (!journal_given)
        settings.push_back("ORVA_JOURNAL=" + journal_path);

    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0)
        return;
    pid = fork();
    if (pid == 0) {
        // The pipe ends become descriptors 0 and 1, then the originals are closed. If the child
        // kept in_pipe[1], it would never see the end of its own input.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        std::vector<char*> envp;
        // The pointers refer into settings, which must stay unchanged until execve has used them.
        for (std::string& s : settings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        // The test ignores SIGPIPE; the relay starts with the default action, as
        // under an interface.
        signal(SIGPIPE, SIG_DFL);
        char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
        execve(executable.c_str(), argv, envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
        // from the test, and wait_exit then reports 127.
        _exit(127);
    }
    // The parent drops the child's ends. With out_pipe[1] still open here, reads would never
    // report the end of output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_child = in_pipe[1];
    from_child = out_pipe[0];
    // A write to a child that has gone now fails with an error instead of ending the whole test
    // process.
    signal(SIGPIPE, SIG_IGN);
}

relay_process::~relay_process()
{
    close_input();
    if (from_child >= 0)
        close(from_child);
    // A child already collected by wait_exit is left alone, since its process number may have been
    // reused. The waitpid after the kill keeps a zombie from staying behind.
    if (pid > 0 && !reaped) {
        if (wait_exit(5.0) == -2) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

void relay_process::send(const std::string& line)
{
    send_raw(line + "\n");
}

void relay_process::send_raw(const std::string& bytes)
{
    size_t done = 0;
    while (to_child >= 0 && done < bytes.size()) {
        // A pipe may take only part of the bytes, so the loop goes on from done. An error drops
        // the rest without a report.
        ssize_t n = write(to_child, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += (size_t)n;
    }
}

void relay_process::close_input()
{
    if (to_child >= 0)
        close(to_child);
    to_child = -1;
}

void relay_process::close_output()
{
    if (from_child >= 0)
        close(from_child);
    // Setting ended keeps read_line from polling a closed descriptor; full lines already in
    // pending can still be read.
    from_child = -1;
    ended = true;
}

bool relay_process::read_line(std::string* line, double timeout_seconds)
{
    double end = monotonic_seconds() + timeout_seconds;
    for (;;) {
        // Buffered lines come before the time check, so even a zero time-out returns one that has
        // arrived. A last piece without a newline is never returned.
        size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            *line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        if (ended)
            return false;
        double left = end - monotonic_seconds();
        if (left <= 0)
            return false;
        pollfd p = {from_child, POLLIN, 0};
        // Adding 1 rounds up: 0.0004 seconds left would become 0 milliseconds and make the loop
        // spin.
        int r = poll(&p, 1, (int)(left * 1000) + 1);
        if (r <= 0)
            continue;
        char buffer[65536];
        ssize_t n = read(from_child, buffer, sizeof buffer);
        if (n <= 0)
            ended = true;
        else
            pending.append(buffer, (size_t)n);
    }
}

bool relay_process::wait_for(const std::string& prefix, double timeout_seconds,
                             std::vector<std::string>* seen)
{
    // One deadline covers all the lines, so steady output that does not match cannot extend the
    // wait. Lines passed over are consumed and survive only in seen.
    double end = monotonic_seconds() + timeout_seconds;
    std::string line;
    while (read_line(&line, end - monotonic_seconds())) {
        if (seen)
            seen->push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> relay_process::drain(double timeout_seconds)
{
    std::vector<std::string> lines;
    double end = monotonic_seconds() + timeout_seconds;
    std::string line;
    // Stops at the end of output or the deadline, so a child that stays open costs the full
    // time-out.
    while (read_line(&line, end - monotonic_seconds()))
        lines.push_back(line);
    return lines;
}

int relay_process::wait_exit(double timeout_seconds)
{
    // Results are the exit code, -1 for an end by signal, and -2 for no child or one still running
    // at the deadline.
    if (pid <= 0)
        return -2;
    double end = monotonic_seconds() + timeout_seconds;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (monotonic_seconds() > end)
            return -2;
        usleep(2000);
    }
}

std::vector<std::string> relay_process::journal() const
{
    std::vector<std::string> lines;
    std::istringstream in(read_file(journal_path));
    std::string line;
    // The first 9 characters of each line are cut off, so prefixes are matched against the text
    // after them.
    while (std::getline(in, line))
        lines.push_back(line.size() >= 9 ? line.substr(9) : line);
    return lines;
}

int relay_process::journal_count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& line : journal())
        n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

bool relay_process::wait_journal(const std::string& prefix, int count, double timeout_seconds) const
{
    // The count covers the whole journal, so to await a new entry, ask for one more than
    // journal_count gave before.
    double end = monotonic_seconds() + timeout_seconds;
    for (;;) {
        if (journal_count(prefix) >= count)
            return true;
        if (monotonic_seconds() > end)
            return false;
        usleep(10000);
    }
}
