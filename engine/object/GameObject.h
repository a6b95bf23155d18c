#pragma once
// Scene objects and their nodes are reached through handles: GameObject and Transform are small
// values (an ObjectId) that ask the World whether their target still exists. A handle to a destroyed
// object tests false; calls on it log a warning and do nothing (getters return neutral values).
#include "engine/math/Math.h"
#include "engine/object/Ids.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class Transform;
class World;

enum class Space { Self, World };

// Mutators are const: a handle is a value that names its target; changing the target does not
// change the handle.
class GameObject {
public:
    GameObject() = default;
    explicit GameObject(ObjectId id) : id_(id) {}

    /// True while the object exists (also during the frame of its destruction).
    bool IsAlive() const;
    explicit operator bool() const { return IsAlive(); }
    ObjectId id() const { return id_; }

    const std::string& name() const;
    void SetName(std::string name) const;
    const std::string& tag() const;
    void SetTag(std::string tag) const;
    bool CompareTag(std::string_view tag) const;
    int layer() const;
    void SetLayer(int layer) const;

    bool activeSelf() const;
    bool activeInHierarchy() const;
    void SetActive(bool active) const;

    Transform transform() const;

    /// Adds a component of type T (creation and enable callbacks run at once when the object is
    /// active in the hierarchy). Returns null for a dead object.
    template <class T>
    T* AddComponent() const;
    /// The first component of type T (or derived) on this object, or null.
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    /// The first component of type T on this object or any descendant (depth first), or null.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    /// Adds a component by registered type name; null (and a warning) for an unknown name.
    Component* AddComponentByName(std::string_view typeName) const;
    /// All components of this object, in order (valid for the current call only).
    std::vector<Component*> AllComponents() const;

    /// The first active object with that name over the loaded scenes, or a null handle.
    static GameObject Find(std::string_view name);
    /// The first active object with that tag over the loaded scenes, or a null handle.
    static GameObject FindWithTag(std::string_view tag);
    static std::vector<GameObject> FindGameObjectsWithTag(std::string_view tag);

    friend bool operator==(const GameObject&, const GameObject&) = default;

private:
    Component* AddComponentImpl(std::unique_ptr<Component> c) const;
    ObjectId id_;
};

/// Destroys the object at the end of the current frame, or `delay` seconds of game time later.
void Destroy(GameObject go, float delay = 0.0f);
/// Destroys a component at the end of the current frame.
void Destroy(Component* component);
/// Clones `original` (a template or a live object) with its components and field values.
/// With a parent the clone becomes its last child keeping the original's local placement
/// (or its world placement when `worldPositionStays`); without one it sits at the top of the
/// active scene with the original's own position and rotation.
GameObject Instantiate(GameObject original, const Transform* parent = nullptr,
                       bool worldPositionStays = false);
/// Keeps the object (a root) alive across scene loads.
void KeepAcrossLoads(GameObject go);

class Transform {
public:
    Transform() = default;
    explicit Transform(ObjectId id) : id_(id) {}

    bool IsAlive() const;
    explicit operator bool() const { return IsAlive(); }
    ObjectId id() const { return id_; }
    GameObject gameObject() const { return GameObject(id_); }
    const std::string& name() const { return gameObject().name(); }

    Vec3 position() const;
    void SetPosition(const Vec3& p) const;
    Quat rotation() const;
    void SetRotation(const Quat& q) const;
    Vec3 eulerAngles() const;
    void SetEulerAngles(const Vec3& degrees) const;
    Vec3 localPosition() const;
    void SetLocalPosition(const Vec3& p) const;
    Quat localRotation() const;
    void SetLocalRotation(const Quat& q) const;
    Vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vec3& degrees) const;
    Vec3 localScale() const;
    void SetLocalScale(const Vec3& s) const;
    /// World scale, ignoring rotation skew.
    Vec3 lossyScale() const;
    Mat4 localToWorldMatrix() const;

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Transform parent() const;
    /// Re-parents (null handle: to the top of the object's scene). With `worldPositionStays` the
    /// world pose is kept; otherwise the local values are.
    void SetParent(Transform parent, bool worldPositionStays = true) const;
    int childCount() const;
    /// Child by index in child order; null handle when out of range.
    Transform GetChild(int index) const;
    /// Direct child by exact name (the first in child order), or a null handle.
    Transform Find(std::string_view name) const;
    /// Index among its parent's children (or among its scene's roots).
    int GetSiblingIndex() const;
    bool IsChildOf(Transform ancestor) const;
    std::vector<Transform> children() const;

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const;
    Vec3 InverseTransformDirection(const Vec3& world) const;
    void Translate(const Vec3& delta, Space relativeTo = Space::Self) const;
    void Rotate(const Vec3& eulerDegrees, Space relativeTo = Space::Self) const;

    friend bool operator==(const Transform&, const Transform&) = default;

private:
    ObjectId id_;
};

} // namespace engine
