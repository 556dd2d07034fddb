// A small JSON reader: parse with an error text, items by name, strings and ints.
// Wrong types and missing items give the caller's default.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class JsonValue {
public:
    JsonValue();  // null
    ~JsonValue();
    JsonValue(const JsonValue&);
    JsonValue& operator=(const JsonValue&);

    // On failure returns a null value and sets `error`.
    static JsonValue parse(const std::string& text, std::string* error = nullptr);

    bool isNull() const;
    bool isObject() const;
    bool isArray() const;
    bool isString() const;
    bool isNumber() const;
    bool isBool() const;

    // A missing item (or a non-object) gives a null value.
    JsonValue getItem(const std::string& name) const;
    bool hasItem(const std::string& name) const;
    JsonValue at(size_t index) const;
    size_t size() const;  // array or object items
    std::vector<std::string> keys() const;  // object keys in document order

    std::string getString(const std::string& def = "") const;
    long long getInt(long long def = 0) const;
    double getDouble(double def = 0) const;
    bool getBool(bool def = false) const;
    // Shorthands: getItem(name).getString(def) and so on.
    std::string getString(const std::string& name, const std::string& def) const;
    long long getInt(const std::string& name, long long def) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace engine
