#include "app/RunProbes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "economy/DataManager.h"
#include "platform/Files.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/World.h"

namespace lootvale::app {

namespace {

using Json = nlohmann::json;

std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// ---- commit trace -------------------------------------------------------------------------------

struct BagId {
    bool exists = false;
    uint64_t inode = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    int64_t size = 0;
    bool operator==(const BagId&) const = default;
};

// The file's identity and its text, both through one open descriptor: the bag's writer thread may
// replace the file at any moment, and an identity of one file with the text of the next would
// mislead the check.
BagId StatBag(const std::string& path, std::string* text = nullptr) {
    BagId id;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return id;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        id.exists = true;
        id.inode = st.st_ino;
        id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        id.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        id.size = st.st_size;
        if (text) {
            text->clear();
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                text->append(buffer, static_cast<size_t>(n));
            }
        }
    }
    ::close(fd);
    return id;
}

struct Trace {
    int fd = -1;
    platform::World* world = nullptr;
    platform::Settings* settings = nullptr;
    std::string bagPath;
    std::map<std::string, int, std::less<>> stored;  // what the last handed batch leaves stored
    BagId bag;

    ~Trace() {
        if (fd >= 0) ::close(fd);
    }

    // One write per line: either the whole line is in the file or (killed before the call) none of it.
    void Line(char tag, const Json& body) const {
        std::string line;
        line += tag;
        line += ' ';
        line += Dump(body);
        line += '\n';
        const char* p = line.data();
        size_t left = line.size();
        while (left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            p += n;
            left -= static_cast<size_t>(n);
        }
    }

    static Json BagJson(const BagId& id, const std::string& text) {
        Json out{{"id", nullptr}, {"text", nullptr}};
        if (!id.exists) return out;
        out["id"] = Json::array({id.inode, id.mtimeNs, id.ctimeNs, id.size});
        out["text"] = text;
        return out;
    }

    uint64_t Frame() const { return world->Clock().frameCount; }

    // The active scene, told apart from an earlier load of the same one by its first object's handle.
    platform::HandleId sceneRoot{};
    void CheckScene() {
        const auto& roots = world->ActiveScene().Roots();
        platform::HandleId now = roots.empty() ? platform::HandleId{} : roots.front()->Handle();
        if (now == sceneRoot) return;
        sceneRoot = now;
        Line('L', Json{{"frame", Frame()}, {"scene", world->ActiveScene().Name()}});
    }

    void CheckBag() {
        std::string text;
        BagId now = StatBag(bagPath, &text);
        if (now == bag) return;
        bag = now;
        Line('G', Json{{"frame", Frame()}, {"bag", BagJson(now, text)}});
    }

    void Handing(uint64_t batch) {
        Json set = Json::object(), del = Json::array();
        auto all = settings->All();
        std::map<std::string, int, std::less<>> now(all.begin(), all.end());
        for (const auto& [key, value] : now) {
            auto it = stored.find(key);
            if (it == stored.end() || it->second != value) set[key] = value;
        }
        for (const auto& [key, value] : stored)
            if (!now.count(key)) del.push_back(key);
        Line('H', Json{{"batch", batch},
                       {"frame", Frame()},
                       {"coins", settings->GetInt("_coins", 0)},
                       {"diamonds", settings->GetInt("_diamonds", 0)},
                       {"set", std::move(set)},
                       {"del", std::move(del)}});
        stored = std::move(now);
    }
};

}  // namespace

bool InstallCommitTrace(platform::World& world, const std::filesystem::path& file, std::string& error) {
    auto trace = std::make_shared<Trace>();
    trace->fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (trace->fd < 0) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    trace->world = &world;
    trace->settings = &world.GetSettings();
    trace->bagPath = world.GetFiles().PersistentDataPath() + "/JsonData.json";
    for (auto& [key, value] : trace->settings->All()) trace->stored.emplace(key, value);
    std::string bagText;
    trace->bag = StatBag(trace->bagPath, &bagText);

    Json settings = Json::object();
    for (const auto& [key, value] : trace->stored) settings[key] = value;
    trace->Line('O', Json{{"frame", trace->Frame()}, {"settings", std::move(settings)}, {"bag", Trace::BagJson(trace->bag, bagText)}});

    // The writer thread only writes lines; the handed values come from the frame thread.
    trace->settings->SetCommitReport([trace](platform::Settings::CommitStage stage, uint64_t batch) {
        using Stage = platform::Settings::CommitStage;
        switch (stage) {
            case Stage::Handing: trace->Handing(batch); break;
            case Stage::Starting: trace->Line('B', Json{{"batch", batch}}); break;
            case Stage::Stored: trace->Line('S', Json{{"batch", batch}}); break;
        }
    });
    // The bag's writer thread reports each text just before writing it and once the write is over,
    // so a file replaced after the last look is still one the trace names, and a file older than
    // the last finished write is caught.
    core::player::DataManager::SetSaveReport(
        [trace](std::string_view text) { trace->Line('P', Json{{"text", std::string(text)}}); });
    core::player::DataManager::SetSaveDoneReport([trace](std::string_view text, bool stored) {
        trace->Line('Q', Json{{"text", std::string(text)}, {"stored", stored}});
    });
    // The bag is replaced by its writer thread at any moment, so a look at the start and at the end
    // of each frame sees every replacement shortly after it happened.
    world.AddSystem(platform::FramePhase::Input, [trace](platform::World&) {
        trace->CheckBag();
        trace->CheckScene();
    });
    world.AddSystem(platform::FramePhase::EndOfFrame, [trace](platform::World&) { trace->CheckBag(); });
    return true;
}

// ---- figures ------------------------------------------------------------------------------------

namespace {

// "VmRSS:     1234 kB" and friends from /proc/self/status, in KiB (or the count for Threads).
std::map<std::string, long> ProcStatus() {
    std::map<std::string, long> out;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        if (key != "VmRSS" && key != "VmHWM" && key != "VmSize" && key != "Threads") continue;
        out[key] = std::strtol(line.c_str() + colon + 1, nullptr, 10);
    }
    return out;
}

int OpenDescriptors() {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n > 0 ? n - 1 : n;  // the iterator's own descriptor is listed too
}

}  // namespace

Json RunFigures(platform::World& world) {
    auto status = ProcStatus();
    size_t objects = 0, components = 0;
    std::function<void(const platform::SceneObject&)> count = [&](const platform::SceneObject& o) {
        ++objects;
        components += o.Components().size();
        for (auto& c : o.Children()) count(*c);
    };
    world.ForEachRoot([&](platform::SceneObject& root) { count(root); });
    return Json{{"gameSeconds", world.Clock().time},
                {"frame", world.Clock().frameCount},
                {"scene", world.ActiveScene().Name()},
                {"rssKiB", status["VmRSS"]},
                {"peakRssKiB", status["VmHWM"]},
                {"threads", status["Threads"]},
                {"fds", OpenDescriptors()},
                {"objects", objects},
                {"components", components},
                {"handles", platform::HandleTable::Live()}};
}

namespace {
struct ReportState {
    double every = 0;
    double next = 0;
};
}  // namespace

FiguresReport::FiguresReport(platform::World& world, double everySeconds, std::ostream& out)
    : _world(world), _out(out), _alive(std::make_shared<bool>(true)) {
    auto state = std::make_shared<ReportState>();
    state->every = everySeconds;
    state->next = world.Clock().time + everySeconds;
    std::weak_ptr<bool> alive = _alive;
    // Systems stay with the world; this one goes quiet once the report is gone.
    world.AddSystem(platform::FramePhase::EndOfFrame, [this, state, alive](platform::World& w) {
        if (alive.expired() || w.Clock().time < state->next) return;
        while (state->next <= w.Clock().time) state->next += state->every;
        PrintNow("periodic");
    });
}

FiguresReport::~FiguresReport() {
    PrintNow("final");
    _alive.reset();
}

void FiguresReport::PrintNow(const char* when) {
    Json figures = RunFigures(_world);
    figures["when"] = when;
    _out << "report " << Dump(figures) << "\n" << std::flush;
}

}  // namespace lootvale::app
