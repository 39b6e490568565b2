#pragma once
// A formula value: one of six kinds, owning its text and its items.
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace tallyform {

// The payload-free kind of a value; the order is the kind number.
enum class ValueType : std::uint8_t { String, Float, Int, Boolean, Tuple, Empty };

class Value {
 public:
  using Tuple = std::vector<Value>;

  // Empty.
  Value() noexcept : type_(ValueType::Empty), int_(0) {}
  Value(const Value& other) : type_(ValueType::Empty), int_(0) { construct_from(other); }
  Value(Value&& other) noexcept : type_(ValueType::Empty), int_(0) { construct_from(std::move(other)); }
  Value& operator=(const Value& other) {
    if (this != &other) {
      Value copy(other);  // `other` may live inside this value
      reset();
      construct_from(std::move(copy));
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      reset();
      construct_from(std::move(other));
    }
    return *this;
  }
  ~Value() { reset(); }

  static Value from_string(std::string text) {
    Value v;
    new (&v.string_) std::string(std::move(text));
    v.type_ = ValueType::String;
    return v;
  }
  static Value from_float(double number) noexcept {
    Value v;
    v.type_ = ValueType::Float;
    v.float_ = number;
    return v;
  }
  static Value from_int(std::int64_t number) noexcept {
    Value v;
    v.type_ = ValueType::Int;
    v.int_ = number;
    return v;
  }
  static Value from_boolean(bool truth) noexcept {
    Value v;
    v.type_ = ValueType::Boolean;
    v.boolean_ = truth;
    return v;
  }
  static Value from_tuple(Tuple items) {
    Value v;
    new (&v.tuple_) Tuple(std::move(items));
    v.type_ = ValueType::Tuple;
    return v;
  }
  static Value empty() noexcept { return Value(); }

  ValueType type() const { return type_; }
  bool is_string() const { return type_ == ValueType::String; }
  bool is_float() const { return type_ == ValueType::Float; }
  bool is_int() const { return type_ == ValueType::Int; }
  bool is_boolean() const { return type_ == ValueType::Boolean; }
  bool is_tuple() const { return type_ == ValueType::Tuple; }
  bool is_empty() const { return type_ == ValueType::Empty; }
  bool is_number() const { return is_float() || is_int(); }

  // Payload access; the kind must match (check with type() or is_...()).
  const std::string& string_payload() const { return string_; }
  double float_payload() const { return float_; }
  std::int64_t int_payload() const { return int_; }
  bool boolean_payload() const { return boolean_; }
  const Tuple& tuple_payload() const { return tuple_; }

 private:
  // A hand-made union rather than std::variant: the evaluator moves and
  // drops numbers all the time, and this keeps those steps inline and free.
  void reset() noexcept {
    if (type_ == ValueType::String) {
      string_.~basic_string();
    } else if (type_ == ValueType::Tuple) {
      tuple_.~Tuple();
    }
    type_ = ValueType::Empty;
  }
  // Expects this value to hold no text or items.
  void construct_from(const Value& other) {
    switch (other.type_) {
      case ValueType::String: new (&string_) std::string(other.string_); break;
      case ValueType::Tuple: new (&tuple_) Tuple(other.tuple_); break;
      case ValueType::Float: float_ = other.float_; break;
      case ValueType::Int: int_ = other.int_; break;
      case ValueType::Boolean: boolean_ = other.boolean_; break;
      case ValueType::Empty: break;
    }
    type_ = other.type_;
  }
  void construct_from(Value&& other) noexcept {
    switch (other.type_) {
      case ValueType::String: new (&string_) std::string(std::move(other.string_)); break;
      case ValueType::Tuple: new (&tuple_) Tuple(std::move(other.tuple_)); break;
      case ValueType::Float: float_ = other.float_; break;
      case ValueType::Int: int_ = other.int_; break;
      case ValueType::Boolean: boolean_ = other.boolean_; break;
      case ValueType::Empty: break;
    }
    type_ = other.type_;
  }

  ValueType type_;
  union {
    std::string string_;
    double float_;
    std::int64_t int_;
    bool boolean_;
    Tuple tuple_;
  };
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
