// Qt is not built with ThreadSanitizer. QPainter spreads large fills over the threads of Qt's global
// pool, and at the end QCoreApplication stops them; the locking and joining in between happen inside
// Qt, where ThreadSanitizer cannot see them.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n";
}
