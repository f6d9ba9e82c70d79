// make_help: builds the help file "FORM.HLP" from readable page sources.
//
//   make_help OUTPUT SOURCE...
//
// Every source is one page; its number is the number its file name starts with
// ("00-fields.txt" is page 0), and the pages must run from 0 without a gap. The output is
// the screen picture file of the help viewer: per page an 8-byte header and 80 x 25
// cells of (character, attribute), each attribute a colour index 0-15.
//
// A source is UTF-8 text. It starts with directives, one per line:
//   @title TEXT     centred in the top line of the frame (colour 0)
//   @footer TEXT    centred in the bottom line of the frame (colour 1)
//   @colour X       colour (hex digit 0-F) of the text below; 1 unless given
// Every following line is one row of the picture inside the frame (at most 23 rows of
// 78 columns; the frame itself, in colour 3, is drawn by this tool). Inside a row,
// "{X}" switches to colour X, "{}" back to the page's colour and "{{" is a "{".
// Characters outside ASCII are written in UTF-8 and stored as their code page 437
// characters (box drawing, arrows, the middle dot); one that has none is an error.
// Tabs are errors too, since the columns must be what the page shows.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int rows = 25;
constexpr int cols = 80;
constexpr int header_bytes = 8;
constexpr int page_bytes = header_bytes + rows * cols * 2;
constexpr int frame_colour = 3;
constexpr int title_colour = 0;
constexpr int footer_colour = 1;

struct Page {
  int number = -1;
  std::string source;
  uint8_t bytes[page_bytes] = {};
};

bool fail(const std::string& where, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", where.c_str(), why.c_str());
  return false;
}

void put(Page* p, int r, int c, uint8_t ch, int colour) {
  uint8_t* cell = p->bytes + header_bytes + (r * cols + c) * 2;
  cell[0] = ch;
  cell[1] = static_cast<uint8_t>(colour & 0x0F);
}

// Decodes UTF-8 text into code page 437 characters, each with the colour in force.
struct Cell { uint8_t ch; int colour; };

bool decode(const std::string& text, int page_colour, bool markup, std::vector<Cell>* out,
            const std::string& where) {
  int colour = page_colour;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (markup && b == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        out->push_back({'{', colour});
        i += 2;
        continue;
      }
      size_t close = text.find('}', i);
      if (close == std::string::npos) return fail(where, "\"{\" without \"}\"");
      std::string code = text.substr(i + 1, close - i - 1);
      if (code.empty()) {
        colour = page_colour;
      } else if (code.size() == 1 && std::isxdigit(static_cast<unsigned char>(code[0]))) {
        colour = std::stoi(code, nullptr, 16);
      } else {
        return fail(where, "colour \"{" + code + "}\" is not a hex digit");
      }
      i = close + 1;
      continue;
    }
    if (b == '\t') return fail(where, "tab character (use spaces)");
    if (b < 0x20 || b == 0x7F) return fail(where, "control character");
    if (b < 0x80) {
      out->push_back({b, colour});
      ++i;
      continue;
    }
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size())
      return fail(where, "not UTF-8");
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) return fail(where, "not UTF-8");
      cp = (cp << 6) | (cont & 0x3F);
    }
    int ch = cp437_from_unicode(cp);
    if (ch < 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      return fail(where, std::string(hex) + " has no code page 437 character");
    }
    out->push_back({static_cast<uint8_t>(ch), colour});
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

bool put_centred(Page* p, int r, const std::string& text, int colour, const std::string& where) {
  if (text.empty()) return true;
  std::vector<Cell> cells;
  if (!decode(" " + text + " ", colour, false, &cells, where)) return false;
  if (cells.size() > cols - 4) return fail(where, "too long for the frame");
  int c = (cols - static_cast<int>(cells.size())) / 2;
  for (const Cell& cell : cells) put(p, r, c++, cell.ch, cell.colour);
  return true;
}

int page_number_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
    ++digits;
  if (digits == 0 || digits > 3) return -1;
  return std::stoi(name.substr(0, digits));
}

bool build_page(Page* p) {
  std::ifstream in(p->source, std::ios::binary);
  if (!in) return fail(p->source, "cannot be read");
  std::string title, footer;
  int colour = 1;
  std::vector<std::string> body;
  std::string line;
  bool header = true;
  int line_no = 0;
  std::vector<int> body_line_no;
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string where = p->source + ":" + std::to_string(line_no);
    if (header && !line.empty() && line[0] == '@') {
      size_t space = line.find(' ');
      std::string key = line.substr(0, space);
      std::string value = space == std::string::npos ? "" : line.substr(space + 1);
      if (key == "@title") title = value;
      else if (key == "@footer") footer = value;
      else if (key == "@colour" && value.size() == 1 &&
               std::isxdigit(static_cast<unsigned char>(value[0])))
        colour = std::stoi(value, nullptr, 16);
      else return fail(where, "unknown directive \"" + line + "\"");
      continue;
    }
    header = false;
    body.push_back(line);
    body_line_no.push_back(line_no);
  }
  while (!body.empty() && body.back().find_first_not_of(' ') == std::string::npos) {
    body.pop_back();
    body_line_no.pop_back();
  }
  if (body.size() > rows - 2)
    return fail(p->source, "more than " + std::to_string(rows - 2) + " rows");

  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) put(p, r, c, ' ', colour);
  // The frame: code page 437 single lines, as the programs draw their boxes.
  for (int c = 1; c < cols - 1; ++c) {
    put(p, 0, c, 196, frame_colour);
    put(p, rows - 1, c, 196, frame_colour);
  }
  for (int r = 1; r < rows - 1; ++r) {
    put(p, r, 0, 179, frame_colour);
    put(p, r, cols - 1, 179, frame_colour);
  }
  put(p, 0, 0, 218, frame_colour);
  put(p, 0, cols - 1, 191, frame_colour);
  put(p, rows - 1, 0, 192, frame_colour);
  put(p, rows - 1, cols - 1, 217, frame_colour);
  if (!put_centred(p, 0, title, title_colour, p->source + ": @title")) return false;
  if (!put_centred(p, rows - 1, footer, footer_colour, p->source + ": @footer")) return false;

  for (size_t i = 0; i < body.size(); ++i) {
    std::string where = p->source + ":" + std::to_string(body_line_no[i]);
    std::vector<Cell> cells;
    if (!decode(body[i], colour, true, &cells, where)) return false;
    if (cells.size() > cols - 2)
      return fail(where, std::to_string(cells.size()) + " columns, more than " +
                             std::to_string(cols - 2));
    int c = 1;
    for (const Cell& cell : cells) put(p, static_cast<int>(i) + 1, c++, cell.ch, cell.colour);
  }
  // The header is not read by the viewer; it names the page for whoever looks at the file.
  std::memcpy(p->bytes, "HLP", 3);
  p->bytes[4] = static_cast<uint8_t>(p->number & 0xFF);
  p->bytes[5] = static_cast<uint8_t>(p->number >> 8);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_help OUTPUT SOURCE...\n");
    return 2;
  }
  std::vector<Page> pages(static_cast<size_t>(argc - 2));
  for (int i = 2; i < argc; ++i) {
    Page& p = pages[static_cast<size_t>(i - 2)];
    p.source = argv[i];
    p.number = page_number_of(p.source);
    if (p.number < 0) {
      fail(p.source, "the file name does not start with the page number");
      return 1;
    }
  }
  std::sort(pages.begin(), pages.end(),
            [](const Page& a, const Page& b) { return a.number < b.number; });
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].number != static_cast<int>(i)) {
      fail(pages[i].source, "page " + std::to_string(pages[i].number) + " where page " +
                                std::to_string(i) + " belongs (pages run from 0 without a gap)");
      return 1;
    }
    if (!build_page(&pages[i])) return 1;
  }
  // Written under another name first, so that a failed run leaves no short help file.
  std::string output = argv[1];
  std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const Page& p : pages) out.write(reinterpret_cast<const char*>(p.bytes), page_bytes);
    if (!out.flush()) {
      fail(temp, "cannot be written");
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    fail(output, "cannot be written");
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
