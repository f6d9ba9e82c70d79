// A PDF document drawn with cairo's PDF surface in DejaVu Sans Mono. The PDF bytes go
// to a writer the caller gives (the print output), so that a PDF lands wherever the
// printer's device goes: a file beside the report, a device, a command such as lp.
// One document at a time. Coordinates are points from the top left of the sheet.
#pragma once

enum pdf_paper { pdf_letter = 1, pdf_a4 = 2 };
enum pdf_tone { pdf_ink, pdf_light };   // values in black; the form's own page in grey

// Takes count bytes of the PDF: 1 when they were all written.
using pdf_writer = int (*)(void* context, const unsigned char* bytes, unsigned count);

// 1 started; 0 when the paper is unknown or cairo cannot start a document.
int pdf_begin(int paper, pdf_writer writer, void* context);
int pdf_active(void);
void pdf_sheet_size(int paper, double* width, double* height);
// Code page 437 text, one character per cell of advance points, from x on; y is the
// baseline; size the font size in points.
void pdf_text(double x, double y, double size, double advance, int bold, int tone,
              const char* text, int length);
void pdf_line(double x1, double y1, double x2, double y2, double width, int tone);
void pdf_end_page(void);
// Ends the document and hands the rest of its bytes to the writer: 1 when every byte of
// the document was written and cairo reported no error.
int pdf_finish(void);
