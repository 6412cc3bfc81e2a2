#include "descendants.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "directory_reading.h"

namespace standins {
namespace {

// Sends SIGKILL to every process listed in the children file of one of this process's threads
// ("/proc/self/task/TID/children": process ids separated by blanks).
void kill_children_of_thread(const char* thread) {
  char path[64] = "/proc/self/task/";
  char* end = path + 16;
  for (const char* c = thread; *c != '\0' && end < path + sizeof path - 10; ++c) *end++ = *c;
  const char leaf[] = "/children";
  for (const char* c = leaf; *c != '\0'; ++c) *end++ = *c;
  *end = '\0';
  int list = open(path, O_RDONLY | O_CLOEXEC);
  if (list < 0) return;
  char buffer[512];
  long pid = 0;
  for (;;) {
    ssize_t got = read(list, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        pid = pid * 10 + (buffer[i] - '0');
      } else {
        if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
        pid = 0;
      }
    }
  }
  if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
  close(list);
}

// Orphans are handed to one of the reaper's threads: every thread's list is read.
void kill_every_child() {
  int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tasks < 0) return;
  visit_entries(tasks, [](const char* thread) {
    kill_children_of_thread(thread);
    return true;
  });
  close(tasks);
}

// Reaps every child that has ended; true when none is left at all.
bool reap_ended_children() {
  for (;;) {
    int status = 0;
    pid_t reaped = waitpid(-1, &status, WNOHANG);
    if (reaped > 0) continue;
    if (reaped < 0 && errno == EINTR) continue;
    return reaped < 0 && errno == ECHILD;
  }
}

}  // namespace

bool become_reaper() noexcept { return prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0; }

bool end_every_descendant() noexcept {
  // A killed child's own children come to this process only once it has gone, so this takes
  // a round per generation; each round waits a millisecond for the kernel.
  constexpr int rounds = 5000;
  const timespec pause{0, 1000 * 1000};
  for (int round = 0; round < rounds; ++round) {
    if (reap_ended_children()) return true;
    kill_every_child();
    nanosleep(&pause, nullptr);
  }
  return reap_ended_children();
}

}  // namespace standins
