// Reading the largest settings file the import accepts: butt's head and one-key sections up to just
// under the size limit, recognised and read as the import command does it.
#include "import/settingsfile.h"
#include "import/settingsimport.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QByteArray buttFileOfTinySections(int sections)
{
    QByteArray data = "[main]\nserver=radio\n[radio]\naddress=127.0.0.1\nport=8000\npassword=p\ntype=1\n"
                      "mount=/live\n";
    char line[32];
    for (int i = 0; i < sections; ++i)
        data.append(line, std::snprintf(line, sizeof line, "[sec%06d]\nkey=1\n", i));
    return data;
}

void read_buttFileOfTinySections(benchmark::State& state)
{
    const QByteArray data = buttFileOfTinySections(static_cast<int>(state.range(0)));
    if (data.size() > kestrelux::SettingsImport::kMaxSettingsBytes) {
        state.SkipWithError("larger than the import takes");
        return;
    }
    for (auto _ : state) {
        const kestrelux::SettingsImport::Result result = kestrelux::SettingsImport::read(data);
        benchmark::DoNotOptimize(result.servers.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
}
BENCHMARK(read_buttFileOfTinySections)->Arg(1000)->Arg(55'000)->Unit(benchmark::kMillisecond);

}  // namespace
