/*
 * Times one engine frame under two loads, many objects with a small component each and many
 * routines on one host. Each benchmark steps once before its timed loop, so the first frame after
 * set-up is left out.
 */
#include <benchmark/benchmark.h>

#include "BenchCounters.h"

#include "platform/Engine.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace {
class Spinner : public engine::Component {
public:
    float angle = 0;
    void update() override { angle += 1.0f; }
};

// Never finishes by itself: it adds one per resume and then waits for the next frame. The counter
// must outlive the routine.
engine::Routine ticking(int* counter) {
    for (;;) {
        ++*counter;
        co_await engine::NextFrame{};
    }
}

// One frame of a scene with 1,000 active objects that each have a per-frame component.
void BM_FrameWith1000Objects(benchmark::State& state) {
    reportCounters(state, {});
    engine::Engine::reset();
    for (int i = 0; i < 1000; ++i) engine::GameObject::create("obj" + std::to_string(i))->AddComponent<Spinner>();
    engine::Engine::step();
    for (auto _ : state) engine::Engine::step();
    engine::Engine::reset();
}
BENCHMARK(BM_FrameWith1000Objects)->Unit(benchmark::kMicrosecond);

// One frame with 1,000 running routines that resume every frame.
void BM_FrameWith1000Routines(benchmark::State& state) {
    reportCounters(state, {});
    engine::Engine::reset();
    int counter = 0;
    auto* host = engine::GameObject::create("host")->AddComponent<Spinner>();
    for (int i = 0; i < 1000; ++i) host->startRoutine(ticking(&counter));
    engine::Engine::step();
    for (auto _ : state) engine::Engine::step();
    benchmark::DoNotOptimize(counter);
    // Runs while counter is still in scope, since the routines hold its address.
    engine::Engine::reset();
}
BENCHMARK(BM_FrameWith1000Routines)->Unit(benchmark::kMicrosecond);
}  // namespace
