/*
 * Times audio work through whole engine frames, once with many playing sources and once with
 * requests to a single AudioPool. Both benchmarks build their scene on a reset engine, run it
 * before the timed loop so that set-up is not measured, and reset it again at the end.
 */
#include <benchmark/benchmark.h>

#include "BenchCounters.h"

#include "core/AudioPool.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Object.h"

namespace {
// One frame with 500 looping sources, each carrying a one-shot now and then.
void BM_FrameWith500PlayingSources(benchmark::State& state) {
    reportCounters(state, {});
    engine::Engine::reset();
    std::vector<engine::AudioSource*> sources;
    for (int i = 0; i < 500; ++i) {
        auto* s = engine::GameObject::create("src" + std::to_string(i))->AddComponent<engine::AudioSource>();
        s->setClip(engine::AudioClip("loop", 1.0f));
        s->setLoop(true);
        s->Play();
        sources.push_back(s);
    }
    engine::Engine::step();
    int frame = 0;
    engine::AudioClip hit("hit", 0.2f);
    for (auto _ : state) {
        // One source gets the one-shot in each frame, in turn: passes 0 and 500 both reach source
        // 0.
        sources[static_cast<size_t>(frame++ % 500)]->PlayOneShot(hit);
        engine::Engine::step();
    }
    engine::Engine::reset();
}
BENCHMARK(BM_FrameWith500PlayingSources)->Unit(benchmark::kMicrosecond);

// A pool request, played or dropped by its interval.
void BM_PoolRequest(benchmark::State& state) {
    reportCounters(state, {});
    engine::Engine::reset();
    AudioPool pool;
    pool.name = "Click";
    pool.type = AudioType::UI_CLICK;
    // The argument is in hundredths: 50 gives an interval of 0.5, and 0 gives 0.
    pool.minInterval = static_cast<float>(state.range(0)) / 100.0f;
    pool.clips = {engine::AudioClip("a", 0.1f), engine::AudioClip("b", 0.1f)};
    pool.createSources(engine::GameObject::create("Pools"));
    engine::Engine::run(60);
    for (auto _ : state) {
        pool.play();
        engine::Engine::step();
    }
    engine::Engine::reset();
}
BENCHMARK(BM_PoolRequest)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);
}  // namespace
