#pragma once
// What the inspector shows of a component, and how it edits it, with no drawing: the component's
// own field list (Fields) read into rows, and one edit written back through the same list. The
// edit happens inside the visit, so fields a component copies in and out of its visitor (an
// enumeration kept as its own type, for one) take the new value too.
#include "engine/math/Math.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {
class Component;
}

namespace engine::inspector {

enum class FieldKind {
    Bool,
    Int,
    Float,
    Text,
    Vec2,
    Vec3,
    Vec4,      ///< a colour when the field's name says so (see IsColour)
    Rotation,  ///< shown and edited as Euler angles in degrees (a Vec3)
    Enum,      ///< an int; `enumNames` name the values
    Reference, ///< read only: the target's node path, or "none"
    List,      ///< read only: the element count (an int); its elements follow, one level deeper
    Struct,    ///< a heading; its fields follow, one level deeper
};

using FieldValue = std::variant<bool, int, float, std::string, Vec2, Vec3, Vec4>;

struct FieldRow {
    /// "speed", "jointInfos[2].radius", "colors[0]": names the field for SetField.
    std::string path;
    /// The last part of the path, as a label ("radius", "[0]").
    std::string label;
    FieldKind kind = FieldKind::Int;
    FieldValue value;
    std::vector<std::string> enumNames;
    int depth = 0;
    bool editable() const {
        return kind != FieldKind::Reference && kind != FieldKind::List && kind != FieldKind::Struct;
    }
};

/// Every field of the component, in its field list's order.
std::vector<FieldRow> ListFields(Component& component);

/// Writes `value` into the field at `path`. False (and nothing changes) when no editable field has
/// that path or the value's type is not the field's (a Rotation takes a Vec3 of degrees; an Enum
/// an int within its names when it has any). A written component is told once (OnFieldsWritten).
bool SetField(Component& component, std::string_view path, const FieldValue& value);

/// True for a Vec4 field that holds a colour (its name says "color" or "colour", any case).
bool IsColour(const FieldRow& row);

/// The value as one short line of text (for the tree's tooltips and the tests).
std::string FieldText(const FieldRow& row);

} // namespace engine::inspector
