/*
 * Checks three device helpers. CharBufClass is a fixed store of short text lines plus a raw text
 * buffer and a flag, and Reset must clear all of them. DynamicPtrArrayClass owns the pointers it
 * is given: it deletes them on Delete, on Clear and in its destructor, and it keeps them ordered
 * through a comparator. FormPrint formats amounts held in hundredths and lays out lines of 40
 * characters that it appends to an iBuffer.
 */
#include "device/Charbuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "device/Dynamicptrarray.h"
#include "device/Filedirtype.h"
#include "device/Formprint.h"
#include "device/Ibuffer.h"

namespace {

// Each line is cut to 49 characters and ends at an embedded NUL, so "AB\0CD" is stored as "AB".
// Any index outside 0..Count()-1 reads as an empty string.
TEST(CharBufClass, StoresLinesUpToItsLimits) {
  auto store = std::make_unique<CharBufClass>();
  EXPECT_EQ(store->Count(), 0);
  EXPECT_STREQ(store->Line(0), "");
  EXPECT_TRUE(store->AddLine("PARAGON FISKALNY"));
  EXPECT_TRUE(store->AddLine(std::string(60, 'x')));  // cut to 49 characters
  EXPECT_TRUE(store->AddLine(std::string_view("AB\0CD", 5)));
  EXPECT_EQ(store->Count(), 3);
  EXPECT_STREQ(store->Line(0), "PARAGON FISKALNY");
  EXPECT_EQ(std::string(store->Line(1)), std::string(49, 'x'));
  EXPECT_STREQ(store->Line(2), "AB");
  EXPECT_STREQ(store->Line(3), "");
  EXPECT_STREQ(store->Line(-1), "");

  // ASSERT stops the loop at the first refused line, so a store smaller than kMaxLines fails here
  // and not later.
  for (int i = store->Count(); i < CharBufClass::kMaxLines; ++i) ASSERT_TRUE(store->AddLine("y"));
  EXPECT_TRUE(store->Full());
  EXPECT_FALSE(store->AddLine("one too many"));
  EXPECT_EQ(store->Count(), CharBufClass::kMaxLines);
  EXPECT_STREQ(store->Line(CharBufClass::kMaxLines - 1), "y");
}

TEST(CharBufClass, ResetLeavesNoOldText) {
  auto store = std::make_unique<CharBufClass>();
  store->AddLine(std::string(49, 'z'));
  store->RawText().Append("closing printout");
  store->SetRawTextFlag(1);
  store->Reset();
  EXPECT_EQ(store->Count(), 0);
  EXPECT_EQ(store->RawTextFlag(), 0);
  EXPECT_EQ(store->RawText().Length(), 0);
  // A shorter line in the same row shows nothing of the longer one before.
  store->AddLine("ab");
  EXPECT_STREQ(store->Line(0), "ab");
  // GlobalCharBuf returns the same object on every call.
  EXPECT_EQ(&GlobalCharBuf(), &GlobalCharBuf());
}

// Destruction is counted through a shared counter, which shows exactly when the array deletes an
// element.
struct Counted {
  explicit Counted(int n, int* deaths) : number(n), deaths_(deaths) {}
  ~Counted() { ++*deaths_; }
  int number;
  int* deaths_;
};

// The sign of the difference orders the elements ascending by number.
int ByNumber(const Counted* a, const Counted* b) { return a->number - b->number; }

// Trace: 5, 1, 4 sort to 1, 4, 5. Inserting 3 returns index 1, and inserting 9 returns index 4,
// giving 1, 3, 4, 5, 9. Delete(0) deletes one element, Clear deletes the other four (five in all),
// and the destructor deletes the 7, making six.
TEST(DynamicPtrArrayClass, OwnsAndOrdersItsElements) {
  int deaths = 0;
  {
    DynamicPtrArrayClass<Counted> list(ByNumber);
    for (int n : {5, 1, 4}) list.Add(new Counted(n, &deaths));
    list.Sort();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0]->number, 1);
    EXPECT_EQ(list[2]->number, 5);
    EXPECT_EQ(list.InsertSorted(new Counted(3, &deaths)), 1);
    EXPECT_EQ(list.InsertSorted(new Counted(9, &deaths)), 4);
    EXPECT_EQ(list[1]->number, 3);
    EXPECT_EQ(list.At(5), nullptr);
    list.Delete(0);
    EXPECT_EQ(deaths, 1);
    list.Clear();
    EXPECT_EQ(deaths, 5);
    EXPECT_EQ(list.Count(), 0);
    list.Add(new Counted(7, &deaths));
  }
  EXPECT_EQ(deaths, 6) << "the destructor deletes what is left";

  DynamicPtrArrayClass<FileDirType> files;
  auto* f = new FileDirType;
  f->number = 12;
  f->fileName = "Z0012_2024-03-01.ej";
  files.Add(f);
  files.Sort();  // no comparator: order kept
  EXPECT_EQ(files[0]->fileName, "Z0012_2024-03-01.ej");
}

TEST(FormPrint, AmountsAndLines) {
  struct AmountCase {
    std::int64_t amount;
    const char* text;
  };
  // Amounts are in hundredths, with a comma, at least one integer digit and the sign in front. For
  // example -50 gives "-0,50", and INT64_MIN is formatted without overflow.
  const AmountCase amounts[] = {
      {12345, "123,45"},
      {5, "0,05"},
      {-150, "-1,50"},
      {-50, "-0,50"},
      {0, "0,00"},
      {-100, "-1,00"},
      {INT64_MIN, "-92233720368547758,08"},
  };
  for (const auto& c : amounts) EXPECT_EQ(FormPrint::FormatAmount(c.amount), c.text);

  struct LineCase {
    const char* what;
    std::function<void(FormPrint&)> write;
    std::string line;
  };
  // Lines are 40 characters wide: 4 + 31 + 5 for SUMA. Texts that together exceed 40 characters
  // (30 + 15) are joined without padding. Centring pads (40 - length) / 2 on the left, so 10
  // characters get 15 spaces, while 35 or more characters get no padding and 50 are not cut.
  const LineCase lines[] = {
      {"justified", [](FormPrint& p) { p.AddJustified("SUMA", "12,00"); },
       "SUMA" + std::string(31, ' ') + "12,00"},
      {"too long to justify",
       [](FormPrint& p) {
         p.AddJustified(std::string(30, 'L').c_str(), std::string(15, 'R').c_str());
       },
       std::string(30, 'L') + std::string(15, 'R')},
      {"label and amount", [](FormPrint& p) { p.AddLabelAmount("PTU A", -50); },
       "PTU A" + std::string(30, ' ') + "-0,50"},
      {"centred", [](FormPrint& p) { p.AddCentred("0123456789"); },
       std::string(15, ' ') + "0123456789"},
      {"30 characters still centred",
       [](FormPrint& p) { p.AddCentred(std::string(30, 'c').c_str()); },
       std::string(5, ' ') + std::string(30, 'c')},
      {"35 characters alone", [](FormPrint& p) { p.AddCentred(std::string(35, 'c').c_str()); },
       std::string(35, 'c')},
      {"50 characters alone", [](FormPrint& p) { p.AddCentred(std::string(50, 'c').c_str()); },
       std::string(50, 'c')},
  };
  for (const auto& c : lines) {
    // The buffer already holds "before|", which shows that FormPrint appends without clearing and
    // adds no line end.
    iBuffer out("before|");
    FormPrint p(&out);
    c.write(p);
    EXPECT_EQ(out.ToString(), "before|" + c.line) << c.what;
  }
}

}  // namespace
