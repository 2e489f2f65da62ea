// Vec<T>: the one list type of kel code.
//
// Its layout is the boundary's list descriptor (capacity, address of the first element,
// length, each 64 bits), so a Challenge or Solution built of Vecs *is* the boundary record.
// Memory comes from kel::rt (the metered host allocator inside the module) with exact sizes:
// a Vec of capacity c holds one block of c * sizeof(T) bytes at alignment alignof(T), and a Vec
// of capacity 0 holds none. Growth goes through the allocator's reallocate, so elements are
// relocated bytewise: T must not point into itself (no kel type does).
//
// Indexing is checked and fails (kel::fail) on an index out of range; a byte size beyond the
// signed 64-bit range fails with "capacity overflow". Vec is move-only; clone() copies with
// capacity equal to length.
#pragma once

#include "kel-core/include/kel/core/failure.h"
#include "runtime/include/kel/runtime/allocator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace kel {

template <typename T> class Vec {
public:
  Vec() noexcept = default;
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  Vec(Vec&& other) noexcept : cap_(other.cap_), ptr_(other.ptr_), len_(other.len_) {
    other.cap_ = 0;
    other.ptr_ = dangling();
    other.len_ = 0;
  }
  Vec& operator=(Vec&& other) noexcept {
    if (this != &other) {
      release();
      cap_ = other.cap_;
      ptr_ = other.ptr_;
      len_ = other.len_;
      other.cap_ = 0;
      other.ptr_ = dangling();
      other.len_ = 0;
    }
    return *this;
  }
  ~Vec() { release(); }

  // An empty list with room for exactly n elements (no block when n is 0).
  static Vec with_capacity(std::size_t n) {
    Vec v;
    v.grow_exact_to(n);
    return v;
  }
  // n copies of value, in one exact block.
  static Vec filled(std::size_t n, const T& value) {
    Vec v = with_capacity(n);
    for (std::size_t i = 0; i < n; ++i)
      new (v.ptr_ + i) T(value);
    v.len_ = n;
    return v;
  }
  // n zero-valued elements from one zero-filled block (trivial types only).
  static Vec zeroed(std::size_t n) {
    static_assert(std::is_trivial_v<T>, "zeroed() needs a trivial element type");
    Vec v;
    if (n != 0) {
      std::size_t bytes = byte_size(n);
      if constexpr (sizeof(T) != 0)
        v.ptr_ = static_cast<T*>(rt::allocate_zeroed(bytes, alignof(T)));
      v.cap_ = n;
    }
    v.len_ = n;
    return v;
  }
  static Vec from(const T* items, std::size_t n) {
    Vec v = with_capacity(n);
    v.extend_from(items, n);
    return v;
  }

  Vec clone() const {
    Vec v = with_capacity(len_);
    if constexpr (std::is_trivially_copyable_v<T>) {
      v.extend_from(ptr_, len_);
      return v;
    }
    for (std::size_t i = 0; i < len_; ++i) {
      if constexpr (kHasClone<T>) {
        new (v.ptr_ + i) T(ptr_[i].clone());
      } else {
        new (v.ptr_ + i) T(ptr_[i]);
      }
    }
    v.len_ = len_;
    return v;
  }

  std::size_t size() const { return len_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return len_ == 0; }
  T* data() { return ptr_; }
  const T* data() const { return ptr_; }
  T* begin() { return ptr_; }
  T* end() { return ptr_ + len_; }
  const T* begin() const { return ptr_; }
  const T* end() const { return ptr_ + len_; }

  T& operator[](std::size_t i) {
    check_index(i, len_);
    return ptr_[i];
  }
  const T& operator[](std::size_t i) const {
    check_index(i, len_);
    return ptr_[i];
  }
  T& back() { return (*this)[len_ - 1]; }
  const T& back() const { return (*this)[len_ - 1]; }

  // Inlined: it sits in hot loops, and in metered code every call that is not inlined also
  // pays a commit at its return.
  [[gnu::always_inline]] void push(T value) {
    if (__builtin_expect(len_ == cap_, 0)) grow_for(1);
    new (ptr_ + len_) T(std::move(value));
    ++len_;
  }
  template <typename... Args> T& emplace(Args&&... args) {
    if (len_ == cap_) grow_for(1);
    T* slot = new (ptr_ + len_) T(std::forward<Args>(args)...);
    ++len_;
    return *slot;
  }
  T pop() {
    if (len_ == 0) fail("pop from an empty list");
    --len_;
    T value = std::move(ptr_[len_]);
    ptr_[len_].~T();
    return value;
  }
  // Trivially copyable elements are copied by the C library's memcpy: in the metered module a
  // copy loop is charged per element, and restarts copy whole clause lists.
  void extend_from(const T* items, std::size_t n) {
    if (cap_ - len_ < n) grow_for(n);
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (n != 0) std::memcpy(static_cast<void*>(ptr_ + len_), items, n * sizeof(T));
    } else {
      for (std::size_t i = 0; i < n; ++i)
        new (ptr_ + len_ + i) T(items[i]);
    }
    len_ += n;
  }
  // Appends n elements that the caller writes before reading them (trivial types only) and
  // returns the first.
  T* extend_uninitialized(std::size_t n) {
    static_assert(std::is_trivial_v<T>, "extend_uninitialized() needs a trivial element type");
    if (cap_ - len_ < n) grow_for(n);
    T* first = ptr_ + len_;
    len_ += n;
    return first;
  }
  // Inserts at `index` (<= size), shifting the tail up by one.
  void insert(std::size_t index, T value) {
    if (index > len_) fail_index(index, len_ + 1, __builtin_FILE(), __builtin_LINE());
    if (len_ == cap_) grow_for(1);
    std::memmove(static_cast<void*>(ptr_ + index + 1), static_cast<const void*>(ptr_ + index),
                 (len_ - index) * sizeof(T));
    new (ptr_ + index) T(std::move(value));
    ++len_;
  }
  void truncate(std::size_t n) {
    if constexpr (std::is_trivially_destructible_v<T>) {
      if (len_ > n) len_ = n;
    } else {
      while (len_ > n)
        ptr_[--len_].~T();
    }
  }
  void clear() { truncate(0); }
  // Ensures room for `additional` more elements, growing geometrically.
  void reserve(std::size_t additional) {
    if (cap_ - len_ < additional) grow_for(additional);
  }
  // Ensures room for `additional` more elements, growing to exactly that.
  void reserve_exact(std::size_t additional) {
    if (cap_ - len_ < additional) grow_exact_to(checked_sum(len_, additional));
  }

private:
  template <typename U> static constexpr bool kHasClone = requires(const U& u) { u.clone(); };

  static T* dangling() { return reinterpret_cast<T*>(alignof(T)); }

  static std::size_t byte_size(std::size_t n) {
    if (n > static_cast<std::size_t>(INT64_MAX) / (sizeof(T) == 0 ? 1 : sizeof(T)))
      fail("capacity overflow");
    return n * sizeof(T);
  }
  static std::size_t checked_sum(std::size_t a, std::size_t b) {
    std::size_t s;
    if (__builtin_add_overflow(a, b, &s)) fail("capacity overflow");
    return s;
  }

  void grow_for(std::size_t additional) {
    std::size_t needed = checked_sum(len_, additional);
    std::size_t doubled = cap_ * 2;
    std::size_t min_cap = sizeof(T) == 1 ? 8 : sizeof(T) <= 1024 ? 4 : 1;
    std::size_t target = needed > doubled ? needed : doubled;
    if (target < min_cap) target = min_cap;
    grow_exact_to(target);
  }

  // Inlined, as the allocator is: a list made with room for its elements (one a clause in
  // preprocessing) would otherwise pay a commit at this function's return.
  [[gnu::always_inline]] void grow_exact_to(std::size_t new_cap) {
    if (new_cap <= cap_) return;
    std::size_t bytes = byte_size(new_cap);
    if (cap_ == 0) {
      ptr_ = static_cast<T*>(rt::allocate(bytes, alignof(T)));
    } else {
      ptr_ = static_cast<T*>(rt::reallocate(ptr_, cap_ * sizeof(T), alignof(T), bytes));
    }
    cap_ = new_cap;
  }

  void release() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (std::size_t i = 0; i < len_; ++i)
        ptr_[i].~T();
    }
    if (cap_ != 0) rt::deallocate(ptr_, cap_ * sizeof(T), alignof(T));
    cap_ = 0;
    ptr_ = dangling();
    len_ = 0;
  }

  std::uint64_t cap_ = 0;
  T* ptr_ = dangling();
  std::uint64_t len_ = 0;
};

} // namespace kel
