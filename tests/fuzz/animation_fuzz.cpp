// The animation clip and controller readers on any text (a controller's clips by path come from
// the shipped assets).
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Assets();
    engine::World world; // clips by path are cached per World
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (std::shared_ptr<engine::AnimationClip> clip = engine::ParseAnimationClip(text, error)) {
        for (const engine::JointCurve& c : clip->curves) {
            for (const float t : {-1.0f, 0.0f, 0.37f, clip->length, 1e3f}) {
                (void)clip->SampleRotation(c, clip->ClipTime(t));
                (void)clip->SamplePosition(c, clip->ClipTime(t));
            }
        }
    }
    const engine::ClipLoader load = [](std::string_view path, std::string& why) {
        return engine::LoadAnimationClip(path, why);
    };
    (void)engine::ParseAnimatorController(text, load, error);
    return 0;
}
