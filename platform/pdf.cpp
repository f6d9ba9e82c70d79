// The PDF document through cairo. cairo embeds a subset of the font, compresses the
// page streams and writes the PDF structure; we only place glyphs and rules.
#include "platform/pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/cp437.h"
#include "platform/video.h"

namespace {

// The state of the one open document. The defaults mean that none is open, and release returns to
// them.
struct Document {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_font_face_t* faces[2] = {nullptr, nullptr};   // regular, bold
  pdf_writer writer = nullptr;
  void* context = nullptr;
  bool write_failed = false;
  // The font last set on cr; -1 matches neither face, so the first text sets it.
  int face = -1;
  double size = 0;
};
Document doc;

constexpr double letter_w = 612, letter_h = 792;          // 8.5 x 11 inches
constexpr double a4_w = 595.276, a4_h = 841.89;          // 210 x 297 mm
constexpr double light_grey = 0.55;

cairo_status_t write_bytes(void* closure, const unsigned char* data, unsigned int length) {
  Document* d = static_cast<Document*>(closure);
  // Once a write has failed the writer is not called again, so no later bytes follow a gap. The
  // flag stays set for pdf_finish to report.
  if (d->write_failed || !d->writer(d->context, data, length)) {
    d->write_failed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

void set_tone(int tone) {
  double g = tone == pdf_light ? light_grey : 0.0;
  cairo_set_source_rgb(doc.cr, g, g, g);
}

void release(void) {
  for (auto*& f : doc.faces)
    if (f) cairo_font_face_destroy(f);
  if (doc.cr) cairo_destroy(doc.cr);
  if (doc.surface) cairo_surface_destroy(doc.surface);
  // Last, because destroying an unfinished surface finishes it, which can still call write_bytes
  // with doc.
  doc = Document();
}

}  // namespace

// Any paper but pdf_a4 gets the letter size; pdf_begin refuses unknown papers before it asks.
void pdf_sheet_size(int paper, double* width, double* height) {
  *width = paper == pdf_a4 ? a4_w : letter_w;
  *height = paper == pdf_a4 ? a4_h : letter_h;
}

int pdf_begin(int paper, pdf_writer writer, void* context) {
  // A document left open is dropped even if the new one is then refused.
  if (doc.surface) release();
  if ((paper != pdf_letter && paper != pdf_a4) || !writer) return 0;
  double w, h;
  pdf_sheet_size(paper, &w, &h);
  doc.writer = writer;
  doc.context = context;
  // The writer and context are set first, since cairo may call write_bytes from here on. The
  // closure stays valid because doc is one static object, reset in place.
  doc.surface = cairo_pdf_surface_create_for_stream(write_bytes, &doc, w, h);
  // On failure cairo returns a surface in an error state, not null, so the status has to be asked.
  if (cairo_surface_status(doc.surface) != CAIRO_STATUS_SUCCESS) {
    release();
    return 0;
  }
  cairo_pdf_surface_set_metadata(doc.surface, CAIRO_PDF_METADATA_CREATOR, "kavir formprint");
  doc.cr = cairo_create(doc.surface);
  doc.faces[0] = cairo_toy_font_face_create("DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                                            CAIRO_FONT_WEIGHT_NORMAL);
  doc.faces[1] = cairo_toy_font_face_create("DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                                            CAIRO_FONT_WEIGHT_BOLD);
  if (cairo_status(doc.cr) != CAIRO_STATUS_SUCCESS) {
    release();
    return 0;
  }
  return 1;
}

int pdf_active(void) { return doc.cr != nullptr; }

void pdf_text(double x, double y, double size, double advance, int bold, int tone,
              const char* text, int length) {
  if (!doc.cr || length <= 0) return;
  int face = bold ? 1 : 0;
  // The font is set only when it changes; this holds as long as nothing else sets a font on cr.
  if (face != doc.face || size != doc.size) {
    cairo_set_font_face(doc.cr, doc.faces[face]);
    cairo_set_font_size(doc.cr, size);
    doc.face = face;
    doc.size = size;
  }
  // UTF-8 of the code page 437 characters; every one is one glyph of the font.
  char utf8[4 * 256];
  // chars is compared with cairo's glyph count: only when they agree does glyph i belong to cell
  // i. With x 36 and advance 7.2 the third glyph then goes to 36 + 14.4 = 50.4.
  int n = 0, chars = 0;
  // Longer text is cut at 256 characters, for which utf8 has four bytes each.
  for (int i = 0; i < length && chars < 256; i++, chars++) {
    uint32_t cp = cp437_to_unicode(uint8_t(text[i]));
    // A control code becomes a space, so it still fills its cell and the text after it keeps its
    // column.
    n += utf8_encode(cp < 0x20 ? uint32_t(' ') : cp, utf8 + n);
  }
  // Null makes cairo allocate the array when it needs one, which is why it is freed below.
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(doc.cr), x, y, utf8, n, &glyphs,
                                       &count, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
    return;
  // The cells of the printer's pitch, whatever the font's own advance.
  if (count == chars)
    for (int i = 0; i < count; i++) glyphs[i].x = x + advance * i;
  set_tone(tone);
  cairo_show_glyphs(doc.cr, glyphs, count);
  cairo_glyph_free(glyphs);
}

void pdf_line(double x1, double y1, double x2, double y2, double width, int tone) {
  if (!doc.cr) return;
  // Text and lines share the one source colour of cr, so each sets its own tone before drawing.
  set_tone(tone);
  cairo_set_line_width(doc.cr, width);
  cairo_move_to(doc.cr, x1, y1);
  cairo_line_to(doc.cr, x2, y2);
  cairo_stroke(doc.cr);
}

void pdf_end_page(void) {
  if (doc.cr) cairo_show_page(doc.cr);
}

int pdf_finish(void) {
  if (!doc.surface) return 0;
  // Finishing sends the remaining bytes through write_bytes, so the result can only be judged
  // after it, and before release clears write_failed.
  cairo_surface_finish(doc.surface);
  int ok = !doc.write_failed && cairo_surface_status(doc.surface) == CAIRO_STATUS_SUCCESS &&
           cairo_status(doc.cr) == CAIRO_STATUS_SUCCESS;
  release();
  return ok;
}
