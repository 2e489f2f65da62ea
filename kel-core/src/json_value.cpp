// The value layer of the JSON reader: Value, the ordered Object, and the builder that turns the
// reader's events into them.
#include "kel-core/include/kel/core/json.h"

#include <new>
#include <utility>

namespace kel::json {

// ---- Value ----

Value Value::of_bool(bool b) {
  Value v;
  v.kind_ = Kind::boolean;
  v.boolean_ = b;
  return v;
}
Value Value::of_number(const Number& n) {
  Value v;
  v.kind_ = Kind::number;
  new (&v.number_) Number(n);
  return v;
}
Value Value::of_string(Text s) {
  Value v;
  v.kind_ = Kind::string;
  // Constructed in place because no Text lives in string_ yet; an assignment would first try to
  // release one. The list and object makers do the same.
  new (&v.string_) Text(std::move(s));
  return v;
}
Value Value::of_list(Vec<Value> items) {
  Value v;
  v.kind_ = Kind::list;
  new (&v.list_) Vec<Value>(std::move(items));
  return v;
}
Value Value::of_object(Object o) {
  Value v;
  v.kind_ = Kind::object;
  new (&v.object_) Object(std::move(o));
  return v;
}

// Starts as null because move_from() overwrites without destroying anything.
Value::Value(Value&& other) noexcept : kind_(Kind::null) {
  move_from(other);
}

Value& Value::operator=(Value&& other) noexcept {
  // Without this test a self-move would destroy the value before moving it.
  if (this != &other) {
    destroy();
    move_from(other);
  }
  return *this;
}

Value::~Value() {
  destroy();
}

// Ends the lifetime of the member that kind_ names; for a list or an object this runs down through
// the nested values. Setting the kind to null makes a second call harmless.
void Value::destroy() noexcept {
  switch (kind_) {
  case Kind::string:
    string_.~Text();
    break;
  case Kind::list:
    list_.~Vec<Value>();
    break;
  case Kind::object:
    object_.~Object();
    break;
  default:
    break;
  }
  kind_ = Kind::null;
}

// Leaves `other` null; this must hold nothing.
void Value::move_from(Value& other) noexcept {
  kind_ = other.kind_;
  switch (kind_) {
  case Kind::boolean:
    boolean_ = other.boolean_;
    break;
  case Kind::number:
    new (&number_) Number(other.number_);
    break;
  case Kind::string:
    new (&string_) Text(std::move(other.string_));
    break;
  case Kind::list:
    new (&list_) Vec<Value>(std::move(other.list_));
    break;
  case Kind::object:
    new (&object_) Object(std::move(other.object_));
    break;
  case Kind::null:
    break;
  }
  // A moved-from member is still a live object, so its destructor has to run before the kind
  // becomes null.
  other.destroy();
}

bool Value::as_bool() const {
  if (kind_ != Kind::boolean) fail("JSON value is not a boolean");
  return boolean_;
}
const Number& Value::as_number() const {
  if (kind_ != Kind::number) fail("JSON value is not a number");
  return number_;
}
// The view points into this value's own bytes and must not outlive them.
std::string_view Value::as_string() const {
  if (kind_ != Kind::string) fail("JSON value is not a string");
  return string_.view();
}
const Vec<Value>& Value::as_list() const {
  if (kind_ != Kind::list) fail("JSON value is not a list");
  return list_;
}
const Object& Value::as_object() const {
  if (kind_ != Kind::object) fail("JSON value is not an object");
  return object_;
}

// Moves the object out and leaves this value null, so a second call fails.
Object Value::take_object() {
  if (kind_ != Kind::object) fail("JSON value is not an object");
  Object o(std::move(object_));
  destroy();
  return o;
}

// ---- Object ----

Object::~Object() = default;

namespace {
// First index whose key is not below `key`.
std::size_t lower_bound(const Vec<Entry>& entries, std::string_view key) {
  // Keys before lo are below the wanted key and keys from hi on are not. Among a, c, e a search
  // for d moves lo to 2, then hi to 2, and returns 2.
  std::size_t lo = 0, hi = entries.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (Text::compare_bytes(entries.data()[mid].key.view(), key) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}
} // namespace

// The pointer leads into the entry list, so an insert, which may shift or reallocate entries, can
// invalidate it.
const Value* Object::find(std::string_view key) const {
  std::size_t i = lower_bound(entries_, key);
  if (i < entries_.size() && entries_.data()[i].key.view() == key) return &entries_.data()[i].value;
  return nullptr;
}

// Keeps the entries sorted by key bytes, which the binary search relies on, so the order in the
// text is lost. A repeated key keeps its last value: {"a":1,"a":2} gives 2.
void Object::insert(Text key, Value value) {
  std::size_t i = lower_bound(entries_, key.view());
  if (i < entries_.size() && entries_.data()[i].key == key) {
    entries_.data()[i].value = std::move(value); // the earlier value goes here
    return;
  }
  entries_.insert(i, Entry{std::move(key), std::move(value)});
}

// ---- Builder ----

namespace {

// One open container; the flag tells whether list or map is being filled.
struct Frame {
  bool object;
  Vec<Value> list;
  Object map;
  Text key; // the object's pending key
};

// Builds the tree bottom-up on a stack of frames. For {"a":[1]} the 1 joins the list's frame, the
// closing bracket pops that frame and files the list under "a", and the closing brace makes the
// object the root.
class Builder final : public Handler {
public:
  Value root;

  const char* on_null() override { return complete(Value()); }
  const char* on_bool(bool b) override { return complete(Value::of_bool(b)); }
  const char* on_number(const Number& n) override { return complete(Value::of_number(n)); }
  const char* on_string(std::string_view s) override {
    // Copies the bytes, since the view may lie in the reader's scratch buffer.
    return complete(Value::of_string(Text::from(s)));
  }
  const char* on_begin_list() override {
    frames_.push(Frame{false, {}, {}, {}});
    return nullptr;
  }
  const char* on_end_list() override {
    // Popped before complete() runs, so that the top frame is then the parent.
    Frame frame = frames_.pop();
    return complete(Value::of_list(std::move(frame.list)));
  }
  const char* on_begin_object() override {
    frames_.push(Frame{true, {}, {}, {}});
    return nullptr;
  }
  const char* on_key(std::string_view key) override {
    frames_.back().key = Text::from(key);
    return nullptr;
  }
  const char* on_end_object() override {
    Frame frame = frames_.pop();
    return complete(Value::of_object(std::move(frame.map)));
  }

private:
  const char* complete(Value v) {
    if (frames_.empty()) {
      root = std::move(v);
    } else if (Frame& top = frames_.back(); top.object) {
      // The key is already set, because the reader reports one before each value of an object.
      top.map.insert(std::move(top.key), std::move(v));
    } else {
      top.list.push(std::move(v));
    }
    return nullptr;
  }

  Vec<Frame> frames_;
};

} // namespace

// Leaves out untouched on failure; the partial tree goes with the builder.
bool parse_value(std::string_view text, Value& out, ParseError& error) {
  Builder builder;
  if (!read(text, builder, error)) return false;
  out = std::move(builder.root);
  return true;
}

bool parse_object(std::string_view text, Object& out, ParseError& error) {
  std::size_t i = 0;
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
    ++i;
  if (i == text.size()) {
    error = error_at(text, i, "EOF while parsing a value");
    return false;
  }
  // Refuses another kind of root before anything is built.
  if (text[i] != '{') {
    error = error_at(text, i, "expected `{`");
    return false;
  }
  Value v;
  // Parses the whole text and not the rest from i, so error offsets count from its start.
  if (!parse_value(text, v, error)) return false;
  out = v.take_object();
  return true;
}

} // namespace kel::json
