/* A stand-in for passwd, for the tests' own programs only (never the
 * installed one): what the real passwd does not do on demand. It runs as
 * the test's user and takes its part from the first word of
 * ~/stand-in-mode:
 *   silent (also without the file): asks the three prompts with echo off,
 *     then says nothing more and waits, deaf to SIGTERM, SIGHUP and SIGINT;
 *   mute: says whose password it changes, and nothing more;
 *   odd: asks for the current password, then for a one-time code;
 *   echo: asks for the current password with echo left on;
 *   forged: asks the three, prints passwd's word for a change made, and
 *     exits with status 10 (the real passwd's for a failure).
 * It writes what it was started with to ~/stand-in-seen (its environment,
 * its open descriptors, whether it leads a session of its own with this
 * terminal as the controlling one), never what it was answered. */
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static char home[4096];

static void in_home(char* path, size_t size, const char* name) {
    snprintf(path, size, "%s/%s", home, name);
}

static void note_start(void) {
    /* The descriptors first, before the note's own file is open. */
    char descriptors[512] = "";
    DIR* fds = opendir("/proc/self/fd");
    for (struct dirent* e; fds != NULL && (e = readdir(fds)) != NULL;) {
        if (e->d_name[0] == '.' || atoi(e->d_name) == dirfd(fds)) continue;
        const size_t used = strlen(descriptors);
        snprintf(descriptors + used, sizeof descriptors - used, " %s", e->d_name);
    }
    if (fds != NULL) closedir(fds);
    char path[4200];
    in_home(path, sizeof path, "stand-in-seen");
    FILE* seen = fopen(path, "w");
    if (seen == NULL) return;
    FILE* environ_file = fopen("/proc/self/environ", "r");
    fputs("environment:", seen);
    for (int c; environ_file != NULL && (c = fgetc(environ_file)) != EOF;)
        fputc(c == '\0' ? ' ' : c, seen);
    if (environ_file != NULL) fclose(environ_file);
    const pid_t own_terminal_group = tcgetpgrp(0);
    fprintf(seen, "\ndescriptors:%s\nsession leader: %s\ncontrolling terminal: %s\n", descriptors,
            getsid(0) == getpid() ? "yes" : "no", own_terminal_group == getpid() ? "yes" : "no");
    fclose(seen);
}

static void read_mode(char* mode, size_t size) {
    char path[4200];
    in_home(path, sizeof path, "stand-in-mode");
    snprintf(mode, size, "silent");
    FILE* f = fopen(path, "r");
    if (f == NULL) return;
    if (fscanf(f, "%31s", mode) != 1) snprintf(mode, size, "silent");
    fclose(f);
}

/* Asks with the prompt, echo off unless echo, and drops the answer. */
static void ask(const char* prompt, int echo) {
    struct termios mode;
    tcgetattr(0, &mode);
    if (echo)
        mode.c_lflag |= ECHO;
    else
        mode.c_lflag &= ~(tcflag_t)ECHO;
    tcsetattr(0, TCSAFLUSH, &mode);
    fputs(prompt, stdout);
    fflush(stdout);
    char answer[1024];
    if (fgets(answer, sizeof answer, stdin) == NULL) exit(3);
    memset(answer, 0, sizeof answer);
    fputs("\n", stdout);
    fflush(stdout);
}

int main(void) {
    const struct passwd* me = getpwuid(getuid());
    if (me == NULL) return 3;
    snprintf(home, sizeof home, "%s", me->pw_dir);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    note_start();
    char mode[32];
    read_mode(mode, sizeof mode);
    printf("Changing password for %s.\n", me->pw_name);
    fflush(stdout);
    if (strcmp(mode, "mute") == 0) {
        for (;;)
            pause();
    }
    ask("Current password: ", strcmp(mode, "echo") == 0);
    if (strcmp(mode, "odd") == 0) ask("One-time code: ", 1);
    ask("New password: ", 0);
    ask("Retype new password: ", 0);
    if (strcmp(mode, "forged") == 0) {
        puts("passwd: password updated successfully");
        return 10;
    }
    for (;;)
        pause();
}
