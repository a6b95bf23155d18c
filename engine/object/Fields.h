#pragma once
// Every component type lists its fields once, in Fields(FieldVisitor&). The same list serves
// loading from JSON, reference remapping after a clone, the scene dump and any inspector.
//
//   void Fields(FieldVisitor& v) override {
//       v.Field("speed", speed);
//       v.Enum("colorEeum", colorEeum, kColorNames);
//       v.Field("transJoint", transJoint);   // a Transform handle
//       v.List("jointInfos", jointInfos);    // a vector of structs with their own Fields()
//   }
#include "engine/math/Math.h"
#include "engine/object/GameObject.h"

#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
template <class T>
class Ref;

/// A reference field seen by a visitor, whatever its C++ type: an object, a node, or a component
/// of some type (found on the referenced object by `findComponent`).
struct RefSlot {
    enum class Kind { Object, Transform, Component };
    Kind kind = Kind::Object;
    ObjectId* object = nullptr;                        // Object and Transform kinds
    ComponentId* component = nullptr;                  // Component kind
    Component* (*findComponent)(GameObject) = nullptr; // Component kind: the wanted type on an object
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, int& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vec2& v) = 0;
    virtual void Field(const char* name, Vec3& v) = 0;
    virtual void Field(const char* name, Vec4& v) = 0;
    /// Rotations are read and written as Euler angles in degrees.
    virtual void Field(const char* name, Quat& v) = 0;
    virtual void Reference(const char* name, RefSlot slot) = 0;
    /// An enumeration stored as int; `names[i]` is the name of value i (may be empty).
    virtual void EnumField(const char* name, int& v, std::span<const char* const> names) = 0;

    /// Lists: BeginList returns the element count to visit (and the list is resized to it), or
    /// nothing to leave the list alone (a loader whose data has no such key).
    virtual std::optional<size_t> BeginList(const char* name, size_t currentSize) = 0;
    virtual void BeginElement(size_t index) = 0;
    virtual void EndElement() = 0;
    virtual void EndList() = 0;
    /// Nested structs (list elements and plain struct fields).
    virtual bool BeginStruct(const char* name) = 0;
    virtual void EndStruct() = 0;

    void Field(const char* name, GameObject& go) {
        Reference(name, RefSlot{RefSlot::Kind::Object, reinterpret_cast<ObjectId*>(&go), nullptr, nullptr});
    }
    void Field(const char* name, Transform& t) {
        Reference(name, RefSlot{RefSlot::Kind::Transform, reinterpret_cast<ObjectId*>(&t), nullptr, nullptr});
    }
    template <class T>
    void Field(const char* name, Ref<T>& r);

    template <class E>
    requires std::is_enum_v<E>
    void Enum(const char* name, E& e, std::span<const char* const> names = {}) {
        int v = static_cast<int>(e);
        EnumField(name, v, names);
        e = static_cast<E>(v);
    }

    /// A vector of values or of structs with a `void Fields(FieldVisitor&)` member.
    template <class T>
    void List(const char* name, std::vector<T>& list) {
        const std::optional<size_t> n = BeginList(name, list.size());
        if (!n) {
            return;
        }
        if (list.size() != *n) {
            list.resize(*n);
        }
        for (size_t i = 0; i < list.size(); ++i) {
            BeginElement(i);
            VisitElement(list[i]);
            EndElement();
        }
        EndList();
    }

    /// A plain struct member with its own Fields().
    template <class S>
    void Struct(const char* name, S& s) {
        if (BeginStruct(name)) {
            s.Fields(*this);
            EndStruct();
        }
    }

private:
    template <class T>
    void VisitElement(T& element) {
        if constexpr (requires { element.Fields(*this); }) {
            if (BeginStruct(nullptr)) {
                element.Fields(*this);
                EndStruct();
            }
        } else if constexpr (std::is_enum_v<T>) {
            Enum(nullptr, element);
        } else {
            Field(nullptr, element);
        }
    }
};

static_assert(sizeof(GameObject) == sizeof(ObjectId) && sizeof(Transform) == sizeof(ObjectId),
              "handles are plain ids: the visitor reads them as such");

} // namespace engine
