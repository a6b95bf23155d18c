// Prints, for each state of the humanoid's controller, the world positions of the skeleton's
// joints over one cycle of its clip, so clips can be checked by numbers (feet near the ground
// while walking, the head low when prone). The model stands at the origin facing +Z.
//
// Usage: joint_tool [--samples N] [--summary] [--state Name] [--prefab Path]
//   --samples N   samples per cycle (default 8)
//   --summary     only the per-state summary lines
//   --state Name  only that state
//   --prefab Path the template to load (default "Prefabs/Characters/Humanoid")
#include "engine/anim/Animator.h"
#include "engine/object/World.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Range {
    float lo = std::numeric_limits<float>::max();
    float hi = std::numeric_limits<float>::lowest();
    void Add(float v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

int Usage() {
    std::fprintf(stderr, "usage: joint_tool [--samples N] [--summary] [--state Name] [--prefab Path]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int samples = 8;
    bool summaryOnly = false;
    std::string onlyState;
    std::string prefab = "Prefabs/Characters/Humanoid";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--samples" && i + 1 < argc) {
            samples = std::atoi(argv[++i]);
            if (samples < 1 || samples > 1000) {
                return Usage();
            }
        } else if (a == "--summary") {
            summaryOnly = true;
        } else if (a == "--state" && i + 1 < argc) {
            onlyState = argv[++i];
        } else if (a == "--prefab" && i + 1 < argc) {
            prefab = argv[++i];
        } else {
            return Usage();
        }
    }
    Log::SetConsole(true);

    World world;
    world.CreateScene("JointTool");
    const GameObject tmpl = Resources::LoadTemplate(prefab);
    if (!tmpl) {
        std::fprintf(stderr, "%s: cannot be loaded\n", prefab.c_str());
        return 1;
    }
    const GameObject model = Instantiate(tmpl);
    auto* animator = model.GetComponentInChildren<Animator>();
    if (animator == nullptr || animator->controllerAsset() == nullptr) {
        std::fprintf(stderr, "%s: no animator with a valid controller\n", prefab.c_str());
        return 1;
    }
    const AnimatorController& ctrl = *animator->controllerAsset();
    // Every node of the skeleton, in hierarchy order (not only the animated ones).
    std::vector<Transform> joints;
    std::vector<Transform> stack{model.transform()};
    while (!stack.empty()) {
        const Transform t = stack.back();
        stack.pop_back();
        if (t != model.transform()) {
            joints.push_back(t);
        }
        for (int i = t.childCount() - 1; i >= 0; --i) {
            stack.push_back(t.GetChild(i));
        }
    }
    std::vector<std::string> jointNames;
    for (const Transform& t : joints) {
        jointNames.push_back(t.name());
    }

    std::printf("# %s, controller \"%s\": joint world positions (m), model at the origin facing +Z\n",
                prefab.c_str(), animator->controller.c_str());
    std::printf("# rest pose:\n");
    for (size_t j = 0; j < joints.size(); ++j) {
        const Vec3 p = joints[j].position();
        std::printf("#   %-11s %7.3f %7.3f %7.3f\n", jointNames[j].c_str(), p.x, p.y, p.z);
    }

    animator->Evaluate(0.0f); // binds the joints, taking the pose printed above as the rest pose

    for (const AnimatorState& state : ctrl.states) {
        if (!onlyState.empty() && state.name != onlyState) {
            continue;
        }
        const float cycle = state.clip->length / std::max(state.speed, 1e-3f);
        std::printf("\n== %s: %.2f s cycle, %s, %d samples ==\n", state.name.c_str(), cycle,
                    state.clip->loop ? "loop" : "once", samples);
        animator->Play(state.name);
        animator->Evaluate(0.0f);
        constexpr int kSubSteps = 4;
        const float dt = cycle / static_cast<float>(samples * kSubSteps);
        std::vector<Range> ranges(jointNames.size());
        Range lowest; // lowest joint of each sample
        for (int s = 0; s < samples; ++s) {
            if (s > 0) {
                for (int k = 0; k < kSubSteps; ++k) {
                    world.Frame(dt);
                }
            }
            if (!summaryOnly) {
                std::printf("t=%.3f\n", animator->currentStateTime());
            }
            float low = std::numeric_limits<float>::max();
            for (size_t j = 0; j < jointNames.size(); ++j) {
                const Vec3 p = joints[j].position();
                ranges[j].Add(p.y);
                low = std::min(low, p.y);
                if (!summaryOnly) {
                    std::printf("  %-11s %7.3f %7.3f %7.3f\n", jointNames[j].c_str(), p.x, p.y, p.z);
                }
            }
            lowest.Add(low);
        }
        std::printf("summary %s: lowest joint y %.3f ... %.3f\n", state.name.c_str(), lowest.lo, lowest.hi);
        for (size_t j = 0; j < jointNames.size(); ++j) {
            const std::string& n = jointNames[j];
            if (n == "Root_M" || n == "Head_M" || n.rfind("Ankle", 0) == 0 || n.rfind("Toes", 0) == 0 ||
                n.rfind("Wrist", 0) == 0) {
                std::printf("summary %s: %-11s y %.3f ... %.3f\n", state.name.c_str(), n.c_str(),
                            ranges[j].lo, ranges[j].hi);
            }
        }
    }
    const Vec3 rootPos = model.transform().position();
    std::printf("\n# model node after all clips: %.3f %.3f %.3f (never moved by the animator)\n", rootPos.x,
                rootPos.y, rootPos.z);
    return 0;
}
