/*
 * Walks the hierarchy below the component's node once, on waking, then hangs a sphere renderer on
 * each node found. Materials come from MeshRenderer's shared ones, so balls with equal slot values
 * draw with one material.
 */
#include "engine/render/JointBalls.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderResources.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(JointBalls);

void JointBalls::Fields(FieldVisitor& v) {
    v.Field("diameter", diameter);
    v.List("colors", colors);
    v.Field("faceJoint", faceJoint);
    v.Field("faceTexture", faceTexture);
    v.Field("faceDiameter", faceDiameter);
    v.Field("faceOffset", faceOffset);
}

void JointBalls::Awake() {
    // Collect the joints first: the balls added below are nodes too.
    std::vector<Transform> joints;
    // The starting node gets no ball. Children are listed last to first, then the first child is
    // entered: a root with children A and B, where A has child C, gives B, A, C, and colours are
    // dealt in that order.
    std::vector<Transform> stack{transform()};
    while (!stack.empty()) {
        const Transform t = stack.back();
        stack.pop_back();
        for (int i = t.childCount() - 1; i >= 0; --i) {
            joints.push_back(t.GetChild(i));
            stack.push_back(t.GetChild(i));
        }
    }
    World& world = World::Current();
    int n = 0;
    for (const Transform& joint : joints) {
        GameObject ball = world.CreateObject("JointBall", joint);
        ball.transform().SetLocalScale(Vec3(diameter));
        auto* r = ball.AddComponent<MeshRenderer>();
        MaterialSlot slot;
        slot.name = "JointBall";
        // The empty test also keeps the modulo from dividing by zero.
        slot.color = colors.empty() ? Color(1.0f) : colors[n++ % colors.size()];
        r->SetSharedMaterial(0, MeshRenderer::SharedMaterialFor(slot));
        if (joint.name() == faceJoint) {
            GameObject head = world.CreateObject("FaceBall", joint);
            head.transform().SetLocalPosition(faceOffset);
            head.transform().SetLocalScale(Vec3(faceDiameter));
            auto* hr = head.AddComponent<MeshRenderer>();
            MaterialSlot face;
            face.name = "Face";
            face.baseMap = faceTexture;
            hr->SetSharedMaterial(0, MeshRenderer::SharedMaterialFor(face));
            // The joint keeps its ordinary ball as well; copying that ball's slot gives the rest
            // of the head the same colour.
            MaterialSlot skin = slot;
            skin.name = "FaceSkin";
            hr->SetSharedMaterial(1, MeshRenderer::SharedMaterialFor(skin));
        }
    }
}

} // namespace engine
