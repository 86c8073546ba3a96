/* The memory floor of a password change: a process that does nothing but
 * check one password against the demo network's hash (yescrypt, as every
 * server's change does twice), and prints its own peak memory in KiB. */
#include <crypt.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    struct crypt_data data;
    memset(&data, 0, sizeof data);
    if (crypt_r("DEMO", argv[1], &data) == NULL) return 1;
    char line[256];
    long hwm = -1;
    FILE* f = fopen("/proc/self/status", "r");
    while (f != NULL && fgets(line, sizeof line, f) != NULL)
        if (strncmp(line, "VmHWM:", 6) == 0) sscanf(line + 6, "%ld", &hwm);
    if (f != NULL) fclose(f);
    printf("%ld\n", hwm);
    return 0;
}
