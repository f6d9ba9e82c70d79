// The start-up check of the service structs: every slot of formedit's groups, left
// empty alone, is named as "group.slot", and the check stops the program with that name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/keys.h"
#include "console/services.h"
#include "engine/form_files.h"
#include "engine/report_file.h"
#include "formedit/formedit.h"
#include "formedit/page_editor.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"
#include "platform/video.h"
#include "inert_services.h"

namespace {

void no_cleanup(void) {}
void no_save(void) {}
void no_restore(const ReportPosition&) {}
void no_position(ReportPosition*) {}
void no_screens(const uint8_t*) {}

struct ServiceWiring : ::testing::Test {
  void SetUp() override {
    wire_inert_services();
    exit_services.cleanup = no_cleanup;
    form_mark_services.emergency_save = no_save;
    report_position_services = {no_restore, no_position};
    form_file_services.ensure_screens = no_screens;
  }
  char name[80];
  const char* first_empty(void) {
    return first_empty_slot(formedit_service_groups, formedit_service_group_count, name, sizeof name);
  }
};

TEST_F(ServiceWiring, EverySlotLeftEmptyIsNamed) {
  ASSERT_EQ(first_empty(), nullptr);
  int slots = 0;
  for (size_t i = 0; i < formedit_service_group_count; i++) {
    const ServiceGroup& g = formedit_service_groups[i];
    for (size_t s = 0; s < g.count; s++, slots++) {
      char* slot = const_cast<char*>(static_cast<const char*>(g.instance)) + g.slots[s].offset;
      char kept[sizeof(service_fn)];
      memcpy(kept, slot, sizeof kept);
      memset(slot, 0, sizeof kept);
      ASSERT_NE(first_empty(), nullptr) << g.name << "." << g.slots[s].name;
      EXPECT_EQ(std::string(name), std::string(g.name) + "." + g.slots[s].name);
      memcpy(slot, kept, sizeof kept);
    }
  }
  EXPECT_EQ(slots, 1 + 1 + 2 + 1 + 6 + 10 + 5);
  // The names are the members' own; with two empty, the earlier group's is named.
  walk_commands.clear_document_recall = nullptr;
  EXPECT_STREQ(first_empty(), "walk_commands.clear_document_recall");
  text_editor_hooks.help_topic = nullptr;
  EXPECT_STREQ(first_empty(), "text_editor_hooks.help_topic");
  page_editor_commands = {};
  EXPECT_STREQ(first_empty(), "text_editor_hooks.help_topic");
  wire_inert_services();
  page_editor_commands.release_document_locks = nullptr;
  EXPECT_STREQ(first_empty(), "page_editor_commands.release_document_locks");
}

// The message row as the stop leaves it, on standard error for the death test.
void show_message_row(void) {
  std::string row;
  for (int c = 0; c < 80; c++) row += static_cast<char>(video_memory[(23 * 80 + c) * 2]);
  std::fprintf(stderr, "[%s]\n", row.c_str());
}

TEST_F(ServiceWiring, AnEmptySlotStopsTheProgramWithItsName) {
  stop_if_unwired(formedit_service_groups, formedit_service_group_count);   // all wired: nothing happens
  EXPECT_EXIT(
      {
        exit_services.cleanup = show_message_row;
        walk_commands.sketch_menu = nullptr;
        push_key(key_enter);   // "Hit RETURN when ready"
        stop_if_unwired(formedit_service_groups, formedit_service_group_count);
      },
      ::testing::ExitedWithCode(1), "\\[Service walk_commands.sketch_menu not wired\\. *\\]");
}

}  // namespace
