# The report of bench/startup.sh: the median of each figure per program,
# and the program's figures against its targets. Input lines are
# "LABEL name=value ..." from bench/xstart.c.

function median(label, key,    n, i, j, t, v) {
    n = count[label, key]
    for (i = 1; i <= n; i++) v[i] = values[label, key, i]
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n == 0 ? -1 : (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2)
}

function maximum(label, key,    i, m) {
    m = 0
    for (i = 1; i <= count[label, key]; i++) if (values[label, key, i] > m) m = values[label, key, i]
    return m
}

function ratio(a, b) { return b > 0 ? a / b : 0 }

function verdict(ok) { return ok ? "met" : "NOT MET" }

{
    label = $1
    if (!(label in seen)) { seen[label] = 1; order[++programs] = label }
    for (f = 2; f <= NF; f++) {
        split($f, kv, "=")
        values[label, kv[1], ++count[label, kv[1]]] = kv[2]
    }
}

END {
    printf "medians of %d rounds, programs interleaved round by round (Xvfb, no window manager)\n", rounds
    printf "%-14s %10s %10s %10s %10s %12s\n", "", "mapped", "settled", "VmHWM", "idle CPU", "motion CPU"
    for (p = 1; p <= programs; p++) {
        l = order[p]
        printf "%-14s %7.1f ms %7.1f ms %6.1f MiB %8.2f %% %10.2f %%\n", l, median(l, "map_us") / 1000,
            median(l, "settled_us") / 1000, median(l, "hwm_kib") / 1024,
            100 * median(l, "idle_cpu_us") / (idle_ms * 1000), 100 * median(l, "motion_cpu_us") / (motion_ms * 1000)
    }
    k = "kelvora-lite"
    if (count[k, "answer_hwm_kib"] > 0)
        printf "%-14s a change on the demo network: answered in %.1f ms, VmHWM %.1f MiB (of it, the work area of one yescrypt check: %.1f MiB)\n",
            k, median(k, "answer_us") / 1000, median(k, "answer_hwm_kib") / 1024, crypt_kib / 1024

    map = ratio(median(k, "map_us"), median("xmessage", "map_us"))
    settled = ratio(median(k, "settled_us"), median("xmessage", "settled_us"))
    hwm = median(k, "hwm_kib") / 1024
    hwm_change = median(k, "answer_hwm_kib") / 1024
    # A memory-hard hash asks its own work area of whoever checks it; what
    # the change costs beyond that is the program's.
    hwm_beyond = hwm_change - crypt_kib / 1024
    idle = maximum(k, "idle_cpu_us")
    motion = ratio(median(k, "motion_cpu_us"), median("sdl-window", "motion_cpu_us"))
    many = ratio(median("kelvora-1024", "settled_us"), median(k, "settled_us"))
    silent = ratio(median("silent-bus", "settled_us"), median(k, "settled_us"))
    print ""
    print "targets"
    printf "  to mapped            %5.2fx xmessage   (<= 1.3x)  %s\n", map, verdict(map <= 1.3)
    printf "  first settled frame  %5.2fx xmessage   (<= 1.3x)  %s\n", settled, verdict(settled <= 1.3)
    printf "  VmHWM at rest        %5.1f MiB         (<= 14)    %s\n", hwm, verdict(hwm <= 14)
    printf "  VmHWM with a change  %5.1f MiB beyond the hash's %.1f MiB (<= 14)  %s\n", hwm_beyond, crypt_kib / 1024,
        verdict(hwm_beyond <= 14)
    printf "  idle CPU (focused)   %5d us in %d ms (0)     %s\n", idle, idle_ms, verdict(idle == 0)
    printf "  pointer-motion CPU   %5.2fx SDL window (<= 1.2x)  %s\n", motion, verdict(motion <= 1.2)
    printf "  1024 servers         %5.2fx the demo   (<= 1.2x)  %s\n", many, verdict(many <= 1.2)
    printf "  silent session bus   %5.2fx no bus     (<= 1.1x)  %s\n", silent, verdict(silent <= 1.1)
}
