// A program that installs the crash handler for the folder it is given, and beside it the quit signals as
// the program does, and then crashes as asked.
// Usage: crashchild FOLDER MODE
#include "app/crashhandler.h"
#include "app/crashsignals.h"
#include "app/quitsignals.h"

#include <QCoreApplication>

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> g_secondMayFault{false};

// The sanitizers would report the store themselves instead of letting it fault.
__attribute__((no_sanitize("undefined"))) void nullWrite()
{
    volatile int* volatile target = nullptr;
    *target = 1;
}

// Each call keeps a page of its own alive, so that the stack runs out long before the depth limit.
int recurse(int depth, int limit)
{
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    if (depth == limit) return page[0];
    return recurse(depth + 1, limit) + page[0];
}

// Calls its pure virtual function while the base part is being built, through a plain member
// function, as a mistaken design would.
class Shape {
public:
    Shape() { describe(); }
    virtual ~Shape() = default;
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
    void describe()
    {
        // Read at run time: an optimiser that saw which function is called would bind it to the one
        // derived class it knows, or drop the call as undefined, and the program would not crash.
        int (Shape::*volatile const count)() const = &Shape::corners;
        std::fprintf(stderr, "%d corners\n", (this->*count)());
    }
    virtual int corners() const = 0;
};

class Square final : public Shape {
public:
    int corners() const override { return 4; }
};

// Runs on the report writer: lets the second thread fault and returns only once that thread waits in
// the handler, so the report is written while a second fault is pending.
void faultSecondThreadNow()
{
    g_secondMayFault.store(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kestrelux::threadsWaitingForCrashReport() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: crashchild FOLDER MODE\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    kestrelux::installCrashHandler(QString::fromLocal8Bit(argv[1]));
    const kestrelux::QuitSignals quitSignals;
    const char* const mode = argv[2];
    if (std::strcmp(mode, "install") == 0) return 0;
    if (std::strcmp(mode, "null-write") == 0) nullWrite();
    if (std::strcmp(mode, "folder-gone") == 0) {
        // A file now stands where the reports should go.
        const QByteArray folder = QFile::encodeName(QString::fromLocal8Bit(argv[1]));
        if (::rmdir(folder.constData()) != 0 ||
            !QFile(QString::fromLocal8Bit(argv[1])).open(QIODevice::WriteOnly))
            return 4;
        nullWrite();
    }
    if (std::strcmp(mode, "abort") == 0) std::abort();
    if (std::strcmp(mode, "terminate") == 0) std::terminate();
    if (std::strcmp(mode, "pure-call") == 0) Square square;
    if (std::strcmp(mode, "stack-overflow") == 0) return recurse(0, std::atoi("2000000000"));
    if (std::strcmp(mode, "second-thread") == 0) {
        kestrelux::setCrashWriterHookForTests(faultSecondThreadNow);
        std::thread second([] {
            while (!g_secondMayFault.load())
                std::this_thread::yield();
            nullWrite();
        });
        nullWrite();
        second.join();
    }
    std::fprintf(stderr, "crashchild: unknown mode %s, or it did not crash\n", mode);
    return 3;
}
