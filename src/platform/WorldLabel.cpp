/*
 * Puts a label into the world's RenderScene when it is enabled and takes it out when disabled,
 * with its position computed from the transform at each call. It also holds the RenderScene Add
 * and Remove overloads for both labels and bars.
 */
#include "platform/WorldLabel.h"

#include "platform/Reflection.h"
#include "platform/World.h"
#include "platform/WorldBar.h"
#include "platform/render/RenderScene.h"

namespace lootvale::platform {

glm::vec3 WorldLabel::Anchor() const { return GetTransform().Position() + _offset; }
void WorldLabel::OnEnable() { GetWorld().Service<render::RenderScene>().Add(*this); }
void WorldLabel::OnDisable() { GetWorld().Service<render::RenderScene>().Remove(*this); }

void WorldLabel::Register() {
    TypeRegistry::Component<WorldLabel>("WorldLabel")
        .Field("_text", &WorldLabel::_text)
        .Field("_offset", &WorldLabel::_offset)
        .Field("_fontSize", &WorldLabel::_fontSize)
        .Field("_color", &WorldLabel::_color);
}

}  // namespace lootvale::platform

namespace lootvale::platform::render {

// The slot is stored in the component itself, so Add and Remove must be handed the same object's
// _slot.
void RenderScene::Add(WorldLabel& l) { _labels.Add(l, l._slot); }
void RenderScene::Remove(WorldLabel& l) { _labels.Remove(l, l._slot); }
void RenderScene::Add(WorldBar& b) { _bars.Add(b, b._slot); }
void RenderScene::Remove(WorldBar& b) { _bars.Remove(b, b._slot); }

}  // namespace lootvale::platform::render
