/* Preloaded into the real program by the exit tests: the end of exit() takes longer, after the
   application's objects and the libraries' own are gone, so that a thread the program left running
   meets that state every time instead of once in a while. QW_TEST_LINGER_AT_EXIT_MS gives how long. */
#include <stdlib.h>
#include <time.h>

__attribute__((destructor)) static void lingerAtExit(void)
{
    const char* value = getenv("QW_TEST_LINGER_AT_EXIT_MS");
    const long ms = value ? atol(value) : 0;
    if (ms <= 0) return;
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}
