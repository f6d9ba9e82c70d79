// Document list commands: the typed number list, find matching, the grouped fields, and
// renumbering and alphabetizing a document file through its temporary file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/session_block.h"
#include "formedit/document_commands.h"
#include "formedit/documents.h"
#include "formedit/grid_calc.h"
#include "formedit/addendum_writer.h"
#include "formedit/page_editor.h"
#include "formedit/sketch.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"
#include "inert_services.h"
#include "console/keys.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using Strings = std::vector<std::string>;

fs::path root;
SessionBlock block;
constexpr char doc_path[] = "C:\\DOCS\\AQ-1-1.FRD";
constexpr char temp_path[] = "C:\\DOCS\\AQ-1-1.FR$";

class Drive : public ::testing::Environment {
 public:
  void SetUp() override {
    root = fs::temp_directory_path() / ("document_commands_test." + std::to_string(std::random_device()()));
    fs::create_directories(root / "c" / "docs");
    std::ofstream(root / "keys.txt");
    setenv("KAVIR_DRIVE_C", (root / "c").c_str(), 1);
    setenv("KAVIR_KEYS", (root / "keys.txt").c_str(), 1);
    unsetenv("KAVIR_SCREEN");
    plat_init();
    std::memset(&block, 0, sizeof block);
    std::memcpy(block.ReportExt, "FRR", 4);
    session = &block;
  }
  void TearDown() override { fs::remove_all(root); }
};
::testing::Environment* const drive = ::testing::AddGlobalTestEnvironment(new Drive);

class DocumentFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root / "c" / "docs");
    fs::create_directories(root / "c" / "docs");
  }

  static fs::path host(const char* dos_path) {
    std::string h;
    EXPECT_GE(dos_host_path(dos_path, &h), 0) << dos_path;
    return h;
  }
  static Bytes bytes(const char* dos_path) {
    std::ifstream in(host(dos_path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void put(const std::vector<Strings>& docs) {
    for (const Strings& d : docs) {
      std::vector<char*> p;
      for (const std::string& s : d) p.push_back(const_cast<char*>(s.c_str()));
      p.push_back(nullptr);
      ASSERT_EQ(write_doc(doc_path, p.data(), 0, nullptr), op_done);
    }
  }
  static std::vector<Strings> read_all() {
    std::vector<Strings> out;
    for (int n = 1; n <= document_count(doc_path); ++n) {
      char** s = read_doc(doc_path, n);
      Strings d;
      for (char** p = s; p && *p; ++p) d.push_back(*p);
      free_doc(s);
      out.push_back(d);
    }
    return out;
  }
};

TEST(DocumentNumbers, TypedListsGiveTheNumbersInRange) {
  struct Case {
    const char* list;
    int limit;
    std::vector<int> want;
  } cases[] = {
      {"1,3", 3, {1, 3}},   {"", 3, {}},         {",,2,", 3, {2}},
      {"4", 3, {}},         {"1,4,2", 3, {1}},   {"0", 3, {}},
      {"12", 12, {12}},     {"1,2,3,1", 3, {1, 2, 3}},
      // However many digits a number has, beyond the limit it is refused: it neither
      // overflows nor wraps round to a number in range (2^32 + 1 is not 1).
      {"9999999999", 3, {}},              {"4294967297", 1, {}},
      {"1,99999999999999999999", 3, {1}}, {"00000000000000000002", 3, {2}},
  };
  for (const Case& c : cases) {
    int n[3];
    int got = parse_document_numbers(c.list, c.limit, n, 3);
    EXPECT_EQ(std::vector<int>(n, n + got), c.want) << c.list;
  }
}

TEST(DocumentNumbers, FindIgnoresCaseAndEmptyText) {
  EXPECT_TRUE(document_string_matches("Main Street 12", "street"));
  EXPECT_TRUE(document_string_matches("abc", "ABC"));
  EXPECT_FALSE(document_string_matches("abc", "abcd"));
  EXPECT_FALSE(document_string_matches("abc", ""));
}

TEST(DocumentNumbers, GroupedFieldsStoreTogether) {
  EXPECT_EQ(document_group_size("AA-1-3"), 3);
  EXPECT_EQ(document_group_size("AA-1-11"), 5);
  EXPECT_EQ(document_group_size("BL-1-2"), 6);
  EXPECT_EQ(document_group_size("AA-1-1"), 1);
  EXPECT_EQ(document_group_size("AA-1-31"), 1);
}

// A search reads the file once from the document after the last match: it finds each
// later match in turn, also behind a document of more than ten strings (whose extra
// strings are passed over), and ends with -1; a file shorter than its count ends it too.
TEST_F(DocumentFile, FindGoesThroughTheFileOnceFromTheLastMatch) {
  const Bytes nul(1, '\0');
  Bytes eleven;
  for (int i = 0; i < 11; ++i) eleven += (i == 10 ? "lot 9" : "s") + nul;
  const Bytes file = Bytes("\xFF\x01\x05\x00", 4) + "Lot 7" + nul + "\x1A" + eleven + "\x1A" +
                     "smith" + nul + "lot 7b" + nul + "\x1A" + "none" + nul + "\x1A" + "LOT 7" + nul + "\x1A";
  std::ofstream(host(doc_path), std::ios::binary) << file;
  struct Case { int after; int found; } cases[] = {{-1, 0}, {0, 2}, {1, 2}, {2, 4}, {4, -1}};
  for (const Case& c : cases) EXPECT_EQ(find_document(doc_path, "LOT 7", c.after, 5), c.found) << c.after;
  EXPECT_EQ(find_document(doc_path, "LOT 9", -1, 5), -1);   // the eleventh string is not kept
  EXPECT_EQ(find_document(doc_path, "NONE", -1, 5), 3);
  EXPECT_EQ(find_document(doc_path, "LOT 7", 2, 6), 4);    // a count beyond the documents
  EXPECT_EQ(find_document(doc_path, "ZZZ", -1, 6), -1);
  char** last = read_doc(doc_path, 5);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last[0], "LOT 7");
  free_doc(last);
  EXPECT_EQ(read_doc(doc_path, 6), nullptr);
}

TEST_F(DocumentFile, RenumberDropsEmptiedDocuments) {
  put({{"one"}, {"two"}, {"three", "x"}});
  char e[1] = "";
  char* empty[] = {e, e, e, e, nullptr};
  int position = -1;
  ASSERT_EQ(write_doc(doc_path, empty, 2, &position), op_done);
  ASSERT_EQ(position, 1);
  ASSERT_EQ(renumber_documents(doc_path), op_done);
  EXPECT_EQ(read_all(), (std::vector<Strings>{{"one"}, {"three", "x"}}));
  EXPECT_FALSE(fs::exists(host(temp_path)));
}

TEST_F(DocumentFile, RenumberOfOnlyEmptyDocumentsRemovesTheFile) {
  put({{"", ""}, {""}});
  ASSERT_EQ(renumber_documents(doc_path), op_done);
  EXPECT_FALSE(fs::exists(host(doc_path)));
  EXPECT_FALSE(fs::exists(host(temp_path)));
}

TEST_F(DocumentFile, AlphabetizeOrdersByFirstStringIgnoringCase) {
  put({{"cherry", "3"}, {"apple", "1"}, {"Banana", "2"}, {"apple", "1b"}});
  int error = -1;
  ASSERT_EQ(alphabetize_documents(doc_path, 31, &error), op_done);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(read_all(), (std::vector<Strings>{{"apple", "1"}, {"apple", "1b"}, {"Banana", "2"},
                                               {"cherry", "3"}}));
}

TEST_F(DocumentFile, AlphabetizeComparesOnlyTheFieldWidth) {
  put({{"abcz"}, {"abca"}});
  int error = 0;
  ASSERT_EQ(alphabetize_documents(doc_path, 3, &error), op_done);
  EXPECT_EQ(read_all(), (std::vector<Strings>{{"abcz"}, {"abca"}}));
}

TEST_F(DocumentFile, FilesOfAnotherVersionOrMissingAreLeftAlone) {
  const Bytes bad = Bytes("\x00\x01\x01\x00", 4) + "a" + Bytes(1, '\0') + "\x1A";
  std::ofstream(host(doc_path), std::ios::binary) << bad;
  int error = 0;
  EXPECT_EQ(renumber_documents(doc_path), op_failed);
  EXPECT_EQ(alphabetize_documents(doc_path, 10, &error), op_failed);
  EXPECT_NE(error, 0);
  EXPECT_EQ(bytes(doc_path), bad);
  fs::remove(host(doc_path));
  EXPECT_EQ(renumber_documents(doc_path), op_failed);
  EXPECT_FALSE(fs::exists(host(doc_path)));
}

// A file whose documents do not match its header is refused by both rewrites and kept
// as it is: rewritten, its byte ranges would make other documents.
TEST_F(DocumentFile, DamagedFilesAreRefusedAndLeftAlone) {
  const Bytes nul(1, '\0');
  auto file = [&](int count, const Bytes& body) {
    return Bytes{char(0xFF), char(0x01), char(count), 0} + body;
  };
  const Bytes cases[] = {
      file(2, "zeta" + nul + "\x1A" + "alpha" + nul),              // last end mark missing
      file(3, "b" + nul + "\x1A" + "a" + nul + "\x1A"),             // fewer documents than counted
      file(2, "b" + nul + "\x1A" + "a" + "\x1A"),                   // a string without its NUL
      file(2, "b" + nul + "\x1A" + "\x1A"),                         // a document without strings
      file(1, [&] { Bytes b; for (int i = 0; i < 11; ++i) b += "s" + nul; return b + "\x1A"; }()),
      file(1, "b" + nul + "\x1A" + "junk"),                          // bytes after the last
      file(2, "b" + nul + "\x1A" + "a"),                             // cut inside a string
  };
  for (const Bytes& bad : cases) {
    SCOPED_TRACE(::testing::PrintToString(bad));
    std::ofstream(host(doc_path), std::ios::binary | std::ios::trunc) << bad;
    int error = 0;
    EXPECT_EQ(alphabetize_documents(doc_path, 21, &error), op_failed);
    EXPECT_EQ(error, dos_err_invalid_format);
    EXPECT_EQ(renumber_documents(doc_path), op_failed);
    EXPECT_EQ(bytes(doc_path), bad);
    EXPECT_FALSE(fs::exists(host(temp_path)));
  }
}

TEST_F(DocumentFile, AReplaceThatFailsKeepsTheOldFile) {
  put({{"b"}, {"a"}});
  const Bytes before = bytes(doc_path);
  ASSERT_EQ(dos_set_attr(doc_path, dos_attr_readonly), 0);
  int error = 0;
  EXPECT_EQ(alphabetize_documents(doc_path, 10, &error), op_failed);
  EXPECT_EQ(error, dos_err_access_denied);
  EXPECT_EQ(bytes(doc_path), before);
  EXPECT_FALSE(fs::exists(host(temp_path)));
  dos_set_attr(doc_path, 0);
}

// The comparables and listing commands clear the document recall through their walk
// command: clearing ends a sequence that is still open, its placeholder gone from the
// text.
TEST(DocumentRecall, TheWalkCommandEndsAnOpenSequence) {
  wire_inert_services();
  walk_commands.clear_document_recall = clear_document_recall;
  text_editor_hooks.document_keys = document_keys;
  text_editor_hooks.document_active = document_sequence_active;
  text_editor_hooks.document_recalling = document_recalling;

  // A one-field page: the field the sequence starts in.
  static char value[21] = "";
  static FieldDef fields[2] = {};
  fields[0].type = ft_text;
  fields[0].width = 20;
  fields[0].data_row = 3;
  fields[0].data_col = 10;
  bind_field_value(fields[0], value);
  fields[1].type = field_end_type;
  static TextArea areas[1] = {{20, 3, 10, 20, 20, 0, 0, 0, 0}};
  page_fields = fields;
  page_areas = areas;
  select_menu(0);
  walk.current_field = 0;
  screen_convert(&areas[0]);
  text_editor.text[0] = 0;
  init_text("ab");

  document_keys(key_f6);   // no documents: F6 F6 goes on to save the first one
  document_keys(key_f6);
  ASSERT_TRUE(document_sequence_active());
  ASSERT_NE(std::string(text_editor.text), "ab");   // the placeholder is in the text
  walk_commands.clear_document_recall();
  EXPECT_FALSE(document_sequence_active());
  EXPECT_STREQ(text_editor.text, "ab");
}

}  // namespace
