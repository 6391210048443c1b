#pragma once
// Field-by-field description of records, components and assets:
//
//   template <class V> void fields(V& v) { v("Type", Type); v("Count", Count); }
//
// One description serves the content loader (authored fields) and the save serializer
// (compact JSON, members in declaration order, overwrite reading).
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/object.h"

namespace pa {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

class Asset;
struct Template;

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

// ---- writing ----

template <class T>
OrderedJson toJson(const T& value);

struct JsonWriter {
    OrderedJson& out;
    template <class T>
    void operator()(const char* name, T& v) {
        if constexpr (IsRef<T>::value || std::is_pointer_v<T>) {
            return;  // references are content, not state
        } else {
            out[name] = toJson(v);
        }
    }
    template <class T>
    void operator()(const char* name, T& v, FieldRule) {
        (*this)(name, v);
    }
};

template <class T>
OrderedJson toJson(const T& value) {
    if constexpr (HasFields<T>) {
        OrderedJson o = OrderedJson::object();
        JsonWriter w{o};
        const_cast<T&>(value).fields(w);
        return o;
    } else if constexpr (IsVector<T>::value) {
        OrderedJson a = OrderedJson::array();
        for (const auto& e : value) a.push_back(toJson(e));
        return a;
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
        return OrderedJson{{"x", value.x}, {"y", value.y}};
    } else if constexpr (std::is_same_v<T, glm::vec3>) {
        return OrderedJson{{"x", value.x}, {"y", value.y}, {"z", value.z}};
    } else if constexpr (std::is_same_v<T, glm::vec4>) {
        return OrderedJson{{"x", value.x}, {"y", value.y}, {"z", value.z}, {"w", value.w}};
    } else if constexpr (std::is_same_v<T, glm::quat>) {
        return OrderedJson{{"x", value.x}, {"y", value.y}, {"z", value.z}, {"w", value.w}};
    } else if constexpr (std::is_enum_v<T>) {
        return OrderedJson(static_cast<int64_t>(value));
    } else {
        return OrderedJson(value);
    }
}

template <class T>
std::string toJsonText(const T& value) {
    return toJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---- reading ----

template <class T>
bool readJson(const Json& j, T& v, RefResolver* refs);

struct JsonReader {
    const Json& in;
    RefResolver* refs;
    bool ok = true;
    template <class T>
    void operator()(const char* name, T& v) {
        auto it = in.find(name);
        if (it == in.end()) return;
        std::string saved;
        if (refs) {
            saved = refs->currentField;
            refs->currentField = refs->currentField.empty() ? name : refs->currentField + "." + name;
        }
        if (!readJson(*it, v, refs)) {
            ok = false;
            if (refs) refs->error(refs->currentField, "has the wrong kind of value");
        }
        if (refs) refs->currentField = saved;
    }
    template <class T>
    void operator()(const char* name, T& v, FieldRule rule) {
        if (!refs) {  // a save: no content rules
            (*this)(name, v);
            return;
        }
        const std::string field = refs->currentField.empty() ? name : refs->currentField + "." + name;
        if (in.find(name) == in.end()) {
            if (rule.required) {
                ok = false;
                refs->error(field, "is required");
            }
            return;
        }
        const bool before = ok;
        ok = true;
        (*this)(name, v);
        if (ok) checkRange(field, v, rule);
        ok = ok && before;
    }

private:
    template <class T>
    void checkRange(const std::string& field, const T& v, FieldRule rule) {
        if constexpr (IsVector<T>::value) {
            for (const auto& e : v) checkRange(field, e, rule);
        } else if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            if (rule.positive && !(v > 0)) {
                ok = false;
                refs->error(field, "must be above 0, not " + std::to_string(v));
            } else if (rule.notNegative && !(v >= 0)) {
                ok = false;
                refs->error(field, "must not be negative (" + std::to_string(v) + ")");
            }
        }
    }
};

namespace detail {
inline bool readFloats(const Json& j, float* out, int n, const char* const* names) {
    if (j.is_array()) {
        if (int(j.size()) != n) return false;
        for (int i = 0; i < n; ++i) {
            if (!j[size_t(i)].is_number()) return false;
            out[i] = j[size_t(i)].get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        for (int i = 0; i < n; ++i) {
            auto it = j.find(names[i]);
            if (it != j.end()) {
                if (!it->is_number()) return false;
                out[i] = it->get<float>();
            }
        }
        return true;
    }
    if (j.is_number() && n == 3) {  // a uniform scale
        out[0] = out[1] = out[2] = j.get<float>();
        return true;
    }
    return false;
}
bool parseColor(const std::string& text, glm::vec4& out);
}  // namespace detail

template <class T>
bool readJson(const Json& j, T& v, RefResolver* refs) {
    static const char* const xyzw[] = {"x", "y", "z", "w"};
    if constexpr (HasFields<T>) {
        if (!j.is_object()) return false;
        JsonReader r{j, refs};
        v.fields(r);
        return r.ok;
    } else if constexpr (IsRef<T>::value) {
        if (!refs) return true;
        if (j.is_null()) return true;
        if (!j.is_string()) return false;
        using Target = typename IsRef<T>::Target;
        T* slot = &v;
        std::string field = refs->currentField;
        RefResolver* r = refs;
        refs->objectRef(j.get<std::string>(), [slot, field, r](GameObject* obj, int index) {
            if (!obj) return;
            if constexpr (std::is_same_v<Target, GameObject>) {
                *slot = obj;
            } else {
                auto all = obj->getAll<Target>();
                if (index < 0 || size_t(index) >= all.size()) {
                    r->currentField = field;
                    r->error(field, "names an object without a matching component");
                    return;
                }
                *slot = all[size_t(index)];
            }
        });
        return true;
    } else if constexpr (std::is_pointer_v<T>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
        if (!refs) return true;
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!j.is_string()) return false;
        if constexpr (std::is_same_v<Target, Template>) {
            v = refs->templateRef(j.get<std::string>());
            if (!v) refs->error(refs->currentField, "names a missing template " + j.get<std::string>());
        } else {
            Asset* a = refs->assetRef(j.get<std::string>());
            v = dynamic_cast<T>(a);
            if (!v) refs->error(refs->currentField, "names a missing or wrong-typed asset " + j.get<std::string>());
        }
        return true;
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) return false;
        using E = typename IsVector<T>::Elem;
        if (refs) {
            // deferred references (in the elements or inside them) point into the final
            // storage, so size it first and read in place
            v.clear();
            v.resize(j.size());
            for (size_t i = 0; i < j.size(); ++i)
                if (!readJson(j[i], v[i], refs)) return false;
            return true;
        } else {
            T out;
            out.reserve(j.size());
            for (auto& e : j) {
                E item{};
                if (!readJson(e, item, refs)) return false;
                out.push_back(std::move(item));
            }
            v = std::move(out);
            return true;
        }
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
        return detail::readFloats(j, &v.x, 2, xyzw);
    } else if constexpr (std::is_same_v<T, glm::vec3>) {
        return detail::readFloats(j, &v.x, 3, xyzw);
    } else if constexpr (std::is_same_v<T, glm::vec4>) {
        if (j.is_string()) return detail::parseColor(j.get<std::string>(), v);
        return detail::readFloats(j, &v.x, 4, xyzw);
    } else if constexpr (std::is_same_v<T, glm::quat>) {
        if (j.is_array() && j.size() == 3) {  // euler degrees
            glm::vec3 e;
            if (!detail::readFloats(j, &e.x, 3, xyzw)) return false;
            v = glm::quat(glm::radians(e));
            return true;
        }
        float q[4] = {v.x, v.y, v.z, v.w};
        if (!detail::readFloats(j, q, 4, xyzw)) return false;
        v = glm::quat(q[3], q[0], q[1], q[2]);
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return false;
        v = j.get<bool>();
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        if (j.is_string()) {
            const auto& names = EnumNames<T>::names;
            for (size_t i = 0; i < names.size(); ++i)
                if (j.get<std::string>() == names[i]) {
                    v = static_cast<T>(i);
                    return true;
                }
            return false;
        }
        if (!j.is_number_integer()) return false;
        v = static_cast<T>(j.get<int64_t>());
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number()) return false;
        if (j.is_number_float()) {
            double d = j.get<double>();
            if (!(d >= double(std::numeric_limits<T>::min()) && d <= double(std::numeric_limits<T>::max()))) return false;
            v = static_cast<T>(d);
            return true;
        }
        if (j.is_number_unsigned()) {
            auto u = j.get<uint64_t>();
            if (u > uint64_t(std::numeric_limits<T>::max())) return false;
            v = static_cast<T>(u);
            return true;
        }
        auto s = j.get<int64_t>();
        if (s < int64_t(std::numeric_limits<T>::min()) ||
            (s > 0 && uint64_t(s) > uint64_t(std::numeric_limits<T>::max())))
            return false;
        v = static_cast<T>(s);
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return false;
        v = j.get<T>();
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) return false;
        v = j.get<std::string>();
        return true;
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this field type");
    }
}

// Overwrites the record's fields from saved text: absent members keep their values,
// unknown ones are ignored; invalid text changes nothing and returns false.
template <class T>
bool fromJsonText(const std::string& text, T& value, std::string* error = nullptr) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "not valid JSON";
        return false;
    }
    if constexpr (HasFields<T>) {
        if (!j.is_object()) {
            if (error) *error = "not a JSON object";
            return false;
        }
    }
    T copy = value;
    if (!readJson(j, copy, nullptr)) {
        if (error) *error = "wrong kind of value";
        return false;
    }
    value = std::move(copy);
    return true;
}

}  // namespace pa
