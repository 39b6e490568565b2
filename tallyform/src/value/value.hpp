#pragma once
// A formula value: one of six kinds, owning its text and its items.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tallyform {

// The payload-free kind of a value; the order is the kind number.
enum class ValueType : std::uint8_t { String, Float, Int, Boolean, Tuple, Empty };

class Value {
public:
    using Tuple = std::vector<Value>;
    // Alternatives in the order of ValueType.
    using Storage = std::variant<std::string, double, std::int64_t, bool, Tuple, std::monostate>;

    // Empty.
    Value() : storage_(std::monostate{}) {}

    static Value from_string(std::string text) { return Value(Storage(std::in_place_index<0>, std::move(text))); }
    static Value from_float(double number) { return Value(Storage(std::in_place_index<1>, number)); }
    static Value from_int(std::int64_t number) { return Value(Storage(std::in_place_index<2>, number)); }
    static Value from_boolean(bool truth) { return Value(Storage(std::in_place_index<3>, truth)); }
    static Value from_tuple(Tuple items) { return Value(Storage(std::in_place_index<4>, std::move(items))); }
    static Value empty() { return Value(); }

    ValueType type() const { return static_cast<ValueType>(storage_.index()); }
    bool is_string() const { return storage_.index() == 0; }
    bool is_float() const { return storage_.index() == 1; }
    bool is_int() const { return storage_.index() == 2; }
    bool is_boolean() const { return storage_.index() == 3; }
    bool is_tuple() const { return storage_.index() == 4; }
    bool is_empty() const { return storage_.index() == 5; }
    bool is_number() const { return is_float() || is_int(); }

    // Payload access; the kind must match (check with type() or is_...()).
    const std::string& string_payload() const { return *std::get_if<0>(&storage_); }
    double float_payload() const { return *std::get_if<1>(&storage_); }
    std::int64_t int_payload() const { return *std::get_if<2>(&storage_); }
    bool boolean_payload() const { return *std::get_if<3>(&storage_); }
    const Tuple& tuple_payload() const { return *std::get_if<4>(&storage_); }

    const Storage& storage() const { return storage_; }

private:
    explicit Value(Storage storage) : storage_(std::move(storage)) {}
    Storage storage_;
};

// The kind of a value.
ValueType value_kind(const Value& value);
// Deep copies (a Value copies deeply anyway; these name the intent).
Value clone_value(const Value& value);
std::vector<Value> clone_values(const std::vector<Value>& values);

// A String value owning a copy of the text.
Value value_from_text(std::string_view text);
// A String's text unchanged; any other kind its display form.
std::string value_to_text(const Value& value);

// Same kind and same content; Floats compare as IEEE numbers.
bool value_equals(const Value& a, const Value& b);
bool value_differs(const Value& a, const Value& b);
bool values_contain(const std::vector<Value>& list, const Value& value);

}  // namespace tallyform
