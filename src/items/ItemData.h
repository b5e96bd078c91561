#pragma once
// Base of every item kind: authored, read-only content (bag copies of BaseItemData aside).

#include <cstdint>
#include <string>

#include "platform/Content.h"
#include "platform/Reflection.h"

namespace lootvale::game {
void RegisterItemDataTypes();
}

namespace lootvale::core::items {

class ItemData : public platform::DataAsset {
public:
    ~ItemData() override = 0;

    // Identity number of the asset; on a bag copy, a number unique to that copy.
    int32_t id = 0;
    // The look in the world; a dropped item makes it its child.
    platform::TemplateRef view;
    // Sprite names: the small icon of bag-slot lists and the large picture of the craft slots.
    std::string miniSprite;
    std::string standartSprite;

    // The asset's own object name (its file name); a run-time copy carries the name it was given.
    const std::string& Name() const { return _name.empty() ? AssetName() : _name; }
    // For run-time copies, which are not loaded and so have no asset name of their own.
    void SetName(std::string name) { _name = std::move(name); }

private:
    std::string _name;
};

inline ItemData::~ItemData() = default;

}  // namespace lootvale::core::items
