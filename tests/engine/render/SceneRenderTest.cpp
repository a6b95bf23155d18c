// The scene side of rendering, headless: cameras, materials and what a frame would draw.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/JointBalls.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/resources/JsonFields.h"
#include "tests/support/WorldFixture.h"

namespace engine {
namespace {

// These are compared with EXPECT_EQ, not a tolerance, which holds because 0 and 1 have exact float
// values and pass unchanged through materials and JSON.
const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1};

// No renderer is attached in these tests. Each one builds objects in `world` and then calls
// Gather() itself, because frames run without a renderer leave the render system's own list empty.
class SceneRenderTest : public testing_support::WorldTest {
protected:
    // Returns a list by value for a fixed 1280 x 720 picture. It is a snapshot: the colours in it
    // don't follow later changes to the scene, so a test calls it again after each change it wants
    // to see.
    RenderList Gather() {
        RenderList list;
        RenderSystem::Current()->Gather(list, {1280, 720});
        return list;
    }
    // Leaves the mesh kind at its default, which is drawn as a sphere. The scale is the diameter,
    // so 0.5 gives a drawn radius of 0.25. `m` may be null, and the object is then still drawn, in
    // white.
    MeshRenderer* Ball(const char* name, Vec3 at, float diameter, MaterialRef m) {
        GameObject go = world.CreateObject(name);
        go.transform().SetPosition(at);
        go.transform().SetLocalScale(Vec3(diameter));
        auto* r = go.AddComponent<MeshRenderer>();
        r->SetSharedMaterial(0, std::move(m));
        return r;
    }
    // Every call makes a new material, so two calls with the same colour give two different ones.
    // A test about sharing has to keep one result and pass it to several objects.
    static MaterialRef Colored(const Color& c) {
        auto m = std::make_shared<Material>("M");
        m->SetColor("_Color", c);
        return m;
    }
};

TEST_F(SceneRenderTest, CameraRayThroughTheScreenCentreRunsAlongItsForward) {
    // The screen size decides which pixel is the centre: with 1280 x 720 it is (640, 360), the
    // point used below.
    Input::SetScreenSize({1280, 720});
    GameObject go = world.CreateObject("Cam");
    go.transform().SetPosition({2, 3, -4});
    go.transform().SetEulerAngles({20, 35, 0});
    auto* cam = go.AddComponent<Camera>();
    const Ray ray = cam->ScreenPointToRay({640, 360});
    // The dot product of two unit vectors is 1 only when they point the same way, so this one
    // number checks all three components.
    EXPECT_NEAR(glm::dot(ray.direction, go.transform().forward()), 1.0f, 1e-5f);
    // And the world point straight ahead lands in the middle of the screen.
    const Vec3 s = cam->WorldToScreenPoint(go.transform().position() + go.transform().forward() * 5.0f);
    EXPECT_NEAR(s.x, 640, 1e-2f);
    EXPECT_NEAR(s.y, 360, 1e-2f);
    // The z of a screen point is the distance ahead of the camera in world units, here the 5 units
    // stepped forward, not a depth between 0 and 1.
    EXPECT_NEAR(s.z, 5, 1e-3f);
}

TEST_F(SceneRenderTest, MainCameraIsTheFirstTaggedOneElseTheFirst) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* first = world.CreateObject("A").AddComponent<Camera>();
    auto* second = world.CreateObject("B").AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), first);
    // The tag outranks creation order: B was made second and still takes over from A.
    second->gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), second);
    // A disabled camera is passed over even with the tag, so the choice falls back to A, the first
    // one left.
    second->SetEnabled(false);
    EXPECT_EQ(Camera::main(), first);
    // Switching off the object counts like disabling the component. With B disabled as well no
    // camera is left and the answer is null, which callers must expect.
    first->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    second->SetEnabled(true);
    EXPECT_EQ(Camera::main(), second);
    // The frame's view comes from the main camera.
    second->transform().SetPosition({0, 5, 0});
    second->backgroundColor = kGreen;
    const RenderList list = Gather();
    EXPECT_EQ(list.camera.position, Vec3(0, 5, 0));
    EXPECT_EQ(list.skyColor, kGreen);
}

TEST_F(SceneRenderTest, OwnMaterialInstanceChangesOneObjectOnly) {
    const MaterialRef shared = Colored(kRed);
    MeshRenderer* a = Ball("A", {0, 0, 0}, 1, shared);
    MeshRenderer* b = Ball("B", {1, 0, 0}, 1, shared);
    MeshRenderer* c = Ball("C", {2, 0, 0}, 1, shared);

    // The first call to material(0) copies the shared material, puts the copy into the slot and
    // returns it, so the blue goes to the copy and `shared` stays red. Calling sharedMaterial(0)
    // here instead would recolour all three objects.
    a->material(0)->SetColor("_Color", kBlue);
    EXPECT_NE(a->sharedMaterial(0), shared);         // a now draws with its own instance
    EXPECT_EQ(a->material(0), a->sharedMaterial(0)); // made once, then kept
    EXPECT_EQ(shared->MainColor(), kRed);
    RenderList list = Gather();
    // The size is asserted first because the indexing below would run past the end of a shorter
    // list. The balls come in the order they were created: a, b, c.
    ASSERT_EQ(list.balls.size(), 3u);
    EXPECT_EQ(list.balls[0].color, kBlue);
    EXPECT_EQ(list.balls[1].color, kRed);
    EXPECT_EQ(list.balls[2].color, kRed);

    // Changing the shared material reaches every renderer still using it, not a's instance.
    b->sharedMaterial(0)->SetColor("_Color", kGreen);
    list = Gather();
    EXPECT_EQ(list.balls[0].color, kBlue);
    EXPECT_EQ(list.balls[1].color, kGreen);
    EXPECT_EQ(list.balls[2].color, kGreen);
    (void)c;
}

TEST_F(SceneRenderTest, BallsTakeTheirOwnMaterialsColourInAnyOrderOfMaterials) {
    // Balls whose materials come and go in turn (the frame works each material's colour out once),
    // a ball without a material, and a textured one, which is a mesh, not an impostor.
    const MaterialRef red = Colored(kRed), blue = Colored(kBlue), textured = Colored(kGreen);
    textured->SetTexture("_BaseMap", std::make_shared<Texture>(Image(2, 2), "t"));
    // The rows return to red and blue after other materials, so a colour carried over from the row
    // before would show up as a mismatch. A null material is drawn as Color(1), plain white.
    const struct {
        MaterialRef material;
        bool ball;
        Color drawn;
    } cases[] = {{red, true, kRed},   {blue, true, kBlue},       {red, true, kRed}, {textured, false, {}},
                 {blue, true, kBlue}, {nullptr, true, Color(1)}, {red, true, kRed}};
    for (const auto& c : cases)
        Ball("Ball", {0, 0, 0}, 0.2f, c.material);
    const RenderList list = Gather();
    std::vector<Color> balls;
    // The expected colours keep creation order and skip the textured row, which leaves six: red,
    // blue, red, blue, white, red.
    for (const auto& c : cases)
        if (c.ball)
            balls.push_back(c.drawn);
    ASSERT_EQ(list.balls.size(), balls.size());
    for (std::size_t i = 0; i < balls.size(); ++i)
        EXPECT_EQ(list.balls[i].color, balls[i]) << "ball " << i;
    ASSERT_EQ(list.meshes.size(), 1u);
    EXPECT_EQ(list.meshes[0].material.color, kGreen);
}

TEST_F(SceneRenderTest, ClonesShareTheOriginalsMaterialsUntilTheyTakeTheirOwn) {
    MeshRenderer* original = Ball("Ball", {0, 0, 0}, 0.2f, Colored(kRed));
    original->material(0)->SetColor("_BaseColor", kBlue); // the original's own instance
    GameObject clone = Instantiate(original->gameObject());
    auto* r = clone.GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    // The clone's slot points to the very instance the original had made for itself, not to a copy
    // of it.
    EXPECT_EQ(r->sharedMaterial(0), original->sharedMaterial(0));
    // The clone must not take over the original's ownership of that instance. If it did, this call
    // would return the original's material and turn both objects green; instead the clone copies
    // it first.
    r->material(0)->SetColor("_Color", kGreen);
    EXPECT_EQ(original->sharedMaterial(0)->MainColor(), kBlue);
    EXPECT_EQ(r->sharedMaterial(0)->MainColor(), kGreen);
}

TEST_F(SceneRenderTest, TheLastSetOfColorOrBaseColorIsShown) {
    Material m;
    EXPECT_EQ(m.MainColor(), Color(1));
    m.SetColor("_BaseColor", kRed);
    m.SetColor("_Color", kBlue);
    EXPECT_EQ(m.MainColor(), kBlue);
    // The first name wins again once it is set last, so it is the order of the calls that decides
    // and not a fixed preference for one name.
    m.SetColor("_BaseColor", kGreen);
    EXPECT_EQ(m.MainColor(), kGreen);
    // Each name still keeps its own value; only the main colour follows the latest set. A name
    // that was never set reads as white.
    EXPECT_EQ(m.GetColor("_Color"), kBlue);
    EXPECT_EQ(m.GetColor("_Missing"), Color(1));
}

TEST_F(SceneRenderTest, WhatAFrameDraws) {
    // Uniform spheres are impostor balls; stretched ones, boxes and the two-slot head are meshes;
    // inactive objects and disabled renderers are not drawn; destroyed ones leave at frame end.
    Ball("Ball", {1, 2, 3}, 0.5f, Colored(kRed));
    MeshRenderer* stretched = Ball("Stretched", {0, 0, 0}, 1, Colored(kRed));
    // An impostor ball has a single radius, which can't describe a sphere twice as tall as it is
    // wide.
    stretched->transform().SetLocalScale({1, 2, 1});
    GameObject box = world.CreateObject("Box");
    auto* boxR = box.AddComponent<MeshRenderer>();
    boxR->mesh = MeshKind::Box;
    boxR->SetSharedMaterial(0, Colored(kGreen));
    auto face = std::make_shared<Texture>(Image(2, 2), "face");
    MeshRenderer* head = Ball("Head", {0, 3, 0}, 0.4f, Colored(Color(1)));
    // Filling slot 1 gives the head its second material. Slot 0 then supplies the face texture and
    // slot 1 the colour of the rest, which is why the drawn material is blue below.
    head->SetSharedMaterial(1, Colored(kBlue));
    head->material(0)->SetTexture("_BaseMap", face);
    Ball("Hidden", {0, 0, 0}, 1, Colored(kRed))->gameObject().SetActive(false);
    Ball("Off", {0, 0, 0}, 1, Colored(kRed))->SetEnabled(false);
    MeshRenderer* doomed = Ball("Doomed", {0, 0, 0}, 1, Colored(kRed));

    RenderList list = Gather();
    // The two balls are "Ball" and "Doomed"; the three meshes are the stretched sphere, the box
    // and the head.
    EXPECT_EQ(list.balls.size(), 2u);
    ASSERT_EQ(list.meshes.size(), 3u);
    EXPECT_EQ(list.balls[0].center, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(list.balls[0].radius, 0.25f);
    const MeshInstance* headInst = nullptr;
    // The head is found by its face, so the test doesn't depend on the order of the meshes. The
    // pointer refers into `list` and is good only while that list is left unchanged.
    for (const auto& m : list.meshes)
        if (m.face)
            headInst = &m;
    ASSERT_NE(headInst, nullptr);
    EXPECT_EQ(headInst->face->baseMap, face);
    EXPECT_EQ(headInst->material.color, kBlue);

    // Destruction takes effect at the end of a frame, so one frame has to run before the next
    // Gather() leaves the object out.
    Destroy(doomed->gameObject());
    Frames(1);
    EXPECT_EQ(Gather().balls.size(), 1u);
}

TEST_F(SceneRenderTest, HeadlessFramesGatherNothing) {
    // The test means something only without a renderer, so it stops here if one is still attached
    // from elsewhere.
    ASSERT_EQ(RenderSystem::AttachedRenderer(), nullptr);
    Ball("Ball", {0, 0, 0}, 1, Colored(kRed));
    Frames(2);
    // This reads the list kept by the frames themselves. Calling Gather() here would fill a list
    // directly and find the ball.
    EXPECT_TRUE(RenderSystem::Current()->LastList().balls.empty());
}

TEST_F(SceneRenderTest, SlotsFromAFileShareOneMaterialPerDescription) {
    const auto fields = nlohmann::json::parse(R"({"mesh": "Box",
        "materials": [{"name": "Red", "color": [1, 0, 0, 1]}, {"name": "Face", "baseMap": "Emoticon/1"}]})");
    auto* a = world.CreateObject("A").AddComponent<MeshRenderer>();
    auto* b = world.CreateObject("B").AddComponent<MeshRenderer>();
    // Each renderer reads the same JSON through its own visitor, so the sharing checked below
    // comes from equal descriptions and not from a common reader.
    for (auto* r : {a, b}) {
        JsonReadVisitor read(fields);
        r->Fields(read);
        EXPECT_EQ(read.error, "");
    }
    EXPECT_EQ(a->mesh, MeshKind::Box);
    ASSERT_EQ(a->materialCount(), 2);
    EXPECT_EQ(a->sharedMaterial(0), b->sharedMaterial(0));
    EXPECT_EQ(a->sharedMaterial(0)->MainColor(), kRed);
    ASSERT_TRUE(a->sharedMaterial(1)->MainTexture());
    EXPECT_EQ(a->sharedMaterial(1)->MainTexture()->Name(), "Emoticon/1");
    // Writing the fields out describes the materials as drawn now.
    a->material(0)->SetColor("_Color", kBlue);
    JsonWriteVisitor write([](ObjectId) { return std::string(); });
    a->Fields(write);
    const nlohmann::json& out = write.root;
    EXPECT_EQ(out["mesh"], "Box");
    EXPECT_EQ(out["materials"][0]["color"], nlohmann::json::parse("[0, 0, 1, 1]"));
    EXPECT_EQ(out["materials"][1]["baseMap"], "Emoticon/1");
    // The blue went to a's own instance, so b still shows the material both had read from the
    // file.
    EXPECT_EQ(b->sharedMaterial(0)->MainColor(), kRed);
}

TEST_F(SceneRenderTest, MeshScaleSizesTheDrawnMeshAboutTheNodesOrigin) {
    // The node is turned, scaled and placed under a parent; the mesh scale shrinks or grows only
    // what is drawn, about the node's own origin.
    GameObject parent = world.CreateObject("Parent");
    parent.transform().SetPosition({1, 2, 3});
    parent.transform().SetLocalScale(Vec3(2));
    const struct {
        MeshKind kind;
        float nodeScale, meshScale;
    } cases[] = {{MeshKind::Sphere, 1, 0.044f},
                 {MeshKind::Sphere, 0.2f, 0.044f},
                 {MeshKind::Sphere, 3, 1},
                 {MeshKind::Box, 1, 0.5f},
                 {MeshKind::Box, 0.2f, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " node " + std::to_string(c.nodeScale) +
                     " mesh " + std::to_string(c.meshScale));
        // The parent sits at (1, 2, 3), unturned, with scale 2, so the local offset of 0.5 puts
        // the node at x = 1 + 2 * 0.5 = 2, that is (2, 2, 3) in the world for every case.
        GameObject go = world.CreateObject("Node", parent.transform());
        go.transform().SetLocalPosition({0.5f, 0, 0});
        go.transform().SetLocalEulerAngles({0, 30, 0});
        go.transform().SetLocalScale(Vec3(c.nodeScale));
        auto* r = go.AddComponent<MeshRenderer>();
        r->mesh = c.kind;
        r->meshScale = c.meshScale;
        r->SetSharedMaterial(0, Colored(kRed));
        const RenderList list = Gather();
        // The 2 is the parent's scale. For node scale 0.2 and mesh scale 0.044 this gives 0.0176,
        // a ball of radius 0.0088.
        const float drawn = 2 * c.nodeScale * c.meshScale; // the drawn mesh's world scale
        if (c.kind == MeshKind::Sphere) {
            ASSERT_EQ(list.balls.size(), 1u);
            EXPECT_NEAR(list.balls[0].radius, 0.5f * drawn, 1e-6f);
            EXPECT_NEAR(glm::distance(list.balls[0].center, Vec3(2, 2, 3)), 0.0f, 1e-5f);
        } else {
            ASSERT_EQ(list.meshes.size(), 1u);
            // The box's +X face centre: half a mesh unit along the node's turned X axis.
            const Vec3 p(list.meshes[0].model * Vec4(0.5f, 0, 0, 1));
            // For node scale 0.2 and mesh scale 4 the drawn scale is 1.6, so the face centre lies
            // 0.8 from the node's origin along its turned X axis.
            const Vec3 expected = Vec3(2, 2, 3) + go.transform().right() * (0.5f * drawn);
            EXPECT_NEAR(glm::distance(p, expected), 0.0f, 1e-5f);
            EXPECT_EQ(list.meshes[0].model, r->MeshToWorldMatrix());
        }
        // The nodes of earlier cases stay in the world. Left active, they would be gathered again
        // and break the counts of exactly one ball or mesh.
        go.SetActive(false);
    }
}

TEST_F(SceneRenderTest, MeshScaleAndMeshPathAreFieldsOfTheFile) {
    const auto fields = nlohmann::json::parse(R"({"mesh": "Asset", "meshPath": "Meshes/Nothing",
        "meshScale": 0.25, "materials": [{"name": "Red", "color": [1, 0, 0, 1]}]})");
    auto* r = world.CreateObject("A").AddComponent<MeshRenderer>();
    JsonReadVisitor read(fields);
    r->Fields(read);
    EXPECT_EQ(read.error, "");
    EXPECT_FLOAT_EQ(r->meshScale, 0.25f);
    EXPECT_EQ(r->meshPath(), "Meshes/Nothing");
    // A path with no mesh behind it is not a read error: the path is kept, and the lookup gives
    // null.
    EXPECT_EQ(r->GetMesh(), nullptr) << "no such mesh file";
    JsonWriteVisitor write([](ObjectId) { return std::string(); });
    r->Fields(write);
    // 0.25 is exact in binary, so it survives the way from JSON to float and back; a value like
    // 0.1 would not compare equal here.
    EXPECT_EQ(write.root["meshScale"], 0.25);
    EXPECT_EQ(write.root["meshPath"], "Meshes/Nothing");
    // A clone keeps both.
    GameObject copy = Instantiate(r->gameObject());
    auto* c = copy.GetComponent<MeshRenderer>();
    EXPECT_FLOAT_EQ(c->meshScale, 0.25f);
    EXPECT_EQ(c->meshPath(), "Meshes/Nothing");
}

// The slot numbers lie on both sides of each storage limit: 0 and 1 around the inline slot, 6 and
// 7 around the last ownership note held inline, and 70 far beyond both.
TEST_F(SceneRenderTest, EverySlotKeepsItsOwnInstanceApartFromTheShared) {
    // Slot 0 is held inline, later ones in the renderer's extra record; the first seven slots
    // note their ownership inline, later ones in the extra record too.
    for (int slot : {0, 1, 6, 7, 70}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const MaterialRef shared = Colored(kRed);
        auto* r = world.CreateObject("R").AddComponent<MeshRenderer>();
        r->SetSharedMaterial(slot, shared);
        // Setting a slot past the end grows the list up to it: slot 70 on a new renderer gives 71
        // slots, with the ones below left empty.
        ASSERT_EQ(r->materialCount(), slot + 1);
        EXPECT_EQ(r->sharedMaterial(slot), shared);
        EXPECT_EQ(r->sharedMaterial(slot + 1), nullptr);
        EXPECT_EQ(r->sharedMaterial(-1), nullptr);
        if (slot > 0) {
            EXPECT_EQ(r->sharedMaterial(0), nullptr) << "slots below are empty";
        }
        const MaterialRef own = r->material(slot);
        ASSERT_NE(own, shared);
        EXPECT_EQ(r->material(slot), own) << "made once";
        EXPECT_EQ(r->sharedMaterials()[slot], own);
        // A clone draws with the original's materials as shared ones and makes its own instance.
        GameObject copy = Instantiate(r->gameObject());
        auto* c = copy.GetComponent<MeshRenderer>();
        ASSERT_EQ(c->materialCount(), slot + 1);
        EXPECT_EQ(c->sharedMaterial(slot), own);
        const MaterialRef cloneOwn = c->material(slot);
        EXPECT_NE(cloneOwn, own);
        c->material(slot)->SetColor("_Color", kBlue);
        // The clone's blue went to its own copy; this fails if the clone believes it already owns
        // the original's instance.
        EXPECT_EQ(own->MainColor(), kRed);
        // Sharing a material again gives the slot up: the next access makes a fresh instance.
        r->SetSharedMaterial(slot, shared);
        EXPECT_EQ(r->sharedMaterial(slot), shared);
        // `own` still holds the old instance, so its address can't be reused and a different
        // pointer really means a new material.
        EXPECT_NE(r->material(slot), own);
        // Every slot's own instance, the empty ones too.
        const std::vector<MaterialRef> all = r->materials();
        ASSERT_EQ(all.size(), static_cast<size_t>(slot + 1));
        for (const MaterialRef& m : all) {
            EXPECT_TRUE(m);
        }
        // Only slots that exist are given an instance; one past the last returns null.
        EXPECT_EQ(r->material(slot + 1), nullptr);
    }
}

TEST_F(SceneRenderTest, TheFirstEnabledLightLightsTheFrame) {
    // With no light in the scene the list carries the default directional light.
    EXPECT_EQ(Gather().light.direction, DirectionalLight{}.direction);
    GameObject go = world.CreateObject("Sun");
    go.transform().SetEulerAngles({90, 0, 0}); // +Z turned to point down
    auto* l = go.AddComponent<Light>();
    l->intensity = 0.5f;
    const RenderList list = Gather();
    // The light shines along its node's forward axis, so a pitch of 90 degrees turns (0, 0, 1)
    // into (0, -1, 0).
    EXPECT_NEAR(list.light.direction.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(list.light.intensity, 0.5f);
}

TEST_F(SceneRenderTest, JointBallsPutOneBallOnEveryJointAndAFaceOnTheHead) {
    GameObject root = world.CreateObject("Skeleton");
    root.SetActive(false); // build first, then bring to life as a scene load does
    GameObject hips = world.CreateObject("Hips", root.transform());
    GameObject head = world.CreateObject("Head_M", hips.transform());
    world.CreateObject("Knee", hips.transform());
    auto* balls = root.AddComponent<JointBalls>();
    balls->colors = {kRed, kBlue};
    root.SetActive(true);
    // No frame has run since the root was activated, so the balls must already be there as soon as
    // SetActive returns.
    for (GameObject joint : {hips, head}) {
        Transform ball = joint.transform().Find("JointBall");
        ASSERT_TRUE(ball) << joint.name();
        // A ball must not be taken for a joint itself, or it would get a ball of its own beneath
        // it.
        EXPECT_EQ(ball.childCount(), 0);
    }
    EXPECT_FALSE(root.transform().Find("JointBall")) << "the component's own node is not a joint";
    Transform face = head.transform().Find("FaceBall");
    ASSERT_TRUE(face);
    auto* fr = face.gameObject().GetComponent<MeshRenderer>();
    // Two materials, the first with a texture, make the face ball a mesh with a face instead of an
    // impostor, so it is missing from the ball count below.
    ASSERT_EQ(fr->materialCount(), 2);
    EXPECT_TRUE(fr->sharedMaterial(0)->MainTexture()); // Emoticon/1 from the assets
    const RenderList list = Gather();
    EXPECT_EQ(list.balls.size(), 3u);  // hips, head, knee
    ASSERT_EQ(list.meshes.size(), 1u); // the face ball
    EXPECT_TRUE(list.meshes[0].face);
}

} // namespace
} // namespace engine
