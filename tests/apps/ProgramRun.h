#pragma once
// Runs the `sweetshop` executable in a child process with a time limit, its output (stdout
// and stderr together) kept in a file, and optionally sends it a signal once a line of its
// output appears. A child still running at the deadline is killed, so a test never hangs.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sweetshop::test {

struct ProgramResult {
  bool finished = false;  // ended on its own before the deadline
  bool exited = false;    // by exit(), not by a signal
  int exitCode = -1;
  int killedBy = 0;  // the signal that ended it, when not exited
  bool signalSent = false;
  std::string output;
};

struct ProgramRun {
  std::vector<std::string> args;  // after the program's name
  std::filesystem::path outputFile;
  // When set: sent once `waitFor` shows in the output (or at once when it is empty).
  std::optional<int> signal;
  std::string waitFor;
  double seconds = 60.0;  // deadline for the whole run
};

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline ProgramResult RunProgram(const ProgramRun& run) {
  ProgramResult result;
  // Everything the child needs is made before the fork: it only calls what is safe there.
  std::string program = SWEETSHOP_BIN;
  std::vector<std::string> args = run.args;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Under the sanitizers the window runs meet the graphics stack's own leaks (D-Bus, Mesa),
  // which the test binaries suppress and the program cannot: the child does not check leaks.
  // These tests are about what the program does; the in-process tests still check for leaks.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("ASAN_OPTIONS=")) environment.emplace_back(text);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                        ":detect_leaks=0");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string outputFile = run.outputFile.string();
  // Emptied now: the last run's output must not be taken for this one's.
  { std::ofstream(run.outputFile, std::ios::trunc); }
  const pid_t child = ::fork();
  if (child < 0) return result;
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(run.seconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) {
      result.finished = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    if (run.signal && !result.signalSent &&
        (run.waitFor.empty() || ReadText(run.outputFile).find(run.waitFor) != std::string::npos)) {
      ::kill(child, *run.signal);
      result.signalSent = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.exited = WIFEXITED(status);
  if (result.exited) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.killedBy = WTERMSIG(status);
  result.output = ReadText(run.outputFile);
  return result;
}

// A run to its end, without a signal.
inline ProgramResult RunProgram(std::vector<std::string> args, std::filesystem::path outputFile,
                                double seconds = 60.0) {
  ProgramRun run;
  run.args = std::move(args);
  run.outputFile = std::move(outputFile);
  run.seconds = seconds;
  return RunProgram(run);
}

// A run that gets `signal` once `waitFor` shows in its output.
inline ProgramResult RunProgramAndSignal(std::vector<std::string> args,
                                         std::filesystem::path outputFile, int signal,
                                         std::string waitFor, double seconds = 60.0) {
  ProgramRun run;
  run.args = std::move(args);
  run.outputFile = std::move(outputFile);
  run.signal = signal;
  run.waitFor = std::move(waitFor);
  run.seconds = seconds;
  return RunProgram(run);
}

}  // namespace sweetshop::test
