#pragma once
// Reads and writes the bag file, "<stored-file path>/JsonData.json": {"Inventory":[{"x":..,"y":..,"z":..}]}.
// Writes are compact UTF-8 and replace the file atomically on the files' writer thread (FileWriter),
// so a save never makes the frame wait for the disk; reads see a save still waiting. Static
// operations on the current world's files.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "economy/DataObject.h"

namespace lootvale::platform {
class Files;
}

namespace lootvale::core::player {

class DataManager {
public:
    static constexpr const char* _filename = "/JsonData.json";
    // The first bag, written when no bag file exists: weapon 501, equipped.
    static constexpr Vector3Int kFirstBagItem{501, -1, 1};
    // A real bag is a few hundred bytes. A larger file is not parsed: it is kept aside like an
    // unreadable one and the bag starts empty.
    static constexpr uintmax_t kMaxFileBytes = 1024 * 1024;
    // A bag is three levels deep; a file nested deeper than this is damaged, not parsed.
    static constexpr int kMaxDepth = 32;
    // Skipped entries are named one by one up to this many, then counted in one more line.
    static constexpr size_t kMaxSkipWarnings = 10;

    // What a read of the bag file gave.
    struct LoadResult {
        // The triples that could be read; empty when the file could not be read or parsed, or
        // lacks an "Inventory" array (the reason is already in the log as an error).
        std::optional<DataObject> data;
        // Something in the file could not be used (the whole file, or single entries that were
        // skipped with a warning): the file must be kept before a save replaces it.
        bool damaged = false;
        // The file's text when it could be read (used to keep a copy of a damaged file).
        std::optional<std::string> text;
    };

    // Each operation works on the current world's files, or on the given ones.
    static std::string FilePath();
    static std::string FilePath(const platform::Files& files);
    static bool IsExistsData();
    static bool IsExistsData(const platform::Files& files);
    // Logs "Init", writes the first bag and logs the number of its triples.
    static void Init();
    static void Init(const platform::Files& files);
    // Told on the writer thread once a save is over: whether it reached the disk, and whether the
    // save before it had failed. A failed save leaves the old file (Files logs the file and the
    // reason); the bag is written whole, so the next save stores what this one missed.
    using SaveDone = std::function<void(bool stored, bool failedBefore)>;
    // Hands the bag's text to the writer thread, which replaces the file; a text still waiting
    // for the writer is dropped for this newer one.
    static void SaveData(const DataObject& data);
    static void SaveData(const platform::Files& files, const DataObject& data, SaveDone done = {});
    // Waits until every save handed over has been tried; true when the last one reached the disk.
    // Quit, every scene unload and going to the background wait for the files' writer the same way.
    static bool Flush(const platform::Files& files);
    // Removes the bag file; a save still waiting is dropped first and one under way waited for, so
    // nothing brings the file back. False (reason in `error`) when the file could not be removed.
    static bool DeleteData(const platform::Files& files, std::string& error);
    // Crash-test hooks (the app's --commit-trace), on the writer thread: told each bag text just
    // before it is written, and once its write is over (`stored`: it reached the disk). A text
    // dropped for a newer one is never told. The hooks in place when a save is handed over are used.
    using SaveReport = std::function<void(std::string_view text)>;
    using SaveDoneReport = std::function<void(std::string_view text, bool stored)>;
    static void SetSaveReport(SaveReport report);
    static void SetSaveDoneReport(SaveDoneReport report);
    // Reads and parses the bag: the newest save not yet on disk when there is one, else the file.
    static LoadResult LoadData();
    static LoadResult LoadData(const platform::Files& files);

    // The file's JSON text for `data`.
    static std::string ToJson(const DataObject& data);
    // Parses a bag file's text; `source` names it in log lines.
    static LoadResult Parse(std::string_view text, const std::string& source);
    // Keeps a damaged bag file beside the bag file as "JsonData.json.corrupt-<timestamp>" so the next
    // save cannot destroy it: a copy when its text was read, else (or when the copy cannot be
    // written, e.g. on a full disk) the file itself is renamed. Returns the kept file's path, or
    // nothing (error logged) when it could not be kept.
    static std::optional<std::string> KeepDamagedFile(const platform::Files& files, const LoadResult& damaged);
};

}  // namespace lootvale::core::player
