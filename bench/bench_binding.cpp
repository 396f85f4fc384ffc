// The binding's audio path with the amplifier: seconds of audio per CPU second ("x_realtime")
// through Processor::process as a host calls it, for blocks the chain takes whole and for
// longer blocks that go to it in pieces, with a parameter change in every block.
#include "VSTProcessor.h"

#include "bench_support.h"

#include "../tests/binding_host_fakes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Vst::Vodu2VST3::Processor;

// Arguments: host rate, block length.
void BM_Process(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const auto block = static_cast<int32>(state.range(1));
    FUnknown* unknown = Processor::createInstance(nullptr);
    auto* proc = FCast<Processor>(static_cast<IAudioProcessor*>(unknown));
    proc->initialize(nullptr);
    ProcessSetup setup{kOffline, kSample32, block, static_cast<double>(rate)};
    proc->setupProcessing(setup);
    proc->setActive(true);

    const std::vector<float> second = benchsupport::guitarSecond(rate);
    std::vector<float> in(static_cast<size_t>(block)), outL(in), outR(in);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = second[i % second.size()];
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    // The clean channel's gain, moved in the middle of every block.
    vlk::test::Changes gain;
    gain.queues.emplace_back(0, std::vector<std::pair<int32, double>>{{block / 2, 0.3}});
    vlk::test::StereoBlock host(inputs, outputs, block, &gain, nullptr);
    ProcessData& data = host.data;
    data.processMode = kOffline;
    int k = 0;
    for (auto _ : state) {
        gain.queues[0].points[0].second = 0.3 + 0.1 * (k++ % 4);
        proc->process(data);
        benchmark::DoNotOptimize(outL.data());
    }
    const double seconds = static_cast<double>(state.iterations()) * block / rate;
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    proc->setActive(false);
    proc->terminate();
    unknown->release();
}
BENCHMARK(BM_Process)
    ->ArgNames({"rate", "block"})
    ->Args({48000, 256})
    ->Args({48000, 8192})
    ->Args({48000, 65536})
    ->Args({96000, 256});

} // namespace

BENCHMARK_MAIN();
