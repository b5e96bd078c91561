#pragma once

#include <cstdint>
#include <vector>

namespace lootvale::core::interfaces {

class ICraftable {
public:
    virtual ~ICraftable() = default;
    // A recipe: two weaponIds.
    virtual const std::vector<int32_t>& Recipe() const = 0;
};

}  // namespace lootvale::core::interfaces
