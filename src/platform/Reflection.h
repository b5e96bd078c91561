#pragma once
// One registry of component types, data-asset types and plain records with their editor fields
// and named methods. Content loading, tests and the automation interface all go through it.
//
//   void Vitality::Register() {
//       TypeRegistry::Component<Vitality>("Vitality")
//           .Field("_maximumHealth", &Vitality::_maximumHealth)
//           .Method("Disable", &Vitality::Disable);
//   }

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {

using Json = nlohmann::json;
class SceneObject;
class Content;
class DataAsset;

// A content problem: names the file, the object path and the field.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a value being read comes from, for error messages and reference resolution.
struct LoadContext {
    std::string file;
    std::string objectPath;
    std::string field;
    SceneObject* owner = nullptr;      // object the field's component sits on
    SceneObject* treeRoot = nullptr;   // root of the template copy, or nullptr in a scene
    World* world = nullptr;
    Content* content = nullptr;
    std::vector<std::function<void()>>* deferred = nullptr;  // reference resolution after the tree is built

    [[noreturn]] void Fail(const std::string& what) const;
    std::string Where() const;
};

// Reading and writing one field type. Specialise for new field types.
template <class T, class Enable = void>
struct FieldCodec;

enum class TypeKind { Component, Asset, Record };

struct FieldInfo {
    std::string name;
    std::function<void(void* self, const Json& value, LoadContext& ctx)> read;
    std::function<Json(const void* self)> write;
};

struct TypeInfo {
    std::string name;
    uint32_t index = 0;  // dense, in the order the types were met
    TypeKind kind = TypeKind::Component;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    std::function<void*(void*)> toBase;                 // this type's pointer to the base's
    std::function<void*(Component*)> fromComponent;     // component pointer to this type's
    std::function<void*(DataAsset*)> fromAsset;
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::shared_ptr<DataAsset>()> createAsset;
    std::vector<FieldInfo> fields;
    std::map<std::string, std::function<void(platform::Component&)>, std::less<>> methods;

    // Field `name` of this type or a base, with the adjusted self pointer for it.
    std::pair<const FieldInfo*, void*> FindField(std::string_view name, void* self) const;
    std::pair<const FieldInfo*, const void*> FindField(std::string_view name, const void* self) const;
    const std::function<void(platform::Component&)>* FindMethod(std::string_view name) const;
    bool IsA(const TypeInfo& other) const;
    std::vector<std::string> FieldNames() const;  // bases first
};

class TypeRegistry {
public:
    template <class T>
    class Builder {
    public:
        explicit Builder(TypeInfo& info) : _info(info) {}
        template <class M>
        Builder& Field(std::string name, M T::*member) {
            _info.fields.push_back(FieldInfo{
                std::move(name),
                [member](void* self, const Json& v, LoadContext& ctx) {
                    FieldCodec<M>::Read(v, static_cast<T*>(self)->*member, ctx);
                },
                [member](const void* self) { return FieldCodec<M>::Write(static_cast<const T*>(self)->*member); }});
            return *this;
        }
        Builder& Method(std::string name, void (T::*method)()) {
            _info.methods[std::move(name)] = [method](platform::Component& c) {
                (static_cast<T&>(c).*method)();
            };
            return *this;
        }
        TypeInfo& Info() { return _info; }

    private:
        TypeInfo& _info;
    };

    // Registers a component type; Base is its registered base component type (or Component).
    template <class T, class Base = platform::Component>
    static Builder<T> Component(std::string name) {
        TypeInfo& info = Add(std::move(name), typeid(T), TypeKind::Component);
        info.fromComponent = [](platform::Component* c) -> void* { return static_cast<T*>(c); };
        if constexpr (!std::is_abstract_v<T>) info.createComponent = [] { return std::make_unique<T>(); };
        LinkBase<T, Base>(info);
        return Builder<T>(info);
    }
    template <class T, class Base = DataAsset>
    static Builder<T> Asset(std::string name) {
        TypeInfo& info = Add(std::move(name), typeid(T), TypeKind::Asset);
        info.fromAsset = [](DataAsset* a) -> void* { return static_cast<T*>(a); };
        if constexpr (!std::is_abstract_v<T>) info.createAsset = [] { return std::make_shared<T>(); };
        LinkBase<T, Base>(info);
        return Builder<T>(info);
    }
    template <class T>
    static Builder<T> Record(std::string name) {
        return Builder<T>(Add(std::move(name), typeid(T), TypeKind::Record));
    }
    template <class E>
    static void Enum(std::string name, std::vector<std::pair<std::string, int>> values) {
        EnumTable()[typeid(E)] = {std::move(name), std::move(values)};
    }

    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    template <class T>
    static const TypeInfo* Of() { return Find(typeid(T)); }
    static std::vector<const TypeInfo*> All();

    struct EnumInfo {
        std::string name;
        std::vector<std::pair<std::string, int>> values;
    };
    static const EnumInfo* FindEnum(std::type_index type);

    // Fields of any component/asset by name, as JSON; errors name the type and the field.
    static Json GetField(const platform::Component& c, std::string_view field);
    static void SetField(platform::Component& c, std::string_view field, const Json& value, LoadContext& ctx);
    static Json GetField(const DataAsset& a, std::string_view field);

    // Type info for components that never registered (test spies): a nameless entry.
    static const TypeInfo& OfComponent(std::type_index type, const char* fallbackName);

private:
    static TypeInfo& Add(std::string name, std::type_index type, TypeKind kind);
    static std::map<std::type_index, EnumInfo>& EnumTable();
    template <class T, class Base>
    static void LinkBase(TypeInfo& info) {
        if constexpr (!std::is_same_v<Base, platform::Component> && !std::is_same_v<Base, DataAsset>) {
            info.base = Find(typeid(Base));
            if (!info.base) throw std::logic_error("register base type before " + info.name);
            info.toBase = [](void* self) -> void* { return static_cast<Base*>(static_cast<T*>(self)); };
        }
    }
};

// Base of data assets: shared, read-only content loaded from content/Resources.
class DataAsset {
public:
    virtual ~DataAsset() = default;
    const std::string& ResourcePath() const { return _resourcePath; }
    const std::string& AssetName() const { return _assetName; }
    const TypeInfo* Type() const { return _type; }

private:
    friend class Content;
    std::string _resourcePath;
    std::string _assetName;
    const TypeInfo* _type = nullptr;
};

// ---- codecs for the common field types ----

template <>
struct FieldCodec<int> {
    static void Read(const Json& v, int& out, LoadContext& ctx);
    static Json Write(int v) { return v; }
};
template <>
struct FieldCodec<float> {
    static void Read(const Json& v, float& out, LoadContext& ctx);
    static Json Write(float v) { return v; }
};
template <>
struct FieldCodec<double> {
    static void Read(const Json& v, double& out, LoadContext& ctx);
    static Json Write(double v) { return v; }
};
template <>
struct FieldCodec<bool> {
    static void Read(const Json& v, bool& out, LoadContext& ctx);
    static Json Write(bool v) { return v; }
};
template <>
struct FieldCodec<std::string> {
    static void Read(const Json& v, std::string& out, LoadContext& ctx);
    static Json Write(const std::string& v) { return v; }
};
template <>
struct FieldCodec<glm::vec2> {
    static void Read(const Json& v, glm::vec2& out, LoadContext& ctx);
    static Json Write(glm::vec2 v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<glm::vec3> {
    static void Read(const Json& v, glm::vec3& out, LoadContext& ctx);
    static Json Write(glm::vec3 v) { return Json::array({v.x, v.y, v.z}); }
};
// Colours and other 4-vectors: [r, g, b, a] (a optional) or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<glm::vec4> {
    static void Read(const Json& v, glm::vec4& out, LoadContext& ctx);
    static Json Write(glm::vec4 v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations as Euler angles in degrees.
template <>
struct FieldCodec<glm::quat> {
    static void Read(const Json& v, glm::quat& out, LoadContext& ctx);
    static Json Write(glm::quat q);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const Json& v, E& out, LoadContext& ctx) {
        const auto* info = TypeRegistry::FindEnum(typeid(E));
        if (v.is_number_integer()) {
            out = static_cast<E>(v.get<int>());
            return;
        }
        if (v.is_string() && info) {
            for (auto& [n, value] : info->values) {
                if (n == v.get<std::string>()) {
                    out = static_cast<E>(value);
                    return;
                }
            }
            ctx.Fail("unknown " + info->name + " value \"" + v.get<std::string>() + "\"");
        }
        ctx.Fail("expected an enumeration name or integer");
    }
    static Json Write(E v) {
        if (const auto* info = TypeRegistry::FindEnum(typeid(E)))
            for (auto& [n, value] : info->values)
                if (value == static_cast<int>(v)) return n;
        return static_cast<int>(v);
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(const Json& v, std::vector<T>& out, LoadContext& ctx) {
        if (!v.is_array()) ctx.Fail("expected an array");
        out.clear();
        out.resize(v.size());
        std::string field = ctx.field;
        for (size_t i = 0; i < v.size(); ++i) {
            ctx.field = field + "[" + std::to_string(i) + "]";
            FieldCodec<T>::Read(v[i], out[i], ctx);
        }
        ctx.field = field;
    }
    static Json Write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldCodec<T>::Write(e));
        return a;
    }
};

// Plain records registered with TypeRegistry::Record<T>: a JSON object of their fields.
template <class T>
struct RecordCodec {
    static void Read(const Json& v, T& out, LoadContext& ctx) {
        const TypeInfo* info = TypeRegistry::Of<T>();
        if (!info) ctx.Fail("record type is not registered");
        if (!v.is_object()) ctx.Fail("expected an object of " + info->name);
        std::string field = ctx.field;
        for (auto& [key, value] : v.items()) {
            auto [f, self] = info->FindField(key, static_cast<void*>(&out));
            ctx.field = field + "." + key;
            if (!f) ctx.Fail("unknown field of " + info->name);
            f->read(self, value, ctx);
        }
        ctx.field = field;
    }
    static Json Write(const T& v) {
        Json o = Json::object();
        const TypeInfo* info = TypeRegistry::Of<T>();
        if (!info) return o;
        for (auto& f : info->fields) o[f.name] = f.write(&v);
        return o;
    }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_class_v<T> && std::is_aggregate_v<T>>> : RecordCodec<T> {};

}  // namespace lootvale::platform
