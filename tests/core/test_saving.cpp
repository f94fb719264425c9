// Versioned saved objects, saved lists and polymorphic collections: blob layout, the version
// rules, absorbed read errors, copies, list and collection payloads, ownership and freeing order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/saving.h"
#include "core_test_util.h"

using namespace zt;
using zt_test::Hex;

namespace {

std::vector<std::string> g_freed;  // names of freed test objects, in freeing order

// No payload; versions 1.6 / 1.4.
class TEmptyObj : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TEmptyObj)
  TEmptyObj() {
    SetVersion(1.6);
    SetMinCompatableVersion(1.4);
  }
};

// A class whose layout 1.6 added the field Late to the layout 1.4.
class TSample : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TSample)
  TSample() {
    SetVersion(1.6);
    SetMinCompatableVersion(1.4);
  }
  explicit TSample(std::string name) : TSample() { Name = std::move(name); }
  ~TSample() override {
    if (!Name.empty()) g_freed.push_back(Name);
  }

  int32_t A = 1;
  double B = 2.0;
  std::string Name;
  int32_t Late = -1;
  bool Deleted = false;  // not stored; lists skip deleted items

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override {
    TSavingObj::WriteParams(stream, sw);
    sw.Write(A);
    sw.Write(B);
    sw.Write(Name);
    sw.Write(Late);
  }
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override {
    TSavingObj::ReadParams(stream, sw);
    sw.Read(A);
    sw.Read(B);
    sw.Read(Name);
    if (IsVersionHigher(ReadVers, 1.6)) sw.Read(Late);
  }
};

// A derived class that forgot its own factory: it inherits TSample's.
class TForgetful : public TSample {
 public:
  int32_t Extra = 5;
};

// A parent with a nested child object between two fields of its own.
class TParent : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TParent)
  TParent() {
    SetVersion(1.2);
    SetMinCompatableVersion(1.2);
  }
  int32_t Before = 0;
  std::unique_ptr<TSample> Child = std::make_unique<TSample>();
  int32_t After = 0;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override {
    TSavingObj::WriteParams(stream, sw);
    sw.Write(Before);
    WriteChild(sw, *Child);
    sw.Write(After);
  }
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override {
    TSavingObj::ReadParams(stream, sw);
    sw.Read(Before);
    ReadChild(sw, *Child);
    sw.Read(After);
  }
};

class TSampleList : public TTypedSavingList<TSample> {
 public:
  ZT_SAVING_CLASS(TSampleList)
  TSampleList() : TTypedSavingList<TSample>(true) {
    SetVersion(1.2);
    SetMinCompatableVersion(1.2);
  }
  bool IsNeedToSave(const TSavingObj* item) const override { return !static_cast<const TSample*>(item)->Deleted; }
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TSample>(); }
};

// Collection items of two classes.
class TShape : public TSavingCollectionItem {
 public:
  explicit TShape(std::string name = {}) : Name(std::move(name)) {
    SetVersion(1.1);
    SetMinCompatableVersion(1.1);
  }
  ~TShape() override {
    if (!Name.empty()) g_freed.push_back(Name);
  }
  std::string Name;
  bool Deleted = false;
  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override {
    TSavingCollectionItem::WriteParams(stream, sw);
    sw.Write(Name);
  }
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override {
    TSavingCollectionItem::ReadParams(stream, sw);
    sw.Read(Name);
  }
};
class TCircle : public TShape {
 public:
  ZT_SAVING_CLASS(TCircle)
  using TShape::TShape;
  double Radius = 1;
  std::string GetSavingClassName() const override { return "TCircle"; }
  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override {
    TShape::WriteParams(stream, sw);
    sw.Write(Radius);
  }
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override {
    TShape::ReadParams(stream, sw);
    sw.Read(Radius);
  }
};
class TSquare : public TShape {
 public:
  ZT_SAVING_CLASS(TSquare)
  using TShape::TShape;
  int32_t Side = 1;
  std::string GetSavingClassName() const override { return "  TSquare "; }  // stored trimmed
  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override {
    TShape::WriteParams(stream, sw);
    sw.Write(Side);
  }
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override {
    TShape::ReadParams(stream, sw);
    sw.Read(Side);
  }
};
// An item class that the collection below does not know.
class TTriangle : public TShape {
 public:
  ZT_SAVING_CLASS(TTriangle)
  using TShape::TShape;
  std::string GetSavingClassName() const override { return "TTriangle"; }
};

class TShapes : public TSavingCollection {
 public:
  ZT_SAVING_CLASS(TShapes)
  TShapes() : TSavingCollection(true) {
    SetVersion(1.1);
    SetMinCompatableVersion(1.1);
  }
  bool IsNeedToSave(const TSavingObj* item) const override { return !static_cast<const TShape*>(item)->Deleted; }
  std::unique_ptr<TSavingCollectionItem> CreateChildByClassName(const std::string& name) const override {
    if (name == "TCircle") return NewObj<TCircle>();
    if (name == "TSquare") return NewObj<TSquare>();
    return nullptr;
  }
  TShape* Shape(int i) const { return static_cast<TShape*>(Get(i)); }
};

// A blob written by hand: the two versions, then the TSample fields (Late only when asked).
std::vector<uint8_t> SampleBlob(double ver, double minVer, int32_t a, double b, const std::string& name,
                                const int32_t* late) {
  TMemoryStream ms;
  TIOStream sw(ms);
  sw.Write(ver);
  sw.Write(minVer);
  sw.Write(a);
  sw.Write(b);
  sw.Write(name);
  if (late) sw.Write(*late);
  return ms.Bytes();
}

class SavingTest : public ::testing::Test {
 protected:
  void SetUp() override { g_freed.clear(); }
  void TearDown() override { g_freed.clear(); }
};

}  // namespace

// ---- blob layout and version rules -------------------------------------------------------------

TEST_F(SavingTest, BlobHeaderBytes) {
  TEmptyObj o;
  auto blob = o.GetInStream();
  EXPECT_EQ(blob->Bytes(), Hex({0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xF9, 0x3F,  //
                                0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xF6, 0x3F}));
  EXPECT_EQ(blob->Position(), blob->Size());  // handed over positioned at its end

  TSample s;
  s.A = 7;
  s.Name = "ab";
  auto sb = s.GetInStream();
  const int32_t late = -1;
  EXPECT_EQ(sb->Bytes(), SampleBlob(1.6, 1.4, 7, 2.0, "ab", &late));
  s.Name.clear();
}

TEST_F(SavingTest, ReadRuleComparesOwnMinimumWithStoredMinimum) {
  const int32_t late = 99;
  struct Case {
    double storedVer, storedMin;
    bool read;
  } cases[] = {
      {1.6, 1.4, true},
      {1.4, 1.4, true},
      {9.0, 1.4, true},       // a much newer layout that old readers may still read
      {1.6, 1.40009, true},   // within 0.0001
      {1.6, 1.4002, false},
      {1.6, 1.5, false},      // newer stored minimum: refused
      {1.6, 0.0, true},
      {1.6, std::numeric_limits<double>::quiet_NaN(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.storedVer << " / " << c.storedMin);
    TSample s;  // own version 1.6 (above every stored min here), own minimum 1.4
    TMemoryStream blob(SampleBlob(c.storedVer, c.storedMin, 42, 4.5, "", &late));
    s.GetFromStream(blob);
    EXPECT_EQ(s.ReadVers, c.storedVer);  // set before the decision
    EXPECT_EQ(s.A, c.read ? 42 : 1);
    EXPECT_EQ(s.B, c.read ? 4.5 : 2.0);
    EXPECT_EQ(s.Late, c.read && c.storedVer > 1.595 ? 99 : -1);
  }
}

TEST_F(SavingTest, OwnNaNMinimumReadsEverything) {
  TSample s;
  s.SetMinCompatableVersion(std::numeric_limits<double>::quiet_NaN());
  const int32_t late = 3;
  TMemoryStream blob(SampleBlob(1.6, 5.0, 42, 4.5, "", &late));
  s.GetFromStream(blob);
  EXPECT_EQ(s.A, 42);
}

TEST_F(SavingTest, FieldsOfLaterLayoutsReadOnlyWhenTheStoredVersionIsHighEnough) {
  const int32_t late = 99;
  struct Case {
    double storedVer;
    bool hasLate;
  } cases[] = {{1.4, false}, {1.5949, false}, {1.5951, true}, {1.6, true}, {1.8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedVer);
    TSample s;
    TMemoryStream blob(SampleBlob(c.storedVer, 1.4, 42, 4.5, "", c.hasLate ? &late : nullptr));
    s.GetFromStream(blob);
    EXPECT_EQ(s.A, 42);
    EXPECT_EQ(s.Late, c.hasLate ? 99 : -1);
    EXPECT_EQ(s.IsSavedByPrevVersion(1.5), c.storedVer <= 1.505);
  }
}

TEST_F(SavingTest, VersionComparisonTolerance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(TSavingObj::IsVersionHigher(1.6, 1.6));
  EXPECT_TRUE(TSavingObj::IsVersionHigher(1.5951, 1.6));
  EXPECT_FALSE(TSavingObj::IsVersionHigher(1.5949, 1.6));
  EXPECT_TRUE(TSavingObj::IsVersionHigher(1.8, 1.6));
  EXPECT_TRUE(TSavingObj::IsVersionLower(1.6049, 1.6));
  EXPECT_FALSE(TSavingObj::IsVersionLower(1.6051, 1.6));
  EXPECT_TRUE(TSavingObj::IsVersionLower(1.1, 1.6));
  EXPECT_FALSE(TSavingObj::IsVersionLower(1.7, 1.6));
  EXPECT_TRUE(TSavingObj::IsVersionHigher(nan, 1.6));
  EXPECT_TRUE(TSavingObj::IsVersionHigher(1.0, nan));
  EXPECT_TRUE(TSavingObj::IsVersionLower(nan, 1.6));
  EXPECT_TRUE(TSavingObj::IsVersionLower(2.0, nan));
}

TEST_F(SavingTest, NewerBlobReadByOlderCodeStopsAfterKnownFields) {
  // unknown tail after the fields this layout knows: no harm, no error
  auto bytes = SampleBlob(1.8, 1.4, 42, 4.5, "", nullptr);
  const int32_t late = 7;
  for (int i = 0; i < 4; ++i) bytes.push_back(reinterpret_cast<const uint8_t*>(&late)[i]);
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  TMemoryStream blob(bytes);
  TSample s;
  s.GetFromStream(blob);
  EXPECT_EQ(s.A, 42);
  EXPECT_EQ(s.Late, 7);
}

TEST_F(SavingTest, TruncatedPayloadKeepsFieldsReadBeforeTheCut) {
  const int32_t late = 99;
  const auto full = SampleBlob(1.6, 1.4, 42, 4.5, "hello", &late);
  // header 16, A 4, B 8, then the text: cut two bytes into its characters
  const size_t cutInText = 16 + 4 + 8 + 4 + 2;
  const size_t cutAfterB = 16 + 4 + 8;
  for (size_t cut : {cutInText, cutAfterB}) {
    SCOPED_TRACE(cut);
    TMemoryStream blob(std::vector<uint8_t>(full.begin(), full.begin() + cut));
    TSample s;
    s.Name = "old";
    EXPECT_NO_THROW(s.GetFromStream(blob));
    EXPECT_EQ(s.ReadVers, 1.6);
    EXPECT_EQ(s.A, 42);
    EXPECT_EQ(s.B, 4.5);
    EXPECT_EQ(s.Name, "old");
    EXPECT_EQ(s.Late, -1);
    s.Name.clear();
  }
}

TEST_F(SavingTest, BlobsWithoutAHeaderChangeNothing) {
  for (size_t n : {size_t{0}, size_t{7}, size_t{15}}) {
    TMemoryStream blob(std::vector<uint8_t>(n, 0x3F));
    TSample s;
    EXPECT_NO_THROW(s.GetFromStream(blob));
    EXPECT_EQ(s.ReadVers, 0);
    EXPECT_EQ(s.A, 1);
  }
  TSample s;
  EXPECT_NO_THROW(s.GetFromStreamAndFreeStream(nullptr));
}

TEST_F(SavingTest, DamagedChildStopsOnlyItsOwnRead) {
  TParent p;
  p.Before = 11;
  p.Child->A = 22;
  p.Child->B = 33;
  p.After = 44;
  // the child's blob: header, A, B, and a text whose length runs past the child's block
  TMemoryStream childBlob;
  {
    TIOStream cw(childBlob);
    cw.Write(1.6);
    cw.Write(1.4);
    cw.Write(int32_t{22});
    cw.Write(33.0);
    cw.Write(int32_t{1000});  // text length, no characters
  }
  TMemoryStream blob;
  TIOStream sw(blob);
  sw.Write(1.2);
  sw.Write(1.2);
  sw.Write(int32_t{11});
  sw.WriteMemoryStream(childBlob);
  sw.Write(int32_t{44});

  TParent q;
  q.GetFromStream(blob);
  EXPECT_EQ(q.Before, 11);
  EXPECT_EQ(q.Child->A, 22);
  EXPECT_EQ(q.Child->B, 33.0);
  EXPECT_EQ(q.Child->Name, "");
  EXPECT_EQ(q.After, 44);  // the parent went on with its next field

  // a child block that is itself cut ends the parent's read there, silently
  auto bytes = blob.Bytes();
  bytes.resize(16 + 4 + 8 + 10);
  TMemoryStream cut(bytes);
  TParent r;
  EXPECT_NO_THROW(r.GetFromStream(cut));
  EXPECT_EQ(r.Before, 11);
  EXPECT_EQ(r.Child->A, 1);
  EXPECT_EQ(r.After, 0);
}

// ---- copies and mementos -----------------------------------------------------------------------

TEST_F(SavingTest, GetFullCopyIsADeepEqualCopy) {
  TParent p;
  p.Before = 1;
  p.After = 2;
  p.Child->A = 3;
  p.Child->B = -0.25;
  p.Child->Late = 8;
  p.SetObjectType(5);
  auto copy = FullCopy(p);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), &p);
  EXPECT_NE(copy->Child.get(), p.Child.get());
  EXPECT_EQ(copy->Before, 1);
  EXPECT_EQ(copy->After, 2);
  EXPECT_EQ(copy->Child->A, 3);
  EXPECT_EQ(copy->Child->B, -0.25);
  EXPECT_EQ(copy->Child->Late, 8);
  EXPECT_EQ(copy->Version(), 1.2);
  EXPECT_EQ(copy->MinCompatableVersion(), 1.2);
  EXPECT_EQ(copy->ObjectType(), 0);  // the object type is not stored
  EXPECT_EQ(copy->GetInStream()->Bytes(), p.GetInStream()->Bytes());
  copy->Child->A = 100;
  EXPECT_EQ(p.Child->A, 3);
}

TEST_F(SavingTest, GetFullCopyOfAClassWithoutItsOwnFactoryFails) {
  TForgetful f;
  EXPECT_THROW(f.GetFullCopy(), EAbstractError);
}

TEST_F(SavingTest, AssignFollowsTheReadRule) {
  TSample src;
  src.A = 5;
  src.Late = 6;
  TSample dst;
  dst.Assign(src);
  EXPECT_EQ(dst.A, 5);
  EXPECT_EQ(dst.Late, 6);
  EXPECT_EQ(dst.ReadVers, 1.6);

  src.SetMinCompatableVersion(1.5);  // above dst's own minimum: nothing is copied
  src.A = 9;
  TSample other;
  other.Assign(src);
  EXPECT_EQ(other.A, 1);
  EXPECT_EQ(other.ReadVers, 1.6);
}

TEST_F(SavingTest, BarePayloadHasNoHeaderAndNoVersionCheck) {
  TSample s;
  s.A = 12;
  s.Late = 13;
  auto memento = s.GetPayloadStream();
  const int32_t late = 13;
  const auto withHeader = SampleBlob(1.6, 1.4, 12, 2.0, "", &late);
  EXPECT_EQ(memento->Bytes(), std::vector<uint8_t>(withHeader.begin() + 16, withHeader.end()));

  TSample t;
  t.ReadVers = 1.6;
  t.SetMinCompatableVersion(0);  // would refuse a blob with a stored minimum
  t.ReadPayload(*memento);
  EXPECT_EQ(t.A, 12);
  EXPECT_EQ(t.Late, 13);  // read because ReadVers is untouched (1.6)
  EXPECT_EQ(t.ReadVers, 1.6);
}

// ---- saved lists ------------------------------------------------------------------------------

TEST_F(SavingTest, ListSavesOnlyItemsThatNeedSaving) {
  TSampleList list;
  list.Add(NewObj<TSample>("one"));
  list.Add(NewObj<TSample>("two"));
  list.Add(NewObj<TSample>("three"));
  list[1]->Deleted = true;
  auto blob = list.GetInStream();

  // header, K = 2, then the first and third blobs as nested blocks
  TMemoryStream expected;
  TIOStream ew(expected);
  ew.Write(1.2);
  ew.Write(1.2);
  ew.Write(int32_t{2});
  ew.WriteAndFreeMemoryStream(list[0]->GetInStream());
  ew.WriteAndFreeMemoryStream(list[2]->GetInStream());
  EXPECT_EQ(blob->Bytes(), expected.Bytes());

  TSampleList back;
  back.GetFromStream(*blob);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[0]->Name, "one");
  EXPECT_EQ(back[1]->Name, "three");
  EXPECT_EQ(back[0]->ReadVers, 1.6);
}

TEST_F(SavingTest, EmptyListAndReadingAppends) {
  TSampleList empty;
  auto blob = empty.GetInStream();
  EXPECT_EQ(blob->Size(), 20);
  EXPECT_EQ(std::vector<uint8_t>(blob->Bytes().begin() + 16, blob->Bytes().end()), Hex({0, 0, 0, 0}));

  TSampleList src;
  src.Add(NewObj<TSample>("x"));
  auto b2 = src.GetInStream();
  TSampleList dst;
  dst.Add(NewObj<TSample>("y"));
  dst.GetFromStream(*b2);
  ASSERT_EQ(dst.Count(), 2);
  EXPECT_EQ(dst[0]->Name, "y");
  EXPECT_EQ(dst[1]->Name, "x");
}

TEST_F(SavingTest, ListReadingSurvivesDamagedItemsAndMissingBlocks) {
  TSampleList src;
  src.Add(NewObj<TSample>("a"));
  src.Add(NewObj<TSample>("b"));
  src.Add(NewObj<TSample>("c"));
  auto bytes = src.GetInStream()->Bytes();

  // the count says 3, only the first two blocks are there: two items, no error
  const int64_t firstLen = static_cast<int64_t>(src[0]->GetInStream()->Size());
  const int64_t secondLen = static_cast<int64_t>(src[1]->GetInStream()->Size());
  TMemoryStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20 + 8 + firstLen + 8 + secondLen));
  TSampleList two;
  EXPECT_NO_THROW(two.GetFromStream(cut));
  ASSERT_EQ(two.Count(), 2);
  EXPECT_EQ(two[1]->Name, "b");

  // a negative count reads nothing
  auto neg = bytes;
  neg[16] = neg[17] = neg[18] = neg[19] = 0xFF;
  TMemoryStream negStream(neg);
  TSampleList none;
  none.GetFromStream(negStream);
  EXPECT_EQ(none.Count(), 0);
  g_freed.clear();
}

// What a list's read met, for a caller that judges its stored counts: the count stated, the
// stored items taken and those among them whose block's stated size is wrong (the item could not
// be read whole, or is of its own layout and did not fill it).  A count made larger or smaller
// leaves the items whole; a byte count made larger leaves a byte unread in that item, and the list
// then meets its next length in the wrong place and ends; an item of a newer layout that leaves
// bytes it does not know is no damage.
TEST_F(SavingTest, ListReadTellsTheStatedCountTheItemsTakenAndTheDamagedOnes) {
  TSampleList src;
  for (const char* name : {"a", "b", "c"}) src.Add(NewObj<TSample>(name));
  const std::vector<uint8_t> bytes = src.GetInStream()->Bytes();
  g_freed.clear();
  const size_t second = 20 + 8 + static_cast<size_t>(src[0]->GetInStream()->Size());  // its Int64 length
  const int64_t secondLen = src[1]->GetInStream()->Size();
  auto setCount = [](std::vector<uint8_t>& b, int32_t n) { std::memcpy(b.data() + 16, &n, 4); };
  auto setLength = [&](std::vector<uint8_t>& b, int64_t n) { std::memcpy(b.data() + second, &n, 8); };

  struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int stated, taken, damaged, count;
  };
  std::vector<TCase> cases;
  cases.push_back({"intact", bytes, 3, 3, 0, 3});
  {
    auto b = bytes;
    setCount(b, 4);
    cases.push_back({"count one more", b, 4, 3, 0, 3});
    setCount(b, 2);
    cases.push_back({"count one fewer", b, 2, 2, 0, 2});
  }
  {
    auto b = bytes;
    setLength(b, secondLen + 1);
    cases.push_back({"second item's byte count one more", b, 3, 2, 1, 2});
    setLength(b, 10);  // not even the header
    cases.push_back({"second item's byte count below its header", b, 3, 2, 1, 2});
  }
  {
    // The second item written by a newer layout with a field this one does not know.
    TSample newer("n");
    newer.SetVersion(1.8);
    auto blob = newer.GetInStream()->Bytes();
    blob.insert(blob.end(), {1, 2, 3, 4});
    std::vector<uint8_t> b(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(second));
    const int64_t n = static_cast<int64_t>(blob.size());
    b.insert(b.end(), reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 8);
    b.insert(b.end(), blob.begin(), blob.end());
    b.insert(b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(second + 8 + secondLen), bytes.end());
    cases.push_back({"second item of a newer layout", b, 3, 3, 0, 3});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream ms(c.bytes);
    TSampleList back;
    back.GetFromStream(ms);
    EXPECT_EQ(back.LastRead.Stated, c.stated);
    EXPECT_EQ(back.LastRead.Taken, c.taken);
    EXPECT_EQ(back.LastRead.Damaged, c.damaged);
    EXPECT_EQ(back.Count(), c.count);
  }

  // A list whose stored minimum version is above its own is left unread by the version rule:
  // the facts cleared before the read stay cleared.
  auto tooNewBytes = bytes;
  const double far = 9.0;
  std::memcpy(tooNewBytes.data() + 8, &far, 8);
  TMemoryStream tooNew(tooNewBytes);
  TMemoryStream intact(bytes);
  TSampleList list;
  list.GetFromStream(intact);
  ASSERT_EQ(list.LastRead.Stated, 3);
  list.LastRead = {};
  list.GetFromStream(tooNew);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.LastRead.Stated, -1);
  g_freed.clear();
}

TEST_F(SavingTest, OwningListFreesFirstToLastAndCollectionLastToFirst) {
  {
    TSampleList list;
    list.Add(NewObj<TSample>("L1"));
    list.Add(NewObj<TSample>("L2"));
    list.Add(NewObj<TSample>("L3"));
  }
  EXPECT_EQ(g_freed, (std::vector<std::string>{"L1", "L2", "L3"}));
  g_freed.clear();
  {
    TShapes shapes;
    shapes.Add(NewObj<TCircle>("C1"));
    shapes.Add(NewObj<TSquare>("C2"));
    shapes.Add(NewObj<TCircle>("C3"));
  }
  EXPECT_EQ(g_freed, (std::vector<std::string>{"C3", "C2", "C1"}));
  g_freed.clear();
  {
    auto list = std::make_unique<TSampleList>();
    list->Add(NewObj<TSample>("U1"));
    ClearAndFree(list);
    EXPECT_FALSE(list);
    ClearAndFree(list);  // on no object: nothing happens
  }
  EXPECT_EQ(g_freed, (std::vector<std::string>{"U1"}));
}

TEST_F(SavingTest, RemovingHandsOwnershipBack) {
  auto* a = new TSample("a");
  auto* b = new TSample("b");
  auto* c = new TSample("c");
  auto* d = new TSample("d");
  {
    TSampleList list;
    list.Add(a);
    list.Add(b);
    list.Add(c);
    list.Add(d);
    list.Delete(0);
    EXPECT_EQ(list.Remove(c), 1);
    EXPECT_EQ(list.Remove(c), -1);
    auto owned = list.Extract(0);  // b
    EXPECT_EQ(owned.get(), b);
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
  }
  EXPECT_EQ(g_freed, (std::vector<std::string>{"b"}));  // only the extracted one, when it went
  delete a;
  delete c;
  delete d;
}

TEST_F(SavingTest, IndexErrors) {
  TSampleList list;
  EXPECT_THROW(list.Last(), EListError);
  EXPECT_THROW(list.Get(0), EListError);
  list.Add(NewObj<TSample>());
  EXPECT_THROW(list.Get(1), EListError);
  EXPECT_THROW(list.Get(-1), EListError);
  EXPECT_THROW(list.Delete(1), EListError);
  EXPECT_THROW(list.Exchange(0, 1), EListError);
  EXPECT_THROW(list.Insert(2, nullptr), EListError);
  EXPECT_THROW(list.Put(1, nullptr), EListError);
  EXPECT_EQ(list.Last(), list.Get(0));
}

TEST_F(SavingTest, ResortAsAndIdenticalObjects) {
  TSample a, b, c, x;
  TSampleList list;
  TSampleList other;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  other.Add(&c);
  other.Add(&a);
  other.Add(&b);
  EXPECT_TRUE(list.IsHasIdenticalObjectsToList(other));
  list.ResortAs(other);
  EXPECT_EQ(list.Items(), (std::vector<TSavingObj*>{&c, &a, &b}));

  other.Put(2, &x);  // differs in one object: no change
  EXPECT_FALSE(list.IsHasIdenticalObjectsToList(other));
  list.ResortAs(other);
  EXPECT_EQ(list.Items(), (std::vector<TSavingObj*>{&c, &a, &b}));

  other.Delete(2);  // different count
  EXPECT_FALSE(list.IsHasIdenticalObjectsToList(other));

  EXPECT_EQ(list.AddIfNotInList(&a), 1);
  EXPECT_EQ(list.Count(), 3);
  list.Clear();  // stack objects: hand them back before the owning lists go
  other.Clear();
}

TEST_F(SavingTest, CopyListSharesTheItems) {
  TSampleList list;
  list.Add(NewObj<TSample>("s1"));
  list.Add(NewObj<TSample>("s2"));
  {
    auto copy = list.CopyList();
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->Get(0), list.Get(0));
    EXPECT_EQ(copy->Get(1), list.Get(1));
    EXPECT_FALSE(copy->OwnsItems());
    EXPECT_EQ(copy->Version(), 0);
    EXPECT_TRUE(copy->IsEqualTo(&list));
  }
  EXPECT_TRUE(g_freed.empty());  // the copy freed nothing
}

TEST_F(SavingTest, GetFullCopyOfAListCopiesTheItems) {
  TSampleList list;
  list.Add(NewObj<TSample>("k1"));
  list.Add(NewObj<TSample>("k2"));
  list[1]->A = 77;
  auto copy = FullCopy(list);
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_NE(copy->Get(0), list.Get(0));
  EXPECT_EQ(copy->Get(1)->A, 77);
  EXPECT_EQ(copy->Get(1)->Name, "k2");
  copy.reset();
  EXPECT_EQ(g_freed, (std::vector<std::string>{"k1", "k2"}));
}

// ---- collections -------------------------------------------------------------------------------

TEST_F(SavingTest, CollectionPayloadStoresClassNames) {
  TShapes shapes;
  shapes.Add(NewObj<TCircle>("c"));
  shapes.Add(NewObj<TSquare>("s"));
  auto blob = shapes.GetInStream();

  TMemoryStream expected;
  TIOStream ew(expected);
  ew.Write(1.1);
  ew.Write(1.1);
  ew.Write(int32_t{2});
  ew.Write(std::string("TCircle"));
  ew.WriteAndFreeMemoryStream(shapes.Get(0)->GetInStream());
  ew.Write(std::string("TSquare"));  // trimmed
  ew.WriteAndFreeMemoryStream(shapes.Get(1)->GetInStream());
  EXPECT_EQ(blob->Bytes(), expected.Bytes());
  // the payload replaces the list payload: the count follows the header directly
  EXPECT_EQ(std::vector<uint8_t>(blob->Bytes().begin() + 16, blob->Bytes().begin() + 27),
            Hex({2, 0, 0, 0, 7, 0, 0, 0, 'T', 'C', 'i'}));
}

TEST_F(SavingTest, CollectionSkipsUnknownClassesAndKeepsOrder) {
  TShapes shapes;
  auto c1 = NewObj<TCircle>("first");
  c1->Radius = 2.5;
  shapes.Add(std::move(c1));
  shapes.Add(NewObj<TTriangle>("unknown"));
  auto s = NewObj<TSquare>("second");
  s->Side = 4;
  shapes.Add(std::move(s));
  shapes.Add(NewObj<TCircle>("hidden"));
  shapes.Shape(3)->Deleted = true;
  shapes.Add(NewObj<TCircle>("third"));
  auto blob = shapes.GetInStream();
  g_freed.clear();

  TShapes back;
  back.GetFromStream(*blob);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Shape(0)->Name, "first");
  EXPECT_EQ(dynamic_cast<TCircle*>(back.Get(0))->Radius, 2.5);
  EXPECT_EQ(back.Shape(1)->Name, "second");
  ASSERT_NE(dynamic_cast<TSquare*>(back.Get(1)), nullptr);
  EXPECT_EQ(dynamic_cast<TSquare*>(back.Get(1))->Side, 4);
  EXPECT_EQ(back.Shape(2)->Name, "third");
  EXPECT_NE(dynamic_cast<TCircle*>(back.Get(2)), nullptr);
}

TEST_F(SavingTest, CollectionClassNamesAreCaseSensitive) {
  TMemoryStream blob;
  TIOStream sw(blob);
  sw.Write(1.1);
  sw.Write(1.1);
  sw.Write(int32_t{3});
  TCircle c("x");
  sw.Write(std::string("tcircle"));
  sw.WriteAndFreeMemoryStream(c.GetInStream());
  sw.Write(std::string(" TCircle"));
  sw.WriteAndFreeMemoryStream(c.GetInStream());
  sw.Write(std::string("TCircle"));
  sw.WriteAndFreeMemoryStream(c.GetInStream());
  c.Name.clear();
  TShapes back;
  back.GetFromStream(blob);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Shape(0)->Name, "x");
  back.Shape(0)->Name.clear();
}

TEST_F(SavingTest, DamagedCollectionKeepsTheItemsBeforeTheDamage) {
  TShapes shapes;
  shapes.Add(NewObj<TCircle>("p"));
  shapes.Add(NewObj<TCircle>("q"));
  auto bytes = shapes.GetInStream()->Bytes();
  g_freed.clear();
  // cut inside the second class name
  const size_t firstEnd = 16 + 4 + 4 + 7 + 8 + static_cast<size_t>(shapes.Get(0)->GetInStream()->Size());
  for (size_t cut : {firstEnd + 2, firstEnd + 4 + 3, bytes.size() - 3}) {
    TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    TShapes back;
    EXPECT_NO_THROW(back.GetFromStream(ms));
    ASSERT_EQ(back.Count(), 1) << cut;
    EXPECT_EQ(back.Shape(0)->Name, "p");
  }
}

// A child is written in place when its parent appends to a memory stream; written over the
// middle of a stream, or into a file stream, it goes through a blob of its own.  The bytes are the
// same every way: Int64 length, then the child's blob.
TEST_F(SavingTest, ChildBlocksAreTheSameInPlaceOrCopied) {
  TParent p;
  p.Before = 7;
  p.After = 8;
  p.Child->Name = "nested";
  p.Child->Late = 3;
  const std::vector<uint8_t> childBlob = p.Child->GetInStream()->Bytes();
  std::vector<uint8_t> block(8);
  const int64_t n = static_cast<int64_t>(childBlob.size());
  std::memcpy(block.data(), &n, 8);
  block.insert(block.end(), childBlob.begin(), childBlob.end());

  // appending
  TMemoryStream appended;
  TIOStream aw(appended);
  aw.Write(int32_t{-1});
  TSavingObj::WriteChild(aw, *p.Child);
  std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF};
  expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(appended.Bytes(), expected);
  EXPECT_EQ(appended.Position(), appended.Size());

  // over the middle of a longer stream: the bytes after the block stay
  TMemoryStream middle(std::vector<uint8_t>(4 + block.size() + 3, 0xAB));
  middle.SetPosition(4);
  TIOStream mw(middle);
  TSavingObj::WriteChild(mw, *p.Child);
  EXPECT_EQ(middle.Position(), 4 + static_cast<int64_t>(block.size()));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), middle.Bytes().begin() + 4));
  EXPECT_EQ(middle.Bytes().back(), 0xAB);

  // a parent with its child nested reads back whole
  auto blob = p.GetInStream();
  TParent q;
  q.GetFromStream(*blob);
  EXPECT_EQ(q.Before, 7);
  EXPECT_EQ(q.After, 8);
  EXPECT_EQ(q.Child->Name, "nested");
  EXPECT_EQ(q.Child->Late, 3);
}
