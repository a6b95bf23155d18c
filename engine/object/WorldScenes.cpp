// Scenes: bookkeeping, loading by build index (now or queued).
#include "engine/object/World.h"

#include "engine/services/Log.h"

namespace engine {
namespace {

// Keeps the list of loaded scenes and fills new ones through a single loader function shared by
// all Worlds. A load runs at once through LoadScene or waits in a queue that ProcessLoads empties
// in request order. loadDepth_ counts loads in progress, and the queue is drained only when it is
// back at zero. The kept scene sits in the same list but is left out of counting, of the active
// scene and of unloading.
World::SceneLoader g_sceneLoader = nullptr;

} // namespace

void World::SetSceneLoader(SceneLoader loader) {
    g_sceneLoader = loader;
}
World::SceneLoader World::GetSceneLoader() {
    return g_sceneLoader;
}

int World::activeSceneHandle() const {
    for (const SceneInfo& s : scenes_) {
        if (s.handle != kKeptScene) {
            return s.handle;
        }
    }
    return 0;
}

// The pointer goes into scenes_, so adding or removing a scene can invalidate it; hold the handle
// instead.
SceneInfo* World::Scene(int handle) {
    for (SceneInfo& s : scenes_) {
        if (s.handle == handle) {
            return &s;
        }
    }
    return nullptr;
}

int World::CreateScene(std::string name, int buildIndex) {
    SceneInfo s;
    s.handle = nextSceneHandle_++;
    s.buildIndex = buildIndex;
    s.name = std::move(name);
    scenes_.push_back(std::move(s));
    return scenes_.back().handle;
}

int World::sceneCount() const {
    int n = 0;
    for (const SceneInfo& s : scenes_) {
        if (s.handle != kKeptScene) {
            ++n;
        }
    }
    return n;
}

bool World::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (g_sceneLoader == nullptr) {
        Log::Error("LoadScene: no scene loader is set");
        return false;
    }
    if (mode == LoadSceneMode::Single) {
        std::vector<int> handles;
        for (const SceneInfo& s : scenes_) {
            if (s.handle != kKeptScene) {
                handles.push_back(s.handle);
            }
        }
        for (int h : handles) {
            // A copy, because DestroyNow erases each root from the scene's own list.
            const std::vector<ObjectId> roots = Scene(h)->roots;
            for (ObjectId r : roots) {
                DestroyNow(r);
            }
            std::erase_if(scenes_, [h](const SceneInfo& s) { return s.handle == h; });
        }
    }
    const int handle = CreateScene("", buildIndex);
    Scene(handle)->loading = true;
    ++loadDepth_;
    const bool ok = g_sceneLoader(*this, buildIndex, handle);
    // Looked up only now, since the loader may have added scenes and moved the list.
    SceneInfo* s = Scene(handle);
    if (!ok) {
        if (s != nullptr) {
            const std::vector<ObjectId> roots = s->roots;
            for (ObjectId r : roots) {
                DestroyNow(r);
            }
            std::erase_if(scenes_, [handle](const SceneInfo& sc) { return sc.handle == handle; });
        }
        --loadDepth_;
        return false;
    }
    s->loading = false;
    Log::Info("Scene \"{}\" loaded (build index {})", s->name, buildIndex);
    const std::vector<ObjectId> roots = s->roots;
    ActivateNewObjects(roots);
    --loadDepth_;
    if (loadDepth_ == 0) {
        ProcessLoads();
    }
    return true;
}

void World::RequestLoadScene(int buildIndex, LoadSceneMode mode) {
    pendingLoads_.push_back({buildIndex, mode});
}

void World::ProcessLoads() {
    while (!pendingLoads_.empty()) {
        const PendingLoad l = pendingLoads_.front();
        // Removed before loading, because LoadScene itself drains the queue at its end. With 3 and
        // 5 queued, loading 3 also loads 5, and this loop then finds the queue empty.
        pendingLoads_.erase(pendingLoads_.begin());
        LoadScene(l.buildIndex, l.mode);
    }
}

} // namespace engine
