// Menu A: the pages of the review report itself (screens 0-19) and Menu A's page table.
//
// Every ordinary page has the form's title on row 0, its frame on rows 1-22 with the
// page title on the frame's top line, and its fields on rows 2-21; labels are in colour
// 4, fixed texts of a question in colour 4 (the question hooks highlight them in 5).
#include <array>
#include <string>

#include "engine/form_build.h"

using namespace form_build;

namespace {

// The four values of an item are row, column, text and colour. This one goes first in each text
// list, so on all pages the form's title is item 0 and the page's own title item 1.
constexpr PageText title_item = {0, 19, form_title, 0};
// The column is worked out from the text, so a retitled page stays centred without any number
// being edited.
constexpr PageText page_title(const char* text) { return {1, centre_col(text), text, 0}; }
// The casts are needed because braces refuse to narrow an int that is only a parameter. A value
// above 255 would wrap silently, so callers have to pass real screen positions.
constexpr PageText label_text(int row, int col, const char* text) {
  return {uint8_t(row), uint8_t(col), text, 4};
}

// ---------------------------------------------------------------------------------------
// Subject (AA, screen 0)

constexpr auto subject_rule = make_rule({});

// The lambda is called on the spot, so the page is laid out at compile time. The order of the
// calls gives the fields their numbers, shown at the right; inserting a line renumbers those after
// it. Values start one or more blanks after their labels: "Property Address:" fills columns 2-18
// and its value starts at 20. Row 16 has no field because the rule is drawn there.
constexpr auto subject_build = [] {
  ScreenBuild<scr_subject> b;
  b.line(3, 2, "File No.:", t_text, 12, 15);                                    // 0
  b.line(4, 2, "Property Address:", t_text, 20, 50);                            // 1
  b.line(5, 2, "City:", t_text, 8, 25);                                         // 2
  b.line(5, 35, "State:", t_text, 42, 2);                                       // 3
  b.line(5, 47, "Zip Code:", t_text, 57, 10);                                   // 4
  // This field runs over several rows inside the ta_legal area, which is why the next field is
  // placed no higher than row 13.
  b.line(7, 2, "Legal Description:", t_text, 21, 249, c_field, ta_legal);       // 5
  b.line(13, 2, "County:", t_text, 10, 25);                                     // 6
  b.line(13, 38, "Census Tract:", t_text, 52, 10);                              // 7
  b.line(14, 2, "Map Reference:", t_text, 17, 20);                              // 8
  b.line(15, 2, "Borrower:", t_text, 12, 40);                                   // 9
  b.line(17, 2, "Review Appraiser:", t_text, 20, 36);                           // 10
  b.line(18, 2, "Company Name:", t_text, 20, 40);                               // 11
  b.line(19, 2, "Company Address:", t_text, 20, 40);                            // 12
  b.line(20, 2, "City, State, Zip:", t_text, 20, 40);                           // 13
  b.line(21, 2, "Telephone:", t_text, 20, 14);                                  // 14
  return b.finish();
}();

const PageText subject_texts[] = {
    title_item,
    page_title("*** Subject ***"),
    {16, 0, subject_rule.data(), 3},
    end_of_texts,
};

// ---------------------------------------------------------------------------------------
// 1. Sales and Refinance History (AB, screen 1): five rows of six fields; the column
// headings are items 5-14 (two lines for the first four columns, one for the others).

constexpr int history_cols[6] = {2, 11, 21, 31, 41, 64};

// Fields are numbered row by row, so a field's number is 6 * k plus its column index: the mortgage
// amount of the third row (k = 2) is field 6 * 2 + 3 = 15, on screen row 14. The labels are empty
// because the headings are page texts shared by all five rows.
constexpr auto sales_history_build = [] {
  ScreenBuild<scr_sales_history> b;
  for (int k = 0; k < 5; k++) {
    int row = 10 + 2 * k;
    // Each width leaves one blank before the next column: 2 + 8 = 10 and the next starts at 11, 41
    // + 22 = 63 and the next starts at 64. Widening a field means moving the columns after it in
    // history_cols.
    b.add(row, history_cols[0], "", t_text, row, history_cols[0], 8);     // recording date
    b.add(row, history_cols[1], "", t_number, row, history_cols[1], 9);   // sales price
    b.add(row, history_cols[2], "", t_number, row, history_cols[2], 9);   // asking price
    b.add(row, history_cols[3], "", t_number, row, history_cols[3], 9);   // mortgage amount
    b.add(row, history_cols[4], "", t_text, row, history_cols[4], 22);    // grantor/grantee
    b.add(row, history_cols[5], "", t_text, row, history_cols[5], 14);    // data source
  }
  return b.finish();
}();

// The order matters as well as the positions, since items are known by number: two titles, three
// lines of instructions, then the headings. For the right alignment, the sales price fills columns
// 11-19, so the five letters of "Sales" start at 15.
const PageText sales_history_texts[] = {
    title_item,
    page_title("*** 1. Sales and Refinance History ***"),
    label_text(3, 2, "1. List every sale, transfer and refinancing of the subject property in"),
    label_text(4, 2, "   the three years before the effective date of the original appraisal,"),
    label_text(5, 2, "   and its current listing, if any. Leave the rows that are not needed empty."),
    label_text(7, 2, "Recording"),
    label_text(8, 2, "Date"),
    // The amounts stand right-aligned in their columns, and so do their headings: a
    // heading at the column's left would run into the wider "Recording" before it.
    label_text(7, 15, "Sales"),
    label_text(8, 15, "Price"),
    label_text(7, 24, "Asking"),
    label_text(8, 25, "Price"),
    label_text(7, 32, "Mortgage"),
    label_text(8, 34, "Amount"),
    label_text(8, 41, "Grantor/Grantee"),
    label_text(8, 64, "Data Source"),
    end_of_texts,
};

// ---------------------------------------------------------------------------------------
// Question pages (AC-AP, screens 2-17). An answer group at fields 0-1 (Yes, No) or 0-2
// (Yes, No, N/A) captioned by page texts, then the explanation area. The page texts are
// the title items 0-1, the question lines from item 2, the box captions, and on
// questions 6 and 12 the lines that lead into the explanation. Questions 6 and 12 go on
// to a continuation page holding one full-page field.

constexpr int box_cols[3] = {14, 22, 31};
// Each caption ends one blank before its box in box_cols: "Yes" fills 10-12 for the box at 14,
// "No" 19-20 for 22, "N/A" 27-29 for 31. The two arrays have to be changed together.
constexpr int caption_cols[3] = {10, 19, 27};
// Same order as the boxes, so a page with two boxes takes just the first two names.
constexpr const char* caption_names[3] = {"Yes", "No", "N/A"};

// The explanation's value starts at this column; its label ends one blank before it.
constexpr int explain_col = 28;
// Right-aligns the label against the value. "If No, explain:" has 15 characters, so it starts at
// 28 - 1 - 15 = 12, fills columns 12-26 and leaves 27 blank. A label longer than 27 characters
// would get a negative column. char_traits measures the text because its length can be used at
// compile time.
constexpr int label_before_value(const char* label) {
  return explain_col - 1 - static_cast<int>(std::char_traits<char>::length(label));
}

// The standard explanation: rows 10-21, decided by "No" (question 13: by "Yes").
constexpr int explain_size = 564;
// For the explanations that start at row 12 instead of row 10, to make room for the lead-in lines;
// with two rows fewer they hold less text.
constexpr int explain_low_size = 468;
constexpr const char* if_no = "If No, explain:";
constexpr const char* if_yes = "If Yes, explain:";

constexpr int question_first_row = 3;
// Question 14 uses all six lines, rows 3-8, which leaves row 9 blank before its comments at row
// 10.
constexpr int question_max_lines = 6;
constexpr int lead_max_lines = 3;

// One question page. The question's lines stand from row 3; the lines that lead into the
// explanation from two rows below the answer group.
struct QuestionPage {
  // The key by which question_page finds the entry; it has to be unique, as the first match is
  // taken.
  int screen;
  const char* title;
  // Unused places at the end are null and stop the loop that copies the lines. When all six are
  // used there is no null, and only the loop's bound stops it.
  const char* lines[question_max_lines];
  // One blank row below the question: first row 3, plus the number of lines, plus 1. Four lines
  // give 8, two give 6. It is stored, not computed, so adding a line means moving it too. It is 0,
  // and has no effect, on a page without boxes or lead-in lines.
  int answer_row;
  int boxes;               // 2 (Yes, No), 3 (Yes, No, N/A) or 0 (no answer group)
  // Empty on pages whose label alone introduces the explanation; ended by a null or by the bound,
  // as with the question lines.
  const char* lead[lead_max_lines];
  int explain_row;
  const char* label;
  // Goes together with area_size and explain_row: ta_explain with 564 and row 10, ta_explain_low
  // with 468 and row 12.
  uint8_t area;
  int area_size;
};

// Both the fields and the texts of a question page are built from its entry here, so boxes and
// captions cannot disagree in number or row. Entries are found by their screen, not by their
// position in the table.
constexpr QuestionPage question_pages[] = {
    {scr_q2, "*** 2. Description of Neighborhood ***",
     {"2. Is the original report's description of the neighborhood, including its",
      "   boundaries, land use, growth, property values, supply and demand and",
      "   marketing time, accurate and in line with what the reviewer found in",
      "   the neighborhood?"},
     8, 2, {}, 10, if_no, ta_explain, explain_size},
    {scr_q3, "*** 3. Description of Site ***",
     {"3. Is the description of the site (dimensions, area, zoning and its use,",
      "   utilities, off-site improvements, easements and adverse conditions)",
      "   accurate and complete?"},
     7, 2, {}, 10, if_no, ta_explain, explain_size},
    {scr_q4, "*** 4. Description of Improvements ***",
     {"4. Is the description of the improvements (design, age, condition, room",
      "   count, living area and quality of construction) accurate and borne",
      "   out by the reviewer's inspection?"},
     7, 2, {}, 10, if_no, ta_explain, explain_size},
    {scr_q5, "*** 5. Neighborhood Compatibility ***",
     {"5. Does the subject conform to its neighborhood, and are the differences",
      "   between the subject and the comparables properly recognized?"},
     6, 2, {}, 10, if_no, ta_explain, explain_size},
    {scr_q6, "*** 6. Comparables, Representative ***",
     {"6. Are the comparable sales representative of the subject's market and",
      "   the most similar sales that were available as of the effective date",
      "   of the original appraisal?"},
     7, 2,
     {"If No, name the comparables that are not representative and describe the",
      "better sales that were available (the explanation goes on to page 2):"},
     12, "Explanation:", ta_explain_low, explain_low_size},
    {scr_q7a, "*** 7. (a) Comparables, Confirmed ***",
     {"7. (a) Were the sales data of the comparables (price, date, financing and",
      "       concessions) confirmed through a reliable source other than the",
      "       original appraiser?"},
     7, 2, {}, 10, if_no, ta_explain, explain_size},
    {scr_q7b, "*** 7. (b) Comparables, Closed ***",
     {"7. (b) Had every comparable sale closed, rather than being pending or",
      "       listed, by the effective date of the original appraisal?"},
     6, 2, {}, 10, if_no, ta_explain, explain_size},
    {scr_q8, "*** 8. Comparables, Data Accuracy ***",
     {"8. Are the data reported for each comparable (location, site, view, design,",
      "   age, condition, room count and living area) accurate as far as the",
      "   reviewer could verify them?"},
     7, 2, {}, 10, if_no, ta_explain, explain_size},
    {scr_q9, "*** 9. Comparables, Adjustments ***",
     {"9. Are the individual adjustments to the comparables reasonable, borne out",
      "   by the market and applied consistently from one comparable to the",
      "   next, in direction as well as in amount?"},
     7, 2, {}, 10, if_no, ta_explain, explain_size},
    {scr_q10, "*** 10. Comparables, Rental and Expense Data ***",
     {"10. Are the comparable rentals and the operating expense data used in the",
      "    income approach appropriate and accurately reported? Answer N/A when",
      "    the original report has no income approach."},
     7, 3, {}, 10, if_no, ta_explain, explain_size},
    {scr_q11, "*** 11. PUD, Project Description ***",
     {"11. Is the description of the PUD or condominium project (phases, units,",
      "    common elements and amenities) accurate and complete? N/A if none."},
     6, 3, {}, 10, if_no, ta_explain, explain_size},
    {scr_q12, "*** 12. Estimate of Market Value ***",
     {"12. Is the estimate of market value in the original report reasonable and",
      "    adequately supported by the data and the analysis it reports?"},
     6, 2,
     {"If No, state the reviewer's opinion of market value and the reasons for",
      "it; a different value must rest on the comparable data reported in this",
      "review (the explanation goes on to page 2):"},
     12, "Explanation:", ta_explain_low, explain_low_size},
    {scr_q13, "*** 13. Change in Base Economy ***",
     {"13. Has the economic base of the area changed since the effective date of",
      "    the original appraisal in a way that affects the subject's market?"},
     6, 2, {}, 10, if_yes, ta_explain, explain_size},
    {scr_q14, "*** 14. Cooperative Unit, Completeness and Accuracy of Description ***",
     {"14. For a cooperative unit only: comment on how complete and accurate the",
      "    original report's description of the unit and of its project is,",
      "    including the shares or membership held, the unit's part of any",
      "    blanket mortgage, the monthly assessment, the occupancy of the",
      "    project and any restrictions on transfer. Leave this page empty",
      "    when the subject is not a cooperative unit."},
     0, 0, {}, 10, "Comments:", ta_explain, explain_size},
};

// Returns a reference into the table, without a copy.
constexpr const QuestionPage& question_page(int screen) {
  for (const QuestionPage& q : question_pages)
    if (q.screen == screen) return q;
  // The pages are built as compile-time constants, where reaching a throw is an error, so a screen
  // without an entry stops the build instead of failing at run time.
  throw "no question page for the screen";
}

// The screen is a template argument because it is part of the ScreenBuild type. The answer boxes
// are added before the explanation, so the explanation is field 2 on a Yes/No page, field 3 with
// N/A, and field 0 on question 14.
template <int S>
constexpr ScreenBuild<S> question_fields() {
  const QuestionPage& q = question_page(S);
  ScreenBuild<S> b;
  // The first box stands for the whole group: it has the t_choice kind and the set of keys, which
  // has to match the number of boxes.
  if (q.boxes > 0) b.box(t_choice, q.answer_row, box_cols[0], q.boxes == 3 ? keys_3 : keys_yes_no);
  // The other boxes only continue the group and have no keys of their own. With 0 or 1 boxes the
  // loop does nothing.
  for (int k = 1; k < q.boxes; k++) b.box(t_more, q.answer_row, box_cols[k], 0);
  b.line(q.explain_row, label_before_value(q.label), q.label, t_text, explain_col, q.area_size,
         c_field, q.area);
  b.finish();
  return b;
}

// Room for the two title items, the question lines, three box captions, the lead-in
// lines and the end item; the entries after the end item stay empty.
using QuestionTexts = std::array<PageText, 2 + question_max_lines + 3 + lead_max_lines + 1>;

constexpr QuestionTexts question_texts(int screen) {
  const QuestionPage& q = question_page(screen);
  // The braces clear all 15 entries, which is what leaves those after the end item empty. At most
  // 14 are filled before it, so the end item fits even on a page that uses every line, box and
  // lead-in.
  QuestionTexts texts{};
  int n = 0;
  texts[n++] = title_item;
  texts[n++] = page_title(q.title);
  for (int k = 0; k < question_max_lines && q.lines[k]; k++)
    texts[n++] = label_text(question_first_row + k, 2, q.lines[k]);
  // The captions directly follow the question lines, so their item numbers depend on the
  // question's length: with four lines, as on question 2, "Yes" is item 2 + 4 = 6 and "No" is item
  // 7.
  for (int k = 0; k < q.boxes; k++)
    texts[n++] = label_text(q.answer_row, caption_cols[k], caption_names[k]);
  // Question 6 has its answer on row 7 and its lead-in on rows 9-10; question 12 has its answer on
  // row 6 and its lead-in on rows 8-10. Both leave row 11 blank before the explanation at row 12.
  for (int k = 0; k < lead_max_lines && q.lead[k]; k++)
    texts[n++] = label_text(q.answer_row + 2 + k, 2, q.lead[k]);
  texts[n] = end_of_texts;
  return texts;
}

// With no question text to show, the field can start on row 2, directly under the frame's top
// line. It is field 0, the only one on the page.
template <int S>
constexpr ScreenBuild<S> continuation_fields() {
  ScreenBuild<S> b;
  b.line(2, 2, "Continued:", t_text, 16, 960, c_field, ta_full_page);
  b.finish();
  return b;
}

constexpr std::array<PageText, 3> continuation_texts(const char* title) {
  return {title_item, page_title(title), end_of_texts};
}

// The name is pasted into the screen constant and into both objects, so it has to be spelled as in
// scr_ and be given again in the same form to DEFINE_SCREEN and PAGE below.
#define QUESTION(name)                                        \
  constexpr auto name##_build = question_fields<scr_##name>(); \
  constexpr auto name##_texts = question_texts(scr_##name);
// The continuation pages are left out of this list because they have no entry in question_pages;
// naming one here would not compile.
QUESTION(q2)
QUESTION(q3)
QUESTION(q4)
QUESTION(q5)
QUESTION(q6)
QUESTION(q7a)
QUESTION(q7b)
QUESTION(q8)
QUESTION(q9)
QUESTION(q10)
QUESTION(q11)
QUESTION(q12)
QUESTION(q13)
QUESTION(q14)
#undef QUESTION

constexpr auto q6_more_build = continuation_fields<scr_q6_more>();
constexpr auto q6_more_texts =
    continuation_texts("*** 6. Comparables, Representative (continued) ***");
// The same layout as for question 6; only the screen and the title differ.
constexpr auto q12_more_build = continuation_fields<scr_q12_more>();
constexpr auto q12_more_texts =
    continuation_texts("*** 12. Estimate of Market Value (continued) ***");

// ---------------------------------------------------------------------------------------
// Q: Reviewer's Signature (screen 18) and Client Use Only (screen 19)

constexpr auto signature_build = [] {
  ScreenBuild<scr_signature> b;
  b.line(7, 2, "Review Appraiser:", t_text, 25, 30);        // 0, AQ-1-1
  b.line(8, 2, "Company Name:", t_text, 25, 30);            // 1
  b.line(9, 2, "Date Signed:", t_text, 25, 10);             // 2
  // The longest label of the page, in columns 2-23, sets the value column 25 that the other fields
  // at the left share.
  b.line(10, 2, "State Certification #:", t_text, 25, 15);  // 3
  b.line(10, 43, "State:", t_text, 50, 2);                  // 4
  // The same pattern as a question's answer group, but with the keys in keys_2. The group sits
  // between two text fields, so the inspection date after it is field 7.
  b.box(t_choice, 14, 44, keys_2);                          // 5 did inspect
  b.box(t_more, 14, 56, 0);                                 // 6 did not inspect
  b.line(16, 2, "Date of Inspection:", t_text, 25, 10);     // 7
  return b.finish();
}();

// "Did" ends at column 42 and "Did Not" at 54, each one blank before its box at 44 and 56. A
// change to the boxes in signature_build has to be repeated in these columns.
const PageText signature_texts[] = {
    title_item,
    page_title("*** Reviewer's Signature ***"),
    label_text(3, 2, "The review appraiser certifies that this review was prepared as the"),
    label_text(4, 2, "client instructed, that its opinions are the reviewer's own, and that the"),
    label_text(5, 2, "fee for it did not depend on the opinions reached."),
    label_text(14, 2, "Inspection of the subject property:"),
    label_text(14, 40, "Did"),
    label_text(14, 48, "Did Not"),
    end_of_texts,
};

constexpr auto client_use_build = [] {
  ScreenBuild<scr_client_use> b;
  // The long comment field is field 0 and has rows 4-17 at most, since the underwriter's name
  // follows on row 18.
  b.line(4, 2, "Underwriter's Comments:", t_text, 28, 660, c_field, ta_underwriter);  // AQ-2-1
  b.line(18, 2, "Review Underwriter:", t_text, 25, 30);
  b.line(19, 2, "Date:", t_text, 25, 10);
  return b.finish();
}();

const PageText client_use_texts[] = {
    title_item,
    page_title("*** Client Use Only ***"),
    label_text(2, 2, "To be completed by the client's review underwriter."),
    end_of_texts,
};

}  // namespace

// One line for each screen, in screen order. These stand outside the unnamed namespace, after all
// the build objects whose names they share.
DEFINE_SCREEN(subject)
DEFINE_SCREEN(sales_history)
DEFINE_SCREEN(q2)
DEFINE_SCREEN(q3)
DEFINE_SCREEN(q4)
DEFINE_SCREEN(q5)
DEFINE_SCREEN(q6)
DEFINE_SCREEN(q6_more)
DEFINE_SCREEN(q7a)
DEFINE_SCREEN(q7b)
DEFINE_SCREEN(q8)
DEFINE_SCREEN(q9)
DEFINE_SCREEN(q10)
DEFINE_SCREEN(q11)
DEFINE_SCREEN(q12)
DEFINE_SCREEN(q12_more)
DEFINE_SCREEN(q13)
DEFINE_SCREEN(q14)
DEFINE_SCREEN(signature)
DEFINE_SCREEN(client_use)

const Divider signature_dividers[1] = {{12, 0, 1, 79}};

// Joins a page's texts and fields by their common name. The frame and the list of text areas are
// the same for every page. texts_of is handed plain arrays and std::array objects alike.
#define PAGE(key, name) \
  {key, texts_of(name##_texts), name##_fields.data(), &page_frame, form_text_areas}
// The entries stand in screen order, so a new page has to go in at its screen's position. Two
// pages may share a key, as with G for question 6 and its continuation, and the letters skip N, so
// a key cannot be worked out from a screen number. The last entry, all zero, marks the end and is
// the extra one in the array's size. Too many entries fail to compile, but too few compile and
// leave more empty ones at the end.
const PageDef menu_a_pages[menu_a_page_count + 1] = {
    PAGE('A', subject),
    PAGE('B', sales_history),
    PAGE('C', q2),
    PAGE('D', q3),
    PAGE('E', q4),
    PAGE('F', q5),
    PAGE('G', q6),
    PAGE('G', q6_more),
    PAGE('H', q7a),
    PAGE('H', q7b),
    PAGE('I', q8),
    PAGE('J', q9),
    PAGE('K', q10),
    PAGE('L', q11),
    PAGE('M', q12),
    PAGE('M', q12_more),
    PAGE('O', q13),
    PAGE('P', q14),
    PAGE('Q', signature),
    PAGE('Q', client_use),
    {0, nullptr, nullptr, nullptr, nullptr},
};
#undef PAGE
