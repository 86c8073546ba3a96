/* The memory floor of a password change: a process that does nothing but
 * check one password against the demo network's hash (yescrypt, as every
 * server's change does twice). It prints, in KiB, how much its peak memory
 * grew over that one check: the work area the hash's own cost setting
 * demands of whoever checks it. */
#include <crypt.h>
#include <stdio.h>
#include <string.h>

static long peak_kib(void) {
    char line[256];
    long hwm = -1;
    FILE* f = fopen("/proc/self/status", "r");
    while (f != NULL && fgets(line, sizeof line, f) != NULL)
        if (strncmp(line, "VmHWM:", 6) == 0) sscanf(line + 6, "%ld", &hwm);
    if (f != NULL) fclose(f);
    return hwm;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    static struct crypt_data data;
    memset(&data, 0, sizeof data);
    long before = peak_kib();
    if (crypt_r("DEMO", argv[1], &data) == NULL) return 1;
    long after = peak_kib();
    if (before < 0 || after < 0) return 1;
    printf("%ld\n", after - before);
    return 0;
}
