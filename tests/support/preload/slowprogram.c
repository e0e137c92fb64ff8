/* Preloaded into the real program by the exit tests, to make two things slow that the program must not
   wait for:
   - QW_TEST_LINGER_AT_EXIT_MS: the end of exit() lingers that long, after the application's objects and
     the libraries' own are gone, so that a thread the program left running meets that state every time
     instead of once in a while;
   - QW_TEST_SLOW_READ_DIR and QW_TEST_SLOW_READ_MS: every read of a file under that folder takes that
     long, as on a slow disk;
   - QW_TEST_HOLD_LOOKUP_NAMES (comma-separated host names) and QW_TEST_HOLD_LOOKUP_MS (60 s when not
     given): a name lookup of one of those names takes that long and then fails as a lookup does whose
     name server does not answer, whoever calls it (the program or libcurl's resolver thread). Each held
     lookup appends its name and a newline to the file QW_TEST_HOLD_LOOKUP_NOTE, when set, as it begins;
   - QW_TEST_SLOW_LOOKUP_NAMES (comma-separated host names) and QW_TEST_SLOW_LOOKUP_MS: a name lookup of
     one of those names takes that long and then finds 127.0.0.1, as through a slow name server.
     Other names go to the system's resolver. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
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

static int listed_name(const char* node, const char* variable)
{
    const char* list = getenv(variable);
    if (!node || !list) return 0;
    const size_t length = strlen(node);
    for (const char* entry = list; *entry;) {
        const char* end = strchr(entry, ',');
        const size_t entryLength = end ? (size_t)(end - entry) : strlen(entry);
        if (entryLength == length && strncasecmp(entry, node, length) == 0) return 1;
        if (!end) break;
        entry = end + 1;
    }
    return 0;
}

/* One write with O_APPEND: notes of lookups on several threads do not mix. */
static void note_held(const char* node)
{
    const char* path = getenv("QW_TEST_HOLD_LOOKUP_NOTE");
    if (!path || !*path) return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[1024];
    const int length = snprintf(line, sizeof line, "%s\n", node);
    if (length > 0 && (size_t)length < sizeof line) {
        const ssize_t written = write(fd, line, (size_t)length);
        (void)written;
    }
    close(fd);
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    typedef int (*Lookup)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static Lookup real;
    if (!real) real = (Lookup)dlsym(RTLD_NEXT, "getaddrinfo");
    if (listed_name(node, "QW_TEST_SLOW_LOOKUP_NAMES")) {
        pause_ms(setting("QW_TEST_SLOW_LOOKUP_MS"));
        return real("127.0.0.1", service, hints, result);
    }
    if (!listed_name(node, "QW_TEST_HOLD_LOOKUP_NAMES")) return real(node, service, hints, result);
    note_held(node);
    const char* ms = getenv("QW_TEST_HOLD_LOOKUP_MS");
    pause_ms(ms && *ms ? atol(ms) : 60000);
    return EAI_AGAIN;
}
