// The object model's hot paths: cloning a template hierarchy and destroying it, and one frame of
// many live objects with a frame update.
#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

class Spin : public Component {
    ENGINE_COMPONENT(Spin)
public:
    float speed = 1.0f;
    Transform target;
    void Fields(FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("target", target);
    }

protected:
    void Update() override { angle += speed; }

private:
    float angle = 0.0f;
};

class Tag : public Component {
    ENGINE_COMPONENT(Tag)
public:
    int value = 0;
    void Fields(FieldVisitor& v) override { v.Field("value", value); }
};

// A template of `count` objects in a shallow tree (like a level: a root, groups, leaves), each with
// three components, one of which references another node of the template.
GameObject MakeTemplate(World& w, int count) {
    GameObject root = w.CreateTemplateObject("Root");
    std::vector<GameObject> groups;
    for (int i = 0; i < 10; ++i) {
        groups.push_back(w.CreateTemplateObject("Group", root.transform()));
    }
    for (int i = 0; i < count - 11; ++i) {
        GameObject leaf = w.CreateTemplateObject("Leaf", groups[static_cast<size_t>(i % 10)].transform());
        leaf.AddComponent<Spin>()->target = groups[static_cast<size_t>(i % 10)].transform();
        leaf.AddComponent<Tag>();
        leaf.AddComponent<Tag>();
    }
    for (GameObject g : groups) {
        g.AddComponent<Tag>();
        g.AddComponent<Tag>();
        g.AddComponent<Tag>();
    }
    root.AddComponent<Tag>();
    root.AddComponent<Tag>();
    root.AddComponent<Tag>();
    return root;
}

void CloneAndDestroy(benchmark::State& state) {
    World w;
    w.CreateScene("Bench");
    const GameObject tmpl = MakeTemplate(w, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GameObject clone = Instantiate(tmpl);
        benchmark::DoNotOptimize(clone);
        Destroy(clone);
        w.Frame(0.0f); // the destroy takes effect at the end of the frame
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CloneAndDestroy)->Arg(500)->Unit(benchmark::kMicrosecond);

void FrameWithUpdates(benchmark::State& state) {
    World w;
    w.CreateScene("Bench");
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        w.CreateObject("Spinner").AddComponent<Spin>();
    }
    w.Frame(1.0f / 60.0f); // first active frames
    for (auto _ : state) {
        w.Frame(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(FrameWithUpdates)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
