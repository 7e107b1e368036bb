// One widget application for every benchmark: made before the first and destroyed after the
// last, in main's frame, so nothing Qt owns outlives it into static destruction.
#include "ZorvApp/base/WorkerPools.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // The capture benchmarks talk to the X server themselves; everything drawn through Qt stays
    // off screen unless the caller asks for a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // What the application's composition root owns: the pools its PNGs and grabs run on.
    zorv::WorkerPools pools;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
