/*
 * Converts C++ values to and from JSON, guided by the FieldOps that come with each FieldRef.
 * toJson and readJson switch on the field kind and recurse: a record is walked by a visitor,
 * JsonWriter or JsonReader, which calls back into them for each field, and a list goes element by
 * element. Reading has two modes: with a RefResolver it is content, so references are resolved,
 * rules checked and errors reported by path; without one it is a save, and references and rules
 * are skipped. Text goes through a fast parser first and falls back to nlohmann's.
 */
#include "platform/fields.h"

#include <charconv>
#include <cstring>
#include <istream>

#include <nlohmann/json.hpp>

namespace pa {

// p_ holds a Json in every constructor, so copying and assigning dereference it without a check.
// Moving takes the value and not the pointer, which leaves the source with a usable Json of its
// own.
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
    // Alpha starts at 255, so the six-digit form is opaque. "#FF8000" has (7 - 1) / 2 = 3 pairs,
    // giving 255, 128, 0, 255 and so about (1, 0.5, 0, 1). out is written only after every pair
    // has parsed.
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

// Fills n floats from an array of exactly n numbers or an object keyed x, y, z, w. Keys that are
// absent keep the value already in out: {"y": 2} read over (1, 5, 3) gives (1, 2, 3). On failure,
// components read before the bad one have already been written.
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

// An unchecked cast: the caller must have matched T to the field's kind first.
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
        // Reference fields are left out altogether, so the saved object has no key for them and a
        // later read leaves them as they are.
        if (isReference(v.ops)) return;
        out[name] = toJson(v);
    }
};

// Reads one record's fields from a JSON object. `in` must be an object, which readJson checks
// before making a reader. A bad field clears ok but does not stop the visit, so a single pass
// reports every bad field of the record.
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
        // An absent key is no error here: the field keeps the value it had, which is how defaults
        // survive.
        auto it = in.find(name);
        if (it != in.end()) read(name, *it, v);
    }

    // The field's path ("a.b") grows and shrinks in place: reading builds no strings.
    void read(const char* name, const Json& j, FieldRef v) {
        // Remembers the length of the enclosing path so it can be cut back afterwards. Reading "b"
        // inside "a" grows the path from "a" to "a.b", and the resize at the end restores "a"
        // whether the read worked or not.
        const size_t keep = refs ? refs->currentField.size() : 0;
        if (refs) {
            if (keep) refs->currentField += '.';
            refs->currentField += name;
        }
        if (!readJson(j, v, refs)) {
            ok = false;
            if (refs) refs->error(refs->currentField, "has the wrong kind of value");
        }
        if (refs) refs->currentField.resize(keep);
    }

    // Builds the full name for errors raised outside read, when currentField holds only the
    // enclosing record's path.
    std::string path(const char* name) const {
        return refs->currentField.empty() ? std::string(name) : refs->currentField + "." + name;
    }

    void ruled(const char* name, FieldRef v, FieldRule rule) {
        auto it = in.find(name);
        if (it == in.end()) {
            if (rule.required) {
                ok = false;
                refs->error(path(name), "is required");
            }
            return;
        }
        // ok is shared by all fields of the record, so it is set aside while this one is read.
        // Otherwise an earlier bad field would suppress this field's range check. The two results
        // are joined at the end, so an earlier failure is never lost.
        const bool before = ok;
        ok = true;
        read(name, *it, v);
        if (ok) checkRange(name, v, rule);
        ok = ok && before;
    }

    template <class N>
    void checkNumber(const char* name, N n, FieldRule rule) {
        // Written as a negated comparison so that NaN fails as well. A value that breaks the
        // positive rule is not tested against notNegative, so it gives one error and not two.
        if (rule.positive && !(n > 0)) {
            ok = false;
            refs->error(path(name), "must be above 0, not " + std::to_string(n));
        } else if (rule.notNegative && !(n >= 0)) {
            ok = false;
            refs->error(path(name), "must not be negative (" + std::to_string(n) + ")");
        }
    }

    void checkRange(const char* field, FieldRef v, FieldRule rule) {
        switch (v.ops->kind) {
            case FieldKind::Vector: {
                const size_t n = v.ops->size(v.ptr);
                // A rule on a list applies to each element, through nested lists too. Errors name
                // the list's field, not the index of the element.
                for (size_t i = 0; i < n; ++i) checkRange(field, {v.ops->at(v.ptr, i), v.ops->elem}, rule);
                break;
            }
            case FieldKind::Signed: checkNumber(field, v.ops->getSigned(v.ptr), rule); break;
            case FieldKind::Unsigned: checkNumber(field, v.ops->getUnsigned(v.ptr), rule); break;
            case FieldKind::Float: checkNumber(field, as<float>(v), rule); break;
            case FieldKind::Double: checkNumber(field, as<double>(v), rule); break;
            // Other kinds, such as strings, booleans and records, have no range to check.
            default: break;
        }
    }
};

// Stores a JSON number in an integer field if it fits between the field's own min and max;
// otherwise it returns false and leaves the field untouched. The three branches follow the three
// ways nlohmann holds a number, so each comparison is made in a fitting type.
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
        // The range is tested before the fraction is dropped: with a maximum of 255, 254.9 is
        // stored as 254 but 255.5 is refused. The negated form turns away NaN as well.
        if (!(d >= double(o.min) && d <= double(o.max))) return false;
        // Converting a negative double to an unsigned type is undefined, so negative values go
        // through int64_t.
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
    // The sign is tested before the cast, since a negative value cast to uint64_t would wrap to a
    // huge one and seem to exceed max.
    if (s < o.min || (s > 0 && uint64_t(s) > o.max)) return false;
    set(s);
    return true;
}

}  // namespace

// Builds the JSON for one value, recursing through records and lists. The shapes written here must
// stay readable by readJson, which takes them back in a save.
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
            // A braced list of pairs that each start with a string becomes an object in nlohmann's
            // library, not an array.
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
            // All four components are written by name, so readJson takes them as a quaternion and
            // not as its three-number form in degrees.
            return OrderedJson{{"x", p.x}, {"y", p.y}, {"z", p.z}, {"w", p.w}};
        }
        case FieldKind::Bool: return OrderedJson(as<bool>(v));
        case FieldKind::Enum:
        // Enums are saved by number; readJson accepts either the number or the name.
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

namespace {

// A reader for the JSON the game ships and saves, straight from the text into the tree, as
// nlohmann's parser builds it (the same value kinds, the last of repeated keys). Anything it
// does not take (an error, deep nesting, a number out of range) goes to nlohmann's parser,
// which has the last word on what the text means and how an error reads.
class FastJsonReader {
public:
    // Only pointers into the text are kept, so the text must outlive the reader.
    FastJsonReader(std::string_view text, bool comments)
        : p_(text.data()), end_(text.data() + text.size()), comments_(comments) {}

    bool read(Json& out) {
        // Any text left after the value and its trailing space makes the read fail. When this
        // returns false, out may hold a half-built tree and must be dropped.
        if (!space() || !value(out, 0) || !space()) return false;
        return p_ == end_;
    }

private:
    // Bounds the recursion between value, object and array, and with it the stack used. 256 nested
    // containers are accepted; one more makes the reader give up.
    static constexpr int kMaxDepth = 256;

    // Whitespace and, where allowed, comments; false on a comment left open.
    bool space() {
        for (;;) {
            while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
            // With comments off, a slash is left in place, and the caller then fails on it as an
            // unexpected character.
            if (p_ == end_ || *p_ != '/' || !comments_) return true;
            if (end_ - p_ < 2) return false;
            if (p_[1] == '/') {
                p_ += 2;
                while (p_ != end_ && *p_ != '\n' && *p_ != '\r') ++p_;
            } else if (p_[1] == '*') {
                p_ += 2;
                for (;;) {
                    if (end_ - p_ < 2) return false;
                    if (p_[0] == '*' && p_[1] == '/') break;
                    ++p_;
                }
                p_ += 2;
            } else {
                return false;
            }
        }
    }

    bool literal(const char* word, size_t n) {
        if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    // Dispatches on the first character; the caller must have skipped whitespace. depth counts the
    // containers already open around this value.
    bool value(Json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth);
            case '[': return array(out, depth);
            case '"': {
                out = Json::string_t();
                // The text is read straight into the string inside the tree, which saves a copy.
                return string(out.get_ref<Json::string_t&>());
            }
            case 't': out = true; return literal("true", 4);
            case 'f': out = false; return literal("false", 5);
            case 'n': out = nullptr; return literal("null", 4);
            default: return number(out);
        }
    }

    bool object(Json& out, int depth) {
        if (depth >= kMaxDepth) return false;
        ++p_;
        out = Json(Json::value_t::object);
        auto& obj = out.get_ref<Json::object_t&>();
        if (!space()) return false;
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string key;
        for (;;) {
            // A quote is required here on each round, so the trailing comma in {"a":1,} makes the
            // read fail.
            if (p_ == end_ || *p_ != '"' || !string(key)) return false;
            if (!space() || p_ == end_ || *p_ != ':') return false;
            ++p_;
            if (!space()) return false;
            auto [it, fresh] = obj.try_emplace(std::move(key));
            if (!fresh) it->second = Json();  // the last of repeated keys holds
            // string appends to what it is given, so the key must be empty before the next one is
            // read.
            key.clear();
            if (!value(it->second, depth + 1) || !space() || p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            if (!space()) return false;
        }
    }

    bool array(Json& out, int depth) {
        if (depth >= kMaxDepth) return false;
        ++p_;
        out = Json(Json::value_t::array);
        auto& arr = out.get_ref<Json::array_t&>();
        if (!space()) return false;
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // The element is added first and then filled in place. The reference from back() holds
            // during the nested read, because nothing adds to this array until value returns.
            arr.emplace_back();
            if (!value(arr.back(), depth + 1) || !space() || p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            if (!space()) return false;
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool hex4(unsigned& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hex(p_[i]);
            if (d < 0) return false;
            out = out * 16 + unsigned(d);
        }
        p_ += 4;
        return true;
    }
    // Appends a code point as one to four UTF-8 bytes. U+00E9 takes the second branch: 0xE9 >> 6
    // is 3, giving 0xC3, and its low six bits, 0x29, give 0xA9.
    static void utf8(unsigned cp, std::string& out) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    // The length of a well-formed UTF-8 sequence at p (RFC 3629), or 0.
    size_t sequence(const unsigned char* p) const {
        const size_t left = size_t(reinterpret_cast<const unsigned char*>(end_) - p);
        const unsigned c = p[0];
        // Checks that a following byte exists and lies in range, so a sequence cut off by the end
        // of the text gives 0 without reading past it.
        auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return i < left && p[i] >= lo && p[i] <= hi; };
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        // The narrowed second-byte ranges keep out forms that decode to an illegal value: overlong
        // ones after 0xE0 and 0xF0, surrogates after 0xED, and anything above U+10FFFF after 0xF4.
        if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
        if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
        if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }

    // p_ at the opening quote; out receives the text
    bool string(std::string& out) {
        ++p_;
        // run marks the start of text not yet copied. Plain stretches are appended in one go, at
        // an escape or at the closing quote, instead of byte by byte.
        const char* run = p_;
        for (;;) {
            // the plain run up to a quote, an escape, a control character or a multi-byte character
            while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x20 && *p_ != '"' && *p_ != '\\' &&
                   static_cast<unsigned char>(*p_) < 0x80)
                ++p_;
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const size_t n = sequence(reinterpret_cast<const unsigned char*>(p_));
                if (n == 0) return false;
                p_ += n;
                // A valid multi-byte character stays part of the run, since its bytes are copied
                // unchanged.
                continue;
            }
            out.append(run, p_);  // an escape
            if (end_ - p_ < 2) return false;
            const char e = p_[1];
            p_ += 2;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned lo = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;
                    }
                    utf8(cp, out);
                    break;
                }
                default: return false;
            }
            // The next run starts after the escape, whose decoded form is already in out.
            run = p_;
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Checks JSON's number grammar by hand first, because from_chars alone would accept forms that
    // JSON does not, such as leading zeros. The kind stored follows nlohmann's: a double if there
    // is a fraction or an exponent, int64_t if there is a minus sign, uint64_t otherwise.
    bool number(Json& out) {
        const char* start = p_;
        const char* q = p_;
        const bool negative = q != end_ && *q == '-';
        if (negative) ++q;
        if (q == end_) return false;
        // A zero ends the integer part at once. In "01" the 1 is left unread, and the caller fails
        // on it.
        if (*q == '0') {
            ++q;
        } else if (digit(*q)) {
            while (q != end_ && digit(*q)) ++q;
        } else {
            return false;
        }
        bool real = false;
        if (q != end_ && *q == '.') {
            real = true;
            ++q;
            if (q == end_ || !digit(*q)) return false;
            while (q != end_ && digit(*q)) ++q;
        }
        if (q != end_ && (*q == 'e' || *q == 'E')) {
            real = true;
            ++q;
            if (q != end_ && (*q == '+' || *q == '-')) ++q;
            if (q == end_ || !digit(*q)) return false;
            while (q != end_ && digit(*q)) ++q;
        }
        p_ = q;
        if (real) {
            double d = 0;
            auto r = std::from_chars(start, q, d, std::chars_format::general);
            // A value out of range fails here, as does a conversion that stops before the end of
            // the scanned text. nlohmann's parser then decides what the number becomes.
            if (r.ec != std::errc() || r.ptr != q) return false;
            out = d;
        } else if (negative) {
            int64_t i = 0;
            auto r = std::from_chars(start, q, i);
            if (r.ec != std::errc() || r.ptr != q) return false;
            out = i;
        } else {
            uint64_t u = 0;
            auto r = std::from_chars(start, q, u);
            if (r.ec != std::errc() || r.ptr != q) return false;
            out = u;
        }
        return true;
    }

    const char* p_;
    const char* end_;
    bool comments_;
};

}  // namespace

Json parseJson(std::string_view text, bool throwOnError, bool allowComments) {
    Json out;
    // A failed fast read costs only time: its partial tree is dropped and the whole text is parsed
    // again. With throwOnError off, bad text comes back as a discarded value, which the caller
    // must test for.
    if (FastJsonReader(text, allowComments).read(out)) return out;
    return Json::parse(text.begin(), text.end(), nullptr, throwOnError, allowComments);
}
// Streams go straight to nlohmann's parser, since the fast reader needs the whole text in memory.
Json parseJson(std::istream& in, bool throwOnError) { return Json::parse(in, nullptr, throwOnError); }
Json parseJson(std::istream&& in, bool throwOnError) { return Json::parse(in, nullptr, throwOnError); }

std::string toJsonText(FieldRef v) {
    // Writes compact text and leaves non-ASCII characters unescaped. Bytes that are not valid
    // UTF-8 become the replacement character; dump would throw on them by default.
    return toJson(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads one JSON value into the field's memory, recursing through records and lists. False means
// the value has the wrong shape or breaks a rule, and parts of the field may already have been
// written by then. An unresolved reference is reported to refs instead and still returns true.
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
            // The object may not be known yet, so binding is left to a callback. It captures the
            // slot's address, which must stay valid until then, and its own copy of the field
            // path, because currentField will have moved on.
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
                // A missing template leaves the pointer null and is reported by name; returning
                // true avoids a second, vaguer error about the kind of value.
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
            // Growing from empty gives new elements, so keys missing from a record in the list
            // cannot keep values from an element that was there before.
            o.resize(v.ptr, j.size());
            for (size_t i = 0; i < j.size(); ++i)
                if (!readJson(j[i], FieldRef{o.at(v.ptr, i), o.elem}, refs)) return false;
            return true;
        }
        // Passes the address of x and treats the components as consecutive floats, as glm lays
        // them out.
        case FieldKind::Vec2: return readFloats(j, &as<glm::vec2>(v).x, 2);
        case FieldKind::Vec3: return readFloats(j, &as<glm::vec3>(v).x, 3);
        case FieldKind::Vec4:
            // A string is taken as a colour code; arrays and objects give the four components
            // directly.
            if (j.is_string()) return detail::parseColor(j.get<std::string>(), as<glm::vec4>(v));
            return readFloats(j, &as<glm::vec4>(v).x, 4);
        case FieldKind::Quat: {
            glm::quat& q = as<glm::quat>(v);
            // Three numbers are angles: [0, 90, 0] is a quarter turn about y, with w and y both
            // about 0.707. Four numbers, or an object, are the components themselves.
            if (j.is_array() && j.size() == 3) {  // euler degrees
                glm::vec3 e;
                if (!readFloats(j, &e.x, 3)) return false;
                q = glm::quat(glm::radians(e));
                return true;
            }
            // Seeded with the current rotation, so components an object leaves out keep their
            // value.
            float f[4] = {q.x, q.y, q.z, q.w};
            if (!readFloats(j, f, 4)) return false;
            // This glm constructor takes w first, while the JSON order is x, y, z, w.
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
                // A name is stored as its position in the list, so names must follow the enum's
                // values, counted from 0.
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

// Reads text as a save, with no resolver, so references and content rules are left alone. error
// may be null. If the last step fails, fields read before the bad one keep their new values, so
// the caller should not rely on v being unchanged.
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
