/*
 * Turns the bag into JSON text and back, and keeps a bag file that could not be fully used from
 * being lost. A save builds its text on the calling thread and hands it to the files' writer, so
 * existence checks and loads ask the writer for a pending text before looking at the disk. Loading
 * narrows in steps, from size to nesting depth to JSON syntax to the "Inventory" array to single
 * entries, and reports damage through the result instead of throwing. A damaged result goes to
 * KeepDamagedFile before the next save, which would otherwise replace the file. The two save hooks
 * are the only state held here.
 */
#include "economy/DataManager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/FileWriter.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace lootvale::core::player {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

platform::Files& CurrentFiles() { return platform::World::Current().GetFiles(); }

// How deeply arrays and objects nest in `text` (brackets inside strings do not count); stops
// counting once past `limit`. Checked before parsing, so a hostile file never reaches the parser's
// (or the log's) recursion.
int NestingDepth(std::string_view text, int limit) {
    // Quotes and escapes are tracked so that a bracket inside a string, even after an escaped
    // quote as in "a\"[", adds no depth. A stray closing bracket can take depth below zero, which
    // does no harm: the parser rejects the text at that same character.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // With a limit of 32 the 33rd open level returns 33 at once, so the caller has to test
            // for more than the limit, not for equality.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// A short description of a value for a log line: scalars as written (long texts cut), containers by kind.
std::string Describe(const Json& value) {
    // Containers give only their size, so a huge nested value is never written out. For the rest,
    // the replace handler keeps dump from throwing on invalid UTF-8, and a text of 41 bytes or
    // more becomes 37 bytes plus "...", 40 in all.
    if (value.is_array()) return "an array of " + std::to_string(value.size());
    if (value.is_object()) return "an object of " + std::to_string(value.size()) + " members";
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// A member that must hold a 32-bit signed integer: its value, or the reason it cannot be used.
std::optional<int32_t> ReadInt32(const Json& entry, const char* name, std::string& problem) {
    auto it = entry.find(name);
    if (it == entry.end()) {
        problem = std::string("\"") + name + "\" is missing";
        return std::nullopt;
    }
    // The parser stores 501 as unsigned and -1 as signed, and is_number_integer is true for both.
    // Unsigned has to be tested first: 18446744073709551615 read as int64_t would turn into -1 and
    // pass the range check. Out-of-range values, and floats such as 1.0, fall through to the
    // problem text.
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        if (v <= static_cast<uint64_t>(INT32_MAX)) return static_cast<int32_t>(v);
    } else if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
    }
    problem = std::string("\"") + name + "\" is not a 32-bit integer: " + Describe(*it);
    return std::nullopt;
}

// Local time to the second, such as 20240131-235959. Two calls within one second give the same
// text, so it does not make a file name unique by itself.
std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

}  // namespace

std::string DataManager::FilePath() { return FilePath(CurrentFiles()); }
std::string DataManager::FilePath(const platform::Files& files) { return files.PersistentDataPath() + _filename; }

bool DataManager::IsExistsData() { return IsExistsData(CurrentFiles()); }
bool DataManager::IsExistsData(const platform::Files& files) {
    // A bag handed to the writer counts as existing before its file does.
    const std::string path = FilePath(files);
    return files.Writer().Pending(path) || files.Exists(path);
}

void DataManager::Init() { Init(CurrentFiles()); }
// Does not look for an existing bag: calling it replaces whatever is stored.
void DataManager::Init(const platform::Files& files) {
    platform::Log::Info("Init");
    DataObject first;
    first.Inventory.push_back(kFirstBagItem);
    SaveData(files, first);
    platform::Log::Info(std::to_string(first.Inventory.size()));
}

void DataManager::SaveData(const DataObject& data) { SaveData(CurrentFiles(), data); }
namespace {
// A static inside a function is built on first use, so a hook can be set during the start-up of
// other code without depending on initialisation order.
DataManager::SaveReport& SaveReportHook() {
    static DataManager::SaveReport report;
    return report;
}
DataManager::SaveDoneReport& SaveDoneReportHook() {
    static DataManager::SaveDoneReport report;
    return report;
}
}  // namespace

void DataManager::SetSaveReport(SaveReport report) { SaveReportHook() = std::move(report); }
void DataManager::SetSaveDoneReport(SaveDoneReport report) { SaveDoneReportHook() = std::move(report); }

void DataManager::SaveData(const platform::Files& files, const DataObject& data, SaveDone done) {
    // The hooks are copied here, on the frame thread, so changing them never races the writer.
    platform::FileWriter::Starting starting;
    if (SaveReportHook()) starting = SaveReportHook();
    platform::FileWriter::Done finished;
    if (done || SaveDoneReportHook())
        finished = [done = std::move(done), report = SaveDoneReportHook()](std::string_view text, bool stored,
                                                                           bool failedBefore) {
            // The hook hears of the save before the caller's own done does. Both run on the writer
            // thread, so whatever they capture must still be valid there after SaveData has
            // returned.
            if (report) report(text, stored);
            if (done) done(stored, failedBefore);
        };
    // The text is complete before the hand-over, so the caller may change data as soon as this
    // returns.
    files.Writer().Write(FilePath(files), ToJson(data), std::move(starting), std::move(finished));
}

bool DataManager::Flush(const platform::Files& files) { return files.Writer().Flush(); }

bool DataManager::DeleteData(const platform::Files& files, std::string& error) {
    const std::string path = FilePath(files);
    files.Writer().Discard(path);
    std::error_code ec;
    fs::remove(path, ec);
    // Removing a file that does not exist sets no error code, so deleting an absent bag succeeds.
    if (ec) error = ec.message();
    return !ec;
}

std::string DataManager::ToJson(const DataObject& data) {
    // The JSON library's compact text for this shape, written straight out: a pickup saves the bag
    // on the frame thread, and building the document first cost tens of thousands of instructions.
    std::string out;
    // The outer text takes exactly 16 bytes. Each triple has 17 bytes of punctuation and up to 33
    // of digits and signs, so 48 is an estimate that nearly always avoids growing; the string
    // still grows when it must.
    out.reserve(16 + data.Inventory.size() * 48);
    out += "{\"Inventory\":[";
    // The longest value, -2147483648, has 11 characters, so to_chars always fits and its error
    // code needs no check.
    char number[16];
    auto field = [&](const char* name, int32_t value) {
        out += name;
        out.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    };
    // The first bag gives {"Inventory":[{"x":501,"y":-1,"z":1}]}, and an empty one
    // {"Inventory":[]}.
    for (size_t i = 0; i < data.Inventory.size(); ++i) {
        const Vector3Int& t = data.Inventory[i];
        if (i) out += ',';
        field("{\"x\":", t.x);
        field(",\"y\":", t.y);
        field(",\"z\":", t.z);
        out += '}';
    }
    out += "]}";
    return out;
}

DataManager::LoadResult DataManager::LoadData() { return LoadData(CurrentFiles()); }
DataManager::LoadResult DataManager::LoadData(const platform::Files& files) {
    const std::string path = FilePath(files);
    // A save the writer has not finished is newer than the file.
    if (std::optional<std::string> pending = files.Writer().Pending(path)) {
        LoadResult parsed = Parse(*pending, path);
        parsed.text = std::move(pending);
        return parsed;
    }
    LoadResult result;
    // Nothing is there to preserve, so damaged stays false, unlike in the failures below.
    if (!files.Exists(path)) {
        std::error_code ec;
        const bool somethingElse = fs::exists(path, ec);
        platform::Log::Error("Bag file " + path + (somethingElse ? " is not a file" : " is missing") +
                             "; the bag stays empty");
        return result;
    }
    std::error_code sizeError;
    const uintmax_t size = fs::file_size(path, sizeError);
    // A size that cannot be read is not final: the read below is still tried and supplies the
    // reason for the log. Exactly kMaxFileBytes is still accepted.
    if (!sizeError && size > kMaxFileBytes) {
        platform::Log::Error("Bag file " + path + " is " + std::to_string(size) + " bytes, more than the " +
                             std::to_string(kMaxFileBytes) + " a bag file may have; it is not read and the bag stays empty");
        result.damaged = true;
        return result;
    }
    std::string error;
    result.text = files.ReadAllText(path, error, kMaxFileBytes);
    if (!result.text) {
        platform::Log::Error("Bag file " + path + " cannot be read (" + error + "); the bag stays empty");
        result.damaged = true;
        return result;
    }
    // Parse only views the text, so it is moved into the result afterwards. It is kept even when
    // parsing failed, because KeepDamagedFile writes its copy from it.
    LoadResult parsed = Parse(*result.text, path);
    parsed.text = std::move(result.text);
    return parsed;
}

DataManager::LoadResult DataManager::Parse(std::string_view text, const std::string& source) {
    LoadResult result;
    if (NestingDepth(text, kMaxDepth) > kMaxDepth) {
        platform::Log::Error("Bag file " + source + " nests arrays or objects deeper than " + std::to_string(kMaxDepth) +
                             " levels; it is not read and the bag stays empty");
        result.damaged = true;
        return result;
    }
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception& e) {
        platform::Log::Error("Bag file " + source + " is not valid JSON (" + e.what() + "); the bag stays empty");
        result.damaged = true;
        return result;
    }
    // Points into root, which must stay alive and unchanged until the loop below is done.
    const Json* items = nullptr;
    if (root.is_object()) {
        auto it = root.find("Inventory");
        if (it != root.end() && it->is_array()) items = &*it;
    }
    if (!items) {
        platform::Log::Error("Bag file " + source + " has no \"Inventory\" array; the bag stays empty");
        result.damaged = true;
        return result;
    }

    // From here on the result always carries data. If every entry is bad, that is an empty bag
    // with damaged set, not a missing one.
    DataObject data;
    data.Inventory.reserve(items->size());
    size_t skipped = 0;
    for (size_t i = 0; i < items->size(); ++i) {
        const Json& entry = (*items)[i];
        std::string problem;
        std::optional<int32_t> x, z;
        if (!entry.is_object()) {
            problem = "not an object: " + Describe(entry);
        } else {
            x = ReadInt32(entry, "x", problem);
            // z is read only after a good x, so problem names the first member that failed.
            if (x) z = ReadInt32(entry, "z", problem);
        }
        if (!x || !z) {
            // A file of thousands of bad entries must not flood the log: the first few are named.
            if (++skipped <= kMaxSkipWarnings)
                platform::Log::Warning("Bag file " + source + ": Inventory[" + std::to_string(i) + "] skipped: " + problem);
            result.damaged = true;
            continue;
        }
        // y is never read back, so whatever it holds costs nothing.
        data.Inventory.push_back(Vector3Int{*x, 0, *z});
    }
    // With 13 bad entries, ten are named and this line reports "3 more entries skipped (13 in
    // all)".
    if (skipped > kMaxSkipWarnings)
        platform::Log::Warning("Bag file " + source + ": " + std::to_string(skipped - kMaxSkipWarnings) +
                               " more entries skipped (" + std::to_string(skipped) + " in all)");
    result.data = std::move(data);
    return result;
}

std::optional<std::string> DataManager::KeepDamagedFile(const platform::Files& files, const LoadResult& damaged) {
    const std::string path = FilePath(files);
    const std::string base = path + ".corrupt-" + Timestamp();
    std::error_code ec;
    std::string target = base;
    // Tries the plain name, then "-1", "-2" and so on. The name must be free because a POSIX
    // rename silently replaces an existing target, which would destroy a file kept earlier.
    for (int n = 1; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);

    bool kept = false;
    std::string why;
    if (damaged.text) {
        // A copy: the bag file stays in place until the next save replaces it atomically.
        kept = files.WriteAllText(target, *damaged.text);
        if (!kept) why = "the copy could not be written";
    }
    if (!kept) {
        // Unread (too large, unreadable) or no room for a copy: the file itself moves, which needs no space.
        fs::rename(path, target, ec);
        kept = !ec;
        // After a failed copy the reason holds both causes; when no text was read, just the rename
        // error.
        if (!kept) why += (why.empty() ? "" : ", and renaming failed: ") + ec.message();
    }
    if (!kept) {
        platform::Log::Error("Bag file " + path + " could not be kept as " + target + " (" + why + ")");
        return std::nullopt;
    }
    platform::Log::Warning("Bag file " + path + " kept as " + target);
    return target;
}

}  // namespace lootvale::core::player
