#pragma once
// Field visitors between component fields and JSON: reading (prefabs, scenes, overrides) and
// writing (scene dumps).
#include "engine/object/Fields.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {

/// A reference read from a file, resolved once the whole file is built.
struct PendingReference {
    RefSlot slot;
    std::string path; // node path relative to the file's root ("" is the root itself)
    std::string field;
};

/// Reads fields from a JSON object; keys that are absent leave the field alone. The first
/// problem (wrong JSON type, unknown enum name) is kept in `error`.
class JsonReadVisitor final : public FieldVisitor {
public:
    explicit JsonReadVisitor(const nlohmann::json& fields) { stack_.push_back(&fields); }

    void Field(const char* name, bool& v) override;
    void Field(const char* name, int& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, std::string& v) override;
    void Field(const char* name, Vec2& v) override;
    void Field(const char* name, Vec3& v) override;
    void Field(const char* name, Vec4& v) override;
    void Field(const char* name, Quat& v) override;
    void Reference(const char* name, RefSlot slot) override;
    void EnumField(const char* name, int& v, std::span<const char* const> names) override;
    std::optional<size_t> BeginList(const char* name, size_t currentSize) override;
    void BeginElement(size_t index) override;
    void EndElement() override;
    void EndList() override;
    bool BeginStruct(const char* name) override;
    void EndStruct() override;

    std::string error;
    std::vector<PendingReference> references;
    /// Keys of the top-level object that matched a field (to report unknown keys).
    std::vector<std::string> seen;

private:
    const nlohmann::json* Value(const char* name);
    void Fail(const char* name, const char* expected);
    std::string FieldPath(const char* name) const;
    std::vector<const nlohmann::json*> stack_;
    std::vector<std::string> path_;
};

class Component;

/// Reads a component's fields from a file's "fields" object the way the loader does: every key
/// must name one of its fields, and the component is told once the read has written them
/// (OnFieldsWritten). Returns the first problem, "" when there is none; the references read are
/// appended to `references` only when there is none.
std::string ReadComponentFields(Component& c, const nlohmann::json& fields,
                                std::vector<PendingReference>& references);

/// Writes fields into a JSON object (numbers, arrays, enum names, references as node paths).
class JsonWriteVisitor final : public FieldVisitor {
public:
    using PathOf = std::function<std::string(ObjectId)>;
    explicit JsonWriteVisitor(PathOf pathOf) : pathOf_(std::move(pathOf)) { stack_.push_back(&root); }

    void Field(const char* name, bool& v) override { Put(name, v); }
    void Field(const char* name, int& v) override { Put(name, v); }
    void Field(const char* name, float& v) override { Put(name, v); }
    void Field(const char* name, std::string& v) override { Put(name, v); }
    void Field(const char* name, Vec2& v) override { Put(name, nlohmann::json::array({v.x, v.y})); }
    void Field(const char* name, Vec3& v) override { Put(name, nlohmann::json::array({v.x, v.y, v.z})); }
    void Field(const char* name, Vec4& v) override { Put(name, nlohmann::json::array({v.x, v.y, v.z, v.w})); }
    void Field(const char* name, Quat& v) override;
    void Reference(const char* name, RefSlot slot) override;
    void EnumField(const char* name, int& v, std::span<const char* const> names) override;
    std::optional<size_t> BeginList(const char* name, size_t currentSize) override;
    void BeginElement(size_t) override {}
    void EndElement() override {}
    void EndList() override { stack_.pop_back(); }
    bool BeginStruct(const char* name) override;
    void EndStruct() override { stack_.pop_back(); }

    nlohmann::json root = nlohmann::json::object();

private:
    void Put(const char* name, nlohmann::json v);
    PathOf pathOf_;
    std::vector<nlohmann::json*> stack_;
};

} // namespace engine
