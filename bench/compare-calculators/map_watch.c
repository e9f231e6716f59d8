/* map_watch: starts a program and measures how long its first window takes
 * to appear, and how much memory it holds once idle.
 *
 *   map_watch IDLE_MS program [args...]
 *
 * Prints one line "MAP_MS RSS_KIB": the milliseconds from just before the
 * program is started until the X server reports the first map of an
 * ordinary (not override-redirect) top-level window, and the resident memory
 * summed over all the program's processes IDLE_MS after that. Then ends the
 * program. Exit code 0 on success, 1 when no window appeared within 60 s or
 * the program ended first.
 *
 * The watcher selects for structure events on the root window before it
 * starts the program, so no map can slip by; it is a subreaper, so processes
 * that the program forks and abandons stay its descendants and are counted
 * and ended too. Run it with only this program's windows arriving: it takes
 * the first top-level map as the program's.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static pid_t parent_of(pid_t pid) {
  char path[64], buffer[512];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  size_t n = fread(buffer, 1, sizeof buffer - 1, f);
  fclose(f);
  buffer[n] = '\0';
  /* The command name in parentheses may hold blanks; the fields after the
     last ')' are fixed: state, then the parent's id. */
  char* close = strrchr(buffer, ')');
  if (!close) return -1;
  char state;
  int ppid;
  if (sscanf(close + 1, " %c %d", &state, &ppid) != 2) return -1;
  return ppid;
}

static long rss_kib(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  long kib = 0;
  while (fgets(line, sizeof line, f)) {
    if (sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  }
  fclose(f);
  return kib;
}

/* Whether `pid` descends from `ancestor`. */
static int descends_from(pid_t pid, pid_t ancestor) {
  for (int depth = 0; pid > 1 && depth < 64; ++depth) {
    pid = parent_of(pid);
    if (pid == ancestor) return 1;
  }
  return 0;
}

/* Calls visit(pid) for every descendant of this process. */
static void for_each_descendant(void (*visit)(pid_t, void*), void* context) {
  pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return;
  struct dirent* entry;
  while ((entry = readdir(proc)) != NULL) {
    char* end;
    long pid = strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 1 || pid == self) continue;
    if (descends_from((pid_t)pid, self)) visit((pid_t)pid, context);
  }
  closedir(proc);
}

static void add_rss(pid_t pid, void* total) { *(long*)total += rss_kib(pid); }
static void send_term(pid_t pid, void* unused) { (void)unused; kill(pid, SIGTERM); }
static void send_kill(pid_t pid, void* unused) { (void)unused; kill(pid, SIGKILL); }
static void count(pid_t pid, void* n) { (void)pid; ++*(int*)n; }

static void reap(void) {
  while (waitpid(-1, NULL, WNOHANG) > 0) {
  }
}

/* Ends every descendant: politely first, then for good after 3 s. */
static void end_all(void) {
  for_each_descendant(send_term, NULL);
  for (int i = 0; i < 300; ++i) {
    reap();
    int left = 0;
    for_each_descendant(count, &left);
    if (left == 0) return;
    usleep(10000);
  }
  for_each_descendant(send_kill, NULL);
  while (waitpid(-1, NULL, 0) > 0) {
  }
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: map_watch IDLE_MS program [args...]\n");
    return 2;
  }
  const int idle_ms = atoi(argv[1]);
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "map_watch: cannot open display\n");
    return 2;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const double start = now_ms();
  const pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    setsid();
    execvp(argv[2], argv + 2);
    _exit(127);
  }

  double mapped = -1;
  struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
  while (mapped < 0 && now_ms() - start < 60000) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        mapped = now_ms();
        break;
      }
    }
    if (mapped >= 0) break;
    if (waitpid(child, NULL, WNOHANG) == child) {
      fprintf(stderr, "map_watch: %s ended before showing a window\n", argv[2]);
      end_all();
      return 1;
    }
    poll(&connection, 1, 50);
  }
  if (mapped < 0) {
    fprintf(stderr, "map_watch: %s showed no window within 60 s\n", argv[2]);
    end_all();
    return 1;
  }

  usleep((useconds_t)idle_ms * 1000);
  long total = 0;
  for_each_descendant(add_rss, &total);
  printf("%.1f %ld\n", mapped - start, total);
  fflush(stdout);
  end_all();
  XCloseDisplay(display);
  return 0;
}
