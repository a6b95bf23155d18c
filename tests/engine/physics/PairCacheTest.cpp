#include "engine/physics/detail/PairCache.h"

#include "tests/engine/physics/BallHeapWorld.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

// A heap of balls on a box, pushed through by a kinematic bar, in a world whose broadphase keeps
// its pairs either in Bullet's own cache or in the engine's. Bodies leave and come back (with
// another radius), change their filter, and leave in a batch while the heap moves.
struct Pile : test::BallHeapWorld {
    btSphereShape bigBall{0.05f};

    explicit Pile(bool own) {
        if (own) {
            cache = std::make_unique<detail::PairCache>();
        } else {
            cache = std::make_unique<btHashedOverlappingPairCache>();
        }
        broadphase = std::make_unique<btDbvtBroadphase>(cache.get());
        Build(90);
    }

    // What a change of a ball's radius does: out of the world and back with the other sphere
    // (any other body comes back as it was).
    void Resize(int i) {
        btRigidBody& b = *bodies[i];
        world->removeRigidBody(&b);
        if (b.getCollisionShape() == &ball) {
            b.setCollisionShape(&bigBall);
        } else if (b.getCollisionShape() == &bigBall) {
            b.setCollisionShape(&ball);
        }
        world->addRigidBody(&b);
    }
    // A new filter for a body in the world: its pairs go, the broadphase pairs it again.
    void Refilter(int i, int mask) {
        btRigidBody& b = *bodies[i];
        btBroadphaseProxy* proxy = b.getBroadphaseHandle();
        cache->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
        proxy->m_collisionFilterMask = mask;
        btVector3 lo, hi;
        b.getCollisionShape()->getAabb(b.getWorldTransform(), lo, hi);
        broadphase->setAabbForceUpdate(proxy, lo, hi, &dispatcher);
    }
    // Several bodies leave together: their pairs go in one go, in the order of the pair array.
    void LeaveTogether(const std::vector<int>& which) {
        std::vector<btBroadphaseProxy*> proxies;
        for (int i : which) {
            proxies.push_back(bodies[i]->getBroadphaseHandle());
        }
        auto* own = dynamic_cast<detail::PairCache*>(cache.get());
        if (own != nullptr) {
            own->RemovePairsOfAll(proxies, &dispatcher);
            own->cleaned = true;
        } else {
            std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> doomed;
            btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
            for (int p = 0; p < pairs.size(); ++p) {
                for (btBroadphaseProxy* proxy : proxies) {
                    if (pairs[p].m_pProxy0 == proxy || pairs[p].m_pProxy1 == proxy) {
                        doomed.emplace_back(pairs[p].m_pProxy0, pairs[p].m_pProxy1);
                        break;
                    }
                }
            }
            for (const auto& [a, b] : doomed) {
                cache->removeOverlappingPair(a, b, &dispatcher);
            }
        }
        for (int i : which) {
            world->removeRigidBody(bodies[i].get());
            inWorld[i] = false;
        }
        if (own != nullptr) {
            own->cleaned = false;
        }
    }

    // The pair array by the bodies' numbers, in order, and the manifolds likewise.
    std::vector<std::pair<int, int>> Pairs() const {
        std::vector<std::pair<int, int>> out;
        const btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int p = 0; p < pairs.size(); ++p) {
            out.emplace_back(IndexOf(static_cast<btCollisionObject*>(pairs[p].m_pProxy0->m_clientObject)),
                             IndexOf(static_cast<btCollisionObject*>(pairs[p].m_pProxy1->m_clientObject)));
        }
        return out;
    }
    std::vector<std::pair<int, int>> Manifolds() {
        std::vector<std::pair<int, int>> out;
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            out.emplace_back(IndexOf(manifold->getBody0()), IndexOf(manifold->getBody1()));
        }
        return out;
    }
};

using test::SameBits;

TEST(PairCacheTest, LeavingComingBackAndRefilteringEndAsBulletsOwnCacheLeavesThem) {
    Pile bullet(false), own(true);
    auto& ownCache = static_cast<detail::PairCache&>(*own.cache);
    struct Event {
        int step;
        const char* what;
        std::function<void(Pile&)> apply;
    };
    const int kBar = 1;
    const std::vector<Event> events = {
        {25, "a ball in the heap takes another radius", [](Pile& p) { p.Resize(20); }},
        {30, "the bar, in the middle of the heap, leaves and comes back", [&](Pile& p) { p.Resize(kBar); }},
        {31, "the ground leaves and comes back", [](Pile& p) { p.Resize(0); }},
        {35, "a ball stops meeting the balls",
         [](Pile& p) { p.Refilter(40, btBroadphaseProxy::StaticFilter); }},
        {38, "the bar changes its filter", [&](Pile& p) { p.Refilter(kBar, btBroadphaseProxy::AllFilter); }},
        {40, "the ball meets them again", [](Pile& p) { p.Refilter(40, btBroadphaseProxy::AllFilter); }},
        {45, "ten balls and the bar leave together",
         [&](Pile& p) {
             p.LeaveTogether({kBar, 5, 6, 7, 30, 31, 32, 60, 61, 62, 80});
         }},
        {50, "every second ball changes its radius",
         [](Pile& p) {
             for (int i = 3; i < 92; i += 2) {
                 if (p.inWorld[i]) {
                     p.Resize(i);
                 }
             }
         }},
    };
    size_t next = 0;
    int pairsSeenAtEvents = 0;
    for (int step = 0; step < 70; ++step) {
        while (next < events.size() && events[next].step == step) {
            SCOPED_TRACE(events[next].what);
            pairsSeenAtEvents += bullet.cache->getNumOverlappingPairs();
            events[next].apply(bullet);
            events[next].apply(own);
            ASSERT_EQ(own.Pairs(), bullet.Pairs());
            ASSERT_EQ(own.Manifolds(), bullet.Manifolds());
            ++next;
        }
        bullet.Step(step);
        own.Step(step);
        ASSERT_EQ(own.Pairs(), bullet.Pairs()) << "after step " << step;
        ASSERT_EQ(own.Manifolds(), bullet.Manifolds()) << "after step " << step;
    }
    // The heap was crowded: the passes had many pairs to keep in order.
    EXPECT_GT(pairsSeenAtEvents, 8 * 150);
    int differing = 0;
    for (size_t i = 0; i < bullet.bodies.size(); ++i) {
        differing +=
            SameBits(bullet.bodies[i]->getWorldTransform(), own.bodies[i]->getWorldTransform()) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
    // Every proxy's partner list counts exactly its pairs.
    for (size_t i = 0; i < own.bodies.size(); ++i) {
        if (!own.inWorld[i]) {
            continue;
        }
        const btBroadphaseProxy* proxy = own.bodies[i]->getBroadphaseHandle();
        size_t count = 0;
        for (const auto& [a, b] : own.Pairs()) {
            count += (a == static_cast<int>(i)) + (b == static_cast<int>(i));
        }
        EXPECT_EQ(ownCache.PartnerCount(proxy), count) << "body " << i;
    }
}

// The caches alone, on proxies that belong to no world: random runs of added pairs, pairs
// removed one at a time, every pair of a proxy removed, and the pairs of a few removed at once.
TEST(PairCacheTest, RandomRunsOfAddsAndRemovalsLeaveThePairArrayAsBulletsOwn) {
    constexpr int kProxies = 16; // few, so each holds many pairs
    std::vector<btBroadphaseProxy> proxies;
    proxies.reserve(kProxies);
    for (int i = 0; i < kProxies; ++i) {
        proxies.emplace_back(btVector3(0, 0, 0), btVector3(1, 1, 1), nullptr, 1, -1);
        proxies.back().m_uniqueId = 100 + 7 * i;
    }
    auto uids = [](btHashedOverlappingPairCache& c) {
        std::vector<std::pair<int, int>> out;
        const btBroadphasePairArray& pairs = c.getOverlappingPairArray();
        for (int p = 0; p < pairs.size(); ++p) {
            out.emplace_back(pairs[p].m_pProxy0->m_uniqueId, pairs[p].m_pProxy1->m_uniqueId);
        }
        return out;
    };
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        btHashedOverlappingPairCache bullet;
        detail::PairCache own;
        std::mt19937 rng(seed);
        auto any = [&]() { return &proxies[rng() % kProxies]; };
        size_t largest = 0;
        for (int op = 0; op < 3000; ++op) {
            const unsigned kind = rng() % 100;
            if (kind < 85) {
                btBroadphaseProxy* a = any();
                btBroadphaseProxy* b = any();
                if (a != b) {
                    bullet.addOverlappingPair(a, b);
                    own.addOverlappingPair(a, b);
                }
            } else if (kind < 90) {
                btBroadphaseProxy* a = any();
                btBroadphaseProxy* b = any();
                bullet.removeOverlappingPair(a, b, nullptr);
                own.removeOverlappingPair(a, b, nullptr);
            } else if (kind < 96) {
                btBroadphaseProxy* a = any();
                bullet.removeOverlappingPairsContainingProxy(a, nullptr);
                own.removeOverlappingPairsContainingProxy(a, nullptr);
                ASSERT_EQ(own.PartnerCount(a), 0u);
            } else {
                // Bullet's way: collect in array order, then remove one by one.
                std::vector<btBroadphaseProxy*> some = {any(), any(), any()};
                std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> doomed;
                btBroadphasePairArray& pairs = bullet.getOverlappingPairArray();
                for (int p = 0; p < pairs.size(); ++p) {
                    for (btBroadphaseProxy* x : some) {
                        if (pairs[p].m_pProxy0 == x || pairs[p].m_pProxy1 == x) {
                            doomed.emplace_back(pairs[p].m_pProxy0, pairs[p].m_pProxy1);
                            break;
                        }
                    }
                }
                for (const auto& [a, b] : doomed) {
                    bullet.removeOverlappingPair(a, b, nullptr);
                }
                own.RemovePairsOfAll(some, nullptr);
            }
            largest = std::max(largest, static_cast<size_t>(bullet.getNumOverlappingPairs()));
            ASSERT_EQ(uids(own), uids(bullet)) << "after operation " << op;
        }
        // Crowded enough that a proxy's pairs are many and often stand last in the array.
        EXPECT_GT(largest, 50u);
    }
}

// Pairs offered again and again (as the broadphase offers every overlapping pair each step) while
// the proxies' filters change under them: a known pair stays where it is whatever its filter says
// now, a new one comes in only when the filter lets it, and a pair of proxies that no longer
// pass is still taken out by its removal.
TEST(PairCacheTest, KnownPairsOfferedAgainUnderChangedFiltersLeaveThePairArrayAsBulletsOwn) {
    constexpr int kProxies = 12;
    std::vector<btBroadphaseProxy> proxies;
    proxies.reserve(kProxies);
    for (int i = 0; i < kProxies; ++i) {
        proxies.emplace_back(btVector3(0, 0, 0), btVector3(1, 1, 1), nullptr, 1, -1);
        proxies.back().m_uniqueId = 10 + 3 * i;
    }
    auto uids = [](btHashedOverlappingPairCache& c) {
        std::vector<std::pair<int, int>> out;
        const btBroadphasePairArray& pairs = c.getOverlappingPairArray();
        for (int p = 0; p < pairs.size(); ++p) {
            out.emplace_back(pairs[p].m_pProxy0->m_uniqueId, pairs[p].m_pProxy1->m_uniqueId);
        }
        return out;
    };
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (btBroadphaseProxy& p : proxies) {
            p.m_collisionFilterGroup = 1;
            p.m_collisionFilterMask = -1;
        }
        btHashedOverlappingPairCache bullet;
        detail::PairCache own;
        std::mt19937 rng(seed);
        auto any = [&]() { return &proxies[rng() % kProxies]; };
        int refusedKnown = 0;
        for (int op = 0; op < 2000; ++op) {
            const unsigned kind = rng() % 100;
            btBroadphaseProxy* a = any();
            btBroadphaseProxy* b = any();
            if (kind < 80) {
                if (a == b) {
                    continue;
                }
                const bool known = bullet.findPair(a, b) != nullptr;
                const btBroadphasePair* theirs = bullet.addOverlappingPair(a, b);
                const btBroadphasePair* mine = own.addOverlappingPair(a, b);
                refusedKnown += known && theirs == nullptr;
                if (!known) {
                    EXPECT_EQ(mine == nullptr, theirs == nullptr) << "after operation " << op;
                }
            } else if (kind < 88) {
                bullet.removeOverlappingPair(a, b, nullptr);
                own.removeOverlappingPair(a, b, nullptr);
            } else {
                // Group 1 or 2, mask all or all but group 2: some pairs stop passing the filter.
                a->m_collisionFilterGroup = 1 + static_cast<int>(rng() % 2);
                a->m_collisionFilterMask = rng() % 2 ? -1 : ~2;
            }
            const auto now = uids(own);
            ASSERT_EQ(now, uids(bullet)) << "after operation " << op;
            const auto holdsA = [&](const std::pair<int, int>& p) {
                return p.first == a->m_uniqueId || p.second == a->m_uniqueId;
            };
            ASSERT_EQ(own.PartnerCount(a),
                      static_cast<size_t>(std::count_if(now.begin(), now.end(), holdsA)));
        }
        // The case this is about came up often.
        EXPECT_GT(refusedKnown, 20);
    }
}

} // namespace
} // namespace engine
