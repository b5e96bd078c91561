// The bag file as the game reads it: the bytes are put in a data folder's JsonData.json and read
// through DataManager::LoadData. Whatever it reads must save and read back as the same triples,
// and a file it cannot fully use must be reported as damaged so it is kept before a save.

#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "economy/DataManager.h"
#include "platform/Files.h"

namespace lootvale::fuzz::bag_file {

using core::player::DataManager;

int FuzzOne(const uint8_t* data, size_t size) {
    static ScratchDir dir("bag");
    static platform::Files files(dir.Path());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteFile(DataManager::FilePath(files), bytes);

    DataManager::LoadResult read = DataManager::LoadData(files);
    if (!read.data) {
        if (!read.damaged) Broken("bag_file", "nothing read, yet the file is not reported damaged");
        return 0;
    }
    if (!read.text || *read.text != bytes)
        Broken("bag_file", "the text kept for a copy differs from the file");
    for (const auto& t : read.data->Inventory)
        if (t.y != 0) Broken("bag_file", "a triple's y was read back");

    DataManager::LoadResult again = DataManager::Parse(DataManager::ToJson(*read.data), "saved bag");
    if (!again.data || again.damaged) Broken("bag_file", "a saved bag does not read back cleanly");
    if (again.data->Inventory != read.data->Inventory)
        Broken("bag_file", "a saved bag reads back different triples");
    return 0;
}

}  // namespace lootvale::fuzz::bag_file
