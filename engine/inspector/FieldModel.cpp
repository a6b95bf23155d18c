/*
 * Reads a component's fields into rows of path, label, kind and value, and writes a single value
 * back by its path. Both go through a Walker handed to the component's own Fields: ListFields
 * gives it a row list to fill, SetField a path and a value to place. The walker keeps a stack of
 * path prefixes that each Begin call extends and its matching End call restores, so a field has
 * the same path in either mode. IsColour and FieldText only interpret finished rows.
 */
#include "engine/inspector/FieldModel.h"

#include "engine/headless/Dump.h"
#include "engine/object/Component.h"
#include "engine/object/Fields.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace engine::inspector {

namespace {

/// Walks a component's field list once: either collecting every row, or writing one value at
/// one path (and nothing else).
class Walker : public FieldVisitor {
public:
    // Selects the mode: non-null collects and changes no field, null writes and adds no rows. When
    // writing, `target` and `value` only refer to the caller's data, which must outlive the visit.
    std::vector<FieldRow>* rows = nullptr; // collecting
    std::string_view target;               // writing: the path
    const FieldValue* value = nullptr;     // writing: the value
    bool written = false;

    void Field(const char* name, bool& v) override { Plain(name, FieldKind::Bool, v); }
    void Field(const char* name, int& v) override { Plain(name, FieldKind::Int, v); }
    void Field(const char* name, float& v) override { Plain(name, FieldKind::Float, v); }
    void Field(const char* name, std::string& v) override { Plain(name, FieldKind::Text, v); }
    void Field(const char* name, Vec2& v) override { Plain(name, FieldKind::Vec2, v); }
    void Field(const char* name, Vec3& v) override { Plain(name, FieldKind::Vec3, v); }
    void Field(const char* name, Vec4& v) override { Plain(name, FieldKind::Vec4, v); }
    void Field(const char* name, Quat& v) override {
        const std::string path = Path(name);
        if (rows != nullptr) {
            Add(path, FieldKind::Rotation, QuatToEuler(v));
        } else if (const Vec3* degrees = Target<Vec3>(path)) {
            // Only the rotation at the target path goes through the Euler conversion; the others
            // keep their quaternion untouched, so an edit elsewhere adds no rounding to them.
            v = EulerToQuat(*degrees);
        }
    }
    void Reference(const char* name, RefSlot slot) override {
        if (rows == nullptr) {
            return;
        }
        std::string text = "none";
        if (slot.kind == RefSlot::Kind::Component) {
            // An unset slot and one whose target no longer resolves both keep "none".
            if (const Component* c =
                    slot.component != nullptr ? detail::ResolveComponent(*slot.component) : nullptr) {
                text = NodePath(c->gameObject().id()) + " (" + std::string(c->TypeName()) + ")";
            }
        } else if (slot.object != nullptr && GameObject(*slot.object)) {
            text = NodePath(*slot.object);
        }
        Add(Path(name), FieldKind::Reference, text);
    }
    void EnumField(const char* name, int& v, std::span<const char* const> names) override {
        const std::string path = Path(name);
        if (rows != nullptr) {
            // The returned reference points into `rows` and holds only until the next Add, which
            // may move the vector's storage.
            FieldRow& row = Add(path, FieldKind::Enum, v);
            for (const char* n : names) {
                row.enumNames.emplace_back(n != nullptr ? n : "");
            }
        } else if (const int* i = Target<int>(path)) {
            // With three names the values 0 to 2 pass, while -1 and 3 are refused; an enumeration
            // without names takes any int.
            if (names.empty() || (*i >= 0 && static_cast<size_t>(*i) < names.size())) {
                v = *i;
            } else {
                // Target has already claimed the write, so the claim is taken back: SetField then
                // returns false and sends no OnFieldsWritten.
                written = false;
            }
        }
    }
    std::optional<size_t> BeginList(const char* name, size_t currentSize) override {
        const std::string path = Path(name);
        if (rows != nullptr) {
            Add(path, FieldKind::List, static_cast<int>(currentSize));
        }
        // The prefix is pushed in both modes, or element paths would not match when writing. The
        // heading was added before the depth grew, so it sits one level above its elements.
        prefixes_.push_back(path);
        ++depth_;
        return currentSize;
    }
    void BeginElement(size_t index) override {
        prefixes_.push_back(prefixes_.back() + "[" + std::to_string(index) + "]");
    }
    void EndElement() override { prefixes_.pop_back(); }
    void EndList() override {
        prefixes_.pop_back();
        --depth_;
    }
    bool BeginStruct(const char* name) override {
        const std::string path = Path(name);
        if (rows != nullptr && name != nullptr) {
            Add(path, FieldKind::Struct, 0);
        }
        // A struct without a name adds no heading and no depth: its fields hang directly under the
        // current prefix. `named_` remembers which case it was, so that EndStruct lowers the depth
        // only if this call raised it.
        prefixes_.push_back(path);
        if (name != nullptr) {
            ++depth_;
        }
        named_.push_back(name != nullptr);
        return true;
    }
    void EndStruct() override {
        prefixes_.pop_back();
        if (named_.back()) {
            --depth_;
        }
        named_.pop_back();
    }

private:
    // Under the prefix "jointInfos[2]" the name "radius" gives "jointInfos[2].radius"; a null name
    // gives the prefix itself, as for a plain element "colors[0]".
    std::string Path(const char* name) const {
        const std::string& prefix = prefixes_.empty() ? empty_ : prefixes_.back();
        if (name == nullptr) {
            return prefix;
        }
        return prefix.empty() ? std::string(name) : prefix + "." + name;
    }
    FieldRow& Add(const std::string& path, FieldKind kind, FieldValue v) {
        FieldRow row;
        row.path = path;
        // Cuts at the last '.' or '[': "jointInfos[2].radius" gives "radius" without the dot, but
        // "colors[0]" gives "[0]" with its bracket.
        const size_t cut = path.find_last_of(".[");
        row.label = cut == std::string::npos ? path : path.substr(path[cut] == '.' ? cut + 1 : cut);
        row.kind = kind;
        row.value = std::move(v);
        row.depth = depth_;
        rows->push_back(std::move(row));
        return rows->back();
    }
    template <class T>
    const T* Target(const std::string& path) {
        // The first match sets `written`, so a later field with the same path is left alone. A
        // value of another type matches the path but claims nothing.
        if (value == nullptr || written || path != target) {
            return nullptr;
        }
        const T* v = std::get_if<T>(value);
        written = v != nullptr;
        return v;
    }
    template <class T>
    void Plain(const char* name, FieldKind kind, T& v) {
        const std::string path = Path(name);
        if (rows != nullptr) {
            Add(path, kind, v);
        } else if (const T* nv = Target<T>(path)) {
            v = *nv;
        }
    }

    std::vector<std::string> prefixes_;
    std::vector<bool> named_;
    const std::string empty_;
    int depth_ = 0;
};

std::string Floats(const float* f, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += fmt::format("{}{:.3g}", i > 0 ? ", " : "", f[i]);
    }
    return s;
}

} // namespace

std::vector<FieldRow> ListFields(Component& component) {
    std::vector<FieldRow> rows;
    Walker w;
    w.rows = &rows;
    component.Fields(w);
    return rows;
}

bool SetField(Component& component, std::string_view path, const FieldValue& value) {
    // Only an editable field takes a value; a list's count or a struct heading shares no path
    // with one, so the writer never meets them.
    const std::vector<FieldRow> rows = ListFields(component);
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const FieldRow& r) { return r.path == path; });
    if (row == rows.end() || !row->editable()) {
        return false;
    }
    Walker w;
    w.target = path;
    w.value = &value;
    component.Fields(w);
    // Told after the whole visit, when fields that the component copies back itself have the new
    // value too.
    if (w.written) {
        component.OnFieldsWritten();
    }
    return w.written;
}

bool IsColour(const FieldRow& row) {
    if (row.kind != FieldKind::Vec4) {
        return false;
    }
    // Searches the whole path and not the label, so that list elements count too: "colors[0]" has
    // only "[0]" as its label.
    std::string lower = row.path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("color") != std::string::npos || lower.find("colour") != std::string::npos;
}

std::string FieldText(const FieldRow& row) {
    switch (row.kind) {
    case FieldKind::Bool:
        return std::get<bool>(row.value) ? "true" : "false";
    case FieldKind::Int:
    case FieldKind::List:
        return std::to_string(std::get<int>(row.value));
    case FieldKind::Float:
        return fmt::format("{:.3g}", std::get<float>(row.value));
    case FieldKind::Text:
    case FieldKind::Reference:
        return std::get<std::string>(row.value);
    case FieldKind::Vec2:
        return Floats(&std::get<Vec2>(row.value).x, 2);
    case FieldKind::Vec3:
    case FieldKind::Rotation:
        return Floats(&std::get<Vec3>(row.value).x, 3);
    case FieldKind::Vec4:
        return Floats(&std::get<Vec4>(row.value).x, 4);
    case FieldKind::Enum: {
        const int i = std::get<int>(row.value);
        // An index out of range or with an empty name falls back to the number: with the names
        // "Off" and "", 0 gives "Off", 1 gives "1" and 5 gives "5".
        return i >= 0 && static_cast<size_t>(i) < row.enumNames.size() &&
                       !row.enumNames[static_cast<size_t>(i)].empty()
                   ? row.enumNames[static_cast<size_t>(i)]
                   : std::to_string(i);
    }
    case FieldKind::Struct:
        return "";
    }
    return "";
}

} // namespace engine::inspector
