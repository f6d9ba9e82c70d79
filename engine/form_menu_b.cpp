// Menu B apart from the grids: the comment pages, invoice, letter of transmittal,
// original appraisal information, extra photo pages, options and the custom page
// (screens 22-25 and 29-41), and Menu B's page table.
#include "engine/form_build.h"

using namespace form_build;

namespace {

// Row 0 holds the form title on the pages built here. It takes list position 0, so the texts that
// follow are numbered from 1.
constexpr PageText title_item = {0, 19, form_title, 0};
// Row 1 holds the page's own title. The column comes from the length of the text, so a title can
// be reworded without recalculating its position. Only the pointer is kept in the item, so the
// text must outlive the list, as a string literal does.
constexpr PageText page_title(const char* text) { return {1, centre_col(text), text, 0}; }
// The casts are needed because brace initialisation refuses to narrow an int parameter to a byte.
// They also drop high bits without complaint, so row and column must lie within 0-255. Colour 4
// sets these captions apart from titles and headings, which use 0.
constexpr PageText label_text(int row, int col, const char* text) {
  return {uint8_t(row), uint8_t(col), text, 4};
}
constexpr PageText heading_text(int row, int col, const char* text) {
  return {uint8_t(row), uint8_t(col), text, 0};
}

// ---------------------------------------------------------------------------------------
// Comments (sections E and J): one text area of ten lines of 96 per page.

template <int S>
constexpr ScreenBuild<S> comments() {
  ScreenBuild<S> b;
  // The width is the size of the whole text area, not of one screen line: 10 lines of 96 give 960
  // characters. It has to stay in step with the geometry that ta_full_page selects.
  b.line(2, 2, "Comments:", t_text, 16, 960, c_field, ta_full_page);
  b.finish();
  return b;
}
// The four pages look alike, yet each needs its own build, because a page's screen is recognised
// by the address of its field array. One shared array would give four pages the same stored
// comments.
constexpr auto sf_comments_1_build = comments<22>();
constexpr auto sf_comments_2_build = comments<23>();
constexpr auto sf_comments_3_build = comments<24>();
constexpr auto sf_comments_4_build = comments<25>();
// The numbers resume at 29 because screens 26-28 are the multi-family grids. The template argument
// must match the load-table order, where these four screens have one field apiece.
constexpr auto mf_comments_1_build = comments<29>();
constexpr auto mf_comments_2_build = comments<30>();
constexpr auto mf_comments_3_build = comments<31>();
constexpr auto mf_comments_4_build = comments<32>();

// The list name is pasted together from the first argument, so it must agree with the name used
// for the page in the menu table. The end item is required because a text list carries no count.
#define COMMENT_TEXTS(name, title) \
  const PageText name##_texts[] = {title_item, page_title(title), end_of_texts};
COMMENT_TEXTS(sf_comments_1, "*** Single Family Supplemental Data Comments (1 of 4) ***")
COMMENT_TEXTS(sf_comments_2, "*** Single Family Supplemental Data Comments (2 of 4) ***")
COMMENT_TEXTS(sf_comments_3, "*** Single Family Supplemental Data Comments (3 of 4) ***")
COMMENT_TEXTS(sf_comments_4, "*** Single Family Supplemental Data Comments (4 of 4) ***")
COMMENT_TEXTS(mf_comments_1, "*** Multi-Family Supplemental Data Comments (1 of 4) ***")
COMMENT_TEXTS(mf_comments_2, "*** Multi-Family Supplemental Data Comments (2 of 4) ***")
COMMENT_TEXTS(mf_comments_3, "*** Multi-Family Supplemental Data Comments (3 of 4) ***")
COMMENT_TEXTS(mf_comments_4, "*** Multi-Family Supplemental Data Comments (4 of 4) ***")
#undef COMMENT_TEXTS

// ---------------------------------------------------------------------------------------
// Invoice (K, screen 33). The hooks name fields 0-21; 22-25 are the terms and remarks.

constexpr auto invoice_build = [] {
  // A field's number is its position in this sequence of calls, not its place on the screen.
  // Reports store values in that order, so moving, inserting or removing a call changes how
  // existing reports are read. The total must remain 26, as in form_screen_field_counts.
  ScreenBuild<scr_invoice> b;
  b.line(3, 2, "Invoice Date:", t_text, 16, 10);                         // 0
  b.line(3, 30, "Invoice #:", t_text, 41, 10);                           // 1
  b.line(3, 54, "Order Date:", t_text, 66, 10);                          // 2
  b.line(4, 2, "Client Reference or Case Number:", t_text, 35, 25);      // 3
  b.line(5, 2, "Client Purchase Order Number:", t_text, 35, 20);         // 4
  b.line(6, 2, "Report Desc.:", t_text, 16, 50);                         // 5
  // Each pass adds a description and its amount on one row, giving fields 6 + 2k and 7 + 2k. For k
  // = 0 these are fields 6 and 7 on row 9, and for k = 4 fields 14 and 15 on row 13.
  for (int k = 0; k < 5; k++) {                                          // 6-15
    b.add(9 + k, 2, "", t_text, 9 + k, 2, 45);
    b.add(9 + k, 56, "", t_number, 9 + k, 56, 10, dec(2, c_field));
  }
  b.line(15, 40, "Invoice Total:", t_number, 56, 10, dec(2, c_field));   // 16
  // The rate fills columns 46-51, leaving room for the "%" that the text list prints at column 53.
  // It has decimals code 3 where the money fields have 2, and the unlabelled field 18 on the same
  // row is separate from it.
  b.line(16, 40, "Tax @", t_number, 46, 6, dec(3, c_field));             // 17
  b.add(16, 56, "", t_number, 16, 56, 10, dec(2, c_field));              // 18
  b.line(17, 37, "Less Amount Paid:", t_number, 56, 10, dec(2, c_field)); // 19
  // A computed field is display only and is skipped by the cursor, unlike the total, the tax and
  // the amount paid, which are entry fields.
  b.line(18, 42, "Amount Due:", t_computed, 56, 10, dec(2, c_shown));    // 20
  // This sits on row 15 but comes after the totals in the field order, so screen position says
  // nothing about its number.
  b.line(15, 2, "Federal ID:", t_text, 14, 12);                          // 21
  b.line(16, 2, "Terms:", t_text, 9, 25);                                // 22
  // The remarks are three separate fields of 67 characters, not one text area. The two without a
  // label start at the same column 11, so they line up beneath the first.
  b.line(19, 2, "Remarks:", t_text, 11, 67);                             // 23
  b.add(20, 11, "", t_text, 20, 11, 67);                                 // 24
  b.add(21, 11, "", t_text, 21, 11, 67);                                 // 25
  return b.finish();
}();

// "Amount" starts at column 60 so that its six letters end at column 65, the last column of the
// ten-character amounts that start at 56.
const PageText invoice_texts[] = {
    title_item,
    page_title("*** INVOICE ***"),
    label_text(8, 2, "Description"),
    label_text(8, 60, "Amount"),
    label_text(16, 53, "%"),
    end_of_texts,
};

// ---------------------------------------------------------------------------------------
// Letter of Transmittal (L, screen 34): the addressee, the reference and the sender,
// between two dividers. Documents fill fields 1-6 (client) and 2-5 (address).

constexpr auto letter_build = [] {
  // Rows 10 and 15 are left without fields because the dividers run there. City, state and zip
  // share a row: with the city at 21-45, the state at 55-56 and the zip at 64-73, the labels at 48
  // and 59 fit between them.
  ScreenBuild<scr_letter> b;
  b.line(3, 2, "Date:", t_text, 21, 20);                    // 0
  b.line(5, 2, "Client:", t_text, 21, 40);                  // 1
  b.line(6, 2, "Address:", t_text, 21, 40);                 // 2
  b.line(7, 2, "City:", t_text, 21, 25);                    // 3
  b.line(7, 48, "State:", t_text, 55, 2);                   // 4
  b.line(7, 59, "Zip:", t_text, 64, 10);                    // 5
  b.line(8, 2, "Attention:", t_text, 21, 40);               // 6
  b.line(11, 2, "Loan Number:", t_text, 21, 20);            // 7
  b.line(12, 2, "Borrower:", t_text, 21, 40);               // 8
  b.line(13, 2, "Salutation:", t_text, 21, 40);             // 9
  b.line(14, 2, "Closing:", t_text, 21, 40);                // 10
  b.line(16, 2, "Review Appraiser:", t_text, 21, 36);       // 11
  b.line(17, 2, "Company Name:", t_text, 21, 40);           // 12
  b.line(18, 2, "Address:", t_text, 21, 40);                // 13
  b.line(19, 2, "City:", t_text, 21, 25);                   // 14
  b.line(19, 48, "State:", t_text, 55, 2);                  // 15
  b.line(19, 59, "Zip:", t_text, 64, 10);                   // 16
  b.line(20, 2, "Telephone:", t_text, 21, 14);              // 17
  return b.finish();
}();

// The two captions with colour 3 sit on the divider rows, 10 and 15, and their outer blanks
// separate the words from the rule. If a divider moves, its caption must move with it.
const PageText letter_texts[] = {
    title_item,
    page_title("*** LETTER OF TRANSMITTAL ***"),
    label_text(4, 2, "To:"),
    {10, 3, " Reference ", 3},
    {15, 3, " From ", 3},
    end_of_texts,
};

// ---------------------------------------------------------------------------------------
// Original Appraisal Information (M, screens 35-36).

constexpr auto original_1_build = [] {
  ScreenBuild<scr_original_1> b;
  b.line(3, 2, "Date of Original Appraisal:", t_text, 31, 10);      // 0
  b.line(4, 2, "Original Appraised Value:", t_number, 31, 10);      // 1
  // BM-1-3 is the field's identity: menu B, section M, page 1 and field 3. Identities count fields
  // from one, so index 2 becomes 3. Inserting a field above would change this identity as well as
  // the report order.
  b.line(6, 2, "Appraiser:", t_text, 25, 36);                       // 2, BM-1-3
  b.line(7, 2, "Company Name:", t_text, 25, 40);                    // 3
  b.line(8, 2, "Supervisory Appraiser:", t_text, 25, 36);           // 4, BM-1-5
  b.line(9, 2, "Company Name:", t_text, 25, 40);                    // 5
  b.line(11, 2, "Lender/Client:", t_text, 25, 40);                  // 6
  b.line(12, 2, "Lender Address:", t_text, 25, 40);                 // 7
  b.line(13, 2, "City, State, Zip:", t_text, 25, 40);               // 8
  b.line(15, 2, "Loan Number:", t_text, 25, 20);                    // 9
  b.line(16, 2, "Borrower:", t_text, 25, 40);                       // 10
  b.line(18, 2, "Appraisal Form Used:", t_text, 25, 20);            // 11
  b.line(18, 48, "Effective Date:", t_text, 64, 10);                // 12
  b.line(19, 2, "Property Rights:", t_text, 25, 20);                // 13
  b.line(19, 48, "Occupancy:", t_text, 64, 10);                     // 14
  b.line(21, 2, "Date Review Ordered:", t_text, 25, 10);            // 15
  return b.finish();
}();

const PageText original_1_texts[] = {
    title_item,
    page_title("*** Original Appraisal Information ***"),
    end_of_texts,
};

// Six comparables of four fields (4k .. 4k+3); 1-3 on the left, 4-6 on the right.
constexpr int original_col(int k) { return k < 3 ? 2 : 41; }
// A block takes six rows: the heading, four fields and a blank. The headings therefore fall on
// rows 3, 9 and 15. For k = 4 the remainder is 1, giving row 9 in the right-hand column 41.
constexpr int original_row(int k) { return 3 + 6 * (k % 3); }

constexpr auto original_2_build = [] {
  ScreenBuild<scr_original_2> b;
  for (int k = 0; k < 6; k++) {
    // The row is that of the heading, so the fields start one below it. The value offset of 13
    // clears the longest label, "City, State:", by one blank. Values of 25 characters then end at
    // column 39 on the left, short of column 41, and at column 78 on the right.
    int c = original_col(k), r = original_row(k);
    b.line(r + 1, c, "Address:", t_text, c + 13, 25);
    b.line(r + 2, c, "City, State:", t_text, c + 13, 25);
    b.line(r + 3, c, "Sale Date:", t_text, c + 13, 10);
    b.line(r + 4, c, "Sale Price:", t_number, c + 13, 10);
  }
  return b.finish();
}();

constexpr const char* comparable_names[6] = {
    "Comparable No. 1", "Comparable No. 2", "Comparable No. 3",
    "Comparable No. 4", "Comparable No. 5", "Comparable No. 6"};
// The position comes from the same two functions that place the fields, which keeps heading and
// fields together. The index is used directly on the name array and must be 0-5.
constexpr PageText comparable_heading(int k) {
  return heading_text(original_row(k), original_col(k), comparable_names[k]);
}

const PageText original_2_texts[] = {
    title_item,
    page_title("*** Original Appraisal Information ***"),
    comparable_heading(0), comparable_heading(1), comparable_heading(2),   // 2-4
    comparable_heading(3), comparable_heading(4), comparable_heading(5),   // 5-7
    end_of_texts,
};
// The headings are addressed by item number, so exactly two texts must come before them in the
// list, and their order must follow the comparables.
static_assert(original_comparable_heading_item == 2);

// ---------------------------------------------------------------------------------------
// Extra photo pages (O, screens 37-39, three identical pages): a title, how many photos
// the page has (1-3), what kind of page it is, and twelve lines (a caption and comments)
// beside each of three photos.

template <int S>
constexpr ScreenBuild<S> photo_page() {
  // The field count is 1 title, 6 boxes and 3 x 12 lines, 43 in total, which is what the load
  // table expects for each photo screen.
  ScreenBuild<S> b;
  b.line(3, 2, "Page Title:", t_text, 14, 60);   // 0
  // The first box carries the group's type and key set, and the two that follow continue it. A
  // continuation belongs to the preceding group, so nothing may be added between them. Every box
  // still takes a field number of its own.
  b.box(t_choice, 4, 22, keys_3);                // 1-3 photos on the page
  b.box(t_more, 4, 28, 0);
  b.box(t_more, 4, 34, 0);
  // This starts a second, independent choice. Each box stands two columns past the end of its
  // label in the text list, for example "Subject" at 33-39 and its box at 41.
  b.box(t_choice, 5, 30, keys_3);                // 4-6 full page, subject, comparables
  b.box(t_more, 5, 41, 0);
  b.box(t_more, 5, 56, 0);
  // These columns also appear in the photo headings and leave the gaps where the vertical dividers
  // run at 26 and 53. With 24 characters per line the blocks cover 2-25, 28-51 and 55-78.
  constexpr int cols[3] = {2, 28, 55};
  // The photo is the outer loop, so one photo's lines are numbered consecutively: field 7 + 12p +
  // line. Photo 2, fourth line, has p = 1 and line = 3, which gives field 22 on row 12.
  for (int p = 0; p < 3; p++)                    // 7-18, 19-30, 31-42
    for (int line = 0; line < 12; line++) b.add(9 + line, cols[p], "", t_text, 9 + line, cols[p], 24);
  b.finish();
  return b;
}
// The three pages share one text list but not their fields, since separate arrays keep the photos'
// captions and comments apart.
constexpr auto photo_1_build = photo_page<37>();
constexpr auto photo_2_build = photo_page<38>();
constexpr auto photo_3_build = photo_page<39>();

const PageText photo_texts[] = {
    title_item,
    page_title("*** EXTRA PHOTO PAGES ***"),
    label_text(4, 2, "Photos on Page:"),
    label_text(4, 20, "1"),
    label_text(4, 26, "2"),
    label_text(4, 32, "3"),
    label_text(5, 2, "Page Type:"),
    label_text(5, 20, "Full Page"),
    label_text(5, 33, "Subject"),
    label_text(5, 44, "Comparables"),
    heading_text(8, 2, "Photo 1 - caption first"),
    heading_text(8, 28, "Photo 2 - caption first"),
    heading_text(8, 55, "Photo 3 - caption first"),
    end_of_texts,
};

// ---------------------------------------------------------------------------------------
// Options (P, screen 40): the grid options 0-5; 6-24 are kept hidden for later options.

constexpr int options_reserved_width = 20;

constexpr auto options_build = [] {
  ScreenBuild<scr_options> b;
  // The two passes lay out the same three options for each grid: fields 0-2 from row 5 for
  // single-family and fields 3-5 from row 12 for multi-family. The "$" and "/SF" texts at columns
  // 30 and 37 enclose the factor at 31-36, so they depend on these rows.
  for (int g = 0; g < 2; g++) {
    int r = 5 + 7 * g;
    b.line(r, 4, g == 0 ? "GLA Adjustment Factor:" : "GBA Adjustment Factor:", t_number, 31, 6,
           dec(2, c_field));
    b.line(r + 1, 4, "Auto Adjustment Rounding:", t_number, 31, 6);
    b.line(r + 2, 4, "Print Adjustment Percentages (y/n):", t_hot, 41, 1);
  }
  // The 19 hidden fields run from row 3 to row 21 and bring the screen to its 25 stored fields.
  // They take up room in the report although the cursor skips them, so dropping one would shift
  // the fields that follow.
  for (int k = 6; k < 25; k++) b.add(k - 3, 58, "", t_hidden, k - 3, 58, options_reserved_width);
  return b.finish();
}();

const PageText options_texts[] = {
    title_item,
    page_title("*** OPTIONS ***"),
    heading_text(3, 2, "Single Family Supplemental Data"),
    {5, 30, "$", 4},
    {5, 37, "/SF", 4},
    heading_text(10, 2, "Multi-Family Supplemental Data"),
    {12, 30, "$", 4},
    {12, 37, "/SF", 4},
    end_of_texts,
};

// ---------------------------------------------------------------------------------------
// Custom (Q, screen 41): twenty hidden fields until the custom field file names them.

constexpr auto custom_build = [] {
  ScreenBuild<scr_custom> b;
  // The labels start empty and the fields hidden, on rows 3-22. Their number and width are fixed
  // here, so the report layout exists whether or not they have been given names.
  for (int k = 0; k < 20; k++) b.line(3 + k, 2, "", t_hidden, 28, 50, c_field);
  return b.finish();
}();

const PageText custom_texts[] = {
    {0, 19, form_title, 0},
    {1, 33, "*** CUSTOM ***", 0},
    end_of_texts,
};

}  // namespace

DEFINE_SCREEN(sf_comments_1)
DEFINE_SCREEN(sf_comments_2)
DEFINE_SCREEN(sf_comments_3)
DEFINE_SCREEN(sf_comments_4)
DEFINE_SCREEN(mf_comments_1)
DEFINE_SCREEN(mf_comments_2)
DEFINE_SCREEN(mf_comments_3)
DEFINE_SCREEN(mf_comments_4)
DEFINE_SCREEN(invoice)
DEFINE_SCREEN(letter)
DEFINE_SCREEN(original_1)
DEFINE_SCREEN(original_2)
DEFINE_SCREEN(photo_1)
DEFINE_SCREEN(photo_2)
DEFINE_SCREEN(photo_3)
DEFINE_SCREEN(options)
DEFINE_SCREEN(custom)

const Divider letter_dividers[2] = {{10, 0, 1, 79}, {15, 0, 1, 79}};
// The rule under the page's settings, then the lines between the photos.
const Divider photo_dividers[3] = {{7, 0, 1, 79}, {7, 26, 2, 16}, {7, 53, 2, 16}};

// The address of the first field record serves as the page's screen identity, so the array itself
// must be passed, not a copy. The pages share one text-area table.
#define PAGE(key, texts, fields, frame) \
  {key, texts_of(texts), fields.data(), frame, form_text_areas}
// The order is fixed by the mb_ index constants, and entries with the same key must be adjacent to
// form one section. Sections A-D repeat the same two grid screens, and F-I the same three, so they
// share one set of values. That is why 37 pages need only 22 screens. Field identities use the
// first page showing a screen, so grid fields are identified under A or F. The extra entry with
// key 0 ends the table.
const PageDef menu_b_pages[menu_b_page_count + 1] = {
    PAGE('A', sf_grid_1_texts, sf_grid_1_fields, &sf_grid_frame),   // 0
    PAGE('A', sf_grid_2_texts, sf_grid_2_fields, &sf_grid_frame),
    PAGE('B', sf_grid_1_texts, sf_grid_1_fields, &sf_grid_frame),   // 2
    PAGE('B', sf_grid_2_texts, sf_grid_2_fields, &sf_grid_frame),
    PAGE('C', sf_grid_1_texts, sf_grid_1_fields, &sf_grid_frame),   // 4
    PAGE('C', sf_grid_2_texts, sf_grid_2_fields, &sf_grid_frame),
    PAGE('D', sf_grid_1_texts, sf_grid_1_fields, &sf_grid_frame),   // 6
    PAGE('D', sf_grid_2_texts, sf_grid_2_fields, &sf_grid_frame),
    PAGE('E', sf_comments_1_texts, sf_comments_1_fields, &page_frame),   // 8
    PAGE('E', sf_comments_2_texts, sf_comments_2_fields, &page_frame),
    PAGE('E', sf_comments_3_texts, sf_comments_3_fields, &page_frame),
    PAGE('E', sf_comments_4_texts, sf_comments_4_fields, &page_frame),
    PAGE('F', mf_grid_1_texts, mf_grid_1_fields, &mf_grid_1_frame),   // 12
    PAGE('F', mf_grid_2_texts, mf_grid_2_fields, &mf_grid_2_frame),
    PAGE('F', mf_grid_3_texts, mf_grid_3_fields, &mf_grid_3_frame),
    PAGE('G', mf_grid_1_texts, mf_grid_1_fields, &mf_grid_1_frame),   // 15
    PAGE('G', mf_grid_2_texts, mf_grid_2_fields, &mf_grid_2_frame),
    PAGE('G', mf_grid_3_texts, mf_grid_3_fields, &mf_grid_3_frame),
    PAGE('H', mf_grid_1_texts, mf_grid_1_fields, &mf_grid_1_frame),   // 18
    PAGE('H', mf_grid_2_texts, mf_grid_2_fields, &mf_grid_2_frame),
    PAGE('H', mf_grid_3_texts, mf_grid_3_fields, &mf_grid_3_frame),
    PAGE('I', mf_grid_1_texts, mf_grid_1_fields, &mf_grid_1_frame),   // 21
    PAGE('I', mf_grid_2_texts, mf_grid_2_fields, &mf_grid_2_frame),
    PAGE('I', mf_grid_3_texts, mf_grid_3_fields, &mf_grid_3_frame),
    PAGE('J', mf_comments_1_texts, mf_comments_1_fields, &page_frame),   // 24
    PAGE('J', mf_comments_2_texts, mf_comments_2_fields, &page_frame),
    PAGE('J', mf_comments_3_texts, mf_comments_3_fields, &page_frame),
    PAGE('J', mf_comments_4_texts, mf_comments_4_fields, &page_frame),
    PAGE('K', invoice_texts, invoice_fields, &page_frame),               // 28
    PAGE('L', letter_texts, letter_fields, &page_frame),                 // 29
    PAGE('M', original_1_texts, original_1_fields, &page_frame),         // 30
    PAGE('M', original_2_texts, original_2_fields, &page_frame),
    PAGE('O', photo_texts, photo_1_fields, &page_frame),                 // 32
    PAGE('O', photo_texts, photo_2_fields, &page_frame),
    PAGE('O', photo_texts, photo_3_fields, &page_frame),
    PAGE('P', options_texts, options_fields, &page_frame),               // 35
    PAGE('Q', custom_texts, custom_fields, &no_frame),                   // 36
    {0, nullptr, nullptr, nullptr, nullptr},
};
#undef PAGE
