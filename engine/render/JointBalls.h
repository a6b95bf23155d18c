#pragma once
// Shows a skeleton: on creation, puts a coloured ball (a sphere renderer) on every node below
// its object, cycling through `colors`, and a face ball on the joint named `faceJoint`. Used by
// the sample scene to make an animated humanoid visible; the balls follow the joints as children.
#include <string>
#include <vector>

#include "engine/object/Component.h"

namespace engine {

class JointBalls : public Component {
    ENGINE_COMPONENT(JointBalls)
public:
    float diameter = 0.1f; ///< metres
    std::vector<Color> colors{{0.90f, 0.12f, 0.14f, 1.0f},
                              {0.12f, 0.40f, 0.95f, 1.0f},
                              {0.15f, 0.78f, 0.25f, 1.0f},
                              {1.00f, 0.42f, 0.78f, 1.0f}};
    std::string faceJoint = "Head_M";
    std::string faceTexture = "Emoticon/1"; ///< texture resource path
    float faceDiameter = 0.3f;
    Vec3 faceOffset{0.0f, 0.12f, 0.0f}; ///< from the face joint, in its space

    void Fields(FieldVisitor& v) override;

protected:
    void Awake() override;
};

} // namespace engine
