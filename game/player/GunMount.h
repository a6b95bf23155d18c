#pragma once
// Where the drawn gun sits in the view. The gun is held low on the right: its rear at a set share
// of the screen, a set depth ahead of the eye, its barrels pointing into the scene, so that it and
// its magazine stay clear of the middle of the view where enemies walk. A portrait window has its
// own spot and draws the gun smaller. The aim turns the player node, which carries the barrels that
// fire; the drawn gun lives beside it and follows only a share of that turn, so it never swings
// across the targets.
//
// GunMount places its node from the camera (each frame update, so the late updates see it this
// frame); PinTo puts a node where another one is (each late update), so parts that must live
// below the firing barrels (the magazine that holds the gun balls) sit with the drawn gun and
// never tip when the barrels revolve.
#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

class GunMount : public engine::Component {
    ENGINE_COMPONENT(GunMount)
public:
    /// Share of the screen (origin bottom-left) where the node's origin shows, in a landscape
    /// window and in a portrait one.
    engine::Vec2 screen{0.9f, 0.28f};
    engine::Vec2 portraitScreen{0.86f, 0.3f};
    /// Metres ahead of the eye.
    float depth = 0.3f;
    /// The node the aim turns (the player's), and the share of its turn the node follows.
    engine::Transform aim;
    float follow = 0.08f;
    /// Smallest scale, for the narrowest window (full size from 16:9 up).
    float minScale = 0.55f;

    void Fields(engine::FieldVisitor& v) override {
        v.Field("screen", screen);
        v.Field("portraitScreen", portraitScreen);
        v.Field("depth", depth);
        v.Field("aim", aim);
        v.Field("follow", follow);
        v.Field("minScale", minScale);
    }

    /// Places the node now (the frame update does this every frame).
    void Place();

protected:
    void Start() override;
    void Update() override;

private:
    engine::Vec3 scale_{1.0f};
    engine::Quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

class PinTo : public engine::Component {
    ENGINE_COMPONENT(PinTo)
public:
    engine::Transform target;

    void Fields(engine::FieldVisitor& v) override { v.Field("target", target); }

    /// Puts the node at the target's world position, rotation and size now.
    void Apply();

protected:
    void Start() override { Apply(); }
    void LateUpdate() override { Apply(); }
};

} // namespace Vantrok::GameLogic
