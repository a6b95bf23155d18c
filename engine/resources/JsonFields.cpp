/*
 * Carries component fields to and from JSON by having a visitor handle one field per call. Both
 * visitors keep a stack of JSON nodes whose top is the container being visited, so each successful
 * Begin call needs its matching End call before the parent goes on. A null name means the current
 * node itself when reading and an append to the current array when writing. Reading writes plain
 * values straight into the fields but queues node paths as pending references, while writing turns
 * references back into paths.
 */
#include "engine/resources/JsonFields.h"

#include "engine/object/Component.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Limits.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>

namespace engine {

using nlohmann::json;

// ---------------- reading ----------------

std::string ReadComponentFields(Component& c, const json& fields, std::vector<PendingReference>& references) {
    JsonReadVisitor reader(fields);
    c.Fields(reader);
    c.OnFieldsWritten(); // also after a problem: the fields before it were written
    if (!reader.error.empty()) {
        return reader.error;
    }
    // Runs only when no field failed. The fields are already written by now, so an unknown key
    // reports an error without undoing them. key() needs an object iterator, so `fields` has to be
    // a JSON object.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (std::find(reader.seen.begin(), reader.seen.end(), it.key()) == reader.seen.end()) {
            return fmt::format("unknown field \"{}\"", it.key());
        }
    }
    for (PendingReference& r : reader.references) {
        references.push_back(std::move(r));
    }
    return "";
}

// Finds the JSON for a field in the container on top of the stack. An absent key and a container
// that is not an object both give nullptr, which callers take as "leave the field alone", not as
// an error.
const json* JsonReadVisitor::Value(const char* name) {
    const json* cur = stack_.back();
    if (name == nullptr) {
        return cur;
    }
    if (!cur->is_object()) {
        return nullptr;
    }
    auto it = cur->find(name);
    if (it == cur->end()) {
        return nullptr;
    }
    // Depth 1 means only the root is on the stack. Recording nested keys too would let a nested
    // "x" hide an unknown top-level "x".
    if (stack_.size() == 1) {
        seen.emplace_back(name);
    }
    return &*it;
}

// Joins the open segments, which carry their own separators: "items", "[2]" and ".pos" with the
// name "x" give "items[2].pos.x". A null name gives the path of the current node alone.
std::string JsonReadVisitor::FieldPath(const char* name) const {
    std::string p;
    for (const std::string& s : path_) {
        p += s;
    }
    if (name != nullptr) {
        if (!p.empty()) {
            p += ".";
        }
        p += name;
    }
    return p;
}

// Keeps the first problem only. Nothing stops the visit, so later fields are still read and
// written after a failure.
void JsonReadVisitor::Fail(const char* name, const char* expected) {
    if (error.empty()) {
        error = fmt::format("field \"{}\" must be {}", FieldPath(name), expected);
    }
}

void JsonReadVisitor::Field(const char* name, bool& v) {
    if (const json* j = Value(name)) {
        if (j->is_boolean()) {
            v = j->get<bool>();
        } else {
            Fail(name, "true or false");
        }
    }
}

void JsonReadVisitor::Field(const char* name, int& v) {
    if (const json* j = Value(name)) {
        // A JSON number written as 3.0 is a float to the library and is refused here.
        if (j->is_number_integer()) {
            const auto x = j->get<long long>();
            // Checked before narrowing: 3000000000 fits a long long but exceeds 2147483647, so it
            // is reported and the field keeps its value.
            if (x < INT32_MIN || x > INT32_MAX) {
                Fail(name, "a 32-bit integer");
            } else {
                v = static_cast<int>(x);
            }
        } else {
            Fail(name, "an integer");
        }
    }
}

void JsonReadVisitor::Field(const char* name, float& v) {
    if (const json* j = Value(name)) {
        // A number beyond a float (1e39) would turn into infinity and stall whatever uses it.
        if (!ReadBoundedNumber(*j, limits::kMaxFieldValue, v)) {
            // The temporary string lives until Fail returns, and Fail copies the text into
            // `error`.
            Fail(name, BoundText(limits::kMaxFieldValue).c_str());
        }
    }
}

void JsonReadVisitor::Field(const char* name, std::string& v) {
    if (const json* j = Value(name)) {
        if (j->is_string()) {
            v = j->get<std::string>();
        } else {
            Fail(name, "a string");
        }
    }
}

namespace {
// Accepts minN to n numbers and leaves the slots past the array's end as the caller set them. It
// can fail after filling some slots, so callers pass a local array and assign the field only on
// success.
bool ReadFloats(const json& j, float* out, size_t n, size_t minN) {
    if (!j.is_array() || j.size() < minN || j.size() > n) {
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!ReadBoundedNumber(j[i], limits::kMaxFieldValue, out[i])) {
            return false;
        }
    }
    return true;
}

std::string NumbersText(const char* count) {
    return fmt::format("an array of {} numbers, each {}", count, BoundText(limits::kMaxFieldValue));
}
} // namespace

void JsonReadVisitor::Field(const char* name, Vec2& v) {
    if (const json* j = Value(name)) {
        float f[2] = {v.x, v.y};
        if (ReadFloats(*j, f, 2, 2)) {
            v = Vec2(f[0], f[1]);
        } else {
            Fail(name, NumbersText("2").c_str());
        }
    }
}

void JsonReadVisitor::Field(const char* name, Vec3& v) {
    if (const json* j = Value(name)) {
        float f[3] = {v.x, v.y, v.z};
        if (ReadFloats(*j, f, 3, 3)) {
            v = Vec3(f[0], f[1], f[2]);
        } else {
            Fail(name, NumbersText("3").c_str());
        }
    }
}

void JsonReadVisitor::Field(const char* name, Vec4& v) {
    if (const json* j = Value(name)) {
        // The fourth number defaults to 1, not to the field's current w: [0.2, 0.4, 0.6] always
        // yields w = 1.
        float f[4] = {v.x, v.y, v.z, 1.0f};
        if (ReadFloats(*j, f, 4, 3)) {
            v = Vec4(f[0], f[1], f[2], f[3]);
        } else {
            Fail(name, NumbersText("3 or 4").c_str());
        }
    }
}

void JsonReadVisitor::Field(const char* name, Quat& v) {
    if (const json* j = Value(name)) {
        float f[3] = {0, 0, 0};
        if (ReadFloats(*j, f, 3, 3)) {
            v = EulerToQuat(Vec3(f[0], f[1], f[2]));
        } else {
            Fail(name, fmt::format("an array of 3 Euler angles, each {}", BoundText(limits::kMaxFieldValue))
                           .c_str());
        }
    }
}

void JsonReadVisitor::Reference(const char* name, RefSlot slot) {
    if (const json* j = Value(name)) {
        if (j->is_null()) {
            if (slot.object != nullptr) {
                *slot.object = ObjectId{};
            }
            if (slot.component != nullptr) {
                *slot.component = ComponentId{};
            }
        } else if (j->is_string()) {
            // The slot's pointers are kept for later, so the field they point to must not move or
            // be destroyed before the reference is resolved. The field path is built now because
            // the open segments are popped as the visit goes on.
            references.push_back({slot, j->get<std::string>(), FieldPath(name)});
        } else {
            Fail(name, "a node path (string) or null");
        }
    }
}

void JsonReadVisitor::EnumField(const char* name, int& v, std::span<const char* const> names) {
    if (const json* j = Value(name)) {
        if (j->is_number_integer()) {
            // A number outside the names is kept (the enum types hold any int): what uses the
            // field judges it.
            const auto x = j->get<long long>();
            if (x < INT32_MIN || x > INT32_MAX) {
                Fail(name, "a 32-bit integer");
            } else {
                v = static_cast<int>(x);
            }
        } else if (j->is_string()) {
            const std::string s = j->get<std::string>();
            for (size_t i = 0; i < names.size(); ++i) {
                // A null entry marks an index without a name; comparing a string with a null
                // pointer would be undefined behavior.
                if (names[i] != nullptr && s == names[i]) {
                    v = static_cast<int>(i);
                    return;
                }
            }
            // Sets the message itself because Fail's "must be" wording doesn't fit, so it has to
            // repeat the first-problem check.
            if (error.empty()) {
                error = fmt::format("field \"{}\": unknown value \"{}\"", FieldPath(name), s);
            }
        } else {
            Fail(name, "an enumeration name or number");
        }
    }
}

// Returns the file's element count and ignores the current size. On nullopt nothing was pushed, so
// EndList must not be called; an empty array returns 0 and still needs it.
std::optional<size_t> JsonReadVisitor::BeginList(const char* name, size_t) {
    const json* j = Value(name);
    if (j == nullptr) {
        return std::nullopt;
    }
    if (!j->is_array()) {
        Fail(name, "an array");
        return std::nullopt;
    }
    stack_.push_back(j);
    // A null name adds an empty segment so that both stacks pop in step.
    path_.push_back(name != nullptr ? std::string(path_.empty() ? "" : ".") + name : std::string());
    return j->size();
}

// Expects the list's array on top of the stack and an index below its size, since indexing a const
// array past its end is undefined.
void JsonReadVisitor::BeginElement(size_t index) {
    const json* arr = stack_.back();
    stack_.push_back(&(*arr)[index]);
    path_.push_back("[" + std::to_string(index) + "]");
}

void JsonReadVisitor::EndElement() {
    stack_.pop_back();
    path_.pop_back();
}

void JsonReadVisitor::EndList() {
    stack_.pop_back();
    path_.pop_back();
}

// False means nothing was pushed, so EndStruct must be called only after true.
bool JsonReadVisitor::BeginStruct(const char* name) {
    const json* j = Value(name);
    if (j == nullptr) {
        return false;
    }
    if (!j->is_object()) {
        Fail(name, "an object");
        return false;
    }
    stack_.push_back(j);
    path_.push_back(name != nullptr ? std::string(path_.empty() ? "" : ".") + name : std::string());
    return true;
}

void JsonReadVisitor::EndStruct() {
    stack_.pop_back();
    path_.pop_back();
}

// ---------------- writing ----------------

void JsonWriteVisitor::Put(const char* name, json v) {
    json* cur = stack_.back();
    if (name == nullptr) {
        cur->push_back(std::move(v));
    } else {
        (*cur)[name] = std::move(v);
    }
}

void JsonWriteVisitor::Field(const char* name, Quat& v) {
    const Vec3 e = QuatToEuler(v);
    Put(name, json::array({e.x, e.y, e.z}));
}

// A component reference is written as the path of its game object, so the output doesn't say which
// component it was. A reference that is null or no longer resolves becomes JSON null, which the
// reader takes as "clear the field".
void JsonWriteVisitor::Reference(const char* name, RefSlot slot) {
    ObjectId target;
    if (slot.object != nullptr) {
        target = *slot.object;
    } else if (slot.component != nullptr) {
        if (Component* c = detail::ResolveComponent(*slot.component)) {
            target = c->gameObject().id();
        }
    }
    if (target.IsNull() || !GameObject(target)) {
        Put(name, nullptr);
    } else {
        Put(name, pathOf_(target));
    }
}

// With three names, 1 is written as names[1] and 7 as the number 7. The reader accepts both forms,
// so values without a name survive a round trip.
void JsonWriteVisitor::EnumField(const char* name, int& v, std::span<const char* const> names) {
    if (v >= 0 && static_cast<size_t>(v) < names.size() && names[static_cast<size_t>(v)] != nullptr) {
        Put(name, names[static_cast<size_t>(v)]);
    } else {
        Put(name, v);
    }
}

std::optional<size_t> JsonWriteVisitor::BeginList(const char* name, size_t currentSize) {
    json* cur = stack_.back();
    json* arr;
    if (name == nullptr) {
        cur->push_back(json::array());
        arr = &cur->back();
    } else {
        (*cur)[name] = json::array();
        arr = &(*cur)[name];
    }
    // This pointer leads into the parent's storage, where a later append may move it. That holds
    // up because the parent gets no new values until EndList pops this entry.
    stack_.push_back(arr);
    return currentSize;
}

// Always opens an object, so EndStruct must always follow, and a struct without fields still
// appears as {}.
bool JsonWriteVisitor::BeginStruct(const char* name) {
    json* cur = stack_.back();
    json* obj;
    if (name == nullptr) {
        cur->push_back(json::object());
        obj = &cur->back();
    } else {
        (*cur)[name] = json::object();
        obj = &(*cur)[name];
    }
    stack_.push_back(obj);
    return true;
}

} // namespace engine
