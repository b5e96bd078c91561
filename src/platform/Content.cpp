/*
 * Reads the content folder and turns its JSON into templates, data assets and trees of scene
 * objects. The constructor loads the scene list and layer names; templates and assets are read on
 * first request and then shared from caches keyed by resource path without the extension. Objects
 * are built by BuildEach, which calls the recursive BuildObject for each spec and afterwards runs
 * the work that fields deferred until the whole batch exists. A LoadContext travels along with the
 * file, object path and field being read, so that errors can say where they arose. Faulty content
 * is reported by exceptions.
 */
#include "platform/Content.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <span>
#include <sstream>

#include "platform/Files.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace {
// Keys outside this set are rejected by BuildObject, so a misspelt key is an error instead of
// being silently ignored.
const std::set<std::string, std::less<>> kObjectKeys = {"name",  "active",     "layer",    "position", "rotation",
                                                        "scale", "components", "children", "keep",     "template",
                                                        "overrides"};

std::string StripJsonExtension(std::string path) {
    // Lets "items/sword" and "items/sword.json" share one cache entry. The length test leaves a
    // bare ".json" as it is.
    if (path.size() > 5 && path.ends_with(".json")) path.resize(path.size() - 5);
    return path;
}

// Resource paths and scene names come from content files and command lines: they name files
// inside the content folder only.
void CheckInsideContent(std::string_view what, std::string_view path) {
    std::string problem;
    if (!Files::IsPlainRelativePath(path, problem))
        throw ContentError(std::string(what) + ": " + problem + "; it must name a file inside the content folder");
}
}  // namespace

// With an empty root no source is opened here; the other constructor then puts a
// FolderContentSource in its place.
Content::Content(std::filesystem::path root)
    : Content(root, root.empty() ? nullptr : OpenContentSource(root)) {}

Content::Content(std::filesystem::path root, std::shared_ptr<const ContentSource> source)
    : _root(std::move(root)), _source(std::move(source)) {
    // Stands until a layers.json is read, which replaces the whole list: index 0 is then the first
    // name in that file.
    _layers = {"Default"};
    if (!_source) _source = std::make_shared<FolderContentSource>(_root);
    // Content without a root is allowed: it has an empty build list and the one default layer.
    if (_root.empty()) return;
    if (!_source->IsFolder("")) throw ContentError(_root.string() + ": the content folder does not exist");
    auto build = _root / "build.json";
    if (_source->IsFile("build.json")) {
        Json j = ReadJson(build);
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
            throw ContentError(DisplayName(build) + ": expected {\"scenes\": [names...]}");
        // The order in the file matters, since BuildIndexOf returns a scene's position in this
        // list.
        for (auto& s : j["scenes"]) {
            if (!s.is_string()) throw ContentError(DisplayName(build) + ": scene names are strings");
            _buildList.push_back(s.get<std::string>());
        }
    }
    auto layers = _root / "layers.json";
    if (_source->IsFile("layers.json")) {
        Json j = ReadJson(layers);
        // A layer's index is used as a bit position in the 32-bit LayerMask, hence the limit.
        if (!j.is_object() || !j.contains("layers") || !j["layers"].is_array() || j["layers"].size() > 32)
            throw ContentError(DisplayName(layers) + ": expected {\"layers\": [up to 32 names]}");
        _layers.clear();
        for (auto& l : j["layers"]) {
            if (!l.is_string()) throw ContentError(DisplayName(layers) + ": layer names are strings");
            _layers.push_back(l.get<std::string>());
        }
    }
}

std::string Content::DisplayName(const std::filesystem::path& file) const {
    if (_root.empty()) return file.string();
    std::error_code ec;
    auto rel = std::filesystem::relative(file, _root, ec);
    // A file outside the root, or one that cannot be related to it, is shown by its full path.
    if (ec || rel.empty() || rel.native().starts_with("..")) return file.string();
    // Starts with the root folder's own name: for root /game/content, the file
    // /game/content/scenes/a.json is shown as content/scenes/a.json.
    return (_root.filename() / rel).generic_string();
}

std::string Content::SourcePath(const std::filesystem::path& file) const {
    std::filesystem::path root = _root.lexically_normal();
    if (!root.has_filename() && root.has_parent_path()) root = root.parent_path();  // "content/"
    std::filesystem::path rel = _root.empty() ? file : file.lexically_normal().lexically_relative(root);
    // Compared by path text alone, without looking at the disk. With root "content", the file
    // "content/../x.json" normalizes to "x.json", which relates to the root as "../x.json" and is
    // refused.
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..")
        throw ContentError(file.string() + ": not a file of the content folder " + _root.string());
    return rel.generic_string();
}

Json Content::ReadJson(const std::filesystem::path& file) const {
    std::string error;
    std::optional<std::string> text = _source->Read(SourcePath(file), error);
    if (!text) throw ContentError(DisplayName(file) + ": " + error);
    try {
        // The arguments after the text mean no callback, exceptions on, and comments in the file
        // skipped.
        return Json::parse(*text, nullptr, true, true);
    } catch (const Json::exception& e) {  // parse_error, and out_of_range for a number like 1e999
        throw ContentError(DisplayName(file) + ": " + e.what());
    }
}

int Content::BuildIndexOf(std::string_view scene) const {
    auto it = std::find(_buildList.begin(), _buildList.end(), scene);
    // Gives -1 for a scene that is not in the list, and the first position if a name is listed
    // twice.
    return it == _buildList.end() ? -1 : static_cast<int>(it - _buildList.begin());
}

std::filesystem::path Content::ScenePath(std::string_view scene) const {
    CheckInsideContent("scene name", scene);
    return _root / "scenes" / (std::string(scene) + ".json");
}

int Content::LayerIndex(std::string_view name) const {
    auto it = std::find(_layers.begin(), _layers.end(), name);
    return it == _layers.end() ? -1 : static_cast<int>(it - _layers.begin());
}

std::string Content::LayerName(int index) const {
    // An index without a name is shown as its number, so messages have something to print.
    return index >= 0 && index < static_cast<int>(_layers.size()) ? _layers[index] : std::to_string(index);
}

TemplateRef Content::LoadTemplate(std::string_view resourcePath) {
    CheckInsideContent("resource path", resourcePath);
    std::string key = StripJsonExtension(std::string(resourcePath));
    // Repeated requests share one immutable template and do not read the file again.
    if (auto it = _templates.find(key); it != _templates.end()) return it->second;
    auto file = _root / "Resources" / (key + ".json");
    Json j = ReadJson(file);
    if (!j.is_object() || !j.contains("template") || !j["template"].is_object())
        throw ContentError(DisplayName(file) + ": not a template (expected {\"template\": {...}})");
    auto t = std::make_shared<const Template>(key, DisplayName(file), j["template"]);
    // Reached only after a successful read, so a failed load leaves no entry and the next request
    // tries again.
    _templates[key] = t;
    return t;
}

std::shared_ptr<DataAsset> Content::LoadAsset(std::string_view resourcePath) {
    CheckInsideContent("resource path", resourcePath);
    std::string key = StripJsonExtension(std::string(resourcePath));
    if (auto it = _assets.find(key); it != _assets.end()) return it->second;
    auto file = _root / "Resources" / (key + ".json");
    Json j = ReadJson(file);
    LoadContext ctx;
    ctx.file = DisplayName(file);
    ctx.objectPath = key;
    ctx.content = this;
    // The lines below read "asset" as a string without testing it again, so they depend on Fail
    // not returning.
    if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string()) ctx.Fail("not a data asset (expected \"asset\": \"TypeName\")");
    const TypeInfo* info = TypeRegistry::Find(j["asset"].get<std::string>());
    if (!info || info->kind != TypeKind::Asset) ctx.Fail("unknown asset type \"" + j["asset"].get<std::string>() + "\"");
    if (!info->createAsset) ctx.Fail("asset type \"" + info->name + "\" is abstract");
    auto asset = info->createAsset();
    asset->_resourcePath = key;
    asset->_assetName = std::filesystem::path(key).filename().string();
    asset->_type = info;
    // Cached before its fields are read, so assets that name each other do not loop.
    _assets[key] = asset;
    try {
        // Field access needs the address of the concrete asset type, which fromAsset derives from
        // the base pointer.
        void* self = info->fromAsset(asset.get());
        for (auto& [name, value] : j.items()) {
            if (name == "asset") continue;
            ctx.field = info->name + "." + name;
            auto [f, p] = info->FindField(name, self);
            if (!f) ctx.Fail("unknown field");
            f->read(p, value, ctx);
        }
    } catch (...) {
        // A partly filled asset must not stay in the cache, where later requests would take it for
        // a finished one.
        _assets.erase(key);
        throw;
    }
    return asset;
}

std::vector<std::shared_ptr<DataAsset>> Content::LoadAllAssets(std::string_view folder) {
    std::vector<std::shared_ptr<DataAsset>> out;
    if (!folder.empty()) CheckInsideContent("resource folder", folder);
    if (_root.empty()) return out;
    std::vector<std::string> keys;
    const std::string resources = "Resources/";
    // An empty folder name lists everything under Resources. The prefix is cut off again below,
    // because LoadAsset expects keys relative to that folder.
    for (const std::string& path : _source->ListFiles(resources + std::string(folder))) {
        if (!path.ends_with(".json")) continue;
        keys.push_back(StripJsonExtension(path.substr(resources.size())));
    }
    // Makes the result independent of the order in which the source lists its files.
    std::sort(keys.begin(), keys.end());
    for (auto& k : keys) {
        // Templates live in the same folder, so each file is opened to see whether it declares an
        // asset. LoadAsset then answers from its cache or reads the file itself.
        Json j = ReadJson(_root / "Resources" / (k + ".json"));
        if (j.is_object() && j.contains("asset")) out.push_back(LoadAsset(k));
    }
    return out;
}

// Builds one batch of sibling objects. A template parameter lets it walk a JSON array as well as a
// span over a single spec. The objects go under `parent` if there is one, otherwise into `scene`.
template <class Specs>
std::vector<SceneObject*> Content::BuildEach(World& world, const Specs& objects, const std::string& file,
                                             SceneObject* parent, Scene* scene, bool asTemplateCopy) {
    // Collects work that has to wait for the whole batch, such as finding an object whose spec
    // comes later in the file.
    std::vector<std::function<void()>> deferred;
    LoadContext ctx;
    ctx.file = file;
    ctx.world = &world;
    ctx.content = this;
    ctx.deferred = &deferred;
    std::vector<SceneObject*> built;
    std::string basePath = parent ? parent->Path() : (scene ? scene->Name() : std::string());
    try {
        for (auto& spec : objects) {
            // Each object gets its own copy, so the owner, path and tree root set while building
            // one do not carry over to the next. The deferred list is a pointer and remains
            // shared.
            LoadContext objCtx = ctx;
            objCtx.treeRoot = nullptr;
            SceneObject* o = BuildObject(world, spec, objCtx, parent, scene, basePath, asTemplateCopy);
            built.push_back(o);
        }
        // Run only after the loop above, when every object of the batch is in place.
        for (auto& resolve : deferred) resolve();
    } catch (...) {
        // Takes the objects finished so far out of the world and destroys them before passing the
        // error on. A failing deferred step ends up here too.
        for (auto* o : built) {
            auto owned = world.Detach(*o);
            owned.reset();
        }
        throw;
    }
    return built;
}

std::vector<SceneObject*> Content::BuildObjects(World& world, const Json& objects, const std::string& file,
                                                SceneObject* parent, Scene* scene, bool asTemplateCopy) {
    return BuildEach(world, objects, file, parent, scene, asTemplateCopy);
}

SceneObject* Content::BuildCopy(World& world, const Json& spec, const std::string& file, SceneObject* parent,
                                Scene* scene) {
    // The span views the caller's spec in place, which avoids copying it into a JSON array for
    // each copy made.
    auto built = BuildEach(world, std::span<const Json>(&spec, 1), file, parent, scene, true);
    return built.empty() ? nullptr : built.front();
}

namespace {
// Specs nest through children and templates. A template that includes itself, or a runaway file,
// would otherwise recurse until the stack runs out; the game's own content nests about ten deep.
constexpr int kMaxObjectDepth = 64;
// Counts nested BuildObject calls across template expansion as well, which a depth kept per file
// would miss.
thread_local int tObjectDepth = 0;
// The destructor lowers the count also when an exception leaves BuildObject, so a failed load does
// not use up depth for later ones.
struct DepthGuard {
    DepthGuard() { ++tObjectDepth; }
    ~DepthGuard() { --tObjectDepth; }
};
}  // namespace

// Builds one object and, by recursion, everything below it. The object comes from a template or is
// created empty; then placement, layer, active state, components, children and overrides are
// applied in that order. The later steps rely on the earlier ones: components need their object
// attached, and overrides look up components and children that must already exist.
SceneObject* Content::BuildObject(World& world, const Json& spec, LoadContext& ctx, SceneObject* parent, Scene* scene,
                                  const std::string& parentPath, bool isTemplateRoot) {
    DepthGuard depth;
    // A spec that names a template uses two levels, one for itself and one for the template's
    // root. Level 64 still passes and 65 fails.
    if (tObjectDepth > kMaxObjectDepth) {
        ctx.objectPath = parentPath;
        ctx.Fail("objects nest more than " + std::to_string(kMaxObjectDepth) +
                 " deep (does a template include itself?)");
    }
    if (!spec.is_object()) ctx.Fail("an object spec is a JSON object");
    for (auto& [key, value] : spec.items())
        if (!kObjectKeys.contains(key)) {
            ctx.objectPath = parentPath;
            ctx.Fail("unknown key \"" + key + "\" in an object spec");
        }

    SceneObject* obj = nullptr;
    std::string name;
    const auto templateKey = spec.find("template");
    const bool fromTemplate = templateKey != spec.end();
    if (fromTemplate) {
        if (!templateKey->is_string()) ctx.Fail("\"template\" is a resource path");
        TemplateRef tmpl = LoadTemplate(templateKey->get_ref<const std::string&>());
        // Errors inside the template should name its file, and its "/" paths should start at its
        // own root, so both are replaced in a copy. The caller's context keeps its values for the
        // rest of this spec.
        LoadContext inner = ctx;
        inner.file = tmpl->File();
        inner.treeRoot = nullptr;
        obj = BuildObject(world, tmpl->Spec(), inner, parent, scene, parentPath, true);
        // The copy keeps the template's name unless this spec gives another.
        name = spec.value("name", obj->Name());
        obj->SetName(name);
    } else {
        const auto nameKey = spec.find("name");
        name = nameKey != spec.end() && nameKey->is_string() ? nameKey->get<std::string>() : "Object";
        auto owned = std::make_unique<SceneObject>(world, name);
        obj = owned.get();
        // Attached before anything is read into it. Only an object without a parent is given a
        // scene; `obj` was taken beforehand because the move empties `owned`.
        world.Attach(std::move(owned), parent, parent ? nullptr : scene);
    }
    // The first object of a template copy is the root its "/" paths start from.
    if (isTemplateRoot && !fromTemplate) ctx.treeRoot = obj;
    // Uses the final name, after a possible rename of a template copy, so messages and the paths
    // of children agree with it.
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    ctx.objectPath = path;
    ctx.field.clear();
    ctx.owner = obj;

    Transform& t = obj->GetTransform();
    // A missing key changes nothing here or in the blocks below, so a template copy keeps the
    // template's value for whatever its spec leaves out.
    if (auto it = spec.find("position"); it != spec.end()) {
        glm::vec3 p;
        ctx.field = "position";
        FieldCodec<glm::vec3>::Read(*it, p, ctx);
        t.SetLocalPosition(p);
    }
    if (auto it = spec.find("rotation"); it != spec.end()) {
        glm::quat q;
        ctx.field = "rotation";
        FieldCodec<glm::quat>::Read(*it, q, ctx);
        t.SetLocalRotation(q);
    }
    if (auto it = spec.find("scale"); it != spec.end()) {
        glm::vec3 s;
        ctx.field = "scale";
        // A single number scales all axes alike: 2 means (2, 2, 2).
        if (it->is_number()) {
            float k = it->get<float>();
            s = {k, k, k};
        } else {
            FieldCodec<glm::vec3>::Read(*it, s, ctx);
        }
        t.SetLocalScale(s);
    }
    if (auto it = spec.find("layer"); it != spec.end()) {
        ctx.field = "layer";
        auto& l = *it;
        // Names are looked up in the layer list, while a plain integer from 0 to 31 is accepted
        // even if that layer has no name.
        if (l.is_string()) {
            int index = LayerIndex(l.get<std::string>());
            if (index < 0) ctx.Fail("unknown layer \"" + l.get<std::string>() + "\"");
            obj->SetLayer(index);
        } else if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32) {
            obj->SetLayer(l.get<int>());
        } else {
            ctx.Fail("expected a layer name");
        }
    }
    if (auto it = spec.find("active"); it != spec.end()) {
        ctx.field = "active";
        bool a = true;
        FieldCodec<bool>::Read(*it, a, ctx);
        obj->_activeSelf = a;
    }
    ctx.field.clear();

    // For a template copy these components are added to those the template already made; changing
    // an existing one is the task of "overrides".
    if (auto it = spec.find("components"); it != spec.end()) {
        if (!it->is_array()) ctx.Fail("\"components\" is an array");
        for (auto& cs : *it) {
            ctx.field.clear();
            const auto typeKey = cs.is_object() ? cs.find("type") : cs.end();
            if (!cs.is_object() || typeKey == cs.end() || !typeKey->is_string())
                ctx.Fail("a component is an object with a \"type\"");
            const std::string& type = typeKey->get_ref<const std::string&>();
            const TypeInfo* info = TypeRegistry::Find(type);
            if (!info || info->kind != TypeKind::Component) ctx.Fail("unknown component type \"" + type + "\"");
            if (!info->createComponent) ctx.Fail("component type \"" + type + "\" is abstract");
            auto comp = info->createComponent();
            // Must be set before ReadComponent, which finds the fields through the component's
            // type.
            comp->_type = info;
            Component& c = obj->AddComponent(std::move(comp));
            ReadComponent(c, cs, ctx);
        }
    }
    if (auto it = spec.find("children"); it != spec.end()) {
        if (!it->is_array()) ctx.Fail("\"children\" is an array");
        for (auto& child : *it) {
            // The copy keeps a child's path, owner and field out of this object's context, while
            // the tree root is handed down so that "/" means the same throughout the tree.
            LoadContext childCtx = ctx;
            BuildObject(world, child, childCtx, obj, nullptr, path, false);
        }
    }
    // Comes last so that keys can reach children and components from the template as well as those
    // this spec added.
    if (auto it = spec.find("overrides"); it != spec.end()) {
        ctx.objectPath = path;
        ApplyOverrides(*obj, *it, ctx);
    }
    // Applies to root objects only; under a parent the key has no effect.
    if (spec.value("keep", false) && !parent) world.KeepAcrossLoads(*obj);
    return obj;
}

void Content::ReadComponent(Component& c, const Json& spec, LoadContext& ctx) {
    const TypeInfo& info = c.Type();
    // The registered fields belong to the concrete type, so the base pointer is first converted to
    // its address.
    void* self = info.fromComponent(&c);
    for (auto& [key, value] : spec.items()) {
        if (key == "type") continue;
        // Into the string's own storage: a copy sets a dozen fields, most of them without a fault.
        ctx.field.assign(info.name).append(1, '.').append(key);
        // `_enabled` is a member of the base and not looked up among the registered fields. It is
        // written directly, which skips the live transition that SetEnabled would make.
        if (key == "enabled") {
            bool e = true;
            FieldCodec<bool>::Read(value, e, ctx);
            c._enabled = e;
            continue;
        }
        auto [f, p] = info.FindField(key, self);
        if (!f) ctx.Fail("unknown field");
        f->read(p, value, ctx);
    }
    ctx.field.clear();
}

void Content::ApplyOverrides(SceneObject& root, const Json& overrides, LoadContext& ctx) {
    if (!overrides.is_object()) ctx.Fail("\"overrides\" is an object of \"[path:]Type.field\": value");
    for (auto& [key, value] : overrides.items()) {
        ctx.field = key;
        // Splits at the last dot, and below at the last colon, so object names in the path may
        // contain dots. "Body/Arm:SphereCollider._radius" gives path "Body/Arm", type
        // "SphereCollider" and field "_radius"; without a colon the root itself is meant.
        size_t dot = key.rfind('.');
        if (dot == std::string::npos) ctx.Fail("an override key is \"[path:]Type.field\"");
        std::string target = key.substr(0, dot), field = key.substr(dot + 1), path, type = target;
        if (auto colon = target.rfind(':'); colon != std::string::npos) {
            path = target.substr(0, colon);
            type = target.substr(colon + 1);
        }
        SceneObject* obj = &root;
        if (!path.empty()) {
            Transform* t = root.GetTransform().Find(path);
            if (!t) ctx.Fail("no object at \"" + path + "\"");
            obj = &t->Object();
        }
        Component* comp = nullptr;
        // The type name must match exactly, so naming a base type does not find a derived
        // component. Of several with the same type, the first is taken.
        for (auto& c : obj->Components())
            if (c->TypeName() == type) {
                comp = c.get();
                break;
            }
        if (!comp) ctx.Fail("no " + type + " component to override");
        // The field may sit on a descendant, so the owner is switched in a copy and the next key
        // starts from the root's context again.
        LoadContext fieldCtx = ctx;
        fieldCtx.owner = obj;
        TypeRegistry::SetField(*comp, field, value, fieldCtx);
    }
    ctx.field.clear();
}

// Walks a slash-separated path from `from`, or from the top if it begins with "/". The result is
// null when a step finds nothing, and `from` itself when the path is empty.
SceneObject* ResolveObjectPath(World& world, SceneObject* from, SceneObject* treeRoot, std::string_view path) {
    SceneObject* cur = from;
    if (path.starts_with("/")) {
        path.remove_prefix(1);
        // Within a template copy "/" means the root of that copy, so two copies do not find each
        // other's objects. Without a tree root the world is searched by the remaining path.
        if (treeRoot) {
            cur = treeRoot;
        } else {
            return path.empty() ? nullptr : world.FindObject(path);
        }
    }
    // From an object Lever, "../Door/Handle" goes to its parent, then to the child Door, then to
    // Handle. A missing child or a ".." above the root makes `cur` null and ends the loop.
    while (cur && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty segments come from doubled or trailing slashes and are skipped like ".".
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            cur = cur->Parent();
            continue;
        }
        SceneObject* next = nullptr;
        // Among siblings with the same name the first one wins.
        for (auto& c : cur->Children())
            if (c->Name() == seg) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return cur;
}

void FieldCodec<TemplateRef>::Read(const Json& v, TemplateRef& out, LoadContext& ctx) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_string()) ctx.Fail("expected a template resource path");
    if (!ctx.content) ctx.Fail("no content to load templates from");
    try {
        out = ctx.content->LoadTemplate(v.get<std::string>());
    } catch (const ContentError& e) {
        // Passed through the context so that the error is reported for the field that names the
        // template, with the loader's message as its text.
        ctx.Fail(e.what());
    }
}

void FieldCodec<LayerMask>::Read(const Json& v, LayerMask& out, LoadContext& ctx) {
    if (v.is_number_unsigned() || v.is_number_integer()) {
        // Read as a signed 64-bit number and cut to 32 bits, so -1 sets every layer.
        out.bits = static_cast<uint32_t>(v.get<int64_t>());
        return;
    }
    if (!v.is_array()) ctx.Fail("expected a list of layer names");
    // A list replaces the field's default instead of adding to it, and an empty list selects no
    // layer.
    out.bits = 0;
    for (auto& l : v) {
        if (!l.is_string()) ctx.Fail("layer names are strings");
        // Without content there is no layer list, and only "Default" is known, as index 0.
        int index = ctx.content ? ctx.content->LayerIndex(l.get<std::string>()) : (l.get<std::string>() == "Default" ? 0 : -1);
        if (index < 0) ctx.Fail("unknown layer \"" + l.get<std::string>() + "\"");
        // Layers with index 0 and 3 give 1 | 8 = 9; naming a layer twice changes nothing.
        out.bits |= 1u << index;
    }
}

}  // namespace lootvale::platform
