/*
 * Finds the Text once at creation and rewrites it at each enable. The number is a snapshot: a
 * dungeon opened while the label stays shown appears only at the next enable.
 */
#include "dungeons/DungeonNumber.h"

#include "dungeons/DungeonManager.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"

namespace lootvale {

void DungeonNumber::OnCreate() {
    _text = GetComponent<platform::Text>();
    if (!_text) platform::Log::Error(Object().Path() + ": DungeonNumber needs a Text on the same object");
}

void DungeonNumber::OnEnable() {
    const core::dungeons::DungeonManager* manager = core::dungeons::DungeonManager::Instance.Get();
    platform::Text* text = _text.Get();
    if (!manager || !text) return;
    text->SetText(_title + std::to_string(manager->DungeonNumber()));
}

}  // namespace lootvale
