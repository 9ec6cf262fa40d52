// Runs the relay executable as a child process with pipes on its standard input
// and output, for scripted UCI dialogues; reads its journal afterwards.
#pragma once
#include <string>
#include <vector>

// The time-out of an answer that is due at once ("stop" during a search, the end
// of input, "quit"): hundreds of times the few milliseconds it takes on an idle
// host, so that load never reaches it, and below the 5 s of a go without time.
// relay_timing_bench prints the real figures.
constexpr double PROMPT_ANSWER_SECONDS = 2.0;

struct relay_env {
    std::string name;
    std::string value;  // set to this value
    bool unset = false; // or removed from the environment
};

class relay_process {
  public:
    // Starts the executable with the environment changes; the journal goes to
    // journal_path unless the changes say otherwise.
    relay_process(const std::string& executable, const std::vector<relay_env>& env);
    ~relay_process();

    // Writes one line (a newline is added) or raw bytes.
    void send(const std::string& line);
    void send_raw(const std::string& bytes);
    // Closes the relay's standard input.
    void close_input();
    // Closes the reading end of the relay's standard output (nothing more can be read).
    void close_output();

    // Reads one output line within the time-out; false at the end or the time-out.
    bool read_line(std::string* line, double timeout_seconds);
    // Reads lines until one starts with the prefix; collects everything read.
    bool wait_for(const std::string& prefix, double timeout_seconds,
                  std::vector<std::string>* seen = nullptr);
    // Reads every line that comes within the time-out (until the end of output).
    std::vector<std::string> drain(double timeout_seconds);

    // Waits for the process to end; returns its exit status, -1 on a signal, -2 on a time-out.
    int wait_exit(double timeout_seconds);

    // The journal lines with their time stamps cut off.
    std::vector<std::string> journal() const;
    // Counts the journal lines that begin with the prefix.
    int journal_count(const std::string& prefix) const;
    // Waits until at least count journal lines begin with the prefix; false on the time-out.
    bool wait_journal(const std::string& prefix, int count, double timeout_seconds) const;

    std::string journal_path;
    int pid = -1;

  private:
    int to_child = -1;
    int from_child = -1;
    std::string pending;
    bool ended = false;
    bool reaped = false;
};

// Reads the monotonic clock in seconds.
double monotonic_seconds();

// A fresh empty directory under the system's temporary folder.
std::string make_temp_dir();

// Writes a file of raw bytes.
void write_file(const std::string& path, const std::string& bytes);

// Reads a whole file (empty when it is missing).
std::string read_file(const std::string& path);
