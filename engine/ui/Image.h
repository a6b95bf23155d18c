#pragma once
#include "engine/ui/Graphic.h"

#include <string>

namespace engine::ui {

/// A rectangle of colour, optionally textured: the texture is a resource path ("Emoticon/1", a
/// PNG under the asset root) stretched over the rectangle and multiplied by the colour.
class Image : public Graphic {
    ENGINE_COMPONENT(Image)
public:
    /// Resource path of the texture; empty for a plain colour.
    std::string texture;

    void Fields(FieldVisitor& v) override {
        Graphic::Fields(v);
        v.Field("texture", texture);
    }
};

} // namespace engine::ui
