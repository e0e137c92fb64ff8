/* Preloaded into the real program by the exit tests, to make two things slow that the program must not
   wait for:
   - QW_TEST_LINGER_AT_EXIT_MS: the end of exit() lingers that long, after the application's objects and
     the libraries' own are gone, so that a thread the program left running meets that state every time
     instead of once in a while;
   - QW_TEST_SLOW_READ_DIR and QW_TEST_SLOW_READ_MS: every read of a file under that folder takes that
     long, as on a slow disk. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void pause_ms(long ms)
{
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

static long setting(const char* name)
{
    const char* value = getenv(name);
    return value ? atol(value) : 0;
}

__attribute__((destructor)) static void linger_at_exit(void)
{
    const long ms = setting("QW_TEST_LINGER_AT_EXIT_MS");
    if (ms > 0) pause_ms(ms);
}

static int on_slow_disk(int fd)
{
    const char* folder = getenv("QW_TEST_SLOW_READ_DIR");
    if (!folder || !*folder) return 0;
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return 0;
    target[length] = '\0';
    const size_t prefix = strlen(folder);
    return strncmp(target, folder, prefix) == 0 && target[prefix] == '/';
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static ssize_t (*real)(int, void*, size_t);
    if (!real) real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (on_slow_disk(fd)) pause_ms(setting("QW_TEST_SLOW_READ_MS"));
    return real(fd, buffer, count);
}
