#pragma once
// Content files under content/: JSON with comments. Scenes (content/scenes/<Name>.json), the
// build list (content/build.json), layers (content/layers.json), and resources under
// content/Resources/<path>.json: object templates ({"template": {...}}) and data assets
// ({"asset": "TypeName", ...fields}).
//
// An object spec: {"name", "active", "layer", "position", "rotation" (Euler degrees), "scale",
// "keep", "components": [{"type": "T", "enabled": true, "<field>": value}], "children": [...]}
// or {"template": "Path/To/Template", "name", "position", ..., "overrides": {"Child/Path:Type.field": v}}.
// References to objects are paths: "Model/Hit" from the owning object, "/Root/Child" from the
// top of the tree (the scene, or the template copy), ".." for the parent; "path:Type" picks a
// component of that type.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ContentSource.h"
#include "platform/Reflection.h"
#include "platform/SceneObject.h"

namespace lootvale::platform {

// An object template: a tree spec that can be copied into a scene any number of times.
class Template {
public:
    Template(std::string resourcePath, std::string file, Json spec)
        : _resourcePath(std::move(resourcePath)), _file(std::move(file)), _spec(std::move(spec)) {}
    const std::string& ResourcePath() const { return _resourcePath; }
    const std::string& File() const { return _file; }
    const Json& Spec() const { return _spec; }

private:
    std::string _resourcePath;
    std::string _file;
    Json _spec;
};

using TemplateRef = std::shared_ptr<const Template>;

// A layer mask: bit i set for layer i. Content writes it as a list of layer names.
struct LayerMask {
    uint32_t bits = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
    bool operator==(const LayerMask&) const = default;
};

class Content {
public:
    // Reads the folder through the platform's source (OpenContentSource).
    explicit Content(std::filesystem::path root);
    // Reads through `source`; `root` names the content in messages and paths.
    Content(std::filesystem::path root, std::shared_ptr<const ContentSource> source);

    // Every content file is read through this.
    const ContentSource& Source() const { return *_source; }

    const std::filesystem::path& Root() const { return _root; }
    // A file name for messages: relative to the content folder's parent ("content/scenes/Village.json").
    std::string DisplayName(const std::filesystem::path& file) const;
    // Parses a JSON file (comments allowed); throws ContentError naming the file.
    Json ReadJson(const std::filesystem::path& file) const;

    // Build list: scene names by build index (0 is the village).
    const std::vector<std::string>& BuildList() const { return _buildList; }
    int BuildIndexOf(std::string_view scene) const;  // -1 when not in the list
    std::filesystem::path ScenePath(std::string_view scene) const;

    const std::vector<std::string>& Layers() const { return _layers; }
    int LayerIndex(std::string_view name) const;     // -1 when unknown
    std::string LayerName(int index) const;

    // Resources are cached: the same path gives the same shared object.
    TemplateRef LoadTemplate(std::string_view resourcePath);
    std::shared_ptr<DataAsset> LoadAsset(std::string_view resourcePath);
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view resourcePath) {
        return std::dynamic_pointer_cast<T>(LoadAsset(resourcePath));
    }
    // Every asset of type T (or derived) under a resource folder ("Items/Base/"), in path order.
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& a : LoadAllAssets(folder))
            if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(t);
        return out;
    }
    std::vector<std::shared_ptr<DataAsset>> LoadAllAssets(std::string_view folder);

    // Builds the objects of a spec list into `world` (under `parent`, or as roots of `scene`),
    // sets every field and resolves references. Lifecycle steps are the caller's.
    std::vector<SceneObject*> BuildObjects(World& world, const Json& objects, const std::string& file,
                                           SceneObject* parent, Scene* scene, bool asTemplateCopy);
    // The same for one template copy, read from the template's own spec (not a copy of it).
    SceneObject* BuildCopy(World& world, const Json& spec, const std::string& file, SceneObject* parent, Scene* scene);

private:
    template <class Specs>
    std::vector<SceneObject*> BuildEach(World& world, const Specs& specs, const std::string& file, SceneObject* parent,
                                        Scene* scene, bool asTemplateCopy);
    SceneObject* BuildObject(World& world, const Json& spec, LoadContext& ctx, SceneObject* parent, Scene* scene,
                             const std::string& parentPath, bool isTemplateRoot);
    void ApplyOverrides(SceneObject& root, const Json& overrides, LoadContext& ctx);
    void ReadComponent(Component& c, const Json& spec, LoadContext& ctx);

    // The root-relative path of a file under the root ("scenes/Village.json"); throws when outside.
    std::string SourcePath(const std::filesystem::path& file) const;

    std::filesystem::path _root;
    std::shared_ptr<const ContentSource> _source;
    std::vector<std::string> _buildList;
    std::vector<std::string> _layers;
    std::map<std::string, TemplateRef, std::less<>> _templates;
    std::map<std::string, std::shared_ptr<DataAsset>, std::less<>> _assets;
};

// Resolves a reference path from `from` (see the header comment); null when nothing is there.
SceneObject* ResolveObjectPath(World& world, SceneObject* from, SceneObject* treeRoot, std::string_view path);

// ---- codecs that need content ----

template <>
struct FieldCodec<TemplateRef> {
    static void Read(const Json& v, TemplateRef& out, LoadContext& ctx);
    static Json Write(const TemplateRef& v) { return v ? Json(v->ResourcePath()) : Json(nullptr); }
};

template <>
struct FieldCodec<LayerMask> {
    static void Read(const Json& v, LayerMask& out, LoadContext& ctx);
    static Json Write(const LayerMask& v) { return v.bits; }
};

template <class A>
struct FieldCodec<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<DataAsset, A>>> {
    static void Read(const Json& v, std::shared_ptr<A>& out, LoadContext& ctx) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        if (!v.is_string()) ctx.Fail("expected a resource path");
        if (!ctx.content) ctx.Fail("no content to load \"" + v.get<std::string>() + "\" from");
        std::shared_ptr<DataAsset> asset;
        try {
            asset = ctx.content->LoadAsset(v.get<std::string>());
        } catch (const ContentError& e) {
            ctx.Fail(e.what());
        }
        out = std::dynamic_pointer_cast<A>(asset);
        if (!out) ctx.Fail("\"" + v.get<std::string>() + "\" is not an asset of the right type");
    }
    static Json Write(const std::shared_ptr<A>& v) { return v ? Json(v->ResourcePath()) : Json(nullptr); }
};

namespace detail {
// Finds what a reference field of type T points at on an object.
template <class T>
Ref<T> PickTarget(SceneObject& target, std::string_view typeName) {
    if constexpr (std::is_same_v<T, SceneObject>) {
        return Ref<T>(&target);
    } else if constexpr (std::is_same_v<T, Transform>) {
        return Ref<T>(&target.GetTransform());
    } else {
        for (auto& c : target.Components()) {
            if (!typeName.empty() && c->TypeName() != typeName) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return Ref<T>::FromRaw(t, c->Handle());
        }
        return {};
    }
}
}  // namespace detail

template <class T>
struct FieldCodec<Ref<T>> {
    static void Read(const Json& v, Ref<T>& out, LoadContext& ctx) {
        if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
            out.Reset();
            return;
        }
        if (!v.is_string()) ctx.Fail("expected a reference path");
        std::string text = v.get<std::string>();
        std::string path = text, typeName;
        if (auto colon = text.rfind(':'); colon != std::string::npos) {
            path = text.substr(0, colon);
            typeName = text.substr(colon + 1);
        }
        auto resolve = [&out, path, typeName, text, c = ctx]() mutable {
            SceneObject* target = ResolveObjectPath(*c.world, c.owner, c.treeRoot, path);
            if (!target) c.Fail("no object at \"" + path + "\"");
            out = detail::PickTarget<T>(*target, typeName);
            if (!out) c.Fail("no matching component at \"" + text + "\"");
        };
        if (ctx.deferred)
            ctx.deferred->push_back(resolve);
        else
            resolve();
    }
    static Json Write(const Ref<T>& v) {
        T* p = v.Get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>) {
            return p->Path();
        } else if constexpr (std::is_same_v<T, Transform>) {
            return p->Object().Path();
        } else {
            auto* c = dynamic_cast<const Component*>(p);
            if (!c) return "<ref>";
            return c->Object().Path() + ":" + c->TypeName();
        }
    }
};

}  // namespace lootvale::platform
