/*
 * Feeds the same changes to Bullet's btDbvtBroadphase and to the engine's TreeBroadphase and
 * asserts after every step that the two are in the same state. The first test moves loose boxes at
 * random through Twins; the second steps two whole worlds with a heap of balls and compares the
 * bodies' poses as well. Pairs must match in order and not just as a set, since contacts are
 * solved in an order that follows from them and another order rounds differently. Trees, stage
 * lists and counters are compared too, because they decide what later steps do.
 */
#include "engine/physics/detail/TreeBroadphase.h"

#include "engine/physics/detail/PairCache.h"

#include "tests/engine/physics/BallHeapWorld.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

enum class CacheKind { Hashed, Sorted, Engine };

std::unique_ptr<btOverlappingPairCache> MakeCache(CacheKind kind) {
    switch (kind) {
    case CacheKind::Hashed:
        return std::make_unique<btHashedOverlappingPairCache>();
    case CacheKind::Sorted: // removes its pairs late (the broadphase's deferred removal)
        return std::make_unique<btSortedOverlappingPairCache>();
    case CacheKind::Engine:
        return std::make_unique<detail::PairCache>();
    }
    // Each enumerator returns above, so only a value outside the enum gets here.
    return nullptr;
}

// The pair array by the proxies' ids (the same in both broadphases), in order.
std::vector<std::pair<int, int>> PairIds(btOverlappingPairCache& cache) {
    std::vector<std::pair<int, int>> out;
    const btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        out.emplace_back(pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid());
    }
    return out;
}

// A tree's shape: its leaves' ids and its inner nodes' places, depth first.
void Shape(const btDbvtNode* node, std::vector<int>& out) {
    // An empty tree is written as -1, an inner node as 0 and a leaf as its id, which starts at 1
    // and so can't be taken for either. A root over leaf 3 and an inner node with leaves 5 and 8
    // gives 0, 3, 0, 5, 8. Swapped children give another list, so order counts; the nodes' volumes
    // aren't compared.
    if (node == nullptr) {
        out.push_back(-1);
    } else if (node->isleaf()) {
        out.push_back(static_cast<btBroadphaseProxy*>(node->data)->getUid());
    } else {
        out.push_back(0);
        Shape(node->childs[0], out);
        Shape(node->childs[1], out);
    }
}

// Returns text and not a bool, so that an assertion against "" names what differs; an empty string
// means no difference was found. Counters matter even while the pairs agree: a different stage or
// cleanup index makes the two sides treat different leaves or pairs in a later step.
std::string Differences(const btDbvtBroadphase& a, const btDbvtBroadphase& b) {
    std::string out;
    const auto check = [&](const char* what, long x, long y) {
        if (x != y) {
            out += std::string(what) + " " + std::to_string(x) + " vs " + std::to_string(y) + "; ";
        }
    };
    check("stage", a.m_stageCurrent, b.m_stageCurrent);
    check("fixed left", a.m_fixedleft, b.m_fixedleft);
    check("new pairs", a.m_newpairs, b.m_newpairs);
    check("cleanup index", a.m_cid, b.m_cid);
    check("pass", a.m_pid, b.m_pid);
    check("updates done", a.m_updates_done, b.m_updates_done);
    check("updates called", a.m_updates_call, b.m_updates_call);
    // Kept out of check, whose long parameters would cut off the fraction: 0.25 and 0.75 would
    // both become 0.
    if (a.m_updates_ratio != b.m_updates_ratio) {
        out += "update ratio; ";
    }
    // Bullet keeps two trees: set 0 for leaves that moved lately, set 1 for those that have come
    // to rest.
    for (int set = 0; set < 2; ++set) {
        std::vector<int> sa, sb;
        Shape(a.m_sets[set].m_root, sa);
        Shape(b.m_sets[set].m_root, sb);
        if (sa != sb) {
            out += "tree " + std::to_string(set) + " differs; ";
        }
        check("tree's passes", a.m_sets[set].m_opath, b.m_sets[set].m_opath);
    }
    // The bound is inclusive because there is one list more than there are stages: the last holds
    // the proxies in the fixed tree. The lists are compared in order, following links[1] to the
    // next proxy.
    for (int stage = 0; stage <= btDbvtBroadphase::STAGECOUNT; ++stage) {
        std::vector<int> la, lb;
        for (const btDbvtProxy* p = a.m_stageRoots[stage]; p; p = p->links[1]) {
            la.push_back(p->getUid());
        }
        for (const btDbvtProxy* p = b.m_stageRoots[stage]; p; p = p->links[1]) {
            lb.push_back(p->getUid());
        }
        if (la != lb) {
            out += "stage list " + std::to_string(stage) + " differs; ";
        }
    }
    return out;
}

// Bullet's broadphase and ours, each with its own cache, fed the same boxes: boxes drift, jump,
// appear, leave, get a new filter, and the pairs are searched after every round of changes.
struct Twins {
    // The cache is declared before the broadphase, which keeps a plain pointer to it, so that it
    // outlives the broadphase. A box has the same index in proxies on both sides for good: a slot
    // is set to null when its box goes and isn't used again.
    struct Side {
        std::unique_ptr<btOverlappingPairCache> cache;
        std::unique_ptr<btDbvtBroadphase> broadphase;
        std::vector<btBroadphaseProxy*> proxies; // null once gone
    };
    Side bullet, ours;

    Twins(CacheKind kind, bool deferred) {
        bullet.cache = MakeCache(kind);
        ours.cache = MakeCache(kind);
        bullet.broadphase = std::make_unique<btDbvtBroadphase>(bullet.cache.get());
        ours.broadphase = std::make_unique<detail::TreeBroadphase>(ours.cache.get());
        // Set before any proxy is created: with the flag off, createProxy searches for pairs at
        // once, with it on the search waits for calculateOverlappingPairs.
        bullet.broadphase->m_deferedcollide = deferred;
        ours.broadphase->m_deferedcollide = deferred;
    }
    // Hands back the proxies still alive while their broadphase and cache exist. The null slots
    // were destroyed during the test and must not be destroyed again.
    ~Twins() {
        for (Side* s : {&bullet, &ours}) {
            for (btBroadphaseProxy* p : s->proxies) {
                if (p) {
                    s->broadphase->destroyProxy(p, nullptr);
                }
            }
        }
    }
    // Calls f once for each side, so f must not draw random numbers itself: the sides would get
    // different values. Callers draw first and capture the result.
    template <class F>
    void Both(F&& f) {
        f(bullet);
        f(ours);
    }
    // Both sides create in the same order, which is what gives a box the same id in both and makes
    // PairIds and Shape comparable.
    void Create(const btVector3& lo, const btVector3& hi, int group, int mask) {
        Both([&](Side& s) {
            s.proxies.push_back(s.broadphase->createProxy(lo, hi, 0, nullptr, group, mask, nullptr));
        });
    }
};

struct TwinCase {
    const char* name;
    CacheKind cache;
    bool deferred;
    int boxes;
    float room;   // the side of the cube they live in
    float spread; // of their sizes
    size_t pairs; // at least this many pairs over all steps, to know the comparison saw some
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const TwinCase& c, std::ostream* out) {
    *out << c.name;
}

class TreeBroadphaseTwins : public testing::TestWithParam<TwinCase> {};

TEST_P(TreeBroadphaseTwins, GiveBulletsPairsInBulletsOrderAfterEveryStep) {
    const TwinCase& c = GetParam();
    Twins twins(c.cache, c.deferred);
    // The seed is fixed so that a failing step comes up again on the next run.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0, 1);
    // The centre lies in the room, though the box may stick out of it. A spread of 0.5 gives half
    // sizes from 0.1 to 0.6, so sides from 0.2 to 1.2.
    const auto box = [&](btVector3& lo, btVector3& hi) {
        const btVector3 at(unit(rng) * c.room, unit(rng) * c.room, unit(rng) * c.room);
        const btVector3 half(0.1f + unit(rng) * c.spread, 0.1f + unit(rng) * c.spread,
                             0.1f + unit(rng) * c.spread);
        lo = at - half;
        hi = at + half;
    };
    // About one box in five is in group 2 with mask 1, the rest in group 1 with mask 3. A pair
    // needs each group to be in the other's mask: 1 meets 1 and 1 meets 2, but 2 never meets 2, as
    // 2 & 1 is 0.
    const auto group = [&] { return unit(rng) < 0.2f ? 2 : 1; };
    for (int i = 0; i < c.boxes; ++i) {
        btVector3 lo, hi;
        box(lo, hi);
        const int g = group();
        twins.Create(lo, hi, g, g == 2 ? 1 : 3);
    }
    size_t pairsSeen = 0, leftSeen = 0;
    bool bothTrees = false;
    std::vector<std::pair<int, int>> before;
    for (int step = 0; step < 300; ++step) {
        for (size_t i = 0; i < twins.bullet.proxies.size(); ++i) {
            if (twins.bullet.proxies[i] == nullptr) {
                continue;
            }
            // One draw picks the change: 30% drift, 2% jump, 1% leave, 0.5% get a new filter.
            // About two in three are left alone, and those that rest long enough move to the fixed
            // tree, which bothTrees relies on.
            const float roll = unit(rng);
            if (roll < 0.3f) { // drifts (a little, or past the leaf's margin)
                btVector3 lo, hi;
                // The box is read from one side and the shift drawn once, so both sides get
                // identical floats. Along each axis the shift is at most 0.025 or 0.3.
                twins.bullet.broadphase->getAabb(twins.bullet.proxies[i], lo, hi);
                const btVector3 move(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f);
                const btVector3 by = move * (unit(rng) < 0.5f ? 0.05f : 0.6f);
                twins.Both(
                    [&](Twins::Side& s) { s.broadphase->setAabb(s.proxies[i], lo + by, hi + by, nullptr); });
            } else if (roll < 0.32f) { // jumps elsewhere
                btVector3 lo, hi;
                box(lo, hi);
                twins.Both([&](Twins::Side& s) { s.broadphase->setAabb(s.proxies[i], lo, hi, nullptr); });
            } else if (roll < 0.33f) { // leaves
                twins.Both([&](Twins::Side& s) {
                    s.broadphase->destroyProxy(s.proxies[i], nullptr);
                    s.proxies[i] = nullptr;
                });
            } else if (roll < 0.335f) { // a new filter, paired again at once
                const int mask = unit(rng) < 0.5f ? 1 : 3;
                btVector3 lo, hi;
                twins.bullet.broadphase->getAabb(twins.bullet.proxies[i], lo, hi);
                twins.Both([&](Twins::Side& s) {
                    // The order matters. The filter is checked when a pair is added, so pairs
                    // found under the old mask have to be dropped first; the mask must be in place
                    // before the update, which searches at once when not deferred; and the update
                    // is forced because the box itself hasn't moved.
                    s.cache->removeOverlappingPairsContainingProxy(s.proxies[i], nullptr);
                    s.proxies[i]->m_collisionFilterMask = mask;
                    s.broadphase->setAabbForceUpdate(s.proxies[i], lo, hi, nullptr);
                });
            }
        }
        // With 400 boxes this gives 0 to 7 newcomers, about as many as leave in a step; with 3
        // boxes it is always 0.
        const int arrivals = static_cast<int>(unit(rng) * c.boxes * 0.02f);
        for (int k = 0; k < arrivals; ++k) {
            btVector3 lo, hi;
            box(lo, hi);
            const int g = group();
            twins.Create(lo, hi, g, g == 2 ? 1 : 3);
        }
        twins.Both([](Twins::Side& s) { s.broadphase->calculateOverlappingPairs(nullptr); });

        const std::vector<std::pair<int, int>> pairs = PairIds(*twins.bullet.cache);
        // Stops at the first step that differs, since later ones would mostly repeat the same
        // difference.
        ASSERT_EQ(PairIds(*twins.ours.cache), pairs) << "step " << step;
        ASSERT_EQ(Differences(*twins.bullet.broadphase, *twins.ours.broadphase), "") << "step " << step;
        pairsSeen += pairs.size();
        // Counts net falls only: from 50 pairs to 47 adds 3, while a step that loses as many as it
        // gains adds nothing.
        leftSeen += pairs.size() < before.size() ? before.size() - pairs.size() : 0;
        before = pairs;
        bothTrees = bothTrees || (twins.ours.broadphase->m_sets[0].m_leaves > 0 &&
                                  twins.ours.broadphase->m_sets[1].m_leaves > 0);
    }
    // The comparison saw pairs come and go, and both trees in use.
    EXPECT_GE(pairsSeen, c.pairs);
    EXPECT_GT(leftSeen, 0u);
    EXPECT_TRUE(bothTrees);
}

// The last number is a sum over 300 steps in which a lasting pair counts again each step: 15000
// means 50 pairs a step on average, and the crowded case's 1000000 about 3333.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeBroadphaseTwins,
    testing::Values(TwinCase{"EngineCacheDeferred", CacheKind::Engine, true, 400, 12, 0.5f, 15000},
                    TwinCase{"HashedCacheDeferred", CacheKind::Hashed, true, 400, 12, 0.5f, 15000},
                    TwinCase{"SortedCacheDeferred", CacheKind::Sorted, true, 300, 12, 0.5f, 8000},
                    TwinCase{"HashedCacheEager", CacheKind::Hashed, false, 300, 12, 0.5f, 8000},
                    // Everything on top of everything: deep walks, thousands of pairs.
                    TwinCase{"CrowdedDeferred", CacheKind::Engine, true, 250, 2, 1.0f, 1000000},
                    TwinCase{"FewDeferred", CacheKind::Engine, true, 3, 1, 0.5f, 20}),
    [](const testing::TestParamInfo<TwinCase>& info) { return std::string(info.param.name); });

// A heap of balls on a box pushed through by a kinematic bar, in two worlds that differ only in
// the broadphase, both with the engine's pair cache and the search once a step: balls leave and
// come back while the heap moves.
struct Heap : test::BallHeapWorld {
    explicit Heap(bool ours) {
        cache = std::make_unique<detail::PairCache>();
        if (ours) {
            broadphase = std::make_unique<detail::TreeBroadphase>(cache.get());
        } else {
            broadphase = std::make_unique<btDbvtBroadphase>(cache.get());
        }
        // As in Twins, the flag is set before the first body goes in, here by way of Build.
        broadphase->m_deferedcollide = true;
        Build(120);
    }
    // A body that is out of the world stays in bodies, so it can come back with the pose it left
    // with. It is woken on its return, as it may have been asleep when it left and would then hang
    // where it is.
    void Toggle(int i) {
        if (inWorld[i]) {
            world->removeRigidBody(bodies[i].get());
        } else {
            world->addRigidBody(bodies[i].get());
            bodies[i]->activate(true);
        }
        inWorld[i] = !inWorld[i];
    }
    // Names the pairs by the bodies' indexes, which stay the same when a ball leaves and returns,
    // while its proxy is a new one each time.
    std::vector<std::pair<int, int>> Pairs() const {
        std::vector<std::pair<int, int>> out;
        const btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int p = 0; p < pairs.size(); ++p) {
            out.emplace_back(IndexOf(pairs[p].m_pProxy0->m_clientObject),
                             IndexOf(pairs[p].m_pProxy1->m_clientObject));
        }
        return out;
    }
};

using test::SameBits;

TEST(TreeBroadphaseTest, AWorldStepsAsWithBulletsBroadphase) {
    Heap bullet(false), ours(true);
    size_t most = 0;
    for (int step = 0; step < 200; ++step) {
        if (step % 7 == 3) { // a few balls leave, or come back
            // Step 3 toggles balls 5, 18, 31 and so on up to 109; step 10 starts at 2. The
            // starting index repeats after 35 steps, so those that left at step 3 come back at
            // step 38. Bodies 0 and 1 are never toggled.
            for (int i = 2 + step % 5; i < 122; i += 13) {
                bullet.Toggle(i);
                ours.Toggle(i);
            }
        }
        bullet.Step(step);
        ours.Step(step);
        const std::vector<std::pair<int, int>> pairs = bullet.Pairs();
        ASSERT_EQ(ours.Pairs(), pairs) << "step " << step;
        ASSERT_EQ(Differences(*bullet.broadphase, *ours.broadphase), "") << "step " << step;
        for (size_t i = 0; i < bullet.bodies.size(); ++i) {
            ASSERT_TRUE(SameBits(bullet.bodies[i]->getWorldTransform(), ours.bodies[i]->getWorldTransform()))
                << "body " << i << " at step " << step;
        }
        most = std::max(most, pairs.size());
    }
    // Guards against an empty comparison: two worlds without pairs would agree at every step too.
    EXPECT_GT(most, 100u); // the heap's balls touched
}

} // namespace
} // namespace engine
