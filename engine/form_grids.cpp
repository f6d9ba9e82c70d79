// The supplemental market grids of Menu B: the single-family grid (sections A-D, two
// pages, screens 20-21) and the multi-family grid (sections F-I, three pages, screens
// 26-28), and the grid page table.
//
// A grid page shows the subject and the three comparables side by side; only one column
// takes the cursor at a time. There is no room for row labels, so each field's label is
// its row's help line, shown centred on row 23 while the cursor is in the field. The
// column headings stand on the frame's top line, the totals at the bottom.
#include "engine/form_build.h"

using namespace form_build;

// Shared, writable texts: the area help line puts the adjustment factor into them.
constinit HelpLine form_gla_row_label =
    make_help("*** Gross Living Area (Sq.Ft.) [GLA Adj. $______/SF] ***");
constinit HelpLine form_gba_row_label =
    make_help("*** Gross Building Area (Sq.Ft.) [GBA Adj. $______/SF] ***");

namespace {

constexpr PageText heading(int row, int col, const char* text) {
  return {uint8_t(row), uint8_t(col), text, 0};
}
constexpr PageText caption(int row, int col, const char* text) {
  return {uint8_t(row), uint8_t(col), text, 4};
}
constexpr PageText frame_text(int row, int col, const char* text) {
  return {uint8_t(row), uint8_t(col), text, 3};
}

// Totals labels: never shown (the totals never take the cursor), kept for the listings.
constexpr const char* h_subject_price = help<"*** Subject Sales Price ***">.text;
constexpr const char* h_net = help<"*** Net Adjustment ***">.text;
constexpr const char* h_gross_pct = help<"*** Gross Adjustment % ***">.text;
constexpr const char* h_net_pct = help<"*** Net Adjustment % ***">.text;
constexpr const char* h_adjusted = help<"*** Adjusted Sales Price ***">.text;

// ---------------------------------------------------------------------------------------
// Single-family grid. Columns: frame 0, subject 1-12, comparables at 14, 36 and 58, each
// a description of 13 and an adjustment of 7 at +14 (the address lines span both). Six
// vertical dividers: between the columns and between description and adjustment.

constexpr int sf_subject_col = 1;
constexpr int sf_col[3] = {14, 36, 58};
constexpr int sf_adj = 14;          // adjustment offset inside a comparable column
constexpr int sf_total_rows[2] = {20, 21};

// Totals of a single-family page (footer start s): s = subject price; comparable k has
// net amount, gross %, net %, adjusted price (1 decimal for the percentages).
template <int S>
constexpr void sf_totals(ScreenBuild<S>& b) {
  b.grid(h_subject_price, t_computed, sf_total_rows[1], sf_subject_col, 12, c_total);
  for (int k = 0; k < 3; k++) {
    int c = sf_col[k];
    b.grid(h_net, t_computed, sf_total_rows[0], c + sf_adj, 7, c_total);
    b.grid(h_gross_pct, t_computed, sf_total_rows[0], c, 5, dec(1, c_total));
    b.grid(h_net_pct, t_computed, sf_total_rows[0], c + 7, 5, dec(1, c_total));
    b.grid(h_adjusted, t_computed, sf_total_rows[1], c + 3, 10, c_total);
  }
}

// A description/adjustment pair of a single-family comparable.
template <int S>
constexpr void sf_pair(ScreenBuild<S>& b, const char* help_line, int row, int c) {
  b.grid(help_line, t_text, row, c, 13);
  b.grid(help_line, t_adjust, row, c + sf_adj, 7);
}

constexpr const char* h_address = help<"*** Address ***">.text;
constexpr const char* h_proximity = help<"*** Proximity to Subject ***">.text;
constexpr const char* h_price = help<"*** Sales Price ***">.text;
constexpr const char* h_price_gla = help<"*** Price/Gross Living Area ***">.text;
constexpr const char* h_source = help<"*** Data Source ***">.text;
constexpr const char* h_concessions = help<"*** Sales or Financing Concessions ***">.text;
constexpr const char* h_total_rooms = help<"*** Total Room Count Above Grade ***">.text;
constexpr const char* h_bedrooms = help<"*** Bedroom Count Above Grade ***">.text;
constexpr const char* h_baths = help<"*** Bathroom Count Above Grade ***">.text;
constexpr const char* h_room_adj = help<"*** Room Count Above Grade - Adjustment ***">.text;

// Rows 10-16 of the first page: description rows with the subject's text.
constexpr const char* sf_1_pair_rows[7] = {
    help<"*** Date of Sale/Time ***">.text,
    help<"*** Location ***">.text,
    help<"*** Site/View ***">.text,
    help<"*** Design and Appeal ***">.text,
    help<"*** Quality of Construction ***">.text,
    help<"*** Age ***">.text,
    help<"*** Condition ***">.text,
};

constexpr auto sf_grid_1_build = [] {
  ScreenBuild<scr_sf_grid_1> b;
  const char* gla = form_gla_row_label.text;
  // Subject, fields 0-15.
  b.grid(h_address, t_text, 2, sf_subject_col, 12);
  b.grid(h_address, t_text, 3, sf_subject_col, 12);
  b.grid(h_price, t_number, 5, sf_subject_col, 12);
  b.grid(h_price_gla, t_computed, 6, 6, 7, dec(2, c_shown));
  b.grid(h_source, t_text, 7, sf_subject_col, 12);
  for (int r = 0; r < 7; r++) b.grid(sf_1_pair_rows[r], t_text, 10 + r, sf_subject_col, 12);
  b.grid(h_total_rooms, t_number, 17, 1, 4);
  b.grid(h_bedrooms, t_number, 17, 6, 2);
  b.grid(h_baths, t_right, 17, 8, 5);
  b.grid(gla, t_number, 18, 6, 7);
  // Comparables 1-3 (first fields 16, 48, 79); comparable 1 opens with a hidden
  // one-character field on the subject's living-area row.
  b.bare(t_hidden, 18, sf_subject_col, 1);
  for (int k = 0; k < 3; k++) {
    int c = sf_col[k];
    b.grid(h_address, t_text, 2, c, 21);
    b.grid(h_address, t_text, 3, c, 21);
    b.grid(h_proximity, t_text, 4, c, 13);
    b.grid(h_price, t_number, 5, c + 3, 10);
    b.grid(h_price_gla, t_computed, 6, c + 6, 7, dec(2, c_shown));
    b.grid(h_source, t_text, 7, c, 13);
    sf_pair(b, h_concessions, 8, c);
    sf_pair(b, h_concessions, 9, c);
    for (int r = 0; r < 7; r++) sf_pair(b, sf_1_pair_rows[r], 10 + r, c);
    b.grid(h_total_rooms, t_number, 17, c, 4);
    b.grid(h_bedrooms, t_number, 17, c + 5, 2);
    b.grid(h_baths, t_right, 17, c + 8, 5);
    b.grid(h_room_adj, t_adjust, 17, c + sf_adj, 7);
    b.grid(gla, t_number, 18, c + 6, 7);
    b.bare(t_hidden, 18, c, 1);
    b.grid(gla, t_adjust, 18, c + sf_adj, 7);
  }
  sf_totals(b);   // 110-122
  return b.finish();
}();

constexpr const char* sf_2_rows[12] = {
    help<"*** Basement & Finished Rooms Below Grade ***">.text,
    help<"*** Basement & Finished Rooms Below Grade ***">.text,
    help<"*** Functional Utility ***">.text,
    help<"*** Heating/Cooling ***">.text,
    help<"*** Garage/Carport ***">.text,
    help<"*** Porches, Patio, Pools, etc. ***">.text,
    help<"*** Porches, Patio, Pools, etc. ***">.text,
    help<"*** Special Energy Efficient Items ***">.text,
    help<"*** Special Energy Efficient Items ***">.text,
    help<"*** Fireplace(s) ***">.text,
    help<"*** Other (e.g. kitchen equip., remodeling) ***">.text,
    help<"*** Other (e.g. kitchen equip., remodeling) ***">.text,
};

constexpr auto sf_grid_2_build = [] {
  ScreenBuild<scr_sf_grid_2> b;
  for (int r = 0; r < 12; r++) b.grid(sf_2_rows[r], t_text, 2 + r, sf_subject_col, 12);
  for (int k = 0; k < 3; k++)
    for (int r = 0; r < 12; r++) sf_pair(b, sf_2_rows[r], 2 + r, sf_col[k]);
  sf_totals(b);   // 84-96
  return b.finish();
}();

constexpr auto sf_rule = make_rule({13, 27, 35, 49, 57, 71});

constexpr PageText sf_adj_heading(int k) { return heading(1, sf_col[k] + 15, "+(-)$"); }
constexpr PageText sf_heading(int k) {
  constexpr const char* names[3] = {"COMPARABLE 1", "COMPARABLE 2", "COMPARABLE 3"};
  return heading(1, sf_col[k], names[k]);
}
constexpr PageText sf_gross_net(int k) { return caption(19, sf_col[k], "GROSS% NET%"); }
constexpr PageText sf_net_adj(int k) { return caption(19, sf_col[k] + sf_adj, "NET ADJ"); }
constexpr PageText sf_pct_1(int k) { return caption(20, sf_col[k] + 5, "%"); }
constexpr PageText sf_pct_2(int k) { return caption(20, sf_col[k] + 12, "%"); }
constexpr PageText sf_adj_price(int k) { return caption(22, sf_col[k] + 3, "ADJ. PRICE"); }

}  // namespace

// The headings must be the items named by the grid page table: 7, 12, 16, 20 on the
// first page and 7-10 on the second.
const PageText sf_grid_1_texts[] = {
    heading(0, 20, "*** SINGLE FAMILY SUPPLEMENTAL DATA ***"),   // 0
    frame_text(19, 0, sf_rule.data()),                           // 1
    sf_adj_heading(0), sf_adj_heading(1), sf_adj_heading(2),     // 2-4
    caption(19, 2, "TOTALS"),                                    // 5
    caption(22, 2, "SALES PRICE"),                               // 6
    heading(1, 3, "SUBJECT"),                                    // 7
    sf_gross_net(0), sf_net_adj(0), sf_pct_1(0), sf_pct_2(0),    // 8-11
    sf_heading(0),                                               // 12
    sf_adj_price(0), sf_gross_net(1), sf_net_adj(1),             // 13-15
    sf_heading(1),                                               // 16
    sf_pct_1(1), sf_pct_2(1), sf_adj_price(1),                   // 17-19
    sf_heading(2),                                               // 20
    sf_gross_net(2), sf_net_adj(2), sf_pct_1(2), sf_pct_2(2),    // 21-24
    sf_adj_price(2),                                             // 25
    end_of_texts,
};

const PageText sf_grid_2_texts[] = {
    heading(0, 20, "*** SINGLE FAMILY SUPPLEMENTAL DATA ***"),   // 0
    frame_text(19, 0, sf_rule.data()),                           // 1
    sf_adj_heading(0), sf_adj_heading(1), sf_adj_heading(2),     // 2-4
    caption(19, 2, "TOTALS"),                                    // 5
    caption(22, 2, "SALES PRICE"),                               // 6
    heading(1, 3, "SUBJECT"),                                    // 7
    sf_heading(0), sf_heading(1), sf_heading(2),                 // 8-10
    sf_gross_net(0), sf_net_adj(0), sf_pct_1(0), sf_pct_2(0), sf_adj_price(0),
    sf_gross_net(1), sf_net_adj(1), sf_pct_1(1), sf_pct_2(1), sf_adj_price(1),
    sf_gross_net(2), sf_net_adj(2), sf_pct_1(2), sf_pct_2(2), sf_adj_price(2),
    end_of_texts,
};

const Box sf_grid_frame = {1, 0, 22, 79};
const Divider sf_grid_dividers[6] = {
    {1, 13, 2, 22}, {1, 35, 2, 22}, {1, 57, 2, 22},   // between the columns
    {1, 27, 2, 22}, {1, 49, 2, 22}, {1, 71, 2, 22},   // description | adjustment
};

namespace {

// ---------------------------------------------------------------------------------------
// Multi-family grid, second and third pages. Columns: subject 1-18, comparables at 20,
// 40 and 60, each a description of 12 and an adjustment of 6 at +13. Five dividers: a
// rule under the headings, a rule over the totals and the three column lines; the
// crossings are page texts. Totals: rows 18-19 (second page) and 19-20 (third page).

constexpr int mf_col[3] = {20, 40, 60};
constexpr int mf_adj = 13;
constexpr int mf_vertical[3] = {19, 39, 59};

template <int S>
constexpr void mf_totals(ScreenBuild<S>& b, int first_row) {
  b.grid(h_subject_price, t_computed, first_row + 1, 8, 11, c_total);
  for (int k = 0; k < 3; k++) {
    int c = mf_col[k];
    b.grid(h_net, t_computed, first_row, c + 12, 7, c_total);
    b.grid(h_gross_pct, t_computed, first_row, c, 4, c_total);
    b.grid(h_net_pct, t_computed, first_row, c + 6, 4, c_total);
    b.grid(h_adjusted, t_computed, first_row + 1, c + 4, 8, c_total);
  }
}

template <int S>
constexpr void mf_pair(ScreenBuild<S>& b, const char* help_line, int row, int c) {
  b.grid(help_line, t_text, row, c, 12);
  b.grid(help_line, t_adjust, row, c + mf_adj, 6);
}

constexpr const char* mf_2_rows[9] = {
    help<"*** Sales or financing concessions ***">.text,
    help<"*** Sales or financing concessions ***">.text,
    help<"*** Date of sale/time ***">.text,
    help<"*** Location ***">.text,
    help<"*** Site/View ***">.text,
    help<"*** Design and appeal ***">.text,
    help<"*** Quality of construction ***">.text,
    help<"*** Year built ***">.text,
    help<"*** Condition ***">.text,
};

constexpr auto mf_grid_2_build = [] {
  ScreenBuild<scr_mf_grid_2> b;
  const char* gba = form_gba_row_label.text;
  for (int r = 2; r < 9; r++) b.grid(mf_2_rows[r], t_text, 3 + r, 1, 12);   // 0-6
  b.grid(gba, t_number, 12, 5, 8);                                            // 7
  for (int k = 0; k < 3; k++) {                                               // 8, 28, 48
    int c = mf_col[k];
    for (int r = 0; r < 9; r++) mf_pair(b, mf_2_rows[r], 3 + r, c);
    b.grid(gba, t_number, 12, c + 4, 8);
    b.grid(gba, t_adjust, 12, c + mf_adj, 6);
  }
  mf_totals(b, 18);                                                           // 68-80
  return b.finish();
}();

constexpr const char* mf_units[6] = {
    help<"*** Unit breakdown - No. of units ***">.text,
    help<"*** Unit breakdown - Total rooms ***">.text,
    help<"*** Unit breakdown - Bedrooms ***">.text,
    help<"*** Unit breakdown - Baths ***">.text,
    help<"*** Unit breakdown - Vacant units ***">.text,
    help<"*** Unit breakdown - Adjustment ***">.text,
};
constexpr const char* mf_3_rows[7] = {
    help<"*** Basement description ***">.text,
    help<"*** Functional utility ***">.text,
    help<"*** Heating/cooling ***">.text,
    help<"*** Parking on/off site ***">.text,
    help<"*** Project amenities and fee ***">.text,
    help<"*** Project amenities and fee ***">.text,
    help<"*** Other ***">.text,
};

// One unit-breakdown row from column c: units, total rooms, bedrooms, baths, vacant.
template <int S>
constexpr void mf_unit_row(ScreenBuild<S>& b, int row, int c) {
  b.grid(mf_units[0], t_number, row, c, 1);
  b.grid(mf_units[1], t_number, row, c + 2, 2);
  b.grid(mf_units[2], t_number, row, c + 5, 1);
  b.grid(mf_units[3], t_right, row, c + 7, 3);
  b.grid(mf_units[4], t_number, row, c + 11, 1);
}

constexpr auto mf_grid_3_build = [] {
  ScreenBuild<scr_mf_grid_3> b;
  for (int u = 0; u < 4; u++) mf_unit_row(b, 3 + u, 1);                      // 0-19
  for (int r = 0; r < 7; r++) b.grid(mf_3_rows[r], t_text, 7 + r, 1, 12);    // 20-26
  for (int k = 0; k < 3; k++) {                                              // 27, 65, 103
    int c = mf_col[k];
    for (int u = 0; u < 4; u++) {
      mf_unit_row(b, 3 + u, c);
      b.grid(mf_units[5], t_adjust, 3 + u, c + mf_adj, 6);
    }
    for (int r = 0; r < 7; r++) mf_pair(b, mf_3_rows[r], 7 + r, c);
  }
  mf_totals(b, 19);                                                          // 141-153
  return b.finish();
}();

constexpr PageText mf_heading(int k) {
  constexpr const char* names[3] = {"COMPARABLE NO. 1", "COMPARABLE NO. 2", "COMPARABLE NO. 3"};
  return heading(1, mf_col[k] + 1, names[k]);
}
constexpr PageText mf_cross(int row, int k) { return frame_text(row, mf_vertical[k], cross_text); }

// The texts of the second and third pages: the title, the headings, the column captions
// (`subject_caption` at `subject_col`, `caption` in each comparable), the crossings of
// the rules at row 2 and at `rule_row`, and under that rule the totals captions.
constexpr MfGridTexts mf_grid_texts(int subject_col, const char* subject_caption,
                                    const char* column_caption, int rule_row) {
  MfGridTexts t{};
  size_t n = 0;
  t[n++] = heading(0, 21, "*** MULTI-FAMILY SUPPLEMENTAL DATA ***");   // 0
  t[n++] = heading(1, 6, "SUBJECT");                                   // 1
  for (int k = 0; k < 3; k++) t[n++] = mf_heading(k);                  // 2-4
  t[n++] = caption(2, subject_col, subject_caption);
  for (int k = 0; k < 3; k++) {
    t[n++] = caption(2, mf_col[k], column_caption);
    t[n++] = caption(2, mf_col[k] + mf_adj, "+(-)$");
  }
  for (int row : {2, rule_row})
    for (int k = 0; k < 3; k++) t[n++] = mf_cross(row, k);
  t[n++] = caption(rule_row, 2, "TOTALS");
  for (int k = 0; k < 3; k++) {
    t[n++] = caption(rule_row, mf_col[k], "GROSS% NET%");
    t[n++] = caption(rule_row, mf_col[k] + 12, "NET ADJ");
    t[n++] = caption(rule_row + 1, mf_col[k] + 4, "%");
    t[n++] = caption(rule_row + 1, mf_col[k] + 10, "%");
    t[n++] = caption(rule_row + 3, mf_col[k] + 4, "ADJ.PRICE");
  }
  t[n++] = caption(rule_row + 3, 8, "SALES PRICE");
  if (n != t.size() - 1) throw "the texts do not fill the table";
  t[n] = end_of_texts;
  return t;
}

}  // namespace

constinit const MfGridTexts mf_grid_2_texts = mf_grid_texts(2, "DESCRIPTION", "DESCRIPTION", 17);
constinit const MfGridTexts mf_grid_3_texts =
    mf_grid_texts(1, "# Rm B Bth V", "# Rm B Bth V", 18);

const Box mf_grid_2_frame = {1, 0, 20, 79};
const Box mf_grid_3_frame = {1, 0, 21, 79};
const Divider mf_grid_2_dividers[5] = {
    {2, 0, 1, 79}, {17, 0, 1, 79}, {1, 19, 2, 20}, {1, 39, 2, 20}, {1, 59, 2, 20}};
const Divider mf_grid_3_dividers[5] = {
    {2, 0, 1, 79}, {18, 0, 1, 79}, {1, 19, 2, 21}, {1, 39, 2, 21}, {1, 59, 2, 21}};

namespace {

// ---------------------------------------------------------------------------------------
// Multi-family grid, first page: no adjustments and no totals of its own. Columns:
// subject 1-27 (its address line is 26 wide), comparables at 29, 46 and 63, each column
// exactly its fields' 16 cells, the third ending at the frame.
// Below the grid a second frame holds the second page's totals, which the grid
// calculation shows here two rows lower (rows 20-21), with the subject's price from the
// third page's totals on row 21.

constexpr int mf1_col[3] = {29, 46, 63};
constexpr int mf1_vertical[3] = {28, 45, 62};

constexpr auto mf_grid_1_build = [] {
  ScreenBuild<scr_mf_grid_1> b;
  constexpr const char* h_addr = help<"*** Address ***">.text;
  constexpr const char* h_prox = help<"*** Proximity to subject ***">.text;
  constexpr const char* h_furn = help<"*** Furnished - Unfurnished ***">.text;
  constexpr const char* h_price = help<"*** Sales price ***">.text;
  constexpr const char* h_gba = help<"*** Sales price per GBA ***">.text;
  constexpr const char* h_rent = help<"*** Gross monthly rent ***">.text;
  constexpr const char* h_grm = help<"*** Gross mo. rent mult. ***">.text;
  constexpr const char* h_unit = help<"*** Sales price per unit ***">.text;
  constexpr const char* h_room = help<"*** Sales price per room ***">.text;
  constexpr const char* h_src = help<"*** Data source ***">.text;
  b.grid(h_addr, t_text, 2, 1, 26);                          // 0
  b.grid(h_addr, t_text, 3, 1, 21);                          // 1
  b.grid(h_price, t_number, 7, 16, 11);                      // 2
  b.grid(h_gba, t_computed, 8, 19, 8, dec(2, c_shown));      // 3
  b.grid(h_rent, t_number, 9, 19, 8);                        // 4
  b.grid(h_grm, t_computed, 10, 21, 6, dec(2, c_shown));     // 5
  b.grid(h_unit, t_computed, 11, 18, 9, c_shown);            // 6
  b.grid(h_room, t_computed, 12, 18, 9, c_shown);            // 7
  b.grid(h_src, t_text, 14, 1, 20);                          // 8
  for (int k = 0; k < 3; k++) {                              // 9, 21, 33
    int c = mf1_col[k];
    b.grid(h_addr, t_text, 2, c, 16);                        // +0
    b.grid(h_addr, t_text, 3, c, 16);                        // +1
    b.grid(h_prox, t_text, 4, c, 16);                        // +2
    b.add(help_row, help_col, h_furn, t_choice, 5, c + 4, 1, c_field, keys_2);   // +3 Unf
    b.bare(t_more, 5, c + 12, 1);                        // +4 Furn
    b.grid(h_price, t_number, 7, c + 8, 8);                  // +5
    b.grid(h_gba, t_computed, 8, c + 8, 8, dec(2, c_shown)); // +6
    b.grid(h_rent, t_number, 9, c + 9, 7);                   // +7
    b.grid(h_grm, t_computed, 10, c + 10, 6, dec(2, c_shown));  // +8
    b.grid(h_unit, t_computed, 11, c + 8, 8, c_shown);       // +9
    b.grid(h_room, t_computed, 12, c + 8, 8, c_shown);       // +10
    b.grid(h_src, t_text, 14, c, 16);                        // +11
  }
  return b.finish();
}();

constexpr PageText mf1_heading(int k) {
  constexpr const char* names[3] = {"COMPARABLE NO. 1", "COMPARABLE NO. 2", "COMPARABLE NO. 3"};
  return heading(1, mf1_col[k], names[k]);
}
constexpr PageText mf1_cross(int row, int k) { return frame_text(row, mf1_vertical[k], cross_text); }

}  // namespace

const PageText mf_grid_1_texts[] = {
    heading(0, 21, "*** MULTI-FAMILY SUPPLEMENTAL DATA ***"),   // 0
    frame_text(19, 3, " TOTALS OF THE SECOND PAGE "),           // 1
    heading(1, 11, "SUBJECT"),                                  // 2
    mf1_heading(0), mf1_heading(1), mf1_heading(2),             // 3-5
    mf1_cross(6, 0), mf1_cross(6, 1), mf1_cross(6, 2),
    mf1_cross(13, 0), mf1_cross(13, 1), mf1_cross(13, 2),
    caption(5, mf1_col[0], "Unf"), caption(5, mf1_col[0] + 7, "Furn"),
    caption(5, mf1_col[1], "Unf"), caption(5, mf1_col[1] + 7, "Furn"),
    caption(5, mf1_col[2], "Unf"), caption(5, mf1_col[2] + 7, "Furn"),
    caption(20, 2, "Net Adj."),
    caption(21, 2, "Price"),
    caption(20, mf_col[0] + 4, "%"), caption(20, mf_col[0] + 10, "%"),
    caption(20, mf_col[1] + 4, "%"), caption(20, mf_col[1] + 10, "%"),
    caption(20, mf_col[2] + 4, "%"), caption(20, mf_col[2] + 10, "%"),
    end_of_texts,
};

const Box mf_grid_1_frame = {1, 0, 15, 79};
const Box mf_totals_frame = {19, 0, 22, 79};
const Divider mf_grid_1_dividers[5] = {
    {6, 0, 1, 79}, {13, 0, 1, 79}, {1, 28, 2, 15}, {1, 45, 2, 15}, {1, 62, 2, 15}};

DEFINE_SCREEN(sf_grid_1)
DEFINE_SCREEN(sf_grid_2)
DEFINE_SCREEN(mf_grid_1)
DEFINE_SCREEN(mf_grid_2)
DEFINE_SCREEN(mf_grid_3)

const GridPage grid_pages[6] = {
    {sf_grid_1_fields.data(), sf_grid_1_texts, 0, 0, 0, {0, 16, 48, 79, 110}, 0xFFFF,
     {7, 12, 16, 20}, 0, {'A', 'B', 'C', 'D'}, 0},
    {sf_grid_2_fields.data(), sf_grid_2_texts, 0, 0, 0, {0, 12, 36, 60, 84}, 0xFFFF,
     {7, 8, 9, 10}, 0, {'A', 'B', 'C', 'D'}, 1},
    {mf_grid_1_fields.data(), mf_grid_1_texts, 0, 0, 1, {0, 9, 21, 33, 45}, 0xFFFF,
     {2, 3, 4, 5}, 0, {'F', 'G', 'H', 'I'}, 0},
    {mf_grid_2_fields.data(), mf_grid_2_texts.data(), 0, 0, 1, {0, 8, 28, 48, 68}, 0xFFFF,
     {1, 2, 3, 4}, 0, {'F', 'G', 'H', 'I'}, 1},
    {mf_grid_3_fields.data(), mf_grid_3_texts.data(), 0, 0, 1, {0, 27, 65, 103, 141}, 0xFFFF,
     {1, 2, 3, 4}, 0, {'F', 'G', 'H', 'I'}, 2},
    {nullptr, nullptr, 0, 0, 0, {0, 0, 0, 0, 0}, 0xFFFF, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0},
};

int grid_index_of(const FieldDef* fields) {
  if (!fields) return -1;
  for (int g = 0; grid_pages[g].fields; g++)
    if (grid_pages[g].fields == fields) return g;
  return -1;
}
