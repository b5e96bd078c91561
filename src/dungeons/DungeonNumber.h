#pragma once
// The dungeon's title label: `_title` followed by the current dungeon's number, each time the
// label is shown ("Dungeon 3" in the third dungeon). Needs a Text on the same object.

#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterDungeonTypes();
}
namespace lootvale::platform {
class Text;
}

namespace lootvale {

class DungeonNumber : public platform::Component {
public:
    void OnCreate() override;
    void OnEnable() override;

private:
    friend void lootvale::game::RegisterDungeonTypes();

    std::string _title = "Dungeon ";
    platform::Ref<platform::Text> _text;
};

}  // namespace lootvale
