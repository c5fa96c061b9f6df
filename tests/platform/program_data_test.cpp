// The loader of the program's data: every registered variable back to its bytes as loaded,
// whatever was written over it and however often it is loaded.
#include "dos/program_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

struct Record {
  int16_t id = 0x1234;
  char name[6] = "ab";
  float scale = 2.5f;
  const Record* next = nullptr;
};

// A value the compiler cannot fold, so that the variable below is initialised by code.
int computed() {
  volatile int v = 42;
  return v;
}

int16_t counter = 7;
int16_t zeroed;
char text[8] = "DOS";
double table[3] = {1.5, -2.0, 0.25};
Record record;
Record records[2] = {{}, {9, "cd", -1.0f, &record}};
const char* name = "as loaded";
int from_code = computed();
DOS_DATA(counter, zeroed, text, table, record, records, name, from_code);

bool single = true;
DOS_DATA(single);

void scribble() {
  counter = -1;
  zeroed = 99;
  std::strcpy(text, "changed");
  table[0] = table[2] = 8.0;
  record.id = 0;
  record.name[0] = 'z';
  record.next = &record;
  records[1] = Record{};
  records[0].scale = 0;
  name = "written over";
  from_code = 0;
  single = false;
}

TEST(ProgramData, EveryLoadPutsBackTheBytesAsLoaded) {
  for (int run = 1; run <= 3; run++) {
    SCOPED_TRACE(run);
    scribble();
    dos::load_program_data();
    EXPECT_EQ(counter, 7);
    EXPECT_EQ(zeroed, 0);
    EXPECT_STREQ(text, "DOS");
    EXPECT_EQ(table[0], 1.5);
    EXPECT_EQ(table[1], -2.0);
    EXPECT_EQ(table[2], 0.25);
    EXPECT_EQ(record.id, 0x1234);
    EXPECT_STREQ(record.name, "ab");
    EXPECT_EQ(record.scale, 2.5f);
    EXPECT_EQ(record.next, nullptr);
    EXPECT_EQ(records[0].scale, 2.5f);
    EXPECT_EQ(records[1].id, 9);
    EXPECT_STREQ(records[1].name, "cd");
    EXPECT_EQ(records[1].scale, -1.0f);
    EXPECT_EQ(records[1].next, &record);
    EXPECT_STREQ(name, "as loaded");
    EXPECT_EQ(from_code, 42) << "taken after its initialisation by code";
    EXPECT_TRUE(single);
  }
}

}  // namespace
