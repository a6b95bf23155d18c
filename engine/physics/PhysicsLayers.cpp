/*
 * Holds the names of the 32 layers and a 32-by-32 collision table, one bit mask per layer. A new
 * table lets every pair collide, and both Default and FromJson start from that and clear the
 * exceptions through SetCollision, which keeps the table symmetric. FromJson builds its table in a
 * local object and returns it only when the whole text was accepted, so a caller never gets a
 * half-read one. Names that layers had earlier are still understood while reading.
 */
#include "engine/physics/PhysicsLayers.h"

#include "engine/resources/JsonText.h"

#include <nlohmann/json.hpp>
#include <spdlog/fmt/fmt.h>

namespace engine {

namespace {
// LayerToName returns a reference, so the "no name" answer needs a string that outlives the call.
const std::string kNoName;
// Names layers 1, 2 and 4 had in earlier tables; files that still use them load, with a warning.
struct FormerName {
    int layer;
    std::string_view name;
};
constexpr FormerName kFormerNames[] = {{1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}};
// Indexed by layer number and read only for the layers in kFormerNames, so the blanks at 0 and 3
// are just padding. A new former name for a layer above 4 needs this list extended, and the names
// should match those in Default().
const std::string_view kCurrentNames[] = {"", "Effects", "NoAim", "", "Liquid"};
bool InRange(int layer) {
    return layer >= 0 && layer < kLayerCount;
}
} // namespace

PhysicsLayers::PhysicsLayers() {
    // All bits set, so even unnamed layers collide with everything, themselves included.
    m_collides.fill(0xFFFFFFFFu);
}

PhysicsLayers PhysicsLayers::Default() {
    PhysicsLayers layers;
    layers.SetName(0, "Default");
    layers.SetName(1, "Effects");
    layers.SetName(2, "NoAim");
    layers.SetName(4, "Liquid");
    layers.SetName(5, "UI");
    layers.SetName(8, "EnemyBody");
    layers.SetName(9, "Player");
    layers.SetName(10, "Enemy");
    // Layer 8 loses bit 8 here and bit 10 below, leaving mask 0xFFFFFAFF; layer 10 loses only bit
    // 8.
    layers.SetCollision(8, 8, false);
    // An enemy's own collider encloses its balls: testing them against it every step is wasted.
    layers.SetCollision(8, 10, false);
    return layers;
}

// Looks only at the fixed list, not at any table, so callers that want a table's own names to win
// must ask NameToLayer first.
int PhysicsLayers::FormerNameToLayer(std::string_view name) {
    for (const FormerName& f : kFormerNames) {
        if (f.name == name) {
            return f.layer;
        }
    }
    return -1;
}

std::optional<PhysicsLayers> PhysicsLayers::FromJson(std::string_view text, std::string* error,
                                                     std::vector<std::string>* notes) {
    // Lets each check report and leave in one statement; `error` may be null.
    auto fail = [&](std::string what) -> std::optional<PhysicsLayers> {
        if (error) {
            *error = std::move(what);
        }
        return std::nullopt;
    };
    std::string parseError;
    std::optional<nlohmann::json> parsed = ParseJsonText(text, parseError);
    if (!parsed) {
        return fail(parseError);
    }
    const nlohmann::json& doc = *parsed;
    if (!doc.is_object() || !doc.contains("layers") || !doc["layers"].is_array()) {
        return fail("missing array \"layers\"");
    }
    const auto& names = doc["layers"];
    if (names.size() != static_cast<size_t>(kLayerCount)) {
        return fail(fmt::format("\"layers\" must list exactly 32 names, found {}", names.size()));
    }
    PhysicsLayers layers;
    for (int i = 0; i < kLayerCount; ++i) {
        if (!names[i].is_string()) {
            return fail(fmt::format("layer {} is not a string", i));
        }
        std::string name = names[i].get<std::string>();
        // "Water" in slot 4 is stored as "Liquid", while "Water" in slot 7 stays "Water" and is
        // found at 7. Both add a note.
        if (const int former = FormerNameToLayer(name); former >= 0) {
            // A former name: the layer keeps its number and takes the name it has now (a
            // former name in another slot would be a layer of the file's own; it is kept).
            if (former == i) {
                name = std::string(kCurrentNames[i]);
            }
            if (notes != nullptr) {
                notes->push_back(
                    former == i
                        ? fmt::format("layer {} \"{}\" is a name no longer used; it is read as \"{}\"", i,
                                      names[i].get<std::string>(), name)
                        : fmt::format("layer {} \"{}\" is a name no longer used", i,
                                      names[i].get<std::string>()));
            }
        }
        // Checked after the renaming, so "Liquid" in slot 3 and "Water" in slot 4 count as a
        // duplicate. Empty names are exempt because many slots may be unused.
        if (!name.empty() && layers.NameToLayer(name) >= 0) {
            return fail(fmt::format("layer name \"{}\" appears twice", name));
        }
        layers.SetName(i, std::move(name));
    }
    // Optional: without it every pair collides. It is read after all the names, since its entries
    // are looked up among them.
    if (doc.contains("ignoreCollisions")) {
        const auto& pairs = doc["ignoreCollisions"];
        if (!pairs.is_array()) {
            return fail("\"ignoreCollisions\" is not an array");
        }
        for (const auto& pair : pairs) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                return fail("\"ignoreCollisions\" entries must be pairs of layer names");
            }
            // The file's own names come first, then the former ones, so a pair that says "Water"
            // still reaches layer 4 after that slot was renamed to "Liquid".
            const auto resolve = [&](const std::string& n) {
                const int layer = layers.NameToLayer(n);
                return layer >= 0 ? layer : FormerNameToLayer(n);
            };
            int a = resolve(pair[0].get<std::string>());
            int b = resolve(pair[1].get<std::string>());
            if (a < 0 || b < 0) {
                return fail(fmt::format("\"ignoreCollisions\" names an unknown layer: {}", pair.dump()));
            }
            // Naming the same layer twice is valid and stops that layer from colliding with
            // itself.
            layers.SetCollision(a, b, false);
        }
    }
    return layers;
}

int PhysicsLayers::NameToLayer(std::string_view name) const {
    // Without this, an empty name would match the first unnamed slot, which is layer 3 in the
    // default table.
    if (name.empty()) {
        return -1;
    }
    for (int i = 0; i < kLayerCount; ++i) {
        if (m_names[i] == name) {
            return i;
        }
    }
    return -1;
}

// The reference points into this table, so it is good only while the table lives and the layer
// keeps its name.
const std::string& PhysicsLayers::LayerToName(int layer) const {
    return InRange(layer) ? m_names[layer] : kNoName;
}

// Does not look for duplicates; if two layers share a name, NameToLayer finds the lower one.
void PhysicsLayers::SetName(int layer, std::string name) {
    if (InRange(layer)) {
        m_names[layer] = std::move(name);
    }
}

// Both rows are changed together, so Collides(a, b) equals Collides(b, a). For 8 and 10, row 8
// changes bit 10 and row 10 changes bit 8. The range check also keeps the shifts below 32, beyond
// which they are undefined.
void PhysicsLayers::SetCollision(int a, int b, bool collide) {
    if (!InRange(a) || !InRange(b)) {
        return;
    }
    if (collide) {
        m_collides[a] |= 1u << b;
        m_collides[b] |= 1u << a;
    } else {
        m_collides[a] &= ~(1u << b);
        m_collides[b] &= ~(1u << a);
    }
}

// An out-of-range layer collides with nothing, in agreement with the zero mask from CollisionMask.
bool PhysicsLayers::Collides(int a, int b) const {
    return InRange(a) && InRange(b) && (m_collides[a] & (1u << b)) != 0;
}

uint32_t PhysicsLayers::CollisionMask(int layer) const {
    return InRange(layer) ? m_collides[layer] : 0u;
}

} // namespace engine
