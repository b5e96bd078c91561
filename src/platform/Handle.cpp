#include "platform/Handle.h"

namespace lootvale::platform {

// Never destroyed: objects that die during static destruction still release their handles, and
// Alive reads the slot array without asking whether it still exists.
std::vector<uint32_t>& HandleTable::Slots() {
    static auto* slots = new std::vector<uint32_t>{0};
    return *slots;
}

std::vector<uint32_t>& HandleTable::FreeList() {
    static auto* freeList = new std::vector<uint32_t>;
    return *freeList;
}

HandleId HandleTable::Acquire() {
    auto& slots = Slots();
    auto& freeList = FreeList();
    if (!freeList.empty()) {
        uint32_t index = freeList.back();
        freeList.pop_back();
        return {index, slots[index]};
    }
    slots.push_back(1);
    s_view = {slots.data(), slots.size()};
    return {static_cast<uint32_t>(slots.size() - 1), 1};
}

void HandleTable::Release(HandleId id) {
    auto& slots = Slots();
    if (!Alive(id)) return;
    // Generation 0 is never handed out, so a wrapped slot stays distinguishable from null.
    uint32_t next = slots[id.index] + 1;
    slots[id.index] = next == 0 ? 1 : next;
    ++s_releases;
    FreeList().push_back(id.index);
}

}  // namespace lootvale::platform
