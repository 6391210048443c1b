#pragma once
// Field-by-field description of records, components and assets:
//
//   template <class V> void fields(V& v) { v("Type", Type); v("Count", Count); }
//
// One description serves the content loader (authored fields) and the save serializer
// (compact JSON, members in declaration order, overwrite reading).
//
// Every visitor is a FieldVisitor: a field reaches it as an address and a small table of
// what the field's type is (FieldOps), so a record's fields() is compiled once per type and
// the JSON reading and writing once, in fields.cpp. Only files that touch JSON values
// include <nlohmann/json.hpp>; this header needs the forward declarations alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"

namespace pa {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

class Asset;
struct Template;

// A JSON value held by pointer, so a header can keep one without the JSON header.
class JsonValue {
public:
    JsonValue();
    JsonValue(Json value);  // implicit, as a Json would be
    JsonValue(const JsonValue& o);
    JsonValue(JsonValue&& o) noexcept;
    JsonValue& operator=(const JsonValue& o);
    JsonValue& operator=(JsonValue&& o) noexcept;
    ~JsonValue();
    operator const Json&() const { return *p_; }
    const Json& operator*() const { return *p_; }
    const Json* operator->() const { return p_.get(); }
    Json& get() { return *p_; }

private:
    std::unique_ptr<Json> p_;
};

// Optional names for enums, so content can write "Sphere" instead of 0.
template <class E>
struct EnumNames {
    static constexpr std::array<const char*, 0> names{};
};

// What authored content must hold in a field: v("Price", Price, kRequired | kNotNegative).
// Checked when content loads, never when a save is read (saves keep their own rules).
struct FieldRule {
    bool required = false;
    bool notNegative = false;  // numbers, or every number of a list
    bool positive = false;
    constexpr FieldRule operator|(FieldRule o) const {
        return {required || o.required, notNegative || o.notNegative, positive || o.positive};
    }
};
inline constexpr FieldRule kRequired{true, false, false};
inline constexpr FieldRule kNotNegative{false, true, false};
inline constexpr FieldRule kPositive{false, false, true};

struct FieldProbe {
    template <class T>
    void operator()(const char*, T&) {}
    template <class T>
    void operator()(const char*, T&, FieldRule) {}
};
template <class T>
concept HasFields = requires(T& t, FieldProbe& p) { t.fields(p); };

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Elem = T;
};

// Resolves references while content loads; null while reading saves.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    // "#id" or "#id:N": deferred until every object of the build exists
    virtual void objectRef(const std::string& text, std::function<void(GameObject*, int index)> set) = 0;
    virtual Asset* assetRef(const std::string& text) = 0;        // "@id"
    virtual const Template* templateRef(const std::string& text) = 0;  // "$id"
    virtual void error(const std::string& field, const std::string& message) = 0;
    std::string currentField;
};

// ---- the type-erased field ----

enum class FieldKind : uint8_t {
    Record,       // a type with fields()
    Vector,       // std::vector of any field type
    ObjectRef,    // Ref<GameObject> or Ref<SomeComponent>
    AssetPtr,     // pointer to an asset type
    TemplatePtr,  // const Template*
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Bool,
    Enum,
    Signed,
    Unsigned,
    Float,
    Double,
    String,
};

class FieldVisitor;

// What the JSON code needs to know about one field type; one constant table per type.
struct FieldOps {
    FieldKind kind;
    void (*visit)(void* record, FieldVisitor& v) = nullptr;  // Record
    // Vector: element table, size, resize (new elements value-initialised), element address
    const FieldOps* elem = nullptr;
    size_t (*size)(const void* vec) = nullptr;
    void (*resize)(void* vec, size_t n) = nullptr;
    void* (*at)(void* vec, size_t i) = nullptr;
    // ObjectRef: false when the object has no component of the wanted type at that index
    bool (*bindObject)(void* slot, GameObject* obj, int index) = nullptr;
    // AssetPtr: false when the asset is missing or of another type (the slot is set anyway)
    bool (*bindAsset)(void* slot, Asset* asset) = nullptr;
    // Enum, Signed, Unsigned: the value through the widest integer of its signedness
    int64_t (*getSigned)(const void* p) = nullptr;
    void (*setSigned)(void* p, int64_t v) = nullptr;
    uint64_t (*getUnsigned)(const void* p) = nullptr;
    void (*setUnsigned)(void* p, uint64_t v) = nullptr;
    int64_t min = 0;
    uint64_t max = 0;
    const char* const* names = nullptr;  // Enum: the authored names by value
    size_t nameCount = 0;
};

template <class T>
constexpr FieldOps makeFieldOps();
template <class T>
inline constexpr FieldOps kFieldOps = makeFieldOps<T>();

struct FieldRef {
    void* ptr;
    const FieldOps* ops;
};
template <class T>
FieldRef fieldRef(T& v) {
    return {const_cast<std::remove_cv_t<T>*>(&v), &kFieldOps<std::remove_cv_t<T>>};
}

// The one visitor type every fields() is compiled for.
class FieldVisitor {
public:
    template <class T>
    void operator()(const char* name, T& v) {
        field(name, fieldRef(v), nullptr);
    }
    template <class T>
    void operator()(const char* name, T& v, FieldRule rule) {
        field(name, fieldRef(v), &rule);
    }
    virtual void field(const char* name, FieldRef value, const FieldRule* rule) = 0;

protected:
    ~FieldVisitor() = default;
};

template <class T>
constexpr FieldOps makeFieldOps() {
    if constexpr (HasFields<T>) {
        return {.kind = FieldKind::Record, .visit = [](void* p, FieldVisitor& v) { static_cast<T*>(p)->fields(v); }};
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        return {.kind = FieldKind::ObjectRef, .bindObject = [](void* slot, GameObject* obj, int index) {
                    if constexpr (std::is_same_v<Target, GameObject>) {
                        *static_cast<T*>(slot) = obj;
                    } else {
                        auto all = obj->getAll<Target>();
                        if (index < 0 || size_t(index) >= all.size()) return false;
                        *static_cast<T*>(slot) = all[size_t(index)];
                    }
                    return true;
                }};
    } else if constexpr (std::is_pointer_v<T>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_same_v<Target, Template>) {
            static_assert(std::is_same_v<T, const Template*>, "templates are referenced as const Template*");
            return {.kind = FieldKind::TemplatePtr};
        } else {
            return {.kind = FieldKind::AssetPtr, .bindAsset = [](void* slot, Asset* a) {
                        T t = dynamic_cast<T>(a);
                        *static_cast<T*>(slot) = t;
                        return t != nullptr;
                    }};
        }
    } else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::Elem;
        static_assert(!std::is_same_v<E, bool>, "std::vector<bool> has no element addresses");
        return {.kind = FieldKind::Vector,
                .elem = &kFieldOps<E>,
                .size = [](const void* p) { return static_cast<const T*>(p)->size(); },
                .resize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); },
                .at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; }};
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
        return {.kind = FieldKind::Vec2};
    } else if constexpr (std::is_same_v<T, glm::vec3>) {
        return {.kind = FieldKind::Vec3};
    } else if constexpr (std::is_same_v<T, glm::vec4>) {
        return {.kind = FieldKind::Vec4};
    } else if constexpr (std::is_same_v<T, glm::quat>) {
        return {.kind = FieldKind::Quat};
    } else if constexpr (std::is_same_v<T, bool>) {
        return {.kind = FieldKind::Bool};
    } else if constexpr (std::is_enum_v<T>) {
        return {.kind = FieldKind::Enum,
                .getSigned = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); },
                .setSigned = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(v); },
                .names = EnumNames<T>::names.data(),
                .nameCount = EnumNames<T>::names.size()};
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return {.kind = FieldKind::Signed,
                .getSigned = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); },
                .setSigned = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(v); },
                .min = int64_t(std::numeric_limits<T>::min()),
                .max = uint64_t(std::numeric_limits<T>::max())};
    } else if constexpr (std::is_integral_v<T>) {
        return {.kind = FieldKind::Unsigned,
                .getUnsigned = [](const void* p) { return static_cast<uint64_t>(*static_cast<const T*>(p)); },
                .setUnsigned = [](void* p, uint64_t v) { *static_cast<T*>(p) = static_cast<T>(v); },
                .min = 0,
                .max = uint64_t(std::numeric_limits<T>::max())};
    } else if constexpr (std::is_same_v<T, float>) {
        return {.kind = FieldKind::Float};
    } else if constexpr (std::is_same_v<T, double>) {
        return {.kind = FieldKind::Double};
    } else if constexpr (std::is_same_v<T, std::string>) {
        return {.kind = FieldKind::String};
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this field type");
    }
}

// Parses JSON text. The parser is costly to compile, so it is compiled once, here: call
// these rather than Json::parse. Invalid text throws, or with throwOnError false gives a
// value whose is_discarded() is true. Authored content may hold comments.
Json parseJson(std::string_view text, bool throwOnError = true, bool allowComments = false);
Json parseJson(std::istream& in, bool throwOnError = true);
Json parseJson(std::istream&& in, bool throwOnError = true);

// ---- writing ----

// Saved state: references and pointers are content, not state, and are left out.
OrderedJson toJson(FieldRef value);
std::string toJsonText(FieldRef value);

template <class T>
std::string toJsonText(const T& value) {
    return toJsonText(fieldRef(value));
}

// ---- reading ----

// refs is null while reading saves: references are then skipped and no content rule holds.
bool readJson(const Json& j, FieldRef value, RefResolver* refs);

template <class T>
bool readJson(const Json& j, T& v, RefResolver* refs) {
    return readJson(j, fieldRef(v), refs);
}

// Reads saved text into value as it stands (overwrite reading); false with a reason when
// the text is not JSON, not an object where a record is wanted, or holds a wrong value.
bool readJsonText(const std::string& text, FieldRef value, std::string* error);

// Overwrites the record's fields from saved text: absent members keep their values,
// unknown ones are ignored; invalid text changes nothing and returns false.
template <class T>
bool fromJsonText(const std::string& text, T& value, std::string* error = nullptr) {
    T copy = value;
    if (!readJsonText(text, fieldRef(copy), error)) return false;
    value = std::move(copy);
    return true;
}

}  // namespace pa
