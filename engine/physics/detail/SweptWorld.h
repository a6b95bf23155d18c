#pragma once
// Bullet's dynamics world with its continuous collision detection done in closed form.
//
// Bullet clamps a fast body's motion (and adds a predictive contact) by sweeping a sphere of the
// body's swept radius along the step's motion through the world, twice a step, each time by
// conservative advancement with GJK against every object whose bounds the sweep meets. Nearly
// all of the game's loose balls are in motion, often in a heap of others, so those sweeps were
// most of a step. The engine only makes spheres, boxes and compounds of them, for which the
// first contact of a moving sphere has a closed form: this world answers the same question with
// that, under the same rules as Bullet (filters, the body itself, contact response, motion away
// from the surface or within the allowed penetration ignored), and falls back on Bullet's own
// query for any other shape.
#include "engine/physics/detail/BoxSearch.h"
#include "engine/physics/detail/PoseIntegration.h"

#include <LinearMath/btTransformUtil.h>
#include <btBulletDynamicsCommon.h>

#include <span>
#include <vector>

namespace engine::detail {

class SweptWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    /// The first contact of a sphere of `radius` moved from `from` to `to`, as CCD sees it.
    struct Hit {
        btScalar fraction = 1;     ///< of the motion, [0, 1); 1: none
        btVector3 normal{0, 0, 0}; ///< on the object hit, pointing back at the sphere
        const btCollisionObject* object = nullptr;
    };
    /// The sweep CCD makes for `body` (public for tests).
    Hit Sweep(btRigidBody& body, const btVector3& from, const btVector3& to, btScalar radius);
    /// The objects whose broadphase bounds meet [lo, hi], in the order the broadphase's own
    /// aabbTest gives them (of two equal hits the first is kept); public for tests.
    const std::vector<const btCollisionObject*>& Candidates(const btVector3& lo, const btVector3& hi);
    /// Candidates for many boxes at once, with Bullet's tree as the broadphase: what
    /// Candidates(boxes[i]) gives is Found(i) of the search, the same objects in the same order
    /// (public for tests).
    const BoxSearch& CandidatesOf(std::span<const std::pair<btVector3, btVector3>> boxes);

    /// Bullet's updateAabbs, with the bounds of a ball worked out inline (the same values).
    void updateAabbs() override;

    /// Bullet's removeRigidBody, without its search of the moving bodies for a static one (which
    /// went into the world static and so is not among them).
    void removeRigidBody(btRigidBody* body) override;

    /// Says that no body of this world uses Bullet's additional damping (which a body cannot be
    /// asked about): the step then damps the bodies' velocities itself, with each damping's factor
    /// worked out once a step rather than twice a body.
    void SetNoAdditionalDamping() { plainDamping_ = true; }

    /// btRigidBody::predictIntegratedTransform inline, the same operations in the same order: the
    /// pose `body` reaches in `timeStep` at its velocities.
    static void PredictPose(const btRigidBody& body, btScalar timeStep, btTransform& predicted) {
        btTransformUtil::integrateTransform(body.getWorldTransform(), body.getLinearVelocity(),
                                            body.getAngularVelocity(), timeStep, predicted);
    }

protected:
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;

private:
    /// Whether Bullet's rules sweep the body's motion this step, its step's pose already predicted
    /// (`known`, copied to `predicted`; null: `predicted` holds it already).
    bool WantsCcd(btRigidBody& body, btTransform& predicted, const btTransform* known) const;
    bool Accepts(const btRigidBody& body, const btCollisionObject& other);
    // A sweep a step wants, made once every sweep of the pass is known.
    struct Pending {
        btRigidBody* body;
        int index; // in m_nonStaticRigidBodies
        btVector3 from, to;
        btScalar radius;
    };
    // The candidates of all of pending_ at once, when the broadphase is Bullet's tree and there are
    // enough sweeps to pay for packing it.
    void SearchPending();
    Hit SweepPending(size_t k);
    Hit SweepAmong(btRigidBody& body, const btVector3& from, const btVector3& to, btScalar radius,
                   std::span<const btCollisionObject* const> candidates);
    const btDbvtBroadphase* Tree();
    void SweepShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                    const btVector3& to, btScalar radius, const btCollisionObject& object, Hit& best) const;

    std::vector<const btCollisionObject*> candidates_;
    std::vector<PoseStep> poseSteps_;
    std::vector<const btDbvtNode*> stack_;
    std::vector<Pending> pending_;
    std::vector<btTransform> poses_; // each moving body's pose at the end of the step
    BoxSearch search_;
    bool searched_ = false; // search_ holds pending_'s candidates
    // What tells of a change to the broadphase's trees through its own calls: a proxy made, gone,
    // moved or moved between the trees, or a pass of its pair search.
    struct Stamp {
        const btDbvtNode* roots[2] = {nullptr, nullptr};
        int leaves[2] = {0, 0};
        int gid = 0, pid = 0;
        unsigned updates = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp packed_;
    bool isPacked_ = false;                  // search_ holds the trees as packed_ saw them
    const btDbvtBroadphase* dbvt_ = nullptr; // the broadphase when it is Bullet's tree
    bool plainDamping_ = false;
    // A damping's factor over a step, btPow(1 - damping, step), kept for the next body with the same.
    struct Damping {
        btScalar damping = 0, step = 0, factor = 1;
        bool known = false;
        btScalar Factor(btScalar d, btScalar s);
    };
    Damping linearDamping_, angularDamping_;
    const btBroadphaseInterface* seen_ = nullptr;
};

/// Closed-form first contact of a sphere centre moving from `from` to `to` (t in [0, 1]) with a
/// sphere of radius `reach` (both radii) around `centre`; false when it never reaches it moving
/// inwards, or starts inside.
bool SweepSphere(const btVector3& from, const btVector3& to, const btVector3& centre, btScalar reach,
                 btScalar& t, btVector3& normal);
/// The same against a box of half extents `half` at the origin, the centre keeping `reach` from
/// its surface (the box with rounded edges and corners).
bool SweepBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar reach, btScalar& t,
              btVector3& normal);

} // namespace engine::detail
