/*
 * Holds the process-wide table of type descriptions, and the readers that turn JSON values into
 * C++ field values. Lookups go from a type name or type_index to a TypeInfo, then along its base
 * chain to a field or method. Setting a field by name resolves the field together with a pointer
 * to the subobject that declares it, then hands both to the field's own reader. Bad content
 * surfaces as a ContentError, which LoadContext prefixes with the place being loaded. The table
 * has no lock.
 */
#include "platform/Reflection.h"

#include <algorithm>
#include <deque>
#include <glm/gtc/quaternion.hpp>

namespace lootvale::platform {

namespace {
struct Registry {
    // Both the maps below and callers hold raw pointers to these entries, so the container must
    // not move elements when it grows; appending to a deque doesn't.
    std::deque<TypeInfo> types;  // stable addresses
    // The transparent std::less<> lets Find search with a string_view without building a string.
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::map<std::type_index, TypeInfo*> byType;
    std::map<std::type_index, TypeInfo*> anonymous;
};
// Created on first use, so registration works even from another file's static initializer.
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

// With file "a.json", object path "Root/Door" and field "speed" this gives "a.json:
// Root/Door/speed"; without an object path, "a.json: speed". Empty parts leave no separator
// behind.
std::string LoadContext::Where() const {
    std::string where = file;
    if (!objectPath.empty()) where += ": " + objectPath;
    if (!field.empty()) where += (objectPath.empty() ? ": " : "/") + field;
    return where;
}

void LoadContext::Fail(const std::string& what) const { throw ContentError(Where() + ": " + what); }

// Searches from the most derived type towards the base, so a derived field hides a base field of
// the same name. `self` must point to an object of exactly this type. Both results are null when
// no type in the chain has the field.
std::pair<const FieldInfo*, void*> TypeInfo::FindField(std::string_view fieldName, void* self) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        for (auto& f : t->fields)
            if (f.name == fieldName) return {&f, self};
        // A base subobject may sit at a different address, so the pointer is converted at each
        // step and always matches the type whose fields are searched next.
        if (t->base) self = t->toBase(self);
    }
    return {nullptr, nullptr};
}

std::pair<const FieldInfo*, const void*> TypeInfo::FindField(std::string_view fieldName, const void* self) const {
    auto [f, p] = FindField(fieldName, const_cast<void*>(self));
    return {f, p};
}

const std::function<void(Component&)>* TypeInfo::FindMethod(std::string_view methodName) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        auto it = t->methods.find(methodName);
        if (it != t->methods.end()) return &it->second;
    }
    return nullptr;
}

// Compares entries by address, which relies on entries never being copied or moved. A type counts
// as its own kind.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

std::vector<std::string> TypeInfo::FieldNames() const {
    // Collected from derived to base, then walked backwards so that base fields come first.
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    std::vector<std::string> names;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) names.push_back(f.name);
    return names;
}

TypeInfo& TypeRegistry::Add(std::string name, std::type_index type, TypeKind kind) {
    auto& r = Reg();
    if (auto it = r.byType.find(type); it != r.byType.end()) {
        // Registering twice keeps the first entry; fields are not duplicated.
        TypeInfo& existing = *it->second;
        // The caller fills the entry again after this. The entry keeps its address, index, name
        // and kind, but FieldInfo and method pointers taken from it earlier are no longer valid.
        existing.fields.clear();
        existing.methods.clear();
        return existing;
    }
    TypeInfo& info = r.types.emplace_back();
    // Equals the entry's position in the deque, since entries are only appended and never removed.
    info.index = static_cast<uint32_t>(r.types.size() - 1);
    info.name = std::move(name);
    info.type = type;
    info.kind = kind;
    r.byName[info.name] = &info;
    r.byType[type] = &info;
    return info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    auto& r = Reg();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& t : Reg().types) out.push_back(&t);
    return out;
}

// Gives a component type that was never registered a stable description too. Such an entry stays
// out of byName and byType, so Find doesn't return it, though All lists it.
const TypeInfo& TypeRegistry::OfComponent(std::type_index type, const char* fallbackName) {
    if (const TypeInfo* t = Find(type)) return *t;
    auto& r = Reg();
    if (auto it = r.anonymous.find(type); it != r.anonymous.end()) return *it->second;
    TypeInfo& info = r.types.emplace_back();
    info.index = static_cast<uint32_t>(r.types.size() - 1);
    info.name = fallbackName;
    info.type = type;
    r.anonymous[type] = &info;
    return info;
}

std::map<std::type_index, TypeRegistry::EnumInfo>& TypeRegistry::EnumTable() {
    static std::map<std::type_index, EnumInfo> table;
    return table;
}

const TypeRegistry::EnumInfo* TypeRegistry::FindEnum(std::type_index type) {
    auto& t = EnumTable();
    auto it = t.find(type);
    return it == t.end() ? nullptr : &it->second;
}

Json TypeRegistry::GetField(const platform::Component& c, std::string_view field) {
    const TypeInfo& info = c.Type();
    if (!info.fromComponent) throw ContentError(info.name + " has no editor fields");
    // fromComponent takes a mutable pointer, hence the cast; the field is only passed to its
    // writer. The pointer it returns is the starting `self` that FindField expects.
    auto [f, self] = info.FindField(field, info.fromComponent(const_cast<platform::Component*>(&c)));
    if (!f) throw ContentError(info.name + " has no field \"" + std::string(field) + "\"");
    return f->write(self);
}

// Failures go through `ctx`, unlike in GetField, so the message names the file and object being
// loaded.
void TypeRegistry::SetField(platform::Component& c, std::string_view field, const Json& value, LoadContext& ctx) {
    const TypeInfo& info = c.Type();
    if (!info.fromComponent) ctx.Fail(info.name + " has no editor fields");
    auto [f, self] = info.FindField(field, info.fromComponent(&c));
    if (!f) ctx.Fail(info.name + " has no field \"" + std::string(field) + "\"");
    f->read(self, value, ctx);
}

Json TypeRegistry::GetField(const DataAsset& a, std::string_view field) {
    const TypeInfo* info = a.Type();
    if (!info || !info->fromAsset) throw ContentError("asset has no registered type");
    auto [f, self] = info->FindField(field, info->fromAsset(const_cast<DataAsset*>(&a)));
    if (!f) throw ContentError(info->name + " has no field \"" + std::string(field) + "\"");
    return f->write(self);
}

// ---- codecs ----

void FieldCodec<int>::Read(const Json& v, int& out, LoadContext& ctx) {
    if (v.is_number_integer()) {
        // Read as 64 bits first so that the range check sees the real value: 3000000000 is refused
        // instead of wrapping.
        auto x = v.get<int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) ctx.Fail("integer out of range");
        // Whole numbers written as floats are accepted below: 3.0 gives 3, while 3.5 fails.
        out = static_cast<int>(x);
    } else if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>()) {
        out = static_cast<int>(v.get<double>());
    } else {
        ctx.Fail("expected an integer");
    }
}

void FieldCodec<float>::Read(const Json& v, float& out, LoadContext& ctx) {
    if (!v.is_number()) ctx.Fail("expected a number");
    out = v.get<float>();
}

void FieldCodec<double>::Read(const Json& v, double& out, LoadContext& ctx) {
    if (!v.is_number()) ctx.Fail("expected a number");
    out = v.get<double>();
}

void FieldCodec<bool>::Read(const Json& v, bool& out, LoadContext& ctx) {
    if (!v.is_boolean()) ctx.Fail("expected true or false");
    out = v.get<bool>();
}

void FieldCodec<std::string>::Read(const Json& v, std::string& out, LoadContext& ctx) {
    if (!v.is_string()) ctx.Fail("expected a string");
    out = v.get<std::string>();
}

namespace {
// Accepts minCount to N numbers and leaves the elements of `out` beyond the array untouched, which
// the colour reader relies on. `out` must have room for N floats. A bad element fails after the
// ones before it have been written.
template <int N>
void ReadFloats(const Json& v, float* out, LoadContext& ctx, int minCount) {
    if (!v.is_array() || static_cast<int>(v.size()) < minCount || v.size() > N)
        ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) ctx.Fail("expected numbers");
        out[i] = v[i].get<float>();
    }
}
}  // namespace

void FieldCodec<glm::vec2>::Read(const Json& v, glm::vec2& out, LoadContext& ctx) { ReadFloats<2>(v, &out.x, ctx, 2); }
void FieldCodec<glm::vec3>::Read(const Json& v, glm::vec3& out, LoadContext& ctx) { ReadFloats<3>(v, &out.x, ctx, 3); }

void FieldCodec<glm::vec4>::Read(const Json& v, glm::vec4& out, LoadContext& ctx) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        auto hex = [&](size_t at) {
            try {
                return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
            } catch (...) {
                // Fail throws, so std::stoi's own exception leaves here as a ContentError with the
                // location.
                ctx.Fail("bad hex digits in colour \"" + s + "\"");
            }
        };
        // "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha 1 because no fourth
        // pair is present.
        out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return;
    }
    // Set before reading, so an array of three numbers stays opaque and a fourth number overwrites
    // it.
    out.w = 1.0f;
    ReadFloats<4>(v, &out.x, ctx, 3);
}

void FieldCodec<glm::quat>::Read(const Json& v, glm::quat& out, LoadContext& ctx) {
    glm::vec3 euler;
    ReadFloats<3>(v, &euler.x, ctx, 3);
    // Content stores Euler angles in degrees, while glm builds the quaternion from radians.
    out = glm::quat(glm::radians(euler));
}

// The angles may differ from those read in, because several Euler triples describe the same
// rotation.
Json FieldCodec<glm::quat>::Write(glm::quat q) {
    glm::vec3 e = glm::degrees(glm::eulerAngles(q));
    return Json::array({e.x, e.y, e.z});
}

}  // namespace lootvale::platform
