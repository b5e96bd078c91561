#pragma once
// One dungeon of the chain, as the editor lists it in the dungeon manager.

#include <optional>
#include <string>

#include "platform/Reflection.h"

namespace lootvale::core::dungeons {

struct DungeonData {
    std::string Name;       // shown in the dungeon screens
    std::string SceneName;  // the scene loaded by name
    int Id = 0;             // place in the chain: a list of n entries carries the ids 0 to n - 1
};

}  // namespace lootvale::core::dungeons

namespace lootvale::platform {
// A dungeon that may be missing: null in content, otherwise the record.
template <>
struct FieldCodec<std::optional<core::dungeons::DungeonData>> {
    static void Read(const Json& v, std::optional<core::dungeons::DungeonData>& out, LoadContext& ctx) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        core::dungeons::DungeonData data;
        FieldCodec<core::dungeons::DungeonData>::Read(v, data, ctx);
        out = std::move(data);
    }
    static Json Write(const std::optional<core::dungeons::DungeonData>& v) {
        return v ? FieldCodec<core::dungeons::DungeonData>::Write(*v) : Json(nullptr);
    }
};
}  // namespace lootvale::platform
