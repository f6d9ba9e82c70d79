// Inert doubles for every service slot of formedit's editors and walk, for the tests
// that run them without the parts behind the slots: nothing is linked, stored, recalled
// or calculated, and the document keys beep. A test of one slot puts its own in.
#pragma once
#include "console/keys.h"
#include "formedit/page_editor.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"

inline void wire_inert_services(void) {
  text_editor_hooks = TextEditorHooks{
      .document_keys =
          [](uint16_t) {
            beep();
            return int(document_keep_editing);
          },
      .document_active = [] { return 0; },
      .document_recalling = [] { return 0; },
      .field_addendum = [] {},
      .field_overflow = [] {},
      .help_topic = [] { return 0; },
  };
  page_editor_commands = PageEditorCommands{
      .grid_entry_shortcuts = [](int, TextArea*) {},
      .grid_swap_key = [](int) {},
      .grid_jump_key = [](int) { return 0; },
      .options = [] {},
      .extract_comparable = [] {},
      .extract_section = [] {},
      .store_documents = [](FieldDef*, TextArea*, int field) { return field; },
      .calculator = [](int*) { return 0; },
      .addendum_linked = [](const char*) { return 0; },
      .release_document_locks = [](const char*) {},
  };
  walk_commands = WalkCommands{
      .grid_zap_column = [] {},
      .grid_page_key = [](int) {},
      .addendum_sections = [] {},
      .sketch_menu = [] {},
      .clear_document_recall = [] {},
  };
}
