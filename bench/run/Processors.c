// SPDX-License-Identifier: GPL-3.0-or-later
/* Shows a process the processors of a larger machine: loaded with LD_PRELOAD, it makes
 * sched_getaffinity report processors 0 to REELKIN_PROCESSORS - 1, so that whatever sizes its
 * threads by the processors it may run on (libavutil's av_cpu_count, Qt's idealThreadCount)
 * starts as many as on such a machine. Without REELKIN_PROCESSORS it changes nothing.
 *
 *   cc -shared -fPIC -O2 -o processors.so bench/run/Processors.c -ldl
 *   REELKIN_PROCESSORS=64 LD_PRELOAD=$PWD/processors.so reelkin-cli ...
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdlib.h>

int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* mask) {
    int (*real)(pid_t, size_t, cpu_set_t*) =
        (int (*)(pid_t, size_t, cpu_set_t*))dlsym(RTLD_NEXT, "sched_getaffinity");
    const int result = real(pid, size, mask);
    const char* wanted = getenv("REELKIN_PROCESSORS");
    if (result != 0 || wanted == NULL || atoi(wanted) <= 0) return result;
    const size_t count = (size_t)atoi(wanted);
    CPU_ZERO_S(size, mask);
    for (size_t cpu = 0; cpu < count && cpu < size * 8; ++cpu) CPU_SET_S(cpu, size, mask);
    return 0;
}
