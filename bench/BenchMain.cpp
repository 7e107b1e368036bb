// One widget application for every benchmark: made before the first and destroyed after the
// last, in main's frame, so nothing Qt owns outlives it into static destruction.
#include "BenchData.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "platform/process/ProcessHeap.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // The allocator tuned as the application tunes it: its thresholds decide which buffers come
    // fresh from the system, and what their page faults cost.
    zorv::setUpHeap();
    // The capture benchmarks talk to the X server themselves; everything drawn through Qt stays
    // off screen unless the caller asks for a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never the user's own files: data, settings and caches go to one private folder for the run.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    zorv::bench::privateRoot() = home.path();
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    QApplication app(argc, argv);
    // The backgrounds store takes its folder once; placed here before any benchmark moves the
    // data folder to one of its own, whatever order the benchmarks run in.
    zorv::BackgroundStore::shared();
    // What the application's composition root owns: the pools its PNGs and grabs run on.
    zorv::WorkerPools pools;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
