// Qt is not built with ThreadSanitizer, and its own mutexes lock through futexes that ThreadSanitizer
// cannot see: QSettings objects on two threads share Qt's settings cache under such a lock, so the
// copies Qt makes inside that lock look like races. glibc's time-zone set-up, which Qt's file times
// reach, locks in the same unseen way. Accesses of our own code are still checked.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "race:tzset_internal\n";
}
