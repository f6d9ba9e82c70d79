// Menu A: the pages of the review report itself (screens 0-19) and Menu A's page table.
//
// Every ordinary page has the form's title on row 0, its frame on rows 1-22 with the
// page title on the frame's top line, and its fields on rows 2-21; labels are in colour
// 4, fixed texts of a question in colour 4 (the question hooks highlight them in 5).
#include <string>

#include "engine/form_build.h"

using namespace form_build;

namespace {

constexpr PageText title_item = {0, 19, form_title, 0};
constexpr PageText page_title(const char* text) { return {1, centre_col(text), text, 0}; }
constexpr PageText label_text(int row, int col, const char* text) {
  return {uint8_t(row), uint8_t(col), text, 4};
}

// ---------------------------------------------------------------------------------------
// Subject (AA, screen 0)

constexpr auto subject_rule = make_rule({});

constexpr auto subject_build = [] {
  ScreenBuild<scr_subject> b;
  b.line(3, 2, "File No.:", t_text, 12, 15);                                    // 0
  b.line(4, 2, "Property Address:", t_text, 20, 50);                            // 1
  b.line(5, 2, "City:", t_text, 8, 25);                                         // 2
  b.line(5, 35, "State:", t_text, 42, 2);                                       // 3
  b.line(5, 47, "Zip Code:", t_text, 57, 10);                                   // 4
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

constexpr auto sales_history_build = [] {
  ScreenBuild<scr_sales_history> b;
  for (int k = 0; k < 5; k++) {
    int row = 10 + 2 * k;
    b.add(row, history_cols[0], "", t_text, row, history_cols[0], 8);     // recording date
    b.add(row, history_cols[1], "", t_number, row, history_cols[1], 9);   // sales price
    b.add(row, history_cols[2], "", t_number, row, history_cols[2], 9);   // asking price
    b.add(row, history_cols[3], "", t_number, row, history_cols[3], 9);   // mortgage amount
    b.add(row, history_cols[4], "", t_text, row, history_cols[4], 22);    // grantor/grantee
    b.add(row, history_cols[5], "", t_text, row, history_cols[5], 14);    // data source
  }
  return b.finish();
}();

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
// questions 6 and 12 the lines that lead into the explanation.

constexpr int box_cols[3] = {14, 22, 31};
constexpr int caption_cols[3] = {10, 19, 27};

// The explanation's value starts at this column; its label ends one blank before it.
constexpr int explain_col = 28;
constexpr int label_before_value(const char* label) {
  return explain_col - 1 - static_cast<int>(std::char_traits<char>::length(label));
}

template <int S>
constexpr ScreenBuild<S> question(int answer_row, int boxes, int explain_row,
                                  const char* label, uint8_t area, int area_size) {
  ScreenBuild<S> b;
  b.box(t_choice, answer_row, box_cols[0], boxes == 3 ? keys_3 : keys_yes_no);
  for (int k = 1; k < boxes; k++) b.box(t_more, answer_row, box_cols[k], 0);
  b.line(explain_row, label_before_value(label), label, t_text, explain_col, area_size, c_field,
         area);
  b.finish();
  return b;
}

// The standard explanation: rows 10-21, decided by "No" (question 13: by "Yes").
constexpr int explain_size = 564;
constexpr int explain_low_size = 468;
constexpr const char* if_no = "If No, explain:";
constexpr const char* if_yes = "If Yes, explain:";

constexpr PageText yes_at(int row) { return label_text(row, caption_cols[0], "Yes"); }
constexpr PageText no_at(int row) { return label_text(row, caption_cols[1], "No"); }
constexpr PageText na_at(int row) { return label_text(row, caption_cols[2], "N/A"); }

constexpr auto q2_build = question<scr_q2>(8, 2, 10, if_no, ta_explain, explain_size);
const PageText q2_texts[] = {
    title_item,
    page_title("*** 2. Description of Neighborhood ***"),
    label_text(3, 2, "2. Is the original report's description of the neighborhood, including its"),
    label_text(4, 2, "   boundaries, land use, growth, property values, supply and demand and"),
    label_text(5, 2, "   marketing time, accurate and in line with what the reviewer found in"),
    label_text(6, 2, "   the neighborhood?"),
    yes_at(8),
    no_at(8),
    end_of_texts,
};

constexpr auto q3_build = question<scr_q3>(7, 2, 10, if_no, ta_explain, explain_size);
const PageText q3_texts[] = {
    title_item,
    page_title("*** 3. Description of Site ***"),
    label_text(3, 2, "3. Is the description of the site (dimensions, area, zoning and its use,"),
    label_text(4, 2, "   utilities, off-site improvements, easements and adverse conditions)"),
    label_text(5, 2, "   accurate and complete?"),
    yes_at(7),
    no_at(7),
    end_of_texts,
};

constexpr auto q4_build = question<scr_q4>(7, 2, 10, if_no, ta_explain, explain_size);
const PageText q4_texts[] = {
    title_item,
    page_title("*** 4. Description of Improvements ***"),
    label_text(3, 2, "4. Is the description of the improvements (design, age, condition, room"),
    label_text(4, 2, "   count, living area and quality of construction) accurate and borne"),
    label_text(5, 2, "   out by the reviewer's inspection?"),
    yes_at(7),
    no_at(7),
    end_of_texts,
};

constexpr auto q5_build = question<scr_q5>(6, 2, 10, if_no, ta_explain, explain_size);
const PageText q5_texts[] = {
    title_item,
    page_title("*** 5. Neighborhood Compatibility ***"),
    label_text(3, 2, "5. Does the subject conform to its neighborhood, and are the differences"),
    label_text(4, 2, "   between the subject and the comparables properly recognized?"),
    yes_at(6),
    no_at(6),
    end_of_texts,
};

constexpr auto q6_build =
    question<scr_q6>(7, 2, 12, "Explanation:", ta_explain_low, explain_low_size);
const PageText q6_texts[] = {
    title_item,
    page_title("*** 6. Comparables, Representative ***"),
    label_text(3, 2, "6. Are the comparable sales representative of the subject's market and"),
    label_text(4, 2, "   the most similar sales that were available as of the effective date"),
    label_text(5, 2, "   of the original appraisal?"),
    yes_at(7),
    no_at(7),
    label_text(9, 2, "If No, name the comparables that are not representative and describe the"),
    label_text(10, 2, "better sales that were available (the explanation goes on to page 2):"),
    end_of_texts,
};

constexpr auto q6_more_build = [] {
  ScreenBuild<scr_q6_more> b;
  b.line(2, 2, "Continued:", t_text, 16, 960, c_field, ta_full_page);
  return b.finish();
}();
const PageText q6_more_texts[] = {
    title_item,
    page_title("*** 6. Comparables, Representative (continued) ***"),
    end_of_texts,
};

constexpr auto q7a_build = question<scr_q7a>(7, 2, 10, if_no, ta_explain, explain_size);
const PageText q7a_texts[] = {
    title_item,
    page_title("*** 7. (a) Comparables, Confirmed ***"),
    label_text(3, 2, "7. (a) Were the sales data of the comparables (price, date, financing and"),
    label_text(4, 2, "       concessions) confirmed through a reliable source other than the"),
    label_text(5, 2, "       original appraiser?"),
    yes_at(7),
    no_at(7),
    end_of_texts,
};

constexpr auto q7b_build = question<scr_q7b>(6, 2, 10, if_no, ta_explain, explain_size);
const PageText q7b_texts[] = {
    title_item,
    page_title("*** 7. (b) Comparables, Closed ***"),
    label_text(3, 2, "7. (b) Had every comparable sale closed, rather than being pending or"),
    label_text(4, 2, "       listed, by the effective date of the original appraisal?"),
    yes_at(6),
    no_at(6),
    end_of_texts,
};

constexpr auto q8_build = question<scr_q8>(7, 2, 10, if_no, ta_explain, explain_size);
const PageText q8_texts[] = {
    title_item,
    page_title("*** 8. Comparables, Data Accuracy ***"),
    label_text(3, 2, "8. Are the data reported for each comparable (location, site, view, design,"),
    label_text(4, 2, "   age, condition, room count and living area) accurate as far as the"),
    label_text(5, 2, "   reviewer could verify them?"),
    yes_at(7),
    no_at(7),
    end_of_texts,
};

constexpr auto q9_build = question<scr_q9>(7, 2, 10, if_no, ta_explain, explain_size);
const PageText q9_texts[] = {
    title_item,
    page_title("*** 9. Comparables, Adjustments ***"),
    label_text(3, 2, "9. Are the individual adjustments to the comparables reasonable, borne out"),
    label_text(4, 2, "   by the market and applied consistently from one comparable to the"),
    label_text(5, 2, "   next, in direction as well as in amount?"),
    yes_at(7),
    no_at(7),
    end_of_texts,
};

constexpr auto q10_build = question<scr_q10>(7, 3, 10, if_no, ta_explain, explain_size);
const PageText q10_texts[] = {
    title_item,
    page_title("*** 10. Comparables, Rental and Expense Data ***"),
    label_text(3, 2, "10. Are the comparable rentals and the operating expense data used in the"),
    label_text(4, 2, "    income approach appropriate and accurately reported? Answer N/A when"),
    label_text(5, 2, "    the original report has no income approach."),
    yes_at(7),
    no_at(7),
    na_at(7),
    end_of_texts,
};

constexpr auto q11_build = question<scr_q11>(6, 3, 10, if_no, ta_explain, explain_size);
const PageText q11_texts[] = {
    title_item,
    page_title("*** 11. PUD, Project Description ***"),
    label_text(3, 2, "11. Is the description of the PUD or condominium project (phases, units,"),
    label_text(4, 2, "    common elements and amenities) accurate and complete? N/A if none."),
    yes_at(6),
    no_at(6),
    na_at(6),
    end_of_texts,
};

constexpr auto q12_build =
    question<scr_q12>(6, 2, 12, "Explanation:", ta_explain_low, explain_low_size);
const PageText q12_texts[] = {
    title_item,
    page_title("*** 12. Estimate of Market Value ***"),
    label_text(3, 2, "12. Is the estimate of market value in the original report reasonable and"),
    label_text(4, 2, "    adequately supported by the data and the analysis it reports?"),
    yes_at(6),
    no_at(6),
    label_text(8, 2, "If No, state the reviewer's opinion of market value and the reasons for"),
    label_text(9, 2, "it; a different value must rest on the comparable data reported in this"),
    label_text(10, 2, "review (the explanation goes on to page 2):"),
    end_of_texts,
};

constexpr auto q12_more_build = [] {
  ScreenBuild<scr_q12_more> b;
  b.line(2, 2, "Continued:", t_text, 16, 960, c_field, ta_full_page);
  return b.finish();
}();
const PageText q12_more_texts[] = {
    title_item,
    page_title("*** 12. Estimate of Market Value (continued) ***"),
    end_of_texts,
};

constexpr auto q13_build = question<scr_q13>(6, 2, 10, if_yes, ta_explain, explain_size);
const PageText q13_texts[] = {
    title_item,
    page_title("*** 13. Change in Base Economy ***"),
    label_text(3, 2, "13. Has the economic base of the area changed since the effective date of"),
    label_text(4, 2, "    the original appraisal in a way that affects the subject's market?"),
    yes_at(6),
    no_at(6),
    end_of_texts,
};

constexpr auto q14_build = [] {
  ScreenBuild<scr_q14> b;
  b.line(10, label_before_value("Comments:"), "Comments:", t_text, explain_col, explain_size,
         c_field, ta_explain);
  return b.finish();
}();
const PageText q14_texts[] = {
    title_item,
    page_title("*** 14. Cooperative Unit, Completeness and Accuracy of Description ***"),
    label_text(3, 2, "14. For a cooperative unit only: comment on how complete and accurate the"),
    label_text(4, 2, "    original report's description of the unit and of its project is,"),
    label_text(5, 2, "    including the shares or membership held, the unit's part of any"),
    label_text(6, 2, "    blanket mortgage, the monthly assessment, the occupancy of the"),
    label_text(7, 2, "    project and any restrictions on transfer. Leave this page empty"),
    label_text(8, 2, "    when the subject is not a cooperative unit."),
    end_of_texts,
};

// ---------------------------------------------------------------------------------------
// Q: Reviewer's Signature (screen 18) and Client Use Only (screen 19)

constexpr auto signature_build = [] {
  ScreenBuild<scr_signature> b;
  b.line(7, 2, "Review Appraiser:", t_text, 25, 30);        // 0, AQ-1-1
  b.line(8, 2, "Company Name:", t_text, 25, 30);            // 1
  b.line(9, 2, "Date Signed:", t_text, 25, 10);             // 2
  b.line(10, 2, "State Certification #:", t_text, 25, 15);  // 3
  b.line(10, 43, "State:", t_text, 50, 2);                  // 4
  b.box(t_choice, 14, 44, keys_2);                          // 5 did inspect
  b.box(t_more, 14, 56, 0);                                 // 6 did not inspect
  b.line(16, 2, "Date of Inspection:", t_text, 25, 10);     // 7
  return b.finish();
}();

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

#define PAGE(key, name) {key, name##_texts, name##_fields.data(), &page_frame, form_text_areas}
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
