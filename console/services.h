// The one style of seam between the parts of a program: a plain struct of function
// pointers per service group, null until the program's wiring fills it. Each struct is
// described by a compiled-in table of its slots, so that one check can name the first
// slot still empty right after the wiring, in every build, instead of a silent no-op
// the first time the service is needed.
#pragma once
#include <cstddef>

using service_fn = void (*)(void);

struct ServiceSlot {
  const char* name;
  size_t offset;   // of the member within its struct
};
#define SERVICE_SLOT(group_type, member) ServiceSlot{#member, offsetof(group_type, member)}

// A table describes its struct exactly when the struct holds nothing but function
// pointers and the table names each of them once, in order: checked at compile time next
// to every table, so that a slot added to the struct and forgotten in the table, or the
// other way round, does not build.
template <class Group, size_t N>
constexpr bool slots_cover(const ServiceSlot (&slots)[N]) {
  if (sizeof(Group) != N * sizeof(service_fn)) return false;
  for (size_t i = 0; i < N; i++)
    if (slots[i].offset != i * sizeof(service_fn)) return false;
  return true;
}

// One wired struct to check: its name as the message gives it ("page_editor_commands")
// and the table of its slots.
struct ServiceGroup {
  const char* name;
  const void* instance;
  const ServiceSlot* slots;
  size_t count;
};
template <class Group, size_t N>
constexpr ServiceGroup service_group(const char* name, const Group& instance,
                                     const ServiceSlot (&slots)[N]) {
  return ServiceGroup{name, &instance, slots, N};
}

// The first empty slot of the groups, written as "group.slot" into name; null when every
// slot is filled.
const char* first_empty_slot(const ServiceGroup* groups, size_t count, char* name, size_t size);
// The check every program runs once it has wired its services: a slot still empty stops
// it with "Service <group.slot> not wired." (exit code 1).
void stop_if_unwired(const ServiceGroup* groups, size_t count);
template <size_t N>
void stop_if_unwired(const ServiceGroup (&groups)[N]) {
  stop_if_unwired(groups, N);
}
