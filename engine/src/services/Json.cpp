/*
 * Parses JSON text into one shared, read-only tree and hands out small views of its nodes. parse()
 * makes the root view, getItem() and at() derive further views from it, and the typed getters read
 * the node a view points at. A failed parse, a missing member or a wrong type never throws here:
 * it gives an empty value or the caller's default.
 */
#include "engine/Json.h"

#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace engine {

using Doc = nlohmann::ordered_json;

// A view of one node inside a shared, immutable document.
struct JsonValue::Impl {
    // Shared by the views of one parse, so a child view stays usable after its parent is gone.
    std::shared_ptr<const Doc> root;
    // Points into *root and is set before an Impl is attached, so the type checks test only impl_.
    const Doc* node = nullptr;
};

JsonValue::JsonValue() = default;
JsonValue::~JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;

// Text that fails to parse and the text "null" both give a null value; only `error`, filled on
// failure and cleared on success, tells them apart.
JsonValue JsonValue::parse(const std::string& text, std::string* error) {
    JsonValue v;
    auto doc = std::make_shared<Doc>();
    try {
        *doc = Doc::parse(text);
    } catch (const nlohmann::json::exception& e) {
        std::string why = text.empty() ? std::string("empty text") : std::string(e.what());
        log("Json: cannot parse %zu bytes: %s", text.size(), why.c_str());
        if (error) *error = why;
        return v;
    }
    if (error) error->clear();
    auto impl = std::make_shared<Impl>();
    // Take the pointer before the move below, which leaves doc empty.
    impl->node = doc.get();
    impl->root = std::move(doc);
    v.impl_ = std::move(impl);
    return v;
}


// A missing member and a JSON null look alike here; hasItem() separates them.
bool JsonValue::isNull() const { return !impl_ || impl_->node->is_null(); }
bool JsonValue::isObject() const { return impl_ && impl_->node->is_object(); }
bool JsonValue::isArray() const { return impl_ && impl_->node->is_array(); }
bool JsonValue::isString() const { return impl_ && impl_->node->is_string(); }
bool JsonValue::isNumber() const { return impl_ && impl_->node->is_number(); }
bool JsonValue::isBool() const { return impl_ && impl_->node->is_boolean(); }

JsonValue JsonValue::getItem(const std::string& name) const {
    JsonValue v;
    if (!isObject()) return v;
    auto it = impl_->node->find(name);
    if (it == impl_->node->end()) return v;
    auto impl = std::make_shared<Impl>();
    impl->root = impl_->root;
    impl->node = &*it;
    v.impl_ = std::move(impl);
    return v;
}

bool JsonValue::hasItem(const std::string& name) const {
    return isObject() && impl_->node->contains(name);
}

JsonValue JsonValue::at(size_t index) const {
    JsonValue v;
    if (!isArray() || index >= impl_->node->size()) return v;
    auto impl = std::make_shared<Impl>();
    impl->root = impl_->root;
    impl->node = &(*impl_->node)[index];
    v.impl_ = std::move(impl);
    return v;
}

// The library reports size 1 for a plain number or string, hence the type check.
size_t JsonValue::size() const {
    return (isArray() || isObject()) ? impl_->node->size() : 0;
}

// The ordered document type keeps members in the order of the text.
std::vector<std::string> JsonValue::keys() const {
    std::vector<std::string> out;
    if (!isObject()) return out;
    for (auto it = impl_->node->begin(); it != impl_->node->end(); ++it) out.push_back(it.key());
    return out;
}

std::string JsonValue::getString(const std::string& def) const {
    return isString() ? impl_->node->get_ref<const std::string&>() : def;
}

long long JsonValue::getInt(long long def) const {
    if (!isNumber()) return def;
    const Doc& n = *impl_->node;
    // The parser stores -5 as signed and 5 as unsigned, and the integer test is true for both, so
    // 5 goes to the next branch.
    if (n.is_number_integer() && !n.is_number_unsigned()) return n.get<long long>();
    if (n.is_number_unsigned()) {
        auto u = n.get<unsigned long long>();
        return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                   ? def
                   : static_cast<long long>(u);
    }
    double d = n.get<double>();
    // Truncate a fractional number; one outside the range has no int value.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return def;
    // 2.9 becomes 2 and -2.9 becomes -2; 1e19 has already returned def, so the cast cannot
    // overflow.
    return static_cast<long long>(d);
}

double JsonValue::getDouble(double def) const {
    return isNumber() ? impl_->node->get<double>() : def;
}

bool JsonValue::getBool(bool def) const {
    return isBool() ? impl_->node->get<bool>() : def;
}

std::string JsonValue::getString(const std::string& name, const std::string& def) const {
    return getItem(name).getString(def);
}

long long JsonValue::getInt(const std::string& name, long long def) const {
    return getItem(name).getInt(def);
}

}  // namespace engine
