// Key tables: the key bindings of a modal loop as compiled-in data. A loop looks its key
// up among the single keys first, then in an ordered list of key classes (a range, the
// digits), and calls its own default for a key bound nowhere.
#pragma once
#include <cstddef>
#include <cstdint>

template <typename Handler>
struct key_binding {
  uint16_t key;
  Handler handler;
};

// A class of keys: the first class whose test holds takes the key.
template <typename Handler>
struct key_class_binding {
  bool (*matches)(uint16_t key);
  Handler handler;
};

// The handler bound to key, or fallback when neither a single key nor a class takes it.
template <typename Handler, size_t N, size_t M>
constexpr Handler find_key_handler(const key_binding<Handler> (&keys)[N],
                                   const key_class_binding<Handler> (&classes)[M],
                                   uint16_t key, Handler fallback) {
  for (const key_binding<Handler>& b : keys)
    if (b.key == key) return b.handler;
  for (const key_class_binding<Handler>& c : classes)
    if (c.matches(key)) return c.handler;
  return fallback;
}

template <typename Handler, size_t N>
constexpr Handler find_key_handler(const key_binding<Handler> (&keys)[N], uint16_t key,
                                   Handler fallback) {
  for (const key_binding<Handler>& b : keys)
    if (b.key == key) return b.handler;
  return fallback;
}

// The loops check their tables with these at compile time, so that a binding can never
// be shadowed silently.
// A key bound twice: the first entry would win and the second never run.
template <typename Handler, size_t N>
constexpr bool keys_distinct(const key_binding<Handler> (&keys)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (keys[i].key == keys[j].key) return false;
  return true;
}

// A single key inside a class: the single key would take it from the class unseen.
template <typename Handler, size_t N, size_t M>
constexpr bool keys_outside_classes(const key_binding<Handler> (&keys)[N],
                                    const key_class_binding<Handler> (&classes)[M]) {
  for (const key_binding<Handler>& b : keys)
    for (const key_class_binding<Handler>& c : classes)
      if (c.matches(b.key)) return false;
  return true;
}
