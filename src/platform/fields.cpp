#include "platform/fields.h"

#include <istream>

#include <nlohmann/json.hpp>

namespace pa {

JsonValue::JsonValue() : p_(std::make_unique<Json>()) {}
JsonValue::JsonValue(Json value) : p_(std::make_unique<Json>(std::move(value))) {}
JsonValue::JsonValue(const JsonValue& o) : p_(std::make_unique<Json>(*o.p_)) {}
JsonValue::JsonValue(JsonValue&& o) noexcept : p_(std::make_unique<Json>(std::move(*o.p_))) {}
JsonValue& JsonValue::operator=(const JsonValue& o) {
    *p_ = *o.p_;
    return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& o) noexcept {
    *p_ = std::move(*o.p_);
    return *this;
}
JsonValue::~JsonValue() = default;

namespace detail {
bool parseColor(const std::string& text, glm::vec4& out) {
    // "#RRGGBB" or "#RRGGBBAA", sRGB as authored
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    auto hex = [&](size_t i) -> int {
        auto d = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = d(text[i]), lo = d(text[i + 1]);
        return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    int v[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < (text.size() - 1) / 2; ++k) {
        v[k] = hex(1 + 2 * k);
        if (v[k] < 0) return false;
    }
    out = glm::vec4(v[0], v[1], v[2], v[3]) / 255.0f;
    return true;
}
}  // namespace detail

namespace {

bool readFloats(const Json& j, float* out, int n) {
    static const char* const names[] = {"x", "y", "z", "w"};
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

template <class T>
T& as(FieldRef f) {
    return *static_cast<T*>(f.ptr);
}

// References (and lists of them) are content, not state.
bool isReference(const FieldOps* o) {
    while (o->kind == FieldKind::Vector) o = o->elem;
    return o->kind == FieldKind::ObjectRef || o->kind == FieldKind::AssetPtr || o->kind == FieldKind::TemplatePtr;
}

struct JsonWriter final : FieldVisitor {
    OrderedJson& out;
    explicit JsonWriter(OrderedJson& o) : out(o) {}
    void field(const char* name, FieldRef v, const FieldRule*) override {
        if (isReference(v.ops)) return;
        out[name] = toJson(v);
    }
};

struct JsonReader final : FieldVisitor {
    const Json& in;
    RefResolver* refs;
    bool ok = true;
    JsonReader(const Json& j, RefResolver* r) : in(j), refs(r) {}

    void field(const char* name, FieldRef v, const FieldRule* rule) override {
        if (rule && refs) {
            ruled(name, v, *rule);
        } else {
            plain(name, v);  // a save keeps no content rules
        }
    }

private:
    void plain(const char* name, FieldRef v) {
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

    void ruled(const char* name, FieldRef v, FieldRule rule) {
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
        plain(name, v);
        if (ok) checkRange(field, v, rule);
        ok = ok && before;
    }

    template <class N>
    void checkNumber(const std::string& field, N n, FieldRule rule) {
        if (rule.positive && !(n > 0)) {
            ok = false;
            refs->error(field, "must be above 0, not " + std::to_string(n));
        } else if (rule.notNegative && !(n >= 0)) {
            ok = false;
            refs->error(field, "must not be negative (" + std::to_string(n) + ")");
        }
    }

    void checkRange(const std::string& field, FieldRef v, FieldRule rule) {
        switch (v.ops->kind) {
            case FieldKind::Vector: {
                const size_t n = v.ops->size(v.ptr);
                for (size_t i = 0; i < n; ++i) checkRange(field, {v.ops->at(v.ptr, i), v.ops->elem}, rule);
                break;
            }
            case FieldKind::Signed: checkNumber(field, v.ops->getSigned(v.ptr), rule); break;
            case FieldKind::Unsigned: checkNumber(field, v.ops->getUnsigned(v.ptr), rule); break;
            case FieldKind::Float: checkNumber(field, as<float>(v), rule); break;
            case FieldKind::Double: checkNumber(field, as<double>(v), rule); break;
            default: break;
        }
    }
};

bool readInteger(const Json& j, FieldRef v) {
    const FieldOps& o = *v.ops;
    const bool isSigned = o.kind == FieldKind::Signed;
    auto set = [&](auto n) {
        if (isSigned)
            o.setSigned(v.ptr, static_cast<int64_t>(n));
        else
            o.setUnsigned(v.ptr, static_cast<uint64_t>(n));
    };
    if (!j.is_number()) return false;
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (!(d >= double(o.min) && d <= double(o.max))) return false;
        if (d < 0)
            set(static_cast<int64_t>(d));
        else
            set(static_cast<uint64_t>(d));
        return true;
    }
    if (j.is_number_unsigned()) {
        auto u = j.get<uint64_t>();
        if (u > o.max) return false;
        set(u);
        return true;
    }
    auto s = j.get<int64_t>();
    if (s < o.min || (s > 0 && uint64_t(s) > o.max)) return false;
    set(s);
    return true;
}

}  // namespace

OrderedJson toJson(FieldRef v) {
    const FieldOps& o = *v.ops;
    switch (o.kind) {
        case FieldKind::Record: {
            OrderedJson out = OrderedJson::object();
            JsonWriter w{out};
            o.visit(v.ptr, w);
            return out;
        }
        case FieldKind::Vector: {
            OrderedJson a = OrderedJson::array();
            const size_t n = o.size(v.ptr);
            for (size_t i = 0; i < n; ++i) a.push_back(toJson(FieldRef{o.at(v.ptr, i), o.elem}));
            return a;
        }
        case FieldKind::Vec2: {
            auto& p = as<glm::vec2>(v);
            return OrderedJson{{"x", p.x}, {"y", p.y}};
        }
        case FieldKind::Vec3: {
            auto& p = as<glm::vec3>(v);
            return OrderedJson{{"x", p.x}, {"y", p.y}, {"z", p.z}};
        }
        case FieldKind::Vec4: {
            auto& p = as<glm::vec4>(v);
            return OrderedJson{{"x", p.x}, {"y", p.y}, {"z", p.z}, {"w", p.w}};
        }
        case FieldKind::Quat: {
            auto& p = as<glm::quat>(v);
            return OrderedJson{{"x", p.x}, {"y", p.y}, {"z", p.z}, {"w", p.w}};
        }
        case FieldKind::Bool: return OrderedJson(as<bool>(v));
        case FieldKind::Enum:
        case FieldKind::Signed: return OrderedJson(o.getSigned(v.ptr));
        case FieldKind::Unsigned: return OrderedJson(o.getUnsigned(v.ptr));
        case FieldKind::Float: return OrderedJson(as<float>(v));
        case FieldKind::Double: return OrderedJson(as<double>(v));
        case FieldKind::String: return OrderedJson(as<std::string>(v));
        case FieldKind::ObjectRef:
        case FieldKind::AssetPtr:
        case FieldKind::TemplatePtr: break;
    }
    return OrderedJson();  // a reference on its own: not state
}

Json parseJson(std::string_view text, bool throwOnError, bool allowComments) {
    return Json::parse(text.begin(), text.end(), nullptr, throwOnError, allowComments);
}
Json parseJson(std::istream& in, bool throwOnError) { return Json::parse(in, nullptr, throwOnError); }
Json parseJson(std::istream&& in, bool throwOnError) { return Json::parse(in, nullptr, throwOnError); }

std::string toJsonText(FieldRef v) {
    return toJson(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool readJson(const Json& j, FieldRef v, RefResolver* refs) {
    const FieldOps& o = *v.ops;
    switch (o.kind) {
        case FieldKind::Record: {
            if (!j.is_object()) return false;
            JsonReader r{j, refs};
            o.visit(v.ptr, r);
            return r.ok;
        }
        case FieldKind::ObjectRef: {
            if (!refs) return true;
            if (j.is_null()) return true;
            if (!j.is_string()) return false;
            void* slot = v.ptr;
            const FieldOps* ops = v.ops;
            std::string field = refs->currentField;
            RefResolver* r = refs;
            refs->objectRef(j.get<std::string>(), [slot, ops, field, r](GameObject* obj, int index) {
                if (!obj) return;
                if (!ops->bindObject(slot, obj, index)) {
                    r->currentField = field;
                    r->error(field, "names an object without a matching component");
                }
            });
            return true;
        }
        case FieldKind::TemplatePtr:
        case FieldKind::AssetPtr: {
            if (!refs) return true;
            if (j.is_null()) {
                // every pointer has the same representation; null it through the kind it is
                if (o.kind == FieldKind::TemplatePtr)
                    as<const Template*>(v) = nullptr;
                else
                    o.bindAsset(v.ptr, nullptr);
                return true;
            }
            if (!j.is_string()) return false;
            const std::string text = j.get<std::string>();
            if (o.kind == FieldKind::TemplatePtr) {
                const Template* t = refs->templateRef(text);
                as<const Template*>(v) = t;
                if (!t) refs->error(refs->currentField, "names a missing template " + text);
            } else if (!o.bindAsset(v.ptr, refs->assetRef(text))) {
                refs->error(refs->currentField, "names a missing or wrong-typed asset " + text);
            }
            return true;
        }
        case FieldKind::Vector: {
            if (!j.is_array()) return false;
            // deferred references (in the elements or inside them) point into the final
            // storage, so size it first and read in place
            o.resize(v.ptr, 0);
            o.resize(v.ptr, j.size());
            for (size_t i = 0; i < j.size(); ++i)
                if (!readJson(j[i], FieldRef{o.at(v.ptr, i), o.elem}, refs)) return false;
            return true;
        }
        case FieldKind::Vec2: return readFloats(j, &as<glm::vec2>(v).x, 2);
        case FieldKind::Vec3: return readFloats(j, &as<glm::vec3>(v).x, 3);
        case FieldKind::Vec4:
            if (j.is_string()) return detail::parseColor(j.get<std::string>(), as<glm::vec4>(v));
            return readFloats(j, &as<glm::vec4>(v).x, 4);
        case FieldKind::Quat: {
            glm::quat& q = as<glm::quat>(v);
            if (j.is_array() && j.size() == 3) {  // euler degrees
                glm::vec3 e;
                if (!readFloats(j, &e.x, 3)) return false;
                q = glm::quat(glm::radians(e));
                return true;
            }
            float f[4] = {q.x, q.y, q.z, q.w};
            if (!readFloats(j, f, 4)) return false;
            q = glm::quat(f[3], f[0], f[1], f[2]);
            return true;
        }
        case FieldKind::Bool:
            if (!j.is_boolean()) return false;
            as<bool>(v) = j.get<bool>();
            return true;
        case FieldKind::Enum:
            if (j.is_string()) {
                const std::string& text = j.get_ref<const std::string&>();
                for (size_t i = 0; i < o.nameCount; ++i)
                    if (text == o.names[i]) {
                        o.setSigned(v.ptr, int64_t(i));
                        return true;
                    }
                return false;
            }
            if (!j.is_number_integer()) return false;
            o.setSigned(v.ptr, j.get<int64_t>());
            return true;
        case FieldKind::Signed:
        case FieldKind::Unsigned: return readInteger(j, v);
        case FieldKind::Float:
            if (!j.is_number()) return false;
            as<float>(v) = j.get<float>();
            return true;
        case FieldKind::Double:
            if (!j.is_number()) return false;
            as<double>(v) = j.get<double>();
            return true;
        case FieldKind::String:
            if (!j.is_string()) return false;
            as<std::string>(v) = j.get<std::string>();
            return true;
    }
    return false;
}

bool readJsonText(const std::string& text, FieldRef v, std::string* error) {
    Json j = parseJson(text, false);
    if (j.is_discarded()) {
        if (error) *error = "not valid JSON";
        return false;
    }
    if (v.ops->kind == FieldKind::Record && !j.is_object()) {
        if (error) *error = "not a JSON object";
        return false;
    }
    if (!readJson(j, v, nullptr)) {
        if (error) *error = "wrong kind of value";
        return false;
    }
    return true;
}

}  // namespace pa
