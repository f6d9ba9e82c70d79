// Private to the form table sources: the compile-time builder of FieldDef arrays, the
// indices of the shared text areas, and the declarations that tie the page tables of the
// several source files together.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/form_tables.h"

namespace form_build {

// Type bytes: field type in the low nibble, number format code in the high nibble.
constexpr uint8_t t_text = ft_text;
constexpr uint8_t t_hot = ft_hot_box;
constexpr uint8_t t_choice = ft_choice;
constexpr uint8_t t_more = ft_continuation;
constexpr uint8_t t_number = ft_number | fmt_number << 4;
constexpr uint8_t t_adjust = ft_adjustment | fmt_adjustment << 4;
constexpr uint8_t t_computed = ft_computed | fmt_computed << 4;
constexpr uint8_t t_right = ft_right_text;
constexpr uint8_t t_hidden = ft_hidden;

// Colour bytes: colour in the low nibble, decimals code in the high nibble. Editable
// fields use colour 6 (their blank cells; the editor shows the text in colour 7),
// computed fields colour 7 and the grid totals colour 8.
constexpr uint8_t c_field = 6;
constexpr uint8_t c_shown = 7;
constexpr uint8_t c_total = 8;
constexpr uint8_t dec(int decimals, uint8_t colour) { return uint8_t(decimals << 4 | colour); }

// Key sets of check groups (entries of the field editor's table): "12", "123", Yes/No.
constexpr uint8_t keys_2 = 1;
constexpr uint8_t keys_3 = 2;
// keys_yes_no (form_tables.h): "12" for a Yes/No pair.

// Indices into form_text_areas.
enum : uint8_t {
  ta_scratch = 0,
  ta_legal = 1,          // subject page, Legal Description: one line of 57, two of 96
  ta_explain = 2,        // question pages: 84 (36 + 48) and five lines of 96, rows 10-21
  ta_explain_low = 3,    // questions 6 and 12: 84 and four lines of 96, rows 12-21
  ta_full_page = 4,      // comments and continuation pages: ten lines of 96, rows 2-21
  ta_underwriter = 5,    // review underwriter's comments: 84 and six of 96, rows 4-17
  ta_count
};

// The form's title line and the frame of the ordinary pages.
inline constexpr char form_title[] = "Residential Appraisal Field Review Report";
inline constexpr Box page_frame = {1, 0, 22, 79};
inline constexpr Box no_frame = {0, 0, 0, 0};
inline constexpr PageText end_of_texts = {0, 0, "", page_text_end};

// A page's text list, whether written out as an array or built as a std::array.
constexpr const PageText* texts_of(const PageText* texts) { return texts; }
template <size_t N>
constexpr const PageText* texts_of(const std::array<PageText, N>& texts) { return texts.data(); }

constexpr uint8_t centre_col(const char* text) {
  return uint8_t((80 - std::char_traits<char>::length(text)) / 2);
}

// Code page 437 line characters.
constexpr char g_horizontal = char(0xC4);
constexpr char g_cross = char(0xC5);
constexpr char g_left_tee = char(0xC3);
constexpr char g_right_tee = char(0xB4);
inline constexpr char cross_text[] = "\xC5";

// A horizontal rule across the page frame (columns 0-79) with a cross where a vertical
// divider meets it; drawn as a page text so that the crossings come out right.
constexpr std::array<char, 81> make_rule(std::initializer_list<int> crossings) {
  std::array<char, 81> line{};
  for (int c = 0; c < 80; c++) line[c] = g_horizontal;
  line[0] = g_left_tee;
  line[79] = g_right_tee;
  for (int c : crossings) line[c] = g_cross;
  line[80] = 0;
  return line;
}

// A grid help line: the row label centred on the 80-column row when printed from
// column 2, so that blanking 76 cells from column 2 removes it without touching row 24.
template <size_t N>
struct Literal {
  char text[N];
  constexpr Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; i++) text[i] = s[i];
  }
};
constexpr int help_col = 2;
constexpr int help_row = 23;
template <size_t N>
constexpr HelpLine make_help(const char (&s)[N]) {
  static_assert(N - 1 <= 76, "help line longer than the row");
  HelpLine line{};
  size_t pad = (80 - (N - 1)) / 2 - help_col;
  for (size_t i = 0; i < pad; i++) line.text[i] = ' ';
  for (size_t i = 0; i < N - 1; i++) line.text[pad + i] = s[i];
  return line;
}
template <Literal L>
inline constexpr HelpLine help = make_help(L.text);

template <int S>
using FieldArray = std::array<FieldDef, form_screen_field_counts[S] + 1>;
template <int S>
using LabelArray = std::array<const char*, form_screen_field_counts[S]>;

// Builds screen S's FieldDef array and label table at compile time; the field count is
// checked against the screen table, so a layout that adds or loses a field does not
// compile.
template <int S>
struct ScreenBuild {
  static constexpr int count = form_screen_field_counts[S];
  FieldArray<S> fields{};
  LabelArray<S> labels{};
  int n = 0;

  constexpr int add(int label_row, int label_col, const char* label, uint8_t type,
                    int data_row, int data_col, int width, uint8_t colour = c_field,
                    uint8_t area = 0) {
    if (n >= count) throw "more fields than the screen holds";
    fields[n] = FieldDef{uint8_t(label_row), uint8_t(label_col),
                         uint32_t(screen_first_field(S) + n), type, uint8_t(data_row),
                         uint8_t(data_col), uint16_t(width), colour, area, 0};
    labels[n] = label;
    return n++;
  }
  // Label and value on one row.
  constexpr int line(int row, int label_col, const char* label, uint8_t type, int data_col,
                     int width, uint8_t colour = c_field, uint8_t area = 0) {
    return add(row, label_col, label, type, row, data_col, width, colour, area);
  }
  // A grid field: its label is the row's help line, printed at the help position while
  // the cursor is in the field (the text is not read here: some are written at run time).
  constexpr int grid(const char* help_line, uint8_t type, int row, int col, int width,
                     uint8_t colour = c_field) {
    return add(help_row, help_col, help_line, type, row, col, width, colour);
  }
  // A field without a label (hidden fields, boxes captioned by page texts).
  constexpr int bare(uint8_t type, int row, int col, int width, uint8_t colour = c_field) {
    return add(row, col, "", type, row, col, width, colour);
  }
  constexpr int box(uint8_t type, int row, int col, uint8_t key_set) {
    return add(row, col, "", type, row, col, 1, c_field, key_set);
  }
  constexpr ScreenBuild& finish() {
    if (n != count) throw "fewer fields than the screen holds";
    fields[count] = FieldDef{0, 0, 0xFFFFFFFF, field_end_type, 0, 0, 0, 0, 0, 0};
    return *this;
  }
};

}  // namespace form_build

// The screens' arrays, defined in form_menu_a.cpp, form_grids.cpp and form_menu_b.cpp.
#define FORM_SCREEN(S, name)                              \
  extern form_build::FieldArray<S> name##_fields;         \
  extern form_build::LabelArray<S> name##_labels;
FORM_SCREEN(0, subject)
FORM_SCREEN(1, sales_history)
FORM_SCREEN(2, q2)
FORM_SCREEN(3, q3)
FORM_SCREEN(4, q4)
FORM_SCREEN(5, q5)
FORM_SCREEN(6, q6)
FORM_SCREEN(7, q6_more)
FORM_SCREEN(8, q7a)
FORM_SCREEN(9, q7b)
FORM_SCREEN(10, q8)
FORM_SCREEN(11, q9)
FORM_SCREEN(12, q10)
FORM_SCREEN(13, q11)
FORM_SCREEN(14, q12)
FORM_SCREEN(15, q12_more)
FORM_SCREEN(16, q13)
FORM_SCREEN(17, q14)
FORM_SCREEN(18, signature)
FORM_SCREEN(19, client_use)
FORM_SCREEN(20, sf_grid_1)
FORM_SCREEN(21, sf_grid_2)
FORM_SCREEN(22, sf_comments_1)
FORM_SCREEN(23, sf_comments_2)
FORM_SCREEN(24, sf_comments_3)
FORM_SCREEN(25, sf_comments_4)
FORM_SCREEN(26, mf_grid_1)
FORM_SCREEN(27, mf_grid_2)
FORM_SCREEN(28, mf_grid_3)
FORM_SCREEN(29, mf_comments_1)
FORM_SCREEN(30, mf_comments_2)
FORM_SCREEN(31, mf_comments_3)
FORM_SCREEN(32, mf_comments_4)
FORM_SCREEN(33, invoice)
FORM_SCREEN(34, letter)
FORM_SCREEN(35, original_1)
FORM_SCREEN(36, original_2)
FORM_SCREEN(37, photo_1)
FORM_SCREEN(38, photo_2)
FORM_SCREEN(39, photo_3)
FORM_SCREEN(40, options)
FORM_SCREEN(41, custom)
#undef FORM_SCREEN

// Page texts and frames of the grid pages, used by Menu B's page table (form_grids.cpp).
extern const PageText sf_grid_1_texts[];
extern const PageText sf_grid_2_texts[];
extern const PageText mf_grid_1_texts[];
// The second and third multi-family pages share one layout of 35 texts and the end item.
using MfGridTexts = std::array<PageText, 36>;
extern const MfGridTexts mf_grid_2_texts;
extern const MfGridTexts mf_grid_3_texts;
extern const Box sf_grid_frame;
extern const Box mf_grid_1_frame;
extern const Box mf_grid_2_frame;
extern const Box mf_grid_3_frame;

// Dividers of the grid pages (form_grids.cpp) and of the other decorated pages
// (form_menu_a.cpp, form_menu_b.cpp), collected by page_decoration.
extern const Divider sf_grid_dividers[6];
extern const Box mf_totals_frame;
extern const Divider mf_grid_1_dividers[5];
extern const Divider mf_grid_2_dividers[5];
extern const Divider mf_grid_3_dividers[5];
extern const Divider signature_dividers[1];
extern const Divider letter_dividers[2];
extern const Divider photo_dividers[3];

// The field and label arrays of a screen, from its compile-time builder. They are mutable:
// the value slots are bound while the screen is resident, and the custom page's labels
// and types change once per run.
#define DEFINE_SCREEN(name)                                                              \
  constinit decltype(name##_build.fields) name##_fields = name##_build.fields;         \
  constinit decltype(name##_build.labels) name##_labels = name##_build.labels;
